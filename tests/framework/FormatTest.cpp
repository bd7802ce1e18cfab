// The formatter, FloatToText/TextToFloat and the binary-digit texts
//.
#include "framework/Format.h"
#include "framework/TextLookup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// A small text table: (primary, alternate) by ID.
struct TestTexts {
    // An empty alternate counts as not translated, and the primary text is used even when the
    // flags ask for the other one.
    std::map<uint16_t, std::pair<std::string, std::string>> texts;
    // The lookup is installed as a plain function pointer, so this is static and gets its table
    // through the context pointer passed at installation.
    static bool Lookup(void* context, uint16_t id, uint32_t flags, framework::EString& out) {
        auto* self = static_cast<TestTexts*>(context);
        auto it = self->texts.find(id);
        if (it == self->texts.end()) return false;
        const bool alternate =
            (flags & 0x0001) == 0 && (flags & 0x0800) != 0 && !it->second.second.empty();
        out = (alternate ? it->second.second : it->second.first).c_str();
        return true;
    }
};

// The fixture hands out the address of its own member, so the lookup must be removed in TearDown,
// before texts_ is destroyed.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two entries are plain words for %T; the others are formats themselves, for FormatText to
        // fetch by ID and then fill in.
        texts_.texts = {
            {25666, {"ON", "EIN"}},
            {46214, {"OFF", "AUS"}},
            {12836, {"%4.0f MV, %4.1f MIN, %3T", ""}},
            {20088, {"[%3d]", ""}},
            {949, {"%3d%%", ""}},
            {44940, {"Library Rev %S", ""}},
        };
        framework::InstallTextLookup(&TestTexts::Lookup, &texts_);
    }
    void TearDown() override { framework::InstallTextLookup(nullptr, nullptr); }
    TestTexts texts_;
};

// Passes the argument as an array of one. The result of FormatArgs is dropped, so a refused format
// shows up as an empty text and not as an error.
std::string Fmt1(const char* format, const framework::FormatArg& a) {
    framework::EString out;
    framework::FormatArgs(out, format, &a, 1);
    return out.Str();
}

// Copies the bits and does not convert the number: 0x3F800000 becomes 1.0f. Going through memcpy
// keeps this defined, which a pointer cast would not.
float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------
// One-argument directives, table-driven

struct OneArgCase {
    // An argument keeps the raw 32 bits of a number, and the directive decides how to read them.
    // That is why 1.0f printed with %d gives 1065353216, and why the rows mix argument types
    // freely.
    const char* format;
    framework::FormatArg arg;
    const char* expected;
};

