/*
 * Holds the driver and the menus in one module and gives other code access to them by menu and
 * item ID. InitKeyboardDriver must come first, because InitKeyboardMenus puts its list into the
 * module that call installed. Both loaders pass through Finish, which filters, connects and
 * indexes what was read. Actions, hooks and handlers are attached after loading, since they are
 * set on the loaded objects and a new load replaces those. RunWithCurrent and Confirm then run a
 * menu and report through its current item.
 */
#include "frontpanel/keyboard/KeyboardModule.h"

#include "framework/AMXSemaphore.h"
#include "framework/Archive.h"
#include "framework/ObjectFramework.h"
#include "storage/SerialArchive.h"

#include <memory>

namespace frontpanel {

namespace keyboard {

// Destroyed in reverse: the menus before the driver they use.
struct KeyboardModule {
    std::unique_ptr<KeyboardDriver> driver;
    // Null until InitKeyboardMenus runs; FindMenu and FindItem return null until then.
    std::unique_ptr<EMenuList> menus;
    // Serialises the use of the one confirmation menu.
    framework::AMXSemaphore confirmLock{"KBCF", framework::AMXSemaphore::kResource};
};

namespace {

// Constant initialisation makes the slot ready before any dynamic initialiser runs.
constinit framework::ModuleSlot<KeyboardModule> gSlot;

KeyboardModule* M() {
    return gSlot.Get();
}

bool IsMenu(const framework::RootObject* o) {
    return o->ClassId() == EKeyboardMenu::kClassId;
}

// Compares exact class IDs. A new item class must be added here as well as in RegisterMenuClasses,
// or Finish deletes its items after loading.
bool IsItem(const framework::RootObject* o) {
    const uint16_t id = o->ClassId();
    return id == EMenuItem::kClassId || id == ESubMenuItem::kClassId ||
           id == EActionMenuItem::kClassId;
}

// A section of another shape must not be taken for menus: members of the
// wrong class are dropped.
template <typename Pred> void KeepOnly(framework::NamedObjectList& list, Pred keep) {
    framework::DoubleListIterator it(&list);
    for (void* p = it.First(); p;) {
        auto* o = static_cast<framework::RootObject*>(p);
        if (keep(o)) {
            p = it.Next();
            continue;
        }
        // The removed member no longer belongs to the list, so it is deleted here. The loop goes
        // on with Current, because removal has already moved the iterator to the successor and
        // Next would skip it.
        delete static_cast<framework::RootObject*>(it.RemoveCurrent());
        p = it.Current();
    }
}

// Filtering comes first: the loop treats each remaining member as an EMenu, and the index must not
// refer to deleted ones. The steps also run after a failed load, on whatever was read, but the
// result is then false. A list that loads without error but is empty counts as a failure too.
bool Finish(KeyboardModule& m, bool loaded) {
    EMenuList& menus = *m.menus;
    KeepOnly(menus, IsMenu);
    for (EMenu* menu : menus.Members<EMenu>()) {
        KeepOnly(menu->Items(), IsItem);
        menu->SetDriver(m.driver.get());
    }
    menus.BuildIndex(framework::NamedObjectList::kIdIndex);
    menus.ResolveAll();
    return loaded && menus.Count() > 0;
}

} // namespace

framework::ModuleSlot<KeyboardModule>& KeyboardSlot() {
    return gSlot;
}

KeyboardDriver& InitKeyboardDriver(framework::ModuleOwner<KeyboardModule>& owner,
                                   framework::TextOutput* console) {
    // Lets go of the earlier module before the new driver is built, so two drivers with their
    // "STDQ" exchanges do not exist side by side. References returned by earlier calls end here.
    owner.Reset();
    auto m = std::make_unique<KeyboardModule>();
    m->driver = std::make_unique<KeyboardDriver>(console, 1, 0, 5, 8);
    return *owner.Install(std::move(m)).driver;
}

// Both loaders call this before Serialize, which needs the classes registered to create the
// members it reads.
void RegisterMenuClasses() {
    framework::RegisterClass(EKeyboardMenu::kClassId, "EKeyboardMenu",
                             &framework::MakeObject<EKeyboardMenu>);
    framework::RegisterClass(EMenuList::kClassId, "EMenuList", &framework::MakeObject<EMenuList>);
    framework::RegisterClass(EMenuItem::kClassId, "EMenuItem", &framework::MakeObject<EMenuItem>);
    framework::RegisterClass(ESubMenuItem::kClassId, "ESubMenuItem",
                             &framework::MakeObject<ESubMenuItem>);
    framework::RegisterClass(EActionMenuItem::kClassId, "EActionMenuItem",
                             &framework::MakeObject<EActionMenuItem>);
}

bool InitKeyboardMenus(framework::Archive& section) {
    RegisterMenuClasses();
    KeyboardModule* m = M();
    if (!m) return false;
    // The earlier list goes before anything is read, so its menus, items and attached hooks are
    // lost even when the load fails.
    m->menus = std::make_unique<EMenuList>();
    section.SetMode(framework::Archive::kCreateMembers);
    m->menus->Serialize(section);
    return Finish(*m, !section.HasError());
}

bool InitKeyboardMenus(storage::FileSystem* fs) {
    RegisterMenuClasses();
    KeyboardModule* m = M();
    if (!m) return false;
    m->menus = std::make_unique<EMenuList>();
    bool loaded = false;
    if (fs) {
        storage::SerialArchive archive(*fs, framework::EString("RESOURCE/Keyboard Menus"));
        if (archive.Open(storage::File::kRead) == 0) {
            // Tested before any member is created, so a section with a bad checksum leaves the
            // list empty. The error state is read again after Serialize, since reading can fail
            // part-way.
            if (!archive.ChecksumMismatch() && !archive.HasError()) {
                archive.SetMode(framework::Archive::kCreateMembers);
                m->menus->Serialize(archive);
                loaded = !archive.HasError();
            }
            archive.Close();
        }
    }
    return Finish(*m, loaded);
}

KeyboardDriver* Driver() {
    KeyboardModule* m = M();
    return m ? m->driver.get() : nullptr;
}

EMenuList* Menus() {
    KeyboardModule* m = M();
    return m ? m->menus.get() : nullptr;
}

EMenu* FindMenu(uint16_t menuId) {
    EMenuList* menus = Menus();
    return menus ? menus->findMenu(menuId) : nullptr;
}

EMenuItem* FindItem(uint16_t itemId) {
    EMenuList* menus = Menus();
    return menus ? menus->findItem(itemId) : nullptr;
}

bool AttachAction(uint16_t itemId, EActionMenuItem::Action action) {
    EMenuItem* item = FindItem(itemId);
    // The class ID check is what makes the cast below valid; a plain or submenu item is refused.
    if (!item || item->ClassId() != EActionMenuItem::kClassId) return false;
    static_cast<EActionMenuItem*>(item)->SetAction(std::move(action));
    return true;
}

bool AttachUpdate(uint16_t itemId, EMenuItem::UpdateHook hook) {
    EMenuItem* item = FindItem(itemId);
    if (!item) return false;
    item->SetUpdateHook(std::move(hook));
    return true;
}

bool AttachUpdate(uint16_t menuId, uint16_t itemId, EMenuItem::UpdateHook hook) {
    EMenu* menu = FindMenu(menuId);
    // Looks only among this menu's items, unlike the form above, which searches the whole list.
    EMenuItem* item = menu ? menu->findItem(itemId) : nullptr;
    if (!item) return false;
    item->SetUpdateHook(std::move(hook));
    return true;
}

bool AttachPropertyHandlers(uint16_t menuId, EMenu::ItemText text, EMenu::EditItem edit,
                            EMenu::EditLabel label) {
    EMenu* menu = FindMenu(menuId);
    if (!menu) return false;
    menu->SetPropertyHandlers(std::move(text), std::move(edit), std::move(label));
    return true;
}

bool AttachRefresh(uint16_t menuId, EMenu::RefreshHook hook) {
    EMenu* menu = FindMenu(menuId);
    if (!menu) return false;
    menu->SetRefreshHook(std::move(hook));
    return true;
}

bool RunWithCurrent(uint16_t menuId, uint16_t code, uint32_t context) {
    EMenu* menu = FindMenu(menuId);
    if (!menu) return false;
    // An unknown code gives null here, which leaves the menu without a current item. The result is
    // that of Run, so false does not only mean a missing menu.
    menu->SetCurrent(menu->FindCode(code));
    return menu->Run(context, 0);
}

uint16_t CurrentCode(uint16_t menuId) {
    EMenu* menu = FindMenu(menuId);
    // A result of 0 can also be a real code: "50HZ" in the A/C frequency menu has code 0.
    return menu && menu->Current() ? menu->Current()->Code() : 0;
}

int Confirm(const framework::EString& prompt, bool allowCancel) {
    // The value for a question that ran without an answer: 102 with cancelling allowed, otherwise
    // 101. A missing menu or module gives 101 in both cases.
    const int unanswered = allowCancel ? answer::kCancel : answer::kNo;
    EMenu* menu = FindMenu(menuid::kMenuConfirmation);
    if (!menu) return answer::kNo;
    KeyboardModule* m = M();
    if (!m) return answer::kNo;
    // Held until the answer is read, because prompt, CANC visibility and current item all live in
    // the one shared menu.
    framework::SemaphoreLock lock(m->confirmLock);
    menu->SetPrimaryName(prompt);
    // Set on every call, as the item keeps the visibility of the previous question.
    if (EMenuItem* cancel = menu->FindCode(answer::kCancel))
        cancel->SetVisibility(ShownIf(allowCancel));
    menu->SetCurrent(menu->FindCode(answer::kYes));
    if (!menu->Run(0, 0) || !menu->Current()) return unanswered;
    // The answer constants equal the codes of the menu's items, so the chosen item's code is
    // returned as it is.
    return menu->Current()->Code();
}

// Pointers obtained from Driver, Menus, FindMenu or FindItem must not be used after this.
void ShutdownKeyboard(framework::ModuleOwner<KeyboardModule>& owner) {
    owner.Reset();
}

} // namespace keyboard

} // namespace frontpanel
