// The contents of the built resource database: every section decoded to its
// end with independent per-class readers, member counts, and the values the
// modules rely on.
#include "tests/tools/ImageReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace {

// One record shape for every member class. Fields are sorted by type, so the order is kept within
// ints, floats and texts but not between them; the class id tells how to read them.
struct Member {
    uint16_t classId = 0;
    uint16_t id = 0;
    std::string name;
    std::string alt;
    std::vector<uint32_t> ints;     // u16 fields in order
    std::vector<float> floats;      // f32 fields in order
    std::vector<std::string> texts; // further strings in order
};

// A list as stored: class id, 16-bit member count, then the members back to back.
struct List {
    uint16_t classId = 0;
    std::vector<Member> members;
    bool complete = false; // decoded exactly to the end of the data
};

// Reads the four parts in the order in which ByteBuilder::Named writes them.
void Named(ByteReader& r, Member& m) {
    m.classId = r.U16();
    m.id = r.U16();
    m.name = r.Str();
    m.alt = r.Str();
}

// The six axis names of a table, each a NamedObject with ID 0.
void AxisNames(ByteReader& r, Member& m) {
    for (int i = 0; i < 6; ++i) {
        Member axis;
        Named(r, axis);
        // An axis with another class, ID or alternate name fails the whole reader: clearing ok
        // makes the following reads return zeros, and Decode then leaves complete false.
        if (axis.classId != 4757 || axis.id != 0 || !axis.alt.empty()) r.ok = false;
        m.texts.push_back(axis.name);
    }
}

// Afterwards ints holds bidirectional, x precision, y precision and the point count, and floats
// holds the six limits followed by the points. The Tables test indexes both vectors by these
// positions.
void TableFields(ByteReader& r, Member& m) {
    AxisNames(r, m);
    m.ints.push_back(r.U16()); // bidirectional
    for (int axis = 0; axis < 2; ++axis) {
        for (int k = 0; k < 3; ++k)
            m.floats.push_back(r.F32()); // min, max, default
        m.ints.push_back(r.U16());       // precision
    }
    const uint16_t points = r.U16();
    m.ints.push_back(points);
    // The count is of points, not of numbers, and each point is an x and a y: 11 points take 22
    // floats.
    for (int k = 0; k < 2 * points; ++k)
        m.floats.push_back(r.F32());
}

// Reads what follows the named part. False means an unknown class: records carry no length, so the
// reader could not tell where the next member starts.
bool ClassFields(ByteReader& r, Member& m) {
    switch (m.classId) {
    case 25422: // StringVariable: level, value
        m.ints.push_back(r.U16());
        m.texts.push_back(r.Str());
        return true;
    case 23990: // ECommandToken
    case 46168: // ETextString
        return true;
    case 16805: // EUnitDesc: decimals
        m.ints.push_back(r.U16());
        return true;
    case 7027: // EGasDesc: molar mass, flow factor, enabled
        m.floats.push_back(r.F32());
        m.floats.push_back(r.F32());
        m.ints.push_back(r.U16());
        return true;
    case 9539: { // Polynomial: count, coefficients
        // The stored count comes first and is kept in ints, so it can be compared with the number
        // of coefficients read.
        const uint16_t n = r.U16();
        m.ints.push_back(n);
        for (int k = 0; k < n; ++k)
            m.floats.push_back(r.F32());
        return true;
    }
    case 62824: // LITable
        TableFields(r, m);
        return true;
    default:
        return false;
    }
}

// Turns a section's bytes into members. It reports no failure itself; the caller sees one as
// complete being false, with the members read up to that point still in the list.
List Decode(const std::vector<uint8_t>& data) {
    ByteReader r(data);
    List list;
    list.classId = r.U16();
    const uint16_t count = r.U16();
    // Checking ok here ends the loop at the first short read, so a wrong count of up to 65535 does
    // not run on over missing data.
    for (int i = 0; i < count && r.ok; ++i) {
        Member m;
        Named(r, m);
        // Leaves before complete is set, so an unknown class counts as an incomplete section.
        if (!ClassFields(r, m)) return list;
        // A member cut off by the end of the data is dropped, as its remaining fields would be
        // zeros.
        if (r.ok) list.members.push_back(m);
    }
    // True only if every read succeeded and no byte is left, which catches a count that is too
    // small as well as one that is too large.
    list.complete = r.AtEnd();
    return list;
}

