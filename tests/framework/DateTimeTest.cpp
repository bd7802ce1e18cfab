// DateTime and TimeSpan.
#include "framework/DateTime.h"
#include "framework/TextLookup.h"
#include "framework/TimeSpan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Month and weekday names, "AM"/"PM" and the two "INV" texts, with a second
// language for the alternate name choice.
bool LookupDateTexts(void*, uint16_t id, uint32_t flags, framework::EString& out) {
    // The table is built once, on the first lookup, and kept for the whole run. The first text of
    // a pair is the primary one and the second the alternate; an empty alternate means there is
    // only the primary.
    static const std::map<uint16_t, std::pair<const char*, const char*>> texts = {
        {15074, {"JAN", "ENE"}}, {30597, {"FEB", "FEB"}}, {7405, {"MAR", "MAR"}},
        {63323, {"APR", "ABR"}}, {24856, {"MAY", "MAY"}}, {46422, {"JUN", "JUN"}},
        {59996, {"JUL", "JUL"}}, {53581, {"AUG", "AGO"}}, {45516, {"SEP", "SEP"}},
        {10179, {"OCT", "OCT"}}, {52023, {"NOV", "NOV"}}, {55747, {"DEC", "DIC"}},
        {48728, {"SUN", "DOM"}}, {51676, {"MON", "LUN"}}, {11357, {"TUE", "MAR"}},
        {11898, {"WED", "MIE"}}, {16275, {"THU", "JUE"}}, {15080, {"FRI", "VIE"}},
        {60593, {"SAT", "SAB"}}, {35525, {"INV", ""}},    {19554, {"INV", ""}},
        {5489, {"AM", ""}},      {31768, {"PM", ""}},
    };
    auto it = texts.find(id);
    if (it == texts.end()) return false;
    // The alternate text needs three things: bit 0x0800 set, bit 0x0001 clear and a second text
    // that is not empty. Flags 0x0800 give "ENE" for January, 0x0801 give "JAN", and "AM" stays
    // "AM" with either value.
    const bool alternate = (flags & 0x0001) == 0 && (flags & 0x0800) != 0 && *it->second.second;
    out = alternate ? it->second.second : it->second.first;
    return true;
}

// The text lookup is shared by the whole process, so each test installs its table and removes it
// again. Otherwise a test outside this fixture would find names left over from here.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { framework::InstallTextLookup(&LookupDateTexts, nullptr); }
    void TearDown() override { framework::InstallTextLookup(nullptr, nullptr); }
};

// Independent civil calendar (days since 1970-01-01 to y/m/d).
void CivilFromDays(long z, int& y, int& m, int& d) {
    // Moves day 0 from 1970-01-01 to 0000-03-01. With March as the first month the leap day is the
    // last day of a year, and the month lengths before it follow one fixed pattern.
    z += 719468;
    // An era is 400 years or 146097 days, after which the calendar repeats. Plain division is
    // enough because the caller passes days from 0 up; a date before March of year 0 would need
    // rounding down.
    const long era = z / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365: one per 4 years, none per century, one again
    // in the era's last year. Day 0 gives doe 135080, so (135080 - 92 + 3 - 0) / 365 = 369.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Any five months counted from March have 153 days, which gives the month index without a
    // table. For day 0, doy is 306 and mp is 10, which becomes day 1 of month 1.
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so the civil year is one higher: 369 + 1600
    // + 1 = 1970 for day 0.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The result of SetDateTime is not passed on, so impossible fields give an invalid object without
// any message. Tests that depend on a valid value have to check IsValid or the seconds themselves.
framework::DateTime Make(int y, int mo, int d, int h, int mi, int s) {
    framework::DateTime t;
    t.SetDateTime(y, mo, d, h, mi, s);
    return t;
}

} // namespace

// Weekdays count from 1 for Sunday, so that 0 is left to mean an invalid date. The first day of
// 1970 therefore answers 5.
TEST_F(DateTimeTest, DefaultIsTheEpoch) {
    const framework::DateTime d;
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.Seconds(), 0u);
    EXPECT_EQ(d.Year(), 1970);
    EXPECT_EQ(d.YearOfCentury(), 70);
    EXPECT_EQ(d.Month(), 1);
    EXPECT_EQ(d.Day(), 1);
    EXPECT_EQ(d.Weekday(), 5); // Thursday
    EXPECT_EQ(d.DayOfYear(), 1);
    EXPECT_EQ(d.DateText(5).Str(), "01-JAN-70 00:00:00");
}