TEST_F(FormatTest, OneArgumentTable) {
    // The table's arguments point to these strings and do not copy them, so they must outlive it.
    static const framework::EString abc("ABC");
    static const framework::EString abcdef("ABCDEF");
    static const framework::EString on("ON");
    static const framework::EString empty;
    // For whole numbers the width is also a limit, and the sign or prefix is paid from it. "%05d"
    // of -42 is a sign and four digits, "%3d" of 12345 keeps the low digits 345, and "%1d" of -5
    // has room for the sign only. "%#04x" spends two places on 0x and leaves 34. Centred text puts
    // the odd space on the right: ABC in 10 gets 3 before and 4 after.
    const OneArgCase cases[] = {
        // Edge cases of justification, digit budgets and signs.
        {"%^10S", abc, "   ABC    "},
        {"%-5d", 42, "42   "},
        {"%05d", -42, "-0042"},
        {"%3S", abcdef, "ABC"},
        {"%3d", 12345, "345"},
        {"%1d", -5, "-"},
        {"%b", 0, "false"},
        {"%5b", 1, " true"},
        {"%8.3f", -0.0004f, "  -0.000"},
        {"%2d", 123, "23"},
        {"%#04x", 0x1234, "0x34"},
        // Strings and justification.
        {"%S", abc, "ABC"},
        {"%6S", abc, "   ABC"},
        {"%-6S|", abc, "ABC   |"},
        {"%^6S", abc, " ABC  "},
        {"%^4S", abcdef, "ABCD"},
        {"%-3S", abcdef, "ABC"},
        {"%S", empty, ""},
        {"%S", static_cast<const framework::EString*>(nullptr), ""},
        {"%4S", static_cast<const framework::EString*>(nullptr), "    "},
        {"%s", "text", "text"},
        {"%-6s|", "Index", "Index |"},
        {"%2s", "Index", "In"},
        {"%s", static_cast<const char*>(nullptr), ""},
        {"%S", "plain", "plain"}, // lenient: a C string given to %S
        {"%s", on, "ON"},         // lenient: an EString given to %s
        {"%s", 42, ""},           // not a text
        // Booleans and characters.
        {"%b", true, "true"},
        {"%b", false, "false"},
        {"%b", 0x100, "false"}, // low byte of the slot
        {"%-6b|", 1, "true  |"},
        {"%^7b", 1, " true  "},
        {"%3b", 0, "fal"},
        {"%c", 'A', "A"},
        {"%5c", 'A', "A"}, // width ignored
        {"%-5c|", 'A', "A|"},
        {"%c", 0x141, "A"}, // low byte
        // Integers.
        {"%d", 0, "0"},
        {"%d", -1, "-1"},
        {"%i", 123, "123"},
        {"%ld", 123456789, "123456789"},
        {"%d", INT_MIN, "-2147483648"},
        {"%d", INT_MAX, "2147483647"},
        {"%u", 4294967295u, "4294967295"},
        {"%u", -1, "4294967295"},
        {"%d", 4294967295u, "-1"},
        {"%04d", 7, "0007"},
        {"%02d", 5, "05"},
        {"%02d", 2012, "12"},
        {"%03d", 180, "180"},
        {"%5d", -42, "  -42"},
        {"%-5d|", -42, "-42  |"},
        {"%^5d", 42, " 42  "},
        {"%-05d", 42, "00042"},
        {"%0d", 42, "42"}, // no width: zero padding off
        {"%20d", 5, "                   5"},
        {"%020d", 5, "        000000000005"}, // budget at most 12 digits
        {"%x", 0xbeef, "beef"},
        {"%X", 0xBEEF, "BEEF"},
        {"%x", -1, "ffffffff"},
        {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},
        {"%#06x", 0x1F, "0x001f"},
        {"%#010lx", 0xABCD, "0x0000abcd"},
        {"%04x", 0xA, "000a"},
        {"%02x", 0x1234, "34"},
        {"%03x", 0, "000"},
        {"%#2x", 0x12, "0x"}, // budget 0: the prefix alone
        {"%#1x", 0x12, "0"},
        {"%#d", 5, "5"}, // '#' used with x and X only
        {"%1d", 0, "0"},
        // Slot semantics: a float given to %d/%x is its bit pattern.
        {"%d", 1.0f, "1065353216"},
        {"%x", 1.0f, "3f800000"},
        {"%0.1f", static_cast<int>(0x3FC00000), "1.5"}, // an int's bits read as a float
        {"%d", true, "1"},
        {"%d", 'A', "65"},
        // Floats.
        {"%0.1f", 0.1f, "0.1"},
        {"%0.3f", 3.14159f, "3.142"},
        {"%0.0f", 1234.4f, "1234"},
        {"%0.0f", 1234.6f, "1235"},
        {"%4.1f", 5.0f, " 5.0"},
        {"%4.0f", 1500.0f, "1500"},
        {"%0.2f", -1.0f, "-1.00"},
        {"%.2f", 0.0f, "0.00"},
        {"%.f", 7.4f, "7"}, // '.' alone: precision 0
        {"%0.1f", 100000.0f, "100000.0"},
        {"%0.2f", -0.001f, "-0.00"},
        {"%0.1f", -0.0f, "0.0"}, // negative zero does not compare below 0
        {"%0.6f", 1.0f, "1.000000"},
        {"%f", 2.0f, "2.000000"}, // no precision: 6
        {"%0.4f", 0.0123f, "0.0123"},
        {"%0.1f", 99.96f, "100.0"},
        {"%3.1f", 123.46f, "123.5"}, // never cut
        {"%10.2f", 123.456f, "    123.46"},
        {"%-10.2f|", 123.456f, "    123.46|"}, // flags ignored
        {"%0.0f", 8388607.0f, "8388607"},
        {"%f", std::numeric_limits<float>::quiet_NaN(), "XXXX"},
        {"%6.2f", std::numeric_limits<float>::quiet_NaN(), "XXXXXX"},
        {"%5.1f", std::numeric_limits<float>::infinity(), "XXXXX"},
        {"%0.1f", -std::numeric_limits<float>::infinity(), "XXXX"},
        // '%%' and ordinary characters.
        {"%%", 0, "%"},
        {"100%%", 0, "100%"},
        {"%3d%%", 50, " 50%"},
        {"no directives", 0, "no directives"},
    };
    // Floats follow other rules than whole numbers: the width only pads and never cuts, so 123.46
    // in "%3.1f" is 123.5. Values that aren't finite fill the width with X, or take four when
    // there is none.
    for (const OneArgCase& c : cases) {
        EXPECT_EQ(Fmt1(c.format, c.arg), c.expected) << "format '" << c.format << "'";
    }
}

