// The front panel's application wiring: the main screen's soft keys (GEN,
// STBY, the sequence key, SETUP), the setup actions this module attaches
// (PASS, VARS, MNT, CFG, TIME, DATE) and the remote diagnostic starts that
// run on the front panel's task.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"

#include <functional>

namespace frontpanel {

// What the main screen reaches in modules above this one; every member may
// stay empty (the key or check is then left out).
struct FrontPanelHooks {
    // GEN and STBY (the actions module).
    std::function<void()> generate;
    std::function<void()> standby;
    // Key 4: its label ("ACT>", "SEQ" or none) and its press.
    std::function<framework::EString()> fourthKeyLabel;
    std::function<void()> fourthKey;
    // A remote diagnostic start (the message's context) and its abort.
    std::function<void(void* context)> runQueuedTest;
    // The access code for VARS: false refuses; `browseFlags` gets the
    // granted flags. Empty: VARS opens nothing.
    std::function<bool(uint32_t& browseFlags)> accessLevel;
    // Whether an entered setup password is one of the user codes. Empty:
    // no code is accepted.
    std::function<bool(int code)> userCode;
    // "CFG": prints the instrument configuration.
    std::function<void()> printConfiguration;
    // Sets the instrument clock (TIME, DATE).
    std::function<void(const framework::DateTime& when)> setClock;
};
void SetFrontPanelHooks(FrontPanelHooks hooks);
// Lets a module fill its own members and keep the others', e.g.
// ModifyFrontPanelHooks([](FrontPanelHooks& h) { h.generate = ...; }).
void ModifyFrontPanelHooks(const std::function<void(FrontPanelHooks& hooks)>& edit);

// Boot step 14: attaches PASS, VARS, MNT (with its update hook), CFG,
// TIME and DATE to their menu items.
void InitMenuHandlers();

// The main screen's soft keys and one message or key of its loop.
void LabelMainScreen();
void HandleMainMessage(uint16_t code, void* context);
// The main screen's loop on the calling task ("Main"); returns when the
// kernel stops.
void FrontPanelLoop();

// The SETUP key: password, the setup mode, the primary setup menu.
void RunSetup();

} // namespace frontpanel
