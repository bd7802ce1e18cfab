// Thousands of random command lines, logged on and off, printable and
// binary: the loop answers or ignores each and never fails.
#include "ProtocolFixture.h"

#include "RemoteFuzzEntry.h"
#include "remote/TokenCodes.h"

#include <random>

namespace remote::test {
namespace {

// Joins 0 to 7 pieces, each followed by a tab or a space. The result depends only on the state of
// rng, so a fixed seed gives the same lines on the next run.
std::string RandomLine(std::mt19937& rng) {
    static const char* const words[] = {
        "HELP",   "?",    "LOGON", "LOGOFF", "INSTID",  "INSTCAPS",   "OK", "SIMRBD", "V",
        "W",      "T",    "C",     "D",      "/",       "MACHINE_ID", "=",  "25",     "12",
        "517268", "0x1F", "-5",    "2.5",    "\"q s\"", "\"open",     ",",  "==",     "12abc"};
    std::string line;
    const int count = static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
        // About one piece in ten is 0 to 11 raw bytes. They can include CR, LF or NUL, so one
        // generated string may reach the loop as several lines.
        if (rng() % 10 == 0) {
            const int bytes = static_cast<int>(rng() % 12);
            for (int b = 0; b < bytes; ++b)
                line.push_back(static_cast<char>(rng() & 0xFF));
        } else {
            line += words[rng() % (sizeof words / sizeof words[0])];
        }
        line.push_back(rng() % 4 == 0 ? '\t' : ' ');
    }
    // About one line in fifty gets a run of up to 599 letters, to try long words and long lines.
    if (rng() % 50 == 0) line += std::string(rng() % 600, 'A');
    return line;
}

TEST_F(ProtocolTest, RandomLinesLoggedOnAndOffNeverFail) {
    // A family that reads its whole line, as the real ones do.
    commands.Register(tok::kD, [](VTRProtocol& p) {
        if (!p.Addressed()) return;
        // Two token codes end the loop, and the cap of 300 ends it even if neither turns up.
        for (int i = 0; i < 300 && p.Tokens().Code() != tok::kEndOfLine &&
                        p.Tokens().Code() != tok::kUnrecognized;
             ++i)
            p.Tokens().Next();
        p.Reply('D', "DONE");
    });
    std::mt19937 rng(2024);
    for (int round = 0; round < 4; ++round) {
        // Rounds 0 and 2 run with prompt and quiet, rounds 1 and 3 with security. Debug echo is on
        // in round 3 only, together with security.
        ApplyMode(round % 2 ? mode::kSecurity : uint16_t{mode::kPrompt | mode::kQuiet});
        protocol->Tokens().SetDebugEcho(round == 3);
        for (int n = 0; n < 1500; ++n) {
            const bool logon = rng() % 5 == 0;
            std::string bytes = logon ? "LOGON " + RandomLine(rng) : RandomLine(rng);
            // A raw CR or LF would split the logon. Its tail would then be an ordinary line, and
            // an echoed 517268 there would trip the check below.
            if (logon) std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
            // One push in four has no line end, so the next push carries on the same line.
            const int end = static_cast<int>(rng() % 4);
            bytes += end == 0 ? "\r" : end == 1 ? "\n" : end == 2 ? "\r\n" : "";
            device.Push(bytes, static_cast<uint32_t>(rng() % 3));
            while (protocol->RunOnce()) {
            }
            const std::string out = device.TakeOutput();
            if (logon) {
                ASSERT_EQ(out.find("517268"), std::string::npos) << "password echoed: " << bytes;
            }
        }
    }
}

} // namespace
} // namespace remote::test

namespace remotetest {
namespace {

// The libFuzzer entry over random inputs, so that it runs with every test run.
TEST(RemoteFuzzEntry, RandomInputsRunThrough) {
    FuzzSession session;
    std::mt19937 rng(99);
    for (int n = 0; n < 500; ++n) {
        std::vector<uint8_t> input(rng() % 2000);
        // About two bytes in three are printable, 32 to 126; the others take any value. An input
        // of size 0 is possible too, and Run returns at once on it.
        for (uint8_t& b : input)
            b = static_cast<uint8_t>(rng() % 3 ? 32 + rng() % 95 : rng());
        session.Run(input.data(), input.size());
    }
}

} // namespace
} // namespace remotetest
