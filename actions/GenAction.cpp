/*
 * Runs and describes the gas generation actions. Execute announces the action to the module,
 * resolves the total flow, sets valves and then drives the plant down one branch: ozone or gas for
 * GenAction; diluent only, preset or titration for the GPT family, whose classes share one Execute
 * and differ by ClassId. The text methods print the stored targets, or with kActualValues a
 * concentration worked out from measured flows or the photometer. displayIndex_ links the two
 * sides: ExecuteGas sets it to the target's component, and ValueText reads it.
 */
#include "actions/GenAction.h"

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "settings/VariableIds.h"

namespace actions {

namespace {
constexpr int kFlowDecimals = 3;
constexpr int32_t kPhotometerOption = 0x04;
constexpr float kDefaultDriveMv = 800.0f;

// Either bit is enough. Such texts carry the type name and use primary names.
bool ListingOrRemote(uint32_t flags) {
    return (flags & (framework::fmtflags::kForcePrimary | framework::fmtflags::kRemoteForm)) != 0;
}

framework::EString OffText(uint32_t flags) {
    return framework::LookupText(ids::text::kOff, flags & framework::fmtflags::kNameChoiceMask);
}

GasEntry Entry(float fraction, int32_t unit, int32_t gas) {
    GasEntry e;
    e.fraction = fraction;
    e.unit = unit;
    e.gas = gas;
    return e;
}

// The photometer's ozone reading in the unit of `like`.
GasEntry ReportedOzone(const GasEntry& like) {
    // The PPB reading becomes an O3 fraction, and the unit of the target is attached so that
    // reading and target are shown alike.
    const float ppb = Plant().ReportedOzonePpb();
    return Entry(Plant().FromUnit(gascode::kO3, ppb, unitcode::kPPB), like.unit, gascode::kO3);
}

// Without a module this is 0, so GptAction::ValueText can add it with no check of its own.
float ModuleOzoneFlow() {
    ActionModule* m = Module();
    return m ? m->OzoneFlow() : 0.0f;
}

float DefaultDrive(ActionModule& m) {
    return m.FloatSetting(settings::varid::kO3DefDrive, kDefaultDriveMv);
}

// The pump start check; a newer queued action ends it.
void StartPump(ActionModule& m) {
    Plant().PumpStart([&m](int ms) { return m.WaitForNewerAction(ms); });
    // A zero wait asks once more whether a newer action is queued; if so, the pump valve is set
    // off again before this action returns.
    if (m.WaitForNewerAction(0)) m.IO().SetValve(Valve::O3Pump, false);
}
} // namespace

GenAction::GenAction()
    : GenAction(origin::kLocal, Entry(0.0f, unitcode::kPPB, gascode::kZero), -1.0f) {}

GenAction::GenAction(int origin, const GasEntry& target, float totalLpm)
    : GenAction(kClassId, origin, target, totalLpm) {}

GenAction::GenAction(uint16_t classId, int origin, const GasEntry& target, float totalLpm)
    : BasicAction(classId, origin), target_(target), totalLpm_(totalLpm) {}

// Translates the framework's flags into conctext bits. GptAction::ValueText starts from the same
// set, so both families format alike.
uint32_t GenAction::TextOptions(uint32_t flags) {
    uint32_t b = conctext::kStandard;
    if (ListingOrRemote(flags)) b |= conctext::kPrimaryNames;
    if (flags & kScriptForm) b |= conctext::kExact;
    return b;
}

framework::EString GenAction::FlowText(uint32_t flags) const {
    // The negated comparison catches the default of -1, zero and NaN alike; callers then leave out
    // the separator too.
    if (!(totalLpm_ > 0.0f)) return framework::EString();
    if (flags & framework::fmtflags::kRemoteForm) {
        const uint32_t exact = (flags & kScriptForm) ? conctext::kExact : 0;
        // Decimals and option bits travel in one argument: 3 alone normally, 3 combined with
        // kExact in script form.
        return NumberText(Plant(), totalLpm_, 0, kFlowDecimals | exact);
    }
    framework::EString out;
    framework::FormatText(out, ids::text::kLpmDecimals,
                          flags & framework::fmtflags::kNameChoiceMask, kFlowDecimals, totalLpm_);
    return out;
}

framework::EString GenAction::Describe(uint32_t flags) const {
    const framework::EString target = EntryText(Plant(), target_.first, TextOptions(flags));
    const framework::EString flow = FlowText(flags);
    framework::EString out;
    // Only listing and remote texts name the type. The flow is appended in the other forms as
    // well, unlike in GptAction::Describe.
    if (ListingOrRemote(flags)) out = TypeName(framework::fmtflags::kForcePrimary) + " ";
    out += target;
    if (!flow.IsEmpty()) {
        out += (flags & framework::fmtflags::kRemoteForm) ? " " : ",";
        out += flow;
    }
    return out;
}

void GenAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    // Loading must follow the storing order: base fields, target, flow. GptAction puts its ozone
    // entry after these.
    target_.Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteFloat(totalLpm_);
        return;
    }
    const float flow = archive.ReadFloat();
    // A failed read keeps the previous flow.
    if (!archive.HasError()) totalLpm_ = flow;
}

