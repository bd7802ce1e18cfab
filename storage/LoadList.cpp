#include "storage/LoadList.h"

#include "framework/NamedObjectList.h"
#include "storage/ConfigRecord.h"
#include "storage/SerialArchive.h"

namespace storage {

namespace {

// A stored image can name any registered class; a member that is not a
// named object (a nested list, say) ends the load there, as an unknown
// class would, so that the indexes only ever see named objects.
void DropFromFirstUnnamed(NamedObjectList& list) {
    DoubleListNode* node = list.FirstNode();
    while (node && dynamic_cast<NamedObject*>(list.At(node)))
        node = node->next;
    while (node) {
        DoubleListNode* next = node->next;
        delete static_cast<RootObject*>(list.Remove(node));
        node = next;
    }
}

} // namespace

bool LoadList(NamedObjectList& list, FileSystem& fs, const EString& path, int indexFlags) {
    SerialArchive archive(fs, path);
    if (archive.Open(File::kRead) != 0) return false;
    if (archive.ChecksumMismatch() || archive.HasError()) {
        const bool damaged = archive.ChecksumMismatch();
        archive.Close();
        if (damaged) KeepDamagedRecord(fs, path);
        return false;
    }
    archive.SetMode(Archive::kCreateMembers);
    list.Serialize(archive);
    DropFromFirstUnnamed(list);
    if (indexFlags & (NamedObjectList::kNameIndex | NamedObjectList::kIdIndex))
        list.BuildIndex(indexFlags & (NamedObjectList::kNameIndex | NamedObjectList::kIdIndex));
    archive.Close();
    return true;
}

} // namespace storage
