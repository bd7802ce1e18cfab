/*
 * Carries out the instrument's manual setting, purge, standby, timed wait, sequence start and
 * output switching, and gives these steps their display text, script text and archive form.
 * Describe chooses between the remote form and the display forms by flag, while Serialize handles
 * both directions and, where it reads fields here, assigns them only after the archive reports no
 * error. Execute reaches valves, flows, ozone generator and sequences through the ActionModule it
 * is given. The three steps that set the gas path call Begin before they touch any hardware. Waits
 * go through WaitForNewerAction, so a newer action can cut them short.
 */
#include "actions/OtherActions.h"

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "actions/ActionPlant.h"
#include "actions/Sequence.h"
#include "actions/SequenceList.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/Stopwatch.h"
#include "framework/TextLookup.h"
#include "frontpanel/messages/EModeManager.h"
#include "ids/TextStrings.h"
#include "settings/VariableIds.h"

#include <algorithm>
#include <cmath>

namespace actions {

namespace {
// Tested with a bitwise AND, so either of the two bits is enough to count as having the ozone
// option.
constexpr int32_t kOzoneOptions = 0x22;
constexpr int32_t kPhotometerOption = 0x04;
constexpr float kDefaultDriveMv = 800.0f;
constexpr float kPurgeTotalLpm = 14.0f;

uint32_t NameChoice(uint32_t flags) {
    return flags & framework::fmtflags::kNameChoiceMask;
}

// A number of a remote form; the script form keeps the digits that read
// back the same value.
framework::EString Number(float v, int decimals, uint32_t flags) {
    // The exact flag shares one argument with the decimal count, so the count must stay small
    // enough not to run into the flag bits.
    const uint32_t exact = (flags & kScriptForm) ? conctext::kExact : 0;
    return NumberText(Plant(), v, 0, static_cast<uint32_t>(decimals) | exact);
}

// Leaves the fraction at its default; callers that need a value set it with FromUnit, which
// converts from ppb.
GasEntry PpbOf(int32_t gas) {
    GasEntry e;
    e.unit = unitcode::kPPB;
    e.gas = gas;
    return e;
}

framework::EString ZeroText(uint32_t b) {
    return EntryText(Plant(), PpbOf(gascode::kZero), b);
}

float DefaultDrive(ActionModule& m) {
    // The setting wins; 800 mV is the fallback handed to FloatSetting.
    return m.FloatSetting(settings::varid::kO3DefDrive, kDefaultDriveMv);
}

// The callback lets PumpStart pause without blocking a newer action. It holds m by reference, so
// it must not be kept beyond this call. The zero-length wait afterwards is a poll: if a newer
// action has come in meanwhile, the pump valve is shut again instead of being left open for it.
void StartPump(ActionModule& m) {
    Plant().PumpStart([&m](int ms) { return m.WaitForNewerAction(ms); });
    if (m.WaitForNewerAction(0)) m.IO().SetValve(Valve::O3Pump, false);
}

// "T+hh:mm:ss", or "T+dDhh:mm" from one day on (and the "T-" forms).
framework::EString SpanText(float seconds, bool elapsed) {
    // Rounds to whole seconds first and turns a negative span into 0. For example 90061 s gives 1
    // day, 1 hour and 1 minute (25 % 24 and 1501 % 60), and the odd second is dropped because the
    // day form shows no seconds.
    const long total = std::max(0L, std::lround(seconds));
    const long days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60;
    framework::EString out;
    if (days > 0)
        framework::FormatText(out, elapsed ? ids::text::kElapsedDays : ids::text::kRemainDays, 0,
                              days, hours, minutes);
    else
        framework::FormatText(out, elapsed ? ids::text::kElapsed : ids::text::kRemain, 0, hours,
                              minutes, total % 60);
    return out;
}
} // namespace

// MANUAL.

ManualAction::ManualAction() : BasicAction(kClassId, origin::kLocal) {}

// Takes the values as they are, without range checks; PlausibleRemembered is where loaded ones are
// checked.
ManualAction::ManualAction(int origin, int32_t gas, float sourceLpm, float diluentLpm,
                           int32_t ozoneMode, float ozoneValue)
    : BasicAction(kClassId, origin), gas_(gas), sourceLpm_(sourceLpm), diluentLpm_(diluentLpm),
      ozoneMode_(ozoneMode), ozoneValue_(ozoneValue) {}

// The remote form lists type, gas, source flow, diluent flow and ozone mode as separate words,
// adding the ozone value only when the mode is not off. The display form joins the gas and ozone
// texts of ValueText with a comma, so it follows that method's choice between set and actual
// values.
framework::EString ManualAction::Describe(uint32_t flags) const {
    if (flags & framework::fmtflags::kRemoteForm) {
        static const char* const kModes[] = {"off", "const", "ref", "bench"};
        // The table is indexed by distance from kOff, so its order must follow the o3mode
        // constants. A mode outside kOff to kBench is written as "off", and then no value follows.
        const int m = ozoneMode_ >= o3mode::kOff && ozoneMode_ <= o3mode::kBench
                          ? ozoneMode_ - o3mode::kOff
                          : 0;
        framework::EString out = TypeName(framework::fmtflags::kForcePrimary) + " " +
                                 Plant().GasName(gas_) + " " + Number(sourceLpm_, 3, flags) + " " +
                                 Number(diluentLpm_, 3, flags) + " " + kModes[m];
        if (m != 0) out += " " + Number(ozoneValue_, 1, flags);
        return out;
    }
    framework::EString out;
    if (flags & framework::fmtflags::kForcePrimary)
        out = TypeName(framework::fmtflags::kForcePrimary) + " ";
    return out + ValueText(valuekind::kGas, flags) + "," + ValueText(valuekind::kOzone, flags);
}

// Gas and mode travel as 16 bits, the flows and the value as floats, in the same order both ways.
// Changing the order or a width makes stored images unreadable.
void ManualAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(gas_));
        archive.WriteFloat(sourceLpm_);
        archive.WriteFloat(diluentLpm_);
        archive.WriteU16(static_cast<uint16_t>(ozoneMode_));
        archive.WriteFloat(ozoneValue_);
        return;
    }
    const int32_t gas = archive.ReadU16();
    const float source = archive.ReadFloat();
    const float diluent = archive.ReadFloat();
    const int32_t mode = archive.ReadU16();
    const float value = archive.ReadFloat();
    // A short or damaged image leaves these five fields as they were, though the base class part
    // has been read by then.
    if (archive.HasError()) return;
    gas_ = gas;
    sourceLpm_ = source;
    diluentLpm_ = diluent;
    ozoneMode_ = mode;
    ozoneValue_ = value;
}

