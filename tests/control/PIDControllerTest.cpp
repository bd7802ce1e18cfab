// The lamp's PID controller: time-proportioning cycles, skipped short
// phases, the cycle floor, warning and heater checks, rebuilding the loop;
// the cycle timer recorded, ticks delivered by the test.
#include "ControllerFixture.h"

#include "settings/VariableIds.h"

#include <numeric>

namespace control::test {
namespace {

using State = ETempController::State;

// Records the cycle timer instead of arming it.
class RecordedPID : public EPIDTempController {
public:
    using EPIDTempController::EPIDTempController;
    std::vector<uint32_t> arms;
    bool armed = false;

protected:
    void ArmCycleTimer(uint32_t ms) override {
        arms.push_back(ms);
        armed = true;
    }
    void StopCycleTimer() override { armed = false; }
};

class PIDTest : public ControllerTest {
protected:
    // O3_GEN_LAMP: 48, band 46..51; cycle 10 s, P 0.5, I 0.05, D 0.2.
    std::unique_ptr<RecordedPID> Make(const PIDVariables& vars) {
        auto c = std::make_unique<RecordedPID>(OvenSetup(Zone::O3Lamp), vars);
        c->Begin(now);
        return c;
    }
    std::unique_ptr<RecordedPID> Make() { return Make(ZonePIDVariables(Zone::O3Lamp)); }
    void Tick(RecordedPID& c) {
        now += c.arms.back();
        c.HandleMessage(ETempController::kMsgCycleTick, now);
    }
    void Poll(RecordedPID& c, float t) {
        now = c.Deadline();
        temp = t;
        c.HandleTimeout(now);
    }

