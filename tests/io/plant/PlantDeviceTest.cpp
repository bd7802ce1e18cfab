// SIMPLANT on the simulated boards: its command language, pins set by
// SIMRBD SET AIN and released by SIMPLANT CLEAR, and its settings file.
#include "PlantTestSupport.h"

#include "io/map/MapTables.h"
#include "io/plant/Plant.h"
#include "io/plant/PlantFile.h"
#include "io/sim/SimulatedIOModule.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace plant::test {
namespace {

namespace fs = std::filesystem;

// The six boards of the map in a simulated I/O module, and a plant on them
// whose settings file lives in a temporary directory.
class PlantDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/n480-plant-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = (dir_ / "plant.cfg").string();
        Attach();
    }
    void TearDown() override {
        // The plant is attached to the module and goes first. The directory is removed last, when
        // nothing is left that could save into it.
        plant_.reset();
        module_.reset();
        fs::remove_all(dir_);
    }
    // Stands for a restart: plant and module are both built anew, and only the settings file
    // carries over. The old plant has to go before the module is replaced, because the assignment
    // destroys the module it is attached to.
    void Attach() {
        plant_.reset();
        module_ = std::make_unique<io::sim::SimulatedIOModule>();
        for (const io::map::BoardSpec& b : io::map::Boards())
            module_->CreateDevice({b.name, b.id, b.analogInputs, b.analogOutputs, b.digitalInputs,
                                   b.digitalOutputs, nullptr, b.simulatorCommands},
                                  nullptr);
        plant_ = std::make_unique<Plant>(file_);
        // ASSERT_TRUE returns from this helper only; a test that calls Attach() carries on after a
        // failure.
        ASSERT_TRUE(plant_->Attach(*module_));
    }
    // The reply to a line; "<ignored>" when the command was not carried out.
    std::string Line(const std::string& line) {
        // Most commands that change something succeed with an empty reply, so a refusal needs its
        // own text to be told apart from that.
        Captured reply;
        const bool ok = module_->ExecuteLine(line.c_str(), static_cast<int>(line.size()), reply);
        return ok ? reply.text : "<ignored>";
    }
    std::string File() {
        // A file that does not exist reads as an empty string, the same as an empty file. A test
        // that cares about the difference asks fs::exists.
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::string file_;
    // Members are destroyed in reverse order of declaration, so plant_ stands after module_ and
    // goes before it even without TearDown.
    std::unique_ptr<io::sim::SimulatedIOModule> module_;
    std::unique_ptr<Plant> plant_;
};

TEST_F(PlantDeviceTest, JoinsTheSimulatorDevicesAfterTheBoardsAndAnswersHelp) {
    ASSERT_EQ(module_->CommandDevices().size(), 3u);
    EXPECT_EQ(module_->CommandDevices().back()->PrimaryName(), framework::EString("SIMPLANT"));
    const std::string help = Line("SIMPLANT HELP");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // reply begins with the text.
    EXPECT_EQ(help.rfind("Plant model commands:\r\n  SIMPLANT HELP - prints this help", 0), 0u);
    EXPECT_NE(help.find("  SIMPLANT RESET\r\n    - restarts the plant from cold\r\n"),
              std::string::npos);
    EXPECT_EQ(Line("SIMRELAY HELP"), "<ignored>"); // still no simulator device
}

