// The tokenizer over single lines: numbers, strings, keywords, operators,
// object names and what it refuses.
#include "RemoteTestSupport.h"

#include "framework/NamedObject.h"
#include "framework/ObjectFramework.h"
#include "remote/NameResolvers.h"
#include "remote/TokenCodes.h"
#include "remote/Tokenizer.h"
#include "remote/VTRTokenStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace remote {
namespace {

using namespace remote::tok;

class TokenizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        test::LoadResourceVocabulary(vocabulary);
        // Each resolver gets the address of its list while the list is still empty. The names
        // added below are found all the same, because the list is searched when a word is scanned.
        // The lists must therefore live as long as the resolvers are used.
        resolvers.Register(NameKind::SetupVariable, ListResolver(&variables, kSetupVariable));
        resolvers.Register(NameKind::GasUnit, ListResolver(&units, kGasUnit));
        resolvers.Register(NameKind::SimulatedDevice, ListResolver(&devices, kSimulatedDevice));
        variables.Add(new framework::NamedObject("MACHINE_ID", 23151));
        variables.Add(new framework::NamedObject("SIMRBD", 1)); // also a device: the device wins
        units.Add(new framework::NamedObject("PPB", 200));
        devices.Add(new framework::NamedObject("SIMRBD", 2));
    }
    void TearDown() override {
        // The lists are emptied while the framework is still up; the objects in them belong to it
        // and should not outlast it.
        variables.ClearList();
        units.ClearList();
        devices.ClearList();
        framework::ShutdownObjectFramework();
    }

    // The codes of a whole line, up to and including its end (or the first
    // unrecognized token).
    std::vector<int> Codes(const std::string& line, int hint = 0) {
        VTRTokenStream t(nullptr, &vocabulary, &resolvers);
        t.SetLine(line);
        std::vector<int> codes;
        // The bound of 100 tokens keeps a scanner that makes no progress from hanging the test. In
        // that case the returned codes lack their end and the comparison fails.
        for (int i = 0; i < 100; ++i) {
            codes.push_back(t.Scan(hint));
            if (codes.back() == kEndOfLine || codes.back() == kUnrecognized) break;
        }
        return codes;
    }

    TokenVocabulary vocabulary;
    NameResolvers resolvers;
    framework::NamedObjectList variables, units, devices;
};

// One row of the number table. Code, text and hex are compared for each row, integer only when the
// code is kInteger and real only when it is kReal. The 7 in the row with kHintReal is therefore
// not compared as an integer.
struct NumberCase {
    const char* line;
    int hint;
    int code;
    int32_t integer;
    float real;
    bool hex;
    const char* text;
};

