/*
 * Owns the mode manager, the message manager and the concentration display, and ties them to the
 * status flags and to the values they show. Initialising builds the managers, loads the message
 * list, binds flags and formatters and creates the tasks; StartDisplayMessages must follow to set
 * these running. The free functions reach the objects through one shared Module and mostly do
 * nothing while the objects don't exist. Shutdown undoes the setup in reverse dependency order and
 * also runs at the start of each initialisation.
 */
#include "frontpanel/messages/MessageModule.h"

#include "framework/Archive.h"
#include "framework/DateTime.h"
#include "framework/FormatFlags.h"
#include "framework/ObjectFramework.h"
#include "frontpanel/messages/MessageIds.h"
#include "settings/Settings.h"
#include "settings/VariableIds.h"
#include "settings/VariableTypes.h"
#include "status/Monitors.h"
#include "storage/LoadList.h"
#include "storage/SerialArchive.h"
#include "storage/StorageModule.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace messages {
namespace {

struct Module {
    std::unique_ptr<AppModeManager> modes;
    std::unique_ptr<AppMessageDisplayManager> manager;
    std::unique_ptr<ConcDisplay> conc;
    // Guards boxTemp, which is set through SetBoxTemperatureReader and called whenever the box
    // temperature is formatted.
    std::mutex boxMutex;
    std::function<float()> boxTemp;
};

Module& M() {
    // Created on first use and never deleted, so it stays valid for code that runs during static
    // destruction.
    static Module* const m = new Module;
    return *m;
}

float BoxTemperature() {
    std::lock_guard<std::mutex> lock(M().boxMutex);
    // The reader runs with boxMutex held, so it must not call SetBoxTemperatureReader: std::mutex
    // cannot be taken twice by one thread. Without a reader the value is NaN.
    return M().boxTemp ? M().boxTemp() : NAN;
}

// The wall clock in the CLOCK_FORMAT pattern; the bare time remotely.
EString ClockText(uint32_t flags) {
    // This pattern also serves when the settings or the clock format variable are not available.
    EString pattern("%H:%M:%S");
    if (!(flags & fmtflags::kRemoteForm))
        if (settings::SetupVariableList* vars = settings::Variables())
            if (auto* v = vars->Find<settings::StringVariable>(settings::varid::kClockFormat))
                pattern = v->Value();
    return DateTime::Now().FormatDateTime(pattern.c_str());
}

void CreateManagers(TextOutput* console) {
    ShutdownDisplayMessages();
    // The class must be known before the list is loaded, because the archive creates the messages
    // from their class ID.
    RegisterClass(DisplayMessage::kClassId, "DisplayMessage", &MakeObject<DisplayMessage>);
    M().modes = std::make_unique<AppModeManager>(console);
    M().manager = std::make_unique<AppMessageDisplayManager>(console);
}

// Flags to warnings, the flags' way to the display, and the formatters of
// the values this module supplies until their owners bind their own: in
// standby the flows read NaN and the concentrations nothing (shown XXXX).
void Bind() {
    AppMessageDisplayManager& mm = *M().manager;
    for (int i = 0; i < status::kWarningCount; ++i) {
        const auto w = static_cast<status::Warning>(i);
        // Warnings without a flag are passed over; their messages can still be shown, but clearing
        // them withdraws no condition.
        if (StatusFlag* f = status::WarningFlag(w)) mm.BindWarning(status::InfoOf(w).messageId, f);
    }
    status::SetWarningDisplay([](uint16_t id, bool show) {
        // The manager is looked up on each call instead of being captured, so that a call after
        // shutdown finds null. An unknown ID gives a null message, which Activate and Clear
        // ignore.
        AppMessageDisplayManager* m = MessageManager();
        if (!m) return;
        DisplayMessage* msg = m->FindMessage(id);
        show ? m->Activate(msg) : m->Clear(msg);
    });
    for (uint16_t id :
         {msgid::kActCalFlow, msgid::kTargCalFlow, msgid::kActDilFlow, msgid::kTargDilFlow})
        mm.BindTest(id, NumberFormatter([] { return NAN; }, [] { return 3; }));
    for (uint16_t id :
         {msgid::kActConc, msgid::kTargConc, msgid::kActO3, msgid::kTargO3, msgid::kTargFlow})
        mm.BindTest(id, TextFormatter([](uint32_t) { return EString(); }));
    mm.BindTest(msgid::kBoxTemp, NumberFormatter(&BoxTemperature));
    mm.BindTest(msgid::kClockTime, TextFormatter(&ClockText));
    mm.BindMissingValues();
}

bool Finish(bool loaded, TextOutput* console) {
    // Runs even when loading failed: the bindings then find no messages, but the managers and
    // tasks exist and the caller learns of the failure from the result.
    Bind();
    M().manager->CreateTask();
    // Built from a reference to the manager, so it has to be created after the manager and
    // destroyed before it.
    M().conc = std::make_unique<ConcDisplay>(*M().manager, console);
    M().conc->CreateTask();
    return loaded;
}

DisplayMessage* WarningMessage(status::Warning w) {
    AppMessageDisplayManager* m = MessageManager();
    return m ? m->FindMessage(status::InfoOf(w).messageId) : nullptr;
}

} // namespace

