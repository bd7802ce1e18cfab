#include "actions/Actions.h"

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "actions/InstrumentPlant.h"
#include "actions/OtherActions.h"
#include "actions/ScriptParser.h"
#include "actions/SequenceList.h"
#include "framework/FormatFlags.h"
#include "frontpanel/messages/MessageModule.h"
#include "ids/KeywordTokens.h"
#include "io/serial/SerialChannel.h"
#include "ozone/OzoneModule.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/VTRProtocol.h"
#include "remote/ports/Ports.h"
#include "status/Warnings.h"

#include <memory>

namespace actions {

namespace {
constexpr int kPrint = ids::kw::kPrint;
constexpr int kScript = ids::kw::kScript;
constexpr int32_t kDualOutputOption = 0x80;
constexpr int kUploadTokenMs = 1000;

void AnnounceOnMain(const framework::EString& text) {
    auto* main = dynamic_cast<remote::VTRProtocol*>(remote::ports::MainProtocol());
    if (main) main->Reply('C', text, remote::VTRProtocol::Suppress::WhenQuiet);
}

bool PressureWarning() {
    for (status::Warning w : {status::Warning::MfcPress, status::Warning::RegPress})
        if (status::AppStatusFlag* f = status::WarningFlag(w); f && f->IsActive()) return true;
    return false;
}

ActionServices InstrumentServices(ActionIO* io) {
    ActionServices s;
    s.io = io;
    s.announce = &AnnounceOnMain;
    s.setMode = [](const framework::EString& primary, const framework::EString& alternate,
                   uint16_t id, bool blink) {
        if (auto* modes = frontpanel::messages::ModeManager())
            modes->SetMode(primary, alternate, id, blink);
    };
    s.clearMode = [](uint16_t id) {
        if (auto* modes = frontpanel::messages::ModeManager()) modes->ClearMode(id);
    };
    s.restartConcDisplay = [] {
        if (auto* conc = frontpanel::messages::ConcentrationDisplay()) conc->Restart();
    };
    s.outputWarning = [] { frontpanel::messages::ActivateWarning(status::Warning::Output); };
    s.pressureWarning = &PressureWarning;
    return s;
}

// The concentration field's values from the current action.
void BindConcentrationValues(ActionModule& m) {
    auto* manager = frontpanel::messages::MessageManager();
    if (!manager) return;
    struct Binding {
        uint16_t id;
        int kind;
        uint32_t flags;
    };
    static constexpr Binding kBindings[] = {
        {62769, valuekind::kGas, 0},
        {39728, valuekind::kGas, framework::fmtflags::kActualValues},
        {62770, valuekind::kOzone, 0},
        {39729, valuekind::kOzone, framework::fmtflags::kActualValues},
        {62771, valuekind::kFlow, 0},
    };
    for (const Binding& b : kBindings)
        manager->BindTest(b.id, frontpanel::messages::TextFormatter([&m, b](uint32_t flags) {
                              return m.CurrentValueText(b.kind, flags | b.flags);
                          }));
}
} // namespace

void CCommand(ActionModule& m, remote::VTRProtocol& p) {
    if (!p.Addressed()) return;
    remote::VTRTokenStream& t = p.Tokens();
    if (t.Code() == kPrint) {
        const int code = t.Next();
        if (code == remote::tok::kString)
            m.Sequences().PrintOne(p.Channel(), t.Text(), framework::fmtflags::kForcePrimary);
        else if (code == kScript)
            m.Sequences().PrintList(p.Channel(), framework::fmtflags::kRemoteForm);
        else
            m.Sequences().PrintList(p.Channel(), framework::fmtflags::kForcePrimary);
        return;
    }
    if (t.Code() != remote::tok::kActionKeyword) return;
    StreamTokens tokens(t, 0, false);
    const bool dual = (m.FactoryOptions() & kDualOutputOption) != 0;
    ParsedAction parsed = ParseAction(tokens, ActionContext::Command, dual, origin::kRemote);
    if (!parsed.action || tokens.Code() != remote::tok::kEndOfLine) return;
    const int32_t output = parsed.output == kOutputB ? kOutputB : kOutputA;
    m.Submit(new SelectOutputAction(origin::kRemote, output), false);
    m.Submit(parsed.action.release(), false);
}

void UploadCommand(ActionModule& m, remote::VTRProtocol& p) {
    StreamTokens tokens(p.Tokens(), kUploadTokenMs, true);
    // The whole upload is parsed before anything is applied, and GiveBackLine runs before
    // ApplyUpload is handed the channel.
    UploadResult upload = ParseUpload(tokens);
    tokens.GiveBackLine();
    m.Sequences().ApplyUpload(upload, p.Channel());
}

void RegisterActionCommands(ActionModule& m, remote::CommandTable& commands,
                            remote::NameResolvers& resolvers) {
    resolvers.Register(remote::NameKind::Action,
                       remote::ListResolver(&m.Types(), remote::tok::kActionKeyword));
    commands.Register(remote::tok::kC, [&m](remote::VTRProtocol& p) { CCommand(m, p); });
    for (int code : {remote::tok::kSeqListBegin, remote::tok::kSeqBegin, remote::tok::kSeqDelete})
        commands.Register(code, [&m](remote::VTRProtocol& p) { UploadCommand(m, p); });
}

// Must cover the same codes as RegisterActionCommands: a handler left behind would still refer to
// the destroyed module.
void UnregisterActionCommands(remote::CommandTable& commands, remote::NameResolvers& resolvers) {
    for (int code : {remote::tok::kC, remote::tok::kSeqListBegin, remote::tok::kSeqBegin,
                     remote::tok::kSeqDelete})
        commands.Unregister(code);
    resolvers.Unregister(remote::NameKind::Action);
}

ActionModule& InitActions(ActionsOwners& in, const ActionsOptions& options) {
    ShutdownActions(in);
    RegisterActionClasses();
    if (options.instrumentPlant) {
        in.plant.Create<InstrumentPlant>();
        ozone::SetActionQueries(
            [] { return Module() && Module()->FlowActive(); },
            [] { return Module() && Module()->CurrentClassId() == classid::kStandby; });
    } else {
        PlantSlot().Install(options.plant); // the caller's
    }
    in.io = std::make_unique<MapActionIO>();
    ActionServices services = InstrumentServices(in.io.get());
    if (options.announce) services.announce = options.announce;
    ActionModule& m = in.module.Create(std::move(services));
    if (options.fs) {
        m.Sequences().OpenRecord(*options.fs, GasListChecksum());
        m.Sequences().Load();
    }
    m.Sequences().CreateTasks();
    RegisterActionCommands(m, remote::Commands(), remote::Resolvers());
    m.Submit(new StandbyAction(origin::kLocal), false);
    return m;
}

void StandbyIfFlowing() {
    if (ActionModule* m = Module()) m->StandbyIfFlowing(origin::kStartup);
}

void StartActions() {
    ActionModule* m = Module();
    if (!m) return;
    BindConcentrationValues(*m);
    m->StartTask();
    m->Sequences().Start();
}

void ShutdownActions(ActionsOwners& in) {
    if (!in.module) return;
    UnregisterActionCommands(remote::Commands(), remote::Resolvers());
    in.module.Get()->Sequences().Stop();
    in.module.Get()->StopTask();
    in.module.Reset();
    in.io.reset();
    ozone::SetActionQueries({}, {});
    PlantSlot().Clear();
    in.plant.Reset();
}

} // namespace actions
