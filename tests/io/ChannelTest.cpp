// The I/O channel model: active levels and hold, the two output banks and
// when the hardware is written, scaling and clamping, the typed conversion
// of analog inputs, the lists, and the signal blinker.
#include "ChannelTestSupport.h"

#include "framework/DoubleListIterator.h"
#include "framework/Format.h"
#include "io/board/EPC_Device.h"
#include "io/channels/AnalogInputTask.h"
#include "io/channels/ESignalBlinker.h"

#include <gtest/gtest.h>

#include <cmath>

using iotest::RecordingDevice;

namespace {

// Passed as the channel flags below; without it a digital output keeps its state but leaves the
// device alone, as the test of the disabled channel shows.
constexpr uint32_t kHw = io::flags::kHardwareEnabled;

// Both channels read the same device input and differ only in the active level, so one bit gives
// opposite states: bit 1 is OFF for the channel active at 0 and ON for the one active at 1.
TEST(DigitalInput, ActiveLevelAndHold) {
    iotest::TextTable texts;
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::DigitalInputChannel low("CONTROL_IN_1", &dev, 0, 0, kHw, sems.DigitalInputs());
    io::DigitalInputChannel high("MAINT", &dev, 0, 1, kHw, sems.DigitalInputs());
    dev.inputBit = 1;
    EXPECT_FALSE(low.readState(false));
    EXPECT_TRUE(high.readState(false));
    EXPECT_EQ(low.Describe(0).Str(), "CONTROL_IN_1=OFF");
    dev.inputBit = 0;
    low.selectSource(1); // hold: the last state without reading
    const int reads = dev.digitalReads;
    // The bit is now 0, which a fresh read would report as ON for this channel. Getting OFF with
    // an unchanged read counter shows that the stored state was returned.
    EXPECT_FALSE(low.readState(false));
    EXPECT_EQ(dev.digitalReads, reads);
    // A forced read goes to the device even while the input is held, so it sees the new bit and
    // returns ON.
    EXPECT_TRUE(low.readState(true)); // forced
    EXPECT_EQ(dev.digitalReads, reads + 1);
}

// The device records pairs of channel and bit. This output is active at 0, so OFF is written as 1
// and ON as 0. Only the selected bank reaches the hardware; the other one just remembers its
// state.
TEST(DigitalOutput, BanksDecideWhenTheHardwareIsWritten) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::DigitalOutputChannel out("ST_SYSTEM_OK", &dev, 16, 0, kHw, sems.DigitalOutputs());
    using W = std::vector<std::pair<int, int>>;
    // The first setState writes even though OFF is already stored.
    out.setState(false, 0, false);
    EXPECT_EQ(dev.digitalWrites, (W{{16, 1}}));
    out.setState(false, 0, false); // unchanged: skipped
    out.setState(true, 1, false);  // bank 1 not selected: stored only
    EXPECT_EQ(dev.digitalWrites.size(), 1u);
    EXPECT_TRUE(out.stateOfBank(1));
    // Selecting the bank writes its stored state at once: bank 1 holds ON, which gives the pair
    // {16, 0}.
    out.selectSource(1);
    out.selectSource(1); // already selected: nothing
    EXPECT_EQ(dev.digitalWrites, (W{{16, 1}, {16, 0}}));
    out.setState(true, 0, false); // logic keeps writing bank 0 invisibly
    // Force does not help here: a bank number outside the two is ignored before anything is stored
    // or written, and selectSource(-1) is ignored in the same way.
    out.setState(true, 7, true);  // no such bank
    out.selectSource(-1);
    EXPECT_FALSE(out.stateOfBank(2));
    EXPECT_EQ(dev.digitalWrites.size(), 2u);
    // Bank 1 is still selected and already ON, so without force this call would be skipped as
    // unchanged.
    out.setState(true, 1, true); // forced: written again
    EXPECT_EQ(dev.digitalWrites.size(), 3u);
}

// The first channel lives in its own block so that its destructor runs too. The single write
// expected at the end shows that neither creating nor destroying an output that was not set
// touches the device.
TEST(DigitalOutput, NeverSetLeavesHardwareAloneAndDisabledNeverWrites) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    { io::DigitalOutputChannel untouched("A", &dev, 1, 0, kHw, sems.DigitalOutputs()); }
    io::DigitalOutputChannel disabled("B", &dev, 2, 0, 0, sems.DigitalOutputs());
    // Even a forced call only stores the state when the hardware flag is missing, so the current
    // state changes while no write for channel 2 appears.
    disabled.setState(true, 0, true);
    EXPECT_TRUE(disabled.CurrentState());
    // Expander outputs write whatever the flag says.
    io::I2CDigitalOutputChannel i2c("C", &dev, 3, 1, 0, sems.I2cDigitalOutputs());
    // This channel is active at 1, so ON goes out as bit 1, unlike the outputs active at 0
    // elsewhere in these tests.
    i2c.setState(true, 0, false);
    EXPECT_EQ(dev.digitalWrites, (std::vector<std::pair<int, int>>{{3, 1}}));
}

