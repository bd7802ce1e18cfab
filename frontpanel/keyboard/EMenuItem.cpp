#include "frontpanel/keyboard/EMenuItem.h"

#include "framework/Archive.h"
#include "frontpanel/keyboard/EMenu.h"

namespace frontpanel {

namespace keyboard {

EMenuItem::EMenuItem() {
    SetClassId(kClassId);
}

EMenuItem::EMenuItem(const char* name, uint16_t id, uint16_t code)
    : framework::NamedObject(name, id), code_(code) {
    SetClassId(kClassId);
}

void EMenuItem::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(ownerId_);
        archive.WriteU16(code_);
        archive.WriteU16(Visible() ? 1 : 0);
        return;
    }
    ownerId_ = archive.ReadU16();
    code_ = archive.ReadU16();
    visibility_ = ShownIf(archive.ReadU16() != 0);
}

void EMenuItem::Select() {
    if (owner_) owner_->SetCurrent(this);
}

void EMenuItem::Update() {
    if (update_) update_(*this);
}

void EMenuItem::Resolve(EMenuList& menus) {
    owner_ = menus.findMenu(ownerId_);
}

void EMenuItem::SetOwner(EMenu* menu) {
    owner_ = menu;
    ownerId_ = menu ? menu->Id() : 0;
}

ESubMenuItem::ESubMenuItem() {
    SetClassId(kClassId);
}

void ESubMenuItem::Serialize(framework::Archive& archive) {
    EMenuItem::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(subMenuId_);
        archive.WriteU16(Code());
        archive.WriteU16(Visible() ? 1 : 0);
        return;
    }
    subMenuId_ = archive.ReadU16();
    archive.ReadU16();
    archive.ReadU16();
}

void ESubMenuItem::Select() {
    EMenuItem::Select();
    if (subMenu_) subMenu_->Run(0, 0);
}

void ESubMenuItem::Resolve(EMenuList& menus) {
    EMenuItem::Resolve(menus);
    subMenu_ = menus.findMenu(subMenuId_);
}

EActionMenuItem::EActionMenuItem() {
    SetClassId(kClassId);
}

EActionMenuItem::EActionMenuItem(const char* name, uint16_t id) : EMenuItem(name, id) {
    SetClassId(kClassId);
}

void EActionMenuItem::Select() {
    EMenuItem::Select();
    if (action_) action_(*this);
}

} // namespace keyboard

} // namespace frontpanel
