// The analog configuration: the A/D range, the A/D calibration against the
// two references, the D/A calibration against the read-back inputs, and the
// two records (round trip and damaged images).
#include "AnalogFuzzEntry.h"
#include "ChannelTestSupport.h"

#include "framework/AMXSemaphore.h"
#include "framework/MemoryArchive.h"
#include "io/analog/AnalogConfig.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using io::analog::AnalogConfig;

class ManualTime : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetClockForTests();
        platform::UseManualClock(); // the converter's settling takes no host time
    }
    void TearDown() override { platform::ResetClockForTests(); }
    iotest::TextTable texts;
};

TEST_F(ManualTime, ADRangeFollowsFrequencyRangeAndGain) {
    iotest::AnalogBench bench;
    AnalogConfig& c = bench.config;
    struct Case {
        uint16_t frequency, range;
        float counts, low, high;
    };
    const Case cases[] = {
        {io::analog::k60Hz, io::analog::kRange5V, 80000, 0, 5000},
        {io::analog::k50Hz, io::analog::kRange5V, 96000, 0, 5000},
        {io::analog::k60Hz, io::analog::kRange10V, 80000, 0, 10000},
        {io::analog::k60Hz, io::analog::kRangeBipolar5V, 80000, -5000, 5000},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c.SetACFrequency(k.frequency));
        ASSERT_TRUE(c.SetADRange(k.range));
        EXPECT_FLOAT_EQ(bench.ground->UnitsLow(), k.low);
        EXPECT_FLOAT_EQ(bench.ground->UnitsHigh(), k.high);
        EXPECT_FLOAT_EQ(bench.readBack->UnitsHigh(), k.high * 1.01f); // the gain input
        bench.device.SetCounts(9, static_cast<int32_t>(k.counts / 2));
        EXPECT_NEAR(bench.ref->readValue(io::Force::Yes, io::Calibrated::No), (k.low + k.high) / 2,
                    0.01f);
    }
    EXPECT_FALSE(c.SetADRange(0x40));
    EXPECT_FALSE(c.SetACFrequency(0x81));
    EXPECT_FALSE(c.AdCalibrated()); // each change cleared it
}

// The reference means against the limits (2 % offset, 5 % slope of 5000 mV).
TEST_F(ManualTime, ADCalibrationAcceptsWithinTheLimits) {
    struct Case {
        float groundMv, refMv;
        bool accepted;
    };
    const Case cases[] = {
        {0.0f, 4096.0f, true},    {60.0f, 4096.0f, true},   // 1.2 % offset
        {-100.0f, 4096.0f, true}, {101.0f, 4096.0f, false}, // just over 2 %
        {0.0f, 3850.0f, true},    {0.0f, 3840.0f, false},   // 5.1 % slope
    };
    for (const Case& k : cases) {
        iotest::AnalogBench bench;
        bench.device.SetMillivolts(15, k.groundMv);
        bench.device.SetMillivolts(9, k.refMv);
        EXPECT_EQ(bench.config.CalibrateAD(false), k.accepted) << k.groundMv << " " << k.refMv;
        EXPECT_EQ(bench.config.AdCalibrated(), k.accepted);
        if (!k.accepted) continue;
        EXPECT_NEAR(bench.ground->readValue(io::Force::Yes, io::Calibrated::Yes), 0.0f, 0.1f);
        EXPECT_NEAR(bench.ref->readValue(io::Force::Yes, io::Calibrated::Yes), 4096.0f, 0.1f);
    }
}

TEST_F(ManualTime, ADCalibrationGivesUpWhileTheLockIsHeld) {
    iotest::AnalogBench bench;
    std::thread holder([&] { bench.acal.Acquire(); });
    holder.join(); // owned by a thread that is gone: never released
    EXPECT_FALSE(bench.config.CalibrateAD(false));
}

// The read-back loop: with a D/A error inside the limits the calibration
// corrects it; outside, the output stays uncalibrated.
TEST_F(ManualTime, DACalibrationAgainstTheReadBack) {
    struct Case {
        float gainPercent, offsetMv;
        bool accepted;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true},
        {3.0f, 40.0f, true},   // within 2 % offset, 10 % slope
        {15.0f, 0.0f, false},  // slope
        {0.0f, 150.0f, false}, // offset
    };
    for (const Case& k : cases) {
        iotest::AnalogBench bench;
        bench.device.dacGain = 1.0f + k.gainPercent / 100.0f;
        bench.device.dacOffsetMv = k.offsetMv;
        io::AnalogOutputChannel& out = *bench.output;
        EXPECT_EQ(bench.config.CalibrateAllDA(false), k.accepted) << k.gainPercent;
        EXPECT_EQ(out.IsCalibrated(), k.accepted);
        EXPECT_EQ(bench.config.AllDACalibrated(), k.accepted);
        EXPECT_EQ(out.selectedBank(), 0);
        if (!k.accepted) continue;
        out.setValue(2000.0f, 0, io::Force::Yes, io::Calibrated::Yes);
        EXPECT_NEAR(bench.device.OutputMillivolts(0), 2000.0f, 2.0f);
    }
}

