#include "ozone/DriveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ozone {
namespace {

// Learned entries 21 .. 28 with keys 100, 200, ... 800.
DriveTable LearnedTable() {
    DriveTable t;
    for (int i = 8; i >= 1; --i)
        t.Store(DriveLookup{100.0f * i, 0.0f, 10.0f * i, -1});
    return t;
}

TEST(DriveTable, LookupCases) {
    struct Case {
        const char* what;
        float ppb, flow;
        float key, drive, reference;
        int index;
    };
    const std::vector<Case> cases = {
        // 400 PPB at 5 LPM: key 400 between the origin and (1650, 3931, 5000).
        {"interpolated", 400.0f, 5.0f, 400.0f, 1212.1212f, 952.9697f, -1},
        {"origin within tolerance", 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0},
        {"the default point itself", 8250.0f, 1.0f, 1650.0f, 5000.0f, 3931.0f, 1},
        // Above the highest key: that entry unchanged, no extrapolation.
        {"above the table", 5000.0f, 5.0f, 1650.0f, 5000.0f, 3931.0f, -1},
    };
    for (const Case& c : cases) {
        DriveTable t;
        const DriveLookup r = t.Lookup(c.ppb, c.flow, 2.0f);
        EXPECT_NEAR(r.key, c.key, 1e-3) << c.what;
        EXPECT_NEAR(r.driveMv, c.drive, 0.05) << c.what;
        EXPECT_NEAR(r.referenceMv, c.reference, 0.05) << c.what;
        EXPECT_EQ(r.index, c.index) << c.what;
    }
}

TEST(DriveTable, LearnedHitMovesToFrontAndReturnsItsNewIndex) {
    DriveTable t = LearnedTable();
    ASSERT_EQ(t.At(24).key, 400.0f);
    bool moved = false;
    // 0.2 x 1999 x 1 = 399.8, within 0.2 x 2 x 1 of key 400.
    DriveLookup r = t.Lookup(1999.0f, 1.0f, 2.0f, &moved);
    EXPECT_TRUE(moved);
    EXPECT_EQ(r.index, 21);
    EXPECT_EQ(r.driveMv, 40.0f);
    EXPECT_EQ(t.At(21).key, 400.0f);
    EXPECT_EQ(t.At(22).key, 100.0f); // the others moved one place down
    EXPECT_EQ(t.At(24).key, 300.0f);
    EXPECT_EQ(t.At(25).key, 500.0f);
    // A later store of the hit overwrites the moved entry, nothing else.
    r.driveMv = 44.0f;
    EXPECT_EQ(t.Store(r), 21);
    EXPECT_EQ(t.At(21).driveMv, 44.0f);
    EXPECT_EQ(t.At(24).driveMv, 30.0f);
}

TEST(DriveTable, HitInTheFrontKeepsItsPlace) {
    DriveTable t = LearnedTable();
    bool moved = true;
    const DriveLookup r = t.Lookup(500.0f, 1.0f, 2.0f, &moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(r.index, 21);
}

TEST(DriveTable, StoringAnInterpolatedPointPushesTheLearnedList) {
    DriveTable t = LearnedTable();
    EXPECT_EQ(t.Store(DriveLookup{950.0f, 1.0f, 99.0f, -1}), 21);
    EXPECT_EQ(t.At(21).key, 950.0f);
    EXPECT_EQ(t.At(22).key, 100.0f);
    EXPECT_EQ(t.At(28).key, 700.0f); // 800 was the oldest and is dropped
    // The calibration entries are never touched by learning.
    EXPECT_EQ(t.At(1).key, 1650.0f);
    // A stored index overwrites exactly that entry.
    EXPECT_EQ(t.Store(DriveLookup{1650.0f, 3900.0f, 4800.0f, 1}), 1);
    EXPECT_EQ(t.At(1).driveMv, 4800.0f);
}

TEST(DriveTable, RecordRoundTripsAndRefusesDamagedImages) {
    DriveTable t = LearnedTable();
    uint8_t image[DriveTable::kRecordBytes];
    t.ToBytes(image);
    // Little-endian float32: entry 1's key 1650.0 is 0x44CE4000.
    EXPECT_EQ(image[12], 0x00);
    EXPECT_EQ(image[14], 0xCE);
    EXPECT_EQ(image[15], 0x44);
    DriveTable back;
    back.Clear();
    ASSERT_TRUE(back.FromBytes(image, sizeof image));
    for (int i = 0; i < DriveTable::kEntries; ++i)
        EXPECT_EQ(back.At(i).key, t.At(i).key) << i;
    EXPECT_FALSE(back.FromBytes(image, sizeof image - 1));
    const float nan = NAN;
    std::memcpy(image + 20, &nan, 4);
    DriveTable untouched;
    EXPECT_FALSE(untouched.FromBytes(image, sizeof image));
    EXPECT_EQ(untouched.At(1).key, 1650.0f);
}

TEST(DriveTable, CalibrationAppendsAfterTheOrigin) {
    DriveTable t;
    t.Clear();
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(t.Append(DriveEntry{10.0f * i, 0.0f, 100.0f * i}));
    EXPECT_FALSE(t.Append(DriveEntry{999.0f, 0.0f, 5000.0f}));
    EXPECT_FALSE(DriveTable().Append(DriveEntry{NAN, 0.0f, 1.0f}));
    EXPECT_EQ(t.At(0).key, 0.0f);
    EXPECT_EQ(t.At(20).driveMv, 2000.0f);
    EXPECT_NEAR(t.Lookup(75.0f, 1.0f, 0.1f).driveMv, 150.0f, 0.01); // key 15: halfway
}

} // namespace
} // namespace ozone
