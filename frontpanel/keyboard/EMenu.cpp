#include "frontpanel/keyboard/EMenu.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "frontpanel/keyboard/KeyboardDriver.h"
#include "ids/TextStrings.h"

#include <array>
#include <vector>

namespace frontpanel {

namespace keyboard {
namespace {

constexpr int kPropertyWaitMs = 1000;

// Key map entries: an item, or a command.
constexpr int kMapItem = 0x1000;
constexpr int kMapPrev = 0x2001;
constexpr int kMapNext = 0x2002;
constexpr int kMapEnter = 0x2003;
constexpr int kMapExit = 0x2004;

std::vector<EMenuItem*> VisibleItems(framework::NamedObjectList& items) {
    std::vector<EMenuItem*> out;
    for (EMenuItem* item : items.Members<EMenuItem>())
        if (item->Visible()) out.push_back(item);
    return out;
}

} // namespace

MenuIterator::MenuIterator(framework::DoubleList* items) : framework::DoubleListIterator(items) {
    First();
}

bool MenuIterator::Accept(void* item) const {
    return item && static_cast<EMenuItem*>(static_cast<framework::RootObject*>(item))->Visible();
}

EMenu::EMenu() {
    SetClassId(framework::NamedObject::kClassId);
}

void EMenu::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    items_.Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(flags_);
        return;
    }
    flags_ = archive.ReadU16();
}

void EMenu::Refresh() {
    if (refresh_) refresh_(*this);
    for (EMenuItem* item : items_.Members<EMenuItem>())
        item->Update();
}

EMenuItem* EMenu::findItem(uint16_t id) const {
    for (EMenuItem* item : items_.Members<EMenuItem>())
        if (item->Id() == id) return item;
    return nullptr;
}

EMenuItem* EMenu::FindCode(uint16_t code) const {
    for (EMenuItem* item : items_.Members<EMenuItem>())
        if (item->Code() == code) return item;
    return nullptr;
}

void EMenu::SetPropertyHandlers(ItemText text, EditItem edit, EditLabel label) {
    itemText_ = std::move(text);
    edit_ = std::move(edit);
    editLabel_ = std::move(label);
}

EKeyboardMenu::EKeyboardMenu() {
    SetClassId(kClassId);
}

EKeyboardMenu::EKeyboardMenu(const char* name, uint16_t id, uint16_t flags) {
    SetClassId(kClassId);
    SetPrimaryName(framework::EString(name));
    SetId(id);
    flags_ = flags;
}

framework::EString EKeyboardMenu::itemText(EMenuItem& item, uint32_t context) {
    return itemText_ ? itemText_(*this, item, context) : framework::EString();
}

bool EKeyboardMenu::editItem(EMenuItem& item, uint32_t context) {
    return edit_ ? edit_(*this, item, context) : false;
}

framework::EString EKeyboardMenu::editLabel(EMenuItem& item, uint32_t context) {
    return editLabel_ ? editLabel_(*this, item, context)
                      : framework::LookupText(ids::text::kEdit, 0);
}

bool EKeyboardMenu::Run(uint32_t context1, uint32_t context2) {
    if (!driver_) return false;
    context1_ = context1;
    context2_ = context2;
    return (flags_ & menuflag::kPropertyList) ? PropertyLoop() : SoftKeyLoop();
}

void EKeyboardMenu::ShowTitle(const framework::EString& text) {
    if (framework::TextOutput* c = driver_->Console())
        c->WriteText(framework::FormatString("\x1b[0;10H\x1b[0K  %S", text));
}

