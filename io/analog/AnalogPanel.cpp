// The front-panel parts of the analog configuration: the outputs adjusted
// by hand against an external meter, and the D/A test pattern.
#include "io/analog/AnalogConfig.h"

#include "framework/AMXSemaphore.h"
#include "framework/Format.h"
#include "framework/FrontPanel.h"
#include "framework/LinearScale.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/channels/AppAnalogChannels.h"
#include "io/channels/IOChannel.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace io {

namespace analog {
namespace {

namespace text = ::ids::text;

constexpr float kSpanFraction = 0.9f;
constexpr int kRedrawMs = 1000;
// The step keys, left to right: +100, +10, +1, -1, -10, -100 counts.
constexpr int kStepCounts[] = {100, 10, 1, -1, -10, -100};
constexpr uint16_t kStepLabels[] = {text::kUp100, text::kUp10,   text::kUp,
                                    text::kDown,  text::kDown10, text::kDown100};
// The current output's adjustment: slope and offset it may take.
constexpr float kMinAdjustSlope = 0.05f;
constexpr float kMaxAdjustSlope = 10.0f;
constexpr float kMaxAdjustOffset = 5000.0f;
// The test pattern: a step every fifth second, 20 % at a time.
constexpr int kPatternTicks = 5;
constexpr int kPatternStep = 20;
constexpr int kPatternTop = 100;

// Millivolts of one count of the output's base scale.
float MillivoltsPerCount(const AnalogOutputChannel& output) {
    const float counts = output.CountsHigh() - output.CountsLow();
    return counts > 0.0f ? (output.HighLimit() - output.UnitsLow()) / counts : 1.0f;
}

struct Point {
    uint16_t format; // "%S VOLT-Z: %0.0f mV" and the like
    float shown;     // the millivolts the line shows (a target or the value)
};

// One point adjusted with the six step keys until ENTR (true; offered
// while `canEnter` holds) or EXIT and the end of the activity (false).
// `command` puts each new value on the output.
bool AdjustPoint(framework::panel::Services& p, const AnalogOutputChannel& output, float& value,
                 const std::function<framework::EString(float value)>& line,
                 const std::function<void(float value)>& command,
                 const std::function<bool(float value)>& canEnter) {
    const float step = MillivoltsPerCount(output);
    for (int key = 0; key < 6; ++key)
        p.SetLabelText(key, kStepLabels[key]);
    p.SetLabelText(framework::panel::kExitKey, text::kExit);
    command(value);
    for (;;) {
        const bool enter = canEnter(value);
        if (enter)
            p.SetLabelText(framework::panel::kEnterKey, text::kEnter);
        else
            p.ClearLabels(framework::panel::kEnterKey, framework::panel::kEnterKey);
        p.ShowLine(line(value));
        const int key = p.WaitKey(kRedrawMs);
        if (key == framework::panel::kEnded || key == framework::panel::kExitKey) return false;
        if (key == framework::panel::kEnterKey && enter) return true;
        if (key < 0 || key >= 6) continue;
        value = std::clamp(value + static_cast<float>(kStepCounts[key]) * step, output.UnitsLow(),
                           output.HighLimit());
        command(value);
    }
}

} // namespace

void OutputFraction(AnalogOutputChannel& output, float fraction) {
    const framework::LinearScale adjust = output.OutputAdjustment();
    output.setValue(adjust.Apply(fraction * output.FullScale()), 1, Force::Yes, Calibrated::Yes);
    output.selectSource(1);
}

// Zero (0 mV) then span (90 % of full scale), each commanded uncalibrated
// and moved until the meter shows the target; the calibration then maps
// each target to the value that produced it. ENTR only while both values
// stay within the D/A limits of their targets.
bool AnalogConfig::ManualVoltage(AnalogOutputChannel& output) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const float fullScale = output.FullScale();
    if (!(fullScale > 0.0f)) return false;
    const DASettings s = DaSettings();
    const float targets[2] = {0.0f, kSpanFraction * fullScale};
    float values[2] = {targets[0], targets[1]};
    const uint16_t formats[2] = {text::kVoltZero, text::kVoltSpan};
    auto within = [&] {
        return std::fabs(values[0] - targets[0]) / fullScale * 100.0f <= s.offsetLimit &&
               std::fabs(values[1] - targets[1]) / fullScale * 100.0f <= s.slopeLimit;
    };
    for (int i = 0; i < 2; ++i) {
        const framework::EString format = framework::LookupText(formats[i], 0);
        const float target = targets[i];
        const bool entered = AdjustPoint(
            *p, output, values[i],
            [&](float) {
                return framework::FormatString(format.c_str(), output.PrimaryName(), target);
            },
            [&](float v) {
                output.setValue(v, 1, Force::Yes, Calibrated::No);
                output.selectSource(1);
            },
            [&](float) { return within(); });
        if (!entered) return false;
    }
    framework::LinearScale scale;
    if (!scale.SetFromPoints(targets[0], values[0], targets[1], values[1])) return false;
    SetOutputCalibration(output, scale);
    return true;
}

