// Command lines assembled from received bytes: whole, byte by byte and in
// random fragments, with binary bytes and overlong lines.
#include "remote/LineAssembler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace remote {
namespace {

// Feeds `input` in pieces of the given sizes (cycled); ends with Finish.
std::vector<std::string> Assemble(const std::string& input, const std::vector<size_t>& pieces,
                                  int capacity = 200) {
    LineAssembler a(capacity);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t k = 0; at < input.size(); ++k) {
        const size_t n = std::min(pieces[k % pieces.size()], input.size() - at);
        for (size_t i = 0; i < n; ++i)
            if (a.Feed(input[at + i])) lines.push_back(a.Line());
        at += n;
    }
    if (a.Finish()) lines.push_back(a.Line());
    return lines;
}

TEST(LineAssembler, SameLinesWholeByteByByteAndInFragments) {
    const char raw[] = "V LIST\r\nHELP\rT\n\nLOGON 1\x00 2\r\n\r\nlast";
    const std::string input(raw, sizeof raw - 1);
    const std::vector<std::string> expected = {"V LIST", "HELP", "T", "", "LOGON 1 2", "", "last"};
    EXPECT_EQ(Assemble(input, {input.size()}), expected);
    EXPECT_EQ(Assemble(input, {1}), expected);
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        std::vector<size_t> pieces;
        for (int i = 0; i < 8; ++i)
            pieces.push_back(1 + rng() % 9);
        ASSERT_EQ(Assemble(input, pieces), expected);
    }
}

TEST(LineAssembler, BinaryBytesAreDroppedAndTabsBecomeBlanks) {
    EXPECT_EQ(Assemble(std::string("HE\0L\x01P\x7f\xff\x80\tX\x1b\r", 13), {1}),
              (std::vector<std::string>{"HELP X"}));
    // Dropped bytes alone neither make a line nor split one.
    EXPECT_EQ(Assemble(std::string("A\r\0\0\x07", 5), {5}), (std::vector<std::string>{"A"}));
}

TEST(LineAssembler, OverlongLineIsCutAndItsRestDropped) {
    LineAssembler a(8);
    const std::string input = "ABCDEFGHIJK\rXY\r";
    std::vector<std::string> lines;
    std::vector<bool> cut;
    for (char c : input)
        if (a.Feed(c)) {
            lines.push_back(a.Line());
            cut.push_back(a.WasCut());
        }
    EXPECT_EQ(lines, (std::vector<std::string>{"ABCDEFGH", "XY"}));
    EXPECT_EQ(cut, (std::vector<bool>{true, false}));
    // Ten thousand bytes without an end never grow the line past its room.
    LineAssembler b(200);
    for (int i = 0; i < 10000; ++i)
        ASSERT_FALSE(b.Feed('Z'));
    ASSERT_TRUE(b.Finish());
    EXPECT_EQ(b.Line().size(), 200u);
}

TEST(LineAssembler, LfAfterCrIsSwallowedEvenAcrossReads) {
    LineAssembler a(20);
    EXPECT_FALSE(a.Feed('A'));
    EXPECT_TRUE(a.Feed('\r'));
    EXPECT_EQ(a.Line(), "A");
    EXPECT_FALSE(a.Finish());
    EXPECT_FALSE(a.Feed('\n')); // the LF of that CR, in the next read
    EXPECT_FALSE(a.Finish());
    EXPECT_TRUE(a.Feed('\n')); // a second LF is an empty line
    EXPECT_EQ(a.Line(), "");
}

} // namespace
} // namespace remote