TEST_F(PlantDeviceTest, SetClearAndPrintParameters) {
    EXPECT_EQ(Line("SIMPLANT PRINT \"DIL1.TAU\""), "SIMPLANT PRINT DIL1.TAU = 0.500 S\r\n");
    // The name is given in lower case and still finds DIL1.TAU; the value shows up in the pattern
    // query further down.
    EXPECT_EQ(Line("SIMPLANT SET \"dil1.tau\" = 1.5"), "");
    EXPECT_EQ(Line("SIMPLANT SET \"PORT2\" = \"50 PPM NO, 1 PPM NO2\""), "");
    EXPECT_EQ(Line("SIMPLANT SET \"PHOTO.FAIL\" = ON"), "");
    EXPECT_EQ(Line("SIMPLANT SET \"AMBIENT\" = -5"), "");
    // A question mark stands for one character, and the star below also matches nothing at all,
    // which is why PORT2 itself is listed before its two longer names.
    EXPECT_EQ(Line("SIMPLANT PRINT \"DIL1.T?U\""), "SIMPLANT PRINT DIL1.TAU = 1.500 S\r\n");
    EXPECT_EQ(Line("SIMPLANT PRINT \"PORT2*\""),
              "SIMPLANT PRINT PORT2 = \"50 PPM NO, 1 PPM NO2\"\r\n"
              "SIMPLANT PRINT PORT2.PRESS = 25.00 PSIG\r\n"
              "SIMPLANT PRINT PORT2.NOW = \"50 PPM NO, 1 PPM NO2\"\r\n");
    EXPECT_EQ(Line("SIMPLANT PRINT \"MODE\""), "SIMPLANT PRINT MODE = ON\r\n");
    EXPECT_EQ(Line("SIMPLANT MODE OFF"), "");
    EXPECT_EQ(Line("SIMPLANT PRINT \"MODE\""), "SIMPLANT PRINT MODE = OFF\r\n");
    EXPECT_EQ(Line("SIMPLANT CLEAR \"DIL1.TAU\""), "");
    EXPECT_EQ(Line("SIMPLANT PRINT \"DIL1.TAU\""), "SIMPLANT PRINT DIL1.TAU = 0.500 S\r\n");
    // A pattern without a match is a valid PRINT with nothing to show, so the reply is empty.
    // CLEAR with an unknown name is refused instead.
    EXPECT_EQ(Line("SIMPLANT PRINT \"NOTHING*\""), "");
}

// Malformed lines, unknown names, values of the wrong kind or out of range
// and state values: no reply, no change, no save.
TEST_F(PlantDeviceTest, IgnoresWhatDoesNotFitTheGrammar) {
    // Inputs run from 0 to 29. In "29, 2147483647" the start is good but start plus count does not
    // fit in 32 bits, so a range check that adds the two could wrap and let it through. "28, 3"
    // would reach input 30, one past the end. The last line has a quote that is not closed.
    const char* lines[] = {
        "SIMPLANT SET DIL1.TAU = 1",
        "SIMPLANT SET \"NOPE\" = 1",
        "SIMPLANT SET \"DIL1.TAU\" = -1",
        "SIMPLANT SET \"DIL1.TAU\" = ON",
        "SIMPLANT SET \"DIL1.TAU\" = \"1\"",
        "SIMPLANT SET \"PHOTO.FAIL\" = 1",
        "SIMPLANT SET \"PORT1\" = 5",
        "SIMPLANT SET \"T.BOX\" = 30",
        "SIMPLANT SET \"DIL1.TAU\" 1",
        "SIMPLANT SET \"DIL1.TAU\" = 1 2",
        "SIMPLANT CLEAR AIN 29, 2147483647",
        "SIMPLANT CLEAR AIN -1",
        "SIMPLANT CLEAR AIN 30",
        "SIMPLANT CLEAR \"NOPE\"",
        "SIMPLANT PRINT AIN 28, 3",
        "SIMPLANT MODE",
        "SIMPLANT HELP ME",
        "SIMPLANT RESET ALL",
        "SIMPLANT",
        "SIMPLANT AUDIT AOUT 0 = ON",
        "SIMPLANT SET \"DIL1.TAU",
    };
    for (const char* line : lines)
        EXPECT_EQ(Line(line), "<ignored>") << line;
    // One of the refused lines asked for -1 and others had the wrong kind or shape; the default
    // must have survived them all.
    EXPECT_EQ(Line("SIMPLANT PRINT \"DIL1.TAU\""), "SIMPLANT PRINT DIL1.TAU = 0.500 S\r\n");
    EXPECT_FALSE(fs::exists(file_)) << "nothing was saved";
}

