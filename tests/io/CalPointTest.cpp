// The ozone generator's calibration points: which points a run uses, their
// text, the limit of twenty, and their record with its defaults.
#include "io/tables/CalPoint.h"

#include "framework/MemoryArchive.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every test gets a fresh object framework with the list's classes registered, since a stored
// record names its objects by class id.
class CalPoints : public ::testing::Test {
protected:
    void SetUp() override {
        framework::InitObjectFramework(97);
        io::CalPointList::RegisterClasses();
    }
    void TearDown() override { framework::ShutdownObjectFramework(); }

    static std::vector<uint8_t> Stored(io::CalPointList& list) {
        framework::MemoryArchive out;
        list.StoreTo(out);
        return out.Bytes();
    }
};

// The table brackets both thresholds: a drive of 0.9 mV is refused and 1.0 accepted, 0.09 minutes
// refused and 0.1 accepted. A NaN drive is refused as well.
TEST_F(CalPoints, UsableOnlyWhenEnabledWithADriveAndADuration) {
    const struct {
        float drive, minutes;
        bool enabled, usable;
    } cases[] = {
        {500, 5.0f, true, true},  {500, 5.0f, false, false}, {0.9f, 5.0f, true, false},
        {1.0f, 0.1f, true, true}, {500, 0.09f, true, false}, {NAN, 5.0f, true, false},
    };
    io::CalPointList list;
    float total = 0.0f;
    for (const auto& c : cases) {
        list.Append(new io::CalPoint(c.drive, c.minutes, c.enabled));
        EXPECT_EQ(list.At(list.Count() - 1)->Usable(), c.usable) << c.drive << " " << c.minutes;
        // Only usable points count towards the total, here 5.0 + 0.1 = 5.1 minutes.
        if (c.usable) total += c.minutes;
    }
    EXPECT_FLOAT_EQ(list.TotalMinutes(), total);
    EXPECT_FLOAT_EQ(io::CalPointList().TotalMinutes(), 0.0f);
}

// The point's text comes from the text table: its format and ON or OFF.
bool PointTexts(void*, uint16_t id, uint32_t, framework::EString& out) {
    switch (id) {
    case 12836:
        // %3T takes a text ID and looks it up through this same function, padded to three
        // characters, so ON gets one leading space.
        out = framework::EString("%4.0f MV, %4.1f MIN, %3T");
        return true;
    case 25666:
        out = framework::EString("ON");
        return true;
    case 46214:
        out = framework::EString("OFF");
        return true;
    default:
        return false;
    }
}

TEST_F(CalPoints, DescribedByDriveDurationAndState) {
    framework::InstallTextLookup(&PointTexts, nullptr);
    EXPECT_EQ(io::CalPoint(500, 5.0f, true).Describe(0).Str(), " 500 MV,  5.0 MIN,  ON");
    EXPECT_EQ(io::CalPoint(1250, 12.5f, false).Describe(0).Str(), "1250 MV, 12.5 MIN, OFF");
    // Removes the lookup again so that later tests do not get these texts.
    framework::InstallTextLookup(nullptr, nullptr);
}

TEST_F(CalPoints, DefaultsAreTwelvePointsOfFiveMinutes) {
    io::CalPointList list;
    list.SetDefaults();
    ASSERT_EQ(list.Count(), 12);
    const float drives[] = {500, 600, 700, 800, 900, 1000, 1250, 1500, 2000, 3000, 4000, 5000};
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(list.At(i)->DriveMv(), drives[i]);
        EXPECT_FLOAT_EQ(list.At(i)->Minutes(), 5.0f);
        EXPECT_TRUE(list.At(i)->Enabled());
    }
    EXPECT_FLOAT_EQ(list.TotalMinutes(), 60.0f);
    EXPECT_EQ(io::CalPointList::RecordName().Str(), "CONFIG/N480 O3Pts-4");
}

TEST_F(CalPoints, NewPointsOnlyBelowTwenty) {
    io::CalPointList list;
    for (int i = 0; i < io::CalPointList::kMaxPoints; ++i) {
        // CreateItem only makes the point; Append raises the count, so the twenty-first request is
        // the first to get null. A new point has drive 0 and is therefore enabled but not yet
        // usable.
        framework::RootObject* p = list.CreateItem(false);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(static_cast<io::CalPoint*>(p)->DriveMv(), 0.0f);
        EXPECT_TRUE(static_cast<io::CalPoint*>(p)->Enabled());
        list.Append(p);
    }
    EXPECT_EQ(list.CreateItem(false), nullptr);
}

// List class id and count, then per point its class id, two floats and a
// byte.
TEST_F(CalPoints, StoredFormRoundTripsAndDamageKeepsWholePoints) {
    io::CalPointList list;
    list.Append(new io::CalPoint(750, 2.5f, true));
    list.Append(new io::CalPoint(3000, 1.0f, false));
    const std::vector<uint8_t> bytes = Stored(list);
    // Four header bytes and 2 + 4 + 4 + 1 = 11 per point make 26: the first point fills bytes 4 to
    // 14, the second 15 to 25.
    ASSERT_EQ(bytes.size(), 4 + 2 * 11u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, io::CalPointList::kClassId);
    EXPECT_EQ(bytes[4] | bytes[5] << 8, io::CalPoint::kClassId);

    // A record cut to 25 bytes loses the second point but still loads the first and succeeds. A
    // cut at 10 falls inside the first point, so no whole point is left and the load fails.
    const struct {
        const char* what;
        size_t keep;
        int points; // -1: the list is left as it was
    } cases[] = {
        {"whole", bytes.size(), 2},  {"second point cut", bytes.size() - 1, 1},
        {"first point cut", 10, -1}, {"header only", 4, -1},
        {"nothing", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        io::CalPointList back;
        // Twelve defaults beforehand tell a list left alone (12) from one replaced by the record
        // (2 or 1).
        back.SetDefaults();
        framework::MemoryArchive in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.keep));
        EXPECT_EQ(back.LoadFrom(in), c.points >= 0);
        EXPECT_EQ(back.Count(), c.points >= 0 ? c.points : 12);
        if (c.points >= 1) {
            EXPECT_FLOAT_EQ(back.At(0)->DriveMv(), 750);
            EXPECT_FLOAT_EQ(back.At(0)->Minutes(), 2.5f);
        }
        if (c.points == 2) {
            EXPECT_FALSE(back.At(1)->Enabled());
        }
    }

    // A stored empty list is an empty list, not the defaults.
    io::CalPointList empty;
    // Four bytes long, like the header-only case above, but its count of 0 promises no points, so
    // the load succeeds.
    framework::MemoryArchive none(Stored(empty));
    io::CalPointList back;
    back.SetDefaults();
    EXPECT_TRUE(back.LoadFrom(none));
    EXPECT_EQ(back.Count(), 0);
}

TEST_F(CalPoints, ARecordOfMoreThanTwentyPointsKeepsTwenty) {
    io::CalPointList list;
    for (int i = 0; i < 25; ++i)
        list.Append(new io::CalPoint(100.0f * (i + 1), 1.0f, true));
    framework::MemoryArchive in(Stored(list));
    io::CalPointList back;
    EXPECT_TRUE(back.LoadFrom(in));
    EXPECT_EQ(back.Count(), io::CalPointList::kMaxPoints);
    // Point 19 holds 100 x 20 = 2000 mV, so the first twenty are kept; the last twenty would give
    // 2500 here.
    EXPECT_FLOAT_EQ(back.At(19)->DriveMv(), 2000.0f);
}

} // namespace
