/*
 * Runs the mass flow controllers as groups: it splits a requested flow among them, sums their
 * readings, watches their pressures, zeroes their sensors and stores their properties. A request
 * passes from RequestFlow through Distribute to each controller's SetFlow; the faults come back
 * through arithmeticFault into flowStatus_, and UpdateWarnings merges that with the controllers'
 * status bits into the warning flags. listLock_ guards the shared state and is released before
 * drives are written or warnings reported. editLock_ is held for a whole zero calibration, so two
 * of them cannot overlap.
 */
#include "flow/MFControllerList.h"

#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/Kernel.h"
#include "framework/KernelStatus.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/DigitalChannels.h"
#include "status/Warnings.h"
#include "storage/ConfigRecord.h"
#include "storage/RecordName.h"
#include "storage/SerialArchive.h"

#include <cmath>
#include <utility>
#include <vector>

namespace flow {
namespace {

constexpr uint32_t kCancelEvent = 0x1;
constexpr float kLeastFlow = 0.001f; // LPM a distribution leaves undistributed

struct WarningBit {
    uint32_t bit;
    status::Warning warning;
};
// UpdateWarnings reports only the bits that have a row here; a new status bit raises no warning
// until it gets one.
constexpr WarningBit kWarningBits[] = {
    {MFController::kPressureBad, status::Warning::MfcPress},
    {MFController::kSetPointRange, status::Warning::MfcFlow},
    {MFController::kCommFault, status::Warning::MfcComm},
    {MFController::kZeroFailed, status::Warning::MfcCal},
};

// Holds a semaphore taken elsewhere until the scope ends.
class Held {
public:
    // Does not acquire: construct it only after a successful AcquireWait, or the destructor
    // releases a semaphore that was never taken.
    explicit Held(framework::AMXSemaphore& s) : s_(s) {}
    ~Held() { s_.Release(); }
    // A copy would release the semaphore a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    framework::AMXSemaphore& s_;
};

} // namespace

MFCIterator::MFCIterator(framework::DoubleList* list, uint16_t mask)
    : framework::DoubleListIterator(list), mask_(mask) {
    // Positioning waits until mask_ is set, because Accept filters by it.
    First();
}

bool MFCIterator::Accept(void* item) const {
    // The cast goes through RootObject so that the pointer is adjusted correctly from the list's
    // base type. InGroup wants every bit of the mask: flags 0x0005 match mask 0x0001, but flags
    // 0x0001 do not match mask 0x0005.
    auto* c = static_cast<MFController*>(static_cast<framework::RootObject*>(item));
    return c->InGroup(mask_);
}

MFControllerList::MFControllerList(Environment environment) : env_(std::move(environment)) {
    SetClassId(kClassId);
}

MFControllerList::~MFControllerList() = default;

MFController* MFControllerList::AddController(MFController* controller) {
    framework::SemaphoreLock hold(listLock_);
    // The callback captures this list, so the controller must not be described after the list is
    // gone.
    controller->SetFlowFactorSource([this] { return FlowFactor(); });
    Append(controller);
    return controller;
}

// Returns the first match in list order, or null when no controller has the code. The lock is free
// again when the caller uses the pointer.
MFController* MFControllerList::Find(uint16_t code) const {
    framework::SemaphoreLock hold(listLock_);
    for (MFController* c : Members<MFController>())
        if (c->Id() == code) return c;
    return nullptr;
}

MFController* MFControllerList::FirstOf(uint16_t mask) const {
    framework::SemaphoreLock hold(listLock_);
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    return it.FirstController();
}

float MFControllerList::FlowFactor() const {
    return env_.flowFactor ? env_.flowFactor() : 1.0f;
}

// Under "MFCL": the shares of `remaining` over the group's controllers, in
// list order; the controllers left out go to `idle`. Returns what remains.
float MFControllerList::Distribute(uint16_t mask, float remaining, Shares& shares,
                                   std::vector<MFController*>& idle) {
    std::vector<MFController*> members;
    MFCIterator it(this, mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController()) {
        // Clears the marks of the previous distribution, which would otherwise hide the controller
        // from the loop below.
        c->inUse = false;
        members.push_back(c);
    }
    // Each round uses up one controller, so the loop ends at the latest when none is left. A NaN
    // or a request below kLeastFlow never enters it.
    while (remaining >= kLeastFlow) {
        MFController* fits = nullptr;
        MFController* largest = nullptr;
        for (MFController* c : members) {
            if (c->inUse) continue;
            const float fs = c->FullScaleLpm();
            // Prefers the smallest controller that can carry the whole rest, which keeps it high
            // in its range. If none can, the largest runs at full scale and the rest goes round
            // again. With full scales of 10, 1 and 0.1 LPM, a request for 10.5 gives 10 to the
            // first and 0.5 to the second. On equal full scales the earlier one in the list wins.
            if (fs >= remaining && (!fits || fs < fits->FullScaleLpm())) fits = c;
            if (!largest || fs > largest->FullScaleLpm()) largest = c;
        }
        MFController* taker = fits ? fits : largest;
        if (!taker) break;
        taker->inUse = true;
        const float share = fits ? remaining : taker->FullScaleLpm();
        shares.emplace_back(taker, share);
        remaining = fits ? 0.0f : remaining - share;
    }
    for (MFController* c : members)
        if (!c->inUse) idle.push_back(c);
    return remaining;
}

// The shares are chosen under the lock; the drives are written after it.
void MFControllerList::RequestFlow(uint16_t mask, float lpm) {
    const bool finite = std::isfinite(lpm);
    Shares shares;
    std::vector<MFController*> idle;
    float remaining;
    {
        framework::SemaphoreLock hold(listLock_);
        // A request that is no number goes to no controller.
        remaining = Distribute(mask, finite ? lpm : 0.0f, shares, idle);
        // A finite request clears old faults on idle controllers, which get no SetFlow to do it.
        // Otherwise one past fault would shut down each later request.
        for (MFController* c : idle)
            c->arithmeticFault = !finite;
    }
    // Idle controllers close before the others are driven, so their old flow does not add to the
    // new one.
    for (MFController* c : idle)
        c->Off();
    const float factor = FlowFactor();
    for (const auto& [c, share] : shares)
        c->SetFlow(share, factor);
    bool fault;
    {
        framework::SemaphoreLock hold(listLock_);
        // No shares at all also counts as a fault, so a request for 0 LPM sets kFlowFault; Off
        // leaves flowStatus_ alone.
        uint32_t status = shares.empty() || !finite ? kFlowFault : 0;
        if (remaining > kLeastFlow) status |= kFlowFault;
        // Looks at the whole list, not just this group, so a fault still standing on another
        // group's controller also leads to AllOff.
        fault = AnyArithmeticFault();
        if (fault) status |= kFlowFault;
        flowStatus_ = status;
    }
    if (fault) AllOff();
    UpdateWarnings();
}

// The caller holds listLock_.
bool MFControllerList::AnyArithmeticFault() const {
    for (MFController* c : Members<MFController>())
        if (c->arithmeticFault) return true;
    return false;
}

// Unlike Off, keeps arithmeticFault, so the fault stays visible until its controller gets a
// request that works, is left idle by a finite one, or is turned off by group.
void MFControllerList::AllOff() {
    MFCIterator it(this, group::kAll);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        c->Off();
}

void MFControllerList::Off(uint16_t mask) {
    // Members are collected under the lock and switched off after it, so no drive is written while
    // it is held.
    std::vector<MFController*> members;
    {
        framework::SemaphoreLock hold(listLock_);
        MFCIterator it(this, mask);
        for (MFController* c = it.FirstController(); c; c = it.NextController()) {
            c->arithmeticFault = false;
            members.push_back(c);
        }
    }
    for (MFController* c : members)
        c->Off();
}

void MFControllerList::FullScale(uint16_t mask) {
    MFCIterator it(this, mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        c->SetFullScale();
}

float MFControllerList::MeasuredFlow(uint16_t mask) const {
    const float factor = FlowFactor();
    // An empty or switched-off group yields 0. A single NaN reading makes the whole sum NaN.
    float sum = 0.0f;
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        if (c->IsOn()) sum += c->MeasuredFlow(factor);
    return std::isinf(sum) ? NAN : sum;
}

float MFControllerList::SetPoint(uint16_t mask) const {
    float sum = 0.0f;
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        if (c->IsOn()) sum += c->SetPoint();
    return std::isinf(sum) ? NAN : sum;
}

// Counts controllers whether on or off, unlike MeasuredFlow and SetPoint.
float MFControllerList::Capacity(uint16_t mask) const {
    float sum = 0.0f;
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        sum += c->FullScaleLpm();
    return std::isinf(sum) ? NAN : sum;
}

float MFControllerList::Pressure(uint16_t mask) const {
    float sum = 0.0f;
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        sum += c->Pressure();
    return std::isinf(sum) ? NAN : sum;
}

int MFControllerList::Precision(uint16_t mask) const {
    // The finest precision in the group wins; -1 marks an empty group, which gets 3 decimals.
    int precision = -1;
    MFCIterator it(const_cast<MFControllerList*>(this), mask);
    for (MFController* c = it.FirstController(); c; c = it.NextController())
        if (c->Precision() > precision) precision = c->Precision();
    return precision < 0 ? 3 : precision;
}

void MFControllerList::CheckPressures() {
    float low = 0.0f;
    float high = 0.0f;
    // Without limits the counters and bits stay as they are. During a diagnostic test the
    // controllers are still visited, which resets their counters.
    if (env_.pressureLimits && env_.pressureLimits(low, high)) {
        const bool diagnostic = env_.diagnosticActive && env_.diagnosticActive();
        MFCIterator it(this, group::kAll);
        for (MFController* c = it.FirstController(); c; c = it.NextController())
            c->CheckPressure(diagnostic, low, high);
    }
    UpdateWarnings();
}

bool MFControllerList::PressureWarningActive() const {
    const status::AppStatusFlag* f = status::WarningFlag(status::Warning::MfcPress);
    return f && f->IsActive();
}

// The flags are reported to outside "MFCL": their handlers clear bits here
// and may put the instrument into standby.
void MFControllerList::UpdateWarnings() {
    uint32_t combined;
    {
        framework::SemaphoreLock hold(listLock_);
        combined = flowStatus_;
        for (MFController* c : Members<MFController>())
            combined |= c->Status();
    }
    // Every row is reported, including false ones, so that a warning whose cause has gone is
    // withdrawn. If one controller has 0x02 and another 0x04, the combined 0x06 raises both
    // MfcPress and MfcFlow.
    for (const WarningBit& w : kWarningBits)
        if (status::AppStatusFlag* f = status::WarningFlag(w.warning))
            f->SetCondition((combined & w.bit) != 0);
}

void MFControllerList::ClearWarningBit(uint32_t bit) {
    framework::SemaphoreLock hold(listLock_);
    // The bit must go in both places, since UpdateWarnings merges them and would raise the warning
    // again from the one left over.
    flowStatus_ &= ~bit;
    for (MFController* c : Members<MFController>())
        c->ClearStatus(bit);
}

uint32_t MFControllerList::FlowStatus() const {
    framework::SemaphoreLock hold(listLock_);
    return flowStatus_;
}

// ---- Zero calibration ----

ZeroCalResult MFControllerList::ZeroCalibrate(ZeroCalKind kind, const DwellWait& wait) {
    if (editLock_.AcquireWait(kEditTimeoutMs) != framework::amx::kOk) return ZeroCalResult::Busy;
    Held edit(editLock_);
    // Tested only once editLock_ is held: a calibration that finished during the wait has
    // restarted the clock, and this call then returns NotDue.
    if (kind == ZeroCalKind::Automatic && !AutoCalibrationDue()) return ZeroCalResult::NotDue;
    // Drops a cancel left over from before this run, which would end the first dwell at once.
    cancel_.Clear(kCancelEvent);
    const bool done = RunZeroCalibration(kind, wait);
    UpdateWarnings();
    return done ? ZeroCalResult::Done : ZeroCalResult::Cancelled;
}

void MFControllerList::CancelZeroCalibration() {
    // Only signals. The run notices it in a dwell, so a cancel after the second dwell has no
    // effect, and a caller-supplied wait has to watch for cancelling by itself.
    cancel_.Set(kCancelEvent);
}

bool MFControllerList::Dwell(const DwellWait& wait, int ms) {
    if (wait) return wait(ms);
    // A timeout is the good outcome here: the full time passed and nobody set the cancel event.
    return cancel_.Wait(kCancelEvent, false, ms) == framework::amx::kTimeout &&
           framework::kernel::IsRunning();
}

// Flow at full scale, then none, each for the dwell, with the inlet
// closed; then every flow signal is checked against the limit. A dwell cut
// short leaves everything as it was.
bool MFControllerList::RunZeroCalibration(ZeroCalKind kind, const DwellWait& wait) {
    int dwellMs;
    float limitPercent;
    {
        // Copied so that the lock is not held through the dwells; settings changed meanwhile apply
        // to the next run.
        framework::SemaphoreLock hold(listLock_);
        dwellMs = autoCalDwell_ * 1000;
        limitPercent = autoCalLimit_;
    }
    io::DigOutChannel* valve = env_.inputValve;
    if (valve) {
        // The closed state is set before source 1 is selected, so the switch does not act on an
        // older state.
        valve->setState(false, 1, false);
        valve->selectSource(1);
    }
    FullScale(group::kAll);
    bool ok = Dwell(wait, dwellMs);
    // Runs even when the first dwell was cut short, so nothing stays at full scale. Earlier
    // set-points are not restored: after any run, flow has to be requested anew.
    Off(group::kAll);
    ok = ok && Dwell(wait, dwellMs);
    if (ok) {
        MFCIterator it(this, group::kAll);
        for (MFController* c = it.FirstController(); c; c = it.NextController())
            CheckZero(*c, limitPercent);
    }
    // Given back on the cancelled path too, and only after the zero readings are finished.
    if (valve) valve->selectSource(0);
    if (!ok) return false;

    bool anyPassed = false;
    MFCIterator it(this, group::kAll);
    for (MFController* c = it.FirstController(); c; c = it.NextController()) {
        if ((c->Status() & MFController::kZeroFailed) == 0) {
            anyPassed = true;
        } else if (kind == ZeroCalKind::Manual && env_.show) {
            framework::EString text;
            framework::FormatText(text, ids::text::kCalFailed, 0, c->PrimaryName(),
                                  c->FailedZeroMv());
            env_.show(text, kCalFailedSeconds);
        }
    }
    // One pass is enough to store, because controllers that failed still hold their previous
    // offset. Store is called without listLock_, since it shows a message and writes to the file
    // system.
    if (anyPassed && fs_) Store(*fs_, kind == ZeroCalKind::Manual);
    framework::SemaphoreLock hold(listLock_);
    // A manual run or one in which all failed also restarts the period; a stopped clock stays
    // stopped, as running means enabled.
    if (autoCal_.IsRunning()) autoCal_.Start();
    return true;
}

void MFControllerList::CheckZero(MFController& c, float limitPercent) {
    // A 5000 mV drive and a 2 % limit allow about 100 mV either way: an average of -80 mV passes,
    // 120 mV fails.
    const float limit = std::fabs(c.DriveFullScaleMv() * limitPercent * 0.01f);
    float sum = 0.0f;
    // Uses the raw signal without the old sensor offset, so the average is the complete new offset
    // and not a correction to add.
    for (int i = 0; i < kZeroReadings; ++i)
        sum += c.FlowSignalMv();
    const float average = sum / static_cast<float>(kZeroReadings);
    // A NaN average fails the comparison and so counts as a failed zero.
    c.ApplyZero(average, std::fabs(average) <= limit);
}

bool MFControllerList::AutoCalibrationDue() const {
    framework::SemaphoreLock hold(listLock_);
    return autoCal_.IsRunning() && autoCal_.Minutes() >= autoCalPeriod_;
}

bool MFControllerList::AutoCalEnabled() const {
    framework::SemaphoreLock hold(listLock_);
    return autoCal_.IsRunning();
}

void MFControllerList::SetAutoCalEnabled(bool on) {
    framework::SemaphoreLock hold(listLock_);
    // Enabling twice does not restart a running period; RestartAutoCalClock is there for that.
    if (on && !autoCal_.IsRunning()) autoCal_.Start();
    if (!on) autoCal_.Stop();
}

void MFControllerList::RestartAutoCalClock() {
    framework::SemaphoreLock hold(listLock_);
    if (autoCal_.IsRunning()) autoCal_.Start();
}

float MFControllerList::AutoCalPeriodMinutes() const {
    framework::SemaphoreLock hold(listLock_);
    return autoCalPeriod_;
}

int MFControllerList::AutoCalDwellSeconds() const {
    framework::SemaphoreLock hold(listLock_);
    return autoCalDwell_;
}

float MFControllerList::AutoCalLimitPercent() const {
    framework::SemaphoreLock hold(listLock_);
    return autoCalLimit_;
}

bool MFControllerList::SetAutoCalPeriodMinutes(float minutes) {
    // Written as a negated range so that NaN is refused too. The upper end, 10080 minutes, is
    // seven days; a refused value changes nothing.
    if (!(minutes >= 1.0f && minutes <= 10080.0f)) return false;
    framework::SemaphoreLock hold(listLock_);
    autoCalPeriod_ = minutes;
    return true;
}

bool MFControllerList::SetAutoCalDwellSeconds(int seconds) {
    if (seconds < 1 || seconds > 120) return false;
    framework::SemaphoreLock hold(listLock_);
    autoCalDwell_ = seconds;
    return true;
}

bool MFControllerList::SetAutoCalLimitPercent(float percent) {
    if (!(percent >= 1.0f && percent <= 10.0f)) return false;
    framework::SemaphoreLock hold(listLock_);
    autoCalLimit_ = percent;
    return true;
}

// ---- The stored properties ----

framework::EString MFControllerList::RecordName() const {
    // The name depends on the members' checksum and the version, so a changed layout in StoreTo
    // needs a new kRecordVersion to keep older records from being read with it.
    return storage::KeyedRecordName("CONFIG", "MFC", MemberIdChecksum(),
                                    static_cast<uint16_t>(kRecordVersion));
}

void MFControllerList::StoreTo(framework::Archive& archive) {
    // Held throughout, so the record shows settings and controllers at a single moment.
    framework::SemaphoreLock hold(listLock_);
    archive.WriteU8(autoCal_.IsRunning() ? 1 : 0);
    archive.WriteFloat(autoCalPeriod_);
    archive.WriteU16(static_cast<uint16_t>(autoCalDwell_));
    archive.WriteFloat(autoCalLimit_);
    framework::RootObjectList::Serialize(archive);
}

// Settings outside their edit ranges keep the current ones; the list's
// class id is read and skipped, and only as many controllers are read as
// both the record and the list hold.
void MFControllerList::LoadFrom(framework::Archive& archive) {
    const uint8_t enabled = archive.ReadU8();
    const float period = archive.ReadFloat();
    const int dwell = archive.ReadU16();
    const float limit = archive.ReadFloat();
    // Nothing is applied unless all four settings were read. After this point they stay applied
    // even if the controllers fail to load.
    if (archive.HasError()) return;
    SetAutoCalPeriodMinutes(period);
    SetAutoCalDwellSeconds(dwell);
    SetAutoCalLimitPercent(limit);
    SetAutoCalEnabled(enabled == 1);
    archive.ReadU16();
    const int count = archive.ReadU16();
    if (archive.HasError()) return;
    framework::SemaphoreLock hold(listLock_);
    int i = 0;
    // Matched by position, not by code: with three controllers in the record and four in the list,
    // the first three are loaded and the fourth keeps its values.
    for (MFController* c : Members<MFController>()) {
        if (i++ >= count) break;
        c->Serialize(archive);
        // After an error the archive's position no longer fits a controller's start, so the rest
        // are not tried; those already read keep their loaded values.
        if (archive.HasError()) break;
    }
}

bool MFControllerList::Load(storage::FileSystem& fs) {
    storage::ConfigRecord record(fs, RecordName());
    return record.Load([this](storage::SerialArchive& a) { LoadFrom(a); }) == 0;
}

bool MFControllerList::Store(storage::FileSystem& fs, bool announce) {
    // The message is shown before the save starts, so it does not tell whether the save worked;
    // the return value does.
    if (announce && env_.show)
        env_.show(framework::LookupText(ids::text::kStoringMfc, 0), kStoringSeconds);
    storage::ConfigRecord record(fs, RecordName());
    return record.Save([this](storage::SerialArchive& a) { StoreTo(a); }) == 0;
}

} // namespace flow
