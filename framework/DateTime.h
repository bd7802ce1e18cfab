// DateTime: seconds since 1970-01-01 00:00:00 local time, valid 1970 to 2105,
// with its broken-down fields, fixed text styles and a pattern formatter.
#pragma once

#include "framework/EString.h"
#include "framework/TimeSpan.h"

#include <cstdint>

namespace framework {

namespace panel {
class Services;
}

class DateTime {
public:
    DateTime(); // 1970-01-01 00:00:00, a Thursday, valid

    static DateTime Now(); // the instrument's local wall clock
    static bool IsLeapYear(int year);

    bool SetDate(int year, int month, int day);
    bool SetTime(int hour, int minute, int second);
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    bool FromSeconds(uint32_t seconds);
    void SetYear(int year); // 0..69 -> 2000.., 70..99 -> 1970..
    bool Validate();

    int DaysInMonth() const;

    uint32_t Seconds() const { return seconds_; }
    int Year() const { return year_; }
    int YearOfCentury() const { return yearOfCentury_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    int Hour() const { return hour_; }
    int Minute() const { return minute_; }
    int Second() const { return second_; }
    int Weekday() const { return weekday_; }     // 1 = Sunday .. 7 = Saturday
    int DayOfYear() const { return dayOfYear_; } // 1 .. 366
    bool IsValid() const { return valid_; }

    // Styles 0..4 and the full style (any other value).
    EString DateText(int style, uint32_t nameFlags = 0) const;
    EString FormatDateTime(const char* pattern, uint32_t nameFlags = 0) const;
    EString MonthName(uint32_t nameFlags = 0) const;
    EString WeekdayName(uint32_t nameFlags = 0) const;

    TimeSpan operator-(const DateTime& other) const;
    DateTime operator+(const TimeSpan& span) const;
    bool operator==(const DateTime& o) const {
        return seconds_ == o.seconds_ && valid_ == o.valid_;
    }

    // Front-panel editor: the date, then the time (seconds 0); true when a
    // value was accepted.
    bool EditDateTime(const EString& prompt, bool editDate, bool editTime,
                      const DateTime* earliest = nullptr, const DateTime* latest = nullptr);

    // Direct field access for editors (sets the editing flag while stepping).
    void SetEditing(bool on) { editing_ = on; }
    void SetFieldsRaw(int year, int month, int day, int hour, int minute, int second);

private:
    bool EditFields(panel::Services& p, const EString& prompt, bool date, const DateTime* earliest,
                    const DateTime* latest);

    uint32_t seconds_ = 0;
    int year_ = 1970;
    int yearOfCentury_ = 70;
    int month_ = 1;
    int day_ = 1;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
    int weekday_ = 5;
    int dayOfYear_ = 1;
    bool valid_ = true;
    bool editing_ = false;
};

} // namespace framework