bool InitDisplayMessages(Archive& section, TextOutput* console) {
    CreateManagers(console);
    section.SetMode(Archive::kCreateMembers);
    M().manager->Serialize(section);
    // An empty list counts as a failed load even if the archive reports no error.
    return Finish(!section.HasError() && M().manager->Messages().Count() > 0, console);
}

bool InitDisplayMessages(FileSystem* fs, TextOutput* console) {
    CreateManagers(console);
    bool loaded = false;
    if (fs) {
        SerialArchive archive(*fs, EString("RESOURCE/Disp Messages"));
        if (archive.Open(File::kRead) == 0) {
            // On a checksum mismatch nothing is read, so the manager keeps an empty list and false
            // is returned. The archive is closed on this path too.
            if (!archive.ChecksumMismatch() && !archive.HasError()) {
                archive.SetMode(Archive::kCreateMembers);
                M().manager->Serialize(archive);
                loaded = !archive.HasError() && M().manager->Messages().Count() > 0;
            }
            archive.Close();
        }
    }
    return Finish(loaded, console);
}

void StartDisplayMessages() {
    if (M().manager && M().manager->Task()) M().manager->Task()->Start();
    if (M().conc && M().conc->Task()) M().conc->Task()->Start();
}

void RaiseStartupMessages(bool dataInitialised, bool configInitialised) {
    if (dataInitialised) ActivateWarning(status::Warning::DataInit);
    if (configInitialised) ActivateWarning(status::Warning::ConfigInit);
    status::RaiseSystemReset();
}

void RaiseStartupMessages() {
    RaiseStartupMessages(storage::DataInitialised(), storage::ConfigInitialised());
}

void ShowFirstMessage() {
    if (M().manager) M().manager->ShowFirst();
    if (M().modes) M().modes->RedrawMode();
}

void SuspendDisplays() {
    AppMessageDisplayManager* m = MessageManager();
    // A repeated call changes nothing, so the enable count is not lowered twice and one
    // ResumeDisplays is enough.
    if (!m || !m->IsDisplayEnabled()) return;
    m->EnableDisplay(false);
    if (M().conc) M().conc->Stop();
}

void ResumeDisplays() {
    AppMessageDisplayManager* m = MessageManager();
    if (!m || m->IsDisplayEnabled()) return;
    // The reverse of SuspendDisplays: the concentration display starts before the message field is
    // enabled and redrawn.
    if (M().conc) M().conc->Start();
    m->EnableDisplay(true);
}

void ActivateWarning(status::Warning w) {
    if (AppMessageDisplayManager* m = MessageManager()) m->Activate(WarningMessage(w));
}

void ClearWarning(status::Warning w) {
    // If the message is active, this also withdraws the condition of the flag bound to it, not
    // just the text.
    if (AppMessageDisplayManager* m = MessageManager()) m->Clear(WarningMessage(w));
}

void SetWarningEcho(TextOutput* channel, std::function<bool()> enabled) {
    // The setting is kept by the manager, so a call before initialisation is lost and a new
    // initialisation needs it again.
    if (AppMessageDisplayManager* m = MessageManager()) m->SetEcho(channel, std::move(enabled));
}

void SetBoxTemperatureReader(std::function<float()> reader) {
    std::lock_guard<std::mutex> lock(M().boxMutex);
    // Kept in Module and not in a manager, so it may be set before initialisation and survives a
    // shutdown.
    M().boxTemp = std::move(reader);
}

AppMessageDisplayManager* MessageManager() {
    return M().manager.get();
}

AppModeManager* ModeManager() {
    return M().modes.get();
}

ConcDisplay* ConcentrationDisplay() {
    return M().conc.get();
}

void ShutdownDisplayMessages() {
    // The callback goes first, so that later status changes no longer reach the manager. Then both
    // tasks are stopped before either object is destroyed, and conc is released ahead of the
    // manager it refers to. With nothing set up, the null checks make this a plain no-op on the
    // objects.
    status::SetWarningDisplay(nullptr);
    if (M().conc) M().conc->StopTask();
    if (M().manager) M().manager->StopTask();
    M().conc.reset();
    M().manager.reset();
    M().modes.reset();
}

} // namespace messages