// Gives either the values asked for or, with kActualValues, those worked out from the plant's
// present source, measured flows and readings. Kinds not handled here go to the base class.
framework::EString ManualAction::ValueText(int kind, uint32_t flags) const {
    const uint32_t b = conctext::kStandard |
                       ((flags & framework::fmtflags::kForcePrimary) ? conctext::kPrimaryNames : 0);
    const bool actual = (flags & framework::fmtflags::kActualValues) != 0;
    ActionPlant& plant = Plant();
    switch (kind) {
    case valuekind::kGas: {
        if (!actual) {
            if (gas_ == gascode::kZero) return plant.GasName(gas_);
            // Once NextComponent has been used, the set text no longer computes a value for gas_
            // and falls back to the base class, as it does when no source holds the gas.
            const int source = indexMoved_ ? -1 : plant.SourceForGas(gas_);
            if (source < 0) return BasicAction::ValueText(kind, flags);
            // The entry carries only gas and unit; the value comes from the source's content
            // diluted by the set flows, not the measured ones.
            ActionConc made =
                plant.ConcentrationFrom(source, ActionConc(PpbOf(gas_)), diluentLpm_, sourceLpm_);
            made.first.unit = unitcode::kPPB;
            return EntryText(plant, made.first, b);
        }
        const int source = plant.CurrentSource();
        if (source < 0) return ZeroText(b);
        const ActionConc held = plant.SourceConc(source);
        // Index 0 is the first component and index i is more[i - 1], so 2 reads more[1]. An index
        // left over from a source with more components falls back to 0, which keeps the access
        // within the vector.
        const int i = displayIndex_ > 0 && displayIndex_ < held.Count() ? displayIndex_ : 0;
        GasEntry one = i == 0 ? held.first : held.more[static_cast<size_t>(i - 1)];
        one.unit = unitcode::kPPB;
        ActionModule* m = Module();
        // The ozone stream dilutes the gas too, so it is added to the measured diluent while a
        // mode is set. Without a module it counts as 0.
        const float o3 = ozoneMode_ != o3mode::kOff && m ? m->OzoneFlow() : 0.0f;
        ActionConc made = plant.ConcentrationFrom(source, ActionConc(one),
                                                  plant.MeasuredFlow(group::kDiluent) + o3,
                                                  plant.MeasuredFlow(group::kSource));
        made.first.unit = unitcode::kPPB;
        return EntryText(plant, made.first, b);
    }
    case valuekind::kOzone: {
        if (ozoneMode_ == o3mode::kOff)
            return framework::LookupText(ids::text::kOff, NameChoice(flags));
        framework::EString out;
        if (!actual) {
            // The constant mode holds a drive in mV; the other modes hold a concentration in ppb.
            const int unitText = ozoneMode_ == o3mode::kConst ? ids::text::kMv : ids::text::kPpb;
            framework::FormatText(out, ids::text::kOzoneSet, NameChoice(flags), ozoneValue_,
                                  unitText, static_cast<int>(NameChoice(flags)),
                                  plant.GasName(gascode::kO3));
            return out;
        }
        // Constant mode has no concentration target, so its actual value is the generator's drive
        // reading rather than an ozone figure.
        if (ozoneMode_ == o3mode::kConst) {
            framework::FormatText(out, ids::text::kDrive, NameChoice(flags), plant.DriveReading(),
                                  plant.GasName(gascode::kO3));
            return out;
        }
        GasEntry e = PpbOf(gascode::kO3);
        // The reported ppb figure is turned into a fraction because that is how a GasEntry holds
        // its amount; EntryText then shows it in the entry's unit.
        e.fraction = plant.FromUnit(gascode::kO3, plant.ReportedOzonePpb(), unitcode::kPPB);
        return EntryText(plant, e, b);
    }
    case valuekind::kFlow:
        return plant.KnowsGas(gascode::kNone) ? plant.GasName(gascode::kNone)
                                              : framework::EString("NONE");
    default:
        return BasicAction::ValueText(kind, flags);
    }
}