TEST_F(PlantDeviceTest, SimrbdSetPinsAnInputUntilSimplantClearsIt) {
    // Taken before the pin is set. The model goes on computing its own value behind the pin, which
    // is what the "MODEL" part of the reply shows and what the input returns to once cleared.
    const int32_t modelled = plant_->Frame().counts[12];
    EXPECT_EQ(Line("SIMRBD SET AIN 12 = 15600"), "");
    // The pin is set through the board, not the plant. The step gives the model its chance to
    // write the input, and the board must still show 15600 afterwards.
    plant_->StepOnce();
    EXPECT_EQ(Line("SIMRBD PRINT AIN 12"), "SIMRBD PRINT AIN 12 = 15600\r\n");
    EXPECT_EQ(Line("SIMPLANT PRINT AIN 12"),
              "SIMPLANT PRINT AIN 12 = 15600, PINNED (MODEL " + std::to_string(modelled) + ")\r\n");
    // The second number is a count, so this asks for inputs 21 and 22. NONE means that the model
    // drives neither.
    EXPECT_EQ(Line("SIMPLANT PRINT AIN 21, 2"),
              "SIMPLANT PRINT AIN 21 = 0, NONE\r\nSIMPLANT PRINT AIN 22 = 0, NONE\r\n");
    EXPECT_NE(File().find("PINS=12"), std::string::npos);

    Attach(); // a restart keeps the pin (the value comes from the board's record)
    EXPECT_NE(Line("SIMPLANT PRINT AIN 12").find("PINNED"), std::string::npos);
    EXPECT_EQ(Line("SIMPLANT CLEAR AIN 12"), "");
    EXPECT_EQ(Line("SIMPLANT PRINT AIN 12"),
              "SIMPLANT PRINT AIN 12 = " + std::to_string(modelled) + ", MODEL\r\n");
    // Clearing the last pin removes the whole PINS entry from the file, not just its number.
    EXPECT_EQ(File().find("PINS"), std::string::npos);
}

TEST_F(PlantDeviceTest, SettingsOutliveARestartAndClearAllRestoresEverything) {
    EXPECT_EQ(Line("SIMPLANT SET \"AMBIENT\" = 31.5"), "");
    EXPECT_EQ(Line("SIMPLANT SET \"PERM\" = \"500 NGM NO2\""), "");
    // Two inputs from 3 on, so 3 and 4 are pinned, and the model drives only the first of them, as
    // the last query shows.
    EXPECT_EQ(Line("SIMRBD SET AIN 3, 2 = 100"), "");
    plant_->StepOnce();
    Attach();
    EXPECT_EQ(Line("SIMPLANT PRINT \"AMBIENT\""), "SIMPLANT PRINT AMBIENT = 31.5 DEGC\r\n");
    EXPECT_EQ(Line("SIMPLANT PRINT \"PERM\""), "SIMPLANT PRINT PERM = \"500 NGM NO2\"\r\n");
    // The box temperature is a state, not a setting. It starts at the ambient temperature read
    // back from the file.
    EXPECT_EQ(Line("SIMPLANT PRINT \"T.BOX\""), "SIMPLANT PRINT T.BOX = 31.50 DEGC\r\n");
    EXPECT_NE(Line("SIMPLANT PRINT AIN 3").find("PINNED"), std::string::npos);
    EXPECT_EQ(Line("SIMPLANT CLEAR ALL"), "");
    // Defaults are not written, so clearing everything leaves the file without text.
    EXPECT_EQ(File(), "");
    EXPECT_EQ(Line("SIMPLANT PRINT \"AMBIENT\""), "SIMPLANT PRINT AMBIENT = 25.0 DEGC\r\n");
    EXPECT_EQ(Line("SIMPLANT PRINT AIN 3, 2"), "SIMPLANT PRINT AIN 3 = 4000, MODEL\r\n"
                                               "SIMPLANT PRINT AIN 4 = 0, NONE\r\n");
}

