// Names of configuration and data records: "<volume>/N480 <name>-<suffix>",
// the suffix a layout version or a four-hex-digit key derived from the
// member checksums of the lists the record covers.
#pragma once

#include "framework/EString.h"

#include <cstdint>

namespace storage {

// key = (checksums of the lists, combined with XOR) XOR layout version.
inline uint16_t RecordKey(uint16_t checksums, uint16_t version) {
    return static_cast<uint16_t>(checksums ^ version);
}

// "CONFIG/N480 Vars-2" from ("CONFIG", "Vars", 2).
framework::EString VersionedRecordName(const char* volume, const char* record, int version);
// "CONFIG/N480 SRC-1a2b" from ("CONFIG", "SRC", checksums, version).
framework::EString KeyedRecordName(const char* volume, const char* record, uint16_t checksums,
                                   uint16_t version);
// True when `name` (a file name without the volume) ends in '-' and four
// lower-case hexadecimal digits.
bool HasKeySuffix(const framework::EString& name);

} // namespace storage