// ---------------------------------------------------------------------------
// Several arguments

TEST_F(FormatTest, StarWidthAndPrecision) {
    // A star takes its number from the arguments, ahead of the value it applies to. The half
    // rounds away from zero here, so 2.5 gives 3, where the C library's printf would give 2.
    EXPECT_EQ(framework::FormatString("%.*f", 0, 2.5f).Str(), "3");
    EXPECT_EQ(framework::FormatString("%0.*f", 2, 1.006f).Str(), "1.01");
    // With two stars the width comes first and then the precision: 8 and 3 make "3.142" with three
    // spaces before it.
    EXPECT_EQ(framework::FormatString("%*.*f", 8, 3, 3.14159f).Str(), "   3.142");
    EXPECT_EQ(framework::FormatString("%*s|", 8, "X-Value").Str(), " X-Value|");
    EXPECT_EQ(framework::FormatString("%^*S", 5, framework::EString("ON")).Str(), " ON  ");
    EXPECT_EQ(framework::FormatString("%*S|", 0, framework::EString("ON")).Str(), "ON|");
    // A negative star width does not turn into left justification, as it does in C's printf.
    EXPECT_EQ(framework::FormatString("%*d|", -4, 7).Str(), "7|");          // width below 1: none
    EXPECT_EQ(framework::FormatString("%.*f", -1, 1.0f).Str(), "1.000000"); // negative: as if none
    // An empty string still fills its width, and the next directive goes on with the argument
    // after it.
    EXPECT_EQ(framework::FormatString("%*S%s", 3, framework::EString(), "x").Str(), "   x");
}

TEST_F(FormatTest, RemoteReplyPrefixAndMixedLines) {
    EXPECT_EQ(framework::FormatString("%c  %S  %04d  ", 'T', framework::EString("14:05"), 7).Str(),
              "T  14:05  0007  ");
    EXPECT_EQ(framework::FormatString("%S=%0.1f %S", framework::EString("O3_GEN"), 250.04f,
                                      framework::EString("PPB"))
                  .Str(),
              "O3_GEN=250.0 PPB");
    EXPECT_EQ(framework::FormatString("%d.%d.%d bld %d", 7, 0, 3, 84).Str(), "7.0.3 bld 84");
    // A format can build another format: %% leaves one percent sign, so "%%%d.%df" with 9 and 2
    // becomes "%9.2f".
    EXPECT_EQ(framework::FormatString("[%%4d]  %%%d.%df", 9, 2).Str(), "[%4d]  %9.2f");
    EXPECT_EQ(framework::FormatString("%S, %d points:\r\nTable valid: %b\r\n",
                                      framework::EString("T1"), 3, true)
                  .Str(),
              "T1, 3 points:\r\nTable valid: true\r\n");
}

