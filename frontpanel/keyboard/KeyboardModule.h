// The keyboard module's boot entries and the published menu interface:
// the keyboard driver (boot step 4), the menus of "RESOURCE/Keyboard Menus"
// (step 5), and the calls by which the modules attach their actions, hooks
// and property-list handlers to the menus by the IDs of MenuIds.h.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "frontpanel/keyboard/EMenu.h"
#include "frontpanel/keyboard/KeyboardDriver.h"
#include "frontpanel/keyboard/MenuIds.h"
#include "storage/Forward.h"

namespace frontpanel {

namespace keyboard {

// The driver and the menus.
struct KeyboardModule;
framework::ModuleSlot<KeyboardModule>& KeyboardSlot();

// Step 4: the module, kept by `owner` (replacing an earlier one, menus and
// all), with the driver on the console (row 1, offset 0, width 5, 8 keys).
KeyboardDriver& InitKeyboardDriver(framework::ModuleOwner<KeyboardModule>& owner,
                                   framework::TextOutput* console);
// Step 5: registers the menu classes and loads the menus into the module;
// every menu gets the driver and every item its owner. False when the
// section is missing or damaged (no menus then; the runners skip them) or
// the driver's step has not run.
bool InitKeyboardMenus(storage::FileSystem* fs);
// The same from a stored list image (tests).
bool InitKeyboardMenus(framework::Archive& section);
void RegisterMenuClasses();

// Null before the steps ran.
KeyboardDriver* Driver();
EMenuList* Menus();

EMenu* FindMenu(uint16_t menuId);
EMenuItem* FindItem(uint16_t itemId);
// Sets the action of the action item with that ID (others are left alone);
// false when there is no such item.
bool AttachAction(uint16_t itemId, EActionMenuItem::Action action);
bool AttachUpdate(uint16_t itemId, EMenuItem::UpdateHook hook);
bool AttachUpdate(uint16_t menuId, uint16_t itemId, EMenuItem::UpdateHook hook);
bool AttachPropertyHandlers(uint16_t menuId, EMenu::ItemText text, EMenu::EditItem edit,
                            EMenu::EditLabel label = {});
bool AttachRefresh(uint16_t menuId, EMenu::RefreshHook hook);

// Makes the item with `code` current (none when no item has it) and runs
// the menu; false when the menu is missing.
bool RunWithCurrent(uint16_t menuId, uint16_t code, uint32_t context = 0);
// The current item's code, 0 when none.
uint16_t CurrentCode(uint16_t menuId);

namespace answer {
constexpr int kYes = 100;
constexpr int kNo = 101;
constexpr int kCancel = 102;
} // namespace answer
// Asks the prompt with YES / NO (and CANC when allowed). One activity at a
// time: a second caller waits until the first has its answer. A question
// that ends unanswered (the activity ended) reads as NO, or CANC when
// cancelling is allowed. NO when the menu is missing.
int Confirm(const framework::EString& prompt, bool allowCancel);

// Deletes the menus and the driver (end of the run, tests).
void ShutdownKeyboard(framework::ModuleOwner<KeyboardModule>& owner);

} // namespace keyboard

} // namespace frontpanel
