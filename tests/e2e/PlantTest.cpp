// The closed-loop plant as a host sees it on the booted program: SIMPLANT
// beside the simulated boards (and absent with --plant off), the D/A
// loop-back, a pinned input and its release, and settings that outlive a
// restart.
#include "HostSession.h"
#include "PanelKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using e2e::Ask;
using Lines = std::vector<std::string>;

namespace {

const std::vector<std::string> kPlantOn = {"--plant", "on", "--time-scale", "20"};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Asks `line` until its one reply line ends with `tail` (the program samples
// its inputs on its own schedule); the last reply.
std::string AskUntil(e2e::LineStream& host, const std::string& line, const std::string& tail,
                     std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string last;
    for (;;) {
        const Lines reply = Ask(host, line);
        last = reply.size() == 1 ? reply[0] : "<" + std::to_string(reply.size()) + " lines>";
        if (EndsWith(last, tail) || std::chrono::steady_clock::now() > deadline) return last;
        std::this_thread::sleep_for(50ms);
    }
}

class Plant : public ::testing::Test {
protected:
    void TearDown() override {
        if (sim.Process().Running()) {
            EXPECT_EQ(sim.Stop(), 0) << sim.Process().Errors();
        }
    }
    void Boot(const std::vector<std::string>& extra) {
        ASSERT_EQ(sim.Boot(false, extra), "");
        ASSERT_TRUE(sim.Connect(host, sim.Ports().tcp1));
    }

    e2e::BootedSim sim;
    e2e::TcpClient host;
};

TEST_F(Plant, SimplantAnswersBesideTheBoardsWithThePlantOn) {
    Boot(kPlantOn);
    const Lines help = Ask(host, "SIMPLANT HELP");
    ASSERT_EQ(help.size(), 12u);
    EXPECT_EQ(help[0], "Plant model commands:");
    EXPECT_EQ(help[11], "    - restarts the plant from cold");
    // Each board is live once its watchdog output has changed.
    EXPECT_EQ(AskUntil(host, "SIMPLANT PRINT \"BOARD.RELAY\"", "= LIVE"),
              "SIMPLANT PRINT BOARD.RELAY = LIVE");
    EXPECT_EQ(AskUntil(host, "SIMPLANT PRINT \"BOARD.VALVE\"", "= LIVE"),
              "SIMPLANT PRINT BOARD.VALVE = LIVE");
    EXPECT_EQ(Ask(host, "SIMPLANT SET DIL1.TAU = 1"), Lines{}); // unquoted: ignored
    EXPECT_EQ(Ask(host, "SIMPLANT PRINT \"DIL1.TAU\""), Lines{"SIMPLANT PRINT DIL1.TAU = 0.500 S"});
}

TEST_F(Plant, WithThePlantOffThereIsNoSimplant) {
    Boot({"--plant", "off"});
    for (const std::string& line : Ask(host, "SIMPLANT HELP"))
        EXPECT_EQ(line.find("Plant model"), std::string::npos) << line;
    // The open loop's start-up counts, once "AnalogInput" has sampled them.
    EXPECT_TRUE(EndsWith(AskUntil(host, "D MFC_FLOW_1", "=975.0 MV"), "MFC_FLOW_1=975.0 MV"));
    EXPECT_TRUE(EndsWith(AskUntil(host, "D DAC_CHAN_4", "=50.5 MV"), "DAC_CHAN_4=50.5 MV"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(sim.Process().Dir()) / "plant.cfg"));
}

TEST_F(Plant, OutputsLoopBackAndAPinnedInputHoldsUntilReleased) {
    Boot(kPlantOn);
    // TEST_OUTPUT at 0 mV drives -0.18 mV, which its feedback reads.
    EXPECT_TRUE(EndsWith(AskUntil(host, "D DAC_CHAN_4", "=-0.2 MV"), "DAC_CHAN_4=-0.2 MV"));
    EXPECT_TRUE(EndsWith(AskUntil(host, "D MFC_FLOW_1", "=0.0 MV"), "MFC_FLOW_1=0.0 MV"));
    EXPECT_EQ(Ask(host, "SIMRBD SET AIN 12 = 15600"), Lines{});
    EXPECT_TRUE(EndsWith(AskUntil(host, "D MFC_FLOW_1", "=975.0 MV"), "MFC_FLOW_1=975.0 MV"));
    EXPECT_EQ(Ask(host, "SIMPLANT PRINT AIN 12"),
              Lines{"SIMPLANT PRINT AIN 12 = 15600, PINNED (MODEL 0)"});
    EXPECT_EQ(Ask(host, "SIMPLANT CLEAR AIN 12"), Lines{});
    EXPECT_TRUE(EndsWith(AskUntil(host, "D MFC_FLOW_1", "=0.0 MV"), "MFC_FLOW_1=0.0 MV"));
    EXPECT_EQ(Ask(host, "SIMPLANT PRINT AIN 12"), Lines{"SIMPLANT PRINT AIN 12 = 0, MODEL"});
}

TEST_F(Plant, SettingsAndPinsOutliveARestart) {
    Boot(kPlantOn);
    EXPECT_EQ(Ask(host, "SIMPLANT SET \"AMBIENT\" = 40"), Lines{});
    EXPECT_EQ(Ask(host, "SIMRBD SET AIN 13 = 40000"), Lines{});
    EXPECT_EQ(Ask(host, "SIMPLANT RESET"), Lines{});
    const std::string dir = sim.Process().Dir();
    ASSERT_EQ(sim.Stop(), 0);
    std::ifstream file(std::filesystem::path(dir) / "plant.cfg");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("AMBIENT=40\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PINS=13\n"), std::string::npos) << text;

    e2e::BootedSim again(dir);
    ASSERT_EQ(again.Boot(false, kPlantOn), "");
    e2e::TcpClient next;
    ASSERT_TRUE(again.Connect(next, again.Ports().tcp1));
    EXPECT_EQ(Ask(next, "SIMPLANT PRINT \"AMBIENT\""), Lines{"SIMPLANT PRINT AMBIENT = 40.0 DEGC"});
    // A cold plant at 40 degrees: the box sensor reads 1.90 V (1901.3 mV),
    // rising slowly towards its 43 degrees.
    const Lines box = Ask(next, "D BOX_TEMP");
    ASSERT_EQ(box.size(), 1u);
    const size_t eq = box[0].find("BOX_TEMP=");
    ASSERT_NE(eq, std::string::npos) << box[0];
    const double mv = std::stod(box[0].substr(eq + 9));
    EXPECT_GT(mv, 1900.0) << box[0];
    EXPECT_LT(mv, 1910.0) << box[0];
    EXPECT_EQ(Ask(next, "SIMPLANT PRINT AIN 13"),
              Lines{"SIMPLANT PRINT AIN 13 = 40000, PINNED (MODEL 0)"});
    EXPECT_EQ(again.Stop(), 0);
}

// With the generator, photometer and permeation tube fitted, the heated
// zones warm up under their own controllers and hold their set-points, and
// the pressures and the photometer's lamp read as on an instrument at rest.
TEST_F(Plant, AnInstrumentAtRestWarmsUpAndHoldsItsZones) {
    Boot({"--plant", "on", "--time-scale", "50"});
    const Lines set = Ask(host, "V FACTORY_OPT=39");
    ASSERT_EQ(set.size(), 1u);
    const struct {
        const char* test;
        const char* label;
        double value, tolerance;
    } cases[] = {
        {"T PERMTEMP1", "PERM1 TMP=", 50.0, 0.3}, {"T PHOTOLTEMP", "PH LTEMP=", 58.0, 0.5},
        {"T O3GENTEMP", "O3LAMPTMP=", 48.0, 0.5}, {"T DILPRESS", "DIL PRES=", 30.0, 0.2},
        {"T REGPRESS", "REG PRES=", 20.0, 0.2},   {"T PHOTOREF", "PH REF=", 4000.6, 1.0},
    };
    // The value a test shows, NaN when it shows none.
    auto shown = [&](const char* test, const char* label) {
        const Lines reply = Ask(host, test);
        const size_t at = reply.size() == 1 ? reply[0].find(label) : std::string::npos;
        return at == std::string::npos ? NAN : std::atof(reply[0].c_str() + at + strlen(label));
    };
    // The oven takes longest: about 15 minutes of its 900 s time constant.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (const auto& c : cases)
        while (!(std::fabs(shown(c.test, c.label) - c.value) <= c.tolerance) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
    for (const auto& c : cases)
        EXPECT_NEAR(shown(c.test, c.label), c.value, c.tolerance) << c.test;
    // Past the heater checks of every controller, no zone warns.
    for (const std::string& line : Ask(host, "W LIST"))
        for (const char* zone : {"PERM TB1 TEMP", "O3 LAMP TEMP", "PHO LAMP TEMP"})
            EXPECT_EQ(line.find(zone), std::string::npos) << line;
}

} // namespace

namespace {

// The instrument's minute of the year from a reply's prefix
// ("W  ddd:hh:mm  0000  ..."), -1 when the line has none.
int InstrumentMinute(const std::string& line) {
    int day = 0, hour = 0, minute = 0;
    char letter = 0;
    if (std::sscanf(line.c_str(), "%c  %3d:%2d:%2d", &letter, &day, &hour, &minute) != 4) return -1;
    return (day * 24 + hour) * 60 + minute;
}

// The reply texts after their prefixes.
Lines Texts(const Lines& lines) {
    Lines texts;
    for (const std::string& line : lines)
        texts.push_back(line.size() > 20 ? line.substr(20) : "<short> " + line);
    return texts;
}

// Asks `line` until the instrument's clock, as its replies show it, has run
// `minutes` past the first reply; the last reply.
Lines AskAfterMinutes(e2e::LineStream& host, const std::string& line, int minutes,
                      std::chrono::milliseconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int first = -1;
    for (;;) {
        const Lines reply = Ask(host, line);
        const int now = reply.empty() ? -1 : InstrumentMinute(reply[0]);
        if (first < 0) first = now;
        if ((first >= 0 && now - first >= minutes) || std::chrono::steady_clock::now() > deadline)
            return reply;
        std::this_thread::sleep_for(100ms);
    }
}

} // namespace

// A second boot at rest, past the first instrument minutes (the system
// reset, the analog calibration, the heater checks and the zones' warm-up),
// raises no warning: with the default options and with the tube, the
// generator, the photometer and the reference detector fitted.
TEST(PlantAtRest, ASecondBootRaisesNoWarning) {
    const std::vector<std::string> fast = {"--plant", "on", "--time-scale", "100"};
    for (const char* options : {"", "V FACTORY_OPT=39"}) {
        SCOPED_TRACE(options);
        e2e::BootedSim first; // owns the directory both boots use
        ASSERT_EQ(first.Boot(false, fast), "");
        {
            e2e::TcpClient host;
            ASSERT_TRUE(first.Connect(host, first.Ports().tcp1));
            if (*options) {
                ASSERT_EQ(Ask(host, options).size(), 1u);
            }
        }
        ASSERT_EQ(first.Stop(), 0);
        e2e::BootedSim again(first.Process().Dir());
        ASSERT_EQ(again.Boot(false, fast), "");
        e2e::TcpClient host;
        ASSERT_TRUE(again.Connect(host, again.Ports().tcp1));
        EXPECT_EQ(Texts(AskAfterMinutes(host, "W LIST HEX", 16)), Lines{"0x00000000"})
            << ::testing::PrintToString(Texts(Ask(host, "W LIST")));
        EXPECT_EQ(again.Stop(), 0);
    }
}

namespace {

// The number after the first `label` in a reply's lines, NaN without one.
double ValueAfter(const Lines& reply, const std::string& label) {
    for (const std::string& line : reply) {
        const size_t at = line.find(label);
        if (at != std::string::npos) return std::atof(line.c_str() + at + label.size());
    }
    return NAN;
}

// The plant's parameter or reading `name`, NaN when it has none.
double PlantValue(e2e::LineStream& host, const std::string& name) {
    return ValueAfter(Ask(host, "SIMPLANT PRINT \"" + name + "\""), name + " = ");
}

// The front panel driven over the remote port, one "/ K" per key.
class PlantPanel : public Plant {
protected:
    std::string Row(int row) {
        const Lines rows = Ask(host, "/ K DISP");
        return rows.size() == 2 ? Texts(rows)[static_cast<size_t>(row)] : "";
    }
    void Key(int key, int row, const std::string& then) {
        Ask(host, "/ K " + std::to_string(key) + " NODISP");
        WaitFor(row, then, key);
    }
    void WaitFor(int row, const std::string& then, int key = -1) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string now;
        while ((now = Row(row)).find(then) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_NE(now.find(then), std::string::npos) << "after key " << key << ": " << now;
    }
    // SETUP, GAS, CYL, PRT1: PORT1 edited to 50.0 PPM NO and stored.
    void DefinePort1() {
        Key(7, 0, "PRIMARY SETUP MENU");
        Key(0, 0, "SOURCE GAS CONFIG");
        Key(0, 0, "CYLINDER GAS CONFIG");
        Key(0, 0, "1) NONE");
        Key(4, 0, "PORT1:NONE");
        for (const char* gas : {"SO2", "H2S", "N2O", "NO"})
            Key(5, 0, std::string("PORT1:0.0 PPM ") + gas);
        for (int i = 1; i <= 5; ++i)
            Key(1, 0, "PORT1:" + std::to_string(i) + "0.0 PPM NO");
        Key(6, 0, "1) 50.0 PPM NO");
        Key(7, 0, "STORING GAS CONFIG");
        WaitFor(0, "CYLINDER GAS CONFIG");
        Key(7, 0, "SOURCE GAS CONFIG");
        Key(7, 0, "PRIMARY SETUP MENU");
        Key(7, 1, " GEN STBY");
    }
};

} // namespace

// 400 PPB NO at 5.0 LPM from 50 PPM NO in PORT1 (declared to the plant
// through the instrument's own gas sources): within a minute of instrument
// time the controllers read their set-points and the output carries the
// concentration asked for, within 1 %.
TEST_F(PlantPanel, AGenerationFromACylinderSettlesWithinAMinute) {
    Boot(kPlantOn);
    DefinePort1();
    const double start = PlantValue(host, "TIME");
    ASSERT_FALSE(std::isnan(start));
    EXPECT_EQ(Ask(host, "C GENERATE 400 PPB NO 5.0"), Lines{});
    const struct {
        const char* ask;
        const char* label;
        double value;
    } cases[] = {
        {"T ACTDILFLOW", "A-DIL=", 4.96},
        {"T ACTCALFLOW", "A-CAL=", 0.0400},
        {"T ACTCONC", "A-GAS=", 400.0},
        {"SIMPLANT PRINT \"OUT.A.NO\"", "OUT.A.NO = ", 400.0},
    };
    auto settled = [&] {
        for (const auto& c : cases)
            if (!(std::fabs(ValueAfter(Ask(host, c.ask), c.label) - c.value) <= 0.01 * c.value))
                return false;
        return true;
    };
    double settledAt = NAN;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::isnan(settledAt) && std::chrono::steady_clock::now() < deadline) {
        const double before = PlantValue(host, "TIME");
        if (settled()) settledAt = before;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(settledAt - start, 60.0);
    for (const auto& c : cases)
        EXPECT_NEAR(ValueAfter(Ask(host, c.ask), c.label), c.value, 0.01 * c.value) << c.ask;
    EXPECT_EQ(Texts(Ask(host, "T ACTCONC")), Lines{"A-GAS=400 PPB NO"});
}

namespace {

// Asks `line` once the plant's clock has run `seconds` past `from`.
Lines AskAtPlantTime(e2e::LineStream& host, const std::string& line, double from, double seconds,
                     std::chrono::milliseconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!(PlantValue(host, "TIME") - from >= seconds) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return Ask(host, line);
}

} // namespace

// 400 PPB of ozone at 5.0 LPM, measured by the photometer with its
// coefficient of 308: within 2 % while the cell absorbs with the same
// coefficient, and low by their ratio (about 1.2 %) once it absorbs with
// 304.39. Each reading is taken minutes after the change, once the burst
// from the standby's lit lamp has left the measurement's average.
TEST_F(Plant, TheOzoneGeneratedIsWhatThePhotometerReads) {
    Boot({"--plant", "on", "--time-scale", "100"});
    Ask(host, "V O3_PHOTO_BENCH_ONLY=OFF"); // the photometer measures CNST generations too
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    EXPECT_EQ(Ask(host, "C GENERATE 400 PPB O3 5.0"), Lines{});
    const double start = PlantValue(host, "TIME");
    ASSERT_FALSE(std::isnan(start));
    const double matched = ValueAfter(AskAtPlantTime(host, "T ACTO3", start, 360.0), "A-O3=");
    EXPECT_NEAR(matched, 400.0, 8.0);
    EXPECT_EQ(Texts(Ask(host, "D O3_PUMP_ON")), Lines{"O3_PUMP_ON=ON"});
    EXPECT_NEAR(ValueAfter(Ask(host, "T PHOTOFLOW"), "PH FLW="), 0.80, 0.01);

    EXPECT_EQ(Ask(host, "SIMPLANT SET \"PHOTO.ALPHA\" = 304.39"), Lines{});
    const double changed = PlantValue(host, "TIME");
    const double low = ValueAfter(AskAtPlantTime(host, "T ACTO3", changed, 360.0), "A-O3=");
    EXPECT_NEAR(low / matched, 304.39 / 308.0, 0.003) << low << " after " << matched;
}

// Faults set on the plant raise the instrument's own warnings within a
// minute of instrument time: an emptied cylinder during a generation the
// controllers' pressure warning (three bad readings of the 10 s status pass),
// a failed photometer lamp the reference warning (three bad reference
// phases), a pump that draws nothing the pump warning when a generation
// starts it (its 30 s start-up time-out).
TEST_F(PlantPanel, PlantFaultsRaiseTheirWarnings) {
    const struct {
        const char* name;
        std::vector<std::string> prepare;
        const char* fault;
        const char* then;
        const char* warning;
    } cases[] = {
        {"empty cylinder",
         {"C GENERATE 400 PPB NO 5.0"},
         "SIMPLANT SET \"PORT1.PRESS\" = 0",
         "",
         "MFC PRES WARNING"},
        {"photometer lamp",
         {"V FACTORY_OPT=38"},
         "SIMPLANT SET \"PHOTO.FAIL\" = ON",
         "",
         "PHO REF WARNING"},
        {"pump",
         {"V FACTORY_OPT=38", "V O3_PUMP_STARTUP=ON", "V O3_PHOTO_BENCH_ONLY=OFF"},
         "SIMPLANT SET \"PUMP.FLOW\" = 0",
         "C GENERATE 400 PPB O3 5.0",
         "O3 PUMP WARNING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (sim.Process().Running()) {
            host.Close();
            ASSERT_EQ(sim.Stop(), 0);
            sim.Process().ClearOwnDir();
        }
        Boot({"--plant", "on", "--time-scale", "50"});
        if (std::string(c.name) == "empty cylinder") DefinePort1();
        for (const std::string& line : c.prepare)
            Ask(host, line);
        // The instrument runs the preparation a while before the fault.
        const double prepared = PlantValue(host, "TIME");
        AskAtPlantTime(host, "W LIST", prepared, 30.0);
        for (const std::string& line : Texts(Ask(host, "W LIST")))
            ASSERT_EQ(line.find(c.warning), std::string::npos) << "before the fault";
        EXPECT_EQ(Ask(host, c.fault), Lines{});
        if (*c.then) Ask(host, c.then);
        const double faulted = PlantValue(host, "TIME");
        double raisedAfter = NAN;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::isnan(raisedAfter) && std::chrono::steady_clock::now() < deadline) {
            const double now = PlantValue(host, "TIME");
            for (const std::string& line : Texts(Ask(host, "W LIST")))
                if (line == c.warning) raisedAfter = now - faulted;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_LE(raisedAfter, 60.0);
        if (std::string(c.name) == "empty cylinder") {
            EXPECT_EQ(Texts(Ask(host, "T ACTCALFLOW")), Lines{"A-CAL=0.0000 LPM"});
        }
    }
}

// Gas-phase titration of 450 PPB NO from PORT1 with 400 PPB of ozone at
// 5.0 LPM: the ozone turns as much NO into NO2, and the output carries
// what is left of the NO, the NO2 made and almost no ozone.
TEST_F(PlantPanel, ATitrationTurnsTheOzoneIntoNitrogenDioxide) {
    Boot({"--plant", "on", "--time-scale", "50"});
    DefinePort1();
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    EXPECT_EQ(Ask(host, "C GPT 450 PPB 400 PPB 5.0"), Lines{});
    const double start = PlantValue(host, "TIME");
    ASSERT_FALSE(std::isnan(start));
    AskAtPlantTime(host, "W LIST", start, 120.0);
    const struct {
        const char* name;
        double value, tolerance;
    } cases[] = {{"OUT.A.NO", 50.0, 3.0}, {"OUT.A.NO2", 400.0, 4.0}, {"OUT.A.O3", 0.5, 0.5}};
    for (const auto& c : cases)
        EXPECT_NEAR(PlantValue(host, c.name), c.value, c.tolerance) << c.name;
}

namespace {

// Reads lines until one holds `text` (or `limit` of silence); its text.
std::string AwaitText(e2e::LineStream& host, const std::string& text,
                      std::chrono::milliseconds limit = 30s) {
    std::string line;
    while (host.ReadLine(line, limit))
        if (line.find(text) != std::string::npos) return line.size() > 20 ? line.substr(20) : line;
    return "<none>";
}

} // namespace

// The leak check on the plant: the manifold pressurised from the zero-air
// supply holds its pressure with the input valve closed, and loses it
// through a leak set on the plant.
TEST_F(Plant, TheLeakCheckPassesWithoutALeakAndFailsWithOne) {
    const struct {
        const char* leak;
        const char* result;
    } cases[] = {{"0", "LEAK CHECK PASSED "}, {"0.5", "LEAK CHECK FAILED "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leak);
        if (sim.Process().Running()) {
            host.Close();
            ASSERT_EQ(sim.Stop(), 0);
            sim.Process().ClearOwnDir();
        }
        Boot({"--plant", "on", "--time-scale", "50"});
        EXPECT_EQ(Ask(host, std::string("SIMPLANT SET \"LEAK\" = ") + c.leak), Lines{});
        ASSERT_TRUE(host.Send("D ENTER LEAK\r"));
        EXPECT_EQ(AwaitText(host, "BEGINNING LEAK CHECK"), "BEGINNING LEAK CHECK");
        const std::string result = AwaitText(host, "LEAK CHECK ", 30s);
        EXPECT_EQ(result.rfind(c.result, 0), 0u) << result;
        EXPECT_EQ(AwaitText(host, "EXIT DIAGNOSTIC MODE"), "EXIT DIAGNOSTIC MODE");
    }
}

// SETUP, GAS, O3, PHOT, DARK with the photometer fitted: the lamps go out
// and the dark offset stored is the detector's dark signal set on the plant.
TEST_F(PlantPanel, TheDarkCalibrationStoresThePlantsDarkSignal) {
    Boot(kPlantOn);
    EXPECT_EQ(Ask(host, "SIMPLANT SET \"PHOTO.DARK\" = 37.5"), Lines{});
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    Key(7, 0, "PRIMARY SETUP MENU");
    Key(0, 0, "SOURCE GAS CONFIG");
    Key(1, 0, "O3 GAS CONFIG");
    Key(2, 0, "O3 PHOTOMETER CONFIG");
    const std::string before = Texts(Ask(host, "V DARK_OFFSET")).at(0);
    Ask(host, "/ K 1 NODISP"); // DARK
    std::string offset;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((offset = Texts(Ask(host, "V DARK_OFFSET")).at(0)) == before &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_NEAR(ValueAfter({offset}, "DARK_OFFSET="), 37.5, 0.2) << offset << " after " << before;
}

namespace {

// The front panel's DIAG entry with an access code and the browse to a test.
class PlantDiagnostics : public PlantPanel {
protected:
    // SETUP, MORE, DIAG and the code, digit by digit (the prompt starts at 0).
    void EnterDiagnostics(const std::string& code) {
        Key(7, 0, "PRIMARY SETUP MENU");
        Key(5, 0, "SECONDARY SETUP MENU");
        Key(3, 0, "ENTER PASSWORD:0");
        for (const auto& [key, shows] : e2e::CodeKeys(code))
            Key(key, 0, shows);
        Key(6, 0, "SIGNAL I/O");
    }
    // NEXT through the titles until `title`.
    void BrowseTo(const std::vector<std::string>& titles) {
        for (const std::string& t : titles)
            Key(1, 0, t);
    }
};

} // namespace

// BACKPRESSURE COMPENSATION from the front panel (the factory code) with the
// photometer fitted: zero air at 5 LPM, the phases' pressure difference the
// plant makes (PHOTO.DP, in-Hg) and the reading that difference moves
// (PHOTO.DPART, PPB per in-Hg). The calibration passes and stores the gain
// that cancels it, -DPART.
TEST_F(PlantDiagnostics, TheBackpressureCompensationLearnsThePlantsGain) {
    Boot({"--plant", "on", "--time-scale", "100"});
    EXPECT_EQ(Ask(host, "SIMPLANT SET \"PHOTO.DP\" = 0.5"), Lines{});
    EXPECT_EQ(Ask(host, "SIMPLANT SET \"PHOTO.DPART\" = 50"), Lines{});
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    EnterDiagnostics("474");
    BrowseTo({"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "PHOTO FLOW SENSOR CAL",
              "MFC CONFIGURATION", "O3 GEN CALIBRATION", "PRESSURE CALIBRATION", "AUTO LEAK CHECK",
              "TEST CHAN OUTPUT", "BACKPRESSURE COMPENSATION"});
    Key(5, 0, "PRESSURE COMP O3=");
    EXPECT_EQ(Texts(Ask(host, "V MODE")), Lines{"DIAG PCOMP"});
    // Five instrument minutes: three seconds here.
    WaitFor(0, "PRESSURE COMP PASSED: ");
    const std::string row = Row(0);
    const double shown = ValueAfter({row}, "PRESSURE COMP PASSED: ");
    const double stored = ValueAfter(Texts(Ask(host, "V PDELTA_GAIN")), "PDELTA_GAIN=");
    EXPECT_NEAR(shown, -50.0, 2.5) << row;
    EXPECT_NEAR(stored, shown, 0.05) << row;
    // The result stays until EXIT; the list comes back.
    Key(7, 0, "BACKPRESSURE COMPENSATION");
    EXPECT_EQ(Texts(Ask(host, "V MODE")), Lines{"DIAG"});
}

// PHOTO FLOW SENSOR CAL from the front panel with the photometer fitted: the
// pump starts, the operator enters 1.000 LPM for the plant's 0.80 SLPM, and
// PHOTO_FLOW_SLOPE becomes their ratio; the pump is off again at the end.
TEST_F(PlantDiagnostics, ThePhotometerFlowCalibrationSetsTheSlope) {
    Boot({"--plant", "on", "--time-scale", "100"});
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    EnterDiagnostics("929");
    BrowseTo({"ANALOG OUTPUT", "ANALOG I/O CONFIGURATION", "PHOTO FLOW SENSOR CAL"});
    Key(5, 0, "ACTUAL PHOTO FLOW:");
    EXPECT_EQ(Texts(Ask(host, "D O3_PUMP_ON")), Lines{"O3_PUMP_ON=ON"});
    // The digit editor's keys hold "00.xyz" (the flow measured): each
    // steps to its digit of 01.000.
    const std::string keys = Row(1);
    const char target[] = {'0', '1', '0', '0', '0'};
    for (int key = 0; key < 5; ++key) {
        std::string label = keys.substr(static_cast<size_t>(key) * 5, 5);
        const size_t digit = label.find_last_of("0123456789");
        ASSERT_NE(digit, std::string::npos) << keys;
        for (int i = 0; i < (target[key] - label[digit] + 10) % 10; ++i)
            Ask(host, "/ K " + std::to_string(key) + " NODISP");
    }
    WaitFor(0, "ACTUAL PHOTO FLOW:1.000 LPM");
    // The operator reads the meter once the pump's flow has settled.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!(ValueAfter(Ask(host, "T PHOTOFLOW"), "PH FLW=") >= 0.79) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    Key(6, 0, "PHOTO FLOW SENSOR CAL");
    const double slope = ValueAfter(Texts(Ask(host, "V PHOTO_FLOW_SLOPE")), "PHOTO_FLOW_SLOPE=");
    EXPECT_NEAR(slope, 1.0 / 0.80, 0.02);
    EXPECT_EQ(Texts(Ask(host, "D O3_PUMP_ON")), Lines{"O3_PUMP_ON=OFF"});
}

// A host's O3GEN with the plant: the generator calibration (an hour of
// instrument time, 36 s here) learns the drive table from the photometer, so
// a lamp aged to 90 % of its output, which the default table leaves about
// 10 % low, then generates the 400 PPB asked for in CNST.
TEST_F(Plant, AHostsGeneratorCalibrationLearnsTheAgedLamp) {
    Boot({"--plant", "on", "--time-scale", "100"});
    EXPECT_EQ(Ask(host, "SIMPLANT SET \"O3GEN.OUTPUT\" = 90"), Lines{});
    ASSERT_EQ(Texts(Ask(host, "V FACTORY_OPT=38")).size(), 1u);
    ASSERT_TRUE(host.Send("D ENTER O3GEN\r"));
    EXPECT_EQ(AwaitText(host, "ENTER DIAGNOSTIC MODE"), "ENTER DIAGNOSTIC MODE");
    EXPECT_EQ(AwaitText(host, "EXIT DIAGNOSTIC MODE", 90s), "EXIT DIAGNOSTIC MODE");
    Ask(host, "V O3_PHOTO_BENCH_ONLY=OFF"); // the photometer measures CNST generations too
    EXPECT_EQ(Ask(host, "C GENERATE 400 PPB O3 5.0"), Lines{});
    const double start = PlantValue(host, "TIME");
    const double ozone = ValueAfter(AskAtPlantTime(host, "T ACTO3", start, 360.0), "A-O3=");
    EXPECT_NEAR(ozone, 400.0, 4.0);
}
