// EString: buffer invariants, editing, comparison, wildcard
// match and the stored form.
#include "framework/EString.h"
#include "framework/MemoryArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every string keeps: NUL-terminated, length = strlen, capacity 1 for the
// empty string (built-in buffer) and the rounded n + 1 otherwise (at least).
void ExpectSane(const framework::EString& s) {
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_EQ(static_cast<int>(std::strlen(s.c_str())), s.Length());
    if (s.Length() == 0) {
        EXPECT_EQ(s.Capacity(), 1);
    } else {
        EXPECT_EQ(s.Capacity() % 16, 0);
        EXPECT_GE(s.Capacity(), s.Length() + 1);
    }
}

// Adds one for the NUL, then rounds up to a multiple of 16: 15 gives 16, and 16 gives 32.
int Rounded(int n) {
    return (n + 1 + 15) / 16 * 16;
}

} // namespace

// ---------------------------------------------------------------------------
// Capacity and invariants

TEST(StringCapacity, EmptyUsesBuiltInBuffer) {
    framework::EString s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 1);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.IsEmpty());
    framework::EString fromEmpty("");
    EXPECT_EQ(fromEmpty.Capacity(), 1);
    framework::EString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Capacity(), 1);
    EXPECT_STREQ(fromNull.c_str(), "");
}

TEST(StringCapacity, HeapCapacityIsLengthPlusOneRoundedTo16) {
    for (int n : {1, 14, 15, 16, 17, 31, 32, 47, 100, 254, 255, 1000}) {
        const framework::EString s(std::string(static_cast<size_t>(n), 'a'));
        EXPECT_EQ(s.Length(), n);
        EXPECT_EQ(s.Capacity(), Rounded(n)) << n;
        ExpectSane(s);
    }
    EXPECT_EQ(framework::EString("A").Capacity(), 16);
    EXPECT_EQ(framework::EString(std::string(15, 'x')).Capacity(), 16);
    EXPECT_EQ(framework::EString(std::string(16, 'x')).Capacity(), 32);
}

TEST(StringCapacity, AssignmentReallocatesOnlyWhenRoundedCapacityDiffers) {
    framework::EString s("abc");
    const char* before = s.c_str();
    s = "defghijk"; // still 16
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(s, "defghijk");
    s = std::string(40, 'z').c_str(); // 48
    EXPECT_EQ(s.Capacity(), 48);
    s = "xy"; // shrinks on assignment
    EXPECT_EQ(s.Capacity(), 16);
    EXPECT_EQ(s, "xy");
    s = "";
    EXPECT_EQ(s.Capacity(), 1);
    ExpectSane(s);
}

TEST(StringCapacity, AssignFromOwnTail) {
    framework::EString s("0123456789");
    s = s.c_str() + 4; // same capacity, overlapping copy
    EXPECT_EQ(s, "456789");
    framework::EString t(std::string(40, 'q'));
    t += "END";
    t = t.c_str() + 38; // "qqEND", new buffer
    EXPECT_EQ(t, "qqEND");
    EXPECT_EQ(t.Capacity(), 16);
}

TEST(StringCapacity, AppendGrowsToRoundedSizeAndPreserves) {
    framework::EString s("abc");
    EXPECT_EQ(s.Capacity(), 16);
    s += "defghijklmno"; // 15
    EXPECT_EQ(s.Capacity(), 16);
    s += 'p'; // 16 -> 32
    EXPECT_EQ(s.Capacity(), 32);
    EXPECT_EQ(s, "abcdefghijklmnop");
    s.AppendLine();
    EXPECT_EQ(s.Str(), "abcdefghijklmnop\r\n");
    ExpectSane(s);
}

TEST(StringCapacity, AppendSelf) {
    framework::EString s("abcdefghij");
    s += s;
    EXPECT_EQ(s, "abcdefghijabcdefghij");
    s.Append(s.c_str() + 5, 3);
    EXPECT_EQ(s, "abcdefghijabcdefghijfgh");
    ExpectSane(s);
}

TEST(StringCapacity, ClearFreesBufferKeepsFlag) {
    framework::EString s("hello");
    s.SetCaseSensitive(true);
    s.Clear();
    EXPECT_EQ(s.Capacity(), 1);
    EXPECT_TRUE(s.IsCaseSensitive());
    ExpectSane(s);
}

