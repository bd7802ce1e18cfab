// The pressure sensors: the straight line through their points, the span
// set by a calibration, the readings a calibration refuses, the DILUENT
// range of the high-pressure option and their record.
#include "io/pressure/PressureSensorList.h"

#include "io/channels/DigitalChannels.h"
#include "io/pressure/PressureCalibration.h"

#include "ChannelTestSupport.h"
#include "PressureFuzzEntry.h"
#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "io/channels/AnalogChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// An analog input whose millivolts the test sets.
class MvInput : public io::AnaInChannel {
public:
    explicit MvInput(const char* name)
        : io::AnaInChannel(framework::EString(name), 0, 0, framework::EString("MV")) {}
    float mv = 0.0f;

protected:
    float readHardwareCounts() override { return mv; }
    void beginHardwareRead() override {}
    void endHardwareRead() override {}
};

// The sensors read through inputs_, so a test sets millivolts there and then asks the list for a
// pressure. Lists from Make share these inputs: one value set by a test is seen by list_ and by a
// second list alike.
class PressureSensors : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        for (const char* name : {"DIL_PRESS", "CAL_PRESS", "O3_PERM_PRESS", "PHOTO_SAMP_PRES"})
            inputs_[name] = std::make_unique<MvInput>(name);
        list_ = Make(false);
    }
    void TearDown() override {
        // The list is destroyed before the framework it was built under is shut down.
        list_.reset();
        framework::ShutdownObjectFramework();
    }
    std::unique_ptr<io::pressure::PressureSensorList> Make(bool highPressure) {
        // The lambda holds this fixture's address, so a list must not outlive the fixture. A name
        // missing from inputs_ gets an empty entry from operator[] and so yields null, which is
        // the case of a sensor without an input.
        return std::make_unique<io::pressure::PressureSensorList>(
            [this](const char* name) -> io::AnaInChannel* { return inputs_[name].get(); },
            highPressure);
    }
    // The result of Find is dereferenced unchecked, so pass an id that the list holds.
    io::AppPressureSensor& Sensor(uint16_t id) { return *list_->Find(id); }
    MvInput& Input(const char* name) { return *inputs_[name]; }

    iotest::TextTable texts_;
    std::map<std::string, std::unique_ptr<MvInput>> inputs_;
    std::unique_ptr<io::pressure::PressureSensorList> list_;
};

// The first three sensors share a line from 0 at 250 mV to 105.55556 at 5000 mV, which is 1/45 per
// millivolt. At 1343.75 mV that gives 1093.75 / 45 = 24.30556, and at 2625 mV 2375 / 45 =
// 52.77778. SAMPLE has a flatter line, so the same 2625 mV reads 15.83333.
TEST_F(PressureSensors, DefaultPointsReadAStraightLine) {
    struct Case {
        uint16_t sensor;
        const char* input;
        float mv, pressure;
    } cases[] = {
        {io::pressure::kDiluent, "DIL_PRESS", 2625.0f, 52.77778f},
        {io::pressure::kCalGas, "CAL_PRESS", 250.0f, 0.0f},
        {io::pressure::kO3Perm, "O3_PERM_PRESS", 5000.0f, 105.55556f},
        {io::pressure::kO3Perm, "O3_PERM_PRESS", 1343.75f, 24.305557f},
        {io::pressure::kSample, "PHOTO_SAMP_PRES", 2625.0f, 15.833333f},
    };
    for (const Case& c : cases) {
        Input(c.input).mv = c.mv;
        EXPECT_NEAR(Sensor(c.sensor).Read(true), c.pressure, 1e-3f) << c.input << " " << c.mv;
    }
    EXPECT_EQ(Sensor(io::pressure::kDiluent).PrimaryName().Str(), "DILUENT");
    EXPECT_EQ(Sensor(io::pressure::kSample).Unit().PrimaryName().Str(), "IN-HG-A");
    EXPECT_EQ(list_->RecordName().Str().substr(0, 16), "CONFIG/N480 PSN-");
}

