// FIXME: the filter and controller bodies are still to be written.
#include "control/EAdaptiveMAFilter.h"
#include "control/EMAFilter.h"
#include "control/EMovingCounter.h"
#include "control/ESDFilter.h"
#include "control/PIDLoop.h"
#include "control/TempControllers.h"

#include "framework/AMXMesgExchange.h"
#include "framework/AMXTask.h"
#include "framework/AMXTimer.h"

#include <cmath>

// lastValue_ starts at initialValue, so Value() gives that number from the first call.
EMAFilter::EMAFilter(float initialValue, int capacity, int window, int recomputeInterval)
    : capacity_(capacity), window_(window), invWindow_(1.0f), initialValue_(initialValue),
      lastValue_(initialValue), recomputeInterval_(recomputeInterval) {}
void EMAFilter::Add(float) {}
float EMAFilter::Value() {
    return lastValue_;
}
void EMAFilter::Reset() {}
void EMAFilter::SetWindow(int) {}
// The result is 0 for any count, so a caller must not divide by it unchecked.
float EMAFilter::PairwiseSum(int) {
    return 0.0f;
}
float EMAFilter::PairwiseSquares(int, float) {
    return 0.0f;
}
float EMAFilter::SampleBack(int) const {
    return 0.0f;
}

// Value() returns lastSD_, which starts at initialValue, and not the average held by the base
// class.
ESDFilter::ESDFilter(float initialValue, int capacity, int window, int recomputeInterval)
    : EMAFilter(initialValue, capacity, window, recomputeInterval), factor_(1.0f),
      lastSD_(initialValue) {}
void ESDFilter::Add(float) {}
float ESDFilter::Value() {
    return lastSD_;
}
void ESDFilter::Reset() {}
void ESDFilter::SetWindow(int) {}

// The capacity also serves as the base window and as both adaptive windows: with a capacity of 50,
// all three are 50.
EAdaptiveMAFilter::EAdaptiveMAFilter(float initialValue, int capacity, int recomputeInterval,
                                     EDigitalFilter* prefilter)
    : EMAFilter(initialValue, capacity, capacity, recomputeInterval), prefilter_(prefilter),
      normalWindow_(capacity), shortWindow_(capacity) {}
void EAdaptiveMAFilter::Add(float) {}
void EAdaptiveMAFilter::AddAt(float, uint32_t) {}
void EAdaptiveMAFilter::Reset() {}
void EAdaptiveMAFilter::Configure(int, int, int, float, float, float, uint32_t) {}

EMovingCounter::EMovingCounter(int size) : size_(size) {}
int EMovingCounter::Add(bool) {
    return 0;
}
void EMovingCounter::Reset() {}

PIDLoop::PIDLoop(float sp, float mn, float mx, float p, float i, float d, uint32_t opts)
    : setPoint(sp), outMin(mn), outMax(mx), kp(p), ki(i), kd(d), options(opts) {}
// The reading does not enter the result: this returns the output field, 0 after construction
// unless a caller has written to it.
float PIDLoop::Compute(float) {
    return output;
}

// NaN marks both temperatures as not yet read. Test them with std::isnan, since NaN compares
// unequal even to itself.
ETempController::ETempController(const control::TempControllerSpec& spec)
    : spec_(spec), lastTemp_(NAN), faultTemp_(NAN) {}
// Defaulted here and not in the header, which only forward-declares the mailbox and task types.
// Destroying their unique_ptr members needs the complete types included above.
ETempController::~ETempController() = default;
bool ETempController::Edit(EditContext*, uint32_t) {
    return false;
}
void ETempController::Run(bool) {}
void ETempController::SwitchOn() {}
void ETempController::SwitchOff() {}
void ETempController::SetPointChanged() {}
void ETempController::Lock() const {}
void ETempController::Unlock() const {}
float ETempController::LastTemperature() const {
    return lastTemp_;
}
float ETempController::FaultTemperature() const {
    return faultTemp_;
}
ETempController::State ETempController::CurrentState() const {
    return state_;
}
bool ETempController::HeaterOn() const {
    return heaterOn_;
}
void ETempController::SetCheckEnabled(bool) {}
void ETempController::Begin(uint64_t) {}
void ETempController::HandleMessage(uint16_t, uint64_t) {}
void ETempController::HandleTimeout(uint64_t) {}
// Stay() carries no change of state, so entering a state never leads on to another. OnMessage and
// OnTimeout below answer the same way.
ETempController::Next ETempController::EnterState(State, uint64_t) {
    return Stay();
}
ETempController::Next ETempController::OnMessage(State, uint16_t, uint64_t) {
    return Stay();
}
ETempController::Next ETempController::OnTimeout(State, uint64_t) {
    return Stay();
}
void ETempController::HeaterSwitch(bool, uint64_t) {}
// False is the answer for an unreadable zone, whereas HeaterCheck's true means no fault and
// WarningCheck's false means no warning.
bool ETempController::ReadZone() {
    return false;
}
bool ETempController::HeaterCheck(uint64_t) {
    return true;
}
bool ETempController::WarningCheck() {
    return false;
}
void ETempController::ClearWarning() {}
float ETempController::SetPointValue() const {
    return 0.0f;
}

// Copying vars copies its pointers only, so the variables stay shared with the caller and must
// outlive any use of them.
EPIDTempController::EPIDTempController(const control::TempControllerSpec& spec,
                                       const control::PIDVariables& vars)
    : ETempController(spec), vars_(vars) {}
// Needs the complete AMXTimer type, as the timer is held by unique_ptr and only forward-declared
// in the header.
EPIDTempController::~EPIDTempController() = default;
uint32_t EPIDTempController::OnTimeMs() const {
    return onTimeMs_;
}
uint32_t EPIDTempController::OffTimeMs() const {
    return offTimeMs_;
}
// Returned by value, so changes a caller makes to the copy do not reach the controller.
PIDLoop EPIDTempController::Loop() const {
    return loop_;
}
ETempController::Next EPIDTempController::EnterState(State, uint64_t) {
    return Stay();
}
ETempController::Next EPIDTempController::OnMessage(State, uint16_t, uint64_t) {
    return Stay();
}
ETempController::Next EPIDTempController::OnTimeout(State, uint64_t) {
    return Stay();
}
void EPIDTempController::ArmCycleTimer(uint32_t) {}
void EPIDTempController::StopCycleTimer() {}

namespace control {
TempControllerSpec ZoneSpec(Zone, std::function<float()> readTemperature) {
    TempControllerSpec s;
    // The callable was taken by value, so moving it on saves a second copy.
    s.readTemperature = std::move(readTemperature);
    return s;
}
PIDVariables ZonePIDVariables(Zone) {
    // The empty braces leave all the pointers at their nullptr defaults, so a reader must test
    // each one before using it.
    return {};
}
// The result is null for any spec, so callers must test it before use. The same holds for the two
// factories below.
std::unique_ptr<ETempController> CreateOnOffController(const TempControllerSpec&) {
    return nullptr;
}
std::unique_ptr<EPIDTempController> CreatePIDController(const TempControllerSpec&,
                                                        const PIDVariables&) {
    return nullptr;
}
std::unique_ptr<ETempController> CreateZoneController(Zone, std::function<float()>) {
    return nullptr;
}
} // namespace control