framework::EString GenAction::ValueText(int kind, uint32_t flags) const {
    const uint32_t b = TextOptions(flags);
    const bool actual = (flags & framework::fmtflags::kActualValues) != 0;
    const bool ozone = target_.first.gas == gascode::kO3;
    switch (kind) {
    case valuekind::kGas: {
        // The two concentration values exclude each other: an ozone target shows the Off text
        // here, and any other target shows it for kOzone.
        if (ozone) return OffText(flags);
        if (!actual) return EntryText(Plant(), target_.first, b);
        ActionPlant& plant = Plant();
        const int source = plant.CurrentSource();
        // With no current source there is no component to work out, so the actual value is given
        // as 0 PPB of kZero.
        if (source < 0) return EntryText(plant, Entry(0.0f, unitcode::kPPB, gascode::kZero), b);
        const ActionConc held = plant.SourceConc(source);
        const int n = held.Count();
        // The stored index may exceed what the current source holds, so anything out of range
        // falls back to 0. Index 0 is held.first and index 2 is held.more[1].
        const int i = displayIndex_ >= 0 && displayIndex_ < n ? displayIndex_ : 0;
        const ActionConc one(i == 0 ? held.first : held.more[static_cast<size_t>(i - 1)]);
        // Only the chosen component goes in, with measured rather than requested flows, so the
        // text follows what the controllers deliver.
        ActionConc made = plant.ConcentrationFrom(source, one, plant.MeasuredFlow(group::kDiluent),
                                                  plant.MeasuredFlow(group::kSource));
        // The result takes the target's unit, so that actual and target values can be compared
        // directly.
        made.first.unit = target_.first.unit;
        return EntryText(plant, made.first, b);
    }
    case valuekind::kOzone:
        if (!ozone) return OffText(flags);
        if (!actual) return EntryText(Plant(), target_.first, b);
        return EntryText(Plant(), ReportedOzone(target_.first), b);
    case valuekind::kFlow:
        return FlowText(flags);
    default:
        return BasicAction::ValueText(kind, flags);
    }
}

bool GenAction::HasNextComponent() const {
    const int source = Plant().CurrentSource();
    return source >= 0 && Plant().SourceConc(source).Count() > 1;
}

void GenAction::NextComponent() {
    const int source = Plant().CurrentSource();
    const int n = source >= 0 ? Plant().SourceConc(source).Count() : 1;
    // Steps and wraps: with three components the index goes 0, 1, 2, 0. Without a source n is 1,
    // which puts it back to 0.
    displayIndex_ = displayIndex_ + 1 >= n ? 0 : displayIndex_ + 1;
}

void GenAction::Execute(ActionModule& m) {
    m.Begin(*this);
    m.SetFlowActive(true);
    const float flow = m.EffectiveFlow(totalLpm_);
    ActionIO& io = m.IO();
    // These four valves are set the same for both branches; O3Gen and O3Pump are left to the
    // branch, because their state depends on it.
    io.SetValve(Valve::Purge, false);
    io.SetValve(Valve::Input, true);
    io.SetValve(Valve::Vent, false);
    io.SetValve(Valve::Gpt, false);
    if (target_.first.gas == gascode::kO3)
        ExecuteOzone(m, flow);
    else
        ExecuteGas(m, flow);
}

