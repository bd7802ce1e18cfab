// The oven's on/off controller: its states driven by messages and readings
// at explicit instrument times, and once on its own task.
#include "ControllerFixture.h"

#include "settings/VariableIds.h"

#include <cmath>

namespace control::test {
namespace {

using State = ETempController::State;

class OnOffTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        c = CreateOnOffController(OvenSetup(Zone::PermOven1));
        ASSERT_NE(c, nullptr);
        c->Begin(now);
    }
    void TearDown() override {
        c.reset();
        ControllerTest::TearDown();
    }
    // The next reading, at the deadline, with the zone at t.
    void Poll(float t) {
        ASSERT_NE(c->Deadline(), 0u);
        now = c->Deadline();
        temp = t;
        c->HandleTimeout(now);
    }
    void Send(uint16_t message) { c->HandleMessage(message, now); }
    // Switched on, warmed up to the set-point (50) and regulating.
    void ToRegulate() {
        Send(ETempController::kMsgStart);
        Poll(50.0f);
        ASSERT_EQ(c->CurrentState(), State::Regulate);
    }

    uint64_t now = 1000;
    std::unique_ptr<ETempController> c;
};

TEST_F(OnOffTest, StartsOffAndWarmsUpWhenSwitchedOn) {
    EXPECT_EQ(c->CurrentState(), State::Off);
    EXPECT_FALSE(heater.CurrentState());
    EXPECT_FALSE(warning->IsEnabled());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(c->Deadline(), 0u); // waits for a message without limit
    EXPECT_EQ(c->PrimaryName(), framework::EString("PermTempCont1"));

    Send(ETempController::kMsgSetPointChanged); // ignored while off
    EXPECT_EQ(c->CurrentState(), State::Off);
    Send(ETempController::kMsgStart);
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
    EXPECT_TRUE(heater.CurrentState());
    EXPECT_TRUE(warning->IsEnabled());
    EXPECT_FALSE(warning->IsActive());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(c->Deadline(), now + 1000);

    Poll(30.0f);
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
    EXPECT_FALSE(warning->IsActive()); // no warning check while warming up
    Poll(50.0f);
    EXPECT_EQ(c->CurrentState(), State::Regulate);
    EXPECT_FLOAT_EQ(c->LastTemperature(), 50.0f);
}

struct RegulateCase {
    float temp;
    bool heaterOn;
    bool warns;
};

// PERM_SET1 is 50 with the warning band 49..51.
TEST_F(OnOffTest, RegulatesAroundTheSetPointAndWarnsOutsideTheBand) {
    const RegulateCase cases[] = {
        {48.9f, true, true},   {49.0f, true, false}, {49.9f, true, false},
        {50.0f, false, false}, // exactly at the set-point: off
        {51.0f, false, false}, {51.1f, false, true}, {20.0f, true, true},
    };
    ToRegulate();
    for (const RegulateCase& r : cases) {
        Poll(r.temp);
        EXPECT_EQ(heater.CurrentState(), r.heaterOn) << r.temp;
        EXPECT_EQ(warning->IsActive(), r.warns) << r.temp;
        if (r.warns) {
            EXPECT_FLOAT_EQ(c->FaultTemperature(), r.temp);
        }
        EXPECT_EQ(c->CurrentState(), State::Regulate);
    }
}

struct CheckCase {
    const char* what;
    float rise;       // over the check window
    uint64_t afterMs; // heater-on time of the last reading
    State state;
};

TEST_F(OnOffTest, HeaterThatDoesNotWarmTheZoneFaults) {
    const CheckCase cases[] = {
        {"not enough rise after the window", 0.9f, 300000, State::Fault},
        {"enough rise", 1.0f, 300000, State::WarmUp},
        {"window not yet over", 0.0f, 299000, State::WarmUp},
    };
    for (const CheckCase& k : cases) {
        c->Begin(now);
        temp = 20.0f;
        Send(ETempController::kMsgStart); // the heater goes on at 20
        const uint64_t on = now;
        while (c->Deadline() < on + k.afterMs)
            Poll(20.0f);
        Poll(20.0f + k.rise);
        EXPECT_EQ(c->CurrentState(), k.state) << k.what;
        if (k.state == State::Fault) {
            EXPECT_FALSE(heater.CurrentState()) << k.what;
            EXPECT_TRUE(warning->IsActive()) << k.what; // latched
            EXPECT_FLOAT_EQ(c->FaultTemperature(), 20.0f + k.rise) << k.what;
            EXPECT_EQ(c->Deadline(), now + 300000) << k.what;
        }
        Send(ETempController::kMsgStop);
    }
}