// SetSpan replaces the second point with the present millivolts and the given pressure, here
// (2000, 30). The zero point at 250 mV stays, so a later span taken at 250 mV would leave a line
// with no width to divide by. It is refused, and the reading of 30 at 2000 mV shows that the
// earlier span survived.
TEST_F(PressureSensors, ASpanTakesTheReadingAndIdenticalPointsKeepTheLine) {
    io::AppPressureSensor& dil = Sensor(io::pressure::kDiluent);
    Input("DIL_PRESS").mv = 2000.0f;
    ASSERT_TRUE(dil.SetSpan(30.0f));
    float x1, y1, x2, y2;
    dil.Points(x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x2, 2000.0f);
    EXPECT_FLOAT_EQ(y2, 30.0f);
    EXPECT_NEAR(dil.Read(true), 30.0f, 1e-4f);

    // At the zero point's millivolts the two points coincide.
    Input("DIL_PRESS").mv = 250.0f;
    EXPECT_FALSE(dil.SetSpan(20.0f));
    Input("DIL_PRESS").mv = 2000.0f;
    EXPECT_NEAR(dil.Read(true), 30.0f, 1e-4f);
}

// The limit is taken in millivolts, not in pressure. 7 PSIG lies at 250 + 7 * 45 = 565 mV on the
// default line, and 70 % of that is 395.5 mV, so 394.5 is refused and 396.5 accepted.
TEST_F(PressureSensors, CalibrationRefusesReadingsBelowSeventyPercentOfTheLowestPressure) {
    io::AppPressureSensor& perm = Sensor(io::pressure::kO3Perm);
    const float mvAt7 = 250.0f + 7.0f * 4750.0f / 105.55556f; // 565 mV
    EXPECT_NEAR(perm.MinReading(), 0.7f * mvAt7, 0.01f);
    Input("O3_PERM_PRESS").mv = 0.7f * mvAt7 - 1.0f;
    EXPECT_FALSE(perm.SpanReadingAccepted());
    Input("O3_PERM_PRESS").mv = 0.7f * mvAt7 + 1.0f;
    EXPECT_TRUE(perm.SpanReadingAccepted());

    EXPECT_FLOAT_EQ(Sensor(io::pressure::kDiluent).SpanMax(), 40.0f);
    // The option can be switched on an existing list or given at construction. It raises the upper
    // span limit of DILUENT from 40 to 100 and leaves CAL GAS at 40.
    list_->SetHighPressureDiluent(true);
    EXPECT_FLOAT_EQ(Sensor(io::pressure::kDiluent).SpanMax(), 100.0f);
    EXPECT_FLOAT_EQ(Sensor(io::pressure::kCalGas).SpanMax(), 40.0f);
    EXPECT_FLOAT_EQ(Make(true)->Find(io::pressure::kDiluent)->SpanMin(), 10.0f);
}

// The second list reads the same inputs, so 3000 mV gives 35 there only if the span point came
// across in the record. Its default line would read 2750 / 45 = 61.1.
TEST_F(PressureSensors, TheListImageRestoresTheSpansAndADamagedOneKeepsThem) {
    Input("CAL_PRESS").mv = 3000.0f;
    ASSERT_TRUE(Sensor(io::pressure::kCalGas).SetSpan(35.0f));
    framework::MemoryArchive out;
    list_->Serialize(out);

    auto other = Make(false);
    framework::MemoryArchive in(out.Bytes());
    in.SetMode(0);
    other->Serialize(in);
    EXPECT_NEAR(other->Find(io::pressure::kCalGas)->Read(true), 35.0f, 1e-4f);
    EXPECT_EQ(other->Find(io::pressure::kCalGas)->PrimaryName().Str(), "CAL GAS");

    // A stored point of NaN: that sensor keeps its line.
    std::vector<uint8_t> bytes = out.Bytes();
    const float nan = NAN;
    // SAMPLE's y2 is the last float of the record, hence the offset of four bytes from the end. A
    // change to the record's layout or to the order of the sensors moves it.
    std::memcpy(bytes.data() + bytes.size() - 4, &nan, 4); // SAMPLE's y2
    auto third = Make(false);
    framework::MemoryArchive damaged(bytes);
    damaged.SetMode(0);
    third->Serialize(damaged);
    Input("PHOTO_SAMP_PRES").mv = 2625.0f;
    EXPECT_NEAR(third->Find(io::pressure::kSample)->Read(true), 15.833333f, 1e-3f);
}

