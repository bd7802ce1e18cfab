// The "/" front-panel mirror: the display rows, the lamps and remote key
// presses with their check sum.
#include "FamiliesFixture.h"

namespace remote::test {
namespace {

class PanelFamilyTest : public FamiliesTest {
protected:
    void SetUp() override {
        FamiliesTest::SetUp();
        const std::string screen = "\x1b[2J\x1b[0;0HMODE FIELD"
                                   "\x1b[1;0HKEY1 KEY2 KEY3"
                                   "\x1b[0;44HHIDE";
        // Cursor positions count from 0.
        window.Write(screen.data(), static_cast<int>(screen.size()));
    }
    static std::string Row(const std::string& text, size_t width) {
        return text + std::string(width - text.size(), ' ');
    }
};

TEST_F(PanelFamilyTest, DisplayGivesTheTwoRows) {
    EXPECT_EQ(Bodies("/ K DISP", 'K'),
              (std::vector<std::string>{Row("MODE FIELD", 40), Row("KEY1 KEY2 KEY3", 40)}));
    const std::vector<std::string> expanded = Bodies("/ 25 K DISP EXP", 'K');
    ASSERT_EQ(expanded.size(), 2u);
    EXPECT_EQ(expanded[0], Row("MODE FIELD", 40) + "    HIDE" + std::string(2, ' '));
    // FOR adds one attribute byte per cell after each row's characters.
    const std::vector<std::string> formatted = Bodies("/ K DISP FOR", 'K');
    ASSERT_EQ(formatted.size(), 2u);
    EXPECT_EQ(formatted[0].size(), 80u);
    EXPECT_EQ(formatted[0].substr(0, 40), Row("MODE FIELD", 40));
    for (const char* line : {"/ K DISP NODISP", "/ K DISP 3", "/ 12 K DISP", "/ DISP", "/ K"})
        EXPECT_TRUE(Send(line).empty()) << line;
}

TEST_F(PanelFamilyTest, LampsAreOneLine) {
    const std::string lamps = One("/ K LED", 'K');
    EXPECT_NE(lamps.find('='), std::string::npos) << lamps;
    EXPECT_TRUE(Send("/ K LED 1").empty());
}

TEST_F(PanelFamilyTest, KeyPressesWithTheirCheck) {
    EXPECT_TRUE(Send("/ K 3, -4 NODISP").empty());
    EXPECT_EQ(postedKeys, (std::vector<uint16_t>{0x1003}));
    postedKeys.clear();
    EXPECT_EQ(Bodies("/ K 0 7", 'K').size(), 2u);
    EXPECT_EQ(postedKeys, (std::vector<uint16_t>{0x1000, 0x1007}));
    postedKeys.clear();
    EXPECT_EQ(Bodies("/ K 1 1 1 1 1 1 1 1 1 1, -20 EXP", 'K').size(), 2u);
    EXPECT_EQ(postedKeys.size(), 10u);
    postedKeys.clear();
    // A wrong check, a key out of range, too many keys or an extra token
    // cancels the whole command.
    for (const char* line : {"/ K 3, -3", "/ K 8", "/ K -1", "/ K 1 1 1 1 1 1 1 1 1 1 1",
                             "/ K 3 NODISP 4", "/ K 3, NODISP", "/ K 3 HEX", "/ K 3, -4, -4"})
        EXPECT_TRUE(Send(line).empty()) << line;
    EXPECT_TRUE(postedKeys.empty());
}

} // namespace
} // namespace remote::test