TEST_F(TokenizerTest, NumbersFollowTheirRecognizersInOrder) {
    // The row order is free, as each row gets its own tokenizer. Hex digits fill 32 bits and are
    // read as signed, so 0xFFFFFFFF is -1, and longer ones stop at that same pattern. Decimals
    // stop at the int32 limits. With a sign hint the sign is cut off as an operator, and since "-"
    // is not a listed one the token is unrecognized. Letters directly after digits spoil the
    // number, as in "12abc", but "_" ends it, so "12_" gives 12. "1.2.3" stops at its second dot
    // and gives 1.2.
    const NumberCase cases[] = {
        {"0x1F ", 0, kInteger, 31, 0, true, "0x1F"},
        {"0Xff", 0, kInteger, 255, 0, true, "0Xff"},
        {"0xFFFFFFFF", 0, kInteger, -1, 0, true, "0xFFFFFFFF"},
        {"0x1234567890", 0, kInteger, -1, 0, true, "0x1234567890"}, // saturates
        {"0x1G", 0, kUnrecognized, 0, 0, false, "0x1G"},
        {"0x", 0, kUnrecognized, 0, 0, false, "0x"},
        {"12abc", 0, kUnrecognized, 0, 0, false, "12abc"},
        {"-5", 0, kInteger, -5, 0, false, "-5"},
        {"+7", 0, kInteger, 7, 0, false, "+7"},
        {"-5", kHintSignIsOperator, kUnrecognized, 0, 0, false, "-"},
        {"+5", kHintSignIsOperator2, kUnrecognized, 0, 0, false, "+"},
        {"2147483647", 0, kInteger, 2147483647, 0, false, "2147483647"},
        {"99999999999", 0, kInteger, 2147483647, 0, false, "99999999999"},
        {"-2147483648", 0, kInteger, INT32_MIN, 0, false, "-2147483648"},
        {"-99999999999", 0, kInteger, INT32_MIN, 0, false, "-99999999999"},
        {"2.50", 0, kReal, 0, 2.5f, false, "2.50"},
        {".5", 0, kReal, 0, 0.5f, false, ".5"},
        {"-.25", 0, kReal, 0, -0.25f, false, "-.25"},
        {"5.", 0, kReal, 0, 5.0f, false, "5."},
        {"7", kHintReal, kReal, 7, 7.0f, false, "7"},
        {"0x10", kHintReal, kReal, 16, 16.0f, true, "0x10"},
        {"5.x", 0, kUnrecognized, 0, 0, false, "5"},
        {".5", kHintDotIsOperator, kUnrecognized, 0, 0, false, "."},
        {"1.2.3", 0, kReal, 0, 1.2f, false, "1.2"},
        {"12_", 0, kInteger, 12, 0, false, "12"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " hint " + std::to_string(c.hint));
        Tokenizer t(&vocabulary, 200);
        t.SetLine(c.line);
        EXPECT_EQ(t.Scan(c.hint), c.code);
        // Text is what was typed and not the value put back into text: "2.50" keeps its zero and
        // "0Xff" its capital X.
        EXPECT_EQ(t.Text().Str(), c.text);
        EXPECT_EQ(t.IsHex(), c.hex);
        if (c.code == kInteger) {
            EXPECT_EQ(t.Integer(), c.integer);
        }
        if (c.code == kReal) {
            EXPECT_FLOAT_EQ(t.Real(), c.real);
        }
    }
}

TEST_F(TokenizerTest, RealsAccumulateInSinglePrecision) {
    Tokenizer t(&vocabulary, 200);
    t.SetLine("0.1 123.456 1e5");
    EXPECT_EQ(t.Scan(), kReal);
    // An exact comparison: the result must be the very float that the compiler makes of 0.1f.
    EXPECT_EQ(t.Real(), 0.1f);
    EXPECT_EQ(t.Scan(), kReal);
    // Longer numbers may collect rounding errors. Neighbouring floats near 123 lie about 0.0000076
    // apart, so 1e-4 allows some 13 steps.
    EXPECT_NEAR(t.Real(), 123.456f, 1e-4f);
    EXPECT_EQ(t.Scan(), kUnrecognized); // no exponent form: "1" followed by a letter
    // This line is 402 characters long, so it needs a larger limit than 200 or the ".5" would be
    // cut off and the token would be no real. 400 nines are far above the largest float, about
    // 3.4e38, hence infinity.
    Tokenizer big(&vocabulary, 1000);
    big.SetLine(std::string(400, '9') + ".5");
    EXPECT_EQ(big.Scan(), kReal);
    EXPECT_TRUE(std::isinf(big.Real())); // bounded, never undefined
}

TEST_F(TokenizerTest, OperatorsTakeTheLongestListedPrefix) {
    EXPECT_EQ(Codes("=="), (std::vector<int>{kEquals, kEquals, kEndOfLine}));
    EXPECT_EQ(Codes("?:/=!&,"), (std::vector<int>{kQuestion, kColon, kSlash, kEquals, kBang,
                                                  kAmpersand, kComma, kEndOfLine}));
    // The minus after "=" belongs to the number, which gives two tokens and not three. Setting a
    // variable to a negative value depends on this.
    EXPECT_EQ(Codes("=-5"), (std::vector<int>{kEquals, kInteger, kEndOfLine}));
    EXPECT_EQ(Codes("#"), (std::vector<int>{kUnrecognized}));
    EXPECT_EQ(Codes("[=]"), (std::vector<int>{kUnrecognized})); // "[" matches nothing
}

