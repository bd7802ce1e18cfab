// The simulator command language without a device: the line scanner token
// by token, the translation table, the pure parse, and a fuzz run of random
// and mutated lines through the parse and a device.
#include "ChannelTestSupport.h"

#include "io/sim/SimPanel.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Collects pairs of token code and integer value. An unrecognised token ends the list, so the rest
// of such a line is not examined, and the limit of 20 keeps a scanner that fails to advance from
// looping for ever.
std::vector<std::pair<int, int32_t>> Scan(const std::string& line) {
    io::SimLineTokens t(line.c_str(), static_cast<int>(line.size()));
    std::vector<std::pair<int, int32_t>> out;
    for (int i = 0; i < 20; ++i) {
        const int code = t.Advance();
        out.emplace_back(code, t.Integer());
        if (code == io::simtok::kEndOfLine || code == io::simtok::kUnrecognised) break;
    }
    return out;
}

TEST(SimLineTokens, NumbersWordsAndOperators) {
    using V = std::vector<std::pair<int, int32_t>>;
    constexpr int I = io::simtok::kInteger, R = io::simtok::kReal, E = io::simtok::kEndOfLine,
                  U = io::simtok::kUnrecognised;
    struct Case {
        const char* line;
        V tokens;
    };
    // Words match in either case. Decimal numbers outside the 32-bit range become reals, so
    // 2147483648 is a real while -2147483648 is still an integer. Hex is taken as a 32-bit
    // pattern: 0xFFFFFFFF is -1, and one digit more is unrecognised instead of real. Digits
    // running into letters, as in 12abc, spoil the whole token. Tokens that are not integers
    // report 0, even straight after a number.
    const Case cases[] = {
        {"SET AIN 9 = 65536",
         {{io::simtok::kSet, 0},
          {io::simtok::kAin, 0},
          {I, 9},
          {io::simtok::kEquals, 0},
          {I, 65536},
          {E, 0}}},
        {"din 0,24", {{io::simtok::kDin, 0}, {I, 0}, {io::simtok::kComma, 0}, {I, 24}, {E, 0}}},
        {"-5 +7 0x1F", {{I, -5}, {I, 7}, {I, 31}, {E, 0}}},
        {"2147483647 -2147483648", {{I, INT32_MAX}, {I, INT32_MIN}, {E, 0}}},
        {"2147483648 99999999999999999999", {{R, 0}, {R, 0}, {E, 0}}},
        {"0xFFFFFFFF 0x100000000", {{I, -1}, {U, 0}}},
        {"2.5 .5 7.", {{R, 0}, {R, 0}, {R, 0}, {E, 0}}},
        {"12abc", {{U, 0}}},
        {"0x1G", {{U, 0}}},
        {"==", {{io::simtok::kEquals, 0}, {io::simtok::kEquals, 0}, {E, 0}}},
        {"? ", {{U, 0}}},
        {"\"quoted\" 1", {{io::simtok::kString, 0}, {I, 1}, {E, 0}}},
        {"\"unterminated", {{U, 0}}},
        {"   \t\r\n", {{E, 0}}},
        {"TimeStamp oN Off",
         {{io::simtok::kTimestamp, 0}, {io::simtok::kOn, 0}, {io::simtok::kOff, 0}, {E, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(c.line), c.tokens) << c.line;
    // A NUL byte ends the line.
    const char withNul[] = {'H', 'E', 'L', 'P', '\0', 'X'};
    // The given length of 6 reaches past the NUL, so it is the NUL that ends the line and the X is
    // not scanned.
    io::SimLineTokens t(withNul, 6);
    EXPECT_EQ(t.Advance(), io::simtok::kHelp);
    EXPECT_EQ(t.Advance(), io::simtok::kEndOfLine);
}

// Scanner tokens map to the consecutive codes 1000 to 1015 that the parse works on. Code 1015
// collects whatever a command cannot use: reals, strings, unrecognised text, an unknown token
// number and a device name in the middle of a line.
TEST(SimTranslation, TableOfTheApplicationDevice) {
    const std::pair<int, int> pairs[] = {{io::simtok::kInteger, 1000},
                                         {io::simtok::kComma, 1001},
                                         {io::simtok::kEquals, 1002},
                                         {io::simtok::kAin, 1003},
                                         {io::simtok::kAout, 1004},
                                         {io::simtok::kAudit, 1005},
                                         {io::simtok::kDin, 1006},
                                         {io::simtok::kDout, 1007},
                                         {io::simtok::kHelp, 1008},
                                         {io::simtok::kOff, 1009},
                                         {io::simtok::kOn, 1010},
                                         {io::simtok::kPrint, 1011},
                                         {io::simtok::kSet, 1012},
                                         {io::simtok::kTimestamp, 1013},
                                         {io::simtok::kEndOfLine, 1014},
                                         {io::simtok::kUnrecognised, 1015},
                                         {io::simtok::kReal, 1015},
                                         {io::simtok::kString, 1015},
                                         {0x3A0F, 1015},
                                         {io::simtok::kSimulatedDevice, 1015}};
    for (auto [token, code] : pairs)
        EXPECT_EQ(io::AppSimulatedIODevice::Translate(token), code) << token;
    // The framework device knows no words.
    io::ESimulatedIODriver plain("P", 1, 1, 1, 1, 1);
    // In the plain driver even SET translates to kOther, so no command can be formed and Execute
    // refuses the line. A second scanner is used so that Execute starts at the beginning of the
    // line.
    io::SimLineTokens t("SET AIN 0 = 1", 13);
    EXPECT_EQ(plain.TranslateToken(t, true), io::simcode::kOther);
    iotest::Capture reply;
    io::SimLineTokens t2("SET AIN 0 = 1", 13);
    EXPECT_FALSE(plain.Execute(t2, reply));
}

// The parse sees token codes alone and knows no device. So PRINT DIN -4, 2 is valid here, and
// checking channels against a device has to happen later. Where a command names no channels, first
// stays 0, count stays 1 and hasRange is false; a single channel number also leaves count at 1 but
// sets hasRange.
TEST(SimParse, CommandsAndTheirFields) {
    using V = io::SimCommand::Verb;
    constexpr int N = io::simcode::kInteger, C = io::simcode::kComma, Q = io::simcode::kEquals,
                  E = io::simcode::kEndOfLine;
    struct Case {
        std::vector<io::SimToken> tokens;
        V verb;
        io::SimKind kind;
        int32_t first, count, value;
        bool on, hasRange;
    };
    const Case cases[] = {
        {{{io::simcode::kHelp}, {E}}, V::Help, io::SimKind::None, 0, 1, 0, false, false},
        {{{io::simcode::kSet}, {io::simcode::kAin}, {N, 9}, {Q}, {N, 65536}, {E}},
         V::Set,
         io::SimKind::AnalogIn,
         9,
         1,
         65536,
         false,
         true},
        {{{io::simcode::kSet},
          {io::simcode::kDin},
          {N, 2},
          {C},
          {N, 3},
          {Q},
          {io::simcode::kOn},
          {E}},
         V::Set,
         io::SimKind::DigitalIn,
         2,
         3,
         0,
         true,
         true},
        {{{io::simcode::kAudit}, {io::simcode::kDout}, {N, 3}, {Q}, {io::simcode::kOff}, {E}},
         V::Audit,
         io::SimKind::DigitalOut,
         3,
         1,
         0,
         false,
         true},
        {{{io::simcode::kPrint}, {E}}, V::Print, io::SimKind::None, 0, 1, 0, false, false},
        {{{io::simcode::kPrint}, {io::simcode::kAout}, {E}},
         V::Print,
         io::SimKind::AnalogOut,
         0,
         1,
         0,
         false,
         false},
        {{{io::simcode::kPrint}, {io::simcode::kDin}, {N, -4}, {C}, {N, 2}, {E}},
         V::Print,
         io::SimKind::DigitalIn,
         -4,
         2,
         0,
         false,
         true},
        {{{io::simcode::kTimestamp}, {io::simcode::kOn}, {E}},
         V::Timestamp,
         io::SimKind::None,
         0,
         1,
         0,
         true,
         false},
    };
    for (const Case& c : cases) {
        const io::SimCommand cmd =
            io::ParseSimCommand(c.tokens.data(), static_cast<int>(c.tokens.size()));
        EXPECT_EQ(cmd.verb, c.verb);
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.first, c.first);
        EXPECT_EQ(cmd.count, c.count);
        EXPECT_EQ(cmd.value, c.value);
        EXPECT_EQ(cmd.on, c.on);
        EXPECT_EQ(cmd.hasRange, c.hasRange);
    }
    // Inputs can be set and outputs audited, but not the other way round, so SET AOUT and AUDIT
    // AIN are refused. SET also needs a channel number, a comma needs a count after it, and the
    // tokens must finish with exactly one end of line.
    const std::vector<std::vector<io::SimToken>> invalid = {
        {},
        {{io::simcode::kHelp}}, // no end of line
        {{io::simcode::kHelp}, {io::simcode::kHelp}, {E}},
        {{io::simcode::kSet}, {io::simcode::kAin}, {N, 1}, {Q}, {io::simcode::kOther}, {E}},
        {{io::simcode::kSet}, {io::simcode::kAout}, {N, 1}, {Q}, {N, 1}, {E}},
        {{io::simcode::kSet}, {io::simcode::kDin}, {Q}, {io::simcode::kOn}, {E}},
        {{io::simcode::kAudit}, {io::simcode::kAin}, {N, 1}, {Q}, {io::simcode::kOn}, {E}},
        {{io::simcode::kPrint}, {io::simcode::kAin}, {N, 1}, {C}, {E}},
        {{io::simcode::kTimestamp}, {N, 1}, {E}},
        {{E}},
    };
    for (const auto& tokens : invalid)
        EXPECT_FALSE(io::ParseSimCommand(tokens.data(), static_cast<int>(tokens.size())).Valid());
    // A null pointer is refused even when the count claims three tokens.
    EXPECT_FALSE(io::ParseSimCommand(nullptr, 3).Valid());
}

// A few thousand random and mutated lines through the scanner, the parse
// and a device: nothing crashes and every channel stays where it can be.
TEST(SimFuzz, RandomAndMutatedLines) {
    iotest::TextTable texts;
    iotest::Capture console;
    iotest::MiniMap map;
    map.module.SetConsole(&console);
    // Auditing is switched on for the digital outputs, so that the state changes made in the loop
    // below go through the audit while commands are being run.
    map.rbd->SetAudit(io::SimKind::DigitalOut, 0, 40, 1, true);
    // The seeds are well-formed lines, so a small change to one gets further than random bytes
    // would. The last has a range of 1 plus 2147483647 channels, whose end does not fit in 32
    // bits.
    const std::vector<std::string> seeds = {"SIMRBD SET AIN 9 = 65536",
                                            "SIMRBD SET DIN 0, 24 = OFF",
                                            "SIMRBD AUDIT AOUT 0, 4 = ON",
                                            "SIMRBD PRINT DOUT 39",
                                            "SIMKBD PRINT DIN 2, 3",
                                            "SIMRBD TIMESTAMP ON",
                                            "SIMRBD HELP",
                                            "SIMRBD SET DIN 1, 2147483647 = ON"};
    const std::string alphabet = "SIMRBDKAOUTNEHLPFX0123456789-+.,=x \t\"?\xff\x01";
    // Numbers at and beyond the 32-bit limits are inserted whole, because changing single
    // characters would seldom produce them.
    const char* words[] = {"2147483647", "-2147483648", "4294967295", "0x7FFFFFFF", ",",
                           "=",          "ON",          "OFF",        "AIN",        "DOUT",
                           "65535",      "-1",          "99999999999"};
    // A fixed seed repeats the same 4000 lines on every run.
    std::mt19937 rng(4242);
    // The argument is a divisor and must not be zero. That is why a position is picked from size()
    // + 1: the line may have been erased down to nothing.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string line;
        if (i % 2 == 0) {
            line = seeds[pick(seeds.size())];
            for (int m = 0, n = 1 + static_cast<int>(pick(4)); m < n; ++m) {
                // A position equal to the length is fine for an insertion at the end, but there is
                // no character there to erase or overwrite, hence the checks in those two cases.
                const size_t at = pick(line.size() + 1);
                switch (pick(4)) {
                case 0:
                    line.insert(at, 1, alphabet[pick(alphabet.size())]);
                    break;
                case 1:
                    if (at < line.size()) line.erase(at, 1);
                    break;
                case 2:
                    line.insert(at, std::string(" ") + words[pick(std::size(words))] + " ");
                    break;
                default:
                    if (at < line.size()) line[at] = static_cast<char>(rng());
                    break;
                }
            }
        } else {
            // Odd rounds keep a valid device name in front, so that the 0 to 39 random bytes after
            // it reach the command scanner of a device.
            line = "SIMRBD ";
            for (int n = static_cast<int>(pick(40)); n > 0; --n)
                line += static_cast<char>(rng() & 0xFF);
        }
        iotest::Capture reply;
        if (map.module.ExecuteLine(line.data(), static_cast<int>(line.size()), reply)) ++accepted;
        // The state alternates with the round, false on even and true on odd ones, so the output
        // keeps changing between commands.
        map.controlOut4->setState((i & 1) != 0, 0, false);
        // The pure parse straight from random codes as well.
        io::SimToken tokens[io::kSimMaxTokens];
        // The codes run from 1000 to 1016, one past the last that Translate gives, and the count
        // passed on runs from 0 to the full array.
        for (io::SimToken& t : tokens)
            t = {1000 + static_cast<int>(pick(17)), static_cast<int32_t>(rng())};
        (void)io::ParseSimCommand(tokens, static_cast<int>(pick(io::kSimMaxTokens + 1)));
    }
    // Guards the test itself: if no line were accepted, the device would not have been exercised
    // at all.
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(map.rbd->Count(io::SimKind::DigitalIn), 24);
    // The audit is flushed while the console is still attached, and the console is detached
    // afterwards.
    map.module.Audit().Flush();
    map.module.SetConsole(nullptr);
}

} // namespace