// 2000 is a leap year because it divides by 400, while 1900 and 2100 divide by 100 only. A rule
// that stopped at "divides by 4" would fail on those two.
TEST_F(DateTimeTest, LeapYears) {
    EXPECT_TRUE(framework::DateTime::IsLeapYear(2000));
    EXPECT_TRUE(framework::DateTime::IsLeapYear(2012));
    EXPECT_FALSE(framework::DateTime::IsLeapYear(2100));
    EXPECT_FALSE(framework::DateTime::IsLeapYear(2013));
    EXPECT_FALSE(framework::DateTime::IsLeapYear(1900));
}

TEST_F(DateTimeTest, SetDateValidation) {
    struct Case {
        int y, m, d;
        bool valid;
    };
    // The accepted range runs from 1970-01-01 to 2105-12-31, with the day on either side refused.
    // Years 12 and 99 pass because two-digit years are mapped to 2012 and 1999 before the range
    // counts.
    const Case cases[] = {
        {2100, 2, 29, false}, {2000, 2, 29, true},   {2012, 2, 29, true},  {2013, 2, 29, false},
        {2012, 4, 31, false}, {2012, 12, 31, true},  {2012, 13, 1, false}, {2012, 0, 1, false},
        {2012, 1, 0, false},  {1969, 12, 31, false}, {1970, 1, 1, true},   {2105, 12, 31, true},
        {2106, 1, 1, false},  {12, 6, 28, true},     {99, 1, 1, true},
    };
    for (const Case& c : cases) {
        framework::DateTime d; // valid, so DaysInMonth answers
        EXPECT_EQ(d.SetDate(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(d.IsValid(), c.valid);
        // A refused date answers 0 for everything derived from it, although the fields remain
        // readable. Seconds of 0 also belong to the valid epoch, so only IsValid tells the two
        // apart.
        if (!c.valid) {
            EXPECT_EQ(d.Seconds(), 0u);
            EXPECT_EQ(d.Weekday(), 0);
            EXPECT_EQ(d.DayOfYear(), 0);
            EXPECT_EQ(d.Month(), c.m); // the fields keep what was set
            EXPECT_EQ(d.Day(), c.d);
        }
    }
}

// The century turns at 70: 0 to 69 become 2000 to 2069, and 70 to 99 become 1970 to 1999. This
// matches the first year the class can hold.
TEST_F(DateTimeTest, SetYearMapsTwoDigitYears) {
    framework::DateTime d;
    d.SetYear(12);
    EXPECT_EQ(d.Year(), 2012);
    EXPECT_EQ(d.YearOfCentury(), 12);
    d.SetYear(0);
    EXPECT_EQ(d.Year(), 2000);
    d.SetYear(69);
    EXPECT_EQ(d.Year(), 2069);
    d.SetYear(70);
    EXPECT_EQ(d.Year(), 1970);
    d.SetYear(99);
    EXPECT_EQ(d.Year(), 1999);
    d.SetYear(2105);
    EXPECT_EQ(d.Year(), 2105);
    EXPECT_EQ(d.YearOfCentury(), 5);
}

// SetDate and SetTime build on the current value and refuse everything while it is invalid.
// SetDateTime and FromSeconds replace the whole value, so these are the calls that bring an
// invalid object back.
TEST_F(DateTimeTest, InvalidValueStaysInvalidForSetDateButNotSetDateTime) {
    framework::DateTime d;
    EXPECT_FALSE(d.SetDate(2100, 2, 29));
    EXPECT_EQ(d.DaysInMonth(), 0);
    EXPECT_FALSE(d.SetDate(2012, 1, 1)); // DaysInMonth is 0 while invalid
    EXPECT_FALSE(d.SetTime(12, 0, 0));
    EXPECT_TRUE(d.SetDateTime(2012, 1, 1, 12, 0, 0));
    EXPECT_TRUE(d.IsValid());
    EXPECT_TRUE(d.SetDate(2012, 2, 29));
    EXPECT_FALSE(d.SetTime(24, 0, 0));
    EXPECT_FALSE(d.SetTime(0, 60, 0));
    // The object is invalid again after the refused times; FromSeconds does not look at the old
    // state and makes it valid.
    EXPECT_TRUE(d.FromSeconds(1340892309u));
    EXPECT_EQ(d.Year(), 2012);
}

TEST_F(DateTimeTest, DaysInMonth) {
    struct Case {
        int y, m, days;
    };
    const Case cases[] = {{2012, 2, 29}, {2013, 2, 28}, {2100, 2, 28}, {2000, 2, 29},
                          {2012, 1, 31}, {2012, 4, 30}, {2012, 12, 31}};
    for (const Case& c : cases) {
        framework::DateTime d;
        ASSERT_TRUE(d.SetDate(c.y, c.m, 1));
        EXPECT_EQ(d.DaysInMonth(), c.days) << c.y << "-" << c.m;
    }
    // While editing, a date may be impossible for a moment, as when the year changes before the
    // day. Editing mode therefore lets DaysInMonth answer from year and month alone: 28 for
    // February 2100 instead of 0.
    framework::DateTime editing;
    editing.SetDate(2100, 2, 29); // now invalid
    EXPECT_EQ(editing.DaysInMonth(), 0);
    editing.SetEditing(true);
    EXPECT_EQ(editing.DaysInMonth(), 28);
    // SetFieldsRaw stores the fields as given, and the following Validate decides whether they
    // form a date. Leaving editing mode afterwards keeps that result.
    editing.SetFieldsRaw(2012, 2, 29, 0, 0, 0);
    EXPECT_TRUE(editing.Validate());
    editing.SetEditing(false);
    EXPECT_TRUE(editing.IsValid());
}

TEST_F(DateTimeTest, KnownSecondsAndWeekdays) {
    struct Case {
        int y, mo, d, h, mi, s;
        uint32_t seconds;
        int weekday;
        int dayOfYear;
    };
    // The rows sit where leap days shift the count. 2000-02-29 and 2100-03-01 are both day 60, as
    // 31 + 29 and 31 + 28 + 1. 1972-12-31 is day 366, and 86400 seconds later 1973 starts again at
    // day 1.
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0u, 5, 1},
        {2012, 6, 28, 14, 5, 9, 1340892309u, 5, 180},
        {2102, 1, 2, 0, 0, 0, 4165603200u, 2, 2},
        {2100, 3, 1, 0, 0, 0, 4107542400u, 2, 60},
        {2105, 12, 31, 23, 59, 59, 4291747199u, 5, 365},
        {2000, 2, 29, 12, 0, 0, 951825600u, 3, 60},
        {1972, 12, 31, 0, 0, 0, 94608000u, 1, 366},
        {1973, 1, 1, 0, 0, 0, 94694400u, 2, 1},
    };
    for (const Case& c : cases) {
        const framework::DateTime t = Make(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_TRUE(t.IsValid());
        EXPECT_EQ(t.Seconds(), c.seconds) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.Weekday(), c.weekday) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.DayOfYear(), c.dayOfYear) << c.y << "-" << c.mo << "-" << c.d;

        // The way back starts from a fresh object, so nothing computed by SetDateTime can hide an
        // error in FromSeconds.
        framework::DateTime back;
        EXPECT_TRUE(back.FromSeconds(c.seconds));
        EXPECT_EQ(back.Year(), c.y);
        EXPECT_EQ(back.Month(), c.mo);
        EXPECT_EQ(back.Day(), c.d);
        EXPECT_EQ(back.Hour(), c.h);
        EXPECT_EQ(back.Minute(), c.mi);
        EXPECT_EQ(back.Second(), c.s);
        EXPECT_EQ(back.Weekday(), c.weekday);
        EXPECT_EQ(back.DayOfYear(), c.dayOfYear);
        EXPECT_EQ(back.Seconds(), c.seconds);
    }
}

