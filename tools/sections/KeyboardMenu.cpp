// Keyboard menus: a menu line, then its item lines. IDs may be given as the
// constants of frontpanel/keyboard/MenuIds.h (the one table of menu and item
// IDs); an item's owner menu is the menu it follows.
//
//   EKeyboardMenu   ID "TITLE" FLAGS
//   EMenuItem       ID "LABEL" CODE VISIBLE(0|1)
//   ESubMenuItem    ID "LABEL" CODE VISIBLE(0|1) SUBMENU_ID
//   EActionMenuItem ID "LABEL" CODE VISIBLE(0|1)
#include "tools/sections/MemberClasses.h"

#include "frontpanel/keyboard/MenuIds.h"

namespace resbuild {
namespace {

constexpr uint16_t kMenu = 4396;
constexpr uint16_t kItem = 26498;
constexpr uint16_t kSubMenuItem = 52085;
constexpr uint16_t kActionItem = 62200;
constexpr uint16_t kItemList = 20404;

bool Resolve(std::string_view name, uint16_t& id) {
    return frontpanel::keyboard::menuid::FindMenuSymbol(name, id);
}

// The item part: owner menu ID, code, visible.
void ItemPart(MemberWriter& m, uint16_t classId) {
    m.NamedPart(classId, &Resolve);
    m.WriteU16(m.ParentId());
    m.U16("code");
    m.Bool16("visible");
}

void WriteItem(MemberWriter& m) {
    ItemPart(m, kItem);
}

void WriteActionItem(MemberWriter& m) {
    ItemPart(m, kActionItem);
}

// The sub-menu ID, then code and visible once more (not read back).
void WriteSubMenuItem(MemberWriter& m) {
    m.NamedPart(kSubMenuItem, &Resolve);
    m.WriteU16(m.ParentId());
    m.U16("code");
    const auto code = static_cast<uint16_t>(m.LastNumber());
    m.Bool16("visible");
    const auto visible = static_cast<uint16_t>(m.LastNumber());
    m.U16("sub-menu ID", &Resolve);
    m.WriteU16(code);
    m.WriteU16(visible);
}

void WriteMenu(MemberWriter& m) {
    m.NamedPart(kMenu, &Resolve);
    m.NestedList(kItemList, {&kMenuItemClass, &kSubMenuItemClass, &kActionMenuItemClass});
    m.U16("flags");
}

} // namespace

const MemberClass kKeyboardMenuClass = {"EKeyboardMenu", kMenu, WriteMenu, "ID \"TITLE\" FLAGS"};
const MemberClass kMenuItemClass = {"EMenuItem", kItem, WriteItem,
                                    "ID \"LABEL\" CODE VISIBLE(0|1)"};
const MemberClass kSubMenuItemClass = {"ESubMenuItem", kSubMenuItem, WriteSubMenuItem,
                                       "ID \"LABEL\" CODE VISIBLE(0|1) SUBMENU_ID"};
const MemberClass kActionMenuItemClass = {"EActionMenuItem", kActionItem, WriteActionItem,
                                          "ID \"LABEL\" CODE VISIBLE(0|1)"};

} // namespace resbuild
