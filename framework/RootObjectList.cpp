#include "framework/RootObjectList.h"

#include "framework/Archive.h"
#include "framework/Crc16.h"
#include "framework/FormatFlags.h"
#include "framework/NamedObject.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"

RootObjectList::RootObjectList() {
    SetClassId(kClassId);
}

RootObjectList::~RootObjectList() {
    SetClassId(kClassId);
    ClearList();
}

void RootObjectList::ClearList() {
    while (RootObject* member = static_cast<RootObject*>(PopFront()))
        delete member;
}

void RootObjectList::Print(TextOutput& channel, uint32_t flags) const {
    DoubleListIterator it(const_cast<RootObjectList*>(this));
    it.SetNumberBase((flags & fmtflags::kNumberFromOne) ? 1 : 0);
    PrintItems(it, channel, flags);
}

void RootObjectList::PrintItems(DoubleListIterator& iterator, TextOutput& channel,
                                uint32_t flags) const {
    const DoubleListIterator::Position saved = iterator.SavePosition();
    for (void* item = iterator.First(); item; item = iterator.Next())
        static_cast<RootObject*>(item)->Print(channel, flags);
    iterator.RestorePosition(saved);
}

void RootObjectList::Serialize(Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteU16(ClassId());
        archive.WriteU16(static_cast<uint16_t>(Count()));
        for (RootObject* m : Members())
            m->Serialize(archive);
        return;
    }
    SetClassId(archive.ReadU16());
    const int count = archive.ReadU16();
    if (archive.HasError()) return;
    if (archive.Mode() & Archive::kCreateMembers) {
        for (int i = 0; i < count; ++i) {
            const uint16_t id = archive.ReadU16();
            if (archive.HasError() || !archive.SeekRelative(-2)) return;
            RootObject* member = CreateObject(id);
            if (!member) return; // unknown class: keep what was loaded
            member->Serialize(archive);
            if (archive.HasError()) {
                delete member; // cut short: never keep a half-read member
                return;
            }
            Append(member);
        }
        return;
    }
    for (RootObject* m : Members()) {
        m->Serialize(archive);
        if (archive.HasError()) return;
    }
}

bool RootObjectList::Edit(EditContext*, uint32_t flags) {
    DoubleListIterator it(this, (flags & fmtflags::kBrowseInsert) != 0);
    it.SetNumberBase((flags & fmtflags::kNumberFromOne) ? 1 : 0);
    return Browse(it, flags);
}

EString RootObjectList::EmptyText() const {
    return LookupText(62294, 0);
}
EString RootObjectList::DeletePrompt() const {
    return LookupText(39962, 0);
}
EString RootObjectList::DeletedText() const {
    return LookupText(32055, 0);
}
RootObject* RootObjectList::CreateItem(bool) {
    return nullptr;
}

// FIXME: the front-panel browser needs the keyboard driver and edit boxes.
bool RootObjectList::Browse(DoubleListIterator&, uint32_t) {
    return false;
}

namespace {
uint16_t ChecksumOf(const RootObjectList& list, bool ids) {
    Crc16 crc;
    for (RootObject* m : list.Members()) {
        const uint16_t v = ids ? static_cast<NamedObject*>(m)->Id() : m->ClassId();
        crc.Update(static_cast<uint8_t>(v & 0xFF));
        crc.Update(static_cast<uint8_t>(v >> 8));
    }
    return crc.Value();
}
} // namespace

uint16_t RootObjectList::MemberClassChecksum() const {
    return ChecksumOf(*this, false);
}

uint16_t RootObjectList::MemberIdChecksum() const {
    return ChecksumOf(*this, true);
}