// The seconds of this date are 4165603200, above the largest signed 32-bit value, so a signed step
// in either direction would show here. The ASSERT matters: a refused date has 0 seconds and would
// be read back as 1970.
TEST_F(DateTimeTest, FromSecondsOf2102January2) {
    framework::DateTime d;
    ASSERT_TRUE(d.SetDate(2102, 1, 2));
    framework::DateTime back;
    EXPECT_TRUE(back.FromSeconds(d.Seconds()));
    EXPECT_EQ(back.Year(), 2102);
    EXPECT_EQ(back.Month(), 1);
    EXPECT_EQ(back.Day(), 2);
}

TEST_F(DateTimeTest, EveryDayOfTheRangeRoundTrips) {
    // 1970-01-01 to 2105-12-31, against an independent calendar.
    const long lastDay = 4291747199L / 86400;
    for (long day = 0; day <= lastDay; ++day) {
        // The time of day moves on by 7919 s, or 2:11:59, from one day to the next, so hours,
        // minutes and seconds vary along with the date. Even the last day stays within 4291747199
        // and fits 32 bits.
        const uint32_t s = static_cast<uint32_t>(day * 86400 + (day * 7919) % 86400);
        int y, m, d;
        CivilFromDays(day, y, m, d);
        framework::DateTime t;
        ASSERT_TRUE(t.FromSeconds(s)) << day;
        ASSERT_EQ(t.Year(), y) << day;
        ASSERT_EQ(t.Month(), m) << day;
        ASSERT_EQ(t.Day(), d) << day;
        // Day 0 was a Thursday: (0 + 4) % 7 + 1 = 5, in the numbering that starts with Sunday as
        // 1.
        ASSERT_EQ(t.Weekday(), static_cast<int>((day + 4) % 7) + 1) << day;
        ASSERT_EQ(t.Seconds(), s) << day;
        // Builds the same moment from its fields, which ties the two conversions together: equal
        // seconds and an equal day of the year.
        framework::DateTime u;
        ASSERT_TRUE(u.SetDateTime(y, m, d, t.Hour(), t.Minute(), t.Second()));
        ASSERT_EQ(u.Seconds(), s) << day;
        ASSERT_EQ(u.DayOfYear(), t.DayOfYear()) << day;
    }
}