TEST(StringCapacity, CaseSensitiveFlagBelongsToTheVariable) {
    framework::EString a("abc");
    a.SetCaseSensitive(true);
    framework::EString copy(a);
    EXPECT_FALSE(copy.IsCaseSensitive());
    framework::EString moved(std::move(copy));
    EXPECT_FALSE(moved.IsCaseSensitive());
    framework::EString b;
    b = a;
    EXPECT_FALSE(b.IsCaseSensitive());
    a = framework::EString("xyz");
    EXPECT_TRUE(a.IsCaseSensitive());
    a = "q";
    EXPECT_TRUE(a.IsCaseSensitive());
}

TEST(StringCapacity, MoveLeavesSourceEmpty) {
    framework::EString a(std::string(20, 'm'));
    const char* buffer = a.c_str();
    framework::EString b(std::move(a));
    EXPECT_EQ(b.c_str(), buffer);
    EXPECT_EQ(b.Capacity(), 32);
    ExpectSane(a); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Length(), 0);
    framework::EString c;
    c = std::move(b);
    EXPECT_EQ(c.c_str(), buffer);
    ExpectSane(b); // NOLINT(bugprone-use-after-move)
    framework::EString empty;
    c = std::move(empty);
    EXPECT_EQ(c.Capacity(), 1);
}

// ---------------------------------------------------------------------------
// Construction and editing

TEST(StringTest, Constructors) {
    EXPECT_EQ(framework::EString("abcdef", 3), "abc");
    EXPECT_EQ(framework::EString("ab", 10), "ab");
    EXPECT_EQ(framework::EString("abc", 0), "");
    EXPECT_EQ(framework::EString(framework::EString("abcdef"), 2), "ab");
    EXPECT_EQ(framework::EString(framework::EString("abcdef"), -1), "abcdef");
    EXPECT_EQ(framework::EString('x', 3), "xxx");
    EXPECT_EQ(framework::EString('x', 0).Capacity(), 1);
    EXPECT_EQ(framework::EString('x', -2).Length(), 0);
    EXPECT_EQ(framework::EString('Q'), "Q");
    EXPECT_EQ(framework::EString(std::string_view("view")), "view");
    framework::EString c;
    c = 'Z';
    EXPECT_EQ(c, "Z");
}

TEST(StringTest, Concatenation) {
    EXPECT_EQ(framework::EString("ab") + framework::EString("cd"), "abcd");
    EXPECT_EQ("ab" + framework::EString("cd"), "abcd");
    EXPECT_EQ(framework::EString("ab") + 'c', "abc");
    EXPECT_EQ((framework::EString() + framework::EString()).Capacity(), 1);
}

TEST(StringTest, Insert) {
    struct Case {
        const char* base;
        int pos;
        const char* other;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 1, "XY", -1, "aXYbc"},   {"abc", 0, "XY", -1, "XYabc"},
        {"abc", 3, "Z", -1, "abcZ"},     {"abc", 4, "Z", -1, "abc"},
        {"abc", -1, "Z", -1, "abc"},     {"abc", 1, "XYZ", 2, "aXYbc"},
        {"abc", 1, "XYZ", 99, "aXYZbc"}, {"abc", 1, "XYZ", 0, "abc"},
        {"abc", 1, "", -1, "abc"},       {"", 0, "new", -1, "new"},
    };
    for (const Case& c : cases) {
        framework::EString s(c.base);
        s.Insert(c.pos, framework::EString(c.other), c.count);
        EXPECT_EQ(s.Str(), c.expected) << c.base << " @" << c.pos << " " << c.other;
        ExpectSane(s);
    }
    framework::EString grow(std::string(15, 'a'));
    grow.Insert(0, framework::EString("B"));
    EXPECT_EQ(grow.Capacity(), 32);
    framework::EString self("abc");
    self.Insert(1, self);
    EXPECT_EQ(self, "aabcbc");
}

TEST(StringTest, InsertChars) {
    framework::EString s("abc");
    s.InsertChars(0, '-', 3);
    EXPECT_EQ(s, "---abc");
    s.InsertChars(6, '+', 1);
    EXPECT_EQ(s, "---abc+");
    s.InsertChars(8, '+', 1);
    s.InsertChars(1, '+', 0);
    EXPECT_EQ(s, "---abc+");
}

