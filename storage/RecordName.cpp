#include "storage/RecordName.h"

#include "framework/Format.h"

namespace storage {

framework::EString VersionedRecordName(const char* volume, const char* record, int version) {
    return framework::FormatString("%s/N480 %s-%d", volume, record, version);
}

framework::EString KeyedRecordName(const char* volume, const char* record, uint16_t checksums,
                                   uint16_t version) {
    return framework::FormatString("%s/N480 %s-%04x", volume, record,
                                   static_cast<unsigned>(RecordKey(checksums, version)));
}

bool HasKeySuffix(const framework::EString& name) {
    const int n = name.Length();
    if (n < 5 || name.CharAt(n - 5) != '-') return false;
    for (int i = n - 4; i < n; ++i) {
        const char c = name.CharAt(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

} // namespace storage
