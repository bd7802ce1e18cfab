/*
 * Builds the display-message managers, ties warnings and test values to them, and offers functions
 * that tolerate a missing module. All state sits in one MessagesModule, held by the caller's
 * ModuleOwner and read here through gSlot. InitDisplayMessages creates the managers, loads the
 * message list, binds flags and formatters and creates the tasks, which StartDisplayMessages then
 * starts. Status code shows and clears warnings through the callback set in Bind; ActivateWarning
 * and ClearWarning do it directly. ShutdownDisplayMessages undoes this and also runs first in each
 * initialisation.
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

namespace frontpanel {

namespace messages {

// boxMutex and boxTemp come first so that they outlive the manager, whose box temperature
// formatter ends up reading them.
struct MessagesModule {
    std::mutex boxMutex;
    std::function<float()> boxTemp;
    // Destroyed in reverse: the concentration display, then the managers.
    std::unique_ptr<AppModeManager> modes;
    std::unique_ptr<AppMessageDisplayManager> manager;
    std::unique_ptr<ConcDisplay> conc;
};

namespace {

constinit framework::ModuleSlot<MessagesModule> gSlot;

MessagesModule* M() {
    return gSlot.Get();
}

// The lock is held while the reader runs, so SetBoxTemperatureReader cannot swap the function in
// mid-call. The reader must therefore not call SetBoxTemperatureReader itself, which would lock
// the same non-recursive mutex again. Without a module or a reader the result is NaN.
float BoxTemperature() {
    MessagesModule* m = M();
    if (!m) return NAN;
    std::lock_guard<std::mutex> lock(m->boxMutex);
    return m->boxTemp ? m->boxTemp() : NAN;
}

// The wall clock in the CLOCK_FORMAT pattern; the bare time remotely.
framework::EString ClockText(uint32_t flags) {
    framework::EString pattern("%H:%M:%S");
    if (!(flags & framework::fmtflags::kRemoteForm))
        if (settings::SetupVariableList* vars = settings::Variables())
            if (auto* v = vars->Find<settings::StringVariable>(settings::varid::kClockFormat))
                pattern = v->Value();
    return framework::DateTime::Now().FormatDateTime(pattern.c_str());
}

MessagesModule& CreateManagers(framework::ModuleOwner<MessagesModule>& owner,
                               framework::TextOutput* console) {
    // An earlier module is stopped and released first, so that its tasks and callback are gone
    // before the new managers exist.
    ShutdownDisplayMessages(owner);
    framework::RegisterClass(DisplayMessage::kClassId, "DisplayMessage",
                             &framework::MakeObject<DisplayMessage>);
    auto m = std::make_unique<MessagesModule>();
    m->modes = std::make_unique<AppModeManager>(console);
    m->manager = std::make_unique<AppMessageDisplayManager>(console);
    return owner.Install(std::move(m));
}

// Flags to warnings, the flags' way to the display, and the formatters of
// the values this module supplies until their owners bind their own: in
// standby the flows read NaN and the concentrations nothing (shown XXXX).
void Bind(MessagesModule& m) {
    AppMessageDisplayManager& mm = *m.manager;
    for (int i = 0; i < status::kWarningCount; ++i) {
        const auto w = static_cast<status::Warning>(i);
        // Warnings without a flag are skipped here; ActivateWarning can raise them instead.
        if (status::StatusFlag* f = status::WarningFlag(w))
            mm.BindWarning(status::InfoOf(w).messageId, f);
    }
    // The manager is looked up on each call and not captured, so a call after the module is gone
    // finds null and returns.
    status::SetWarningDisplay([](uint16_t id, bool show) {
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
        mm.BindTest(id, TextFormatter([](uint32_t) { return framework::EString(); }));
    // BoxTemperature looks for the reader at each call, so a reader set later takes effect without
    // binding again.
    mm.BindTest(msgid::kBoxTemp, NumberFormatter(&BoxTemperature));
    mm.BindTest(msgid::kClockTime, TextFormatter(&ClockText));
    mm.BindMissingValues();
}

// Runs after a failed load too, so the bindings and tasks exist either way; `loaded` is only
// passed through as the result.
bool Finish(MessagesModule& m, bool loaded, framework::TextOutput* console) {
    Bind(m);
    m.manager->CreateTask();
    m.conc = std::make_unique<ConcDisplay>(*m.manager, console);
    m.conc->CreateTask();
    return loaded;
}

DisplayMessage* WarningMessage(status::Warning w) {
    AppMessageDisplayManager* m = MessageManager();
    return m ? m->FindMessage(status::InfoOf(w).messageId) : nullptr;
}

} // namespace

framework::ModuleSlot<MessagesModule>& MessagesSlot() {
    return gSlot;
}

bool InitDisplayMessages(framework::ModuleOwner<MessagesModule>& owner, framework::Archive& section,
                         framework::TextOutput* console) {
    MessagesModule& m = CreateManagers(owner, console);
    section.SetMode(framework::Archive::kCreateMembers);
    m.manager->Serialize(section);
    // An archive that reads without error but yields no message counts as a failed load.
    return Finish(m, !section.HasError() && m.manager->Messages().Count() > 0, console);
}

bool InitDisplayMessages(framework::ModuleOwner<MessagesModule>& owner, storage::FileSystem* fs,
                         framework::TextOutput* console) {
    MessagesModule& m = CreateManagers(owner, console);
    bool loaded = false;
    if (fs) {
        storage::SerialArchive archive(*fs, framework::EString("RESOURCE/Disp Messages"));
        if (archive.Open(storage::File::kRead) == 0) {
            // The checksum is tested before Serialize, so a section with a wrong one adds no
            // messages.
            if (!archive.ChecksumMismatch() && !archive.HasError()) {
                archive.SetMode(framework::Archive::kCreateMembers);
                m.manager->Serialize(archive);
                loaded = !archive.HasError() && m.manager->Messages().Count() > 0;
            }
            archive.Close();
        }
    }
    return Finish(m, loaded, console);
}

void StartDisplayMessages() {
    MessagesModule* m = M();
    if (!m) return;
    if (m->manager && m->manager->Task()) m->manager->Task()->Start();
    if (m->conc && m->conc->Task()) m->conc->Task()->Start();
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
    MessagesModule* m = M();
    if (!m) return;
    if (m->manager) m->manager->ShowFirst();
    if (m->modes) m->modes->RedrawMode();
}

// The manager's enabled state is the only record of the suspension, so calls do not nest: after
// two calls of SuspendDisplays, one ResumeDisplays brings both displays back.
void SuspendDisplays() {
    AppMessageDisplayManager* m = MessageManager();
    if (!m || !m->IsDisplayEnabled()) return;
    m->EnableDisplay(false);
    if (ConcDisplay* conc = ConcentrationDisplay()) conc->Stop();
}

void ResumeDisplays() {
    AppMessageDisplayManager* m = MessageManager();
    if (!m || m->IsDisplayEnabled()) return;
    if (ConcDisplay* conc = ConcentrationDisplay()) conc->Start();
    m->EnableDisplay(true);
}

void ActivateWarning(status::Warning w) {
    if (AppMessageDisplayManager* m = MessageManager()) m->Activate(WarningMessage(w));
}

void ClearWarning(status::Warning w) {
    if (AppMessageDisplayManager* m = MessageManager()) m->Clear(WarningMessage(w));
}

void SetWarningEcho(framework::TextOutput* channel, std::function<bool()> enabled) {
    if (AppMessageDisplayManager* m = MessageManager()) m->SetEcho(channel, std::move(enabled));
}

// The reader belongs to the current module: without one the call does nothing, and a new
// InitDisplayMessages starts with none, so it has to be set again.
void SetBoxTemperatureReader(std::function<float()> reader) {
    MessagesModule* m = M();
    if (!m) return;
    std::lock_guard<std::mutex> lock(m->boxMutex);
    m->boxTemp = std::move(reader);
}

AppMessageDisplayManager* MessageManager() {
    MessagesModule* m = M();
    return m ? m->manager.get() : nullptr;
}

AppModeManager* ModeManager() {
    MessagesModule* m = M();
    return m ? m->modes.get() : nullptr;
}

ConcDisplay* ConcentrationDisplay() {
    MessagesModule* m = M();
    return m ? m->conc.get() : nullptr;
}

// The order matters: the status callback goes first so that no new warning comes in by it, then
// the concentration display's task stops before that of the manager it refers to, and only then
// are the objects deleted. An owner that holds nothing is accepted, as on the first
// initialisation.
void ShutdownDisplayMessages(framework::ModuleOwner<MessagesModule>& owner) {
    status::SetWarningDisplay(nullptr);
    if (MessagesModule* m = owner.Get()) {
        if (m->conc) m->conc->StopTask();
        if (m->manager) m->manager->StopTask();
    }
    owner.Reset();
}

} // namespace messages

} // namespace frontpanel