bool ManualAction::HasNextComponent() const {
    const int source = Plant().CurrentSource();
    return source >= 0 && Plant().SourceConc(source).Count() > 1;
}

// Steps round the components of the present source: with three, 0, 1, 2 and back to 0. With no
// source the count is taken as 1, so the index returns to 0, but indexMoved_ is set all the same.
void ManualAction::NextComponent() {
    const int source = Plant().CurrentSource();
    const int n = source >= 0 ? Plant().SourceConc(source).Count() : 1;
    displayIndex_ = displayIndex_ + 1 >= n ? 0 : displayIndex_ + 1;
    indexMoved_ = true;
}

// Points the display at the component that matches gas_, then selects the source and requests both
// flows. Execute calls it only with a valid source index.
void ManualAction::SetFlows(ActionModule& m, int source) {
    ActionPlant& plant = m.Plant();
    const ActionConc held = plant.SourceConc(source);
    int index = 0;
    // The first component keeps index 0, also when nothing matches. If gas_ occurs more than once
    // in the rest, the last one wins.
    for (size_t i = 0; i < held.more.size(); ++i)
        if (held.first.gas != gas_ && held.more[i].gas == gas_) index = static_cast<int>(i) + 1;
    displayIndex_ = index;
    // ValueText may be called on the module's current action rather than on this object, so the
    // index is set there as well; a current action of another type is left alone.
    m.WithCurrent([index](BasicAction& current) {
        if (auto* a = dynamic_cast<ManualAction*>(&current)) a->displayIndex_ = index;
    });
    plant.SelectSource(source);
    plant.RequestFlow(group::kDiluent, diluentLpm_);
    // A permeation source gets no source flow; only the diluent is requested.
    if (plant.IsPermeation(source))
        plant.FlowOff(group::kSource);
    else
        plant.RequestFlow(group::kSource, sourceLpm_);
}

