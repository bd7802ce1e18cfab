// SectionTable: the sections the resource database can hold, in directory
// order, with their list class ids, the member classes each may contain and
// the indexes their loaders build (which decide what must be unique).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace resbuild {

struct SectionKind {
    const char* name;                      // directory entry name, at most 15 characters
    uint16_t listClassId;                  // written in front of the member count
    std::array<uint16_t, 6> memberClasses; // allowed member class ids (0 = unused slot)
    int indexFlags;                        // 1 name index (names unique), 2 ID index (IDs unique)
};

// Position of the named section in directory order, or -1.
int SectionOrder(std::string_view name);
const SectionKind& SectionAt(int order);
int SectionCount();
// Whether the section may hold members of this class.
bool SectionAllows(const SectionKind& kind, uint16_t classId);

} // namespace resbuild
