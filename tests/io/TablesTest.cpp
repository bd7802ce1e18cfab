// Conversion tables: lookups both ways, validation, the stored form and the
// instrument's tables as the resource database holds them.
#include "io/tables/Tables.h"
#include "io/tables/LITable.h"
#include "io/tables/Polynomial.h"

#include "framework/AMXSemaphore.h"
#include "framework/MemoryArchive.h"
#include "framework/NamedObjectList.h"
#include "framework/ObjectFramework.h"
#include "framework/TextOutput.h"
#include "tests/support/ResourceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Collects what a printer writes so that a test can compare the text. Write returns the full
// length, which tells the caller that nothing was left over.
struct Captured : framework::TextOutput {
    std::string text;
    int Write(const char* data, int length) override {
        text.append(data, static_cast<size_t>(length));
        return length;
    }
};

// Pairs is a flat run of x, y, x, y, so the point count is half its size. The callers read
// IsValid() straight afterwards without calling Validate(), so SetPoints has to leave the table
// validated. The one-letter name counts in the stored size checked further down.
io::LITable MakeTable(bool bidirectional, const std::vector<float>& pairs) {
    io::LITable t("T", 1, bidirectional);
    t.SetPoints(static_cast<int>(pairs.size() / 2), pairs.data());
    return t;
}