class ResourceContents : public ::testing::Test {
protected:
    // Runs once for the suite: the image is read and decoded a single time and the tests share the
    // result through the static map.
    static void SetUpTestSuite() {
        const ImageReader img = ImageReader::FromFile(N480_RESOURCE_IMAGE);
        ASSERT_EQ(img.bytes.size(), 49152u);
        for (int i = 0; i < img.Entries(); ++i) {
            const DirEntry e = img.Entry(i);
            // Directory entries without a name are passed over; the others are keyed by section
            // name.
            if (!e.name.empty()) sections_[e.name] = Decode(img.Data(e));
        }
    }

    // For a name that is not in the map, operator[] adds an empty List with class id 0 and
    // complete false, so a missing section shows up as failed expectations on these values.
    static const List& Section(const std::string& name) { return sections_[name]; }

    // Returns the first member with this ID, or null. The pointer refers into sections_, and
    // adding further map entries does not move it.
    static const Member* Find(const std::string& section, uint16_t id) {
        for (const Member& m : Section(section).members)
            if (m.id == id) return &m;
        return nullptr;
    }

    static std::map<std::string, List> sections_;
};

std::map<std::string, List> ResourceContents::sections_;

// The table gives the exact class ids and counts, so adding or removing a resource member means
// changing its row here.
TEST_F(ResourceContents, EverySectionDecodesCompletelyWithItsCount) {
    const struct {
        const char* name;
        uint16_t listClass;
        uint16_t memberClass; // 0: mixed
        size_t count;
    } expected[] = {
        {"Int Resources", 24180, 25422, 2},
        {"Operator Tokens", 20404, 23990, 7},
        {"Keyword Tokens", 20404, 23990, 77},
        {"Gas Units", 20404, 16805, 12},
        {"Gas Names", 20404, 7027, 19},
        {"Text Strings", 20404, 46168, 356},
        {"Tables", 20404, 0, 4},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const List& list = Section(e.name);
        EXPECT_TRUE(list.complete);
        EXPECT_EQ(list.classId, e.listClass);
        EXPECT_EQ(list.members.size(), e.count);
        // IDs must be unique within a section, since Find returns only the first match. The set
        // starts empty for each section, so two sections may use the same ID.
        std::set<uint16_t> ids;
        for (const Member& m : list.members) {
            // Tables holds one Polynomial and three LITable members, so no single class id can be
            // expected there.
            if (e.memberClass != 0) {
                EXPECT_EQ(m.classId, e.memberClass);
            }
            EXPECT_TRUE(m.alt.empty()) << m.name;
            EXPECT_TRUE(ids.insert(m.id).second) << "repeated ID " << m.id;
        }
    }
}

TEST_F(ResourceContents, IntResourcesIdentifyTheBuild) {
    const Member* id = Find("Int Resources", 20156);
    const Member* display = Find("Int Resources", 62450);
    // Both pointers are used below, so a missing ID has to end the test here.
    ASSERT_TRUE(id && display);
    EXPECT_EQ(id->name, "RESOURCE_ID");
    EXPECT_EQ(id->ints, std::vector<uint32_t>{102});
    EXPECT_EQ(id->texts, std::vector<std::string>{"AMX86/N480/4.0"});
    EXPECT_EQ(display->name, "DISPLAY_TYPE");
    EXPECT_EQ(display->ints, std::vector<uint32_t>{102});
    ASSERT_EQ(display->texts.size(), 1u);
    // Only the length of this text is fixed, not its characters.
    EXPECT_EQ(display->texts[0].size(), 4u);
}