// Zero and full scale of the current loop, commanded calibrated and moved
// until the loop's meter agrees; the scale through (0, zero value) and
// (full scale, span value) becomes the output adjustment.
bool AnalogConfig::ManualCurrent(AnalogOutputChannel& output) {
    framework::panel::Services* p = framework::panel::Get();
    if (!p) return false;
    const float fullScale = output.FullScale();
    if (!(fullScale > 0.0f)) return false;
    const framework::LinearScale before = output.OutputAdjustment();
    float values[2] = {before.Apply(0.0f), before.Apply(fullScale)};
    const uint16_t formats[2] = {text::kCurrentZero, text::kCurrentSpan};
    auto adjustment = [&](framework::LinearScale& scale) {
        const float slope = (values[1] - values[0]) / fullScale;
        return slope >= kMinAdjustSlope && slope <= kMaxAdjustSlope &&
               std::fabs(values[0]) <= kMaxAdjustOffset && scale.Set(slope, values[0]);
    };
    for (int i = 0; i < 2; ++i) {
        const framework::EString format = framework::LookupText(formats[i], 0);
        const bool entered = AdjustPoint(
            *p, output, values[i],
            [&](float v) {
                return framework::FormatString(format.c_str(), output.PrimaryName(), v);
            },
            [&](float v) {
                output.setValue(v, 1, Force::Yes, Calibrated::Yes);
                output.selectSource(1);
            },
            [&](float) {
                framework::LinearScale scale;
                return adjustment(scale);
            });
        if (!entered) return false;
    }
    framework::LinearScale scale;
    if (!adjustment(scale)) return false;
    output.SetOutputAdjustment(scale); // under the channel's lock
    return true;
}

// ---------------------------------------------------------------------------
// The D/A test pattern

bool AnalogConfig::RunTestPattern() {
    framework::panel::Services* p = framework::panel::Get();
    if (!p || !TakeCalibrationLock()) return false;
    std::vector<AnalogOutputChannel*> tested;
    for (AnalogOutputChannel* output : channels_.outputs)
        if (output->GetFlags() & flags::kTestPattern) tested.push_back(output);
    auto setAll = [&](int percent) {
        for (AnalogOutputChannel* output : tested)
            OutputFraction(*output, static_cast<float>(percent) / 100.0f);
    };
    int step = 0, ticks = 0;
    bool paused = false;
    setAll(step);
    p->ClearLabels(1, framework::panel::kEnterKey);
    p->SetLabelText(framework::panel::kExitKey, text::kExit);
    for (;;) {
        const uint16_t label = !paused              ? text::kPatternStep
                               : step < kPatternTop ? text::kPatternPaused
                                                    : text::kPatternPausedFull;
        p->SetLabel(0, framework::FormatString(framework::LookupText(label, 0).c_str(), step));
        const int key = p->WaitKey(kRedrawMs);
        if (key == framework::panel::kEnded || key == framework::panel::kExitKey) break;
        if (key == 0) {
            paused = !paused;
            ticks = 0; // resuming counts five seconds afresh
        } else if (key == framework::panel::kNoKey && !paused && ++ticks >= kPatternTicks) {
            ticks = 0;
            step = step >= kPatternTop ? 0 : step + kPatternStep;
            setAll(step);
        }
    }
    for (AnalogOutputChannel* output : tested)
        output->selectSource(0);
    GiveCalibrationLock();
    return true;
}

} // namespace analog

} // namespace io
