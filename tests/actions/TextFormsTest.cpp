// The text forms of the actions: remote, listing, display and script.
#include "ActionsFixture.h"

#include "actions/GenAction.h"
#include "actions/OtherActions.h"
#include "framework/Format.h"
#include "framework/FormatFlags.h"

#include <memory>

namespace actionstest {
namespace {

using namespace actions;

// With no flag set, Describe gives the display text, so that form has no constant here. kScript is
// kRemote plus one more bit: in the cases below it keeps the remote layout and only shows more
// digits where they are needed.
constexpr uint32_t kRemote = framework::fmtflags::kRemoteForm;
constexpr uint32_t kListing = framework::fmtflags::kForcePrimary;
constexpr uint32_t kScript = framework::fmtflags::kRemoteForm | kScriptForm;

// As the parser reads a value typed in that unit.
GasEntry In(const char* typed, int32_t unit, int32_t gas) {
    // The text is parsed to a float first and then converted from the unit, so the entry holds the
    // converted value together with the unit and gas it was typed in.
    return {Plant().FromUnit(gas, framework::TextToFloat(typed), unit), unit, gas};
}
GasEntry Ppm(float v, int32_t gas) {
    // Going through text gives the entry the same rounding as typed input, not the exact float
    // literal. The temporary string lives until In returns, so its c_str() stays valid for the
    // call.
    return In(framework::FloatToText(v, 0, 3).c_str(), unitcode::kPPM, gas);
}
GasEntry Ppb(float v, int32_t gas) {
    return In(framework::FloatToText(v, 0, 3).c_str(), unitcode::kPPB, gas);
}

struct Form {
    std::shared_ptr<BasicAction> action;
    const char* remote;
    const char* listing;
    const char* display;
};

// A flow of -1 stands for no flow given and leaves no trace in any form. The remote form rounds
// 0.26 PPM to 0.3. GPTPS shows its flow in the remote and listing forms but not in the display
// form, and its NO* is absent from the remote one. CC pattern 0x5 has bits 0 and 2 set and reads
// 101000000000, so the lowest bit is the leftmost of twelve digits.
TEST_F(ActionsTest, EachActionHasItsRemoteListingAndDisplayForm) {
    const Form forms[] = {
        {std::make_shared<GenAction>(origin::kRemote, Ppb(400, gascode::kNO), 5.0f),
         "GENERATE 400 PPB NO 5.000", "GENERATE 400 PPB NO,5.000 LPM", "400 PPB NO,5.000 LPM"},
        {std::make_shared<GenAction>(), "GENERATE ZERO", "GENERATE ZERO", "ZERO"},
        {std::make_shared<GenAction>(origin::kRemote, Ppm(0.26f, gascode::kNO), -1.0f),
         "GENERATE 0.3 PPM NO", "GENERATE 0.3 PPM NO", "0.3 PPM NO"},
        {std::make_shared<GptAction>(origin::kRemote, Ppb(400, gascode::kNO),
                                     Ppb(300, gascode::kO3), -1.0f),
         "GPT 400 PPB 300 PPB", "GPT 400 PPB NO,300 PPB O3", "400 PPB NO,300 PPB O3"},
        {std::make_shared<GptPresetAction>(origin::kRemote, Ppb(400, gascode::kNO),
                                           Ppb(300, gascode::kO3), 2.5f),
         "GPTPS 400 PPB 300 PPB 2.500", "GPTPS 400 PPB NO*,300 PPB O3,2.500 LPM",
         "400 PPB NO*,300 PPB O3"},
        {std::make_shared<ManualAction>(origin::kRemote, gascode::kNO, 0.05f, 4.95f, o3mode::kOff,
                                        0.0f),
         "MANUAL NO 0.050 4.950 off", "MANUAL XXXX,OFF", "XXXX,OFF"},
        {std::make_shared<ManualAction>(origin::kRemote, gascode::kZero, 0.0f, 5.0f, o3mode::kConst,
                                        2500.0f),
         "MANUAL ZERO 0.000 5.000 const 2500.0", "MANUAL ZERO,2500.0 MV O3", "ZERO,2500.0 MV O3"},
        {std::make_shared<DelayAction>(origin::kLocal, 1.0f), "DURATION 1.0", "DURATION 1.0 MIN",
         "DURATION 1.0 MIN"},
        {std::make_shared<ExecSeqAction>(origin::kLocal, framework::EString("NIGHT")),
         "execseq \"NIGHT\"", "EXECUTE SEQUENCE NIGHT", "EXECUTE SEQUENCE NIGHT"},
        {std::make_shared<SelectOutputAction>(origin::kLocal, kOutputB), "seloutput \"B\"",
         "SELECT OUTPUT B", "SELECT OUTPUT B"},
        {std::make_shared<CCOutputAction>(origin::kLocal, actions::CCPattern(0x5, true)),
         "setccoutput \"101000000000\"", "SET CC OUTPUT 101000000000",
         "SET CC OUTPUT 101000000000"},
        {std::make_shared<CCOutputAction>(), "setccoutput disabled", "SET CC OUTPUT DISABLED",
         "SET CC OUTPUT DISABLED"},
        {std::make_shared<StandbyAction>(), "STANDBY", "STANDBY", "STANDBY"},
    };
    for (const Form& f : forms) {
        // EXPECT rather than ASSERT lets the remaining forms and rows run after a mismatch.
        EXPECT_EQ(f.action->Describe(kRemote).Str(), f.remote);
        EXPECT_EQ(f.action->Describe(kListing).Str(), f.listing);
        EXPECT_EQ(f.action->Describe(0).Str(), f.display);
    }
}

// One decimal would turn 0.04 PPM into 0.0, and a script read back would then ask for another
// value. Digits are added only when needed: flow 5 stays 5.000, while 0.0125 gets a fourth
// decimal.
TEST_F(ActionsTest, TheScriptFormKeepsTheDigitsThatReadBackTheSameValue) {
    struct Case {
        GasEntry target;
        float flow;
        const char* script;
    };
    const Case cases[] = {
        {Ppm(0.26f, gascode::kNO), -1.0f, "GENERATE 0.26 PPM NO"},
        {Ppm(0.04f, gascode::kNO), -1.0f, "GENERATE 0.04 PPM NO"},
        {Ppb(400, gascode::kNO), 5.0f, "GENERATE 400 PPB NO 5.000"},
        {Ppb(400, gascode::kNO), 0.0125f, "GENERATE 400 PPB NO 0.0125"},
    };
    for (const Case& c : cases) {
        GenAction a(origin::kRemote, c.target, c.flow);
        EXPECT_EQ(a.Describe(kScript).Str(), c.script);
    }
}

TEST_F(ActionsTest, ValueTextsFeedTheConcentrationField) {
    FillPort1(50.0f);
    // ASSERT stops the test here, because every text below is read from the state this command
    // leaves behind.
    ASSERT_TRUE(Command("GENERATE 400 PPB NO 5.0"));
    EXPECT_EQ(M().CurrentValueText(valuekind::kGas, 0), "400 PPB NO");
    // The command names no ozone, which reads as OFF and not as an empty text.
    EXPECT_EQ(M().CurrentValueText(valuekind::kOzone, 0), "OFF");
    EXPECT_EQ(M().CurrentValueText(valuekind::kFlow, 0), "5.000 LPM");
    // The remote flag drops the unit and leaves the bare number.
    EXPECT_EQ(M().CurrentValueText(valuekind::kFlow, kRemote), "5.000");
    ASSERT_TRUE(Command("GENERATE ZERO"));
    // GENERATE ZERO carries no flow, so the 5.000 of the command before must not linger: the text
    // is empty.
    EXPECT_EQ(M().CurrentValueText(valuekind::kFlow, 0), "");
    EXPECT_EQ(M().CurrentValueText(valuekind::kGas, framework::fmtflags::kActualValues), "ZERO");
}

} // namespace
} // namespace actionstest
