/*
 * Keeps a named list of action steps with its timer, repeat count and CC patterns, and saves,
 * prints and runs it. Run executes the steps in list order on an ActionModule, checks between
 * steps whether to stop, and tells the SequenceList which sequence is current. PrintText has a
 * form for people and a script form made of the keywords that the upload parser reads. Loading
 * leaves the steps to ActionList, which rebuilds them one by one and refuses a record that does
 * not fit.
 */
#include "actions/Sequence.h"

#include "actions/ActionIO.h"
#include "actions/ActionModule.h"
#include "actions/OtherActions.h"
#include "actions/SequenceList.h"
#include "framework/Archive.h"
#include "framework/DateTime.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "framework/TimeSpan.h"
#include "frontpanel/messages/EModeManager.h"
#include "ids/TextStrings.h"

namespace actions {

namespace {
// Pause between cycles, during which a newer action can end the run.
constexpr int kCycleGapMs = 100;
// Limit for a step count read from an archive, whose 16-bit field could claim up to 65535.
constexpr int kMaxSteps = 10000;

// Reads to the end so that the archive reports the record as damaged.
void MarkDamaged(framework::Archive& archive) {
    uint8_t sink = 0;
    while (archive.ReadBytes(&sink, 1) == 1) {
    }
}

// Changes its own copy, not the caller's text. Everything in the line is lowered, keyword or not.
framework::EString Lower(framework::EString s) {
    s.ToLower();
    return s;
}
} // namespace

// Steps.

ActionList::ActionList() {
    SetClassId(kClassId);
}

// Storing is left to the base class, but loading is done here so that each step can be checked
// before it joins the list. Steps are appended to those already present, so the caller empties the
// list first.
void ActionList::Serialize(framework::Archive& archive) {
    if (archive.IsStoring()) {
        framework::RootObjectList::Serialize(archive);
        return;
    }
    const uint16_t id = archive.ReadU16();
    const int count = archive.ReadU16();
    if (archive.HasError()) return;
    if (id != kClassId || count > kMaxSteps) return MarkDamaged(archive);
    for (int i = 0; i < count; ++i) {
        const uint16_t stepClass = archive.ReadU16();
        // Only a look ahead: the two bytes of the class id are needed to create the object, and
        // then given back because the step's own Serialize starts from them.
        if (archive.HasError() || !archive.SeekRelative(-2)) return;
        framework::RootObject* step = framework::CreateObject(stepClass);
        // Catches both a null pointer and an object that is no action; deleting null does nothing.
        if (!dynamic_cast<BasicAction*>(step)) {
            delete step;
            return MarkDamaged(archive);
        }
        step->Serialize(archive);
        // The half-read step is dropped, while those appended before it stay in the list.
        if (archive.HasError()) {
            delete step;
            return;
        }
        Append(step);
    }
}

framework::EString ActionList::EmptyText() const {
    return framework::LookupText(ids::text::kEndOfSteps, 0);
}
framework::EString ActionList::DeletePrompt() const {
    return framework::LookupText(ids::text::kDeleteStep, 0);
}
framework::EString ActionList::DeletedText() const {
    return framework::LookupText(ids::text::kStepDeleted, 0);
}

// Makes a name fit between the quotes of a script line: Cal "A" becomes Cal 'A'. Each character is
// replaced by exactly one other, so the length and the loop's indexes hold.
framework::EString ScriptSafeName(const framework::EString& name) {
    framework::EString out(name);
    for (int i = 0; i < out.Length(); ++i) {
        const char c = out.CharAt(i);
        if (c == '"')
            out.Fill(i, '\'', 1);
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            out.Fill(i, ' ', 1);
    }
    return out;
}

// Sequence.

Sequence::Sequence() : framework::NamedObject("0", 0) {
    SetClassId(kClassId);
    framework::DateTime start;
    // The default start is midnight on the first of January of the year in which the object is
    // created.
    start.SetDateTime(framework::DateTime::Now().Year(), 1, 1, 0, 0, 0);
    timerStart_ = start.Seconds();
}

Sequence::~Sequence() = default;

void Sequence::AddStep(BasicAction* step) {
    steps_.Append(step);
}

framework::EString Sequence::Describe(uint32_t flags) const {
    framework::EString out;
    const uint32_t names = flags & framework::fmtflags::kNameChoiceMask;
    framework::FormatText(out, StepCount() == 1 ? ids::text::kOneStep : ids::text::kSteps, names,
                          Name(flags), StepCount());
    // A count of 0 means repeat without end, a count above 1 is shown as a number, and 1 adds
    // nothing.
    if (repeatCount_ == 0) out += ", " + framework::LookupText(ids::text::kRepeat, names);
    if (repeatCount_ > 1) {
        framework::EString rep;
        framework::FormatText(rep, ids::text::kRep, names, repeatCount_);
        out += ", " + rep;
    }
    return out;
}

framework::EString Sequence::PrintText(uint32_t flags) const {
    framework::DateTime start;
    start.FromSeconds(timerStart_);
    const framework::TimeSpan delta(timerDelta_);
    framework::EString out;
    if (flags & framework::fmtflags::kRemoteForm) {
        out = framework::FormatString(
            "  seqbegin\r\n    name \"%S\"\r\n    repeatcount %d\r\n    ccinput "
            "%S\r\n    ccoutput %S\r\n    timer %s\r\n",
            ScriptSafeName(PrimaryName()), repeatCount_,
            ccInput.Text(framework::fmtflags::kRemoteForm),
            ccOutput.Text(framework::fmtflags::kRemoteForm), timerEnabled ? "enabled" : "disabled");
        // Start and delta are written only for an enabled timer, so a script of a sequence with a
        // disabled timer does not carry them.
        if (timerEnabled)
            out += framework::FormatString(
                "    timerstart %S %S\r\n    timerdelta %03d:%02d:%02d\r\n", start.DateText(1),
                start.DateText(4), delta.Days(), delta.Hours(), delta.Minutes());
        out += "    stepbegin\r\n";
        for (BasicAction* step : steps_.Members<BasicAction>())
            out += "      " +
                   Lower(step->Describe(framework::fmtflags::kRemoteForm | kScriptForm)) + "\r\n";
        out += "    stepend\r\n  seqend\r\n";
        return out;
    }
    out = framework::FormatString(
        "\r\nPROPERTIES FOR SEQUENCE %S:\r\n  NAME:              %S\r\n  REPEAT "
        "COUNT:      %d\r\n  CC INPUT:          %S\r\n  CC OUTPUT:         "
        "%S\r\n  TIMER:             %s\r\n",
        PrimaryName(), PrimaryName(), repeatCount_,
        ccInput.Text(framework::fmtflags::kForcePrimary),
        ccOutput.Text(framework::fmtflags::kForcePrimary), timerEnabled ? "ENABLED" : "DISABLED");
    if (timerEnabled)
        out += framework::FormatString(
            "  TIMER START:       %S %S\r\n  TIMER DELTA:       %03d:%02d:%02d\r\n",
            start.DateText(1), start.DateText(4), delta.Days(), delta.Hours(), delta.Minutes());
    out += framework::FormatString("  STEPS:             %d\r\n", StepCount());
    for (BasicAction* step : steps_.Members<BasicAction>())
        out += "    " + step->Describe(framework::fmtflags::kForcePrimary) + "\r\n";
    return out;
}

void Sequence::Print(framework::TextOutput& channel, uint32_t flags) const {
    channel.WriteText(PrintText(flags));
}

// Fields are read in exactly the order they are stored; changing one side alone breaks saved
// records.
void Sequence::Serialize(framework::Archive& archive) {
    framework::NamedObject::Serialize(archive);
    ccInput.Serialize(archive);
    ccOutput.Serialize(archive);
    if (archive.IsStoring()) {
        archive.WriteU8(timerEnabled ? 1 : 0);
        archive.WriteU32(timerStart_);
        archive.WriteU32(timerDelta_);
        archive.WriteU16(static_cast<uint16_t>(repeatCount_));
        steps_.Serialize(archive);
        return;
    }
    const uint8_t enabled = archive.ReadU8();
    const uint32_t start = archive.ReadU32();
    const uint32_t delta = archive.ReadU32();
    const int32_t repeat = archive.ReadU16();
    // The values went into locals first, so a record cut short leaves the timer and repeat count
    // as they were.
    if (archive.HasError()) return;
    timerEnabled = enabled != 0;
    timerStart_ = start;
    SetTimerDelta(delta);
    SetRepeatCount(repeat);
    // Needed because loading the step list appends to it.
    steps_.ClearList();
    steps_.Serialize(archive);
}

// Gives 1 up to a full interval once the start has passed, never 0. With start 1000 and delta 300,
// now 1700 gives 300 - 700 % 300 = 200, and now 1000 gives 300. The first test also keeps the
// unsigned subtraction from wrapping.
uint32_t Sequence::SecondsToNextStart(uint32_t now) const {
    if (now < timerStart_) return timerStart_ - now;
    // A delta of 0 would divide by zero in the next line.
    const uint32_t delta = timerDelta_ == 0 ? kDayS : timerDelta_;
    return delta - (now - timerStart_) % delta;
}

// Adds up the delays after the step, or before it when forward is false. With delays 5, 10 and 15
// and the second as step, forward gives 15 and backward 5; inclusive adds its own 10 to either. A
// null step gives the whole total forward and 0 backward.
float Sequence::DurationMinutes(const BasicAction* step, bool inclusive, bool forward) const {
    float total = 0.0f;
    bool counting = step == nullptr ? forward : !forward;
    for (BasicAction* s : steps_.Members<BasicAction>()) {
        if (s == step) {
            if (inclusive)
                if (auto* d = dynamic_cast<DelayAction*>(s)) total += d->Minutes();
            counting = !counting;
            continue;
        }
        if (!counting) continue;
        if (auto* d = dynamic_cast<DelayAction*>(s)) total += d->Minutes();
    }
    return total;
}

// Returns only when the cycles are done or the run is broken off. Every way out of the loop is a
// break, so the mode is cleared at the end in each case.
void Sequence::Run(ActionModule& m, SequenceList& list) {
    list.SetCurrent(this);
    if (ccOutput.Enabled()) m.IO().SetControlOutputs(ccOutput.Bits());
    const framework::EString& name = PrimaryName();
    for (int32_t cycle = 1;; ++cycle) {
        // Set again in each cycle, because step mode replaces the text with that of a single step.
        m.SetMode(name, name, frontpanel::messages::modeid::kSequence);
        if (repeatCount_ == 0)
            m.AnnounceText(framework::FormatString("SEQUENCE %S, CYCLE %ld", name, cycle));
        else
            m.AnnounceText(
                framework::FormatString("SEQUENCE %S, CYCLE %ld OF %d", name, cycle, repeatCount_));
        // An empty sequence is announced once and ends, even if it is set to repeat without end.
        if (StepCount() == 0) break;
        int number = 1;
        bool stopped = false;
        for (BasicAction* step : steps_.Members<BasicAction>()) {
            if (list.ProgressMode() == progress::kStep) {
                framework::EString text;
                framework::FormatText(text, ids::text::kStepMode, 0, name, number);
                m.SetMode(text, text, frontpanel::messages::modeid::kSequence);
            }
            ++number;
            step->Execute(m);
            // If the step ran another sequence, that one's Run made itself current, so this one
            // takes the place back.
            if (step->ClassId() == classid::kExecSeq) list.SetCurrent(this);
            if (m.StopRequested() || m.WaitForNewerAction(0)) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        // With a repeat count of 3 the run ends after cycle 3, since 4 > 3. A count of 0 skips the
        // test and goes on until something stops it.
        if (repeatCount_ > 0 && cycle + 1 > repeatCount_) break;
        if (m.WaitForNewerAction(kCycleGapMs)) break;
    }
    m.ClearMode(frontpanel::messages::modeid::kSequence);
}

} // namespace actions
