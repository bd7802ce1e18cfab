// The instrument's 25 warnings: their bit numbers, message IDs and names,
// the flags bound to them and the handlers that show them and drive the
// status outputs.
#pragma once

#include "framework/ModuleSlot.h"
#include "status/StatusFlag.h"

#include <cstdint>
#include <functional>

namespace status {

// In bit order (the W command's mask bits and the order of the warnings in
// "Disp Messages").
enum class Warning : int {
    SysService,   // WSYSSERVICE
    DryerService, // WDRYERSERVICE (no flag)
    SysReset,     // WSYSRES
    DataInit,     // WDATAINIT (no flag)
    ConfigInit,   // WCONFIGINIT (no flag)
    PhotoLampTemp,
    O3GenTemp,
    PermTemp1,
    PhotoRef,
    LampStabil,
    O3GenRef,
    RegPress,
    MfcPress,
    MfcFlow,
    MfcCal,
    MfcComm,
    O3Pump, // WO3PUMP (no flag, activated directly)
    Output, // WOUTPUT (no flag, activated directly)
    BoxTemp,
    RearBoard,
    RelayBoard,
    ValveBoard,
    LampDriver,
    FrontPanel,
    AnalogCal,
};
constexpr int kWarningCount = 25;

struct WarningInfo {
    const char* name;   // the message's keyword
    uint16_t messageId; // its ID in "Disp Messages"
    const char* text;   // its display text
};

const WarningInfo& InfoOf(Warning w);
// The warning whose message has this ID; false when none has.
bool WarningOfMessage(uint16_t messageId, Warning& out);

// The warning flags with the display and the hooks they call; everything
// below does nothing without it.
struct WarningState;
framework::ModuleSlot<WarningState>& WarningsSlot();
// Boot step 7 (with the status flag list): the state, no flags yet.
void InitWarnings(framework::ModuleOwner<WarningState>& owner);

// The flag behind a warning; null for the five without one and before
// CreateWarningFlags. The owning modules report to these.
AppStatusFlag* WarningFlag(Warning w);

// How the flags reach the message display: show (true) or withdraw (false)
// the message with this ID. Installed by the message module.
using WarningDisplayFn = std::function<void(uint16_t messageId, bool show)>;
void SetWarningDisplay(WarningDisplayFn fn);

// What the handlers ask of modules outside this one; empty hooks are skipped.
struct WarningHooks {
    // Puts the instrument into standby when gas flow is active.
    std::function<void()> standbyIfFlowing;
    // Clears the matching warning bit of every flow controller (one of the
    // four controller warnings).
    std::function<void(Warning which)> clearControllerWarnings;
    // Whether LATCH_WARNINGS is ON (default: the setup variable).
    std::function<bool()> latchWarnings;
};
void SetWarningHooks(WarningHooks hooks);

// Boot step 8: creates the 20 warning flags with their thresholds, enable
// states and handlers. Calling it again replaces them (tests).
void CreateWarningFlags();
void DestroyWarningFlags();

} // namespace status
