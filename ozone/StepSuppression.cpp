/*
 * Turns alternating reference and measure readings into concentrations through a state machine.
 * AddSample passes each reading to Reference or Measure: states 0, 2, 4 and 6 wait for a
 * reference, 1, 3 and 5 for a measure, and a reading of the wrong kind returns to 0. A jump in the
 * reference starts a new pair, while a jump in the measure is held until the next one confirms or
 * refutes it. Reference judgements alone feed the counter behind the lamp warning and the
 * power-cycle request. The class takes no lock, so callers must serialise access.
 */
#include "ozone/StepSuppression.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ozone {

namespace {

constexpr float kNaN = NAN;

void PutBytes(uint8_t*& out, const void* v, size_t n) {
    // Little-endian on every host this runs on; the record is byte for byte.
    std::memcpy(out, v, n);
    out += n;
}

// Copies byte by byte because the fields lie unaligned in the record, then moves the caller's
// pointer on, so fields must be read in stored order.
template <typename T> T Get(const uint8_t*& in) {
    T v;
    std::memcpy(&v, in, sizeof v);
    in += sizeof v;
    return v;
}

// NaN fails both comparisons, so non-finite values are refused without a separate test.
bool Percent(float v) {
    return v >= 0.0f && v <= 100.0f;
}

float Mean(float a, float b) {
    return (a + b) * 0.5f;
}

} // namespace

// Writes 1 + 4 + 2 + 4 + 4 = 15 bytes, so out must have room for kRecordBytes. FromBytes reads the
// same order.
void StepConfig::ToBytes(uint8_t* out) const {
    const uint8_t on = enabled ? 1 : 0;
    PutBytes(out, &on, 1);
    PutBytes(out, &thresholdPct, 4);
    PutBytes(out, &warningSamples, 2);
    PutBytes(out, &warningPct, 4);
    PutBytes(out, &powerOffPct, 4);
}

bool StepConfig::FromBytes(const uint8_t* data, size_t size) {
    if (!data || size != kRecordBytes) return false;
    StepConfig c;
    c.enabled = Get<uint8_t>(data) != 0;
    c.thresholdPct = Get<float>(data);
    c.warningSamples = Get<uint16_t>(data);
    c.warningPct = Get<float>(data);
    c.powerOffPct = Get<float>(data);
    if (!Percent(c.thresholdPct) || !Percent(c.warningPct) || !Percent(c.powerOffPct) ||
        c.warningSamples < 1 || c.warningSamples > kMaxWarningSamples)
        return false;
    *this = c;
    return true;
}

StepSuppression::StepSuppression(Concentration concentration, Sink sink)
    : concentration_(std::move(concentration)), sink_(std::move(sink)),
      counter_(std::make_unique<control::EMovingCounter>(config_.warningSamples)), r_(kNaN),
      m_(kNaN), m2_(kNaN), c1_(kNaN), c2_(kNaN) {}

void StepSuppression::SetConfig(const StepConfig& config) {
    const bool resize = config.warningSamples != config_.warningSamples;
    config_ = config;
    // The new counter starts empty, so warning and power-cycle request stay off until it has
    // filled again.
    if (resize) counter_ = std::make_unique<control::EMovingCounter>(config_.warningSamples);
    if (!config_.enabled) holding_ = false;
}

void StepSuppression::ClearStatistics() {
    counter_->Reset();
}

float StepSuppression::RearmPct() const {
    // Five points below the power-off level, but at least 1: 25 gives 20, and 4 gives 1 instead of
    // -1, which no percentage could fall below.
    return std::max(config_.powerOffPct - 5.0f, 1.0f);
}

float StepSuppression::StepPercent() const {
    const int n = counter_->Filled();
    return n > 0 ? static_cast<float>(counter_->TrueCount()) * 100.0f / static_cast<float>(n)
                 : 0.0f;
}

bool StepSuppression::LampUnstable() const {
    return config_.enabled && counter_->Filled() >= counter_->Size() &&
           StepPercent() > config_.warningPct;
}