void GenAction::ExecuteOzone(ActionModule& m, float flow) {
    ActionPlant& plant = m.Plant();
    ActionIO& io = m.IO();
    const int mode = m.OzoneMode();
    // Ozone needs no gas source, so the sources are closed and the source flow is off; diluent and
    // generator flow make up the output.
    plant.CloseAllSources();
    plant.FlowOff(group::kSource);
    if (ozoneOn_) {
        io.SetValve(Valve::O3Gen, true);
        plant.Generate(target_, flow, mode);
    } else {
        io.SetValve(Valve::O3Gen, false);
        plant.Idle();
    }
    // The generator's flow counts towards the total: for 5.0 LPM with 0.1 LPM through the
    // generator, the diluent is 4.9 LPM. Generate above still gets the full 5.0.
    plant.RequestFlow(group::kDiluent, flow - m.OzoneFlow());
    const bool benchOnly = m.IntSetting(settings::varid::kO3PhotoBenchOnly, 0) != 0;
    // The photometer measures only if its option bit is set and either the mode is kBench or
    // kO3PhotoBenchOnly is 0. With that setting at 1 and mode kRef, the branch ends here with pump
    // valve and measuring off.
    if (!(m.FactoryOptions() & kPhotometerOption) || (mode != o3mode::kBench && benchOnly)) {
        m.SetOutputB(true);
        io.SetValve(Valve::O3Pump, false);
        plant.SetMeasuring(false);
        return;
    }
    m.SetOutputB(false);
    plant.SetMeasuring(true);
    // This can wait, so it comes after the flows, generator and valves have been set.
    StartPump(m);
}

void GenAction::ExecuteGas(ActionModule& m, float flow) {
    ActionPlant& plant = m.Plant();
    ActionIO& io = m.IO();
    m.SetOutputB(true);
    io.SetValve(Valve::O3Gen, false);
    io.SetValve(Valve::O3Pump, false);
    plant.SetMeasuring(false);
    const int32_t gas = target_.first.gas;
    // Zero air asks for no source, and a gas that no source supplies also gives -1; both then run
    // diluent alone at the full flow.
    const int source = gas != gascode::kZero ? plant.SourceForGas(gas) : -1;
    if (source >= 0) {
        const ActionConc held = plant.SourceConc(source);
        // Finds the target's place in the source using ValueText's numbering. For a source holding
        // NO, CO and SO2 with an SO2 target the result is 2; a target in held.first keeps 0.
        int index = 0;
        for (size_t i = 0; i < held.more.size(); ++i)
            if (held.first.gas != gas && held.more[i].gas == gas) index = static_cast<int>(i) + 1;
        displayIndex_ = index;
        // The module's current action needs the index as well, because its ValueText reads its own
        // displayIndex_. The cast passes over a current action of another type.
        m.WithCurrent([index](BasicAction& current) {
            if (auto* g = dynamic_cast<GenAction*>(&current)) g->SetDisplayIndex(index);
        });
        float diluent = 0.0f, sourceFlow = 0.0f;
        plant.FlowsFor(source, target_, flow, diluent, sourceFlow);
        plant.SelectSource(source);
        plant.RequestFlow(group::kDiluent, diluent);
        // A permeation source gets no flow from the source controllers; only the diluent is
        // requested for it.
        if (plant.IsPermeation(source))
            plant.FlowOff(group::kSource);
        else
            plant.RequestFlow(group::kSource, sourceFlow);
    } else {
        plant.CloseAllSources();
        plant.RequestFlow(group::kDiluent, flow);
        plant.FlowOff(group::kSource);
    }
    // The generator is left at a fixed drive during gas runs although its valve is off. The drive
    // comes from a setting, with kDefaultDriveMv as the fallback.
    plant.FixedDrive(DefaultDrive(m));
}

// GPT family.

GptAction::GptAction()
    : GptAction(kClassId, origin::kLocal, Entry(0.0f, unitcode::kPPB, gascode::kNO),
                Entry(0.0f, unitcode::kPPB, gascode::kO3), -1.0f) {}

GptAction::GptAction(int origin, const GasEntry& no, const GasEntry& ozone, float totalLpm)
    : GptAction(kClassId, origin, no, ozone, totalLpm) {}

