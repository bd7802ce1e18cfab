// The token stream on a channel: lines read on demand, one read per line,
// multi-line mode, debug echo and the resource vocabulary it relies on.
#include "RemoteTestSupport.h"

#include "framework/ObjectFramework.h"
#include "io/serial/SerialChannel.h"
#include "remote/ECommandToken.h"
#include "remote/TokenCodes.h"
#include "remote/TokenStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

using namespace remote::tok;

class TokenStreamTest : public ::testing::Test {
protected:
    // The framework comes up before the vocabulary is loaded, because the vocabulary's keywords
    // are framework objects.
    void SetUp() override {
        framework::InitObjectFramework(97);
        test::LoadResourceVocabulary(vocabulary);
    }
    void TearDown() override { framework::ShutdownObjectFramework(); }

    TokenVocabulary vocabulary;
    // The channel is given the address of this device, so the device has to stay declared before
    // it: members are built in this order and destroyed in reverse.
    test::ScriptedDevice device;
    io::SerialChannel channel{"TEST", 1, &device};
};

TEST_F(TokenStreamTest, ReadsALineOnlyWhenTheCurrentOneIsUsedUp) {
    TokenStream s(&channel, &vocabulary, 200);
    device.PushLine("HELP 25");
    device.PushLine("LOGOFF");
    EXPECT_EQ(s.Next(), kHelp);
    EXPECT_EQ(s.Next(), kInteger);
    // Two tokens have been taken, yet only one read was made: LOGOFF still waits in the device. A
    // stream that read ahead would count 2 here.
    EXPECT_EQ(device.Reads(), 1);
    EXPECT_EQ(s.Next(), kEndOfLine);
    EXPECT_EQ(s.Next(), kLogoff);
    EXPECT_EQ(s.Next(), kEndOfLine);
    EXPECT_FALSE(s.LastReadEmpty());
    // A used-up line and a device with nothing to give both end in kEndOfLine. LastReadEmpty is
    // what tells them apart, so a caller has to ask it after the token.
    EXPECT_EQ(s.Next(), kEndOfLine); // nothing more to read
    EXPECT_TRUE(s.LastReadEmpty());
}

TEST_F(TokenStreamTest, StartNewLineDropsTheRest) {
    TokenStream s(&channel, &vocabulary, 200);
    device.PushLine("T LIST ALL");
    device.PushLine("W");
    EXPECT_EQ(s.Next(), kT);
    // "LIST ALL" is still unread at this point. Dropping it makes the next call read a new line,
    // which gives W and not LIST.
    s.StartNewLine();
    EXPECT_EQ(s.Next(), kW);
}

TEST_F(TokenStreamTest, OneReadIsOneLineAndSeveralLinesInAReadAllCount) {
    TokenStream s(&channel, &vocabulary, 200);
    device.Push("C\r\nD\rV"); // a device that hands over several lines at once
    device.Push("HE");        // a read ended by a time-out: a line of its own
    device.Push("LP\r");
    // CR LF counts as one line end, since no second kEndOfLine stands between C and D. The V has
    // no terminator but still gets its kEndOfLine, because the read ended there. "HE" is then a
    // word of its own and is not joined with "LP" to make HELP.
    const std::vector<int> expected = {kC, kEndOfLine, kD,           kEndOfLine,
                                       kV, kEndOfLine, kUnrecognized};
    std::vector<int> got;
    for (size_t i = 0; i < expected.size(); ++i)
        got.push_back(s.Next());
    EXPECT_EQ(got, expected);
    // An unrecognized token does not move the position, so without this call the stream would give
    // "HE" again and never reach "LP".
    s.StartNewLine();
    EXPECT_EQ(s.Next(), kUnrecognized); // "LP"
}

TEST_F(TokenStreamTest, CutLineFromTheDeviceLeavesTheNextLineWhole) {
    TokenStream s(&channel, &vocabulary, 200);
    device.Push("V " + std::string(400, 'A') + "\r"); // the device cuts it at 200
    device.PushLine("HELP");
    EXPECT_EQ(s.Next(), kV);
    EXPECT_EQ(s.Next(), kUnrecognized);
    // The 200 characters are "V " and 198 of the 400 letters. The other 202 are gone and do not
    // come back as a line of their own, so HELP is the next thing read.
    EXPECT_EQ(s.Line().size(), 200u);
    s.StartNewLine();
    EXPECT_EQ(s.Next(), kHelp);
}

