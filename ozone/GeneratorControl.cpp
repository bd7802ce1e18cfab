/*
 * Runs the ozone lamp as a state machine fed with commands. Handle picks the next state, lets
 * Leave finish a running feedback mode and has Enter set up the new one. Const and Fixed set the
 * drive once, while Ref and Bench pass each tick's readings to the feedback loop and store the
 * points it finds stable. Every drive goes through SetDrive, which also strikes or darkens the
 * lamp. The drive table is shared, so it is used under its lock.
 */
#include "ozone/GeneratorControl.h"

#include "framework/AMXSemaphore.h"

#include <algorithm>
#include <cmath>

namespace ozone {

namespace {

// Rounds to whole milliseconds, 0.25 giving 250. Zero, negative and NaN settings fall back to one
// second.
uint32_t Ms(float seconds) {
    return seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f + 0.5f) : 1000u;
}

} // namespace

GeneratorCommand GenerateRequest(float ozonePpb, float totalFlowLpm, GenMode mode,
                                 float minConcPpb) {
    // The negated comparison also catches a NaN concentration. Such requests, and those below the
    // minimum, become a fixed drive of 0, which darkens the lamp.
    if (!(ozonePpb >= minConcPpb) || !std::isfinite(totalFlowLpm))
        return GeneratorCommand{command::kFixedDrive, 0, 0.0f, 0.0f};
    return GeneratorCommand{command::kGenerate, static_cast<uint16_t>(mode), ozonePpb,
                            totalFlowLpm};
}

GeneratorCommand StandbyRequest(float defDriveMv) {
    return GeneratorCommand{command::kFixedDrive, 0, defDriveMv, 0.0f};
}

GeneratorControl::GeneratorControl(GeneratorIO& io, DriveTable& table,
                                   framework::AMXSemaphore& tableLock)
    : io_(io), table_(table), tableLock_(tableLock) {}

void GeneratorControl::SetFitted(bool generator, bool referenceDetector, bool photometer) {
    fitted_ = generator;
    reference_ = referenceDetector;
    photometer_ = photometer;
}

// Enters Idle directly, without Leave, as no feedback mode is running yet that would need
// finishing.
void GeneratorControl::Begin(uint64_t nowMs) {
    Enter(State::Idle, GeneratorCommand{}, nowMs);
}

// Hands out the command that broke off an ignition, once. The task has to ask for it after
// handling a command, or the newer request is lost.
bool GeneratorControl::TakeHeld(GeneratorCommand& command) {
    if (!hasHeld_) return false;
    command = held_;
    hasHeld_ = false;
    return true;
}

void GeneratorControl::LampDark() {
    io_.SetDriveMv(0.0f);
    io_.SetLampStatus(false);
    lit_ = false;
}

// With the reference detector the drive ramps up from d until the detector
// sees the lamp; without it the lamp is struck at 2500 mV. A new command
// ends the ramp, dark, and is kept for the task to handle next.
bool GeneratorControl::Ignite(float driveMv) {
    const float fullScale = io_.DriveFullScaleMv();
    if (reference_) {
        io_.WaitMs(kIgnitionWaitMs);
        // The dark level: ignition is judged by the rise above it, not by the absolute reading.
        const float r0 = io_.ReferenceMv();
        for (float x = driveMv;; x += kIgnitionStepMv) {
            io_.SetDriveMv(std::min(x, fullScale));
            io_.WaitMs(kIgnitionWaitMs);
            GeneratorCommand next;
            if (io_.TakeForeignCommand(next)) {
                held_ = next;
                hasHeld_ = true;
                io_.SetDriveMv(0.0f);
                return false;
            }
            // Reaching full scale also ends the ramp, so it cannot run forever when the detector
            // sees no rise.
            if (io_.ReferenceMv() - r0 >= kIgnitionRiseMv || x >= fullScale) break;
        }
    } else {
        io_.SetDriveMv(kDirectLightMv);
        io_.WaitMs(kLightWaitMs);
    }
    // The striking drive was only for ignition; the lamp now goes to the drive asked for.
    io_.SetDriveMv(driveMv);
    io_.SetLampStatus(true);
    lit_ = true;
    return true;
}

// Sorts the drive into three bands: off (NaN included), high enough to light the lamp by itself,
// and in between, where a dark lamp must be ignited first. Returns false only when a new command
// broke off the ignition.
bool GeneratorControl::SetDrive(float driveMv) {
    if (std::isnan(driveMv) || driveMv <= kLampOffMv) {
        if (lit_) LampDark();
        lit_ = false;
        return true;
    }
    if (driveMv >= kDirectLightMv) {
        io_.SetDriveMv(std::min(driveMv, io_.DriveFullScaleMv()));
        if (!lit_) {
            io_.SetLampStatus(true);
            lit_ = true;
            io_.WaitMs(kLightWaitMs);
        }
        return true;
    }
    if (lit_) {
        io_.SetDriveMv(driveMv);
        return true;
    }
    return Ignite(driveMv);
}

// A lookup can reorder the learned list, so it needs the lock like a write, and the new order is
// saved at once.
DriveLookup GeneratorControl::Lookup(float ppb, float flowLpm) {
    framework::SemaphoreLock lock(tableLock_);
    bool moved = false;
    const DriveLookup r = table_.Lookup(ppb, flowLpm, io_.Settings().cacheResolPpb, &moved);
    if (moved) io_.SaveTable(table_);
    return r;
}

