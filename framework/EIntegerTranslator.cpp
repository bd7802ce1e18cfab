#include "framework/EIntegerTranslator.h"

namespace framework {

EIntegerTranslator::EIntegerTranslator(const Pair* pairs, int count, int32_t defaultValue)
    : default_(defaultValue) {
    SetClassId(kClassId);
    for (int i = 0; pairs && i < count; ++i) {
        // Stable insertion: an equal key goes after the ones already present.
        auto pos = table_.end();
        while (pos != table_.begin() && (pos - 1)->first > pairs[i].first)
            --pos;
        table_.insert(pos, pairs[i]);
    }
}

int32_t EIntegerTranslator::Translate(int32_t key) const {
    int lo = 0;
    int hi = static_cast<int>(table_.size()) - 1;
    // With keys 1, 3, 5, looking up 4 probes 3, then 5, and ends at lo = 2, hi = 1. Among
    // duplicate keys, the first one probed supplies the value.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int32_t k = table_[static_cast<size_t>(mid)].first;
        if (key < k)
            hi = mid - 1;
        else if (key > k)
            lo = mid + 1;
        else
            return table_[static_cast<size_t>(mid)].second;
    }
    return default_;
}

} // namespace framework
