// The format-flags word passed through Describe, Print, Edit and Browse.
#pragma once

#include <cstdint>

namespace framework {

namespace fmtflags {
// Each flag is a separate bit, so callers can OR them into one word.
constexpr uint32_t kForcePrimary = 0x0001;
constexpr uint32_t kBrowseInsert = 0x0002;
constexpr uint32_t kBrowseDelete = 0x0004;
constexpr uint32_t kBrowseEdit = 0x0008;
constexpr uint32_t kBrowseJump = 0x0010;
constexpr uint32_t kBrowsePrint = 0x0020;
constexpr uint32_t kNumberFromOne = 0x0100;
constexpr uint32_t kBrowseNumbers = 0x0200;
constexpr uint32_t kPrimaryName = 0x0400;
constexpr uint32_t kAlternateName = 0x0800;
constexpr uint32_t kRemoteForm = 0x4000;
constexpr uint32_t kActualValues = 0x8000;
// 0x0001 | 0x0400 | 0x0800 gives 0x0C01; ANDing with it drops the browse, numbering, remote and
// value bits.
constexpr uint32_t kNameChoiceMask = kForcePrimary | kPrimaryName | kAlternateName;
} // namespace fmtflags

} // namespace framework