TEST(StringTest, Delete) {
    struct Case {
        const char* base;
        int pos;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 1, 1, "ac"},  {"abc", 1, -1, "a"},  {"abc", 1, 100, "a"},
        {"abc", 0, -1, ""},   {"abc", 3, 1, "abc"}, {"abc", -1, 1, "abc"},
        {"abc", 1, 0, "abc"}, {"abc", 0, 3, ""},    {"abcdef", 2, 2, "abef"},
    };
    for (const Case& c : cases) {
        framework::EString s(c.base);
        s.Delete(c.pos, c.count);
        EXPECT_EQ(s.Str(), c.expected) << c.base << " " << c.pos << "," << c.count;
        ExpectSane(s);
    }
    framework::EString big(std::string(40, 'x'));
    big.Delete(1, 30); // no shrink on delete
    EXPECT_EQ(big.Length(), 10);
    EXPECT_EQ(big.Capacity(), 48);
}

TEST(StringTest, Fill) {
    framework::EString s("abcd");
    s.Fill(1, '*', 2);
    EXPECT_EQ(s, "a**d");
    s.Fill(3, '#', 2); // does not fit
    EXPECT_EQ(s, "a**d");
    s.Fill(-1, '#', 1);
    s.Fill(4, '#', 1);
    EXPECT_EQ(s, "a**d");
    s.Fill(2, '.', -1);
    EXPECT_EQ(s, "a*..");
    s.Fill(0, '=', 4);
    EXPECT_EQ(s, "====");
}

TEST(StringTest, LeftMidRight) {
    const framework::EString s("abcdef");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(0), "");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Left(-1), "abcdef");
    EXPECT_EQ(s.Mid(2, 3), "cde");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 99), "cdef");
    EXPECT_EQ(s.Mid(6, 1), "");
    EXPECT_EQ(s.Mid(-1, 2), "");
    EXPECT_EQ(s.Mid(1, 0), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(0), "");
    EXPECT_EQ(s.Right(6), "abcdef");
    EXPECT_EQ(s.Right(-1), "abcdef");
    EXPECT_EQ(framework::EString().Right(3), "");
    EXPECT_EQ(s.Mid(6, 1).Capacity(), 1);
}

TEST(StringTest, CharAtAndFind) {
    framework::EString s("Hello");
    EXPECT_EQ(s.CharAt(0), 'H');
    EXPECT_EQ(s.CharAt(4), 'o');
    EXPECT_EQ(s.CharAt(5), 0);
    EXPECT_EQ(s.CharAt(-1), 0);
    EXPECT_EQ(s.FindChar(0, 'L'), 2); // folded
    EXPECT_EQ(s.FindChar(3, 'l'), 3);
    EXPECT_EQ(s.FindChar(4, 'l', false), 3);
    EXPECT_EQ(s.FindChar(1, 'h', false), 0);
    EXPECT_EQ(s.FindChar(5, 'o'), -1);
    EXPECT_EQ(s.FindChar(-1, 'o'), -1);
    EXPECT_EQ(s.FindChar(0, 'z'), -1);
    EXPECT_EQ(s.FindFirst('l'), 2);
    EXPECT_EQ(s.FindLast('L'), 3);
    s.SetCaseSensitive(true);
    EXPECT_EQ(s.FindChar(0, 'L'), -1);
    EXPECT_EQ(s.FindFirst('l'), 2);
    EXPECT_EQ(framework::EString().FindFirst('a'), -1);
    EXPECT_EQ(framework::EString().FindLast('a'), -1);
}

TEST(StringTest, CaseAndReverse) {
    framework::EString s("Ab1z");
    s.ToLower();
    EXPECT_EQ(s.Str(), "ab1z");
    s.ToUpper();
    EXPECT_EQ(s.Str(), "AB1Z");
    s.Reverse();
    EXPECT_EQ(s.Str(), "Z1BA");
    framework::EString e;
    e.Reverse();
    EXPECT_EQ(e.Length(), 0);
}

// ---------------------------------------------------------------------------
// Comparison