// %T uses up two arguments, the text ID and the lookup flags. Leaving out the flags would shift
// every argument after it by one.
TEST_F(FormatTest, TextDirectiveTakesIdAndFlags) {
    EXPECT_EQ(framework::FormatString("%T", 25666, 0).Str(), "ON");
    EXPECT_EQ(framework::FormatString("%T", 25666, 0x0800).Str(), "EIN");
    EXPECT_EQ(framework::FormatString("%T", 25666, 0x0801).Str(), "ON");
    EXPECT_EQ(framework::FormatString("%3T", 25666, 0).Str(), " ON");
    EXPECT_EQ(framework::FormatString("%3T", 46214, 0).Str(), "OFF");
    EXPECT_EQ(framework::FormatString("%-4T|", 25666, 0).Str(), "ON  |");
    EXPECT_EQ(framework::FormatString("%^40T", 25666, 0).Length(), 40);
    // An unknown ID does not make the call fail; its place is taken by "INVALID".
    EXPECT_EQ(framework::FormatString("%T", 1, 0).Str(), "INVALID");
    EXPECT_EQ(framework::FormatString("%S=%T", framework::EString("LAMP"), 46214, 0).Str(),
              "LAMP=OFF");
    // Only the low 16 bits are the ID.
    EXPECT_EQ(framework::FormatString("%T", 0x10000 + 25666, 0).Str(), "ON");
}

TEST_F(FormatTest, FormatTextTakesTheFormatFromTheTable) {
    framework::EString out;
    // The first two numbers choose the format and its flags; the rest fill it in. The closing %3T
    // takes the last two, 25666 and 0, and pads "ON" to three places. 2.5 in four places adds the
    // second space after the comma.
    EXPECT_TRUE(framework::FormatText(out, 12836, 0, 1500.0f, 2.5f, 25666, 0));
    EXPECT_EQ(out.Str(), "1500 MV,  2.5 MIN,  ON");
    EXPECT_TRUE(framework::FormatText(out, 20088, 0, 7));
    EXPECT_EQ(out.Str(), "[  7]");
    EXPECT_TRUE(framework::FormatText(out, 949, 0, 100));
    EXPECT_EQ(out.Str(), "100%");
    // The argument only points to the temporary version text. That holds because the temporary
    // lives until the end of the whole call; an argument stored for later would dangle.
    EXPECT_TRUE(framework::FormatText(out, 44940, 0, framework::VersionText()));
    EXPECT_EQ(out.Str(), "Library Rev 7.0.3 bld 84");
    // For an unknown ID the text "INVALID" serves as the format. It has no directives, so the
    // argument goes unused and the call still succeeds.
    EXPECT_TRUE(framework::FormatText(out, 4242, 0, 1));
    EXPECT_EQ(out.Str(), "INVALID");
}

TEST(FormatTextLookup, WithoutATableEveryIdIsInvalid) {
    // This test has no fixture, so it removes the lookup itself and does not depend on what ran
    // before.
    framework::InstallTextLookup(nullptr, nullptr);
    EXPECT_EQ(framework::LookupText(25666, 0).Str(), "INVALID");
    EXPECT_EQ(framework::FormatString("%T", 25666, 0).Str(), "INVALID");
}

