// Keyboard menus: navigation menus and selection lists run as a soft-key
// loop, property lists as a line-by-line loop with an edit key.
#pragma once

#include "framework/DoubleListIterator.h"
#include "framework/NamedObjectList.h"
#include "frontpanel/keyboard/EMenuItem.h"

#include <functional>

namespace frontpanel {

namespace keyboard {

class KeyboardDriver;

namespace menuflag {
constexpr uint16_t kLeaveOnSelect = 0x01;
constexpr uint16_t kTitleShowsChoice = 0x02;
constexpr uint16_t kEnter = 0x04;
constexpr uint16_t kExit = 0x08;
constexpr uint16_t kBeepOnExit = 0x10;
constexpr uint16_t kPropertyList = 0x20;
} // namespace menuflag

// Accepts only the visible items of a menu.
class MenuIterator : public framework::DoubleListIterator {
public:
    explicit MenuIterator(framework::DoubleList* items);
    bool Accept(void* item) const override;
};

class EMenu : public framework::NamedObject {
public:
    using RefreshHook = std::function<void(EMenu& menu)>;
    using ItemText =
        std::function<framework::EString(EMenu& menu, EMenuItem& item, uint32_t context)>;
    using EditItem = std::function<bool(EMenu& menu, EMenuItem& item, uint32_t context)>;
    using EditLabel =
        std::function<framework::EString(EMenu& menu, EMenuItem& item, uint32_t context)>;

    EMenu();
    // NamedObject part, the item list (members created), the flags (u16).
    void Serialize(framework::Archive& archive) override;

    virtual framework::EString itemText(EMenuItem& item, uint32_t context) = 0;
    virtual bool editItem(EMenuItem& item, uint32_t context) = 0;
    virtual framework::EString editLabel(EMenuItem& item, uint32_t context) = 0;
    virtual bool Run(uint32_t context1, uint32_t context2) = 0;
    // The refresh hook, then every item's update.
    virtual void Refresh();

    framework::NamedObjectList& Items() { return items_; }
    EMenuItem* findItem(uint16_t id) const;
    EMenuItem* FindCode(uint16_t code) const;
    uint16_t GetFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    EMenuItem* Current() const { return current_; }
    void SetCurrent(EMenuItem* item) { current_ = item; }
    // An item's action asks the menu to close after it.
    void RequestLeave() { leave_ = true; }
    uint32_t Context(int which) const { return which == 0 ? context1_ : context2_; }
    KeyboardDriver* Driver() const { return driver_; }
    void SetDriver(KeyboardDriver* driver) { driver_ = driver; }
    void SetRefreshHook(RefreshHook hook) { refresh_ = std::move(hook); }
    void SetPropertyHandlers(ItemText text, EditItem edit, EditLabel label);

protected:
    framework::NamedObjectList items_;
    uint16_t flags_ = 0;
    RefreshHook refresh_;
    uint32_t context1_ = 0;
    uint32_t context2_ = 0;
    EMenuItem* current_ = nullptr;
    bool leave_ = false;
    KeyboardDriver* driver_ = nullptr;
    ItemText itemText_;
    EditItem edit_;
    EditLabel editLabel_;
    int keys_ = 8;
};

class EKeyboardMenu : public EMenu {
public:
    static constexpr uint16_t kClassId = 4396;

    EKeyboardMenu();
    EKeyboardMenu(const char* name, uint16_t id, uint16_t flags);

    framework::EString itemText(EMenuItem& item, uint32_t context) override;
    bool editItem(EMenuItem& item, uint32_t context) override;
    framework::EString editLabel(EMenuItem& item, uint32_t context) override; // "EDIT" by default
    // The property-list loop with flag 0x20, else the soft-key loop.
    bool Run(uint32_t context1, uint32_t context2) override;

private:
    bool SoftKeyLoop();
    bool PropertyLoop();
    void ShowTitle(const framework::EString& text);
};

class EMenuList : public framework::NamedObjectList {
public:
    static constexpr uint16_t kClassId = 13188;
    EMenuList();

    EMenu* findMenu(uint16_t id) const;
    // Searches the items of every menu.
    EMenuItem* findItem(uint16_t id) const;
    // Every item finds its owner (and sub-menu).
    void ResolveAll();
};

} // namespace keyboard

} // namespace frontpanel