// Sets the common valves, then follows one of three paths: no ozone, ozone together with a source
// gas, or ozone in diluent alone. The requests are made and the method returns; only the pump
// start on the last path can wait.
void ManualAction::Execute(ActionModule& m) {
    m.Begin(*this);
    m.SetFlowActive(true);
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    io.SetValve(Valve::Purge, false);
    io.SetValve(Valve::Input, true);
    io.SetValve(Valve::Vent, false);
    int32_t mode = ozoneMode_;
    // ZERO never looks for a source, and a gas that no source holds also gives a negative index,
    // so both run as diluent only.
    const int source = gas_ != gascode::kZero ? plant.SourceForGas(gas_) : -1;
    // Without an ozone option a requested mode is ignored and the off path runs, with the
    // generator held at its default drive.
    if (mode == o3mode::kOff || !(m.FactoryOptions() & kOzoneOptions)) {
        m.SetOutputB(true);
        io.SetValve(Valve::Gpt, false);
        io.SetValve(Valve::O3Gen, false);
        io.SetValve(Valve::O3Pump, false);
        plant.SetMeasuring(false);
        plant.FixedDrive(DefaultDrive(m));
        if (source >= 0) {
            SetFlows(m, source);
            return;
        }
        plant.CloseAllSources();
        plant.RequestFlow(group::kDiluent, diluentLpm_);
        plant.FlowOff(group::kSource);
        return;
    }
    bool pump = false;
    if (source >= 0) {
        m.SetOutputB(true);
        io.SetValve(Valve::Gpt, true);
        io.SetValve(Valve::O3Gen, true);
        io.SetValve(Valve::O3Pump, false);
        plant.SetMeasuring(false);
        // Measuring is switched off on this path, so a bench request is run as reference mode
        // instead.
        if (mode == o3mode::kBench) mode = o3mode::kRef;
        SetFlows(m, source);
    } else {
        plant.CloseAllSources();
        io.SetValve(Valve::Gpt, false);
        io.SetValve(Valve::O3Gen, true);
        plant.RequestFlow(group::kDiluent, diluentLpm_);
        plant.FlowOff(group::kSource);
        // Measuring needs the photometer option and either bench mode or the measure flag. In
        // constant mode with the flag set, for instance, it runs with the option and is skipped
        // without it.
        if ((mode != o3mode::kBench && !measure_) || !(m.FactoryOptions() & kPhotometerOption)) {
            m.SetOutputB(true);
            io.SetValve(Valve::O3Pump, false);
            plant.SetMeasuring(false);
        } else {
            m.SetOutputB(false);
            plant.SetMeasuring(true);
            pump = true;
        }
    }
    // A fixed drive takes ozoneValue_ directly in mV, while the generating modes take it as ppb
    // and need it converted to a fraction.
    if (mode == o3mode::kConst) {
        plant.FixedDrive(ozoneValue_);
    } else {
        GasEntry e = PpbOf(gascode::kO3);
        e.fraction = plant.FromUnit(gascode::kO3, ozoneValue_, unitcode::kPPB);
        plant.Generate(ActionConc(e), sourceLpm_ + diluentLpm_ + m.OzoneFlow(), mode);
    }
    // Comes last because starting the pump can wait or be cut short; the flows and the generator
    // are already set by then.
    if (pump) StartPump(m);
}

// PURGE and STANDBY.

