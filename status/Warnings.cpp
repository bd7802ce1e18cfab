/*
 * Defines the warnings in one table and gives each row with a nonzero threshold a status flag
 * whose handler carries out the row's duties. A change of a flag runs OnFlagChanged, which
 * recomputes the affected outputs, shows or withdraws the message and then calls the hooks for
 * standby or the controllers' warnings. The display function and the hooks sit in WarningState and
 * are copied out under its mutex before use. InitWarnings must come before CreateWarningFlags;
 * until both have run, WarningFlag returns null.
 */
#include "status/Warnings.h"
#include "ids/DispMessages.h"

#include "framework/AMXSemaphore.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/StatusOutputs.h"

#include <array>
#include <memory>
#include <mutex>

namespace status {
namespace {

// Extra duties of a warning's handler.
enum Duty : unsigned {
    kSystemOk = 0x01,      // recomputes ST_SYSTEM_OK
    kTempAlarm = 0x02,     // recomputes ST_TEMP_ALARM
    kPressAlarm = 0x04,    // recomputes ST_PRESS_ALARM
    kClearsMessage = 0x08, // withdraws the message when the flag goes inactive
    kUnlessLatched = 0x10, // ... unless LATCH_WARNINGS is ON
    kStandby = 0x20,       // standby when it becomes active
    kControllerBit = 0x40, // clears the controllers' warning bit when inactive
};

struct FlagSpec {
    int threshold; // 0: the warning has no flag
    // The starting state; with false, reports are ignored until SetEnabled switches the flag on.
    bool enabled;
    // With 0 the flag works as usual but stays out of the status flag list.
    uint16_t flagId;
    unsigned duties;
};

// Message IDs are 0x5700 + the warning's bit number.
constexpr uint16_t kBase = ids::msg::kFirstWarning;

// A row's position is its Warning's number: InfoOf, OnFlagChanged and the flags array index with
// it directly, so rows must not be moved or left out.
struct Row {
    WarningInfo info;
    FlagSpec flag;
};

// Flags owned by other modules (temperature controllers, photometer, ozone
// generator, gas sources, flow controllers) carry IDs 0x5300 + bit.
const Row kRows[kWarningCount] = {
    {{"WSYSSERVICE", kBase + 0, "SYSTEM SERVICE"}, {1, true, 0, kSystemOk | kClearsMessage}},
    {{"WDRYERSERVICE", kBase + 1, "DRYER SERVICE"}, {0, false, 0, 0}},
    {{"WSYSRES", kBase + 2, "SYSTEM RESET"},
     {1, true, 27726, kSystemOk | kClearsMessage | kUnlessLatched}},
    {{"WDATAINIT", kBase + 3, "DATA INITIALIZED"}, {0, false, 0, 0}},
    {{"WCONFIGINIT", kBase + 4, "CONFIG INITIALIZED"}, {0, false, 0, 0}},
    {{"WPHOTOLTEMP", kBase + 5, "PHO LAMP TEMP WARN"}, {3, false, 0x5305, kSystemOk | kTempAlarm}},
    {{"WO3GENTEMP", kBase + 6, "O3 LAMP TEMP WARN"}, {3, false, 0x5306, kSystemOk | kTempAlarm}},
    {{"WPERMTEMP1", kBase + 7, "PERM TB1 TEMP WARN"}, {3, false, 0x5307, kSystemOk | kTempAlarm}},
    {{"WPHOTOREF", kBase + 8, "PHO REF WARNING"}, {3, false, 0x5308, kSystemOk}},
    {{"WLAMPSTABIL", kBase + 9, "PHO LAMP STAB WARN"}, {1, false, 0x5309, kSystemOk}},
    {{"WO3GENREF", kBase + 10, "O3GEN REF WARN"}, {3, false, 0x530A, kSystemOk}},
    {{"WREGPRESS", kBase + 11, "REGULATR PRES WARN"},
     {3, false, 0x530B, kSystemOk | kPressAlarm | kStandby}},
    {{"WMFCPRESS", kBase + 12, "MFC PRES WARNING"},
     {1, true, 0x530C, kSystemOk | kPressAlarm | kStandby | kControllerBit}},
    {{"WMFCFLOW", kBase + 13, "MFC FLOW WARNING"}, {1, true, 0x530D, kSystemOk | kControllerBit}},
    {{"WMFCCAL", kBase + 14, "MFC CAL WARNING"}, {1, true, 0x530E, kSystemOk | kControllerBit}},
    {{"WMFCCOMM", kBase + 15, "MFC COMM WARNING"}, {1, true, 0x530F, kSystemOk | kControllerBit}},
    {{"WO3PUMP", kBase + 16, "O3 PUMP WARNING"}, {0, false, 0, 0}},
    {{"WOUTPUT", kBase + 17, "INVALID OUTPT WARN"}, {0, false, 0, 0}},
    {{"WBOXTEMP", kBase + 18, "BOX TEMP WARNING"}, {3, true, 18716, kSystemOk | kTempAlarm}},
    {{"WREARBOARD", kBase + 19, "REAR BOARD WARNING"}, {1, true, 25919, kSystemOk}},
    {{"WRELAYBOARD", kBase + 20, "RELAY BOARD WARN"}, {3, true, 26942, kSystemOk}},
    {{"WVALVEBOARD", kBase + 21, "VALVE BOARD WARN"}, {1, true, 60546, kSystemOk}},
    {{"WLAMPDRIVER", kBase + 22, "LAMP DRIVER WARN"}, {3, true, 3530, kSystemOk}},
    {{"WFRONTPANEL", kBase + 23, "FRONT PANEL WARN"}, {3, true, 47206, kSystemOk}},
    {{"WANALOGCAL", kBase + 24, "ANALOG CAL WARNING"}, {1, true, 15743, kSystemOk}},
};

} // namespace

struct WarningState {
    std::mutex mutex; // the hooks; copied out before they are called
    WarningDisplayFn display;
    WarningHooks hooks;
    // Not covered by the mutex: WarningFlag reads the array unlocked, so the flags must be made
    // before the monitor tasks start and deleted after they have stopped.
    std::array<std::unique_ptr<AppStatusFlag>, kWarningCount> flags;
};

namespace {

constinit framework::ModuleSlot<WarningState> gSlot;

WarningDisplayFn DisplayHook() {
    WarningState* s = gSlot.Get();
    if (!s) return {};
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->display;
}

WarningHooks Hooks() {
    WarningState* s = gSlot.Get();
    if (!s) return {};
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->hooks;
}

bool LatchWarningsOn(const WarningHooks& hooks) {
    // The hook, when set, replaces the setting; with neither hook nor variable, latching is off.
    if (hooks.latchWarnings) return hooks.latchWarnings();
    settings::SetupVariableList* vars = settings::Variables();
    auto* v =
        vars ? vars->Find<settings::BooleanVariable>(settings::varid::kLatchWarnings) : nullptr;
    return v && v->Value();
}

void UpdateOutputs(unsigned duties) {
    if (duties & kSystemOk) UpdateOutput(Output::SystemOk);
    if (duties & kTempAlarm) UpdateOutput(Output::TempAlarm);
    if (duties & kPressAlarm) UpdateOutput(Output::PressAlarm);
}

void ShowOrWithdraw(const Row& row, bool active, const WarningHooks& hooks) {
    const WarningDisplayFn display = DisplayHook();
    if (!display) return;
    if (active) {
        display(row.info.messageId, true);
        return;
    }
    if (!(row.flag.duties & kClearsMessage)) return; // the operator clears it
    // Only WSYSRES has this duty: with latching on, its message stays after the one-minute notice
    // ends, although the flag is inactive and ST_SYSTEM_OK has been recomputed.
    if ((row.flag.duties & kUnlessLatched) && LatchWarningsOn(hooks)) return;
    display(row.info.messageId, false);
}

// For WREGPRESS, once enabled, the third bad reading in a row turns ST_SYSTEM_OK off and
// ST_PRESS_ALARM on, shows the message and calls the standby hook. When the flag goes inactive,
// both outputs are recomputed but the message stays, as the row lacks kClearsMessage.
void OnFlagChanged(Warning w, AppStatusFlag& flag) {
    const Row& row = kRows[static_cast<int>(w)];
    const WarningHooks hooks = Hooks();
    // Read from the flag, since the handler is not told which way it changed.
    const bool active = flag.IsActive();
    UpdateOutputs(row.flag.duties);
    ShowOrWithdraw(row, active, hooks);
    if (active && (row.flag.duties & kStandby) && hooks.standbyIfFlowing) hooks.standbyIfFlowing();
    if (!active && (row.flag.duties & kControllerBit) && hooks.clearControllerWarnings)
        hooks.clearControllerWarnings(w);
}

} // namespace

const WarningInfo& InfoOf(Warning w) {
    return kRows[static_cast<int>(w)].info;
}

// For the ID kBase + 11 the search stops at row 11, WREGPRESS; for an unknown ID it returns false
// and leaves out untouched.
bool WarningOfMessage(uint16_t messageId, Warning& out) {
    for (int i = 0; i < kWarningCount; ++i)
        if (kRows[i].info.messageId == messageId) {
            out = static_cast<Warning>(i);
            return true;
        }
    return false;
}

framework::ModuleSlot<WarningState>& WarningsSlot() {
    return gSlot;
}

void InitWarnings(framework::ModuleOwner<WarningState>& owner) {
    owner.Create();
}

AppStatusFlag* WarningFlag(Warning w) {
    const int i = static_cast<int>(w);
    WarningState* s = gSlot.Get();
    // Null also for a row without a flag, such as WO3PUMP, and for a number outside the table, so
    // callers must test the result.
    return s && i >= 0 && i < kWarningCount ? s->flags[static_cast<size_t>(i)].get() : nullptr;
}

void SetWarningDisplay(WarningDisplayFn fn) {
    WarningState* s = gSlot.Get();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    // An empty function switches the display off: ShowOrWithdraw then returns early, while the
    // outputs and hooks are still served.
    s->display = std::move(fn);
}

void SetWarningHooks(WarningHooks hooks) {
    WarningState* s = gSlot.Get();
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->hooks = std::move(hooks);
}

void CreateWarningFlags() {
    // A repeated call starts with new flags: counts, active states and later SetEnabled changes
    // are lost.
    DestroyWarningFlags();
    WarningState* s = gSlot.Get();
    if (!s) return;
    for (int i = 0; i < kWarningCount; ++i) {
        const Row& row = kRows[i];
        if (row.flag.threshold == 0) continue;
        const Warning w = static_cast<Warning>(i);
        s->flags[static_cast<size_t>(i)] = std::make_unique<AppStatusFlag>(
            row.flag.flagId, row.flag.enabled, row.flag.threshold,
            [w](AppStatusFlag& f) { OnFlagChanged(w, f); }, row.info.name);
    }
}

void DestroyWarningFlags() {
    // Deleting a flag calls no handler, so the outputs keep the state last written.
    if (WarningState* s = gSlot.Get())
        for (auto& f : s->flags)
            f.reset();
}

} // namespace status
