// DateTime: seconds since 1970-01-01 00:00:00 local time, valid
// 1970 to 2105, with its broken-down fields, text styles and formatter.
#include "framework/DateTime.h"

#include "framework/FrontPanel.h"

#include <algorithm>
#include <iterator>

#include "framework/Format.h"
#include "framework/TextLookup.h"
#include "ids/TextStrings.h"
#include "platform/Clock.h"

namespace framework {

namespace {

// Both tables describe a common year and are indexed by month - 1; the code that uses them
// accounts for 29 February.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr uint16_t kMonthTextIds[12] = {15074, 30597, 7405,  63323, 24856, 46422,
                                        59996, 53581, 45516, 10179, 52023, 55747};
constexpr uint16_t kWeekdayTextIds[7] = {48728, 51676, 11357, 11898, 16275, 15080, 60593};

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSecondsPerFourYears = 126230400; // 1461 days

// Days from 1970-01-01 to January 1st of `year` (1970 to 2105).
long BaseDays(int year) {
    if (year < 1973) return year * 365L - 719050L;
    const long b = year * 365L + (year - 1973) / 4 - 719049L;
    return year > 2100 ? b - 1 : b;
}

// Appends `value` with exactly `digits` digits, zero-padded, keeping the
// lowest digits.
void AppendDigits(EString& out, int value, int digits) {
    char text[8];
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.Append(text, digits);
}

} // namespace

DateTime::DateTime() = default;

bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

DateTime DateTime::Now() {
    int64_t s = platform::WallSeconds();
    // Clamping keeps a clock value outside 32 bits from wrapping round to an unrelated date.
    if (s < 0) s = 0;
    if (s > 0xFFFFFFFFLL) s = 0xFFFFFFFFLL;
    DateTime d; // a fresh valid value
    d.FromSeconds(static_cast<uint32_t>(s));
    return d;
}

int DateTime::DaysInMonth() const {
    // Outside editing, an invalid value has no month length, so Validate rejects every day.
    // SetDate and SetTime therefore cannot make it valid again, while SetDateTime and FromSeconds
    // can, because they turn editing on first.
    if (!valid_ && !editing_) return 0;
    if (month_ < 1 || month_ > 12) return 0;
    if (month_ == 2 && IsLeapYear(year_)) return 29;
    return kDaysOfMonth[month_ - 1];
}

bool DateTime::Validate() {
    const bool ok = year_ >= 1970 && year_ <= 2105 && month_ >= 1 && month_ <= 12 && day_ >= 1 &&
                    day_ <= DaysInMonth() && hour_ >= 0 && hour_ <= 23 && minute_ >= 0 &&
                    minute_ <= 59 && second_ >= 0 && second_ <= 59;
    if (!ok) {
        seconds_ = 0;
        weekday_ = 0;
        dayOfYear_ = 0;
        valid_ = false;
        return false;
    }
    dayOfYear_ = kDaysBeforeMonth[month_ - 1] + day_ + ((month_ > 2 && IsLeapYear(year_)) ? 1 : 0);
    const long days = BaseDays(year_) + dayOfYear_ - 1;
    weekday_ = static_cast<int>((days + 4) % 7) + 1;
    seconds_ = static_cast<uint32_t>(
        ((static_cast<uint64_t>(days) * 24 + hour_) * 60 + minute_) * 60 + second_);
    valid_ = true;
    return true;
}

// Two-digit years are expanded around 70: 69 becomes 2069 and 70 becomes 1970. Other values are
// kept. The seconds and the valid flag stay stale until Validate runs.
void DateTime::SetYear(int year) {
    if (year >= 0 && year <= 69)
        year += 2000;
    else if (year >= 70 && year <= 99)
        year += 1900;
    year_ = year;
    yearOfCentury_ = ((year % 100) + 100) % 100;
}

// The new date is checked together with the stored time, so a bad hour also makes this return
// false.
bool DateTime::SetDate(int year, int month, int day) {
    SetYear(year);
    month_ = month;
    day_ = day;
    return Validate();
}

bool DateTime::SetTime(int hour, int minute, int second) {
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    return Validate();
}

bool DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetYear(year);
    month_ = month;
    day_ = day;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    const bool wasEditing = editing_;
    // Lets DaysInMonth answer although the previous value may have been invalid; the caller's
    // editing state is put back afterwards.
    editing_ = true;
    const bool ok = Validate();
    editing_ = wasEditing;
    return ok;
}