// Follows an operator override from start to end. Edit stores the opposite of the current state in
// bank 1 and selects that bank; releasing the overrides selects bank 0 again and rewrites the
// hardware from it.
TEST(DigitalOutput, EditTogglesIntoBank1AndReleaseBringsBank0Back) {
    iotest::MiniMap map;
    auto* out = map.controlOut4;
    out->setState(true, 0, false);
    EXPECT_EQ(map.rbd->DigitalOutput(3), 0);
    // The output was ON (bit 0), so the edit turns it OFF and the board receives bit 1.
    EXPECT_TRUE(out->Edit(nullptr, 0));
    EXPECT_EQ(out->selectedBank(), 1);
    EXPECT_FALSE(out->CurrentState());
    EXPECT_EQ(map.rbd->DigitalOutput(3), 1);
    // The analog output is overridden by hand through bank 1, so the release below has one channel
    // of each type to bring back.
    map.mfcDrive1->setValue(1000.0f, 1, io::Force::No, io::Calibrated::Yes);
    map.mfcDrive1->selectSource(1);
    map.channels.GetSignals().releaseOverrides();
    EXPECT_EQ(out->selectedBank(), 0);
    EXPECT_EQ(map.rbd->DigitalOutput(3), 0);
    EXPECT_EQ(map.mfcDrive1->selectedBank(), 0);
    // The zero of bank 0 is not zero counts, because the range starts below it: (0 + 250) / 5500 *
    // 4095 = 186.1, rounded to 186.
    EXPECT_EQ(map.rbd->AnalogOutput(0), 186); // 0.0 mV on -250..5250 mV over 0..4095
}

// Mode 1 sets the blink flag, mode 2 clears it and leaves the lamp steadily on, and mode 0 turns
// it off. The result is stored in bank 0.
TEST(DigitalOutput, IndicatorModes) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::DigitalOutputChannel led("LED", &dev, 5, 1, kHw, sems.DigitalOutputs());
    led.setIndicatorMode(1);
    EXPECT_NE(led.GetFlags() & io::flags::kBlink, 0u);
    led.setIndicatorMode(2);
    EXPECT_EQ(led.GetFlags() & io::flags::kBlink, 0u);
    EXPECT_TRUE(led.stateOfBank(0));
    led.setIndicatorMode(0);
    EXPECT_FALSE(led.stateOfBank(0));
}

TEST(AnalogOutput, ClampsValuesAndCounts) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::AnalogOutputChannel out("MFC_DRIVE_1", 0xFD44, &dev, 0, 0x1F, sems.AnalogOutputs());
    // The constructor writes its start value, so the write list is not empty when the cases below
    // look at its last entry.
    ASSERT_EQ(dev.analogWrites.size(), 1u); // bank 0 = 0.0 at construction
    EXPECT_FLOAT_EQ(out.UnitsLow(), -250.0f);
    EXPECT_FLOAT_EQ(out.HighLimit(), 5250.0f);
    struct Case {
        float value;
        bool calibrated;
        float stored;
        int counts;
    };
    // A calibrated value is clamped to the range before it is stored; an uncalibrated one is
    // stored as given and only its counts are clamped. In the last case (2500 + 250) / 5500 * 4095
    // = 2047.5, which rounds up to 2048.
    for (const Case& c : {Case{6000.0f, true, 5250.0f, 4095}, Case{6000.0f, false, 6000.0f, 4095},
                          Case{-900.0f, true, -250.0f, 0}, Case{-900.0f, false, -900.0f, 0},
                          Case{2500.0f, true, 2500.0f, 2048}}) {
        out.setValue(c.value, 0, io::Force::No, io::Calibrated{c.calibrated});
        EXPECT_FLOAT_EQ(out.ValueOfBank(0), c.stored) << c.value;
        EXPECT_EQ(dev.analogWrites.back().second, c.counts) << c.value;
    }
    const size_t writes = dev.analogWrites.size();
    out.setValue(NAN, 0, io::Force::Yes, io::Calibrated::No); // a missing value changes nothing
    // There is no bank 2, so the call is dropped although it is forced, and the number of writes
    // stays the same.
    out.setValue(1.0f, 2, io::Force::Yes, io::Calibrated::Yes);
    EXPECT_EQ(dev.analogWrites.size(), writes);
    EXPECT_FLOAT_EQ(out.ValueOfBank(5), 0.0f);
    // Infinity is clamped to the upper end, but NaN has no place in the range and becomes the
    // lowest count.
    EXPECT_EQ(io::OutputCounts(INFINITY, 0, 4095), 4095);
    EXPECT_EQ(io::OutputCounts(NAN, 0, 4095), 0);
    // An unknown range code is refused. An accepted one moves the limits, here up to 10500 mV,
    // after which the channel reports that it is not calibrated.
    EXPECT_FALSE(out.SetRangeCode(505));
    EXPECT_TRUE(out.SetRangeCode(io::AnalogOutputChannel::kRangeTenVolt));
    EXPECT_FLOAT_EQ(out.HighLimit(), 10500.0f);
    EXPECT_FALSE(out.IsCalibrated());
}