TEST_F(TokenizerTest, UnrecognizedTokenKeepsThePosition) {
    Tokenizer t(&vocabulary, 200);
    t.SetLine("HELP 12abc 5");
    EXPECT_EQ(t.Scan(), kHelp);
    EXPECT_EQ(t.Scan(), kUnrecognized);
    EXPECT_EQ(t.Position(), 5); // at "12abc", past the blank only
    EXPECT_EQ(t.Text().Str(), "12abc");
    // Because the position stays put, a loop over tokens has to stop at kUnrecognized as well as
    // at kEndOfLine. Waiting for the line end alone would never finish here.
    EXPECT_EQ(t.Scan(), kUnrecognized); // a handler that went on would see it again
    EXPECT_EQ(t.Position(), 5);
}

TEST_F(TokenizerTest, QuotedStringsEndAtTheirQuote) {
    Tokenizer t(&vocabulary, 200);
    // Blanks and operators inside quotes are plain text, and the quotes are not part of Text. An
    // empty pair is a valid string, so an empty Text does not mean that no string was found.
    t.SetLine("\"A B=?\" \"\" \"open");
    EXPECT_EQ(t.Scan(), kString);
    EXPECT_EQ(t.Text().Str(), "A B=?");
    EXPECT_EQ(t.Scan(), kString);
    EXPECT_EQ(t.Text().Str(), "");
    EXPECT_EQ(t.Scan(), kUnrecognized); // not closed before the line's end
    // A CR inside the buffer ends the line, so it cannot close a string.
    t.SetLine("\"abc\r\"");
    EXPECT_EQ(t.Scan(), kUnrecognized);
}

TEST_F(TokenizerTest, KeywordsIgnoreCaseAndKeepTheirText) {
    for (const char* word : {"logon", "LOGON", "LogOn"}) {
        Tokenizer t(&vocabulary, 200);
        t.SetLine(word);
        EXPECT_EQ(t.Scan(), kLogon) << word;
        EXPECT_EQ(t.Text().Str(), word);
    }
    EXPECT_EQ(Codes("LOGONX"), (std::vector<int>{kUnrecognized})); // words are whole
    // A word needs no blank before it when an operator comes first.
    EXPECT_EQ(Codes("?HELP"), (std::vector<int>{kQuestion, kHelp, kEndOfLine}));
}

TEST_F(TokenizerTest, ObjectNamesCarryTheirObject) {
    VTRTokenStream t(nullptr, &vocabulary, &resolvers);
    // The name is typed in lower case and still finds MACHINE_ID. The object found is kept beside
    // the token code, so a handler needs no second lookup.
    t.SetLine("V machine_id=-5 PPB SIMRBD");
    EXPECT_EQ(t.Scan(), kV);
    EXPECT_EQ(t.Scan(), kSetupVariable);
    ASSERT_NE(t.Object(), nullptr);
    EXPECT_EQ(t.Object()->Id(), 23151);
    EXPECT_EQ(t.Scan(), kEquals);
    EXPECT_EQ(t.Scan(), kInteger);
    EXPECT_EQ(t.Integer(), -5);
    EXPECT_EQ(t.Scan(), kGasUnit);
    EXPECT_EQ(t.Scan(), kSimulatedDevice); // first kind in lookup order wins
    EXPECT_EQ(t.Object()->Id(), 2);
    EXPECT_EQ(t.Scan(), kEndOfLine);
    // The object is cleared with the next token that names nothing, so it has to be fetched before
    // scanning on.
    EXPECT_EQ(t.Object(), nullptr);
}

