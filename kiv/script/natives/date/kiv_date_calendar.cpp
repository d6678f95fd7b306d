// Calendar arithmetic of the Date object.
#include "kiv/script/natives/date/kiv_date_calendar.h"

#include "kiv/script/core/kiv_assert.h"

namespace KivCalendar {

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t MonthLength(int32_t month, int32_t year) {
    KIV_ASSERT_AS(month <= 11, "0");
    switch (month) {
        case 1:
            // Months count from 0, so 1 is February. The cases below are April, June, September
            // and November.
            return IsLeapYear(year) ? 29 : 28;
        case 3:
        case 5:
        case 8:
        case 10:
            return 30;
        default:
            return 31;
    }
}

// Worked example, 15 March 2024: the anchor for century 20 is 2 and yy is 24, so y = (24 + 2 + 6)
// % 7 = 4. March's doomsday is the 7th, so k = 8 % 7 = 1, and the result is 5, Friday.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day) {
    static constexpr int32_t kCenturyAnchors[4] = {3, 2, 0, 5};
    const int32_t century = year / 100;
    // The anchors repeat every four centuries starting at 19. The second form keeps the index in
    // 0-3 for earlier ones: century 18 gives (4 - 1) % 4 = 3.
    const int32_t index = century >= 19 ? (century - 19) % 4 : (4 - ((19 - century) % 4)) % 4;
    if (index < 0 || index > 3 || month < 0 || month > 11) return -1;
    const int32_t anchor = kCenturyAnchors[index];
    const bool leap = IsLeapYear(year);
    static constexpr int32_t kDoomsdays[12] = {31, 28, 7, 4, 9, 6, 11, 8, 5, 10, 7, 12};
    int32_t doomsday = kDoomsdays[month];
    // The leap day moves the reference date in January and February, to 32 and 29; later months
    // keep theirs.
    if (leap && month <= 1) ++doomsday;
    // An earlier day is moved forward by whole weeks so the remainder below is not negative: for 1
    // March, s = 7 + 7 - 6 = 8 and k = 1.
    const int32_t s = day >= doomsday ? day : doomsday + 7 - ((doomsday - day) % 7);
    const int32_t k = (s - doomsday) % 7;
    const int32_t yy = year - (year - year % 100);
    const int32_t y = (yy + anchor + yy / 4) % 7;
    const int32_t result = (k + y) % 7;
    return result >= 0 ? result : -1;
}

KivTimeRecord Shift(const KivTimeRecord& source, int32_t offset) {
    KivTimeRecord out = source;
    out.hours = source.hours - offset;
    if (out.hours > 23) {
        out.hours %= 24;
        if (++out.day > MonthLength(out.month, out.year)) {
            out.day = 1;
            if (++out.month > 11) {
                out.month = 0;
                ++out.year;
            }
        }
    } else if (out.hours < 0) {
        out.hours += 24;
        if (--out.day < 1) {
            // The month steps back before its length is read, since the new day is the last one of
            // the previous month.
            if (--out.month < 0) {
                out.month = 11;
                --out.year;
            }
            out.day = MonthLength(out.month, out.year);
        }
    }
    return out;
}

int32_t ZoneOffset(const KivTimeRecord& l, const KivTimeRecord& u) {
    if (l.day > u.day || (l.day == u.day && l.hours > u.hours)) {
        // Local 01:00 on the 2nd against UTC 23:00 on the 1st gives 24 - 23 + 1 = 2.
        return l.day > u.day ? 24 - u.hours + l.hours : l.hours - u.hours;
    }
    if (l.day < u.day || (l.day == u.day && l.hours < u.hours)) {
        return l.day < u.day ? l.hours - (u.hours + 24) : l.hours - u.hours;
    }
    return 0;
}

}  // namespace KivCalendar