// The limit is the end of 2105 and not the end of the 32-bit range: 4291747200 still fits, but is
// refused. Callers must check the result, since the object then reports 0 seconds.
TEST_F(DateTimeTest, SecondsBeyond2105AreInvalid) {
    framework::DateTime d;
    EXPECT_FALSE(d.FromSeconds(4291747200u)); // 2106-01-01
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(d.Seconds(), 0u);
    EXPECT_FALSE(d.FromSeconds(0xFFFFFFFFu));
}

TEST_F(DateTimeTest, DateTextStyles) {
    const framework::DateTime t = Make(2012, 6, 28, 14, 5, 9);
    struct Case {
        int style;
        const char* expected;
    };
    // Style numbers outside 0 to 5 fall back to the text of style 5. Style 3 shows the day of the
    // year instead of a date, here 180 for June 28.
    const Case cases[] = {
        {0, "06/28/12"},
        {1, "06/28/2012"},
        {2, "28-JUN-12"},
        {3, "180:14:05"},
        {4, "14:05"},
        {5, "28-JUN-12 14:05:09"},
        {-1, "28-JUN-12 14:05:09"},
        {99, "28-JUN-12 14:05:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.DateText(c.style).Str(), c.expected) << c.style;
    EXPECT_EQ(Make(2001, 1, 5, 0, 0, 0).DateText(2, 0x0800).Str(), "05-ENE-01");
    EXPECT_EQ(Make(2001, 1, 5, 0, 0, 0).DateText(2, 0x0801).Str(), "05-JAN-01");
}

TEST_F(DateTimeTest, FormatDateTimeDirectives) {
    const framework::DateTime t = Make(2012, 6, 28, 14, 5, 9);
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Unlike the general formatter, this one drops what it doesn't know and goes on: "[%q]" leaves
    // "[]", and an unfinished directive at the end vanishes. A '#' is accepted and changes nothing
    // for %H.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2012-06-28 14:05:09"},
        {"%I:%M %p", "02:05 PM"},
        {"%y%j", "12180"},
        {"%w %a %b", "4 THU JUN"},
        {"100%%", "100%"},
        {"%#H", "14"},
        {"[%q]", "[]"},
        {"abc%", "abc"},
        {"abc%#", "abc"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.FormatDateTime(c.pattern).Str(), c.expected) << c.pattern;
    EXPECT_EQ(t.FormatDateTime(nullptr).Length(), 0);

    // The 12-hour clock has no hour 0: half past midnight is 12 AM and noon is 12 PM, while 13:00
    // becomes 01.
    const framework::DateTime midnight = Make(2012, 1, 1, 0, 30, 0);
    EXPECT_EQ(midnight.FormatDateTime("%I %p %a").Str(), "12 AM SUN");
    EXPECT_EQ(Make(2012, 1, 1, 12, 0, 0).FormatDateTime("%I %p").Str(), "12 PM");
    EXPECT_EQ(Make(2012, 1, 1, 23, 0, 0).FormatDateTime("%I").Str(), "11");
    EXPECT_EQ(Make(2012, 1, 1, 13, 0, 0).FormatDateTime("%I").Str(), "01");
    EXPECT_EQ(Make(2012, 2, 6, 0, 0, 0).FormatDateTime("%a", 0x0800).Str(), "LUN");
}

TEST_F(DateTimeTest, NamesOfOutOfRangeFields) {
    framework::DateTime d;
    // Month 13 gets in because raw fields are not checked. MonthName goes by that field, whereas
    // the weekday name needs Validate to set the weekday to 0.
    d.SetFieldsRaw(2012, 13, 1, 0, 0, 0);
    EXPECT_EQ(d.MonthName().Str(), "INV");
    d.Validate(); // invalid: weekday 0
    EXPECT_EQ(d.WeekdayName().Str(), "INV");
    // With the table gone even a valid month reads "INVALID". That differs from "INV", which is a
    // text of the table for a field out of range.
    framework::InstallTextLookup(nullptr, nullptr);
    EXPECT_EQ(Make(2012, 6, 28, 0, 0, 0).MonthName().Str(), "INVALID");
}

TEST_F(DateTimeTest, SpanArithmetic) {
    const framework::DateTime a = Make(2012, 6, 28, 14, 5, 9);
    const framework::DateTime b = Make(2012, 6, 27, 13, 4, 8);
    const framework::TimeSpan span = a - b;
    // 90061 is 86400 + 3600 + 60 + 1. Days, Hours, Minutes and Seconds are the parts left over
    // after the larger units, not totals, so each is 1.
    EXPECT_EQ(span.TotalSeconds(), 90061u);
    EXPECT_EQ(span.Days(), 1u);
    EXPECT_EQ(span.Hours(), 1u);
    EXPECT_EQ(span.Minutes(), 1u);
    EXPECT_EQ(span.Seconds(), 1u);
    const framework::DateTime c = b + span;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.DateText(5).Str(), "28-JUN-12 14:05:09");
    // One second carries through minute, hour, day, month and year, because the sum is made in
    // seconds and the fields are worked out again.
    const framework::DateTime newYear = Make(2012, 12, 31, 23, 59, 59) + framework::TimeSpan(1);
    EXPECT_EQ(newYear.DateText(1).Str(), "01/01/2013");
}

TEST(DateTimeSpan, Construction) {
    const framework::TimeSpan zero;
    EXPECT_EQ(zero.TotalSeconds(), 0u);
    const framework::TimeSpan s(90061);
    EXPECT_EQ(s.Days(), 1u);
    EXPECT_EQ(s.Hours(), 1u);
    EXPECT_EQ(s.Minutes(), 1u);
    EXPECT_EQ(s.Seconds(), 1u);
    const framework::TimeSpan parts(2, 3, 4, 5);
    EXPECT_EQ(parts.TotalSeconds(), 2u * 86400 + 3 * 3600 + 4 * 60 + 5);
    // Parts may exceed their usual range. They are added up as seconds first, so 90 minutes become
    // 5400 s and are read back as 1 hour and 30 minutes.
    const framework::TimeSpan normalised(0, 0, 90, 0);
    EXPECT_EQ(normalised.TotalSeconds(), 5400u);
    EXPECT_EQ(normalised.Hours(), 1u);
    EXPECT_EQ(normalised.Minutes(), 30u);
}

// This reads the host's clock, so the exact value can't be known and only a lower bound for the
// year is checked. A host whose clock was never set fails here.
TEST_F(DateTimeTest, NowIsAValidLocalTime) {
    const framework::DateTime now = framework::DateTime::Now();
    EXPECT_TRUE(now.IsValid());
    EXPECT_GE(now.Year(), 2024);
}

// With no keyboard available the edit is refused, and the date must come out as it went in.
TEST_F(DateTimeTest, EditDateTimeNeedsTheKeyboard) {
    framework::DateTime d = Make(2012, 6, 28, 14, 5, 9);
    EXPECT_FALSE(d.EditDateTime(framework::EString("DATE"), true, true));
    EXPECT_EQ(d.Seconds(), 1340892309u);
}