TEST_F(TokenStreamTest, MultiLineSkipsLineEnds) {
    TokenStream s(&channel, &vocabulary, 200);
    // In this mode a line end between lines is swallowed and the next line is read at once, blank
    // ones included. kEndOfLine then means only that a read brought nothing, which is how a block
    // without its end can still finish.
    s.SetMultiLine(true);
    device.PushLine("SEQBEGIN");
    device.PushLine("");
    device.PushLine("SEQEND");
    EXPECT_EQ(s.Next(), kSeqBegin);
    EXPECT_EQ(s.Next(), 0x26CE);     // SEQEND, two lines on
    EXPECT_EQ(s.Next(), kEndOfLine); // nothing left to read
}

TEST_F(TokenStreamTest, DebugEchoWritesEachTokenAndMasksSecrets) {
    TokenStream s(&channel, &vocabulary, 200);
    s.SetDebugEcho(true);
    device.PushLine("logon 517268");
    EXPECT_EQ(s.Next(), kLogon);
    // Masking is switched on between two tokens: "logon" has already been echoed in clear, and the
    // number after it must not be.
    s.SetEchoMasked(true);
    EXPECT_EQ(s.Next(), kInteger);
    EXPECT_EQ(s.Next(), kEndOfLine);
    // Each echo is the token's text in quotes and its code in four hex digits. Masking replaces
    // the text alone, so the codes of the number and of the line end still appear behind the "*".
    EXPECT_EQ(device.TakeOutput(), "\"logon\", 0x3a9c\r\n\"*\", 0x0067\r\n\"*\", 0x006a\r\n");
    // Scrubbing empties the line buffer and the parsed number too, as the digits would otherwise
    // stay readable in the stream after the command is done.
    s.ScrubLine();
    EXPECT_TRUE(s.Line().empty());
    EXPECT_EQ(s.Integer(), 0);
}

TEST_F(TokenStreamTest, WithoutAChannelEveryLineIsEmpty) {
    TokenStream s(nullptr, &vocabulary, 200);
    EXPECT_EQ(s.Next(), kEndOfLine);
    EXPECT_TRUE(s.LastReadEmpty());
}

// The vocabulary the builder stores is what the tokenizer reads: every
// operator and the keywords the protocol relies on, with their codes.
TEST_F(TokenStreamTest, ResourceVocabularyHoldsTheCodesTheProtocolUses) {
    EXPECT_EQ(vocabulary.Operators().Count(), 7);
    EXPECT_EQ(vocabulary.Keywords().Count(), 77);
    // One character is the longest operator, so "==" can only be read as two equals signs. A
    // longer entry would change how such lines split.
    EXPECT_EQ(vocabulary.LongestOperator(), 1);
    const struct {
        const char* text;
        int code;
    } operators[] = {{"?", kQuestion}, {":", kColon},     {"/", kSlash}, {"=", kEquals},
                     {"!", kBang},     {"&", kAmpersand}, {",", kComma}};
    for (const auto& o : operators)
        EXPECT_EQ(vocabulary.OperatorCode(o.text), o.code) << o.text;
    // "help" is looked up in lower case among upper-case words, so the lookup has to ignore case.
    // The codes are spelled out here because the handlers are registered under the same values.
    const struct {
        const char* text;
        int code;
    } keywords[] = {{"C", kC},
                    {"D", kD},
                    {"T", kT},
                    {"V", kV},
                    {"W", kW},
                    {"K", kK},
                    {"help", kHelp},
                    {"LOGON", kLogon},
                    {"LOGOFF", kLogoff},
                    {"OK", kOk},
                    {"INSTID", kInstId},
                    {"INSTCAPS", kInstCaps},
                    {"CMDDEBUG", kCmdDebug},
                    {"SEQLISTBEGIN", kSeqListBegin},
                    {"SEQBEGIN", kSeqBegin},
                    {"SEQDELETE", kSeqDelete},
                    {"GETUNITNAMES", kGetUnitNames},
                    {"GETGASNAMES", kGetGasNames},
                    {"TIMESTAMP", 0x2854}};
    for (const auto& k : keywords)
        EXPECT_EQ(vocabulary.KeywordCode(k.text), k.code) << k.text;
    // Every entry must be of the one class, so that no other kind of object slips into the keyword
    // list.
    for (framework::RootObject* m : vocabulary.Keywords().Members())
        EXPECT_EQ(m->ClassId(), ECommandToken::kClassId);
}

} // namespace
} // namespace remote