TEST_F(ResourceContents, TokensKeepTheirOrderAndCodes) {
    // Joining the names checks spelling and order in one comparison: seven tokens of one character
    // each give seven characters.
    std::string operators;
    for (const Member& m : Section("Operator Tokens").members)
        operators += m.name;
    EXPECT_EQ(operators, "?:/=!&,");
    EXPECT_EQ(Section("Operator Tokens").members[0].id, 0x3A0F);

    const std::vector<Member>& kw = Section("Keyword Tokens").members;
    // Must stay fatal: the spots below index up to 76, the last of the 77 entries.
    ASSERT_EQ(kw.size(), 77u);
    const struct {
        size_t index;
        const char* name;
        uint16_t code;
    } spots[] = {{0, "ALL", 0x6362},       {21, "DUMP", 0x3932},      {22, "ENABLED", 0x1E1A},
                 {47, "ON", 0x28B4},       {48, "PHOTOSTAT", 0xFC48}, {71, "AIN", 0x6491},
                 {76, "TIMESTAMP", 0x2854}};
    // Looked up by position, not by ID, so a keyword inserted or moved before a spot fails here
    // even if its code is right.
    for (const auto& s : spots) {
        EXPECT_EQ(kw[s.index].name, s.name);
        EXPECT_EQ(kw[s.index].id, s.code) << s.name;
    }
    // Operators and keywords share one code space, so the set is filled with the operator codes
    // before the keywords are tried against it.
    std::set<uint16_t> codes;
    for (const Member& m : Section("Operator Tokens").members)
        codes.insert(m.id);
    for (const Member& m : kw) {
        EXPECT_TRUE(codes.insert(m.id).second) << m.name << " shares its code";
        EXPECT_GT(m.id, 208) << m.name; // codes up to 208 are the tokenizer's own
    }
}

TEST_F(ResourceContents, GasUnitsAndNames) {
    const std::vector<Member>& units = Section("Gas Units").members;
    ASSERT_EQ(units.size(), 12u);
    EXPECT_EQ(units.front().name, "FRAC");
    EXPECT_EQ(units.front().id, 299);
    const Member* ppb = Find("Gas Units", 200);
    const Member* pct = Find("Gas Units", 204);
    ASSERT_TRUE(ppb && pct);
    EXPECT_EQ(ppb->name, "PPB");
    EXPECT_EQ(ppb->ints, std::vector<uint32_t>{0});
    EXPECT_EQ(pct->ints, std::vector<uint32_t>{3});

    const std::vector<Member>& gases = Section("Gas Names").members;
    ASSERT_EQ(gases.size(), 19u);
    EXPECT_EQ(gases.front().id, 199);
    EXPECT_EQ(gases.back().name, "USR4");
    for (const Member& g : gases) {
        // floats[0] is the molar mass and floats[1] the flow factor, in stored order; the single
        // int is the enabled flag.
        EXPECT_EQ(g.floats[1], 1.0f) << g.name;
        EXPECT_EQ(g.ints, std::vector<uint32_t>{1}) << g.name;
    }
    const Member* no = Find("Gas Names", 103);
    ASSERT_TRUE(no);
    EXPECT_EQ(no->name, "NO");
    // Exact comparison works because the section stores a 32-bit float, and the literal with the f
    // suffix rounds to the same one.
    EXPECT_EQ(no->floats[0], 30.0061f);
}