TEST_F(FormatTest, MissingArgumentsReadAsZeroOrEmpty) {
    framework::EString out;
    // Missing arguments never read past the array: numbers count as 0 and texts as empty. %T then
    // looks for ID 0, which the table lacks, and so gives "INVALID".
    EXPECT_TRUE(framework::Format(out, "%d|%S|%s|%b|%x|%T|%0.1f"));
    EXPECT_EQ(out.Str(), "0|||false|0|INVALID|0.0");
    EXPECT_TRUE(framework::Format(out, "%d %d %d", 1));
    EXPECT_EQ(out.Str(), "1 0 0");
    // A null array counts as no arguments, whatever count comes with it.
    EXPECT_TRUE(framework::FormatArgs(out, "%d", nullptr, 5));
    EXPECT_EQ(out.Str(), "0");
}

TEST_F(FormatTest, UnknownConversionLeavesTargetUnchanged) {
    // One bad directive refuses the whole format, even after good ones such as "%d %q". The flags
    // have a fixed order, '-' before '0', so "%-05d" works and "%0-5d" doesn't; a single 'l' is
    // accepted, two are not.
    for (const char* format : {"%q", "abc %q def", "%d %q", "trailing %", "%lld", "%0-5d", "%y"}) {
        // A new target for each format shows that no part of the text, such as "abc ", is written
        // before the error is found.
        framework::EString target("keep");
        EXPECT_FALSE(framework::Format(target, format, 1, 2)) << format;
        EXPECT_EQ(target.Str(), "keep") << format;
    }
    framework::EString target("keep");
    EXPECT_FALSE(framework::FormatArgs(target, nullptr, nullptr, 0));
    EXPECT_EQ(target.Str(), "keep");
}

TEST_F(FormatTest, EmptyResultClearsTarget) {
    framework::EString target("was here");
    EXPECT_TRUE(framework::Format(target, ""));
    EXPECT_EQ(target.Length(), 0);
    // An empty result shrinks the target to room for the terminator alone and does not keep the
    // old buffer.
    EXPECT_EQ(target.Capacity(), 1);
    target = "x";
    EXPECT_TRUE(framework::Format(target, "%S", framework::EString()));
    EXPECT_EQ(target.Capacity(), 1);
}

TEST_F(FormatTest, ResultHasExactCapacityAndMayReferToTheTarget) {
    framework::EString s("AB");
    // Target and arguments are the same string here. The result must be complete before the target
    // changes, or the second %S would read text already overwritten.
    EXPECT_TRUE(framework::Format(s, "%S!%S", s, s));
    EXPECT_EQ(s.Str(), "AB!AB");
    // Capacity follows the new length, not the old one: 5 characters and the terminator take 16,
    // and 40 characters take 48.
    EXPECT_EQ(s.Capacity(), 16);
    EXPECT_TRUE(framework::Format(s, "%40d", 1));
    EXPECT_EQ(s.Length(), 40);
    EXPECT_EQ(s.Capacity(), 48);
}

TEST_F(FormatTest, LargeOutputsAndCappedWidths) {
    framework::EString s;
    EXPECT_TRUE(framework::Format(s, "%2000S", framework::EString("x")));
    EXPECT_EQ(s.Length(), 2000);
    EXPECT_EQ(s.CharAt(1999), 'x');
    EXPECT_EQ(s.CharAt(0), ' ');
    // The digits alone exceed an int, so the width has to be limited while it is read. The star
    // width below meets the same cap.
    EXPECT_TRUE(framework::Format(s, "%99999999999d", 1)); // width capped at 65535
    EXPECT_EQ(s.Length(), 65535);
    EXPECT_TRUE(framework::Format(s, "%*d", INT_MAX, 1));
    EXPECT_EQ(s.Length(), 65535);
    // The precision isn't cut to what a float can hold: "1." and 40 decimals make 42 characters.
    EXPECT_TRUE(framework::Format(s, "%.40f", 1.0f));
    EXPECT_EQ(s.Length(), 42);
    // The largest float, about 3.4e38, has 39 digits before the point. Its negative with two
    // decimals needs 43: sign, 39 digits, point and 2.
    EXPECT_TRUE(framework::Format(s, "%0.0f", std::numeric_limits<float>::max()));
    EXPECT_EQ(s.Length(), 39);
    EXPECT_TRUE(framework::Format(s, "%0.2f", -std::numeric_limits<float>::max()));
    EXPECT_EQ(s.Length(), 43);
}

