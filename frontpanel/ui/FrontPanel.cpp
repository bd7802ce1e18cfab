/*
 * Runs the main screen on the calling task and supplies the actions behind the setup menus. Each
 * turn of the loop labels the soft keys, waits up to a second for a message and hands it to a
 * handler that picks the work by message code. Work belonging to other modules goes through one
 * shared table of hooks, looked up afresh at each use, so hooks may be installed or changed while
 * the loop runs. Setup and its menus run inside the key's handler, so the main screen takes no
 * further message until they return.
 */
#include "frontpanel/ui/FrontPanel.h"

#include "framework/DateTime.h"
#include "framework/EditContext.h"
#include "framework/FormatFlags.h"
#include "framework/Kernel.h"
#include "framework/TextLookup.h"
#include "frontpanel/edit/Editors.h"
#include "frontpanel/keyboard/KeyboardModule.h"
#include "frontpanel/messages/MessageModule.h"
#include "frontpanel/ui/Supervision.h"
#include "ids/TextStrings.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"

#include <mutex>

namespace frontpanel {
namespace {

using namespace keyboard::menuid;

constexpr int kLoopWaitMs = 1000;
constexpr int kGenKey = 2;
constexpr int kStandbyKey = 3;
constexpr int kFourthKey = 4;
constexpr int kSetupKey = 7;

namespace text = ::ids::text;

std::mutex gHooksMutex;
FrontPanelHooks gHooks;

// Returns a copy, so a hook runs with gHooksMutex released. A hook may therefore change the table
// itself; called under this non-recursive mutex it would deadlock.
FrontPanelHooks Hooks() {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    return gHooks;
}

// May be null. FrontPanelLoop checks this before it starts; LabelMainScreen, SetupPassword and
// RunSetup dereference the result and so need an installed driver.
keyboard::KeyboardDriver* Kb() {
    return keyboard::Driver();
}

void EditPassEnable() {
    settings::SetupVariableList* vars = settings::Variables();
    settings::SetupVariable* v = vars ? vars->FindVariable(settings::varid::kPassEnable) : nullptr;
    if (!v) return;
    framework::EditContext label(framework::LookupText(text::kPasswordEnable, 0));
    v->Edit(&label, 0);
}

void BrowseVariables() {
    settings::SetupVariableList* vars = settings::Variables();
    if (!vars) return;
    // Starts at zero, so the browse gets just the flags the access hook grants, plus
    // kBrowseNumbers.
    uint32_t flags = 0;
    const FrontPanelHooks h = Hooks();
    if (!h.accessLevel || !h.accessLevel(flags)) return; // no code, no browse
    vars->Edit(nullptr, flags | framework::fmtflags::kBrowseNumbers);
}

// "MAINTENANCE MODE" with the software maintenance mode's state current.
void RunMaintenance() {
    const uint16_t onCode = 4775;
    const uint16_t offCode = 6020;
    // The present state is preselected in the menu. A false result leaves the mode untouched;
    // otherwise the menu's current code decides, and a code other than onCode means off.
    if (!keyboard::RunWithCurrent(kMenuMaintenance, SoftwareMaintenanceOn() ? onCode : offCode))
        return;
    SetSoftwareMaintenance(keyboard::CurrentCode(kMenuMaintenance) == onCode);
}

void EditClock(bool date) {
    framework::DateTime now = framework::DateTime::Now();
    const uint16_t prompt = date ? text::kDate : text::kTime;
    // Exactly one of the two edit switches is set: date for DATE, its opposite for TIME. A false
    // result ends here and leaves the clock alone.
    if (!now.EditDateTime(framework::LookupText(prompt, 0), date, !date, nullptr, nullptr)) return;
    const FrontPanelHooks h = Hooks();
    if (h.setClock) h.setClock(now);
}

bool SetupPassword() {
    settings::SetupVariableList* vars = settings::Variables();
    auto* pass =
        vars ? vars->Find<settings::BooleanVariable>(settings::varid::kPassEnable) : nullptr;
    if (!pass || !pass->Value()) return true;
    float code = 0.0f;
    // A false result from the editor refuses setup without a message; a number that is not a user
    // code shows the invalid password prompt first.
    if (!edit::editNumber(*Kb(), code, 0.0f, 999.0f, framework::LookupText(text::kEnterPassword, 0),
                          framework::EString(), 0))
        return false;
    const FrontPanelHooks h = Hooks();
    // The editor works in float, so adding 0.5 before the cast rounds to the nearest code:
    // 122.9999 becomes 123.4999 and then 123. This holds because the range starts at 0.
    if (h.userCode && h.userCode(static_cast<int>(code + 0.5f))) return true;
    edit::showPromptText(*Kb(), text::kInvalidPassword,
                         edit::prompt::kClearKeys | edit::prompt::kPause2s);
    return false;
}

} // namespace

// Replaces the whole table, so members filled earlier by other modules are lost unless the caller
// passes them again.
void SetFrontPanelHooks(FrontPanelHooks hooks) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    gHooks = std::move(hooks);
}

