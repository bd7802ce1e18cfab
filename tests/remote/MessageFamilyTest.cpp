// The T and W families on the instrument's message list: listings with
// their options, displaying and clearing by name, mask and ALL.
#include "FamiliesFixture.h"

namespace remote::test {
namespace {

class MessageFamilyTest : public FamiliesTest {
protected:
    std::string Hex(char letter) { return One(std::string(1, letter) + " LIST HEX", letter); }
    // The name of a message of the kind by its bit.
    std::string NameAt(char letter, size_t bit) {
        const std::vector<std::string> names =
            Bodies(std::string(1, letter) + " LIST ALL NAMES", letter);
        return bit < names.size() ? names[bit] : std::string();
    }
};

TEST_F(MessageFamilyTest, StartupWarningsListedAndClearedAll) {
    EXPECT_EQ(Hex('W'), "0x0000001c");
    EXPECT_EQ(Bodies("W LIST", 'W').size(), 3u);
    const std::vector<std::string> names = Bodies("W LIST NAMES", 'W');
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], NameAt('W', 2));
    const std::string compact = One("W LIST COMPACT", 'W');
    EXPECT_EQ(compact.rfind(names[0] + "=", 0), 0u) << compact;
    EXPECT_NE(compact.find("," + names[2] + "="), std::string::npos) << compact;
    EXPECT_TRUE(Send("W CLEAR ALL").empty());
    EXPECT_EQ(Hex('W'), "0x00000000");
    EXPECT_TRUE(Send("W LIST").empty());
}

TEST_F(MessageFamilyTest, MasksSetClearAndList) {
    EXPECT_TRUE(Send("W SET 0x5").empty());
    EXPECT_EQ(Hex('W'), "0x0000001d");
    EXPECT_TRUE(Send("W CLEAR 0x5").empty());
    EXPECT_EQ(Hex('W'), "0x00000018");
    // A mask lists its bits whether active or not; ALL cancels the mask.
    EXPECT_EQ(Bodies("W LIST 0x3 NAMES", 'W'),
              (std::vector<std::string>{NameAt('W', 0), NameAt('W', 1)}));
    EXPECT_EQ(Bodies("W LIST 0x3 ALL NAMES", 'W').size(), Bodies("W LIST ALL NAMES", 'W').size());
    EXPECT_TRUE(Send("T SET ALL").empty());
    EXPECT_EQ(Hex('T'), "0x1fffffff");
    EXPECT_TRUE(Send("T CLEAR 0x10000000").empty());
    EXPECT_EQ(Hex('T'), "0x0fffffff");
    EXPECT_TRUE(Send("T CLEAR ALL").empty());
    EXPECT_EQ(Hex('T'), "0x00000000");
    EXPECT_EQ(Hex('W'), "0x00000018"); // the tests' commands leave the warnings
}

TEST_F(MessageFamilyTest, TheTwentyNineTests) {
    const std::vector<std::string> tests = Bodies("T LIST ALL NAMES", 'T');
    EXPECT_EQ(tests.size(), 29u);
    EXPECT_EQ(Bodies("T LIST ALL", 'T').size(), 29u);
}

TEST_F(MessageFamilyTest, ByName) {
    const std::string warning = NameAt('W', 2);
    const std::string test = NameAt('T', 4);
    const std::string tests = Hex('T');
    ASSERT_EQ(std::stoul(tests, nullptr, 16) & 0x10, 0u) << tests; // initially not shown
    // A name of the other kind does nothing.
    EXPECT_TRUE(Send("T " + warning).empty());
    EXPECT_TRUE(Send("T CLEAR " + warning).empty());
    EXPECT_TRUE(Send("W SET " + test).empty());
    EXPECT_EQ(Hex('W'), "0x0000001c");
    EXPECT_EQ(Hex('T'), tests);
    // "W LIST name" prints it, "W name" clears it, "W SET name" shows it again.
    EXPECT_EQ(Bodies("W LIST " + warning, 'W').size(), 1u);
    EXPECT_TRUE(Send("W " + warning).empty());
    EXPECT_EQ(Hex('W'), "0x00000018");
    EXPECT_TRUE(Send("W SET " + warning).empty());
    EXPECT_EQ(Hex('W'), "0x0000001c");
    EXPECT_TRUE(Send("W CLEAR " + warning).empty());
    EXPECT_EQ(Hex('W'), "0x00000018");
    // "T name" prints the test; SET and CLEAR display and disable it.
    EXPECT_EQ(Bodies("T " + test, 'T').size(), 1u);
    EXPECT_EQ(Bodies("T LIST " + test, 'T'), Bodies("T " + test, 'T'));
    EXPECT_TRUE(Send("T SET " + test).empty());
    EXPECT_EQ(std::stoul(Hex('T'), nullptr, 16), std::stoul(tests, nullptr, 16) | 0x10);
    EXPECT_TRUE(Send("T CLEAR " + test).empty());
    EXPECT_EQ(Hex('T'), tests);
}

TEST_F(MessageFamilyTest, MalformedOrForeignCommandsGetNoReply) {
    const std::string tests = Hex('T');
    for (const char* line : {"W LIST BOGUS", "W LIST HEX STD_TEMP", "W LIST \"x\"", "W 12 LIST HEX",
                             "T 12 SET ALL", "W SET", "W CLEAR STD_TEMP", "W", "T 1.5"})
        EXPECT_TRUE(Send(line).empty()) << line;
    EXPECT_EQ(Hex('T'), tests);
    EXPECT_EQ(One("W 25 LIST HEX", 'W'), "0x0000001c");
}

} // namespace
} // namespace remote::test
