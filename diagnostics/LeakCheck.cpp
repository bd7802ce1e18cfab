/*
 * Runs a timed pressure-hold test as a polled state machine: begin sets the valves and the start
 * time, and each later Step takes one reading and may move the phase. Nothing here waits, so the
 * caller keeps calling Step until Finished. A verdict or Abort leaves the valves as they are;
 * Restore must follow.
 */
#include "diagnostics/LeakCheck.h"

#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"

namespace diagnostics {
namespace {

namespace text = ::ids::text;

} // namespace

void LeakCheck::GetValve(const char* name, bool on) {
    if (plant_.setValve) plant_.setValve(name, on);
}

void LeakCheck::begin(uint64_t nowMs) {
    startMs_ = nowMs;
    phase_ = Phase::Pressurising;
    GetValve("PURGE_VALVE", true);
    GetValve("INPUT_VALVE", true);
    GetValve("OUTPUT_VALVE_B", false);
    GetValve("VENT_VALVE", true);
    if (plant_.diluent) plant_.diluent(true);
}

LeakCheck::Phase LeakCheck::Step(uint64_t nowMs) {
    if (Finished()) return phase_;
    minutes_ = static_cast<float>(nowMs - startMs_) / 60000.0f;
    // The raw reading is kept for the texts, while the limits below use the cleaned copy.
    last_ = plant_.pressure ? plant_.pressure() : 0.0f;
    // A missing reading counts as no pressure: the check fails, never passes.
    const float p = last_ == last_ ? last_ : 0.0f;
    if (phase_ == Phase::Pressurising && minutes_ >= kPressurisingMinutes) {
        if (p < kMinimumPsig) return phase_ = Phase::Failed;
        GetValve("INPUT_VALVE", false);
        held_ = p;
        // One call makes at most one transition: a first Step at seven minutes only starts the
        // hold, and the next call gives the verdict.
        phase_ = Phase::Holding;
    } else if (phase_ == Phase::Holding && minutes_ >= kTotalMinutes) {
        // Held at 30 PSIG, a final 25 passes and 24.9 fails; a rise gives a negative drop and
        // passes.
        phase_ = held_ - p <= kAllowedDropPsig ? Phase::Passed : Phase::Failed;
    }
    return phase_;
}

void LeakCheck::Restore() {
    GetValve("PURGE_VALVE", false);
    GetValve("INPUT_VALVE", true);
    GetValve("VENT_VALVE", false);
    if (plant_.diluent) plant_.diluent(false);
}

framework::EString LeakCheck::ProgressText() const {
    return framework::FormatString(framework::LookupText(text::kProgress, 0).c_str(), last_,
                                   minutes_ * 100.0f / kTotalMinutes);
}

framework::EString LeakCheck::ResultText() const {
    const uint16_t id = phase_ == Phase::Passed   ? text::kPassed
                        : phase_ == Phase::Failed ? text::kFailed
                                                  : text::kAborted;
    return framework::FormatString(framework::LookupText(id, 0).c_str(), last_);
}

} // namespace diagnostics
