// The text forms of the variables and the level-filtered listing.
#include "SettingsFixture.h"

#include "framework/FormatFlags.h"
#include "settings/ReplyPrefix.h"

#include <regex>

namespace settings::test {
namespace {

constexpr uint32_t kListing = framework::fmtflags::kForcePrimary;
constexpr uint32_t kScript = framework::fmtflags::kRemoteForm;

class TextForms : public SettingsTest {};

TEST_F(TextForms, RemoteListingOfEachClass) {
    const struct {
        const char* name;
        const char* listing;
    } cases[] = {
        {"O3_CONC_RANGE", "O3_CONC_RANGE=500.0 (0.1 to 20000.0) PPB"},
        {"PHOTO_LAMP", "PHOTO_LAMP=58.0 56.0 61.0 (0.0 to 100.0) DegC"},
        {"LANGUAGE_SELECT", "LANGUAGE_SELECT=ENGL (ENGL,SECD,EXTN)"},
        {"STD_PRESS", "STD_PRESS=29.92 (15.00 to 50.00) In-Hg"},
        {"CLOCK_ADJ", "CLOCK_ADJ=0 (-60 to 60) Sec/Day"},
        {"O3_PHOTO_BENCH_ONLY", "O3_PHOTO_BENCH_ONLY=ON (OFF or ON)"},
        {"FILT_SIZE", "FILT_SIZE=32 (1 to 100) Samples"},
        {"RS232_PASS", "RS232_PASS=517268 (0 to 999999) Pass"},
        {"BAUD_RATE", "BAUD_RATE=115200 (300,1200,2400,4800,9600,19200,38400,57600,115200)"},
        {"DISP_INTENSITY", "DISP_INTENSITY=HIGH (HIGH,MED,LOW,DIM)"},
        {"CONV_TIME", "CONV_TIME=1 SEC (33 MS,66 MS,133 MS,266 MS,533 MS,1 SEC,2 SEC)"},
        {"COMMAND_PROMPT", "COMMAND_PROMPT=\"Cmd> \""},
        {"CLOCK_FORMAT", "CLOCK_FORMAT=\"TIME=%H:%M:%S\""},
        {"SERIAL_NUMBER", "SERIAL_NUMBER=\"00000000 \""},
    };
    for (const auto& c : cases) {
        SetupVariable* v = List().FindVariable(framework::EString(c.name));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->Describe(kListing).Str(), c.listing);
    }
}

TEST_F(TextForms, ScriptAndFrontPanelForms) {
    const struct {
        const char* name;
        const char* script;
        const char* panel;
    } cases[] = {
        {"PHOTO_LAMP", "PHOTO_LAMP=58.0 56.0 61.0", "PHOTO_LAMP=58.0 DegC"},
        {"O3_CONC_RANGE", "O3_CONC_RANGE=500.0", "O3_CONC_RANGE=500.0 PPB"},
        {"MACHINE_ID", "MACHINE_ID=0", "MACHINE_ID=0 ID"},
        {"LANGUAGE_SELECT", "LANGUAGE_SELECT=\"ENGL\"", "LANGUAGE_SELECT=ENGL"},
        {"SERVICE_CLEAR", "SERVICE_CLEAR=OFF", "SERVICE_CLEAR=OFF"},
        {"DEF_CC_OUTPUT", "DEF_CC_OUTPUT=\"000000000000\"", "DEF_CC_OUTPUT=\"000000000000\""},
    };
    for (const auto& c : cases) {
        SetupVariable* v = List().FindVariable(framework::EString(c.name));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->Describe(kScript | kListing).Str(), c.script);
        EXPECT_EQ(v->Describe(framework::fmtflags::kPrimaryName).Str(), c.panel);
    }
}

TEST_F(TextForms, ListingLinesCarryTheReplyPrefix) {
    LineCollector out;
    List().Print(out, 0);
    const std::vector<std::string> lines = out.Lines();
    ASSERT_FALSE(lines.empty());
    const std::regex prefixed(R"(V  \d{3}:\d{2}:\d{2}  0000  PHOTO_LAMP=58\.0 56\.0 61\.0 )"
                              R"(\(0\.0 to 100\.0\) DegC)");
    EXPECT_TRUE(std::regex_match(lines[0], prefixed)) << lines[0];

    // MACHINE_ID is part of every prefix.
    ASSERT_TRUE(Var<IntegerVariable>("MACHINE_ID").SetInt(42));
    EXPECT_EQ(ReplyPrefix('V').Right(6).Str(), "0042  ");
}

TEST_F(TextForms, ScriptListingCanBeSentBack) {
    LineCollector out;
    // In the script form the prefix is just "V ", without time or machine id. No level flag is
    // given, so only the ten ordinary variables are listed.
    List().Print(out, kScript);
    const std::vector<std::string> lines = out.Lines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "V PHOTO_LAMP=58.0 56.0 61.0");
    EXPECT_EQ(lines[2], "V O3_CONC_RANGE=500.0");
}

// Returns the names in printed order. The script form is forced so that each name starts at index
// 2, after "V ", and ends at the first '='. In "V O3_CONC_RANGE=500.0" the '=' is at index 15,
// which gives a length of 13. Later '=' characters inside a value do no harm.
std::vector<std::string> NamesPrinted(SetupVariableList& list, uint32_t flags) {
    LineCollector out;
    list.Print(out, flags | kScript);
    std::vector<std::string> names;
    for (const std::string& line : out.Lines())
        names.push_back(line.substr(2, line.find('=') - 2));
    return names;
}

TEST_F(TextForms, LevelFlagsSelectWhatIsListed) {
    const std::vector<std::string> ordinary = {
        "PHOTO_LAMP", "O3_GEN_LAMP", "O3_CONC_RANGE", "O3_PHOTO_BENCH_ONLY", "STD_TEMP",
        "STD_PRESS",  "CLOCK_ADJ",   "SERVICE_CLEAR", "TIME_SINCE_SVC",      "SVC_INTERVAL"};
    EXPECT_EQ(NamesPrinted(List(), 0), ordinary);

    const std::vector<std::string> advanced = NamesPrinted(List(), 0x0080);
    ASSERT_EQ(advanced.size(), 89u);
    EXPECT_EQ(advanced[10], "DAYLIGHTSAVING_ENABLE");
    EXPECT_EQ(advanced.back(), "FACTORY_OPT");

    const std::vector<std::string> all = NamesPrinted(List(), 0x0040);
    ASSERT_EQ(all.size(), 101u);
    EXPECT_EQ(all[89], "CONV_TIME");
    EXPECT_EQ(all.back(), "BCAL_CODE"); // the access codes last
}

TEST_F(TextForms, LookupByNameIgnoresCaseAndByIdFindsTheSame) {
    SetupVariable* byName = List().FindVariable(framework::EString("o3_gen_lamp"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(List().FindVariable(uint16_t{48199}), byName);
    EXPECT_EQ(List().FindVariable(framework::EString("NO_SUCH_VARIABLE")), nullptr);
    EXPECT_EQ(List().Find<FloatVariable>(48199), nullptr); // wrong class
    EXPECT_EQ(List().Find<FloatWarnVariable>(48199), byName);
}

} // namespace
} // namespace settings::test