void PurgeAction::Execute(ActionModule& m) {
    m.Begin(*this);
    m.SetFlowActive(true);
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    io.SetValve(Valve::Purge, true);
    io.SetValve(Valve::Input, true);
    io.SetValve(Valve::Vent, false);
    io.SetValve(Valve::OutputB, false);
    io.SetValve(Valve::Gpt, true);
    io.SetValve(Valve::O3Gen, true);
    plant.CloseAllSources();
    plant.Idle();
    float source = plant.Capacity(group::kSource);
    const float diluentCapacity = plant.Capacity(group::kDiluent);
    // The source controller is taken at full capacity and the diluent fills the rest. Capacities
    // of 5 and 10 give 5 + 9 = 14, while 0.1 and 10 would need 13.9 of diluent, so it is held at
    // 10 and the total is 10.1. A source capacity above 14 is itself cut to 14 with no diluent.
    float diluent = kPurgeTotalLpm - source;
    if (diluent < 0.0f) {
        source = kPurgeTotalLpm;
        diluent = 0.0f;
    } else if (diluent > diluentCapacity) {
        diluent = diluentCapacity;
    }
    plant.RequestFlow(group::kDiluent, diluent);
    plant.RequestFlow(group::kSource, source);
    plant.SetMeasuring(false);
    if (m.FactoryOptions() & kPhotometerOption)
        StartPump(m);
    else
        io.SetValve(Valve::O3Pump, false);
}

// Stops both flows, returns the generator to its default drive and shuts the valves set here
// except the input. Nothing here waits, so the method returns once the plant is set.
void StandbyAction::Execute(ActionModule& m) {
    m.Begin(*this);
    m.SetFlowActive(false);
    ActionIO& io = m.IO();
    ActionPlant& plant = m.Plant();
    plant.FixedDrive(DefaultDrive(m));
    plant.FlowOff(group::kDiluent);
    plant.FlowOff(group::kSource);
    io.SetValve(Valve::Purge, false);
    io.SetValve(Valve::Input, true);
    io.SetValve(Valve::Vent, false);
    io.SetValve(Valve::OutputB, false);
    io.SetValve(Valve::Gpt, false);
    io.SetValve(Valve::O3Gen, false);
    io.SetValve(Valve::O3Pump, false);
    plant.CloseAllSources();
    plant.SetMeasuring(false);
    m.RestartConcDisplay();
}

// DURATION.

framework::EString DelayAction::Describe(uint32_t flags) const {
    framework::EString out =
        TypeName(framework::fmtflags::kForcePrimary) + " " + Number(minutes_, 1, flags);
    if (!(flags & framework::fmtflags::kRemoteForm)) out += " MIN";
    return out;
}

void DelayAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteFloat(minutes_);
        return;
    }
    const float minutes = archive.ReadFloat();
    if (!archive.HasError()) minutes_ = minutes;
}

// Waits for the set minutes and returns early when a newer action arrives. With a progress display
// chosen and a sequence running, it also refreshes the mode text about once a second.
void DelayAction::Execute(ActionModule& m) {
    SequenceList& list = m.Sequences();
    const int progress = list.ProgressMode();
    Sequence* s = list.Current();
    // A value that is not finite counts as 0 and so waits the minimum of 100 ms; 1.5 minutes gives
    // 90000 ms. The upper bound keeps the cast within a 32-bit int.
    const double ms = std::isfinite(minutes_) ? std::round(minutes_ * 60000.0) : 0.0;
    const int waitMs = static_cast<int>(std::clamp(ms, 100.0, 2.0e9));
    // The range test relies on kPercent and kRemaining being the lowest and highest of the
    // progress modes.
    if (progress < progress::kPercent || progress > progress::kRemaining || !s) {
        m.WaitForNewerAction(waitMs);
        return;
    }
    float factor = 1.0f, offset = 0.0f;
    if (progress == progress::kPercent) {
        const float total = s->DurationMinutes(nullptr, true, true);
        // Turns minutes into percent: with a total of 10 the factor is 10, so an offset of 2 and 1
        // minute elapsed show 30. The test avoids dividing by zero for an empty total.
        factor = total > 0.0f ? 100.0f / total : 1.0f;
    }
    if (progress == progress::kRemaining)
        offset = s->DurationMinutes(this, false, true);
    else
        offset = s->DurationMinutes(this, false, false);
    framework::Stopwatch watch;
    watch.Reset(true);
    for (;;) {
        const float elapsed = watch.Minutes();
        const float remaining = minutes_ - elapsed;
        // Written as a negated test so that a NaN also ends the loop.
        if (!(remaining > 0.0f)) return;
        framework::EString text;
        if (progress == progress::kPercent)
            framework::FormatText(text, ids::text::kPct, 0, (offset + elapsed) * factor);
        else if (progress == progress::kElapsed)
            text = SpanText((offset + elapsed) * 60.0f, true);
        else
            text = SpanText((offset + remaining) * 60.0f, false);
        m.SetMode(text, text, frontpanel::messages::modeid::kSequence);
        // The last pause is shortened to what is left, and the extra millisecond carries it past
        // the end: 0.005 minutes gives 301 ms rather than a further round for a tiny rest.
        const int step = static_cast<int>(std::min(1000.0f, remaining * 60000.0f + 1.0f));
        if (m.WaitForNewerAction(std::max(step, 1))) return;
    }
}

