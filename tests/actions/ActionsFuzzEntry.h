// The fuzz entries of the actions, shared by the libFuzzer targets
// (tests/fuzz/actions_*_fuzz.cpp) and a unit test: arbitrary bytes as a
// sequence upload, as the arguments of a C command and as the sequence
// record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace actionsfuzz {

// The bytes as lines (split at LF) of an upload; what parses is printed in
// both forms.
void FuzzUpload(const uint8_t* data, size_t size);
// The bytes as one C command line after "C"; a built action is described
// in every form.
void FuzzCommand(const uint8_t* data, size_t size);
// The bytes as the record "CONFIG/N480 SEQ-%04x"; what loads is stored
// again and must load to the same image.
void FuzzRecord(const uint8_t* data, size_t size);

} // namespace actionsfuzz