TEST_F(OnOffTest, FaultRetriesAfterTheHoldOrWhenSwitchedOn) {
    for (uint16_t leave :
         {uint16_t(0), ETempController::kMsgStart, ETempController::kMsgSetPointChanged}) {
        c->Begin(now);
        Send(ETempController::kMsgStart);
        Poll(NAN);
        ASSERT_EQ(c->CurrentState(), State::Fault);
        Send(ETempController::kMsgCycleTick); // not one the fault state knows
        EXPECT_EQ(c->CurrentState(), State::Fault);
        if (leave == 0) {
            Poll(30.0f); // the hold is over
            EXPECT_TRUE(warning->IsActive()) << "a retry keeps the latched warning";
        } else {
            Send(leave);
            EXPECT_FALSE(warning->IsActive()) << leave;
        }
        EXPECT_EQ(c->CurrentState(), State::WarmUp) << leave;
        EXPECT_TRUE(heater.CurrentState()) << leave;
    }
}

// A dead sensor must not leave the heater on: the reading is a fault.
TEST_F(OnOffTest, UnreadableTemperatureIsAFault) {
    Send(ETempController::kMsgStart);
    Poll(NAN);
    EXPECT_EQ(c->CurrentState(), State::Fault);
    EXPECT_FALSE(heater.CurrentState());
    EXPECT_TRUE(warning->IsActive());
    EXPECT_TRUE(std::isnan(c->FaultTemperature()));

    c->Begin(now);
    ToRegulate();
    Poll(45.0f);
    ASSERT_TRUE(heater.CurrentState());
    Poll(NAN);
    EXPECT_EQ(c->CurrentState(), State::Fault);
    EXPECT_FALSE(heater.CurrentState());
}

TEST_F(OnOffTest, StopEndsEveryStateOffWithTheWarningDisabled) {
    const State states[] = {State::WarmUp, State::Regulate, State::Fault};
    for (State s : states) {
        c->Begin(now);
        Send(ETempController::kMsgStart);
        if (s == State::Regulate) Poll(50.0f);
        if (s == State::Fault) Poll(NAN);
        ASSERT_EQ(c->CurrentState(), s);
        Send(ETempController::kMsgStop);
        EXPECT_EQ(c->CurrentState(), State::Off);
        EXPECT_FALSE(heater.CurrentState());
        EXPECT_FALSE(warning->IsEnabled());
        EXPECT_FALSE(warning->IsActive());
        EXPECT_EQ(c->Deadline(), 0u);
    }
}

TEST_F(OnOffTest, SetPointChangeWhileRegulatingClearsTheWarningAndWarmsUpAgain) {
    ToRegulate();
    Poll(53.0f);
    ASSERT_TRUE(warning->IsActive());
    Send(ETempController::kMsgSetPointChanged);
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
    EXPECT_FALSE(warning->IsActive());
    EXPECT_EQ(starts, 2);
    Send(ETempController::kMsgSetPointChanged); // ignored while warming up
    EXPECT_EQ(c->CurrentState(), State::WarmUp);
}

TEST_F(OnOffTest, CreationRefusesAnIncompleteSpec) {
    TempControllerSetup setup = OvenSetup(Zone::PermOven1);
    setup.heater = nullptr;
    EXPECT_EQ(CreateOnOffController(setup), nullptr);
    setup = OvenSetup(Zone::PermOven1);
    setup.readTemperature = nullptr;
    EXPECT_EQ(CreateOnOffController(setup), nullptr);
    // Without the I/O map the zone's heater cannot be found.
    EXPECT_EQ(CreateZoneController(Zone::PermOven1, [] { return 20.0f; }), nullptr);
}

// On its own task: the start message, a reading that reaches the set-point,
// and the set-point variable's change handler sending it back to warm-up.
TEST_F(ControllerTest, OvenTaskFollowsItsMailboxAndTheSetPointVariable) {
    temp = 55.0f;
    auto oven = CreateOnOffController(OvenSetup(Zone::PermOven1));
    ASSERT_NE(oven, nullptr);
    oven->Run(true);
    ASSERT_TRUE(WaitStarts(1));
    ASSERT_TRUE(heater.WaitWrites(3)); // off, on for warm-up, off once regulating at 55
    EXPECT_EQ(oven->CurrentState(), ETempController::State::Regulate);
    ASSERT_TRUE(Var<settings::FloatWarnVariable>(settings::varid::kPermSet1).SetFloat(60.0f));
    ASSERT_TRUE(WaitStarts(2));
    oven->SwitchOff();
    ASSERT_TRUE(heater.WaitWrites(5)); // on for the second warm-up, off when stopped
    EXPECT_FALSE(heater.Writes().back());
    oven.reset();
}

} // namespace
} // namespace control::test