// EXECSEQ.

framework::EString ExecSeqAction::Describe(uint32_t flags) const {
    // ScriptSafeName prepares the name for standing between the quotes; the display forms use it
    // unchanged.
    if (flags & framework::fmtflags::kRemoteForm)
        return "execseq \"" + ScriptSafeName(name_) + "\"";
    if (flags & framework::fmtflags::kForcePrimary) return "EXECUTE SEQUENCE " + name_;
    return framework::LookupText(ids::text::kExecuteSequence, NameChoice(flags)) + " " + name_;
}

void ExecSeqAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    if (archive.IsStoring()) {
        name_.Store(archive);
        return;
    }
    framework::EString name;
    name.Load(archive);
    if (!archive.HasError()) name_ = name;
}

// Only the name is held, so the sequence is looked up when the action runs, not when it is made.
void ExecSeqAction::Execute(ActionModule& m) {
    m.Sequences().RunByName(m, name_);
}

// SELOUTPUT.

framework::EString SelectOutputAction::Describe(uint32_t flags) const {
    // Anything other than kOutputB reads as A, including a value loaded from an archive, which
    // Serialize does not check.
    const char letter = output_ == kOutputB ? 'B' : 'A';
    if (flags & framework::fmtflags::kRemoteForm)
        return framework::FormatString("seloutput \"%c\"", letter);
    const framework::EString name =
        (flags & framework::fmtflags::kForcePrimary)
            ? framework::EString("SELECT OUTPUT")
            : framework::LookupText(ids::text::kSelectOutput, NameChoice(flags));
    return name + " " + letter;
}

void SelectOutputAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU16(static_cast<uint16_t>(output_));
        return;
    }
    const int32_t output = archive.ReadU16();
    if (!archive.HasError()) output_ = output;
}

void SelectOutputAction::Execute(ActionModule& m) {
    m.SetSelectedOutput(output_);
}

// SETCCOUTPUT.

framework::EString CCOutputAction::Describe(uint32_t flags) const {
    if (flags & framework::fmtflags::kRemoteForm)
        return "setccoutput " + pattern_.Text(framework::fmtflags::kRemoteForm);
    if (flags & framework::fmtflags::kForcePrimary)
        return "SET CC OUTPUT " + pattern_.Text(framework::fmtflags::kForcePrimary);
    return framework::LookupText(ids::text::kSetCcOutput, NameChoice(flags)) + " " +
           pattern_.Text(flags);
}

void CCOutputAction::Serialize(framework::Archive& archive) {
    BasicAction::Serialize(archive);
    // The pattern handles storing and loading itself, so there is no branch on the direction here.
    pattern_.Serialize(archive);
}

void CCOutputAction::Execute(ActionModule& m) {
    // A pattern that is not enabled leaves the control outputs as they are; it does not clear
    // them.
    if (pattern_.Enabled()) m.IO().SetControlOutputs(pattern_.Bits());
}

} // namespace actions