bool EKeyboardMenu::SoftKeyLoop() {
    KeyboardDriver& kb = *driver_;
    leave_ = false;
    Refresh();
    int start = 0; // window start, as a position among the visible items
    bool result = false;
    for (;;) {
        Refresh();
        const std::vector<EMenuItem*> visible = VisibleItems(items_);
        if (start > static_cast<int>(visible.size())) start = static_cast<int>(visible.size());
        const int before = start;
        const int after = static_cast<int>(visible.size()) - start;
        std::array<int, 8> map{};
        std::array<size_t, 8> itemAt{}; // the visible item of an item key
        int last = keys_ - 1;
        if (flags_ & menuflag::kExit) {
            map[static_cast<size_t>(last)] = kMapExit;
            kb.setLabel(last--, ids::text::kExit);
        }
        if (flags_ & menuflag::kEnter) {
            map[static_cast<size_t>(last)] = kMapEnter;
            kb.setLabel(last--, ids::text::kEnter);
        }
        int key = 0;
        if (before >= 1) {
            map[0] = kMapPrev;
            kb.setLabel(key++, ids::text::kPrev);
        }
        if (after > last - key + 1) {
            map[static_cast<size_t>(key)] = kMapNext;
            kb.setLabel(key++, ids::text::kNext);
        }
        for (int i = start; key <= last; ++key, ++i) {
            if (i < static_cast<int>(visible.size())) {
                map[static_cast<size_t>(key)] = kMapItem;
                itemAt[static_cast<size_t>(key)] = static_cast<size_t>(i);
                kb.setLabel(key, visible[static_cast<size_t>(i)]->Name(0));
            } else {
                map[static_cast<size_t>(key)] = 0;
                kb.clearLabel(key);
            }
        }
        framework::EString title = Name(0);
        if ((flags_ & (menuflag::kLeaveOnSelect | menuflag::kTitleShowsChoice)) ==
            (menuflag::kLeaveOnSelect | menuflag::kTitleShowsChoice))
            title += ":" +
                     (current_ ? current_->Name(0) : framework::LookupText(ids::text::kInvalid, 0));
        ShowTitle(title);

        const int pressed = kb.waitKey(0);
        if (pressed == KeyboardDriver::kEnded) return false;
        if (pressed < 0 || pressed >= keys_) continue;
        const int entry = map[static_cast<size_t>(pressed)];
        if (entry == kMapItem) {
            EMenuItem* item = visible[itemAt[static_cast<size_t>(pressed)]];
            item->Update(); // a hook may have hidden it since the labels were drawn
            if (!item->Visible()) continue;
            item->Select();
            result = true;
            if (leave_ || (flags_ & (menuflag::kLeaveOnSelect | menuflag::kEnter)) ==
                              menuflag::kLeaveOnSelect)
                return true;
        } else if (entry == kMapPrev) {
            start = start - (keys_ - 4) < 0 ? 0 : start - (keys_ - 4);
        } else if (entry == kMapNext) {
            start += keys_ - 4;
        } else if (entry == kMapEnter) {
            return true;
        } else if (entry == kMapExit) {
            if (result && (flags_ & menuflag::kBeepOnExit) && kb.Console())
                kb.Console()->WriteText(framework::EString("\x07"));
            return false;
        }
    }
}

bool EKeyboardMenu::PropertyLoop() {
    KeyboardDriver& kb = *driver_;
    MenuIterator it(&items_);
    bool result = false;
    for (;;) {
        Refresh();
        auto* item = static_cast<EMenuItem*>(static_cast<framework::RootObject*>(it.Current()));
        if (item && !item->Visible())
            item = static_cast<EMenuItem*>(static_cast<framework::RootObject*>(it.First()));
        kb.SetLabelIf(0, ids::text::kPrevSet, it.HasPrev());
        kb.SetLabelIf(1, ids::text::kNextSet, it.HasNext());
        if (item)
            kb.setLabel(2, editLabel(*item, context2_));
        else
            kb.clearLabel(2);
        kb.clearLabels(3, 6);
        kb.setLabel(7, ids::text::kExit);
        ShowTitle(item ? itemText(*item, context2_) : framework::EString());
        const int key = kb.waitKey(kPropertyWaitMs);
        if (key == 0) {
            it.Prev();
        } else if (key == 1) {
            it.Next();
        } else if (key == 2 && item) {
            if (editItem(*item, context2_)) result = true;
        } else if (key == 7 || key == KeyboardDriver::kEnded) {
            return result;
        }
    }
}

EMenuList::EMenuList() {
    SetClassId(kClassId);
}

EMenu* EMenuList::findMenu(uint16_t id) const {
    framework::NamedObject* m = FindById(id);
    return static_cast<EMenu*>(m);
}

EMenuItem* EMenuList::findItem(uint16_t id) const {
    for (EMenu* menu : Members<EMenu>())
        if (EMenuItem* item = menu->findItem(id)) return item;
    return nullptr;
}

void EMenuList::ResolveAll() {
    for (EMenu* menu : Members<EMenu>())
        for (EMenuItem* item : menu->Items().Members<EMenuItem>())
            item->Resolve(*this);
}

} // namespace keyboard

} // namespace frontpanel