// The stepping thread on the manual clock: a minute of instrument time is
// exactly 600 steps, and the same parameters and output sequence give
// bit-identical inputs.
TEST_F(PlantDeviceTest, StepsOnTheManualClockDeterministically) {
    auto run = [this] {
        // Each run starts from a fresh plant. The second one loads the settings saved by the
        // first, but the lines below set the same values, and RESET restarts both from cold.
        Attach();
        EXPECT_EQ(Line("SIMPLANT SET \"NOISE\" = 1"), "");
        EXPECT_EQ(Line("SIMPLANT SET \"PORT1\" = \"50 PPM NO\""), "");
        EXPECT_EQ(Line("SIMPLANT RESET"), "");
        io::ESimulatedIODriver* main = module_->Find("SIMRBD");
        io::ESimulatedIODriver* valve = module_->Find("SIMVALVE");
        main->WriteAnalogOutput(0, 2033); // about 4.96 LPM
        main->WriteAnalogOutput(1, 1675); // about 0.04 LPM
        // The manual clock has to be in place before the stepping thread starts, so that steps
        // come from AdvanceClockMs alone and not from real time.
        platform::UseManualClock();
        plant_->Start();
        std::vector<InputFrame> frames;
        for (int second = 0; second < 60; ++second) {
            valve->WriteDigitalOutput(0, second % 2); // the watchdog
            valve->WriteDigitalOutput(6, 1);          // INPUT_VALVE
            // The cylinder opens after 20 seconds, so frame 10 is taken with it closed and frame
            // 50 with it open.
            valve->WriteDigitalOutput(1, second >= 20 ? 1 : 0);
            // One second is ten steps of 100 ms, and sixty rounds give the 600 steps expected
            // below.
            platform::AdvanceClockMs(1000);
            frames.push_back(plant_->Frame());
        }
        const uint64_t steps = plant_->Steps();
        // The thread stops before the clock is reset, so it cannot step on real time in between.
        plant_->Stop();
        platform::ResetClockForTests();
        return std::make_pair(steps, frames);
    };
    const auto a = run();
    const auto b = run();
    EXPECT_EQ(a.first, 600u); // counted from the RESET
    ASSERT_EQ(a.second.size(), b.second.size());
    for (size_t i = 0; i < a.second.size(); ++i) {
        EXPECT_EQ(a.second[i].counts, b.second[i].counts) << "second " << i;
    }
    EXPECT_NE(a.second[10].counts[3], a.second[50].counts[3]); // the cal header filled
}

TEST(PlantFile, DamagedTextLoadsWhatItCanAndKeepsDefaultsElsewhere) {
    Parameters p;
    // A bad line costs only itself: the lines after it still load. In the pin list 40, -1 and x
    // are dropped while 3 and 29 stay. The text ends in a line without an equals sign or a line
    // end.
    const uint32_t pins = ParsePlantFile("DIL1.TAU=2.5\r\n"
                                         "NOPE=1\n"
                                         "AMBIENT=999\n"      // out of range: default
                                         "CAL1.TAU=abc\n"     // not a number: default
                                         "PORT3=10 PPM SO2\n" // a text as it stands
                                         "PINS=3,40,-1,29,x\n"
                                         "=\n\n"
                                         "VM",
                                         p);
    EXPECT_EQ(p.Show(p.Find("DIL1.TAU")), "2.500 S");
    EXPECT_EQ(p.Show(p.Find("AMBIENT")), "25.0 DEGC");
    EXPECT_EQ(p.Show(p.Find("CAL1.TAU")), "0.500 S");
    EXPECT_EQ(p.Text(p.Find("PORT3")), "10 PPM SO2");
    // One bit for each pinned input: 8 + 536870912 = 536870920.
    EXPECT_EQ(pins, (1u << 3) | (1u << 29));
    // Writing the parsed state and reading it into fresh parameters must give the same pins and
    // then the same text again, so saving repeatedly does not drift.
    Parameters again;
    EXPECT_EQ(ParsePlantFile(FormatPlantFile(p, pins), again), pins);
    EXPECT_EQ(FormatPlantFile(again, pins), FormatPlantFile(p, pins));
}

} // namespace
} // namespace plant::test