int GeneratorControl::Store(const DriveLookup& point) {
    framework::SemaphoreLock lock(tableLock_);
    const int index = table_.Store(point);
    io_.SaveTable(table_);
    return index;
}

void GeneratorControl::BeginFeedback(bool bench, const GeneratorCommand& command, uint64_t nowMs) {
    const GeneratorSettings s = io_.Settings();
    io_.SetAdjusting(true);
    io_.PhotoLamp(true);
    const DriveLookup start = Lookup(command.value1, command.value2);
    FeedbackParams p;
    p.bench = bench;
    p.targetPpb = command.value1;
    p.flowLpm = command.value2;
    p.driveStabilMv = s.driveStabilMv;
    p.cacheResolPpb = s.cacheResolPpb;
    // Concentration errors become key units through the same 0.2 x flow as in the table key. At 2
    // LPM the scale is 0.4, so a bench integral setting of 0.1 acts as 0.04. The reference gains
    // work on millivolts and stay unscaled.
    const float scale = 0.2f * command.value2;
    p.ki = bench ? s.benchInteg * scale : s.refInteg;
    p.kd = bench ? s.benchDeriv * scale : s.refDeriv;
    p.filterSize = bench ? s.benchFilterSize : s.refFilterSize;
    // The loop must have its starting point and the lamp its drive before ticks are started.
    feedback_.Begin(start, p, nowMs);
    SetDrive(start.driveMv);
    if (bench)
        io_.StartTicks(Ms(s.benchDelayS), Ms(s.benchFreqS));
    else
        io_.StartTicks(Ms(s.refDelayS), Ms(s.refFreqS));
}

void GeneratorControl::Tick(uint64_t nowMs) {
    const bool bench = state_ == State::Bench;
    FeedbackInputs in;
    if (bench) {
        in.measurement = io_.LatestPpb();
        in.reportedPpb = io_.ReportedPpb();
        in.referenceMv = io_.ReferenceMv();
    } else {
        in.measurement = io_.ReferenceMv();
        // Written as a negation so that a NaN reading is reported as low too.
        io_.ReportReferenceLow(!(in.measurement >= kReferenceLowMv));
    }
    const FeedbackStep step = feedback_.Tick(in, nowMs);
    // Without a usable measurement the drive stays where it is.
    if (!step.acted) return;
    SetDrive(step.driveMv);
    // Handing the new index back makes the next store overwrite this same entry instead of pushing
    // another one onto the learned list.
    if (step.store) feedback_.Stored(Store(step.point));
    if (step.stable) io_.SetAdjusting(false);
}

// Must run before Enter, while state_ still names the mode being left. A stable point that was
// waiting for the learning interval is stored now, as it would otherwise be lost.
void GeneratorControl::Leave(uint64_t /*nowMs*/) {
    if (state_ != State::Ref && state_ != State::Bench) return;
    DriveLookup point;
    if (feedback_.TakePending(point)) feedback_.Stored(Store(point));
    if (state_ == State::Ref) io_.ReportReferenceLow(false);
    io_.SetAdjusting(false);
    io_.StopTicks();
}

void GeneratorControl::Enter(State s, const GeneratorCommand& command, uint64_t nowMs) {
    // Set before the work below, because igniting the lamp can take many waits.
    state_ = s;
    switch (s) {
    case State::Off:
        io_.SetAdjusting(false);
        io_.PhotoLamp(false);
        LampDark();
        break;
    // Differs from Off in the photometer's lamp, which stays on here.
    case State::Idle:
        io_.SetAdjusting(false);
        LampDark();
        io_.PhotoLamp(true);
        break;
    case State::Const:
        io_.SetAdjusting(true);
        io_.PhotoLamp(true);
        SetDrive(Lookup(command.value1, command.value2).driveMv);
        io_.SetAdjusting(false);
        break;
    case State::Fixed:
        io_.SetAdjusting(true);
        io_.PhotoLamp(true);
        SetDrive(command.value1);
        io_.SetAdjusting(false);
        break;
    case State::Ref:
    case State::Bench:
        BeginFeedback(s == State::Bench, command, nowMs);
        break;
    }
}

void GeneratorControl::Handle(const GeneratorCommand& c, uint64_t nowMs) {
    if (c.command == command::kTick) {
        // A tick that arrives after its mode has ended is dropped.
        if (state_ == State::Ref || state_ == State::Bench) Tick(nowMs);
        return;
    }
    State next;
    switch (c.command) {
    case command::kLampOff:
        // Repeating Off or Idle does nothing, whereas generate and fixed-drive commands always
        // enter their state again so that new values take effect.
        if (state_ == State::Off) return;
        next = State::Off;
        break;
    case command::kIdle:
        if (state_ == State::Idle) return;
        next = State::Idle;
        break;
    case command::kGenerate:
        // BNCH needs the photometer; without one it runs REF.
        next = c.mode == static_cast<uint16_t>(GenMode::Ref) ? State::Ref
               : c.mode == static_cast<uint16_t>(GenMode::Bench)
                   ? (photometer_ ? State::Bench : State::Ref)
                   : State::Const;
        break;
    case command::kFixedDrive:
        next = State::Fixed;
        break;
    default:
        return;
    }
    Leave(nowMs);
    // Without a generator every request but Off ends in Idle, with the generator lamp dark.
    if (!fitted_ && next != State::Off) next = State::Idle;
    Enter(next, c, nowMs);
}

} // namespace ozone
