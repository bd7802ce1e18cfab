// EIntegerTranslator: a sorted table of integer (key, value) pairs with a
// default for unknown keys.
#pragma once

#include "framework/RootObject.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace framework {

class EIntegerTranslator : public RootObject {
public:
    static constexpr uint16_t kClassId = 29719;
    using Pair = std::pair<int32_t, int32_t>;

    EIntegerTranslator(const Pair* pairs, int count, int32_t defaultValue);
    int32_t Translate(int32_t key) const;

private:
    std::vector<Pair> table_;
    int32_t default_;
};

} // namespace framework
