// Status codes of the storage devices, the file system and its files.
#pragma once

namespace storage {

constexpr int kOk = 0;
constexpr int kInvalidArgument = 1; // open without read or write; bad seek
constexpr int kOutOfMemory = 2;
constexpr int kVolumeFull = 3;
constexpr int kAccessRefused = 4; // wrong mode, already open, read-only
constexpr int kNoDevice = 5;      // no device, image not found, not mounted
constexpr int kDirectoryFull = 6; // or an invalid entry index
constexpr int kFileNotFound = 7;  // or the host file cannot be opened
constexpr int kFormatError = 8;   // bad header, checksum, parameters, short I/O, broken chain

} // namespace storage
