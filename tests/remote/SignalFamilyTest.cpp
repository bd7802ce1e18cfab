// The D family on the instrument's signal list: listing with patterns,
// examining inputs set through the simulator, and setting outputs through
// their override bank only while the signal browser runs.
#include "FamiliesFixture.h"

#include "ids/KeywordTokens.h"
#include "io/map/IOMap.h"
#include "remote/CommandArgs.h"

namespace remote::test {
namespace {

// Bodies hands back the reply texts without their heading, so a line can be compared whole, name
// and state together. The count must equal the signal map's own count, so a signal that is left
// out or listed twice fails here.
TEST_F(FamiliesTest, ListGivesEverySignal) {
    const std::vector<std::string> lines = Bodies("D LIST", 'D');
    EXPECT_EQ(static_cast<int>(lines.size()), io::map::Map()->GetSignals().Count());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "VENT_VALVE=OFF"), lines.end());
    // Two patterns in one line: the names that come back all start with CONTROL_IN_, so "X*" adds
    // nothing to them. The rfind from position 0 below is a starts-with test.
    const std::vector<std::string> inputs = Bodies("D LIST \"X*\" \"CONTROL_IN_?\"", 'D');
    ASSERT_FALSE(inputs.empty());
    for (const std::string& l : inputs)
        EXPECT_EQ(l.rfind("CONTROL_IN_", 0), 0u) << l;
    // Three ways to get no line at all: a pattern that matches nothing, a name without quotes
    // where a pattern is due, and a line meant for instrument 12.
    EXPECT_TRUE(Send("D LIST \"NOTHING*\"").empty());
    EXPECT_TRUE(Send("D LIST VENT_VALVE").empty());
    EXPECT_TRUE(Send("D 12 LIST").empty());
}

TEST_F(FamiliesTest, InputFollowsTheSimulator) {
    // The two replies are compared with each other first, so the test holds whichever simulator
    // level reads as ON.
    Send("SIMRBD SET DIN 0 = OFF");
    const std::string first = One("D CONTROL_IN_1", 'D');
    Send("SIMRBD SET DIN 0 = ON");
    const std::string second = One("D CONTROL_IN_1", 'D');
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == "CONTROL_IN_1=ON" || first == "CONTROL_IN_1=OFF") << first;
    EXPECT_TRUE(second == "CONTROL_IN_1=ON" || second == "CONTROL_IN_1=OFF") << second;
    // An input takes no value, even while the browser runs.
    browsing = true;
    // Asks for the state the input does not have: if first was ON, the input is now OFF and the
    // line asks for ON. The answer must still be second.
    EXPECT_EQ(One(first == "CONTROL_IN_1=ON" ? "D CONTROL_IN_1=ON" : "D CONTROL_IN_1=OFF", 'D'),
              second);
}

TEST_F(FamiliesTest, OutputsTakeValuesOnlyWhileTheBrowserRuns) {
    // With browsing still false the line is answered like a plain query, with the state in force
    // and no error text.
    EXPECT_EQ(One("D VENT_VALVE=ON", 'D'), "VENT_VALVE=OFF");
    auto* vent = io::map::Map()->Find<io::DigOutChannel>("VENT_VALVE");
    ASSERT_NE(vent, nullptr);
    EXPECT_EQ(vent->selectedBank(), 0);
    browsing = true;
    EXPECT_EQ(One("D VENT_VALVE=ON", 'D'), "VENT_VALVE=ON");
    EXPECT_EQ(vent->selectedBank(), 1);
    // Bank 0 stays OFF while the reply says ON: the value went to bank 1 alone, and selecting that
    // bank is what puts it in force.
    EXPECT_FALSE(vent->stateOfBank(0));
    EXPECT_EQ(One("D VENT_VALVE=1", 'D'), "VENT_VALVE=ON");
    EXPECT_EQ(One("D vent_valve = OFF", 'D'), "VENT_VALVE=OFF");
    auto* drive = io::map::Map()->Find<io::AnaOutChannel>("MFC_DRIVE_1");
    ASSERT_NE(drive, nullptr);
    const std::string before = One("D MFC_DRIVE_1", 'D');
    // A switch word is no value for an analog output, so the reply equals the one from before.
    EXPECT_EQ(One("D MFC_DRIVE_1=ON", 'D'), before);
    // 9000 lies above the channel's range and is held at HighLimit, not refused: bank 1 is
    // selected and carries the limit.
    One("D MFC_DRIVE_1=9000", 'D');
    EXPECT_EQ(drive->selectedBank(), 1);
    EXPECT_FLOAT_EQ(drive->ValueOfBank(1), drive->HighLimit());
    const std::string set = One("D MFC_DRIVE_1=1000", 'D');
    EXPECT_EQ(set, One("D MFC_DRIVE_1", 'D'));
    EXPECT_FLOAT_EQ(drive->ValueOfBank(1), 1000.0f);
}

TEST_F(FamiliesTest, AModuleAddsADFormThatRunsOnlyForThisInstrument) {
    std::vector<int32_t> seen; // "D PHOTOSTAT n", as the photometer would add it
    commands.RegisterSubcommand(tok::kD, ids::kw::kPhotoStat, [&](VTRProtocol& p) {
        int32_t n = 0;
        // The handler is entered with PHOTOSTAT as the current token, so Code is checked before
        // NextInteger moves on. The reply stands outside the condition, so it comes even when the
        // number is missing.
        if (p.Tokens().Code() == ids::kw::kPhotoStat && NextInteger(p, n) && AtEnd(p))
            seen.push_back(n);
        p.Reply('D', framework::EString("PHOTOSTAT"));
    });
    EXPECT_EQ(One("D PHOTOSTAT 3", 'D'), "PHOTOSTAT");
    EXPECT_TRUE(Send("D 12 PHOTOSTAT 4").empty()); // another instrument's line
    EXPECT_EQ(One("D 25 PHOTOSTAT 5", 'D'), "PHOTOSTAT");
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 5}));
    // The handler holds seen by reference, so it is taken out before that local vector goes out of
    // scope.
    commands.UnregisterSubcommand(tok::kD, ids::kw::kPhotoStat);
    EXPECT_TRUE(Send("D PHOTOSTAT 3").empty());
}

} // namespace
} // namespace remote::test