TEST_F(FormatTest, NulCharacterEndsTheText) {
    framework::EString s;
    // The zero character goes in like any other, but the text is measured up to the first one, so
    // "de" after it is lost.
    EXPECT_TRUE(framework::Format(s, "ab%cde", '\0'));
    EXPECT_EQ(s.Str(), "ab");
}

// The number accessors read the same 32 bits in different ways and don't convert. -1 is 0xFFFFFFFF
// as unsigned, and 1.0f is 0x3F800000.
TEST(FormatArgTest, Accessors) {
    EXPECT_EQ(framework::FormatArg(-1).AsUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(framework::FormatArg(0xFFFFFFFFu).AsInt(), -1);
    EXPECT_EQ(framework::FormatArg(1.0f).AsUInt(), 0x3F800000u);
    EXPECT_EQ(framework::FormatArg(static_cast<int>(0x40490FDB)).AsFloat(), FromBits(0x40490FDB));
    // A double is narrowed to float when the argument is made. 2.5 is exact in both, so it
    // compares equal.
    EXPECT_EQ(framework::FormatArg(2.5).AsFloat(), 2.5f);
    EXPECT_EQ(framework::FormatArg(true).AsInt(), 1);
    EXPECT_EQ(framework::FormatArg('A').AsInt(), 65);
    const framework::EString e("x");
    // The same address comes back, so an argument borrows its string. The caller must keep the
    // string alive while the argument is in use.
    EXPECT_EQ(framework::FormatArg(e).AsStr(), &e);
    // The two kinds of text are not converted into each other; asking for the wrong one gives
    // null. Code that accepts both has to look at the kind first.
    EXPECT_EQ(framework::FormatArg(e).AsCStr(), nullptr);
    EXPECT_STREQ(framework::FormatArg("c").AsCStr(), "c");
    EXPECT_EQ(framework::FormatArg("c").AsStr(), nullptr);
    EXPECT_EQ(framework::FormatArg(1).GetKind(), framework::FormatArg::Kind::Int);
    EXPECT_EQ(framework::FormatArg(1u).GetKind(), framework::FormatArg::Kind::UInt);
}

// ---------------------------------------------------------------------------
// FloatToText

TEST(FloatTextTest, Table) {
    struct Case {
        float value;
        int width;
        int precision;
        const char* expected;
    };
    // The width is a minimum: -12.5 with two decimals is six characters and gets one space in a
    // width of 7. Rounding may add a digit, as 9.999 becomes 10.00. The sign is kept even when all
    // digits round to 0.
    const Case cases[] = {
        {-0.0004f, 8, 3, "  -0.000"},
        {2.5f, 0, 0, "3"},
        {0.0f, 0, 0, "0"},
        {0.0f, 5, 2, " 0.00"},
        {1.0f, 0, 1, "1.0"},
        {-12.5f, 0, 1, "-12.5"},
        {-12.5f, 7, 2, " -12.50"},
        {123.456f, 0, 2, "123.46"},
        {0.5f, 0, 0, "1"},
        {9.999f, 0, 2, "10.00"},
        {1e-10f, 0, 3, "0.000"},
        {1000000.0f, 0, 0, "1000000"},
        {400.0f, 0, 1, "400.0"},
        {5.0f, 4, 1, " 5.0"},
        {std::numeric_limits<float>::quiet_NaN(), 0, 2, "XXXX"},
        {std::numeric_limits<float>::quiet_NaN(), 7, 2, "XXXXXXX"},
        {-std::numeric_limits<float>::quiet_NaN(), 2, 2, "XX"},
        {std::numeric_limits<float>::infinity(), 0, 1, "XXXX"},
        {1.5f, 0, -3, "2"}, // negative precision counts as 0
    };
    for (const Case& c : cases) {
        char buffer[128];
        // The returned count leaves out the terminator, like strlen. The overload that returns a
        // string must agree with it for every row.
        const int n = framework::FloatToText(buffer, sizeof buffer, c.value, c.width, c.precision);
        EXPECT_STREQ(buffer, c.expected) << c.value << " w" << c.width << " p" << c.precision;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
        EXPECT_EQ(framework::FloatToText(c.value, c.width, c.precision).Str(), c.expected);
    }
}

TEST(FloatTextTest, BoundedByTheBuffer) {
    // Four bytes hold three characters and the terminator. The text is cut at the end without
    // rounding again, and the count is what was written, not what would have been needed.
    char buffer[4];
    EXPECT_EQ(framework::FloatToText(buffer, sizeof buffer, 123.456f, 0, 2), 3);
    EXPECT_STREQ(buffer, "123");
    // With one byte only the terminator fits. A null buffer also gives 0, whatever size is passed.
    EXPECT_EQ(framework::FloatToText(buffer, 1, 5.0f, 10, 2), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(framework::FloatToText(nullptr, 10, 5.0f, 10, 2), 0);
    // The fill of X for a value that isn't a number obeys the buffer too: of a width of 50, seven
    // are written.
    char wide[8];
    EXPECT_EQ(
        framework::FloatToText(wide, sizeof wide, std::numeric_limits<float>::quiet_NaN(), 50, 0),
        7);
    EXPECT_STREQ(wide, "XXXXXXX");
}

TEST(FloatTextTest, AgreesWithTheHostForTypicalValues) {
    // Typical measurement values, away from exact halves: the single-
    // precision digit steps give the same digits as the host's printf.
    const float values[] = {0.0f,    1.0f,    3.27f,  12.34f,  99.9f, 250.04f, 400.0f,
                            1013.2f, 5000.0f, 0.123f, 0.0456f, 20.0f, -7.77f,  -0.4f};
    // A value such as 2.5 must stay out of this list: at precision 0 the library gives 3 and the
    // host 2. Negative zero would differ as well, since only the host prints its sign.
    for (float v : values) {
        for (int p = 0; p <= 3; ++p) {
            char host[64];
            std::snprintf(host, sizeof host, "%.*f", p, static_cast<double>(v));
            EXPECT_EQ(framework::FloatToText(v, 0, p).Str(), host) << v << " p" << p;
        }
    }
}

// ---------------------------------------------------------------------------
// TextToFloat

TEST(FloatTextTest, TextToFloatTable) {
    struct Case {
        const char* text;
        float expected;
    };
    // Reading stops at the first character that doesn't fit and keeps the number so far, so
    // "12.5x" is 12.5 and "1e5" is 1, as exponents are not known. Leading spaces are not skipped.
    // Text without a number gives 0, which a caller cannot tell from a real zero.
    const Case cases[] = {
        {"-12.50", -12.5f}, {".5", 0.5f},          {"abc", 0.0f},
        {"1e5", 1.0f},      {"+3", 3.0f},          {"", 0.0f},
        {"12.5x", 12.5f},   {"-", 0.0f},           {"0.001", 0.001f},
        {"400", 400.0f},    {" 5", 0.0f},          {"5.", 5.0f},
        {"-0.25", -0.25f},  {"1013.25", 1013.25f}, {"3.14159", 3.14159f},
        {"1.2.3", 1.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(framework::TextToFloat(c.text), c.expected) << c.text;
    EXPECT_EQ(framework::TextToFloat(nullptr), 0.0f);
    // Round trip through FloatToText.
    for (float v : {0.5f, 12.25f, -7.125f, 250.0f})
        EXPECT_FLOAT_EQ(framework::TextToFloat(framework::FloatToText(v, 0, 3).c_str()), v);
}

// ---------------------------------------------------------------------------
// Binary-digit texts

TEST(FormatBinaryTest, IsBinaryText) {
    // Empty and null texts contain no wrong digit and so count as binary. Spaces are refused here
    // although ParseBinary skips them at the start.
    EXPECT_TRUE(framework::IsBinaryText(""));
    EXPECT_TRUE(framework::IsBinaryText("0101"));
    EXPECT_FALSE(framework::IsBinaryText("012"));
    EXPECT_FALSE(framework::IsBinaryText(" 01"));
    EXPECT_TRUE(framework::IsBinaryText(nullptr));
}

TEST(FormatBinaryTest, ParseBinary) {
    // The flag says whether the first digit is the highest bit. "1011" is 8 + 2 + 1 = 11 that way,
    // and 1 + 4 + 8 = 13 when the first digit is bit 0.
    EXPECT_EQ(framework::ParseBinary("1011", true), 11u);
    EXPECT_EQ(framework::ParseBinary("1011", false), 13u);
    EXPECT_EQ(framework::ParseBinary("  \t1011", true), 11u);
    // Parsing ends at the first other character and keeps the value so far: "10" is 2.
    EXPECT_EQ(framework::ParseBinary("10x1", true), 2u);
    EXPECT_EQ(framework::ParseBinary("x1", true), 0u);
    EXPECT_EQ(framework::ParseBinary("", false), 0u);
    EXPECT_EQ(framework::ParseBinary(nullptr, false), 0u);
    EXPECT_EQ(framework::ParseBinary("100000000000", false), 1u);
    EXPECT_EQ(framework::ParseBinary(std::string(32, '1').c_str(), true), 0xFFFFFFFFu);
    // Digits beyond the 32nd must not disturb the result when the first digit is bit 0, as there
    // is no place for them.
    EXPECT_EQ(framework::ParseBinary(std::string(40, '1').c_str(), false), 0xFFFFFFFFu);
}

TEST(FormatBinaryTest, FormatBinary) {
    // Width 0 means as many digits as the value needs, and at least one, so 0 prints as "0".
    EXPECT_EQ(framework::FormatBinary(5, 0, true).Str(), "101");
    EXPECT_EQ(framework::FormatBinary(5, 8, true).Str(), "00000101");
    EXPECT_EQ(framework::FormatBinary(5, 8, false).Str(), "10100000");
    EXPECT_EQ(framework::FormatBinary(0, 0, true).Str(), "0");
    EXPECT_EQ(framework::FormatBinary(0, 3, false).Str(), "000");
    // The width only pads: 6 needs three digits and keeps them with a width of 1. With the lowest
    // bit first, 110 is written as 011.
    EXPECT_EQ(framework::FormatBinary(6, 1, false).Str(), "011");
    EXPECT_EQ(framework::FormatBinary(6, -5, true).Str(), "110");
    EXPECT_EQ(framework::FormatBinary(0xFFFFFFFFu, 0, true).Str(), std::string(32, '1'));
    // Widths above 32 are filled with zeros, so the bits must not be fetched by shifting a 32-bit
    // value that far.
    EXPECT_EQ(framework::FormatBinary(1, 40, true).Str(), std::string(39, '0') + "1");
    // The values fit in 12 bits, so a width of 12 loses nothing. Each must survive the round trip
    // in both digit orders, provided both calls use the same one.
    for (uint32_t v : {0u, 1u, 0x5A5u, 0x800u, 0xFFFu}) {
        EXPECT_EQ(framework::ParseBinary(framework::FormatBinary(v, 12, true).c_str(), true), v);
        EXPECT_EQ(framework::ParseBinary(framework::FormatBinary(v, 12, false).c_str(), false), v);
    }
}

// ---------------------------------------------------------------------------
// Version texts

TEST(FormatTextVersion, VersionAndOs) {
    // The same version text is expected by the FormatText test above, so a new version has to be
    // entered in both places.
    EXPECT_EQ(framework::VersionText().Str(), "7.0.3 bld 84");
    EXPECT_EQ(framework::OsNameText().Str(), "Linux");
}