TEST_F(ResourceContents, TextStrings) {
    const std::vector<Member>& texts = Section("Text Strings").members;
    const struct {
        uint16_t id;
        const char* text;
    } spots[] = {{594, "RESET DATA & CONFIG. MEMORY?"},
                 {10108, "EDIT"},
                 {37933, "INVALID"},
                 {64088, "x^%d * "},
                 {65220, "ENTER PASSWORD"}};
    for (const auto& s : spots) {
        const Member* m = Find("Text Strings", s.id);
        ASSERT_TRUE(m) << s.id;
        EXPECT_EQ(m->name, s.text);
    }
    const Member* charset = Find("Text Strings", 34392);
    ASSERT_TRUE(charset);
    EXPECT_EQ(charset->name.size(), 92u);
    // npos means that none of the three characters, double quote, apostrophe and backslash, occurs
    // in the text.
    EXPECT_EQ(charset->name.find_first_of("\"'\\"), std::string::npos);

    // The part-number line holds the part number that 38781 holds alone.
    const Member* partLine = Find("Text Strings", 10370);
    const Member* part = Find("Text Strings", 38781);
    const Member* support = Find("Text Strings", 65070);
    ASSERT_TRUE(partLine && part && support);
    ASSERT_EQ(part->name.size(), 9u);
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // have.
    for (char c : part->name)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));
    EXPECT_EQ(partLine->name, "Part Number " + part->name);
    EXPECT_FALSE(support->name.empty());
    EXPECT_LE(support->name.size(), 40u); // one display line
    EXPECT_EQ(texts.size(), 356u);
}

TEST_F(ResourceContents, Tables) {
    const Member* poly = Find("Tables", 9690);
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->classId, 9539);
    EXPECT_EQ(poly->name, "VOLTS_TO_DEGC");
    EXPECT_EQ(poly->floats, (std::vector<float>{-20.082975f, 49.600201f, -13.434315f, 2.1327763f,
                                                -0.024025466f}));

    // The point count is the last of the ints. Of the points only the first and last are listed,
    // so a change to an inner point of MV_TO_LPM passes unnoticed; the other two tables have just
    // two points and are covered in full.
    const struct {
        uint16_t id;
        const char* name;
        std::vector<std::string> axes;
        std::vector<uint32_t> ints; // bidirectional, x precision, y precision, points
        std::vector<float> limits;  // x min, max, default, y min, max, default
        std::vector<float> firstAndLastPoint;
    } tables[] = {
        {18946,
         "MV_TO_LPM",
         {"MV", "MV", "SENSOR[%d]", "FLOW", "LPM", "FLOW[%d]"},
         {0, 1, 1, 11},
         {-9999.9f, 9999.9f, 0, -9999.9f, 9999.9f, 0},
         {1000, 0, 5000, 1.0f}},
        {52503,
         "MV_TO_MFC_LPM_CAL1",
         {"DRIV", "MV", "CAL1 DRIVE[%d]", "FLOW", "LPM", "CAL1 FLOW[%d]"},
         {1, 0, 4, 2},
         {-9999.9f, 9999.9f, 0, 0, 9.9999f, 0},
         {0, 0, 5000, 0.1f}},
        {32068,
         "MV_TO_MFC_LPM_DIL1",
         {"DRIV", "MV", "DIL1 DRIVE[%d]", "FLOW", "LPM", "DIL1 FLOW[%d]"},
         {1, 0, 3, 2},
         {-9999.9f, 9999.9f, 0, 0, 99.999f, 0},
         {0, 0, 5000, 10.0f}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const Member* m = Find("Tables", t.id);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->classId, 62824);
        EXPECT_EQ(m->name, t.name);
        EXPECT_EQ(m->texts, t.axes);
        EXPECT_EQ(m->ints, t.ints);
        // Six limits and two floats per point: 6 + 2 * 11 = 28 for MV_TO_LPM, 6 + 2 * 2 = 10 for
        // the others. It is fatal because the lines below index by these positions.
        ASSERT_EQ(m->floats.size(), 6 + 2 * t.ints[3]);
        EXPECT_EQ(std::vector<float>(m->floats.begin(), m->floats.begin() + 6), t.limits);
        // Indexes 6 and 7 are the first x and y, right behind the limits; the last two floats are
        // the last pair.
        const std::vector<float> ends = {m->floats[6], m->floats[7],
                                         m->floats[m->floats.size() - 2], m->floats.back()};
        EXPECT_EQ(ends, t.firstAndLastPoint);
    }
}

} // namespace
