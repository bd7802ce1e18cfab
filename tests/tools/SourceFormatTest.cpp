// Resource sources: member lines in their stored form, the lexical rules,
// and the errors a malformed source must give (with its line number).
#include "tests/tools/ByteBuilder.h"

#include "tools/resbuild/MemberClass.h"
#include "tools/resbuild/SectionBuilder.h"

#include "framework/MemoryArchive.h"

#include <gtest/gtest.h>

namespace {

using resbuild::BuildSection;
using resbuild::Diagnostics;
using resbuild::Section;

// Puts the list header, class id and count, before member bytes that are already encoded. The
// count is taken as given and not checked against the bytes, so the caller must keep the two in
// step.
std::vector<uint8_t> ListOf(uint16_t listClass, int count, const std::vector<uint8_t>& members) {
    ByteBuilder b;
    b.U16(listClass).U16(static_cast<uint16_t>(count));
    b.bytes.insert(b.bytes.end(), members.begin(), members.end());
    return b.bytes;
}

// One message per line, used both as failure output and as text to search in.
std::string AllMessages(const Diagnostics& diag) {
    std::string all;
    for (const std::string& m : diag.Messages())
        all += m + "\n";
    return all;
}

// One source line, the section it belongs to, and the member bytes it must produce without the
// list header.
struct MemberCase {
    const char* section;
    uint16_t listClass;
    const char* line;
    std::vector<uint8_t> expected;
};

// The expected bytes are put together with ByteBuilder, field by field, so a change of the stored
// form must be made here by hand as well.
std::vector<MemberCase> MemberCases() {
    std::vector<MemberCase> cases;
    cases.push_back(
        {"Int Resources", 24180, R"(StringVariable 20156 "RESOURCE_ID" 102 "AMX86/N480/4.0")",
         ByteBuilder().Named(25422, 20156, "RESOURCE_ID").U16(102).Str("AMX86/N480/4.0").bytes});
    // The ID may be written in hexadecimal; it is stored as the same 16-bit number.
    cases.push_back({"Operator Tokens", 20404, R"(ECommandToken 0x3A0F "?")",
                     ByteBuilder().Named(23990, 0x3A0F, "?").bytes});
    // The alt option fills the alternate name, which is empty in the cases without it. It is
    // stored in the named part, before the decimals.
    cases.push_back({"Gas Units", 20404, R"(EUnitDesc 200 "PPB" alt="ppb" 0)",
                     ByteBuilder().Named(16805, 200, "PPB", "ppb").U16(0).bytes});
    // Trailing zeros in the source make no difference: 30.006100 and 30.0061f are the same 32-bit
    // float.
    cases.push_back({"Gas Names", 20404, R"(EGasDesc 103 "NO" 30.006100 1.000 1)",
                     ByteBuilder().Named(7027, 103, "NO").F32(30.0061f).F32(1.0f).U16(1).bytes});
    cases.push_back({"Text Strings", 20404, R"(ETextString 7 "\e[0;0H \"a\\b\" x^%d * ")",
                     ByteBuilder().Named(46168, 7, "\x1b[0;0H \"a\\b\" x^%d * ").bytes});
    // The source has no coefficient count. The builder derives it from the fields on the line:
    // three numbers store 3 and then the three floats.
    cases.push_back({"Tables", 20404, R"(Polynomial 9690 "VOLTS_TO_DEGC" -20.082975 49.600201 0)",
                     ByteBuilder()
                         .Named(9539, 9690, "VOLTS_TO_DEGC")
                         .U16(3)
                         .F32(-20.082975f)
                         .F32(49.600201f)
                         .F32(0.0f)
                         .bytes});
    // A backslash at the end joins the next line to this one. The six axis names become
    // NamedObjects of class 4757 with ID 0. Then come bidirectional 1, the x limits with precision
    // 0 and the y limits with precision 4. The four numbers left over, 0 0 5000 0.1, are two
    // points, so 2 is stored before them.
    cases.push_back({"Tables", 20404,
                     "LITable 52503 \"T\" \"DRIV\" \"MV\" \"D[%d]\" \"FLOW\" \"LPM\" \"F[%d]\" \\\n"
                     "    1 -9999.9 9999.9 0 0  0 9.9999 0 4 \\\n"
                     "    0 0  5000 0.1",
                     ByteBuilder()
                         .Named(62824, 52503, "T")
                         .Named(4757, 0, "DRIV")
                         .Named(4757, 0, "MV")
                         .Named(4757, 0, "D[%d]")
                         .Named(4757, 0, "FLOW")
                         .Named(4757, 0, "LPM")
                         .Named(4757, 0, "F[%d]")
                         .U16(1)
                         .F32(-9999.9f)
                         .F32(9999.9f)
                         .F32(0.0f)
                         .U16(0)
                         .F32(0.0f)
                         .F32(9.9999f)
                         .F32(0.0f)
                         .U16(4)
                         .U16(2)
                         .F32(0.0f)
                         .F32(0.0f)
                         .F32(5000.0f)
                         .F32(0.1f)
                         .bytes});
    return cases;
}

TEST(ResourceSource, EveryMemberClassWritesItsStoredForm) {
    for (const MemberCase& c : MemberCases()) {
        SCOPED_TRACE(c.line);
        Diagnostics diag("src.txt");
        Section section;
        const std::string text = std::string("@section \"") + c.section + "\"\n" + c.line + "\n";
        ASSERT_TRUE(BuildSection(text, diag, section)) << AllMessages(diag);
        EXPECT_EQ(section.name, c.section);
        EXPECT_EQ(section.members, 1);
        EXPECT_EQ(section.data, ListOf(c.listClass, 1, c.expected));
    }
}

TEST(ResourceSource, LongTextsUseTheEscapedLength) {
    // The lengths lie on both sides of the limit: 0 and 254 need one length byte, while 255 and
    // 300 need the mark 255 and a 16-bit length.
    for (size_t length : {0u, 254u, 255u, 300u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'A');
        Diagnostics diag("src.txt");
        Section section;
        ASSERT_TRUE(BuildSection("@section \"Text Strings\"\nETextString 1 \"" + text + "\"\n",
                                 diag, section));
        EXPECT_EQ(section.data, ListOf(20404, 1, ByteBuilder().Named(46168, 1, text).bytes));
    }
}

TEST(ResourceSource, CommentsBlankLinesAndLineEndingsAreIgnored) {
    // Covers comments on their own line and after a directive or member, an empty line, a leading
    // tab and CR LF endings. Inside quotes # is ordinary text. 0x10 is stored as 16, and two
    // strings may share the text OFF because their IDs differ.
    const std::string text = "# heading\r\n"
                             "@section \"Text Strings\"   # trailing comment\r\n"
                             "@count 3\r\n"
                             "\r\n"
                             "\tETextString 0x10 \"# not a comment\"\r\n"
                             "ETextString 17 \"OFF\"\r\n"
                             "ETextString 18 \"OFF\"  # texts may repeat\r\n";
    Diagnostics diag("src.txt");
    Section section;
    ASSERT_TRUE(BuildSection(text, diag, section)) << AllMessages(diag);
    EXPECT_EQ(section.data, ListOf(20404, 3,
                                   ByteBuilder()
                                       .Named(46168, 16, "# not a comment")
                                       .Named(46168, 17, "OFF")
                                       .Named(46168, 18, "OFF")
                                       .bytes));
}

// A faulty source, the line its first message must name, and a part of that message's wording.
struct ErrorCase {
    const char* text;
    int line;
    const char* message;
};

const ErrorCase kErrorCases[] = {
    {"@section \"Gas Units\"\nEUnitDesc 200 \"PPB\"\n", 2, "missing field 'decimals'"},
    {"@section \"Gas Units\"\nEUnitDesc 200 \"PPB\" 0 7\n", 2, "unexpected field '7'"},
    {"@section \"Gas Units\"\nEUnitDesc 70000 \"PPB\" 0\n", 2, "from 0 to 65535, got '70000'"},
    {"@section \"Gas Units\"\nEUnitDesc -1 \"PPB\" 0\n", 2, "from 0 to 65535"},
    {"@section \"Gas Units\"\nEUnitDesc 200 PPB 0\n", 2, "expected a quoted string"},
    {"@section \"Gas Units\"\nEUnitDesc 200 \"PPB\" 0 colour=red\n", 2, "unknown option 'colour'"},
    {"@section \"Gas Units\"\n\nEGasDesc 103 \"NO\" 30 1 1\n", 3, "do not belong"},
    {"@section \"Gas Names\"\nEGasDesc 103 \"NO\" 30.0x 1 1\n", 2, "expected a number"},
    {"@section \"Gas Names\"\nEGasDesc 103 \"NO\" 30 1 2\n", 2, "from 0 to 1"},
    {"@section \"Gas Names\"\nEGasDesc 103 \"NO\" inf 1 1\n", 2, "expected a number"},
    {"@section \"Text Strings\"\nETextString 5 \"abc\n", 2, "unterminated string"},
    {"@section \"Text Strings\"\nETextString 5 \"a\\qb\"\n", 2, "unknown escape \\q"},
    {"@section \"Text Strings\"\nETextString 5 \"a\\x4\"\n", 2, "two hexadecimal digits"},
    {"@section \"Text Strings\"\nETextString 5 \"a\\x00\"\n", 2, "cannot be stored"},
    {"@section \"Text Strings\"\nETextString 5 \"a\tb\"\n", 2, "control character"},
    {"@section \"Text Strings\"\nETextString 5 \"a\"b\n", 2, "blank must follow"},
    {"@section \"Text Strings\"\nFrobnicate 5 \"x\"\n", 2, "unknown member class 'Frobnicate'"},
    {"@section \"Text Strings\"\nETextString 5 \\\n  \"ok\" extra\n", 3,
     "unexpected field 'extra'"},
    {"@section \"Text Strings\"\nETextString 5 \"a\"\nETextString 5 \"b\"\n", 3,
     "ID 5 already used on line 2"},
    {"@section \"Gas Units\"\nEUnitDesc 1 \"PPB\" 0\nEUnitDesc 2 \"ppb\" 0\n", 3,
     "name \"ppb\" already used on line 2"},
    {"@section \"Tables\"\nLITable 1 \"T\" \"a\" \"b\" \"c\" \"d\" \"e\" \"f\" 1 0 1 0 0 0 1 0 0 "
     "5\n",
     2, "an x without its y"},
    {"@section \"Text Strings\"\n@count 3\nETextString 5 \"a\"\nETextString 6 \"b\"\n", 2,
     "@count 3 but the section has 2 members"},
    {"# no section\nETextString 5 \"a\"\nETextString 6 \"b\"\n", 2, "member before the @section"},
    {"@section \"Nonsense\"\n", 1, "unknown section \"Nonsense\""},
    {"@section \"Text Strings\"\nETextString 5 \"a\"\n@count 1\n", 3, "after the first member"},
    {"@section \"Text Strings\"\n@colour 1\n", 2, "unknown directive @colour"},
    {"@section \"Text Strings\"\nETextString 5 \"a\" \\", 2, "continuation backslash"},
    {"@section \"Keyboard Menus\"\nEKeyboardMenu kMenuNoSuch \"X\" 8\n", 2,
     "expected a number from 0 to 65535 or a known name, got 'kMenuNoSuch'"},
    {"@section \"Keyboard Menus\"\nEKeyboardMenu kMenuFlow \"FLOW MENU\" 8\n"
     "  ESubMenuItem kItemFlowTarg \"TARG\" 0 1\n",
     3, "missing field 'sub-menu ID'"},
};

TEST(ResourceSource, MalformedLinesFailWithTheirLineNumber) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        Diagnostics diag("src.txt");
        Section section;
        EXPECT_FALSE(BuildSection(c.text, diag, section));
        // At least one, not exactly one: a fault can add a second message with the expected usage,
        // and one source can hold several faults.
        ASSERT_GE(diag.ErrorCount(), 1);
        const std::string& first = diag.Messages().front();
        // rfind with start 0 can match only at the beginning, so this tests that the message
        // starts with the file name, line and severity.
        EXPECT_EQ(first.rfind("src.txt:" + std::to_string(c.line) + ": error: ", 0), 0u) << first;
        EXPECT_NE(first.find(c.message), std::string::npos) << first;
    }
}

