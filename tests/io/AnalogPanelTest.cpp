// The analog outputs on the front panel: the manual voltage calibration
// against a meter, the current loop's adjustment after the automatic part,
// the outputs calibrate-all leaves alone, and the D/A test pattern.
#include "AnalogFuzzEntry.h"
#include "ChannelTestSupport.h"

#include "framework/FrontPanel.h"
#include "framework/LinearScale.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "io/analog/AnalogConfig.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace text = ::ids::text;

// A front panel whose keys come from `next`; labels by text ID ("#id") or text.
class ScriptedPanel : public framework::panel::Services {
public:
    ScriptedPanel() { framework::panel::ServicesSlot().Install(this); }
    ~ScriptedPanel() override { framework::panel::ServicesSlot().Clear(); }

    void SetLabel(int key, const framework::EString& t) override { labels[key] = t.Str(); }
    void SetLabelText(int key, uint16_t id) override { labels[key] = "#" + std::to_string(id); }
    void ClearLabels(int first, int last) override {
        for (int k = first; k <= last; ++k)
            labels[k].clear();
    }
    void ShowLine(const framework::EString& t) override { lines.push_back(t.Str()); }
    int WaitKey(int) override { return next ? next() : framework::panel::kEnded; }
    void Beep() override {}
    bool EditNumber(float& value, float low, float high, const framework::EString&,
                    const framework::EString&, int) override {
        if (!(number >= low && number <= high)) return false;
        value = number;
        return true;
    }
    bool EditInteger(int32_t&, int32_t, int32_t, const framework::EString&,
                     const framework::EString&) override {
        return false;
    }
    bool EditText(framework::EString&, const framework::EString&, int,
                  const framework::EString&) override {
        return false;
    }
    bool EditOnOff(bool&, const framework::EString&, const framework::EString&,
                   const framework::EString&) override {
        return false;
    }
    int Confirm(const framework::EString&, bool) override { return 101; }
    int ShowPrompt(const framework::EString& t, uint32_t) override {
        lines.push_back(t.Str());
        return 0;
    }
    framework::TextOutput* Console() override { return nullptr; }

    static std::string Id(uint16_t id) { return "#" + std::to_string(id); }

    std::string labels[framework::panel::kKeyCount];
    std::vector<std::string> lines;
    std::function<int()> next;
    float number = NAN; // what a number entry accepts; NaN cancels
};

class AnalogPanel : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock();
    }
    void TearDown() override { platform::ResetClockForTests(); }
    iotest::TextTable texts;
    ScriptedPanel panel;
};

// The operator: steps the output with the six keys until `meter` reads the
// point's target within half a step, then ENTR.
struct Operator {
    ScriptedPanel& panel;
    std::function<float()> meter;
    float targets[2];
    float stepMv;
    int enters = 0;
    int exitAt = -1; // the point at which EXIT is pressed instead
    int presses = 0;

    int operator()() {
        if (++presses > 1000 || enters >= 2) return framework::panel::kEnded;
        if (enters == exitAt) return framework::panel::kExitKey;
        const float error = meter() - targets[enters];
        if (std::fabs(error) <= stepMv / 2.0f) {
            if (panel.labels[framework::panel::kEnterKey] != ScriptedPanel::Id(text::kEnter))
                return -1;
            ++enters;
            return framework::panel::kEnterKey;
        }
        const float steps = std::fabs(error) / stepMv;
        const int size = steps >= 100.0f ? 0 : steps >= 10.0f ? 1 : 2; // 100, 10, 1
        return error < 0.0f ? size : 5 - size;
    }
};

TEST_F(AnalogPanel, ManualVoltageCalibrationAgainstAMeter) {
    for (int exitAt : {-1, 1}) {
        iotest::AnalogBench bench;
        bench.device.dacGain = 1.02f;
        bench.device.dacOffsetMv = 30.0f;
        io::AnalogOutputChannel& out = *bench.output;
        out.SetAutoCalibration(false);
        Operator op{panel,
                    [&] { return bench.device.OutputMillivolts(0); },
                    {0.0f, 4500.0f},
                    5500.0f / 4095.0f * 1.02f};
        op.exitAt = exitAt;
        panel.next = std::ref(op);
        panel.lines.clear();
        const bool done = exitAt < 0;
        EXPECT_EQ(bench.config.autoCalibrate(out, true), done);
        EXPECT_EQ(out.IsCalibrated(), done);
        EXPECT_EQ(out.selectedBank(), 0);
        EXPECT_EQ(panel.labels[0], ScriptedPanel::Id(text::kUp100));
        EXPECT_EQ(panel.labels[5], ScriptedPanel::Id(text::kDown100));
        ASSERT_FALSE(panel.lines.empty());
        EXPECT_EQ(panel.lines.front(), "MFC_DRIVE_1 VOLT-Z: 0 mV");
        EXPECT_EQ(panel.lines.back(), "MFC_DRIVE_1 VOLT-S: 4500 mV");
        if (!done) continue;
        for (float mv : {1000.0f, 4000.0f}) {
            out.setValue(mv, 0, io::Force::Yes, io::Calibrated::Yes);
            EXPECT_NEAR(bench.device.OutputMillivolts(0), mv, 2.0f) << mv;
        }
    }
}