bool DateTime::FromSeconds(uint32_t s) {
    const uint32_t inDay = s % kSecondsPerDay;
    hour_ = static_cast<int>(inDay / 3600);
    minute_ = static_cast<int>(inDay / 60 % 60);
    second_ = static_cast<int>(inDay % 60);
    weekday_ = static_cast<int>((s / kSecondsPerDay + 4) % 7) + 1;

    // Each period is 1461 days starting at 1970, 1974 and so on, which leaves the loop below only
    // a few years to walk. For day 11016, period 7 starts at 1998 with 789 days left; taking off
    // 1998 and 1999 leaves 59, which is 29 February 2000.
    const uint32_t period = s / kSecondsPerFourYears;
    int year = 1970 + 4 * static_cast<int>(period);
    uint32_t rem = (s / kSecondsPerDay) % 1461;
    // Period 32 covers 2098 to 2101 and has only 1460 real days, so its last day is already 1
    // January 2102. Period 33 therefore starts on 2 January 2102.
    if (period > 32) rem += 1; // 2100 has no 29 February
    for (;;) {
        const uint32_t len = IsLeapYear(year) ? 366 : 365;
        if (rem < len) break;
        rem -= len;
        ++year;
    }
    SetYear(year);
    dayOfYear_ = static_cast<int>(rem) + 1;
    const bool leap = IsLeapYear(year);
    // 29 February has no place in the common-year table, so it is handled apart.
    if (rem == 59 && leap) {
        month_ = 2;
        day_ = 29;
    } else {
        // `n` is the 1-based day of a common year; past 29 February in a leap year the extra day
        // is taken out. Day index 60 of a leap year gives n = 60, which is 1 March.
        const int n = static_cast<int>(rem) + ((leap && rem > 59) ? 0 : 1);
        int m = 0;
        while (m < 11 && kDaysBeforeMonth[m + 1] < n)
            ++m;
        month_ = m + 1;
        day_ = n - kDaysBeforeMonth[m];
    }
    const bool wasEditing = editing_;
    // Validate recomputes the weekday and day of year from the fields and sets the seconds and the
    // valid flag. It fails for counts that fall in 2106.
    editing_ = true;
    const bool ok = Validate();
    editing_ = wasEditing;
    return ok;
}

// Stores the fields without expanding two-digit years or checking them. The derived values keep
// describing the old date until Validate is called.
void DateTime::SetFieldsRaw(int year, int month, int day, int hour, int minute, int second) {
    year_ = year;
    yearOfCentury_ = ((year % 100) + 100) % 100;
    month_ = month;
    day_ = day;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
}

EString DateTime::MonthName(uint32_t nameFlags) const {
    const uint16_t id =
        (month_ >= 1 && month_ <= 12) ? kMonthTextIds[month_ - 1] : ids::text::kInvalidMonth;
    return LookupText(id, nameFlags);
}

EString DateTime::WeekdayName(uint32_t nameFlags) const {
    const uint16_t id = (weekday_ >= 1 && weekday_ <= 7) ? kWeekdayTextIds[weekday_ - 1]
                                                         : ids::text::kInvalidWeekday;
    return LookupText(id, nameFlags);
}

EString DateTime::DateText(int style, uint32_t nameFlags) const {
    EString out;
    // No style checks validity. For 9 March 2024 14:05, style 0 gives 03/09/24 and style 3 gives
    // 069:14:05, with the day of the year first.
    switch (style) {
    case 0:
        Format(out, "%02d/%02d/%02d", month_, day_, yearOfCentury_);
        break;
    case 1:
        Format(out, "%02d/%02d/%04d", month_, day_, year_);
        break;
    case 2:
        Format(out, "%02d-%S-%02d", day_, MonthName(nameFlags), yearOfCentury_);
        break;
    case 3:
        Format(out, "%03d:%02d:%02d", dayOfYear_, hour_, minute_);
        break;
    case 4:
        Format(out, "%02d:%02d", hour_, minute_);
        break;
    default:
        Format(out, "%02d-%S-%02d %02d:%02d:%02d", day_, MonthName(nameFlags), yearOfCentury_,
               hour_, minute_, second_);
        break;
    }
    return out;
}

EString DateTime::FormatDateTime(const char* pattern, uint32_t nameFlags) const {
    EString out;
    if (pattern == nullptr) return out;
    for (const char* p = pattern; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '#') ++p;
        if (*p == 0) break; // a '%' at the end ends the output
        switch (*p) {
        case '%':
            out += '%';
            break;
        case 'H':
            AppendDigits(out, hour_, 2);
            break;
        case 'I': {
            int h = hour_ % 12;
            if (h == 0) h = 12;
            AppendDigits(out, h, 2);
            break;
        }
        case 'M':
            AppendDigits(out, minute_, 2);
            break;
        case 'S':
            AppendDigits(out, second_, 2);
            break;
        case 'Y':
            AppendDigits(out, year_, 4);
            break;
        case 'y':
            AppendDigits(out, yearOfCentury_, 2);
            break;
        case 'm':
            AppendDigits(out, month_, 2);
            break;
        case 'd':
            AppendDigits(out, day_, 2);
            break;
        case 'j':
            AppendDigits(out, dayOfYear_, 3);
            break;
        case 'w':
            AppendDigits(out, weekday_ - 1, 1);
            break;
        case 'a':
            out += WeekdayName(nameFlags);
            break;
        case 'b':
            out += MonthName(nameFlags);
            break;
        case 'p':
            out += LookupText(hour_ < 12 ? ids::text::kAm : ids::text::kPm, nameFlags);
            break;
        default:
            break; // unknown letters output nothing
        }
    }
    return out;
}