// An empty function in place of the lookup leaves the sensors without an input. Reading gives NaN,
// and both the span and the acceptance check answer false.
TEST_F(PressureSensors, WithoutAnInputASensorReadsNaN) {
    io::pressure::PressureSensorList bare({}, false);
    EXPECT_TRUE(std::isnan(bare.Find(io::pressure::kDiluent)->Read(true)));
    EXPECT_FALSE(bare.Find(io::pressure::kDiluent)->SetSpan(20.0f));
    EXPECT_FALSE(bare.Find(io::pressure::kDiluent)->SpanReadingAccepted());
}

} // namespace

namespace {

// The fuzz target's body over a damaged record: cut short and randomised.
TEST(PressureSensorRecord, DamagedRecordsNeverCrashOrReadAnInfinity) {
    framework::InitObjectFramework(97);
    const std::vector<uint8_t> record = iotest::SampleSensorRecord();
    iotest::FuzzSensorRecord(record.data(), record.size());
    // The cuts start at length 0, so an empty record is covered too, and steps of three bytes also
    // end the data inside a four-byte float.
    for (size_t cut = 0; cut < record.size(); cut += 3)
        iotest::FuzzSensorRecord(record.data(), cut);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = record;
        // The bound is drawn again on each pass. The first pass is certain, since 0 is below 1 +
        // 0, and a fifth is impossible, since 4 is not below 1 + 3, so one to four bytes are
        // overwritten. The same position may be hit twice.
        for (int i = 0; i < 1 + static_cast<int>(rng() % 4); ++i)
            bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        iotest::FuzzSensorRecord(bytes.data(), bytes.size());
    }
    framework::ShutdownObjectFramework();
}

} // namespace

namespace {

class Valve1 : public io::DigOutChannel {
public:
    Valve1() : io::DigOutChannel(framework::EString("CYL_VALVE_1"), 0x1000, 1) {}
    std::vector<bool> writes;

protected:
    void writeHardwareBit(bool raw) override { writes.push_back(raw); }
};

// The four sensors take four different paths. DILUENT is answered and spanned, CAL GAS is asked
// but left unanswered, O3/PERM is answered although its 300 mV lie under the 395.5 mV limit, and
// SAMPLE is disabled and so not asked at all.
TEST_F(PressureSensors, CalibrationSpansTheEnabledSensorsWithTheValveOpen) {
    Valve1 valve;
    Input("DIL_PRESS").mv = 2000.0f;
    Input("CAL_PRESS").mv = 2000.0f;
    Input("O3_PERM_PRESS").mv = 300.0f; // below 70 % of 7 PSIG's millivolts
    Input("PHOTO_SAMP_PRES").mv = 2625.0f;
    Sensor(io::pressure::kSample).SetEnabled(false);
    std::vector<std::string> asked;
    int beeps = 0;
    io::pressure::CalibrationSteps steps;
    steps.askPressure = [&](io::AppPressureSensor& s, float reading, float& entered) {
        EXPECT_TRUE(valve.CurrentState()); // the cylinder valve is open meanwhile
        // The entered value arrives preset to the reading, so a prompt can offer it as the default
        // answer.
        EXPECT_FLOAT_EQ(entered, reading);
        asked.push_back(s.PrimaryName().Str());
        if (s.Id() == io::pressure::kCalGas) return false; // left unanswered
        entered = 30.0f;
        return true;
    };
    steps.errorBeep = [&] { ++beeps; };
    // The result of 1 agrees with the one sensor whose line changes. Two sensors were asked
    // without being spanned, yet a single beep is expected.
    EXPECT_EQ(io::pressure::CalibratePressures(*list_, &valve, steps, nullptr), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"DILUENT", "CAL GAS", "O3/PERM"}));
    EXPECT_EQ(beeps, 1);
    EXPECT_NEAR(Sensor(io::pressure::kDiluent).Read(true), 30.0f, 1e-4f);
    EXPECT_NEAR(Sensor(io::pressure::kCalGas).Read(true), 38.88889f, 1e-3f); // default line
    // The input is moved off 300 mV to a point where the default line gives 2375 / 45 = 52.77778.
    // A span at (300, 30) would read far higher here.
    Input("O3_PERM_PRESS").mv = 2625.0f;
    EXPECT_NEAR(Sensor(io::pressure::kO3Perm).Read(true), 52.77778f, 1e-3f); // unchanged
    EXPECT_FALSE(valve.CurrentState());
}

} // namespace