// The NO target is kept as GenAction's target_, so Target() means NO throughout this family, and
// only the ozone entry is added here.
GptAction::GptAction(uint16_t classId, int origin, const GasEntry& no, const GasEntry& ozone,
                     float totalLpm)
    : GenAction(classId, origin, no, totalLpm), ozone_(ozone) {}

// kClassId here is this class's own constant, hiding the one in GptAction. The shared Execute and
// ValueText tell the variants apart by it, so a new variant must pass its own.
GptZAction::GptZAction()
    : GptAction(kClassId, origin::kLocal, Entry(0.0f, unitcode::kPPB, gascode::kNO),
                Entry(0.0f, unitcode::kPPB, gascode::kO3), -1.0f) {}
GptZAction::GptZAction(int origin, const GasEntry& no, const GasEntry& ozone, float totalLpm)
    : GptAction(kClassId, origin, no, ozone, totalLpm) {}

GptPresetAction::GptPresetAction()
    : GptAction(kClassId, origin::kLocal, Entry(0.0f, unitcode::kPPB, gascode::kNO),
                Entry(0.0f, unitcode::kPPB, gascode::kO3), -1.0f) {}
GptPresetAction::GptPresetAction(int origin, const GasEntry& no, const GasEntry& ozone,
                                 float totalLpm)
    : GptAction(kClassId, origin, no, ozone, totalLpm) {}

framework::EString GptAction::Describe(uint32_t flags) const {
    const bool named = ListingOrRemote(flags);
    const char* sep = (flags & framework::fmtflags::kRemoteForm) ? " " : ",";
    framework::EString out;
    if (named) out = TypeName(framework::fmtflags::kForcePrimary) + " ";
    out += ValueText(valuekind::kGas, flags);
    out += sep;
    out += ValueText(valuekind::kOzone, flags);
    const framework::EString flow = FlowText(flags);
    // Outside listing and remote texts the flow is left out, so only the two concentrations
    // appear.
    if (named && !flow.IsEmpty()) {
        out += sep;
        out += flow;
    }
    return out;
}

void GptAction::Serialize(framework::Archive& archive) {
    GenAction::Serialize(archive);
    ozone_.Serialize(archive);
}

framework::EString GptAction::ValueText(int kind, uint32_t flags) const {
    uint32_t b = TextOptions(flags);
    // The remote form drops the gas bit; Describe puts NO first and ozone second in every form.
    if (flags & framework::fmtflags::kRemoteForm) b &= ~conctext::kGas;
    const bool actual = (flags & framework::fmtflags::kActualValues) != 0;
    // Preset values get a trailing '*' on the gas text, but not in the remote form, where it would
    // become part of the value.
    const bool star =
        ClassId() == classid::kGptPreset && !(flags & framework::fmtflags::kRemoteForm);
    ActionPlant& plant = Plant();
    switch (kind) {
    case valuekind::kGas: {
        framework::EString out;
        if (!actual) {
            out = EntryText(plant, Target().first, b);
        } else {
            const int source = plant.CurrentSource();
            if (source < 0) {
                out = EntryText(plant, Entry(0.0f, unitcode::kPPB, gascode::kZero), b);
            } else {
                // Execute takes the generator flow out of the diluent request, so it is added back
                // here: 4.8 LPM measured plus 0.1 LPM of ozone flow gives the 4.9 LPM that dilutes
                // the source.
                ActionConc made = plant.ConcentrationFrom(
                    source, Target(), plant.MeasuredFlow(group::kDiluent) + ModuleOzoneFlow(),
                    plant.MeasuredFlow(group::kSource));
                out = EntryText(plant, made.first, b);
            }
        }
        if (star) out += '*';
        return out;
    }
    case valuekind::kOzone:
        if (!actual) return EntryText(plant, ozone_.first, b);
        return EntryText(plant, ReportedOzone(ozone_.first), b);
    case valuekind::kFlow:
        return FlowText(flags);
    default:
        return BasicAction::ValueText(kind, flags);
    }
}