// Calibration is applied as gain times value plus offset, and only when the caller asks for it.
TEST(AnalogInput, ScalingCalibrationHoldAndSettling) {
    iotest::TextTable texts;
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::AnalogInputChannel in("REF_4096_MV", 0xA424, &dev, 9, io::flags::kSignalListInput,
                              sems.AnalogInputs());
    // 65536 / 16 = 4096 mV, and with gain 2 and offset -10 that becomes 8182 mV.
    dev.counts = 65536; // 16 counts per millivolt
    EXPECT_FLOAT_EQ(in.readValue(io::Force::No, io::Calibrated::Yes), 4096.0f);
    in.SetCalibration(2.0f, -10.0f);
    EXPECT_FLOAT_EQ(in.readValue(io::Force::No, io::Calibrated::Yes), 8182.0f);
    EXPECT_FLOAT_EQ(in.readValue(io::Force::No, io::Calibrated::No), 4096.0f);
    // The offset is refused along with the gain: the text below still shows 8182.0, which needs
    // the offset of -10.
    in.SetCalibration(0.0f, 5.0f); // a zero gain leaves the calibration
    float g, o;
    in.GetCalibration(g, o);
    EXPECT_FLOAT_EQ(g, 2.0f);
    EXPECT_EQ(in.Describe(0).Str(), "REF_4096_MV=8182.0 MV");
    in.setBackgroundSampling(true);
    dev.counts = 0;
    // With background sampling on, readValue returns the last sample and does not touch the
    // device. A new reading of 0 counts would have given -10.
    EXPECT_FLOAT_EQ(in.readValue(io::Force::No, io::Calibrated::Yes), 8182.0f);
    const std::vector<io::AnalogInputChannel*> none; // the task keeps a reference
    io::AnalogInputTask task(none);
    EXPECT_EQ(task.Pass(), 0);
    // Of the indexes tried, only input 6 needs the long settling time; a negative index gets the
    // normal 33 ms.
    for (auto [index, ms] : {std::pair{0, 33}, {6, 2133}, {9, 33}, {-1, 33}})
        EXPECT_EQ(io::AnalogInputChannel::SettlingMs(index), ms) << index;
}