// 90 % of a 10 V range is more than the read-back can read: the target
// drops to 90 % of the input's full scale, and the output still calibrates.
TEST_F(ManualTime, DASpanTargetIsLimitedByTheReadBack) {
    iotest::AnalogBench bench;
    io::AnalogOutputChannel& out = *bench.output;
    ASSERT_TRUE(out.SetRangeCode(io::AnalogOutputChannel::kRangeTenVolt));
    bench.device.fullScaleMv = 10000.0f;
    EXPECT_TRUE(bench.config.autoCalibrate(out, false));
    EXPECT_NEAR(bench.device.highestMillivolts, 4500.0f, 3.0f);
    out.setValue(3000.0f, 0, io::Force::Yes, io::Calibrated::Yes);
    EXPECT_NEAR(bench.device.OutputMillivolts(0), 3000.0f, 3.0f);
    // A new range reads NOCAL until calibrated again.
    ASSERT_TRUE(out.SetRangeCode(io::AnalogOutputChannel::kRangeFiveVolt));
    EXPECT_FALSE(out.IsCalibrated());
}

TEST_F(ManualTime, AutoCalibrationOffSkipsAllButTheCurrentRange) {
    iotest::AnalogBench bench;
    io::AnalogOutputChannel& out = *bench.output;
    out.SetAutoCalibration(false);
    EXPECT_FALSE(bench.config.CalibrateAllDA(false));
    EXPECT_FALSE(bench.config.autoCalibrate(out, false));
    ASSERT_TRUE(out.SetRangeCode(io::AnalogOutputChannel::kRangeCurrent));
    EXPECT_TRUE(bench.config.autoCalibrate(out, false)); // always automatic
}

TEST_F(ManualTime, RecordsRoundTripAndApplyAtOnce) {
    std::vector<uint8_t> adc, dac;
    {
        iotest::AnalogBench bench;
        bench.device.SetMillivolts(15, 40.0f);
        bench.device.dacGain = 1.02f;
        ASSERT_TRUE(bench.config.CalibrateAD(false));
        ASSERT_TRUE(bench.config.CalibrateAllDA(false));
        ASSERT_TRUE(bench.config.SetADLimits(1.5f, 4.0f));
        framework::MemoryArchive a, d;
        bench.config.StoreADC(a);
        bench.config.StoreDAC(d);
        adc = a.Bytes();
        dac = d.Bytes();
    }
    iotest::AnalogBench fresh;
    fresh.device.SetMillivolts(15, 40.0f);
    framework::MemoryArchive a(adc), d(dac);
    ASSERT_TRUE(fresh.config.LoadADC(a));
    ASSERT_TRUE(fresh.config.LoadDAC(d));
    EXPECT_TRUE(fresh.config.AdCalibrated());
    EXPECT_TRUE(fresh.config.AllDACalibrated());
    EXPECT_FLOAT_EQ(fresh.config.AdSettings().offsetLimit, 1.5f);
    EXPECT_NEAR(fresh.ground->readValue(io::Force::Yes, io::Calibrated::Yes), 0.0f, 0.1f);
    // Short records change nothing.
    iotest::AnalogBench other;
    adc.resize(adc.size() - 1);
    framework::MemoryArchive shortAdc(adc);
    EXPECT_FALSE(other.config.LoadADC(shortAdc));
    EXPECT_FALSE(other.config.AdCalibrated());
    EXPECT_FLOAT_EQ(other.config.AdSettings().offsetLimit, 2.0f);
}

TEST_F(ManualTime, DamagedRecordsKeepEveryValueInRange) {
    for (size_t n : {0u, 7u, 40u, 200u}) {
        std::vector<uint8_t> junk(n, 0xFF);
        iotest::FuzzAnalogRecords(junk.data(), junk.size());
    }
    const std::vector<uint8_t> good = iotest::SampleAnalogRecords();
    iotest::FuzzAnalogRecords(good.data(), good.size());
}

// The factory marker's content, whatever it is, leaves one factory line.
TEST_F(ManualTime, FactoryMarkerIsListedWhateverItHolds) {
    for (size_t n : {0u, 1u, 300u, 40000u}) {
        std::vector<uint8_t> junk(n, 0x5A);
        iotest::FuzzFactoryMarker(junk.data(), junk.size());
    }
}

} // namespace