void GptAction::Execute(ActionModule& m) {
    m.Begin(*this);
    m.SetFlowActive(true);
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    io.SetValve(Valve::Input, true);
    io.SetValve(Valve::Vent, false);
    const int mode = m.OzoneMode();
    const float flow = m.EffectiveFlow(TotalFlow());
    const int source = plant.SourceForGas(gascode::kNO);
    // Without an NO source all variants run diluent alone at the full flow, with the generator at
    // its fixed drive and the photometer not measuring.
    if (source < 0) {
        plant.CloseAllSources();
        m.SetOutputB(true);
        io.SetValve(Valve::Gpt, false);
        io.SetValve(Valve::O3Gen, false);
        io.SetValve(Valve::Purge, false);
        io.SetValve(Valve::O3Pump, false);
        plant.RequestFlow(group::kDiluent, flow);
        plant.FlowOff(group::kSource);
        plant.FixedDrive(DefaultDrive(m));
        plant.SetMeasuring(false);
        return;
    }
    float diluent = 0.0f, sourceFlow = 0.0f;
    plant.FlowsFor(source, Target(), flow, diluent, sourceFlow);
    // Summed before a branch subtracts the ozone flow, because Generate needs the whole flow. With
    // diluent 4.9 and source 0.1 the total stays 5.0 while the diluent request drops to 4.8.
    const float total = diluent + sourceFlow;
    if (ClassId() == classid::kGptPreset)
        ExecutePreset(m, source, diluent, sourceFlow, total);
    else
        ExecuteTitration(m, source, diluent, sourceFlow, total, mode);
}

void GptAction::ExecutePreset(ActionModule& m, int source, float diluent, float sourceFlow,
                              float total) {
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    m.SetOutputB(false);
    io.SetValve(Valve::Gpt, false);
    io.SetValve(Valve::O3Gen, true);
    diluent -= m.OzoneFlow();
    io.SetValve(Valve::Purge, true);
    // Here the source is closed but still recorded as current, where titration calls SelectSource.
    // ValueText depends on CurrentSource to work out the NO value.
    plant.CloseAllSources();
    plant.SetCurrentSource(source);
    plant.RequestFlow(group::kDiluent, diluent);
    if (plant.IsPermeation(source))
        plant.FlowOff(group::kSource);
    else
        plant.RequestFlow(group::kSource, sourceFlow);
    // Measuring is switched on ahead of generation in kBench mode, and the pump check comes last
    // because it may wait.
    plant.SetMeasuring(true);
    plant.Generate(ozone_, total, o3mode::kBench);
    StartPump(m);
}

void GptAction::ExecuteTitration(ActionModule& m, int source, float diluent, float sourceFlow,
                                 float total, int mode) {
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    m.SetOutputB(true);
    io.SetValve(Valve::Gpt, true);
    // The NO reference runs with the generator off; the step keeps the
    // ozone value of the titration that follows it.
    ActionConc ozone = ozone_;
    // The generator is given a zeroed copy instead of ozone_. The module's current action is
    // zeroed too, so that its ozone text shows the reference and not the coming titration.
    if (ClassId() == classid::kGptZ) {
        ozone.first.fraction = 0.0f;
        ozone.first.unit = unitcode::kPPB;
        m.WithCurrent([](BasicAction& current) {
            if (auto* g = dynamic_cast<GptAction*>(&current)) {
                // Starting from the existing entry keeps its gas; only fraction and unit change.
                GasEntry zero = g->Ozone().first;
                zero.fraction = 0.0f;
                zero.unit = unitcode::kPPB;
                g->SetOzone(zero);
            }
        });
    }
    io.SetValve(Valve::O3Gen, true);
    diluent -= m.OzoneFlow();
    io.SetValve(Valve::Purge, false);
    io.SetValve(Valve::O3Pump, false);
    plant.SelectSource(source);
    plant.RequestFlow(group::kDiluent, diluent);
    if (plant.IsPermeation(source))
        plant.FlowOff(group::kSource);
    else
        plant.RequestFlow(group::kSource, sourceFlow);
    plant.SetMeasuring(false);
    // The photometer is not measuring in this branch, so kBench is replaced by kRef; other modes
    // pass unchanged.
    if (mode == o3mode::kBench) mode = o3mode::kRef;
    plant.Generate(ozone, total, mode);
}

} // namespace actions