// The conversion object converts by its own kind; the flags choose only
// whether its input is millivolts (0x8000) or volts (0x4000).
TEST(AnalogInput, ConversionFollowsTheObjectNotTheFlag) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    // Points are pairs of input and output with straight lines between them: 2000 lies halfway
    // from 1000 to 3000, so the result is halfway from 0 to 0.2, that is 0.1.
    auto table = std::make_shared<io::TableConversion>(
        std::vector<io::TableConversion::Point>{{1000.0f, 0.0f}, {3000.0f, 0.2f}, {5000.0f, 1.0f}});
    // The constant term comes first, so this is -20 + 50x: 80 for an input of 2 (volts) and 99980
    // for 2000 (millivolts).
    auto poly = std::make_shared<io::PolynomialConversion>(std::vector<float>{-20.0f, 50.0f});
    struct Case {
        uint32_t flags;
        io::AnalogConversionPtr conversion;
        float expected; // at 2000 mV
    };
    const Case cases[] = {
        {0x8C00, table, 0.1f},      // flagged polynomial, given a table (mV input)
        {0x4C00, poly, 80.0f},      // flagged table, given a polynomial (V input)
        {0x8C00, poly, 99980.0f},   // as flagged
        {0x4C00, table, 0.0f},      // as flagged: 2 V is below the table
        {0x0C00, poly, 2000.0f},    // no conversion flag
        {0xCC00, nullptr, 2000.0f}, // no object
        {0x9C00, table, 0.05f},     // offset 500 subtracted first
    };
    for (const Case& c : cases) {
        io::AnalogInputChannel in("T", 1, &dev, 0, c.flags, sems.AnalogInputs());
        in.SetConversion(c.conversion);
        // The offset is set on every channel, but only the flags 0x9C00 make it count: 2000 - 500
        // = 1500 mV, which the table turns into 0.05.
        in.SetOffset(500.0f);
        // At 16 counts per millivolt this is the 2000 mV that the expected values are based on.
        dev.counts = 32000;
        EXPECT_NEAR(in.engineeringValue(io::Force::Yes), c.expected, 1e-3f) << std::hex << c.flags;
    }
    // 1e30 times 1e30 does not fit in a float; the overflow is reported as NaN, not as infinity.
    EXPECT_TRUE(std::isnan(io::PolynomialConversion({1e30f, 1e30f}).Convert(1e30f)));
    // Two points with the same input leave no slope to interpolate with. Such a table is invalid,
    // and Convert returns the fallback given as the second argument.
    EXPECT_FALSE(io::TableConversion({{1.0f, 0.0f}, {1.0f, 1.0f}}, 7.0f).Valid());
    EXPECT_FLOAT_EQ(io::TableConversion({{1.0f, 0.0f}, {1.0f, 1.0f}}, 7.0f).Convert(1.0f), 7.0f);
    // Points may come in descending order: from 4 at input 1 down to 0 at input 5, input 2 gives
    // 3.
    EXPECT_FLOAT_EQ(io::TableConversion({{5.0f, 0.0f}, {1.0f, 4.0f}}).Convert(2.0f), 3.0f);
}

TEST(AnalogInput, FullScaleWithGain) {
    RecordingDevice dev;
    io::IOClassSemaphores sems;
    io::AnalogInputChannel dac("DAC_CHAN_1", 0xD741, &dev, 24, 0x2800, sems.AnalogInputs());
    dac.SetGain(1.01f);
    // A gain above 1 makes the input reach its limit earlier, so full scale is divided by it: 5000
    // / 1.01 is about 4950.5.
    EXPECT_NEAR(dac.FullScale(), 5000.0f / 1.01f, 1e-2f);
    // Clearing the flag is enough to take the gain out of the result; the stored factor is not
    // reset.
    dac.setFlags(0, io::flags::kGain);
    EXPECT_FLOAT_EQ(dac.FullScale(), 5000.0f);
}

TEST(ChannelLists, MembershipControlOutputsAndPrint) {
    iotest::TextTable texts;
    io::IOClassSemaphores sems;
    RecordingDevice dev;
    io::IOChannelSet set;
    std::vector<io::DigitalOutputChannel*> outs;
    for (int i = 0; i < 12; ++i) {
        outs.push_back(set.Add(std::make_unique<io::DigitalOutputChannel>(
            framework::FormatString("CONTROL_OUT_%d", i + 1), &dev, i, 0, kHw,
            sems.DigitalOutputs())));
        ASSERT_TRUE(set.AddControlOutput(outs.back()));
    }
    // An output that already belongs to the control outputs is not accepted a second time.
    EXPECT_FALSE(set.AddControlOutput(outs[0]));
    set.Add(std::make_unique<io::AnalogInputChannel>("SP_MEAS_DET", 0x3295, &dev, 0, 0,
                                                     sems.AnalogInputs()));
    set.Add(std::make_unique<io::AnalogInputChannel>("REF_GND", 0x3CA6, &dev, 15, 0x0800,
                                                     sems.AnalogInputs()));
    set.Add(std::make_unique<io::AnalogOutputChannel>("TEST_OUTPUT", 0x3AE4, &dev, 3, 0x0F,
                                                      sems.AnalogOutputs()));
    set.Add(std::make_unique<io::AnalogOutputChannel>("UNLISTED", 1, &dev, 2, 0x0E,
                                                      sems.AnalogOutputs()));
    set.Add(std::make_unique<io::I2CAnalogOutputChannel>("O3_GEN_DRIVE", &dev, 0, 0.0f, 4095.0f,
                                                         sems.I2cAnalogOutputs()));
    // The set owns every channel added, but the signal list takes only some: the twelve digital
    // outputs and three of the five analog channels. Flags decide for analog outputs: UNLISTED
    // differs from TEST_OUTPUT in the lowest bit.
    EXPECT_EQ(set.GetSignals().Count(), 12 + 1 + 1 + 1);
    EXPECT_EQ(set.AnalogInputs().size(), 2u);
    EXPECT_EQ(set.AnalogOutputs().size(), 1u);
    // Names are found regardless of case.
    EXPECT_NE(set.Find("sp_meas_det"), nullptr);

    dev.digitalWrites.clear();
    // The twelve outputs use mask bits 0 to 11, and 0x1000 is bit 12, so no output is selected.
    set.setControlOutputs(0x5, 0x1000); // no control bit in the mask
    EXPECT_TRUE(dev.digitalWrites.empty());
    // The first argument holds the states, the second the outputs to change. 0x5 under mask 0x7
    // sets outputs 0 and 2 ON and output 1 OFF, which at active level 0 are the bits 0, 1, 0.
    // Output 3 is outside the mask and stays unwritten.
    set.setControlOutputs(0x5, 0x7);
    EXPECT_TRUE(outs[0]->CurrentState());
    EXPECT_FALSE(outs[1]->CurrentState());
    EXPECT_TRUE(outs[2]->CurrentState());
    EXPECT_EQ(dev.digitalWrites, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 0}}));
    EXPECT_FALSE(outs[3]->Written());

    // The unary plus turns the lambda into a plain function pointer. The list calls it with the
    // family letter of the item, which is D for the digital outputs printed below.
    set.GetSignals().SetPrefix(
        +[](char family) { return framework::FormatString("%c  12:00  0001  ", family); });
    iotest::Capture out;
    // The trailing star matches any rest of the name, including none, so the pattern finds outputs
    // 1, 10, 11 and 12 but not 2 to 9.
    framework::NamedObjectIterator it(&set.GetSignals(), framework::EString("CONTROL_OUT_1*"));
    set.GetSignals().PrintItems(it, out, 0);
    EXPECT_EQ(out.GetLines(), (std::vector<std::string>{"D  12:00  0001  CONTROL_OUT_1=ON",
                                                        "D  12:00  0001  CONTROL_OUT_10=OFF",
                                                        "D  12:00  0001  CONTROL_OUT_11=OFF",
                                                        "D  12:00  0001  CONTROL_OUT_12=OFF"}));
}

