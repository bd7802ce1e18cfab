// The message module's boot entries: text strings (step 2), the display
// messages with the mode manager and the concentration display (step 26),
// the start phase, the start-up messages and the first message.
#pragma once

#include "framework/Forward.h"
#include "framework/ModuleSlot.h"
#include "frontpanel/messages/AppMessageDisplayManager.h"
#include "frontpanel/messages/ConcDisplay.h"
#include "frontpanel/messages/EModeManager.h"
#include "frontpanel/messages/TextStrings.h"
#include "status/Warnings.h"
#include "storage/Forward.h"

#include <functional>

namespace frontpanel {

namespace messages {

// The managers, the concentration display and the box temperature reader.
struct MessagesModule;
framework::ModuleSlot<MessagesModule>& MessagesSlot();

// Boot step 26, kept by `owner`: the mode manager and the message manager on `console`
// ("CONSOLE"); "RESOURCE/Disp Messages" loaded; warnings bound to their
// flags, the default test formatters attached; "cupq" and the
// "ConcDispUpdate" and "MessageManager" tasks created (not started).
// False when the section could not be read (the managers still exist).
bool InitDisplayMessages(framework::ModuleOwner<MessagesModule>& owner, storage::FileSystem* fs,
                         framework::TextOutput* console);
// The same from a stored list image (tests).
bool InitDisplayMessages(framework::ModuleOwner<MessagesModule>& owner, framework::Archive& section,
                         framework::TextOutput* console);

// Start phase: starts "MessageManager" and "ConcDispUpdate".
void StartDisplayMessages();
// Boot items 9 and 10: "DATA INITIALIZED" and "CONFIG INITIALIZED" when
// the volumes were initialised at this start, then "SYSTEM RESET".
void RaiseStartupMessages();
void RaiseStartupMessages(bool dataInitialised, bool configInitialised);
// Boot item 11 (after the boot's pause): the first pending message becomes
// the shown one and the mode field is redrawn.
void ShowFirstMessage();

// Front-panel takeover of row 0: the message field and the concentration
// display stop while an activity uses the row, and come back after it.
// The front panel's key loop resumes them when it starts.
void SuspendDisplays();
void ResumeDisplays();

// Warnings that no flag drives (WO3PUMP, WOUTPUT, ...).
void ActivateWarning(status::Warning w);
void ClearWarning(status::Warning w);

// The warnings echo on the debug/audit channel (COM1), see SetEcho.
void SetWarningEcho(framework::TextOutput* channel, std::function<bool()> enabled = {});
// The engineering value of the analog input "BOX_TEMP" for the BOXTEMP test.
// Once the module exists.
void SetBoxTemperatureReader(std::function<float()> reader);

// Null before InitDisplayMessages.
AppMessageDisplayManager* MessageManager();
AppModeManager* ModeManager();
ConcDisplay* ConcentrationDisplay();

// Stops the tasks and deletes the managers (end of the run, tests).
void ShutdownDisplayMessages(framework::ModuleOwner<MessagesModule>& owner);

} // namespace messages

} // namespace frontpanel