TEST(StringCompare, CaseInsensitiveUnlessBothSensitive) {
    framework::EString a("abc");
    framework::EString b("ABC");
    EXPECT_EQ(a.Compare(b), 0);
    EXPECT_TRUE(a == b);
    a.SetCaseSensitive(true);
    EXPECT_EQ(a.Compare(b), 0); // only one of them
    b.SetCaseSensitive(true);
    EXPECT_EQ(a.Compare(b), 1); // 'a' > 'A'
    EXPECT_EQ(b.Compare(a), -1);
    EXPECT_TRUE(a != b);
}

TEST(StringCompare, Ordering) {
    EXPECT_EQ(framework::EString("abc").Compare(framework::EString("abd")), -1);
    EXPECT_EQ(framework::EString("abd").Compare(framework::EString("abc")), 1);
    EXPECT_EQ(framework::EString("ab").Compare(framework::EString("abc")), -1);
    EXPECT_EQ(framework::EString("").Compare(framework::EString("a")), -1);
    EXPECT_EQ(framework::EString("").Compare(framework::EString("")), 0);
    EXPECT_TRUE(framework::EString("O3_GEN") < framework::EString("o3_genx"));
    EXPECT_TRUE(framework::EString("b") > framework::EString("A"));
    EXPECT_TRUE(framework::EString("b") >= framework::EString("B"));
    EXPECT_TRUE(framework::EString("a") <= framework::EString("B"));
    // High bytes compare unsigned.
    EXPECT_EQ(framework::EString("\xE9").Compare(framework::EString("a")), 1);
}

TEST(StringCompare, CharacterStringSensitiveWhenThisIs) {
    framework::EString s("Name");
    EXPECT_TRUE(s == "NAME");
    EXPECT_EQ(s.Compare("name"), 0);
    s.SetCaseSensitive(true);
    EXPECT_FALSE(s == "NAME");
    EXPECT_TRUE(s == "Name");
    EXPECT_EQ(s.Compare("Namf"), -1);
}

TEST(StringCompare, NullCharacterStringRanksBelow) {
    framework::EString s("x");
    const char* null = nullptr;
    EXPECT_EQ(s.Compare(null), -1);
    EXPECT_FALSE(s == null);
    EXPECT_TRUE(s != null);
    EXPECT_EQ(framework::EString().Compare(null), -1);
}

// ---------------------------------------------------------------------------
// Wildcard match

TEST(StringMatch, Table) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool expected;
    };
    const Case cases[] = {
        {"*A", "ABA", false}, // the first 'A' is taken for good
        {"*A", "BA", true},
        {"", "", true},
        {"", "A", false},
        {"*", "", true},
        {"*", "anything", true},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"?", "", false},
        {"??", "ab", true},
        {"a*c", "ABC", true},
        {"O3_*", "O3_GEN_LAMP", true},
        {"*GEN*", "O3_GEN_LAMP", true},
        {"*LAMP", "O3_GEN_LAMP", true},
        {"*LAMP", "O3_GEN_LAMPS", false},
        {"A*B*C", "AXBYC", true},
        {"A*B*C", "AXBYCD", false},
        {"A*B*C*", "AXBYCD", true},
        {"**A", "BA", true},
        {"*AB", "AAB", true},
        {"*A*", "BAB", true},
        {"*?A", "XYA", false}, // '?' after '*' takes the next character at once
        {"ABC", "ABC", true},
        {"ABC", "ABCD", false},
        {"ABCD", "ABC", false},
        {"STD_TEMP", "std_temp", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(framework::EString(c.pattern).Matches(framework::EString(c.subject)), c.expected)
            << "'" << c.pattern << "' vs '" << c.subject << "'";
    }
}

TEST(StringMatch, CaseSensitiveOnlyWhenBothAre) {
    framework::EString pattern("A*");
    framework::EString subject("abc");
    EXPECT_TRUE(pattern.Matches(subject));
    pattern.SetCaseSensitive(true);
    EXPECT_TRUE(pattern.Matches(subject));
    subject.SetCaseSensitive(true);
    EXPECT_FALSE(pattern.Matches(subject));
    EXPECT_TRUE(pattern.Matches(framework::EString("Abc")));
}

// ---------------------------------------------------------------------------
// Stored form