// Front-panel outputs drive the lamps of the board, so they are given no I/O device; outputs 16
// and 18 appear as lamps 0 and 2. The test passes the blink phase to Cycle itself: a blinking
// output follows it and a steady one ignores it.
TEST(SignalBlinker, CycleDrivesBlinkingOutputsAndSnapshotReportsThem) {
    iotest::TextTable texts;
    io::IOClassSemaphores sems;
    io::EPC_Device board(0, 100.0f);
    io::FPDigitalOutputChannel active("ACTIVE_LED", nullptr, 16, 0, kHw, sems.FrontPanelOutputs(),
                                      &board);
    io::FPDigitalOutputChannel fault("FAULT_LED", nullptr, 18, 0, kHw, sems.FrontPanelOutputs(),
                                     &board);
    io::ESignalBlinker blinker(1000);
    blinker.RegisterOutput(&active);
    blinker.RegisterOutput(&fault);
    active.setIndicatorMode(1);
    fault.setIndicatorMode(2);
    blinker.Cycle(true);
    EXPECT_TRUE(board.LedState(0));
    EXPECT_TRUE(board.LedState(2));
    blinker.Cycle(false);
    EXPECT_FALSE(board.LedState(0)); // blinking
    EXPECT_TRUE(board.LedState(2));  // steady
    io::BlinkerLamp lamps[4];
    ASSERT_EQ(blinker.GetSnapshot(lamps, 4), 2);
    EXPECT_STREQ(lamps[0].name, "ACTIVE_LED");
    EXPECT_EQ(lamps[0].state, io::BlinkerLamp::kBlinking);
    EXPECT_EQ(lamps[1].state, io::BlinkerLamp::kOn);
    // The second argument is the room in the array; the snapshot stops there and returns how many
    // entries it filled.
    EXPECT_EQ(blinker.GetSnapshot(lamps, 1), 1);
    EXPECT_EQ(blinker.GetSnapshot(lamps, 0), 0);
    // The numbers are the lamp states: 2 for blinking and 1 for steadily on.
    EXPECT_EQ(blinker.Describe(0).Str(), "ACTIVE_LED=2 FAULT_LED=1 ");
    // The last cycle left the blinking lamp dark, so toggling it into bank 1 turns it on, and the
    // snapshot then reports it as on.
    active.Edit(nullptr, 0); // operator override: bank 1, no longer reported blinking
    ASSERT_EQ(blinker.GetSnapshot(lamps, 4), 2);
    EXPECT_EQ(lamps[0].state, io::BlinkerLamp::kOn);
}

} // namespace
