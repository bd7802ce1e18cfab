#include "framework/RootObjectList.h"

#include "framework/Archive.h"
#include "framework/Crc16.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/FrontPanel.h"
#include "framework/NamedObject.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"

namespace framework {

RootObjectList::RootObjectList(Ownership ownership) : ownership_(ownership) {
    SetClassId(kClassId);
}

RootObjectList::~RootObjectList() {
    SetClassId(kClassId);
    ClearList();
}

void RootObjectList::ClearList() {
    if (ownership_ == Ownership::Borrows) return DoubleList::Clear();
    while (RootObject* member = static_cast<RootObject*>(PopFront()))
        delete member;
}

void RootObjectList::Print(TextOutput& channel, uint32_t flags) const {
    // The iterator wants a non-const list; PrintItems here walks it without changing the members'
    // order.
    DoubleListIterator it(const_cast<RootObjectList*>(this));
    it.SetNumberBase((flags & fmtflags::kNumberFromOne) ? 1 : 0);
    PrintItems(it, channel, flags);
}

void RootObjectList::PrintItems(DoubleListIterator& iterator, TextOutput& channel,
                                uint32_t flags) const {
    // Browse passes its own iterator, so the position is put back afterwards and the user stays on
    // the same member.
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
    // The count is read in both modes to keep the stream aligned, but only the creating mode loops
    // by it.
    const int count = archive.ReadU16();
    if (archive.HasError()) return;
    if (archive.Mode() & Archive::kCreateMembers) {
        for (int i = 0; i < count; ++i) {
            const uint16_t id = archive.ReadU16();
            // The id is peeked and the archive moved back its two bytes, because the member's own
            // Serialize reads that id again.
            if (archive.HasError() || !archive.SeekRelative(-2)) return;
            RootObject* member = CreateObject(id);
            if (!member) return; // unknown class: keep what was loaded
            member->Serialize(archive);
            if (archive.HasError()) {
                delete member; // cut short: never keep a half-read member
                return;
            }
            // The list takes ownership only here, after the member has been read without error.
            Append(member);
        }
        return;
    }
    // Members are matched to the stored data by position alone, so the list must already hold the
    // same classes in the same order.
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
    return LookupText(ids::text::kEndOfList, 0);
}
EString RootObjectList::DeletePrompt() const {
    return LookupText(ids::text::kDeleteQuestion, 0);
}
EString RootObjectList::DeletedText() const {
    return LookupText(ids::text::kDeleted, 0);
}
// With no override there is nothing to insert: browseInsert gets null at once and reports no
// change.
RootObject* RootObjectList::CreateItem(bool) {
    return nullptr;
}

namespace {

// Texts of the browser's soft keys.
constexpr int kBrowseWaitMs = 1000;
constexpr uint32_t kPausePrompt = 0x10; // one second

void LabelIf(panel::Services& p, int key, bool on, uint16_t textId) {
    if (on)
        p.SetLabelText(key, textId);
    else
        p.ClearLabels(key, key);
}

} // namespace

void RootObjectList::LabelBrowseKeys(DoubleListIterator& it, uint32_t flags) {
    panel::Services& p = *panel::Get();
    RootObject* current = static_cast<RootObject*>(it.Current());
    LabelIf(p, 0, it.HasPrev(), ids::text::kPrev);
    LabelIf(p, 1, it.HasNext(), ids::text::kNext);
    LabelIf(p, 2, (flags & fmtflags::kBrowseJump) != 0, ids::text::kJump);
    LabelIf(p, 3, (flags & fmtflags::kBrowseInsert) != 0, ids::text::kIns);
    LabelIf(p, 4, (flags & fmtflags::kBrowseDelete) && current, ids::text::kDel);
    if ((flags & fmtflags::kBrowseEdit) && current && current->CanEdit())
        p.SetLabel(5, current->EditLabel());
    else
        p.ClearLabels(5, 5);
    LabelIf(p, 6, (flags & fmtflags::kBrowsePrint) != 0, ids::text::kPrint);
    p.SetLabelText(7, ids::text::kExit);
    if (!current) return p.ShowLine(EmptyText());
    EString line = current->Describe(flags);
    if (flags & fmtflags::kBrowseNumbers)
        line = FormatString("%d) ", it.Index() + it.NumberBase()) + line;
    p.ShowLine(line);
}

bool RootObjectList::BrowseJump(DoubleListIterator& it) {
    float number = static_cast<float>(it.Index() + it.NumberBase());
    const float low = static_cast<float>(it.NumberBase());
    const float high = static_cast<float>(Count() - 1 + it.NumberBase());
    if (!panel::Get()->EditNumber(number, low, high, LookupText(ids::text::kJumpPrompt, 0),
                                  EString(), 0))
        return false;
    it.Goto(static_cast<int>(number + 0.5f));
    return true;
}

bool RootObjectList::BrowseInsert(DoubleListIterator& it) {
    RootObject* item = CreateItem(true);
    if (!item) return false;
    it.InsertBefore(item);
    while ((item = CreateItem(false)) != nullptr)
        it.InsertAfter(item);
    return true;
}

bool RootObjectList::BrowseDelete(DoubleListIterator& it) {
    panel::Services& p = *panel::Get();
    if (!it.Current() || p.Confirm(DeletePrompt(), false) != 100) return false;
    RootObject* removed = static_cast<RootObject*>(it.RemoveCurrent());
    if (ownership_ == Ownership::Owns) delete removed;
    p.ClearLabels(0, panel::kKeyCount - 1);
    p.ShowPrompt(DeletedText(), kPausePrompt);
    return true;
}

bool RootObjectList::Browse(DoubleListIterator& it, uint32_t flags) {
    if (!panel::Get()) return false;
    bool changed = false;
    for (;;) {
        Refresh();
        LabelBrowseKeys(it, flags);
        panel::Services& p = *panel::Get();
        auto* current = static_cast<RootObject*>(it.Current());
        switch (p.WaitKey(kBrowseWaitMs)) {
        case panel::kEnded:
        case panel::kExitKey:
            return changed;
        case 0:
            it.Prev();
            break;
        case 1:
            it.Next();
            break;
        case 2:
            if (flags & fmtflags::kBrowseJump) BrowseJump(it);
            break;
        case 3:
            if (flags & fmtflags::kBrowseInsert) changed = BrowseInsert(it) || changed;
            break;
        case 4:
            if (flags & fmtflags::kBrowseDelete) changed = BrowseDelete(it) || changed;
            break;
        case 5:
            if ((flags & fmtflags::kBrowseEdit) && current && current->CanEdit())
                changed = current->Edit(nullptr, flags) || changed;
            break;
        case 6:
            if ((flags & fmtflags::kBrowsePrint) && p.Console())
                PrintItems(it, *p.Console(), flags | fmtflags::kForcePrimary);
            break;
        default:
            break;
        }
    }
}

namespace {
// The result depends on member order. With ids set, each member must really be a NamedObject, as
// the cast is unchecked.
uint16_t ChecksumOf(const RootObjectList& list, bool ids) {
    Crc16 crc;
    for (RootObject* m : list.Members()) {
        const uint16_t v = ids ? static_cast<NamedObject*>(m)->Id() : m->ClassId();
        // Low byte first whatever the host's byte order: 4987 (0x137B) feeds 0x7B, then 0x13.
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

} // namespace framework
