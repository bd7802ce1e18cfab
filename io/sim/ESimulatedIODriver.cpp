/*
 * Keeps analog and digital channel values in vectors and serves device reads and writes from them.
 * A model feeds the analog inputs through WriteModelInputs and collects the outputs through
 * SnapshotOutputs, while commands can set inputs by hand. The esim_ semaphore guards this state:
 * the channel methods take it, and helpers such as Store, Parse, Apply, Audit and AppendLines
 * expect it to be held. Text commands run from Execute through the virtual TranslateToken to
 * ExecuteCommand, which saves the record after a change. Save and Load fail until SetRecord has
 * supplied a record.
 */
#include "io/sim/ESimulatedIODriver.h"

#include "framework/Archive.h"
#include "framework/FrontPanel.h"
#include "framework/TextLookup.h"
#include "framework/TextOutput.h"
#include "ids/TextStrings.h"
#include "io/channels/ChannelTexts.h"
#include "io/sim/SimAuditQueue.h"
#include "io/sim/SimPanel.h"
#include "storage/ConfigRecord.h"
#include "storage/SerialArchive.h"

#include <algorithm>

namespace io {

namespace {

// Makes a count usable as a vector size: -3 becomes 0, and a count above kMaxChannels is cut to
// that limit.
int ClampCount(int n) {
    return std::clamp(n, 0, ESimulatedIODriver::kMaxChannels);
}

// An index outside the vector yields zero instead of an access, so callers need no range check of
// their own. A zero result can therefore mean a channel at zero or one that does not exist.
template <typename T> T At(const std::vector<T>& v, int channel) {
    if (channel < 0 || channel >= static_cast<int>(v.size())) return T{};
    return v[static_cast<size_t>(channel)];
}

} // namespace

// A parsed state record, applied only when it was read completely.
struct ESimulatedIODriver::Snapshot {
    uint16_t timeStamps = 0;
    std::vector<int32_t> analogIn, analogOut;
    std::vector<uint32_t> analogOutAudit, digitalOutAudit;
    std::vector<uint8_t> digitalIn, digitalOut;
};

// Vectors that describe the same channels are built from the same clamped count: analogIn_ with
// pinned_, and each output vector with its audit words. Other methods rely on this when they check
// one size and then index both vectors.
ESimulatedIODriver::ESimulatedIODriver(const framework::EString& name, uint16_t id, int analogIn,
                                       int analogOut, int digitalIn, int digitalOut)
    : IODevice(name, id), analogIn_(ClampCount(analogIn), 0), pinned_(ClampCount(analogIn), 0),
      analogOut_(ClampCount(analogOut), 0), analogOutAudit_(ClampCount(analogOut), 0),
      digitalIn_(ClampCount(digitalIn), 0), digitalOut_(ClampCount(digitalOut), 0),
      digitalOutAudit_(ClampCount(digitalOut), 0),
      clock_([] { return framework::DateTime::Now(); }) {
    SetClassId(kClassId);
}

ESimulatedIODriver::~ESimulatedIODriver() = default;

framework::EString ESimulatedIODriver::Describe(uint32_t flags) const {
    return Name(flags);
}

void ESimulatedIODriver::Print(framework::TextOutput& channel, uint32_t) const {
    // SimKind::None selects all four kinds, so the channel range is not looked at.
    Print(SimKind::None, 0, 0, channel);
}

// The simulator panel: PREV, NEXT, JUMP, the kind key, EDIT (inputs only)
// and EXIT; the line is redrawn every second while no key comes.
bool ESimulatedIODriver::Edit(framework::EditContext*, uint32_t) {
    constexpr int kWaitMs = 1000;
    SimPanel model(*this);
    for (;;) {
        // Fetched again on each pass, so the loop can end through Finish once there is no panel
        // any more.
        framework::panel::Services* p = framework::panel::Get();
        if (!p) return model.Finish();
        model.CanPrevious() ? p->SetLabelText(0, 30354) : p->ClearLabels(0, 0); // "PREV"
        model.CanNext() ? p->SetLabelText(1, 11048) : p->ClearLabels(1, 1);     // "NEXT"
        p->SetLabelText(2, 18913);                                              // "JUMP"
        p->SetLabel(3, framework::EString(model.KindLabel()));
        p->ClearLabels(4, 4);
        model.CanEdit() ? p->SetLabelText(5, 10108) : p->ClearLabels(5, 5); // "EDIT"
        p->ClearLabels(6, 6);
        p->SetLabelText(framework::panel::kExitKey, 51339);
        p->ShowLine(model.Line());
        const int key = p->WaitKey(kWaitMs);
        if (key == 0) {
            model.Previous();
        } else if (key == 1) {
            model.GetNext();
        } else if (key == 2 && Count(model.GetKind()) > 0) {
            // The editor works on a copy, so the model moves only when EditInteger returns true.
            // The Count check above keeps a kind without channels from offering the range 0 to -1.
            int32_t channel = model.Channel();
            if (p->EditInteger(channel, 0, Count(model.GetKind()) - 1,
                               framework::LookupText(ids::text::kJumpPrompt, 0),
                               framework::EString()))
                model.Jump(channel);
        } else if (key == 3) {
            model.NextKind();
        } else if (key == 5 && model.CanEdit()) {
            EditChannel(model, *p);
        } else if (key == framework::panel::kExitKey || key == framework::panel::kEnded) {
            return model.Finish();
        }
    }
}

// Starts from the current input value but holds no lock while the operator edits, so reads and
// writes of channels go on meanwhile. The model gets the new value only when the editor returns
// true.
void ESimulatedIODriver::EditChannel(SimPanel& model, framework::panel::Services& p) {
    const int channel = model.Channel();
    if (model.GetKind() == SimKind::AnalogIn) {
        int32_t value = ReadAnalogInput(channel);
        if (p.EditInteger(value, 0, 1000000, model.EditPrompt(), framework::EString()))
            model.ApplyEdit(value);
        return;
    }
    // Any non-zero input is shown as on, and the model is handed plain 1 or 0 in return.
    bool on = ReadDigitalInput(channel) != 0;
    if (p.EditOnOff(on, model.EditPrompt(), framework::LookupText(text::OnOff(false), 0),
                    framework::LookupText(text::OnOff(true), 0)))
        model.ApplyEdit(on ? 1 : 0);
}

// The base class translates nothing: it can consume a token but reports kOther for it, which makes
// Execute stop collecting after the first one. AppSimulatedIODevice overrides this with a table
// lookup.
int ESimulatedIODriver::TranslateToken(SimTokenSource& tokens, bool advance) {
    if (advance) tokens.Advance();
    return simcode::kOther;
}

// ---- primitives ----

bool ESimulatedIODriver::InRange(int first, int count, int size) {
    // Subtracting instead of adding first + count avoids integer overflow with a huge count. With
    // size 8, first 6 and count 2 pass because 2 <= 8 - 6, count 3 fails, and first 8 fails for
    // every positive count. An empty range is refused too.
    return first >= 0 && count > 0 && first <= size && count <= size - first;
}

// Sizes are set in the constructor and stay the same afterwards: Parse accepts only records with
// equal counts, so the swaps in Apply exchange vectors of equal length.
int ESimulatedIODriver::SizeOf(SimKind kind) const {
    switch (kind) {
    case SimKind::AnalogIn:
        return static_cast<int>(analogIn_.size());
    case SimKind::AnalogOut:
        return static_cast<int>(analogOut_.size());
    case SimKind::DigitalIn:
        return static_cast<int>(digitalIn_.size());
    case SimKind::DigitalOut:
        return static_cast<int>(digitalOut_.size());
    default:
        return 0;
    }
}

int ESimulatedIODriver::Count(SimKind kind) const {
    return SizeOf(kind);
}

int ESimulatedIODriver::ReadDigitalInput(int channel) {
    framework::SemaphoreLock hold(esim_);
    return At(digitalIn_, channel);
}

uint16_t ESimulatedIODriver::ReadDigitalInputs(int first, int count) {
    // The result has 16 bits, one for each channel. A refused range gives 0, the same as a range
    // whose inputs are all off.
    if (count < 1 || count > 16) return 0;
    framework::SemaphoreLock hold(esim_);
    if (!InRange(first, count, SizeOf(SimKind::DigitalIn))) return 0;
    // Channel `first` lands in bit 0: with first 4, count 3 and channels 4 and 6 on, the result is
    // binary 101, that is 5.
    uint16_t bits = 0;
    for (int k = 0; k < count; ++k)
        if (digitalIn_[static_cast<size_t>(first + k)] != 0) bits |= static_cast<uint16_t>(1u << k);
    return bits;
}

void ESimulatedIODriver::WriteDigitalOutput(int channel, int value) {
    framework::SemaphoreLock hold(esim_);
    if (channel < 0 || channel >= SizeOf(SimKind::DigitalOut)) return;
    const auto c = static_cast<size_t>(channel);
    // Only the low 8 bits are kept, so 256 is stored as 0; the audit below reports the stored
    // byte, not the argument.
    digitalOut_[c] = static_cast<uint8_t>(value);
    // Posted while esim_ is still held, so entries reach the queue in the order of the writes. A
    // write that repeats the old value is audited as well.
    if ((digitalOutAudit_[c] & kAuditBit) != 0) Audit(true, channel, digitalOut_[c]);
}

int32_t ESimulatedIODriver::ReadAnalogInput(int channel) {
    framework::SemaphoreLock hold(esim_);
    return At(analogIn_, channel);
}

void ESimulatedIODriver::WriteAnalogOutput(int channel, uint16_t value) {
    framework::SemaphoreLock hold(esim_);
    if (channel < 0 || channel >= SizeOf(SimKind::AnalogOut)) return;
    const auto c = static_cast<size_t>(channel);
    // The unsigned 16-bit value widens to int32_t without a sign change: 0xFFFF is stored as
    // 65535, not -1.
    analogOut_[c] = value;
    if ((analogOutAudit_[c] & kAuditBit) != 0) Audit(false, channel, analogOut_[c]);
}

// Writes pinned channels as well, because a pin holds back WriteModelInputs only. The range is
// taken whole or refused whole, with no partial write.
bool ESimulatedIODriver::SetAnalogInputs(int first, int count, int32_t value) {
    framework::SemaphoreLock hold(esim_);
    if (!InRange(first, count, SizeOf(SimKind::AnalogIn))) return false;
    std::fill_n(analogIn_.begin() + first, count, value);
    return true;
}

bool ESimulatedIODriver::Pinned(int channel) const {
    framework::SemaphoreLock hold(esim_);
    return At(pinned_, channel) != 0;
}

// Freezes the channels at their present values as far as the model is concerned; ReleasePins lets
// the next model update through again.
bool ESimulatedIODriver::Pin(int first, int count) {
    framework::SemaphoreLock hold(esim_);
    if (!InRange(first, count, SizeOf(SimKind::AnalogIn))) return false;
    std::fill_n(pinned_.begin() + first, count, uint8_t{1});
    return true;
}

bool ESimulatedIODriver::ReleasePins(int first, int count) {
    framework::SemaphoreLock hold(esim_);
    if (!InRange(first, count, SizeOf(SimKind::AnalogIn))) return false;
    std::fill_n(pinned_.begin() + first, count, uint8_t{0});
    return true;
}

uint32_t ESimulatedIODriver::PinMask() const {
    framework::SemaphoreLock hold(esim_);
    uint32_t mask = 0;
    // The mask has one bit per channel for the first 32 only; the limit also keeps the shift below
    // the width of the word. Pins on channels 0 and 3 give 9.
    for (size_t k = 0; k < pinned_.size() && k < 32; ++k)
        if (pinned_[k] != 0) mask |= 1u << k;
    return mask;
}

// Copies values[k] only where present[k] is set and the channel is not pinned; the others keep
// what they had. Both arrays need `count` entries, of which those beyond the last channel are
// ignored. One lock covers the whole update, so SnapshotOutputs or a print cannot fall in the
// middle of it.
void ESimulatedIODriver::WriteModelInputs(const int32_t* values, const bool* present, int count) {
    framework::SemaphoreLock hold(esim_);
    const int n = std::min(count, SizeOf(SimKind::AnalogIn));
    for (int k = 0; k < n; ++k)
        if (present[k] && pinned_[static_cast<size_t>(k)] == 0)
            analogIn_[static_cast<size_t>(k)] = values[k];
}

void ESimulatedIODriver::SnapshotOutputs(int32_t* analog, int analogCount, uint8_t* digital,
                                         int digitalCount) const {
    // A single lock spans both loops, so analog and digital values belong to the same moment.
    // Array places beyond the existing channels are filled with zero through At.
    framework::SemaphoreLock hold(esim_);
    for (int k = 0; k < analogCount; ++k)
        analog[k] = At(analogOut_, k);
    for (int k = 0; k < digitalCount; ++k)
        digital[k] = At(digitalOut_, k);
}

bool ESimulatedIODriver::SetDigitalInputs(int first, int count, uint8_t value) {
    framework::SemaphoreLock hold(esim_);
    if (!InRange(first, count, SizeOf(SimKind::DigitalIn))) return false;
    std::fill_n(digitalIn_.begin() + first, count, value);
    return true;
}

bool ESimulatedIODriver::SetAudit(SimKind kind, int first, int count, uint32_t mask, bool on) {
    framework::SemaphoreLock hold(esim_);
    // Only outputs have audit words; an input kind leaves the pointer null and is refused below.
    std::vector<uint32_t>* words = kind == SimKind::AnalogOut    ? &analogOutAudit_
                                   : kind == SimKind::DigitalOut ? &digitalOutAudit_
                                                                 : nullptr;
    if (words == nullptr || !InRange(first, count, static_cast<int>(words->size()))) return false;
    for (int i = first; i < first + count; ++i) {
        uint32_t& w = (*words)[static_cast<size_t>(i)];
        // Changes just the bits in `mask`: for a word of 5, mask 4 switched off leaves 1, and
        // switched on again gives 5. Output writes test kAuditBit alone.
        w = on ? (w | mask) : (w & ~mask);
    }
    return true;
}

void ESimulatedIODriver::SetTimeStamps(bool on) {
    framework::SemaphoreLock hold(esim_);
    // Normalised to 0 or 1 because the state record stores this as a number. Entries already in
    // the audit queue keep the setting they were made with.
    timeStamps_ = on ? 1 : 0;
}

bool ESimulatedIODriver::TimeStamps() const {
    framework::SemaphoreLock hold(esim_);
    return timeStamps_ != 0;
}

int32_t ESimulatedIODriver::AnalogOutput(int channel) const {
    framework::SemaphoreLock hold(esim_);
    return At(analogOut_, channel);
}

int ESimulatedIODriver::DigitalOutput(int channel) const {
    framework::SemaphoreLock hold(esim_);
    return At(digitalOut_, channel);
}

// Returns the whole word, not only kAuditBit; input kinds and channels out of range give 0.
uint32_t ESimulatedIODriver::AuditWord(SimKind kind, int channel) const {
    framework::SemaphoreLock hold(esim_);
    if (kind == SimKind::AnalogOut) return At(analogOutAudit_, channel);
    if (kind == SimKind::DigitalOut) return At(digitalOutAudit_, channel);
    return 0;
}

// ---- audit and print ----

void ESimulatedIODriver::SetAuditQueue(SimAuditQueue* queue) {
    // Waits for an output write that is just posting, so once this returns, later writes use the
    // new queue. Null switches auditing off without touching the audit words.
    framework::SemaphoreLock hold(esim_);
    auditQueue_ = queue;
}

void ESimulatedIODriver::setClock(Clock clock) {
    framework::SemaphoreLock hold(esim_);
    // An empty function is replaced by the system time, so clock_ can be called in Audit without a
    // test.
    clock_ = clock ? std::move(clock) : Clock([] { return framework::DateTime::Now(); });
}

// Under "ESIM": only the facts are taken; the writer thread composes the
// text (ON/OFF and month names come from the text table) and writes it.
void ESimulatedIODriver::Audit(bool digital, int channel, int32_t value) {
    if (auditQueue_ == nullptr) return;
    SimAuditEntry e;
    e.device = PrimaryName();
    e.digital = digital;
    e.channel = channel;
    e.value = value;
    e.stamped = timeStamps_ != 0;
    // The time is taken here, at the moment of the write, since the text is composed later on
    // another thread. Without time stamps the clock is not called.
    if (e.stamped) e.when = clock_();
    auditQueue_->Post(std::move(e));
}

// Indexes the vectors without a check, so the caller must hold esim_ and have verified the range.
// A count of 0 adds nothing.
void ESimulatedIODriver::AppendLines(SimKind kind, int first, int count,
                                     std::vector<framework::EString>& lines) const {
    const framework::EString& name = PrimaryName();
    for (int i = first; i < first + count; ++i) {
        const auto c = static_cast<size_t>(i);
        switch (kind) {
        case SimKind::AnalogIn:
            // Inputs have no audit words, hence the fixed false for the audit mark.
            lines.push_back(SimPrintLine(name, kind, i, analogIn_[c], false));
            break;
        case SimKind::AnalogOut:
            lines.push_back(
                SimPrintLine(name, kind, i, analogOut_[c], (analogOutAudit_[c] & kAuditBit) != 0));
            break;
        case SimKind::DigitalIn:
            lines.push_back(SimPrintLine(name, kind, i, digitalIn_[c], false));
            break;
        case SimKind::DigitalOut:
            lines.push_back(SimPrintLine(name, kind, i, digitalOut_[c],
                                         (digitalOutAudit_[c] & kAuditBit) != 0));
            break;
        default:
            break;
        }
    }
}

bool ESimulatedIODriver::Print(SimKind kind, int first, int count,
                               framework::TextOutput& out) const {
    // Lines are collected under esim_ and written after it is released, so a slow output channel
    // does not hold up channel reads and writes, and the printout still shows one consistent
    // state.
    std::vector<framework::EString> lines;
    {
        framework::SemaphoreLock hold(esim_);
        if (kind == SimKind::None) {
            // The whole range of each kind is used without InRange, which would refuse a kind that
            // has no channels.
            for (SimKind k :
                 {SimKind::AnalogIn, SimKind::AnalogOut, SimKind::DigitalIn, SimKind::DigitalOut})
                AppendLines(k, 0, SizeOf(k), lines);
        } else {
            if (!InRange(first, count, SizeOf(kind))) return false;
            AppendLines(kind, first, count, lines);
        }
    }
    for (const framework::EString& line : lines)
        out.WriteText(line);
    return true;
}

// ---- state record ----

uint32_t ESimulatedIODriver::BufferLength() const {
    // Bytes of channel data after the header: 4 per analog input, 8 per analog output (value and
    // audit word), 1 per digital input and 5 per digital output (value and audit word). With 8, 2,
    // 16 and 16 channels that is 32 + 16 + 16 + 80 = 144.
    return static_cast<uint32_t>(4 * analogIn_.size() + 8 * analogOut_.size() + digitalIn_.size() +
                                 5 * digitalOut_.size());
}

// The order and widths here must match Parse field by field, and a new field also has to be
// counted in BufferLength. Pins are not stored. The caller holds esim_.
void ESimulatedIODriver::Store(framework::Archive& ar) {
    framework::NamedObject::Serialize(ar);
    ar.WriteU16(timeStamps_);
    ar.WriteU16(static_cast<uint16_t>(analogIn_.size()));
    ar.WriteU16(static_cast<uint16_t>(analogOut_.size()));
    ar.WriteU16(static_cast<uint16_t>(digitalIn_.size()));
    ar.WriteU16(static_cast<uint16_t>(digitalOut_.size()));
    ar.WriteU16(static_cast<uint16_t>(BufferLength()));
    for (int32_t v : analogIn_)
        ar.WriteI32(v);
    for (int32_t v : analogOut_)
        ar.WriteI32(v);
    for (uint32_t v : analogOutAudit_)
        ar.WriteU32(v);
    ar.WriteBytes(digitalIn_.data(), static_cast<int>(digitalIn_.size()));
    ar.WriteBytes(digitalOut_.data(), static_cast<int>(digitalOut_.size()));
    for (uint32_t v : digitalOutAudit_)
        ar.WriteU32(v);
}

bool ESimulatedIODriver::Parse(framework::Archive& ar, Snapshot& s) const {
    framework::NamedObject header; // the stored name and id do not rename the device
    header.Serialize(ar);
    s.timeStamps = ar.ReadU16();
    // Declarators in one statement are initialised from left to right, so these reads follow the
    // order in which Store wrote the counts.
    const uint16_t ai = ar.ReadU16(), ao = ar.ReadU16(), di = ar.ReadU16(), dout = ar.ReadU16();
    const uint16_t length = ar.ReadU16();
    // The record must describe exactly this device's channel counts. Testing before the resizes
    // also means that a damaged count cannot cause a large allocation.
    if (ar.HasError() || ai != analogIn_.size() || ao != analogOut_.size() ||
        di != digitalIn_.size() || dout != digitalOut_.size() ||
        length != static_cast<uint16_t>(BufferLength()))
        return false;
    s.analogIn.resize(ai);
    s.analogOut.resize(ao);
    s.analogOutAudit.resize(ao);
    s.digitalIn.resize(di);
    s.digitalOut.resize(dout);
    s.digitalOutAudit.resize(dout);
    for (int32_t& v : s.analogIn)
        v = ar.ReadI32();
    for (int32_t& v : s.analogOut)
        v = ar.ReadI32();
    for (uint32_t& v : s.analogOutAudit)
        v = ar.ReadU32();
    ar.ReadBytes(s.digitalIn.data(), di);
    ar.ReadBytes(s.digitalOut.data(), dout);
    for (uint32_t& v : s.digitalOutAudit)
        v = ar.ReadU32();
    // Read errors in the data part are checked once here; until then the values sit only in the
    // snapshot, so a short record does no harm to the live state.
    return !ar.HasError();
}

// Swapping avoids copying and leaves the old values in `s`, which the caller discards. pinned_ is
// left alone, so pins set before a load stay in force on the loaded values. The caller holds
// esim_.
void ESimulatedIODriver::Apply(Snapshot& s) {
    timeStamps_ = s.timeStamps != 0 ? 1 : 0;
    analogIn_.swap(s.analogIn);
    analogOut_.swap(s.analogOut);
    analogOutAudit_.swap(s.analogOutAudit);
    digitalIn_.swap(s.digitalIn);
    digitalOut_.swap(s.digitalOut);
    digitalOutAudit_.swap(s.digitalOutAudit);
}

void ESimulatedIODriver::Serialize(framework::Archive& ar) {
    framework::SemaphoreLock hold(esim_);
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    Snapshot s;
    // A record that does not fit is dropped without a report, and the device keeps its present
    // state.
    if (Parse(ar, s)) Apply(s);
}

void ESimulatedIODriver::SetRecord(storage::FileSystem* fs, const framework::EString& path) {
    framework::SemaphoreLock hold(esim_);
    // The old record goes first, so a null file system or an empty path leaves the device without
    // one, and Save and Load then return false. Nothing is loaded here; that takes a separate call
    // to Load.
    record_.reset();
    if (fs != nullptr && !path.IsEmpty())
        record_ = std::make_unique<storage::ConfigRecord>(*fs, path);
}

bool ESimulatedIODriver::Save() {
    framework::SemaphoreLock hold(esim_);
    // The length field in the record has 16 bits; a state of 65536 bytes would be written with
    // length 0, so larger states are refused.
    if (!record_ || BufferLength() > 0xFFFF) return false;
    return record_->Save([this](storage::SerialArchive& ar) { Store(ar); }) == 0;
}

bool ESimulatedIODriver::Load() {
    framework::SemaphoreLock hold(esim_);
    if (!record_) return false;
    Snapshot s;
    bool parsed = false;
    // Parse's answer leaves the lambda through `parsed`, because the status is a separate result.
    // Both must be good before Apply runs, so a failed load changes nothing.
    const int status = record_->Load([&](storage::SerialArchive& ar) { parsed = Parse(ar, s); });
    if (status != 0 || !parsed) return false;
    Apply(s);
    return true;
}

// ---- commands ----

bool ESimulatedIODriver::Execute(SimTokenSource& tokens, framework::TextOutput& reply) {
    SimToken list[kSimMaxTokens];
    int n = 0;
    // The closing kEndOfLine or kOther is stored in the list too, so the parser can see how the
    // input ended. If the list fills up first, it is passed on without such a mark.
    while (n < kSimMaxTokens) {
        const int code = TranslateToken(tokens, true);
        list[n].code = code;
        // The number belongs to the current token, so it is fetched before the next pass advances.
        // Other tokens get 0.
        list[n].value = code == simcode::kInteger ? tokens.Integer() : 0;
        ++n;
        if (code == simcode::kEndOfLine || code == simcode::kOther) break;
    }
    return ExecuteCommand(ParseSimCommand(list, n), reply);
}

bool ESimulatedIODriver::ExecuteCommand(const SimCommand& cmd, framework::TextOutput& reply) {
    using Verb = SimCommand::Verb;
    bool changed = false;
    switch (cmd.verb) {
    case Verb::Help:
        reply.WriteText(SimHelpText(PrimaryName()));
        return true;
    case Verb::Print:
        if (cmd.kind == SimKind::None) return Print(SimKind::None, 0, 0, reply);
        // Without a range the whole kind is printed from channel 0. For a kind with no channels
        // that means count 0, which InRange refuses, so the last test turns the empty printout
        // into success; an explicit range on such a kind still fails.
        return Print(cmd.kind, cmd.hasRange ? cmd.first : 0,
                     cmd.hasRange ? cmd.count : SizeOf(cmd.kind), reply) ||
               (!cmd.hasRange && SizeOf(cmd.kind) == 0);
    case Verb::Set:
        // Analog inputs are pinned as well, since otherwise the next model update would replace
        // the value set by hand. Digital inputs need no pin, as WriteModelInputs does not touch
        // them.
        changed =
            cmd.kind == SimKind::AnalogIn
                ? SetAnalogInputs(cmd.first, cmd.count, cmd.value) && Pin(cmd.first, cmd.count)
                : SetDigitalInputs(cmd.first, cmd.count, cmd.on ? 1 : 0);
        break;
    case Verb::Audit:
        changed = SetAudit(cmd.kind, cmd.first, cmd.count, kAuditBit, cmd.on);
        break;
    case Verb::Timestamp:
        SetTimeStamps(cmd.on);
        changed = true;
        break;
    default:
        return false;
    }
    // The result tells whether the command was carried out, not whether it was stored: the outcome
    // of Save is not used, so commands also work with no record set.
    if (changed) Save();
    return changed;
}

// ---- AppSimulatedIODevice ----

AppSimulatedIODevice::AppSimulatedIODevice(const framework::EString& name, uint16_t id,
                                           int analogIn, int analogOut, int digitalIn,
                                           int digitalOut)
    : ESimulatedIODriver(name, id, analogIn, analogOut, digitalIn, digitalOut) {
    // Runs after the base constructor and so replaces the class id set there.
    SetClassId(kClassId);
}

const framework::EIntegerTranslator& AppSimulatedIODevice::Translator() {
    static const framework::EIntegerTranslator::Pair kPairs[] = {
        {simtok::kInteger, simcode::kInteger},
        {simtok::kComma, simcode::kComma},
        {simtok::kEquals, simcode::kEquals},
        {simtok::kAin, simcode::kAin},
        {simtok::kAout, simcode::kAout},
        {simtok::kAudit, simcode::kAudit},
        {simtok::kDin, simcode::kDin},
        {simtok::kDout, simcode::kDout},
        {simtok::kHelp, simcode::kHelp},
        {simtok::kOff, simcode::kOff},
        {simtok::kOn, simcode::kOn},
        {simtok::kPrint, simcode::kPrint},
        {simtok::kSet, simcode::kSet},
        {simtok::kTimestamp, simcode::kTimestamp},
        {simtok::kEndOfLine, simcode::kEndOfLine},
        {simtok::kUnrecognised, simcode::kOther},
    };
    // The pair count is a literal, so it has to be changed together with the rows of kPairs. The
    // table is built on the first call and shared by all devices of this class.
    static const framework::EIntegerTranslator table(kPairs, 16, simcode::kOther);
    return table;
}

int AppSimulatedIODevice::Translate(int tokenCode) {
    return Translator().Translate(tokenCode);
}

// With `advance` false the current token is translated again without being consumed.
int AppSimulatedIODevice::TranslateToken(SimTokenSource& tokens, bool advance) {
    const int code = advance ? tokens.Advance() : tokens.Code();
    return Translate(code);
}

} // namespace io
