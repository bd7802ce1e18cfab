// The items of a keyboard menu: a plain item (a choice of a selection list
// or a line of a property list), an item that opens a sub-menu, and an item
// that runs an action attached at start-up.
#pragma once

#include "framework/NamedObject.h"

#include <functional>

namespace frontpanel {

namespace keyboard {

class EMenu;
class EMenuList;

// Whether a menu item is offered; ShownIf(condition) for a computed one.
enum class Visibility : bool { Hidden = false, Shown = true };
constexpr Visibility ShownIf(bool condition) {
    return condition ? Visibility::Shown : Visibility::Hidden;
}

class EMenuItem : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 26498;
    using UpdateHook = std::function<void(EMenuItem& item)>;

    EMenuItem();
    EMenuItem(const char* name, uint16_t id, uint16_t code = 0);
    // NamedObject part, owner menu ID, code, visible (u16 each).
    void Serialize(framework::Archive& archive) override;

    // Slot 8: makes this item its owner's current item.
    virtual void Select();
    // Slot 9: runs the update hook, which decides visibility.
    virtual void Update();
    // Slot 10: looks up the owner menu by ID.
    virtual void Resolve(EMenuList& menus);

    EMenu* Owner() const { return owner_; }
    void SetOwner(EMenu* menu);
    uint16_t OwnerId() const { return ownerId_; }
    uint16_t Code() const { return code_; }
    bool Visible() const { return visibility_ == Visibility::Shown; }
    Visibility GetVisibility() const { return visibility_; }
    void SetVisibility(Visibility visibility) { visibility_ = visibility; }
    void SetUpdateHook(UpdateHook hook) { update_ = std::move(hook); }

private:
    EMenu* owner_ = nullptr;
    uint16_t ownerId_ = 0;
    uint16_t code_ = 0;
    UpdateHook update_;
    Visibility visibility_ = Visibility::Shown;
};

class ESubMenuItem : public EMenuItem {
public:
    static constexpr uint16_t kClassId = 52085;

    ESubMenuItem();
    // The item, the sub-menu ID, then code and visible again (not read back).
    void Serialize(framework::Archive& archive) override;
    // Current item, then runs the sub-menu with context words 0, 0.
    void Select() override;
    void Resolve(EMenuList& menus) override;
    EMenu* SubMenu() const { return subMenu_; }
    uint16_t SubMenuId() const { return subMenuId_; }

private:
    EMenu* subMenu_ = nullptr;
    uint16_t subMenuId_ = 0;
};

class EActionMenuItem : public EMenuItem {
public:
    static constexpr uint16_t kClassId = 62200;
    using Action = std::function<void(EActionMenuItem& item)>;

    EActionMenuItem();
    EActionMenuItem(const char* name, uint16_t id);
    // Current item, then the action when one is attached.
    void Select() override;
    void SetAction(Action action) { action_ = std::move(action); }
    bool HasAction() const { return static_cast<bool>(action_); }

private:
    Action action_;
};

} // namespace keyboard

} // namespace frontpanel
