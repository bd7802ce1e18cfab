// Status codes of the storage devices, the file system and its files.
#pragma once

namespace storage {

// The values are those the D and V replies and the stored records show;
// the calls return them as int.
enum StorageStatus : int {
    kOk = 0,
    kInvalidArgument = 1, // open without read or write; bad seek
    kOutOfMemory = 2,
    kVolumeFull = 3,
    kAccessRefused = 4, // wrong mode, already open, read-only
    kNoDevice = 5,      // no device, image not found, not mounted
    kDirectoryFull = 6, // or an invalid entry index
    kFileNotFound = 7,  // or the host file cannot be opened
    kFormatError = 8,   // bad header, checksum, parameters, short I/O, broken chain
};

} // namespace storage