TEST_F(TokenizerTest, ResolversOutsideTheNameCodesAreIgnored) {
    // This resolver claims every word and answers with a keyword's code. If that were passed on,
    // any unknown word would run as HELP, so codes outside the object-name range are dropped.
    resolvers.Register(NameKind::Signal,
                       [](const framework::EString&, framework::NamedObject*& object) {
                           object = nullptr;
                           return kHelp; // not an object-name code
                       });
    EXPECT_EQ(Codes("ANYTHING"), (std::vector<int>{kUnrecognized}));
    resolvers.Unregister(NameKind::Signal);
    EXPECT_FALSE(resolvers.Has(NameKind::Signal));
    // Without resolvers or vocabulary words are never names.
    Tokenizer bare(nullptr, 200);
    // With no vocabulary there are no operators or keywords either. The second scan meets the same
    // HELP again, not the "=".
    bare.SetLine("HELP = 5");
    EXPECT_EQ(bare.Scan(), kUnrecognized);
    EXPECT_EQ(bare.Scan(), kUnrecognized);
}

TEST_F(TokenizerTest, LinesAreFilteredAndBounded) {
    Tokenizer t(&vocabulary, 10);
    // The length is given because the text holds a NUL, at which a plain C string would end. 11
    // counts the ten characters and the closing NUL. The control and non-ASCII bytes vanish, and
    // the tab turns into a blank, which leaves "HELP T".
    t.SetLine(std::string("HE\0LP\x01\x7f\xff\tT", 11));
    EXPECT_EQ(t.Line(), "HELP T");
    t.SetLine("HELP ALL\rV LIST");
    EXPECT_EQ(t.Line(), "HELP ALL"); // a line ends at its terminator
    t.SetLine(std::string(50, 'A'));
    // Everything past the limit is cut and the line is kept, so a long line still yields tokens
    // from its start.
    EXPECT_EQ(t.Line().size(), 10u);
    // A size that is too large and a size of zero both fall back to the maximum, so a tokenizer
    // always has a usable buffer.
    Tokenizer outOfRange(&vocabulary, 5000);
    EXPECT_EQ(outOfRange.LineSize(), Tokenizer::kMaxLineSize);
    Tokenizer zero(&vocabulary, 0);
    EXPECT_EQ(zero.LineSize(), Tokenizer::kMaxLineSize);
}

// Random lines, printable and binary: every scan ends, moves forward or
// stops, and never reads past the line.
TEST_F(TokenizerTest, RandomLinesAlwaysEnd) {
    // A fixed seed gives the same 3000 lines on each run, so a failure can be repeated.
    std::mt19937 rng(480);
    const std::string alphabet = "0123456789xX.+-=?:/!&,\"abcLOGNHEP_ #[]\t";
    for (int n = 0; n < 3000; ++n) {
        std::string line;
        // Lengths run from 0 to 259, so empty lines are covered too. Every third line is made of
        // arbitrary bytes; the others use characters that start or break tokens.
        const int length = static_cast<int>(rng() % 260);
        for (int i = 0; i < length; ++i)
            line.push_back(n % 3 == 0 ? static_cast<char>(rng() & 0xFF)
                                      : alphabet[rng() % alphabet.size()]);
        VTRTokenStream t(nullptr, &vocabulary, &resolvers);
        t.SetLine(line);
        const int hint = static_cast<int>(100 + rng() % 5);
        int last = -1;
        for (int i = 0; i <= 200; ++i) {
            // The loop runs one step beyond the limit so that this check can fail: reaching 200
            // means that the scans found no end.
            ASSERT_LT(i, 200) << "no end";
            const int code = t.Scan(hint);
            // The position may stay where it was only on the token that ends the loop. After the
            // break, a recognized token must have moved it on, which is why the later check is
            // strict. The upper bound is the stored line, which filtering may have made shorter
            // than the input.
            ASSERT_GE(t.Position(), last);
            ASSERT_LE(t.Position(), static_cast<int>(t.Line().size()));
            if (code == kEndOfLine || code == kUnrecognized) break;
            ASSERT_GT(t.Position(), last);
            last = t.Position();
        }
    }
}

} // namespace
} // namespace remote