bool StepSuppression::PowerCycleRequested() const {
    // Strictly above the limit: with 600 evaluations and 25 percent, 150 steps are not enough and
    // 151 are.
    return config_.enabled && armed_ && counter_->Filled() >= counter_->Size() &&
           StepPercent() > config_.powerOffPct;
}

void StepSuppression::RestartStartup(uint64_t nowMs) {
    startupMs_ = nowMs;
}

bool StepSuppression::Ready(uint64_t nowMs) const {
    return config_.enabled && nowMs - startupMs_ >= kStartupMs;
}

bool StepSuppression::Step(float a, float b) const {
    if (std::isnan(a) || std::isnan(b) || a == 0.0f) return false;
    // Relative to the earlier reading: 4000 to 4001 is 0.025 percent, a step at a threshold of
    // 0.02, while 4000 to 4000.5 is not.
    return std::fabs((b - a) / a) * 100.0f >= config_.thresholdPct;
}

// A failed concentration is not published: the latest value and the
// filter keep what they had.
void StepSuppression::Publish(float c) {
    if (!std::isnan(c) && sink_.publish) sink_.publish(c);
}

void StepSuppression::AddToFilter(float c) {
    if (!std::isnan(c) && sink_.addToFilter) sink_.addToFilter(c);
}

void StepSuppression::Evaluated(bool wasStep) {
    counter_->Add(wasStep);
    // Judged only on a full counter, so a few quiet readings after a reset cannot re-arm the
    // request.
    if (counter_->Filled() >= counter_->Size() && StepPercent() < RearmPct()) armed_ = true;
}

void StepSuppression::Reference(float v, uint64_t nowMs) {
    switch (state_) {
    case 0:
        r_ = v;
        state_ = 1;
        break;
    case 2:
    case 4:
        // After a reference jump the old measure no longer has a matching reference, so nothing is
        // published and state 1 waits for a new one.
        if (Ready(nowMs) && Step(r_, v)) {
            r_ = v;
            Evaluated(true);
            state_ = 1;
        } else {
            Publish(concentration_(Mean(r_, v), m_));
            r_ = v;
            Evaluated(false);
            state_ = 3;
        }
        break;
    case 6:
        if (Ready(nowMs) && Step(r_, v)) {
            r_ = v;
            Evaluated(true);
            state_ = 1;
        } else {
            c2_ = concentration_(Mean(r_, v), m2_);
            r_ = v;
            Evaluated(false);
            state_ = 5;
        }
        break;
    default:
        state_ = 0; // out of sequence: dropped
        break;
    }
}

void StepSuppression::Measure(float v, uint64_t nowMs) {
    switch (state_) {
    case 1:
        holding_ = true;
        m_ = v;
        state_ = 2;
        break;
    case 3:
        holding_ = false;
        if (Ready(nowMs) && Step(m_, v)) {
            c1_ = concentration_(r_, Mean(m_, v));
            m2_ = v;
            state_ = 6;
        } else {
            Publish(concentration_(r_, Mean(m_, v)));
            m_ = v;
            state_ = 4;
        }
        break;
    case 5:
        // With m_ at 3000 and m2_ at 3010, a new 3000 is a spike; a new 3010 confirms the change,
        // and c1_ and c2_ reach the filter late.
        if (Ready(nowMs) && Step(m2_, v) && !Step(m_, v)) {
            m_ = v; // the jump was a spike: the held values are discarded
            state_ = 2;
        } else {
            AddToFilter(c1_);
            AddToFilter(c2_);
            Publish(concentration_(r_, Mean(m2_, v)));
            m_ = v;
            state_ = 4;
        }
        break;
    default:
        state_ = 0;
        break;
    }
}

void StepSuppression::AddSample(float value, bool isReference, uint64_t nowMs) {
    if (isReference)
        Reference(value, nowMs);
    else
        Measure(value, nowMs);
}

} // namespace ozone
