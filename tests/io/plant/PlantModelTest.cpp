// The plant's physics on explicit 100 ms steps: the flow controllers,
// pressures and starvation, mixing to the generated concentration, the
// titration, the boards' watchdogs and the photometer's Beer-Lambert chain.
#include "PlantTestSupport.h"

#include "io/plant/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace plant::test {
namespace {

// Valve outputs on this line, relay outputs on the next. The numbers belong to different boards,
// so kInputValve and kPhotoRef can both be 6.
constexpr int kInputValve = 6, kCylinder1 = 1;
constexpr int kPump = 8, kPhotoRef = 6, kO3Valve = 7, kGpt = 5;

std::unique_ptr<Model>
Configured(const std::vector<std::pair<const char*, double>>& numbers,
           const std::vector<std::pair<const char*, const char*>>& texts = {}) {
    // An unknown name or a refused value fails the test and is reported by name, instead of
    // leaving a default in place unnoticed. The parameters are set before ColdStart, so that the
    // model starts out from them.
    Parameters p;
    for (const auto& [name, v] : numbers)
        EXPECT_TRUE(p.SetNumber(p.Find(name), v)) << name;
    for (const auto& [name, v] : texts)
        EXPECT_TRUE(p.SetText(p.Find(name), v)) << name;
    auto m = std::make_unique<Model>();
    m->Configure(p);
    m->ColdStart();
    return m;
}

// 400 PPB NO at 5.0 LPM from a 50 PPM cylinder: 4.96 + 0.04 LPM.
Outputs Generation() {
    // The drives are parts of a 5000 full scale: 2480 of 10 LPM is 4.96, and 2000 of 0.1 LPM is
    // 0.04. The mix is then 50 PPM * 0.04 / 5.0 = 0.4 PPM.
    Outputs out;
    out.GetValve(kInputValve, true).GetValve(kCylinder1, true);
    out.MainDac(0, 2480.0).MainDac(1, 2000.0);
    return out;
}

TEST(PlantModel, GeneratesTheRequestedConcentrationWithinAMinute) {
    auto mp = Configured({}, {{"PORT1", "50 PPM NO"}});
    Model& m = *mp;
    Outputs out = Generation();
    // Flows and pressures settle within seconds, while the concentration takes far longer to build
    // up, so it is checked only after the full minute.
    Advance(m, out, 5.0);
    EXPECT_NEAR(State(m, "DIL1.FLOW"), 4.96, 0.01); // the lag is over after seconds
    EXPECT_NEAR(State(m, "CAL1.FLOW"), 0.04, 0.0002);
    EXPECT_NEAR(State(m, "P.DIL"), 29.8, 0.1);
    EXPECT_NEAR(State(m, "P.CAL"), 24.9, 0.1);
    Advance(m, out, 55.0);
    EXPECT_NEAR(State(m, "OUT.A.NO"), 400.0, 4.0); // within 1 %
    EXPECT_NEAR(State(m, "OUT.FLOW"), 5.0, 0.02);
}

// One fault, given as a parameter and its value, and the flow state that it must bring down to
// almost nothing.
struct StarveCase {
    const char* what;
    const char* param;
    double value;
    const char* flow;
};

TEST(PlantModel, ControllersStarveWithoutSupplyPressure) {
    const StarveCase cases[] = {
        {"empty cylinder", "PORT1.PRESS", 0.0, "CAL1.FLOW"},
        {"supply loss", "ZA.PRESS", 0.0, "DIL1.FLOW"},
        {"input valve stuck closed", "INPUT_VALVE.STUCK", 0.0, "DIL1.FLOW"},
    };
    for (const StarveCase& c : cases) {
        auto mp = Configured({{c.param, c.value}}, {{"PORT1", "50 PPM NO"}});
        Model& m = *mp;
        Outputs out = Generation();
        Advance(m, out, 20.0);
        EXPECT_LT(State(m, c.flow), 0.001) << c.what;
    }
    // The opposite failure: the controller passes 0.08 LPM although its drive asks for 0.04. The
    // total rises to 4.96 + 0.08 = 5.04, so about 794 PPB come out.
    auto stuckp = Configured({{"CAL1.STUCK", 0.08}}, {{"PORT1", "50 PPM NO"}});
    Model& stuck = *stuckp;
    Outputs out = Generation();
    Advance(stuck, out, 60.0);
    EXPECT_NEAR(State(stuck, "CAL1.FLOW"), 0.08, 0.001);
    EXPECT_NEAR(State(stuck, "OUT.A.NO"), 50000.0 * 0.08 / 5.04, 8.0);
}

TEST(PlantModel, ControllerFollowsItsDriveWithAFirstOrderLag) {
    auto mp = Configured({{"DIL1.TAU", 2.0}});
    Model& m = *mp;
    Outputs out;
    out.GetValve(kInputValve, true).MainDac(0, 2500.0);
    Advance(m, out, 2.0); // one time constant
    // After one time constant a first-order lag has covered 1 - 1/e of the way, 63 %, which is
    // about 3.16 of 5 LPM.
    EXPECT_NEAR(State(m, "DIL1.FLOW"), 5.0 * (1.0 - std::exp(-1.0)), 0.05);
    // 50 of 5000 is 1 %. The 20 seconds are ten time constants, after which about 0.00014 LPM of
    // the flow is left.
    out.MainDac(0, 50.0); // under the 2 % cut-off: the valve shuts
    Advance(m, out, 20.0);
    EXPECT_LT(State(m, "DIL1.FLOW"), 0.001);
}

TEST(PlantModel, BoardsDropTheirOutputsWithoutTheWatchdog) {
    Model m;
    Outputs out;
    out.Relay(13, true); // the oven's heater
    Advance(m, out, 2.0);
    EXPECT_EQ(StateText(m, "BOARD.RELAY"), "LIVE");
    // Step is called directly with an unchanged image, so the watchdog output stays still for 70
    // steps of 100 ms.
    for (int i = 0; i < 70; ++i)
        m.Step(out.image); // no toggling for 7 s
    EXPECT_EQ(StateText(m, "BOARD.RELAY"), "DROPPED");
    // Read after the drop. The heater's output is still on in the image for the next minute, so a
    // rise could only come from a relay that should be open.
    const double t = State(m, "T.PERM");
    for (int i = 0; i < 600; ++i)
        m.Step(out.image);
    EXPECT_LT(State(m, "T.PERM"), t + 0.1);                  // a dropped relay does not heat
    EXPECT_EQ(StateText(Model(), "BOARD.VALVE"), "DROPPED"); // not live before the first toggle
}

// Amounts in PPB before and after the reaction. One NO and one O3 make one NO2, so the smaller
// amount is what forms.
struct GptCase {
    const char* what;
    double no, o3;
    double noAfter, o3After, no2After;
};

TEST(PlantModel, TitrationUsesUpTheSmallerReactant) {
    const GptCase cases[] = {
        {"NO in excess", 15000, 13300, 1700, 0, 13300},
        {"O3 in excess", 10000, 12000, 0, 2000, 10000},
        // Equal amounts leave b / (1 + b k t) of each: 10 / (1 + 10 * 28 / 3) ppm.
        {"equal amounts", 10000, 10000, 106.0, 106.0, 9894.0},
        {"nothing to react with", 10000, 0, 10000, 0, 0},
    };
    for (const GptCase& c : cases) {
        double no = c.no, o3 = c.o3, no2 = 0.0;
        // GptReact changes its first three arguments in place. The rate is per PPM and minute,
        // hence 20 / 60. With 1.7 PPM of NO in excess the ozone decays by about exp(-1.7 * 28 /
        // 3), or exp(-15.9), so practically none is left. Equal amounts are a case of their own,
        // since the general solution becomes 0 / 0 there.
        GptReact(no, o3, no2, 28.0, 20.0 / 60.0); // 20 s in the chamber
        EXPECT_NEAR(no, c.noAfter, 5.0) << c.what;
        EXPECT_NEAR(o3, c.o3After, 5.0) << c.what;
        EXPECT_NEAR(no2, c.no2After, 5.0) << c.what;
        EXPECT_NEAR(no + no2, c.no, 1e-6) << c.what; // nitrogen is kept
    }
}

// The instrument's concentration from the detector's measure and reference
// readings and the cell's pressure and temperature.
double InstrumentPpb(double measureMv, double referenceMv, double pressureInHg, double tempC) {
    // With equal readings the logarithm is ln(0.985) = -0.0151136, which the added constant
    // cancels, so no absorption reads as zero. Ozone lowers the measure reading and makes c
    // negative; the negative factor below turns that into a positive concentration.
    const double c = std::log(measureMv / referenceMv - 0.015) + 0.0151136;
    // Corrects for the density of the gas in the cell. The factor is 1 at 0 degrees and 29.92
    // in-Hg, and grows with temperature and with falling pressure.
    const double k = (tempC + 273.15) * 0.10953689 / pressureInHg;
    return c * k * -3246753.0 / 41.96;
}

TEST(PlantModel, PhotometerReadsTheOzoneOfItsSampleByBeerLambert) {
    // The instrument's factor 3246753 is 1e9 / 308, so it reads true when the model absorbs with
    // 308. With 304.39 it reads low by that ratio: 400 * 304.39 / 308 = 395.3.
    struct Case {
        double alpha;
        double expected; // of 400 PPB
    } cases[] = {{308.0, 400.0}, {304.39, 395.3}};
    for (const Case& c : cases) {
        auto mp =
            Configured({{"PHOTO.ALPHA", c.alpha}, {"O3GEN.FLOW", 2.0}, {"O3GEN.STRIKE", 1000}});
        Model& m = *mp;
        Outputs out;
        out.Relay(kPump, true).Relay(kO3Valve, true).PhotoLamp(4500).O3Lamp(1212.12);
        Advance(m, out, 400.0); // both lamps warm: the reference no longer drifts
        const double sampled = State(m, "OUT.A.O3");
        // Stops here if hardly any ozone was made, because the result is divided by this value
        // below.
        ASSERT_GT(sampled, 300.0);
        // Reference phase (valve off), then measure phase.
        Advance(m, out, 5.0);
        const InputFrame ref = m.Frame();
        out.Relay(kPhotoRef, true);
        Advance(m, out, 5.0);
        const InputFrame meas = m.Frame();
        // Inputs carry 16 counts per millivolt. Input 0 is the measure detector and input 28 the
        // reference.
        const double measure = meas.counts[0] / 16.0, reference = meas.counts[28] / 16.0;
        EXPECT_DOUBLE_EQ(reference, ref.counts[28] / 16.0); // held through the measure phase
        const double pressure = (meas.counts[11] / 16.0 - 250.0) / 150.0; // in-Hg
        const double ppb = InstrumentPpb(measure, reference, pressure, State(m, "T.CELL"));
        // Scaled to a sample of 400 PPB, so that the check does not depend on how much ozone the
        // generator happened to make.
        EXPECT_NEAR(ppb / sampled * 400.0, c.expected, 2.0) << c.alpha;
    }
}

TEST(PlantModel, SameParametersAndOutputsGiveBitIdenticalInputs) {
    auto run = [](double seed) {
        auto mp = Configured({{"NOISE", 1.0}, {"SEED", seed}}, {{"PORT1", "50 PPM NO"}});
        Model& m = *mp;
        Outputs out = Generation();
        out.Relay(kPump, true).Relay(kGpt, true).PhotoLamp(4500).O3Lamp(2000).Relay(14, true);
        std::vector<InputFrame> frames;
        for (int i = 0; i < 3000; ++i) {
            // Halfway through the flow changes and the cylinder closes, so the comparison covers a
            // transient as well as steady running.
            if (i == 1500) out.MainDac(0, 1000.0).GetValve(kCylinder1, false);
            // The steps are made directly here, so the loop toggles output 0 of both boards
            // itself; without that their watchdogs would drop the outputs.
            out.image.relay[0] ^= 1;
            out.image.valve[0] ^= 1;
            frames.push_back(m.Step(out.image));
        }
        return frames;
    };
    const auto a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    bool same = true, differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // One differing frame is enough to clear same for good, and one is enough to set differs.
        same = same && a[i].counts == b[i].counts && a[i].present == b[i].present;
        differs = differs || a[i].counts != c[i].counts;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs) << "another seed gives other noise";
}

} // namespace
} // namespace plant::test
