// LoadList: fills a list from a stored list image on a volume (resource
// sections, records read with member creation).
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"

namespace storage {

class FileSystem;

} // namespace storage

namespace storage {

// Opens `path` for reading and, unless the file is missing or its data
// checksum fails, loads the list with member creation (archive mode 2)
// and builds the indexes of `indexFlags` (1 name, 2 ID). Returns whether
// the list was loaded; a failed file leaves the list untouched.
bool LoadList(framework::NamedObjectList& list, FileSystem& fs, const framework::EString& path,
              int indexFlags);

} // namespace storage