TEST(LITable, LooksUpBetweenPointsAndHoldsTheEndValuesOutside) {
    // The inner cases sit halfway along a segment. 1650 is midway between 1000 and 2300 and gives
    // 0.05, and 3980 is midway between 2960 and 5000 and gives 0.6. The inputs -50 and 7000 lie
    // outside and take the nearest end value instead of an extrapolated one.
    const io::LITable t = MakeTable(false, {1000, 0, 2300, 0.1f, 2960, 0.2f, 5000, 1.0f});
    ASSERT_TRUE(t.IsValid());
    const struct {
        float x, y;
    } cases[] = {{-50, 0},      {1000, 0},    {1650, 0.05f}, {2300, 0.1f},
                 {2630, 0.15f}, {3980, 0.6f}, {5000, 1.0f},  {7000, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(t.YOfX(c.x), c.y, 1e-5f) << "x = " << c.x;
}

TEST(LITable, DescendingTablesMirrorTheSearch) {
    // Here x falls while y rises, so the search runs in opposite directions for the two lookups.
    // 7.5 is halfway from 10 to 5 and gives 25.
    const io::LITable t = MakeTable(true, {10, 0, 5, 50, 0, 100});
    ASSERT_TRUE(t.IsValid());
    // 12 lies before the first point of a falling table, although it is larger than all the x
    // values, so the answer is the first y and not the last.
    EXPECT_FLOAT_EQ(t.YOfX(12), 0);
    EXPECT_FLOAT_EQ(t.YOfX(7.5f), 25);
    EXPECT_FLOAT_EQ(t.YOfX(2.5f), 75);
    EXPECT_FLOAT_EQ(t.YOfX(-1), 100);
    EXPECT_FLOAT_EQ(t.XOfY(75), 2.5f);
    // 150 is past the largest y, so the answer is the x of the last point, which is the smallest x
    // here.
    EXPECT_FLOAT_EQ(t.XOfY(150), 0);
}

TEST(LITable, InvertsOnlyWhenBidirectional) {
    io::LITable t = MakeTable(true, {0, 0, 5000, 10});
    // The third argument is the default x. 42 is a value this table would not compute for the
    // inputs below, so getting it back shows that no inversion took place.
    t.SetXLimits(-9999.9f, 9999.9f, 42.0f);
    // 2.5 of 10 is a quarter of the y range, hence a quarter of 5000. The next two inputs lie
    // outside the range and hold the end points.
    EXPECT_FLOAT_EQ(t.XOfY(2.5f), 1250.0f);
    EXPECT_FLOAT_EQ(t.XOfY(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.XOfY(11.0f), 5000.0f);
    // The direction flag is part of what validation judges, so Validate() follows the change.
    // After that XOfY answers with the default x.
    t.SetBidirectional(false);
    t.Validate();
    EXPECT_FLOAT_EQ(t.XOfY(2.5f), 42.0f);
}

TEST(LITable, ValidationFindsTheFirstBadSegment) {
    // The error index names the point where the bad segment starts: with points 1 and 2 in
    // conflict it is 1. A valid table also reports 0, so the index means something only together
    // with IsValid(). A flat or reversing y matters only for two-way tables, because the inverse
    // would then have no single answer.
    const struct {
        const char* what;
        bool bidirectional;
        std::vector<float> pairs;
        bool valid;
        int errorIndex;
    } cases[] = {
        {"repeated x", false, {0, 0, 100, 5, 100, 6}, false, 1},
        {"x turns back", false, {0, 0, 100, 5, 50, 6}, false, 1},
        {"flat segment, bidirectional", true, {0, 0, 100, 5, 200, 5}, false, 1},
        {"flat segment, one way", false, {0, 0, 100, 5, 200, 5}, true, 0},
        {"y turns back, bidirectional", true, {0, 0, 100, 5, 200, 4}, false, 1},
        {"y turns back, one way", false, {0, 0, 100, 5, 200, 4}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        io::LITable t = MakeTable(c.bidirectional, c.pairs);
        // The default y of 7 differs from the 2.5 that the sound first segment would give at x =
        // 50. An invalid table must therefore refuse the whole lookup, even where the segment
        // asked for is good.
        t.SetYLimits(0, 10, 7.0f);
        EXPECT_EQ(t.IsValid(), c.valid);
        EXPECT_EQ(t.ErrorIndex(), c.errorIndex);
        if (!c.valid) {
            EXPECT_FLOAT_EQ(t.YOfX(50), 7.0f);
        }
    }
}

TEST(LITable, EditingAPointNeedsANewValidation) {
    io::LITable t = MakeTable(true, {0, 0, 5000, 10});
    // Changing a point leaves the slopes out of date, so the table counts as invalid and answers
    // with its default until Validate() has run. After that 2500 is halfway to the new end value
    // of 20.
    t.SetY(1, 20);
    EXPECT_FALSE(t.IsValid());
    EXPECT_FLOAT_EQ(t.YOfX(2500), 0.0f);
    ASSERT_TRUE(t.Validate());
    EXPECT_FLOAT_EQ(t.YOfX(2500), 10.0f);
    // The table has two points, so index 5 is out of range and yields the default x.
    EXPECT_FLOAT_EQ(t.XAt(5), t.XDefault());
    // A slope belongs to the segment that starts at its point. No segment starts at the last
    // point, so its slope stays 0.
    EXPECT_FLOAT_EQ(t.PointAt(1).slope, 0.0f);
}

TEST(LITable, StoredFormRoundTripsAndACountOfOneKeepsThePoints) {
    io::LITable t = MakeTable(true, {0, 0, 5000, 0.1f});
    t.XAxis().name.SetPrimaryName("DRIV");
    t.YAxis().label.SetPrimaryName("CAL1 FLOW[%d]");
    t.SetXPrecision(0);
    t.SetYPrecision(4);
    t.SetYLimits(0, 9.9999f, 0);
    framework::MemoryArchive out;
    t.Serialize(out);
    // Named part (class, ID, "T", no alternate), the x axis ("DRIV" and two
    // empty names), the y axis (two empty names and the label), then flags,
    // two ranges with precisions, the count and two points.
    EXPECT_EQ(out.Bytes().size(), 7 + (10 + 6 + 6) + (6 + 6 + 19) + 2 + 2 * 14 + 2 + 2 * 8u);

    framework::MemoryArchive in(out.Bytes());
    // The reading side starts from a default table, so the checks below can only pass on what came
    // out of the archive. IsValid() holds without a call to Validate(), so loading has to validate
    // too.
    io::LITable back;
    back.Serialize(in);
    ASSERT_FALSE(in.HasError());
    EXPECT_EQ(back.ClassId(), io::LITable::kClassId);
    EXPECT_TRUE(back.IsValid());
    EXPECT_TRUE(back.IsBidirectional());
    EXPECT_EQ(back.YAxis().label.PrimaryName().Str(), "CAL1 FLOW[%d]");
    EXPECT_EQ(back.YPrecision(), 4);
    EXPECT_FLOAT_EQ(back.XOfY(0.05f), 2500.0f);

    // A stored table with one point replaces the name and the flags of the table that reads it but
    // leaves its points alone. Afterwards back is called ONE and is one-way, yet still has the two
    // points from before, so 2500 gives 0.05.
    io::LITable single("ONE", 2, false);
    // The temporary vector lives until the end of this statement, so the pointer is good for the
    // length of the call.
    single.SetPoints(1, std::vector<float>{1, 2}.data());
    framework::MemoryArchive one;
    single.Serialize(one);
    framework::MemoryArchive again(one.Bytes());
    back.Serialize(again);
    EXPECT_EQ(back.PrimaryName().Str(), "ONE");
    EXPECT_EQ(back.Count(), 2);
    EXPECT_FALSE(back.IsBidirectional());
    EXPECT_TRUE(back.IsValid());
    EXPECT_FLOAT_EQ(back.YOfX(2500), 0.05f);
}

TEST(LITable, PrintsCompactAndFullForms) {
    io::LITable t = MakeTable(true, {0, 0, 5000, 10});
    t.SetXPrecision(0);
    t.SetYPrecision(1);
    Captured compact;
    t.Print(compact, io::LITable::kCompact);
    // The compact form is the count, then one "x y" line for each point, each value with the
    // precision of its own axis.
    EXPECT_EQ(compact.text, "2\r\n0 0.0\r\n5000 10.0\r\n");
    t.SetXPrecision(1);

    Captured full;
    t.Print(full, 0);
    EXPECT_NE(full.text.find("T, 2 points:\r\n"), std::string::npos);
    EXPECT_NE(full.text.find("Index    X-Value   Y-Value     Slope    Offset\r\n"),
              std::string::npos)
        << full.text;
    // The last row shows slope and offset as 0.0 because no segment starts at that point. The x
    // value has one decimal since the precision was raised after the compact print.
    EXPECT_NE(full.text.find("[   1]    5000.0      10.0       0.0       0.0\r\n"),
              std::string::npos)
        << full.text;

    Captured empty;
    // A table without points prints one message in place of the heading and columns.
    io::LITable().Print(empty, 0);
    EXPECT_EQ(empty.text, "Table is empty\r\n");
}

TEST(Polynomial, EvaluatesFromTheHighestCoefficientAndRoundTrips) {
    // The coefficients run from the constant term upwards, so Value(0) returns the first one.
    io::Polynomial p("VOLTS_TO_DEGC", 9690,
                     {-20.082975f, 49.600201f, -13.434315f, 2.1327763f, -0.024025466f});
    EXPECT_FLOAT_EQ(p.Value(0.0f), -20.082975f);
    // Working down from the top at 1.25, the running value is -0.0240, 2.1027, -10.8059, 36.0928
    // and finally 25.033.
    EXPECT_NEAR(p.Value(1.25f), 25.03f, 0.01f);
    // Without coefficients the value is 0 for any input.
    EXPECT_FLOAT_EQ(io::Polynomial().Value(3.0f), 0.0f);

    framework::MemoryArchive out;
    p.Serialize(out);
    // The name takes 14 bytes, one more than its 13 characters, and the empty alternate name takes
    // one. With class, ID, count and five floats that makes 41.
    EXPECT_EQ(out.Bytes().size(), 2 + 2 + 14 + 1 + 2 + 5 * 4u);
    framework::MemoryArchive in(out.Bytes());
    io::Polynomial back;
    back.Serialize(in);
    EXPECT_EQ(back.Count(), 5);
    EXPECT_EQ(back.Id(), 9690);
    EXPECT_FLOAT_EQ(back.Value(1.25f), p.Value(1.25f));
}

// The edge cases of the table kinds in one place: end values held, two-way
// conversion, validation with the failing segment, and tables that must
// never answer with an infinity.
TEST(LITable, EdgeCasesOfLookupInversionAndValidation) {
    // Close to the largest finite float, about 3.4e38, so the difference between big and -big
    // already overflows.
    const float big = 3e38f;
    const struct {
        const char* what;
        bool bidirectional;
        std::vector<float> pairs;
        bool valid;
        int errorIndex;
        // NaN marks a lookup to skip. It compares unequal even to itself, so the loop has to ask
        // with std::isnan.
        float x, yOfX; // yOfX NaN: not checked
        float y, xOfY; // xOfY NaN: not checked
    } cases[] = {
        {"sensor table at its top",
         false,
         {1000, 0, 2300, 0.1f, 2960, 0.2f, 4900, 0.9f, 5000, 1.0f},
         true,
         0,
         5000,
         1.0f,
         0,
         NAN},
        {"sensor table above its top",
         false,
         {1000, 0, 2300, 0.1f, 5000, 1.0f},
         true,
         0,
         9000,
         1.0f,
         0,
         NAN},
        {"sensor table at and below its foot",
         false,
         {1000, 0, 2300, 0.1f, 5000, 1.0f},
         true,
         0,
         1000,
         0.0f,
         0,
         NAN},
        {"two points, inverted", true, {0, 0, 5000, 10}, true, 0, 2500, 5.0f, 2.5f, 1250.0f},
        {"repeated x", true, {0, 0, 100, 5, 100, 6}, false, 1, 50, 0.0f, 2.0f, 0.0f},
        {"flat, rising y, bidirectional", true, {0, 0, 100, 5, 200, 5}, false, 1, 0, NAN, 0, NAN},
        {"flat, falling y, bidirectional",
         true,
         {0, 9, 100, 5, 200, 5},
         false,
         1,
         0,
         NAN,
         5.0f,
         0.0f},
        {"flat, one way", false, {0, 0, 100, 5, 200, 5}, true, 0, 150, 5.0f, 0, NAN},
        {"x not a number", true, {0, 0, NAN, 5, 200, 10}, false, 0, 0, NAN, 0, NAN},
        {"slope overflows", true, {0, -big, 1e-30f, big}, false, 0, 0, NAN, 0, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        io::LITable t = MakeTable(c.bidirectional, c.pairs);
        EXPECT_EQ(t.IsValid(), c.valid);
        EXPECT_EQ(t.ErrorIndex(), c.errorIndex);
        if (!std::isnan(c.yOfX)) {
            EXPECT_FLOAT_EQ(t.YOfX(c.x), c.yOfX);
        }
        if (!std::isnan(c.xOfY)) {
            EXPECT_FLOAT_EQ(t.XOfY(c.y), c.xOfY);
        }
        // The probes run on the invalid tables as well, where an unguarded division by a zero or
        // tiny step would give an infinity.
        for (float v : {-big, -1.0f, 0.0f, 2.5f, 1e20f, big}) {
            EXPECT_FALSE(std::isinf(t.YOfX(v))) << v;
            EXPECT_FALSE(std::isinf(t.XOfY(v))) << v;
        }
    }
    const io::Polynomial degC("VOLTS_TO_DEGC", 9690,
                              {-20.082975f, 49.600201f, -13.434315f, 2.1327763f, -0.024025466f});
    EXPECT_FLOAT_EQ(degC.Value(0.0f), -20.082975f);
}

// The instrument's four tables, read from the built resource database.
class ResourceTables : public ::testing::Test {
protected:
    // The framework comes up first, then the table classes are registered, so that stored objects
    // can be created by class when a test loads them. A fatal failure here keeps the test body
    // from running.
    void SetUp() override {
        framework::InitObjectFramework(97);
        io::tables::RegisterTableClasses();
        image_ = std::make_unique<testsupport::ResourceImage>(N480_RESOURCE_IMAGE);
        ASSERT_EQ(image_->Mount(), 0);
    }
    void TearDown() override {
        // The fixture's members are destroyed only after TearDown, which would be after the
        // framework has shut down. The tables are therefore released by hand, before the image and
        // the framework.
        tables_.Reset();
        image_.reset();
        framework::ShutdownObjectFramework();
    }

    std::unique_ptr<testsupport::ResourceImage> image_;
    framework::ModuleOwner<framework::NamedObjectList> tables_{io::tables::TablesSlot()};
};

TEST_F(ResourceTables, LoadWithTheirKindsAndConvert) {
    framework::NamedObjectList& tables = io::tables::LoadTables(tables_, &image_->Fs());
    ASSERT_EQ(tables.Count(), 4);
    // LoadTables fills the owner bound to TablesSlot(), and Tables() reads the same slot, so both
    // must lead to one list.
    EXPECT_EQ(io::tables::Tables(), &tables);

    io::Polynomial* degC = io::tables::AsPolynomial(io::tables::FindTable(9690));
    ASSERT_NE(degC, nullptr);
    // The conversions to a kind check the object's class: asking for the wrong kind gives null
    // instead of a miscast pointer.
    EXPECT_EQ(io::tables::AsTable(io::tables::FindTable(9690)), nullptr);
    EXPECT_FLOAT_EQ(degC->Value(0.0f), -20.082975f);

    io::LITable* lpm = io::tables::AsTable(tables.FindByName("MV_TO_LPM"));
    ASSERT_NE(lpm, nullptr);
    EXPECT_EQ(lpm->Id(), 18946);
    EXPECT_EQ(io::tables::AsPolynomial(lpm), nullptr);
    EXPECT_TRUE(lpm->IsValid());
    EXPECT_FALSE(lpm->IsBidirectional());
    EXPECT_FLOAT_EQ(lpm->YOfX(5000), 1.0f);
    EXPECT_FLOAT_EQ(lpm->YOfX(6000), 1.0f);
    EXPECT_FLOAT_EQ(lpm->YOfX(1000), 0.0f);
    EXPECT_FLOAT_EQ(lpm->YOfX(900), 0.0f);
    EXPECT_EQ(lpm->XAxis().label.PrimaryName().Str(), "SENSOR[%d]");

    io::LITable* dil = io::tables::AsTable(io::tables::FindTable(32068));
    ASSERT_NE(dil, nullptr);
    EXPECT_EQ(dil->PrimaryName().Str(), "MV_TO_MFC_LPM_DIL1");
    EXPECT_EQ(dil->YPrecision(), 3);
    EXPECT_FLOAT_EQ(dil->XOfY(2.5f), 1250.0f);
    io::LITable* cal = io::tables::AsTable(io::tables::FindTable(52503));
    ASSERT_NE(cal, nullptr);
    EXPECT_FLOAT_EQ(cal->YOfX(2500), 0.05f);
}

TEST_F(ResourceTables, NoFileSystemGivesAnEmptyList) {
    // Without a file system the call still returns a usable list, and a lookup by ID then finds
    // nothing.
    EXPECT_EQ(io::tables::LoadTables(tables_, nullptr).Count(), 0);
    EXPECT_EQ(io::tables::FindTable(9690), nullptr);
}

} // namespace