TEST(StringStoredForm, BytesOfShortAndLongStrings) {
    {
        framework::MemoryArchive out;
        framework::EString("abc").Store(out);
        EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{3, 'a', 'b', 'c'}));
    }
    {
        framework::MemoryArchive out;
        framework::EString().Store(out);
        EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0}));
    }
    {
        framework::MemoryArchive out;
        const framework::EString s(std::string(300, 'L'));
        s.Store(out);
        ASSERT_EQ(out.Bytes().size(), 303u);
        EXPECT_EQ(out.Bytes()[0], 255);
        EXPECT_EQ(out.Bytes()[1], 0x2C);
        EXPECT_EQ(out.Bytes()[2], 0x01);
        EXPECT_EQ(s.StoredSize(), 303);
    }
}

TEST(StringStoredForm, RoundTripAcrossLengthEscape) {
    for (int n : {0, 1, 15, 16, 254, 255, 256, 300, 1000, 65535}) {
        framework::EString original;
        for (int i = 0; i < n; ++i)
            original += static_cast<char>('A' + i % 26);
        framework::MemoryArchive out;
        original.Store(out);
        EXPECT_EQ(static_cast<int>(out.Bytes().size()), original.StoredSize()) << n;
        EXPECT_EQ(static_cast<int>(out.Bytes().size()), n <= 254 ? n + 1 : n + 3) << n;
        framework::MemoryArchive in(out.Bytes());
        framework::EString loaded("previous");
        loaded.Load(in);
        EXPECT_EQ(loaded.Length(), n);
        EXPECT_EQ(loaded.View(), original.View()) << n;
        EXPECT_FALSE(in.HasError());
        EXPECT_EQ(in.GetPosition(), out.Bytes().size());
        ExpectSane(loaded);
    }
}

TEST(StringStoredForm, SeveralStringsInOneStream) {
    framework::MemoryArchive out;
    out.WriteString(framework::EString("PRIMARY"));
    out.WriteString(framework::EString());
    out.WriteString(framework::EString("ALT"));
    framework::MemoryArchive in(out.Bytes());
    framework::EString a, b("x"), c;
    in.ReadString(a);
    in.ReadString(b);
    in.ReadString(c);
    EXPECT_EQ(a, "PRIMARY");
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(c, "ALT");
}

TEST(StringStoredForm, LoadOfZeroClearsAndKeepsFlag) {
    framework::MemoryArchive in(std::vector<uint8_t>{0});
    framework::EString s("something");
    s.SetCaseSensitive(true);
    s.Load(in);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 1);
    EXPECT_TRUE(s.IsCaseSensitive());
}

TEST(StringStoredForm, ShortReadsLeaveSaneStrings) {
    {
        framework::MemoryArchive in(std::vector<uint8_t>{5, 'a', 'b'});
        framework::EString s("old");
        s.Load(in);
        EXPECT_EQ(s, "ab");
        EXPECT_TRUE(in.HasError());
        ExpectSane(s);
    }
    {
        framework::MemoryArchive in(std::vector<uint8_t>{});
        framework::EString s("old");
        s.Load(in);
        EXPECT_EQ(s.Length(), 0);
        ExpectSane(s);
    }
    {
        framework::MemoryArchive in(std::vector<uint8_t>{255, 0x10});
        framework::EString s("old");
        s.Load(in);
        EXPECT_EQ(s.Length(), 0);
        ExpectSane(s);
    }
    {
        // A huge declared length with nothing behind it.
        framework::MemoryArchive in(std::vector<uint8_t>{255, 0xFF, 0xFF, 'x'});
        framework::EString s;
        s.Load(in);
        EXPECT_EQ(s, "x");
        ExpectSane(s);
    }
    {
        // A NUL inside the stored characters ends the text; the stream
        // position still passes the whole stored string.
        framework::MemoryArchive in(std::vector<uint8_t>{4, 'a', 0, 'b', 'c', 2, 'o', 'k'});
        framework::EString s, t;
        s.Load(in);
        t.Load(in);
        EXPECT_EQ(s, "a");
        EXPECT_EQ(t, "ok");
        ExpectSane(s);
    }
}

TEST(StringTest, EditTextNeedsTheFrontPanel) {
    framework::EString s("abc");
    EXPECT_FALSE(s.EditText(framework::EString("NAME"), "ABC", 0));
    EXPECT_EQ(s, "abc");
}