TimeSpan DateTime::operator-(const DateTime& other) const {
    // An invalid operand counts as 0 seconds, because Validate clears its count.
    return TimeSpan(seconds_ - other.seconds_);
}

DateTime DateTime::operator+(const TimeSpan& span) const {
    DateTime r;
    // Going through FromSeconds rebuilds every calendar field, so carries into the next day, month
    // or year need no code here.
    r.FromSeconds(seconds_ + span.TotalSeconds());
    return r;
}

namespace {

constexpr int kEditWaitMs = 1000;

EString Digit(int v) {
    return EString(static_cast<char>('0' + v % 10));
}

int YearFromCentury(int yoc) {
    // Uses the same split at 70 as SetYear; the editor needs it because SetFieldsRaw takes the
    // year as given.
    return yoc < 70 ? 2000 + yoc : 1900 + yoc;
}

bool InBounds(const DateTime& v, const DateTime* earliest, const DateTime* latest) {
    // Must come first: an invalid value holds 0 seconds and would pass a check that has only a
    // latest bound. Both bounds are inclusive, and a null one is open.
    if (!v.IsValid()) return false;
    if (earliest && v.Seconds() < earliest->Seconds()) return false;
    return !(latest && v.Seconds() > latest->Seconds());
}

} // namespace

// One soft-key editor pass over the date or the time: each key steps one
// field, ENTR accepts a valid value within the bounds, EXIT restores.
bool DateTime::EditFields(panel::Services& p, const EString& prompt, bool date,
                          const DateTime* earliest, const DateTime* latest) {
    const DateTime start = *this;
    bool changed = false;
    int y = year_, mo = month_, d = day_, h = hour_, mi = minute_;
    for (;;) {
        SetEditing(true);
        SetFieldsRaw(y, mo, d, h, mi, date ? second_ : 0);
        Validate();
        SetEditing(false);
        const int yoc = ((y % 100) + 100) % 100;
        if (date) {
            p.SetLabel(0, Digit(d / 10));
            p.SetLabel(1, Digit(d % 10));
            p.SetLabel(2, MonthName(0));
            p.SetLabel(3, Digit(yoc / 10));
            p.SetLabel(4, Digit(yoc % 10));
            p.ClearLabels(5, 5);
        } else {
            p.SetLabel(0, Digit(h / 10));
            p.SetLabel(1, Digit(h % 10));
            p.SetLabel(2, ":" + Digit(mi / 10));
            p.SetLabel(3, Digit(mi % 10));
            p.ClearLabels(4, 5);
        }
        InBounds(*this, earliest, latest) ? p.SetLabelText(panel::kEnterKey, ids::text::kEnter)
                                          : p.ClearLabels(panel::kEnterKey, panel::kEnterKey);
        p.SetLabelText(panel::kExitKey, ids::text::kExit);
        p.ShowLine(prompt + ":" + (IsValid() ? DateText(date ? 2 : 4) : EString("--")));
        const int key = p.WaitKey(kEditWaitMs);
        const int fields[] = {y, mo, d, h, mi};
        if (date && key == 0) d = (d / 10 + 1) % 4 * 10 + d % 10;
        if (date && key == 1) d = d / 10 * 10 + (d % 10 + 1) % 10;
        if (date && key == 2) mo = mo % 12 + 1;
        if (date && key == 3) y = YearFromCentury((yoc / 10 + 1) % 10 * 10 + yoc % 10);
        if (date && key == 4) y = YearFromCentury(yoc / 10 * 10 + (yoc % 10 + 1) % 10);
        if (!date && key == 0) h = (h / 10 + 1) % 3 * 10 + h % 10;
        if (!date && key == 1) h = h / 10 * 10 + (h % 10 + 1) % 10;
        if (!date && key == 2) mi = (mi / 10 + 1) % 6 * 10 + mi % 10;
        if (!date && key == 3) mi = mi / 10 * 10 + (mi % 10 + 1) % 10;
        const int now[] = {y, mo, d, h, mi};
        changed = changed || !std::equal(std::begin(fields), std::end(fields), std::begin(now));
        if (key == panel::kEnterKey && InBounds(*this, earliest, latest)) return true;
        if (key == panel::kExitKey || key == panel::kEnded) {
            *this = start;
            if (changed && key == panel::kExitKey) p.Beep();
            return false;
        }
    }
}

bool DateTime::EditDateTime(const EString& prompt, bool editDate, bool editTime,
                            const DateTime* earliest, const DateTime* latest) {
    panel::Services* p = panel::Get();
    if (!p || (!editDate && !editTime)) return false;
    if (!IsValid()) *this = DateTime();
    if (editDate && !EditFields(*p, prompt, true, earliest, latest)) return false;
    if (editTime && !EditFields(*p, prompt, false, earliest, latest)) return editDate;
    return true;
}

} // namespace framework