namespace {

// This device has 24 digital inputs and no other channels. NextKind goes round four kinds,
// starting and ending at analog inputs, and also stops at kinds without channels, where the line
// reads INVALID.
TEST(SimPanelModel, StepsKindsAndEditsInputsOnly) {
    iotest::TextTable texts;
    io::AppSimulatedIODevice kbd("SIMKBD", 0x0B3C, 0, 0, 24, 0);
    io::SimPanel panel(kbd);
    EXPECT_EQ(panel.Line().Str(), "INVALID"); // "NO CHANNELS" comes from the text table
    EXPECT_FALSE(panel.CanEdit());
    panel.NextKind();
    panel.NextKind();
    EXPECT_EQ(panel.GetKind(), io::SimKind::DigitalIn);
    EXPECT_FALSE(panel.CanPrevious());
    EXPECT_TRUE(panel.Jump(23));
    // A refused jump leaves the panel on channel 23, as the prompt two lines down confirms.
    EXPECT_FALSE(panel.Jump(24));
    EXPECT_FALSE(panel.CanNext());
    EXPECT_EQ(panel.EditPrompt().Str(), "DIN 23");
    // A digital input takes 1 but not 2, and the refused value leaves the channel as it was.
    EXPECT_FALSE(panel.ApplyEdit(2));
    EXPECT_TRUE(panel.ApplyEdit(1));
    EXPECT_EQ(panel.Line().Str(), "DIN 23:ON");
    panel.NextKind();
    EXPECT_EQ(panel.GetKind(), io::SimKind::DigitalOut);
    EXPECT_FALSE(panel.ApplyEdit(1));
    panel.NextKind();
    EXPECT_EQ(panel.GetKind(), io::SimKind::AnalogIn);
    EXPECT_TRUE(panel.Changed());
    EXPECT_TRUE(panel.Finish());
    io::AppSimulatedIODevice rbd("SIMRBD", 0x77A2, 30, 4, 24, 40);
    io::SimPanel p2(rbd);
    // 1000000 is the largest value accepted for an analog input. Stepping forward and back then
    // returns to channel 0, which still shows it.
    EXPECT_FALSE(p2.ApplyEdit(1000001));
    EXPECT_TRUE(p2.ApplyEdit(1000000));
    p2.GetNext();
    p2.Previous();
    EXPECT_EQ(p2.Line().Str(), "AIN 0:1000000");
}

// A model writing the inputs (the closed-loop plant) leaves the channels
// that SET AIN or the panel's edit gave a value alone until released.
TEST(SimPins, SetAinAndThePanelEditPinTheirChannels) {
    io::AppSimulatedIODevice rbd("SIMRBD", 0x77A2, 6, 0, 0, 0);
    struct Sink : framework::TextOutput {
        int Write(const char*, int length) override { return length; }
    } sink;
    // The lookup function tells the scanner which words are device names; 0 means that the word is
    // not one.
    io::SimLineTokens set("SIMRBD SET AIN 1, 2 = 5", [](const framework::EString& word) {
        return word == framework::EString("SIMRBD") ? io::simtok::kSimulatedDevice : 0;
    });
    // Steps over the device name, so that Execute begins at SET.
    set.Advance();
    // "1, 2" is a first channel and a count, so channels 1 and 2 get the value 5 and are pinned.
    ASSERT_TRUE(rbd.Execute(set, sink));
    io::SimPanel panel(rbd);
    ASSERT_TRUE(panel.Jump(4));
    ASSERT_TRUE(panel.ApplyEdit(7));
    // Bits 1 and 2 come from the command and bit 4 from the panel's edit: 2 + 4 + 16 = 22.
    EXPECT_EQ(rbd.PinMask(), 0b10110u);
    const int32_t model[6] = {9, 9, 9, 9, 9, 9};
    // Channel 5 is marked absent, so the model's 9 is not written there and it keeps its 0.
    const bool present[6] = {true, true, true, true, true, false};
    rbd.WriteModelInputs(model, present, 6);
    const int32_t expected[6] = {9, 5, 5, 9, 7, 0};
    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ(rbd.ReadAnalogInput(ch), expected[ch]) << ch;
    // Channels 5 and 6 are asked for, but the device ends at 5, and the request is refused as a
    // whole.
    EXPECT_FALSE(rbd.ReleasePins(5, 2)); // outside the device: nothing released
    // Releases channels 2 to 4; channel 3 was not pinned, which does no harm. The next model write
    // then reaches 2 and 4, while channel 1 keeps its 5 and is the one pin left.
    EXPECT_TRUE(rbd.ReleasePins(2, 3));
    rbd.WriteModelInputs(model, present, 6);
    EXPECT_EQ(rbd.ReadAnalogInput(1), 5);
    EXPECT_EQ(rbd.ReadAnalogInput(2), 9);
    EXPECT_EQ(rbd.ReadAnalogInput(4), 9);
    EXPECT_EQ(rbd.PinMask(), 0b10u);
}

} // namespace
