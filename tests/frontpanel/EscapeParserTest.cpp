/*
 * Feeds bytes one at a time to the escape parser and checks the items that come out. A byte either
 * completes an item, which Parse collects, or only advances the parser's state, so the number of
 * items is usually smaller than the number of bytes. That state outlives a call, which is why one
 * Parse overload takes a parser from the caller and the other starts a fresh one.
 */
#include "frontpanel/display/EscapeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<frontpanel::DisplayItem> Parse(frontpanel::EscapeParser& parser,
                                           const std::string& bytes) {
    std::vector<frontpanel::DisplayItem> items;
    frontpanel::DisplayItem item;
    for (const char c : bytes)
        if (parser.Feed(static_cast<uint8_t>(c), item)) items.push_back(item);
    return items;
}

std::vector<frontpanel::DisplayItem> Parse(const std::string& bytes) {
    frontpanel::EscapeParser parser;
    return Parse(parser, bytes);
}

TEST(EscapeParser, SplitsCharactersControlsAndSequences) {
    const auto items = Parse("A\r\x1b[1;5HB\x07");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, frontpanel::DisplayItem::Kind::Character);
    EXPECT_EQ(items[1].kind, frontpanel::DisplayItem::Kind::Control);
    EXPECT_EQ(items[2].kind, frontpanel::DisplayItem::Kind::Sequence);
    EXPECT_EQ(items[2].byte, 'H');
    EXPECT_TRUE(items[2].bracket);
    EXPECT_EQ(items[2].count, 2);
    EXPECT_EQ(items[2].Param(0), 1);
    EXPECT_EQ(items[2].Param(1), 5);
    EXPECT_EQ(items[3].byte, 'B');
    EXPECT_EQ(items[4].byte, 7);
}

struct ParamCase {
    const char* bytes;
    char command;
    int count;
    std::vector<int32_t> params;
};

TEST(EscapeParser, ReadsParameterLists) {
    const ParamCase cases[] = {
        {"\x1b[m", 'm', 0, {}},
        {"\x1b[5m", 'm', 1, {5}},
        {"\x1b[;m", 'm', 2, {0, 0}},
        {"\x1b[37;42m", 'm', 2, {37, 42}},
        {"\x1b[;7H", 'H', 2, {0, 7}},
        {"\x1bH", 'H', 0, {}}, // no bracket: the byte itself is the command
        {"\x1b[99999999999999999999k", 'k', 1, {frontpanel::EscapeParser::kParamLimit}},
    };
    for (const ParamCase& c : cases) {
        // The leading ESC is skipped so that the trace prints as plain text.
        SCOPED_TRACE(c.bytes + 1);
        const auto items = Parse(c.bytes);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].byte, c.command);
        ASSERT_EQ(items[0].count, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(items[0].params[i], c.params[i]);
        // Reading one past the last parameter gives 0, so a caller can ask for a parameter that
        // was left out.
        EXPECT_EQ(items[0].Param(c.count), 0);
    }
}

TEST(EscapeParser, StopsAfterTenParametersAndReadsOnFromThere) {
    const auto items = Parse("\x1b[1;2;3;4;5;6;7;8;9;10;11m");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].count, 10);
    EXPECT_EQ(items[0].params[9], 10);
    EXPECT_EQ(items[0].byte, '1'); // the byte after the tenth ends the list
    EXPECT_EQ(items[1].kind, frontpanel::DisplayItem::Kind::Character);
    EXPECT_EQ(items[1].byte, '1');
    EXPECT_EQ(items[2].byte, 'm');
}

// The length of 10 is passed because a string built from the bare pointer would end at the first
// NUL. The literal is split because "\0" followed by 3 or 1 would be read as one octal escape.
// With the NULs dropped, 3 and 1 join to 31.
TEST(EscapeParser, DropsNulEverywhere) {
    const auto items = Parse(std::string("A\0\x1b\0[\0"
                                         "3\0"
                                         "1m",
                                         10));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].byte, 'm');
    EXPECT_EQ(items[1].Param(0), 31);
}

TEST(EscapeParser, KeepsACutOffSequenceOpenForTheNextWrite) {
    frontpanel::EscapeParser parser;
    // The sequence stops inside its second parameter: the 1 is kept, and the 2 of the next write
    // makes it 12.
    EXPECT_TRUE(Parse(parser, "\x1b[0;1").empty());
    EXPECT_TRUE(parser.InSequence());
    const auto items = Parse(parser, "2Hx");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Param(1), 12);
    EXPECT_FALSE(parser.InSequence());
}

} // namespace
