#include "storage/LoadList.h"

#include "framework/NamedObjectList.h"
#include "storage/ConfigRecord.h"
#include "storage/SerialArchive.h"

namespace storage {

namespace {

// A stored image can name any registered class; a member that is not a
// named object (a nested list, say) ends the load there, as an unknown
// class would, so that the indexes only ever see named objects.
void DropFromFirstUnnamed(framework::NamedObjectList& list) {
    framework::DoubleListNode* node = list.FirstNode();
    while (node && dynamic_cast<framework::NamedObject*>(list.At(node)))
        node = node->next;
    while (node) {
        framework::DoubleListNode* next = node->next;
        delete static_cast<framework::RootObject*>(list.Remove(node));
        node = next;
    }
}

} // namespace

bool LoadList(framework::NamedObjectList& list, FileSystem& fs, const framework::EString& path,
              int indexFlags) {
    SerialArchive archive(fs, path);
    if (archive.Open(File::kRead) != 0) return false;
    if (archive.ChecksumMismatch() || archive.HasError()) {
        const bool damaged = archive.ChecksumMismatch();
        archive.Close();
        if (damaged) KeepDamagedRecord(fs, path);
        return false;
    }
    archive.SetMode(framework::Archive::kCreateMembers);
    list.Serialize(archive);
    DropFromFirstUnnamed(list);
    if (indexFlags &
        (framework::NamedObjectList::kNameIndex | framework::NamedObjectList::kIdIndex))
        list.BuildIndex(indexFlags & (framework::NamedObjectList::kNameIndex |
                                      framework::NamedObjectList::kIdIndex));
    archive.Close();
    return true;
}

} // namespace storage