    uint64_t now = 5000;
};

struct CycleCase {
    const char* what;
    float temp;
    std::vector<uint32_t> arms; // the first three phases
    std::vector<bool> heater;   // the heater after each phase began
};

TEST_F(PIDTest, TimeProportionsTheHeaterOverTheCycle) {
    const CycleCase cases[] = {
        // e = 1: P 0.5 + I 0.05 = 0.55, then 0.6 with the integral at 2.
        {"mid-range output", 47.0f, {5500, 4500, 6000}, {true, false, true}},
        // Far below: clamped to 1, the off phase is skipped every cycle.
        {"saturated output", 30.0f, {10000, 10000, 10000}, {true, true, true}},
        // At the set-point the output is 0: the on phase is skipped.
        {"zero output", 48.0f, {10000, 10000, 10000}, {false, false, false}},
        // e = 0.005: 0.55 e, 0.6 e, 0.65 e of 10 s are all under 50 ms: off
        // for the whole cycle each time.
        {"output under 50 ms", 47.995f, {9972, 9970, 9967}, {false, false, false}},
    };
    for (const CycleCase& k : cases) {
        temp = k.temp;
        auto c = Make();
        c->HandleMessage(ETempController::kMsgStart, now);
        ASSERT_EQ(c->CurrentState(), State::WarmUp) << k.what;
        std::vector<bool> seen = {heater.CurrentState()};
        for (int i = 0; i < 2; ++i) {
            Tick(*c);
            seen.push_back(heater.CurrentState());
        }
        ASSERT_EQ(c->arms.size(), 3u) << k.what;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(c->arms[i], k.arms[i], 2.0) << k.what << " phase " << i;
        EXPECT_EQ(seen, k.heater) << k.what;
    }
}

// A heater on across cycles is one continuous on time: no fresh reference.
TEST_F(PIDTest, SaturatedHeaterStaysOnAcrossCyclesWithoutSwitching) {
    temp = 30.0f;
    auto c = Make();
    c->HandleMessage(ETempController::kMsgStart, now);
    const size_t writes = heater.Writes().size();
    for (int i = 0; i < 5; ++i)
        Tick(*c);
    EXPECT_EQ(c->OnTimeMs(), 10000u);
    EXPECT_EQ(c->OffTimeMs(), 0u);
    EXPECT_EQ(heater.Writes().size(), writes);
    EXPECT_TRUE(heater.CurrentState());
}

// A cycle whose phases would both fall under 50 ms would arm nothing and
// spin; the cycle is held at its floor, so every phase arms the timer.
TEST_F(PIDTest, ShortCycleIsHeldAtItsFloorAndAlwaysArmsTheTimer) {
    PIDVariables vars = ZonePIDVariables(Zone::O3Lamp);
    vars.cycleS = &Var<settings::FloatVariable>(settings::varid::kPhotoInteg); // 0.05 s
    temp = 47.0f;
    auto c = Make(vars);
    c->HandleMessage(ETempController::kMsgStart, now);
    EXPECT_FLOAT_EQ(c->Loop().outMax, float(EPIDTempController::kMinCycleMs));
    for (int i = 0; i < 6; ++i)
        Tick(*c);
    ASSERT_EQ(c->arms.size(), 7u);
    for (uint32_t ms : c->arms)
        EXPECT_GT(ms, EPIDTempController::kMinPhaseMs);
    EXPECT_EQ(c->OnTimeMs() + c->OffTimeMs(), EPIDTempController::kMinCycleMs);
}

TEST_F(PIDTest, WarnsOnlyOnceTheZoneHasReachedItsSetPoint) {
    temp = 40.0f;
    auto c = Make();
    c->HandleMessage(ETempController::kMsgStart, now);
    Poll(*c, 40.0f);
    EXPECT_FALSE(warning->IsActive()) << "below the band while warming up";
    Poll(*c, 48.0f);
    EXPECT_FALSE(warning->IsActive());
    Poll(*c, 51.5f);
    EXPECT_TRUE(warning->IsActive());
    EXPECT_FLOAT_EQ(c->FaultTemperature(), 51.5f);
    Tick(*c); // a tick reads the zone as well
    EXPECT_TRUE(warning->IsActive());
    temp = 47.0f;
    Tick(*c);
    EXPECT_FALSE(warning->IsActive());
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
}

TEST_F(PIDTest, HeaterOnForTheCheckWindowWithoutRiseFaults) {
    temp = 30.0f;
    auto c = Make();
    c->HandleMessage(ETempController::kMsgStart, now);
    const uint64_t on = now;
    uint64_t nextTick = on + 10000;
    while (c->CurrentState() == State::WarmUp && now < on + 400000) {
        if (c->Deadline() < nextTick) {
            Poll(*c, 30.0f);
        } else {
            now = nextTick;
            nextTick += 10000;
            c->HandleMessage(ETempController::kMsgCycleTick, now);
        }
    }
    EXPECT_EQ(c->CurrentState(), State::Fault);
    EXPECT_EQ(now, on + 300000);
    EXPECT_FALSE(c->armed);
    EXPECT_FALSE(heater.CurrentState());
    EXPECT_TRUE(warning->IsActive());
}

TEST_F(PIDTest, SetPointChangeRebuildsTheLoopAndStopEndsTheCycle) {
    temp = 47.0f;
    auto c = Make();
    c->HandleMessage(ETempController::kMsgStart, now);
    Tick(*c);
    Tick(*c); // the second on phase computes again
    ASSERT_GT(c->Loop().integral, 1.5f);
    ASSERT_TRUE(Var<settings::FloatWarnVariable>(settings::varid::kO3GenLamp).SetFloat(49.0f));
    c->HandleMessage(ETempController::kMsgSetPointChanged, now);
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
    EXPECT_FLOAT_EQ(c->Loop().setPoint, 49.0f);
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(c->armed);
    // The new loop starts from nothing: e = 2 gives P 1.0, past anti-windup.
    EXPECT_EQ(c->OnTimeMs(), 10000u);

    c->HandleMessage(ETempController::kMsgStop, now);
    EXPECT_EQ(c->CurrentState(), State::Off);
    EXPECT_FALSE(c->armed);
    EXPECT_FALSE(heater.CurrentState());
    EXPECT_FALSE(warning->IsEnabled());
}

TEST_F(PIDTest, CreationNeedsEveryPIDVariable) {
    PIDVariables vars = ZonePIDVariables(Zone::PhotoLamp);
    ASSERT_NE(vars.derivative, nullptr);
    EXPECT_NE(CreatePIDController(OvenSetup(Zone::PhotoLamp), vars), nullptr);
    vars.integral = nullptr;
    EXPECT_EQ(CreatePIDController(OvenSetup(Zone::PhotoLamp), vars), nullptr);
    EXPECT_EQ(ZonePIDVariables(Zone::PermOven1).cycleS, nullptr);
    const TempControllerSetup photo = ZoneSetup(Zone::PhotoLamp, nullptr);
    EXPECT_STREQ(photo.name, "PhLampTempCont");
    EXPECT_EQ(photo.pollPeriodMs, 2000u);
    EXPECT_EQ(photo.priority, 80);
}

// On its own task with the real "TCYC" timer: the heater follows the cycle.
TEST_F(ControllerTest, LampTaskCyclesItsHeaterOnTheCycleTimer) {
    temp = 47.0f;
    auto lamp = CreatePIDController(OvenSetup(Zone::O3Lamp), ZonePIDVariables(Zone::O3Lamp));
    ASSERT_NE(lamp, nullptr);
    lamp->Run(true);
    ASSERT_TRUE(heater.WaitWrites(6)); // off, then on and off in two cycles and more
    const std::vector<bool> w = heater.Writes();
    for (size_t i = 1; i < 6; ++i)
        EXPECT_NE(w[i], w[i - 1]) << i;
    lamp.reset();
    EXPECT_FALSE(heater.CurrentState());
}

} // namespace
} // namespace control::test
