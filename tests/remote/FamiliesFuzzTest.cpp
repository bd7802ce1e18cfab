// Random lines through the families: nothing crashes, and whatever is
// answered is a whole reply line of a family.
#include "FamiliesFixture.h"

#include <random>
#include <regex>

namespace remote::test {
namespace {

// Builds each line from one family letter and up to seven words, sends it, and matches every reply
// line against the common prefix. Silence also passes, since most random lines are malformed.
TEST_F(FamiliesTest, RandomLinesThroughTheFamilies) {
    static const char* const kWords[] = {
        "T",
        "W",
        "D",
        "V",
        "/",
        "K",
        "LIST",
        "SET",
        "CLEAR",
        "ALL",
        "NAMES",
        "HEX",
        "COMPACT",
        "DISP",
        "LED",
        "EXP",
        "FOR",
        "NODISP",
        "CONFIG",
        "MODE",
        "CURR_TIME",
        "CURR_DATE",
        "MAINT",
        "ON",
        "OFF",
        "SCRIPT",
        "!",
        "&",
        "=",
        ":",
        ",",
        "?",
        "25",
        "12",
        "-4",
        "0x5",
        "0xFFFFFFFF",
        "99999999999",
        "7",
        "3.5",
        "-1e3",
        "\"*\"",
        "\"O3_*\"",
        "\"\"",
        "\"x",
        "O3_SAMPLE",
        "STD_TEMP",
        "PHOTO_LAMP",
        "O3_GEN_MODE",
        "SERIAL_NUMBER",
        "RS232_PASS",
        "SERVICE_CLEAR",
        "VENT_VALVE",
        "MFC_DRIVE_1",
        "CONTROL_IN_1",
        "SYSTEM_RESET",
        "BOGUS",
        "\x01",
        "~",
        "ENTER",
        "EXIT",
        "RESET",
        "DATA",
    };
    constexpr size_t kCount = sizeof kWords / sizeof kWords[0];
    static const char* const kFirst[] = {"T", "W", "D", "V", "/"};
    // The fixed seed gives the same 3000 lines in each run, so a failure comes back in the next
    // one.
    std::mt19937 random(4801);
    // Lines starting with / are answered with the letter K, so / is not in the set. 0025 is the
    // fixture's id 25 in four digits. The body pattern accepts line breaks too, which a plain dot
    // would not.
    const std::regex reply(R"(^[TWDVK]  \d{3}:\d{2}:\d{2}  0025  [\s\S]*$)");
    for (int n = 0; n < 3000; ++n) {
        std::string line = kFirst[random() % 5];
        const int words = static_cast<int>(random() % 8);
        for (int w = 0; w < words; ++w) {
            // About one word in four is joined on without a blank, so V and 25 can also arrive as
            // V25.
            line += (random() % 4 == 0) ? "" : " ";
            line += kWords[random() % kCount];
        }
        browsing = (n % 2) == 0;
        for (const std::string& l : Send(line))
            ASSERT_TRUE(std::regex_match(l, reply)) << line << " -> " << l;
    }
    // Random lines may have changed O3_SAMPLE, so this command sets its own value before the exact
    // reply is compared.
    EXPECT_EQ(One("V 25 O3_SAMPLE=3", 'V'), "O3_SAMPLE=3 (1 to 30) Samples");
}

} // namespace
} // namespace remote::test