// The edit runs with gHooksMutex held, so it must only assign members. Calling a function that
// reads or sets the hooks from inside it would deadlock.
void ModifyFrontPanelHooks(const std::function<void(FrontPanelHooks& hooks)>& edit) {
    std::lock_guard<std::mutex> lock(gHooksMutex);
    if (edit) edit(gHooks);
}

void InitMenuHandlers() {
    keyboard::AttachAction(kItemPrimarySetupPass,
                           [](keyboard::EActionMenuItem&) { EditPassEnable(); });
    keyboard::AttachAction(kItemSecondarySetupVars,
                           [](keyboard::EActionMenuItem&) { BrowseVariables(); });
    keyboard::AttachAction(kItemSecondarySetupMnt,
                           [](keyboard::EActionMenuItem&) { RunMaintenance(); });
    keyboard::AttachUpdate(kItemSecondarySetupMnt, [](keyboard::EMenuItem& item) {
        const PanelSupervisor* s = Supervision();
        item.SetVisibility(keyboard::ShownIf(s && s->SoftwareMaintenanceOffered()));
    });
    keyboard::AttachAction(kItemPrimarySetupCfg, [](keyboard::EActionMenuItem&) {
        const FrontPanelHooks h = Hooks();
        if (h.printConfiguration) h.printConfiguration();
    });
    keyboard::AttachAction(kItemClockTime, [](keyboard::EActionMenuItem&) { EditClock(false); });
    keyboard::AttachAction(kItemClockDate, [](keyboard::EActionMenuItem&) { EditClock(true); });
}

void RunSetup() {
    // Suspend and resume form a pair around the whole dialogue. A refused password skips only the
    // menu, so an early return added here would leave the displays suspended.
    messages::SuspendDisplays();
    if (SetupPassword()) {
        if (auto* modes = messages::ModeManager())
            modes->SetModeText(text::kSetup, messages::modeid::kSetup, true);
        if (keyboard::EMenu* menu = keyboard::FindMenu(kMenuPrimarySetup)) menu->Run(0, 0);
        if (auto* modes = messages::ModeManager()) modes->ClearMode(messages::modeid::kSetup);
    }
    edit::clearLine(*Kb());
    messages::ResumeDisplays();
}

void LabelMainScreen() {
    keyboard::KeyboardDriver& kb = *Kb();
    kb.setLabel(kGenKey, text::kGen);
    kb.setLabel(kStandbyKey, text::kStandby);
    kb.setLabel(kSetupKey, text::kSetup);
    // The label hook is asked again on every turn of the loop, so a changed label appears on the
    // next turn, and an empty one marks the key as unused.
    const FrontPanelHooks h = Hooks();
    const framework::EString fourth = h.fourthKeyLabel ? h.fourthKeyLabel() : framework::EString();
    kb.SetLabelIf(kFourthKey, fourth, !fourth.IsEmpty());
}

void HandleMainMessage(uint16_t code, void* context) {
    const FrontPanelHooks h = Hooks();
    if (code == keyboard::kDiagnosticStart) {
        if (h.runQueuedTest) h.runQueuedTest(context);
        return;
    }
    if (!keyboard::IsKeyMessage(code)) return; // an abort with no test running
    // The low twelve bits hold the key number: a code ending in 0x007 selects the setup key
    // whatever its top four bits are.
    switch (code & 0x0FFF) {
    case kGenKey:
        if (h.generate) h.generate();
        break;
    case kStandbyKey:
        if (h.standby) h.standby();
        break;
    case kFourthKey:
        if (h.fourthKey) h.fourthKey();
        break;
    case kSetupKey:
        RunSetup();
        break;
    default:
        break;
    }
}

// The message manager's keys (0, 1, 5, 6) stay its own; this loop labels
// the others after every activity, which may have used them.
void FrontPanelLoop() {
    keyboard::KeyboardDriver* kb = Kb();
    if (!kb) {
        // Without a driver the task stays alive, sleeping a minute at a time, until Sleep returns
        // false.
        while (framework::kernel::Sleep(60000)) {
        }
        return;
    }
    messages::ResumeDisplays();
    while (framework::kernel::IsRunning()) {
        LabelMainScreen();
        keyboard::PanelMessage m;
        // A time-out goes back to the top, so an idle screen is relabelled and the kernel state
        // checked about once a second.
        if (!kb->NextMessage(m, kLoopWaitMs)) continue;
        HandleMainMessage(m.code, m.context);
        if (auto* mm = messages::MessageManager()) mm->Refresh();
    }
}

} // namespace frontpanel
