#include "storage/LoadList.h"

#include "framework/NamedObjectList.h"
#include "storage/SerialArchive.h"

namespace storage {

bool LoadList(NamedObjectList& list, FileSystem& fs, const EString& path, int indexFlags) {
    SerialArchive archive(fs, path);
    if (archive.Open(File::kRead) != 0) return false;
    if (archive.ChecksumMismatch() || archive.HasError()) {
        archive.Close();
        return false;
    }
    archive.SetMode(Archive::kCreateMembers);
    list.Serialize(archive);
    if (indexFlags & (NamedObjectList::kNameIndex | NamedObjectList::kIdIndex))
        list.BuildIndex(indexFlags & (NamedObjectList::kNameIndex | NamedObjectList::kIdIndex));
    archive.Close();
    return true;
}

} // namespace storage