TEST(ResourceSource, EveryBadLineIsReportedAndTheUsageShown) {
    Diagnostics diag("src.txt");
    Section section;
    EXPECT_FALSE(BuildSection("@section \"Gas Units\"\nEUnitDesc 1 \"A\"\nEUnitDesc 2 \"B\" 0\n"
                              "EUnitDesc x \"C\" 0\n",
                              diag, section));
    const std::string all = AllMessages(diag);
    EXPECT_NE(all.find("src.txt:2: error: EUnitDesc: missing field"), std::string::npos) << all;
    // The usage follows as a message of its own with the same line number, made of the class name
    // and the usage text of its MemberClass.
    EXPECT_NE(all.find("src.txt:2: error: expected: EUnitDesc CODE \"NAME\" DECIMALS"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("src.txt:4: error: EUnitDesc: field 'ID'"), std::string::npos) << all;
}

// A class with nested members, as the menus and their items are.
void WriteItem(resbuild::MemberWriter& m) {
    // Writes the class id 2, then ID, name and alternate name from the source line. The field name
    // given to U16 below is the one that appears in a missing field message.
    m.NamedPart(2);
    m.U16("code");
}
// The class id here and the one passed to NamedPart are written separately and must agree. The
// last string is the usage shown after a fault, without the class name.
const resbuild::MemberClass kItem = {"Item", 2, WriteItem, "ID \"NAME\" CODE"};

// The order of these calls is the stored order. The flags stand on the holder's own source line
// but are written after the nested list, so they end up behind all items.
void WriteHolder(resbuild::MemberWriter& m) {
    m.NamedPart(1);
    // Writes a list header of class 20404 with the count, then the following lines whose class is
    // in the braces. A line of another class ends the list.
    m.NestedList(20404, {&kItem});
    m.U16("flags");
}
const resbuild::MemberClass kHolder = {"Holder", 1, WriteHolder, "ID \"NAME\" FLAGS"};

TEST(ResourceSource, NestedMembersAreTheLinesThatFollowTheirOwner) {
    const char* text = "Holder 10 \"MENU\" 0x21\n"
                       "  Item 11 \"A\" 5\n"
                       "  Item 12 \"B\" 6\n"
                       "Holder 20 \"NEXT\" 0\n";
    Diagnostics diag("src.txt");
    std::vector<resbuild::SourceLine> lines;
    ASSERT_TRUE(resbuild::LexSource(text, diag, lines));
    // The writer gets lines[0] directly, so the cursor starts at 1, the first line that may be a
    // nested item.
    resbuild::LineCursor cursor{&lines, 1};
    framework::MemoryArchive out;
    resbuild::MemberWriter writer(kHolder, lines[0], out, diag, &cursor);
    kHolder.write(writer);
    // Finish gives the verdict on the member; the writing calls before it return nothing that is
    // checked.
    ASSERT_TRUE(writer.Finish()) << AllMessages(diag);
    EXPECT_EQ(cursor.next, 3u); // stops at the next holder
    // Holder 10, list class 20404, count 2, the two items with codes 5 and 6, and last the flags
    // 0x21 from the first source line. Nothing of Holder 20 may appear.
    EXPECT_EQ(out.Bytes(), ByteBuilder()
                               .Named(1, 10, "MENU")
                               .U16(20404)
                               .U16(2)
                               .Named(2, 11, "A")
                               .U16(5)
                               .Named(2, 12, "B")
                               .U16(6)
                               .U16(0x21)
                               .bytes);
}

TEST(ResourceSource, ANestedErrorNamesTheNestedLine) {
    const char* text = "Holder 10 \"MENU\" 1\n  Item 11 \"A\"\n";
    Diagnostics diag("src.txt");
    std::vector<resbuild::SourceLine> lines;
    ASSERT_TRUE(resbuild::LexSource(text, diag, lines));
    resbuild::LineCursor cursor{&lines, 1};
    framework::MemoryArchive out;
    resbuild::MemberWriter writer(kHolder, lines[0], out, diag, &cursor);
    kHolder.write(writer);
    // The fault lies in the nested item, yet the holder's writer must fail with it.
    EXPECT_FALSE(writer.Finish());
    // Exactly two, the fault and the usage: the holder must not add an error of its own.
    ASSERT_EQ(diag.ErrorCount(), 2) << AllMessages(diag);
    EXPECT_EQ(diag.Messages()[0], "src.txt:2: error: Item: missing field 'code'");
    EXPECT_EQ(diag.Messages()[1], "src.txt:2: error: expected: Item ID \"NAME\" CODE");
}

} // namespace
