// The V family: listings with patterns, level flags and the script form,
// setting by type, the hidden logon password, the configuration lines and
// the wall clock.
#include "FamiliesFixture.h"

#include "framework/DateTime.h"
#include "remote/InstrumentSettings.h"

#include <regex>

namespace remote::test {
namespace {

// Cuts each reply at its first "=". A reply without one is kept whole, since find then gives npos
// and substr takes all that is left.
std::vector<std::string> NamesOf(const std::vector<std::string>& bodies) {
    std::vector<std::string> names;
    for (const std::string& b : bodies)
        names.push_back(b.substr(0, b.find('=')));
    return names;
}

TEST_F(FamiliesTest, ListShowsTheOrdinaryVariablesAndTheFlagsAddHiddenOnes) {
    const std::vector<std::string> ordinary = Bodies("V LIST", 'V');
    // The comparison covers the order as well as the names, and the index 4 used below relies on
    // it.
    EXPECT_EQ(NamesOf(ordinary),
              (std::vector<std::string>{"PHOTO_LAMP", "O3_GEN_LAMP", "O3_CONC_RANGE",
                                        "O3_PHOTO_BENCH_ONLY", "STD_TEMP", "STD_PRESS", "CLOCK_ADJ",
                                        "SERVICE_CLEAR", "TIME_SINCE_SVC", "SVC_INTERVAL"}));
    EXPECT_EQ(ordinary[4], "STD_TEMP=25.0 (0.0 to 50.0) DegC");
    const size_t advanced = Bodies("V LIST !", 'V').size();
    const size_t factory = Bodies("V LIST &", 'V').size();
    EXPECT_GT(advanced, ordinary.size());
    EXPECT_GT(factory, advanced);
    // The flags do not cancel each other: a "!" after "&" leaves the wider listing in force. Were
    // the last flag to win, this would drop back to the advanced count.
    EXPECT_EQ(Bodies("V LIST & !", 'V').size(), factory);
}

TEST_F(FamiliesTest, ListPatternsAndScriptForm) {
    // A pattern has to fit the name from its start, so "STD_*" picks two of the ten ordinary
    // variables.
    EXPECT_EQ(NamesOf(Bodies("V LIST \"STD_*\"", 'V')),
              (std::vector<std::string>{"STD_TEMP", "STD_PRESS"}));
    // Of several patterns the last counts; "!" reaches O3_SAMPLE (level 101).
    EXPECT_EQ(NamesOf(Bodies("V LIST \"STD_*\" \"O3_SAM?LE\" !", 'V')),
              (std::vector<std::string>{"O3_SAMPLE"}));
    // The script form leaves out limits and units and puts the command letter in front, so whole
    // lines are compared here and not bodies. TIME_SINCE_SVC is absent because it has an S only
    // further in.
    const std::vector<std::string> script = Send("V LIST \"S*\" SCRIPT");
    EXPECT_EQ(script, (std::vector<std::string>{"V STD_TEMP=25.0", "V STD_PRESS=29.92",
                                                "V SERVICE_CLEAR=OFF", "V SVC_INTERVAL=0"}));
    // A script line goes back in as a command.
    EXPECT_EQ(One("V STD_TEMP=25.0", 'V'), "STD_TEMP=25.0 (0.0 to 50.0) DegC");
    // Anything else after LIST cancels the listing.
    EXPECT_TRUE(Send("V LIST 5").empty());
    // A name without quotes is not taken as a pattern, and it cancels the whole command even
    // though a valid pattern came before it.
    EXPECT_TRUE(Send("V LIST \"STD_*\" STD_TEMP").empty());
}

TEST_F(FamiliesTest, SettingAnswersWithTheResultingValue) {
    struct Case {
        const char* line;
        const char* reply;
    };
    // The rows run in order on one instrument, so each starts from what the row before left.
    // O3_SAMPLE goes 1, refuses 31, takes 5, refuses 7.5 as no integer, then takes 0x0A as 10.
    // PHOTO_LAMP takes up to three numbers, value, low and high warning; those left out keep
    // theirs, so "59 55" still ends in 61.0. "60 70 65" has its low above its high and changes
    // nothing. Types are strict: a quoted number is no float, and a bare 0 is no switch value. A
    // refused row still gets a reply.
    const Case cases[] = {
        {"V O3_SAMPLE", "O3_SAMPLE=1 (1 to 30) Samples"},
        {"V O3_SAMPLE=31", "O3_SAMPLE=1 (1 to 30) Samples"},
        {"V O3_SAMPLE=5", "O3_SAMPLE=5 (1 to 30) Samples"},
        {"V O3_SAMPLE=7.5", "O3_SAMPLE=5 (1 to 30) Samples"},
        {"V O3_SAMPLE=", "O3_SAMPLE=5 (1 to 30) Samples"},
        {"v o3_sample = 0x0A", "O3_SAMPLE=10 (1 to 30) Samples"},
        {"V STD_TEMP=30", "STD_TEMP=30.0 (0.0 to 50.0) DegC"},
        {"V STD_TEMP=-1", "STD_TEMP=30.0 (0.0 to 50.0) DegC"},
        {"V STD_TEMP=\"20\"", "STD_TEMP=30.0 (0.0 to 50.0) DegC"},
        {"V O3_PHOTO_BENCH_ONLY=OFF", "O3_PHOTO_BENCH_ONLY=OFF (OFF or ON)"},
        {"V O3_PHOTO_BENCH_ONLY=\"on\"", "O3_PHOTO_BENCH_ONLY=ON (OFF or ON)"},
        {"V O3_PHOTO_BENCH_ONLY=0", "O3_PHOTO_BENCH_ONLY=ON (OFF or ON)"},
        {"V O3_PHOTO_BENCH_ONLY=\"MAYBE\"", "O3_PHOTO_BENCH_ONLY=ON (OFF or ON)"},
        {"V PHOTO_LAMP=59", "PHOTO_LAMP=59.0 56.0 61.0 (0.0 to 100.0) DegC"},
        {"V PHOTO_LAMP=59 55", "PHOTO_LAMP=59.0 55.0 61.0 (0.0 to 100.0) DegC"},
        {"V PHOTO_LAMP=60 62 64", "PHOTO_LAMP=60.0 62.0 64.0 (0.0 to 100.0) DegC"},
        {"V PHOTO_LAMP=60 70 65", "PHOTO_LAMP=60.0 62.0 64.0 (0.0 to 100.0) DegC"},
        {"V SERIAL_NUMBER=\"1234\"", "SERIAL_NUMBER=\"1234\""},
        {"V SERIAL_NUMBER=1234", "SERIAL_NUMBER=\"1234\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(c.line, 'V'), c.reply) << c.line;
}

TEST_F(FamiliesTest, EnumeratedValuesByNumberOrQuotedName) {
    const std::string before = One("V O3_GEN_MODE", 'V');
    // Group 1 is the selected name and group 2 the list of choices. Taking the choices from the
    // reply keeps their names out of the test.
    const std::regex form(R"(O3_GEN_MODE=(\S+) \((.*)\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(before, m, form)) << before;
    const std::string choices = m[2].str();
    // The last choice is the text after the last comma. With a single choice rfind gives npos, and
    // npos + 1 wraps to 0, so the whole text is taken.
    const std::string last = choices.substr(choices.rfind(',') + 1);
    EXPECT_EQ(One("V O3_GEN_MODE=\"" + last + "\"", 'V'),
              "O3_GEN_MODE=" + last + " (" + choices + ")");
    // Selecting by number brings back the starting choice, so the two refusals below are checked
    // against a known state.
    EXPECT_EQ(One("V O3_GEN_MODE=501", 'V'), before);
    EXPECT_EQ(One("V O3_GEN_MODE=\"NO SUCH\"", 'V'), before);
    // 70000 does not fit in 16 bits, the width in which a choice is saved. It has to be refused,
    // not cut down to 4464.
    EXPECT_EQ(One("V O3_GEN_MODE=70000", 'V'), before);
}

TEST_F(FamiliesTest, TheLogonPasswordIsNeverShown) {
    const std::string secret = "517268";
    std::vector<std::string> all = Send("V RS232_PASS");
    // Replies to queries, listings and settings are collected and searched together. 2000000 is
    // above the limit of 999999, so 1234 from the line before stays in force, as the password
    // check further down confirms.
    for (const char* line : {"V LIST !", "V LIST & SCRIPT", "V LIST \"RS232*\" !",
                             "V RS232_PASS=1234", "V RS232_PASS=2000000"}) {
        const std::vector<std::string> lines = Send(line);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // Guards the search itself: without it the test would also pass if the variable were missing
    // from every reply.
    bool listed = false;
    for (const std::string& l : all) {
        EXPECT_EQ(l.find(secret), std::string::npos) << l;
        EXPECT_EQ(l.find("1234"), std::string::npos) << l;
        listed = listed || l.find("RS232_PASS=******") != std::string::npos;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(One("V RS232_PASS", 'V'), "RS232_PASS=****** (0 to 999999) Pass");
    // Setting it still works: the new password logs on.
    EXPECT_TRUE(PasswordMatches(1234));
    // Nor does the token echo show a new value.
    protocol->Tokens().SetDebugEcho(true);
    // The line goes in through the device and not through Send, so the raw output can be searched
    // with the echo and the reply both in it.
    device.PushLine("V RS232_PASS=4321");
    ASSERT_TRUE(protocol->RunOnce());
    const std::string echoed = device.TakeOutput();
    EXPECT_EQ(echoed.find("4321"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("RS232_PASS=******"), std::string::npos) << echoed;
    EXPECT_TRUE(PasswordMatches(4321));
}

TEST_F(FamiliesTest, TheAccessCodesAreNeverShown) {
    for (const char* name :
         {"USER_CODE_1", "USER_CODE_2", "FACTORY_CODE", "SERVICE_CODE", "BCAL_CODE"}) {
        SCOPED_TRACE(name);
        const std::string set = std::string("V ") + name + "=567";
        // The expected text ends in a blank: the unit follows the limits after a space, and here
        // it is empty.
        EXPECT_EQ(One(set.c_str(), 'V'), std::string(name) + "=****** (0 to 999) ");
        for (const std::string& l : Send("V LIST & SCRIPT")) {
            // The listing holds many other variables; only lines with this name are compared, and
            // those must carry the stars in script form too.
            if (l.find(name) == std::string::npos) continue;
            EXPECT_EQ(l, std::string("V ") + name + "=******");
        }
        const std::string get = std::string("V ") + name;
        EXPECT_EQ(One(get.c_str(), 'V'), std::string(name) + "=****** (0 to 999) ");
    }
}

TEST_F(FamiliesTest, CommandsForAnotherInstrumentAreConsumedSilently) {
    EXPECT_TRUE(Send("V 12 LIST").empty());
    // Silence alone would not show that the value was left alone. The query for instrument 25
    // below does: it still reads 1 and not 9.
    EXPECT_TRUE(Send("V 12 O3_SAMPLE=9").empty());
    EXPECT_EQ(One("V 25 O3_SAMPLE", 'V'), "O3_SAMPLE=1 (1 to 30) Samples");
    EXPECT_TRUE(Send("V NOSUCHNAME").empty());
    EXPECT_TRUE(Send("V").empty());
}

TEST_F(FamiliesTest, ConfigurationLines) {
    const std::vector<std::string> lines = Bodies("V CONFIG", 'V');
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "CONFIG[0]=N480 Calibrator");
    // The trailing blank is part of the line.
    EXPECT_EQ(lines[2], "CONFIG[2]=Serial Number 00000000 ");
    EXPECT_EQ(lines[3], "CONFIG[3]=Software Rev 1.1.2 bld 85");
    // The number in brackets must match the line's place in the reply, so a line added in the
    // middle has to shift the ones after it.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("CONFIG[" + std::to_string(i) + "]=", 0), 0u) << lines[i];
}

// Builds the expected reply from a given time, so the refusal checks can compare with the clock as
// it stands. The text is 32 characters long and fits the buffer with room to spare.
std::string TimeReply(const framework::DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "CURR_TIME=%02d:%02d (00:00 to 23:59)", t.Hour(), t.Minute());
    return text;
}

// The date counterpart of TimeReply: month first, two digits each, four for the year.
std::string DateReply(const framework::DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "CURR_DATE=%02d/%02d/%04d (01/01/1970 to 12/31/2105)",
                  t.Month(), t.Day(), t.Year());
    return text;
}

TEST_F(FamiliesTest, WallClockTimeAndDate) {
    // 2024 is a leap year, so the 29th of February is valid, while the 30th further down is
    // refused. These two lines set the values that all later checks expect to find unchanged.
    EXPECT_EQ(One("V CURR_DATE=02/29/2024", 'V'),
              "CURR_DATE=02/29/2024 (01/01/1970 to 12/31/2105)");
    EXPECT_EQ(One("V CURR_TIME=13:45", 'V'), "CURR_TIME=13:45 (00:00 to 23:59)");
    EXPECT_EQ(framework::DateTime::Now().Year(), 2024);
    // Refused values leave the clock and answer with what is in force.
    for (const char* line :
         {"V CURR_DATE=02/30/2024", "V CURR_DATE=13/01/2024", "V CURR_DATE=01/01/1969",
          "V CURR_DATE=01/01/2106", "V CURR_DATE=01-01-2024", "V CURR_DATE"})
        EXPECT_EQ(One(line, 'V'), DateReply(framework::DateTime::Now())) << line;
    // Hour and minute are each held to their range, and a lone "12" is not completed to 12:00. The
    // bare name is a plain query.
    for (const char* line : {"V CURR_TIME=24:00", "V CURR_TIME=12:60", "V CURR_TIME=-1:10",
                             "V CURR_TIME=12", "V CURR_TIME"})
        EXPECT_EQ(One(line, 'V'), TimeReply(framework::DateTime::Now())) << line;
    // The final look at the clock itself: the replies could be right by text while a refused line
    // had moved the date or the hour.
    EXPECT_EQ(framework::DateTime::Now().Month(), 2);
    EXPECT_EQ(framework::DateTime::Now().Day(), 29);
    EXPECT_EQ(framework::DateTime::Now().Hour(), 13);
}

// The mode query gives exactly one line, while the MAINT line gets no reply.
TEST_F(FamiliesTest, ModeIsOneLine) {
    EXPECT_EQ(Send("V MODE").size(), 1u);
    EXPECT_TRUE(Send("V MAINT ON").empty());
}

} // namespace
} // namespace remote::test