// Not interactive, nothing by hand; interactive, a value out of the D/A
// limits offers no ENTR.
TEST_F(AnalogPanel, ManualVoltageNeedsThePanelAndTheLimits) {
    iotest::AnalogBench bench;
    io::AnalogOutputChannel& out = *bench.output;
    out.SetAutoCalibration(false);
    int waits = 0;
    std::vector<std::string> enter;
    panel.next = [&] {
        enter.push_back(panel.labels[framework::panel::kEnterKey]);
        const int n = ++waits;
        return n == 1  ? 0
               : n < 4 ? framework::panel::kNoKey
                       : framework::panel::kExitKey; // U100 once
    };
    EXPECT_FALSE(bench.config.autoCalibrate(out, false));
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(bench.config.autoCalibrate(out, true));
    ASSERT_GE(enter.size(), 2u);
    EXPECT_EQ(enter[0], ScriptedPanel::Id(text::kEnter)); // at the target
    EXPECT_EQ(enter[1], "");                              // 134 mV off: beyond 2 %
}

// On "CURR" the automatic part runs first; the loop's own error (a receiver
// reading 2 % low with 20 mV offset) is then adjusted by hand and becomes
// the output adjustment.
TEST_F(AnalogPanel, CurrentLoopAdjustedAfterTheAutomaticPart) {
    iotest::AnalogBench bench;
    io::AnalogOutputChannel& out = *bench.output;
    ASSERT_TRUE(out.SetRangeCode(io::AnalogOutputChannel::kRangeCurrent));
    auto loop = [&] { return bench.device.OutputMillivolts(0) * 0.98f + 20.0f; };
    Operator op{panel, loop, {0.0f, 5000.0f}, 5500.0f / 4095.0f * 0.98f};
    panel.next = std::ref(op);
    EXPECT_TRUE(bench.config.autoCalibrate(out, true));
    EXPECT_TRUE(out.IsCalibrated());
    ASSERT_FALSE(panel.lines.empty());
    EXPECT_EQ(panel.lines.front(), "MFC_DRIVE_1 CURR-Z: 0 mV");
    const framework::LinearScale adjust = out.OutputAdjustment();
    EXPECT_NEAR(adjust.Slope(), 1.0f / 0.98f, 0.002f);
    EXPECT_NEAR(adjust.Offset(), -20.0f / 0.98f, 1.0f);
    io::analog::OutputFraction(out, 0.5f);
    EXPECT_NEAR(loop(), 2500.0f, 2.0f);
}

TEST_F(AnalogPanel, CalibrateAllNamesTheOutputsItLeavesAlone) {
    iotest::AnalogBench bench;
    std::vector<std::string> shown;
    bench.config.SetShowResult([&](const framework::EString& t) { shown.push_back(t.Str()); });
    bench.output->SetAutoCalibration(false);
    EXPECT_FALSE(bench.config.CalibrateAllDA(true));
    EXPECT_EQ(shown, std::vector<std::string>{"NOT AUTO CAL. MFC_DRIVE_1"});
    shown.clear();
    EXPECT_FALSE(bench.config.CalibrateAllDA(false));
    EXPECT_TRUE(shown.empty());
}

// 0, 20, ... 100, 0 % every fifth second; key 0 pauses (the label in
// brackets) and the outputs go back to bank 0 at EXIT.
TEST_F(AnalogPanel, TestPatternStepsEveryFiveSecondsAndPauses) {
    iotest::AnalogBench bench;
    std::vector<int> millivolts;
    std::vector<std::string> keyLabels;
    int waits = 0;
    panel.next = [&] {
        millivolts.push_back(static_cast<int>(std::lround(bench.device.OutputMillivolts(0))));
        keyLabels.push_back(panel.labels[0]);
        ++waits;
        if (waits == 36) return 0; // pause at 20 %
        if (waits == 46) return framework::panel::kExitKey;
        return framework::panel::kNoKey;
    };
    ASSERT_TRUE(bench.config.RunTestPattern());
    EXPECT_EQ(bench.output->selectedBank(), 0);
    EXPECT_EQ(panel.labels[framework::panel::kExitKey], ScriptedPanel::Id(text::kExit));
    const int expected[] = {0, 1000, 2000, 3000, 4000, 5000, 0, 1000};
    for (int step = 0; step < 8; ++step)
        EXPECT_NEAR(millivolts[static_cast<size_t>(step * 5)], expected[step], 2) << step;
    EXPECT_EQ(keyLabels[0], "  0%");
    EXPECT_EQ(keyLabels[25], "100%");
    EXPECT_EQ(keyLabels[36], "[20%]"); // paused: no step for the next ten seconds
    EXPECT_NEAR(millivolts[45], 1000, 2);
}

// An accepted gain applies the A/D range again: the units follow the gain.
TEST_F(AnalogPanel, AcceptedGainAppliesTheRange) {
    iotest::AnalogBench bench;
    io::AnalogInputChannel::SetGainHook([&bench] { bench.config.ApplyADRange(); });
    panel.number = 2.0f;
    EXPECT_TRUE(bench.readBack->Edit(nullptr, 0));
    EXPECT_FLOAT_EQ(bench.readBack->Gain(), 2.0f);
    EXPECT_FLOAT_EQ(bench.readBack->UnitsHigh(), 10000.0f);
    panel.number = NAN;
    EXPECT_FALSE(bench.readBack->Edit(nullptr, 0)); // cancelled: nothing
    io::AnalogInputChannel::SetGainHook(nullptr);
}

} // namespace
