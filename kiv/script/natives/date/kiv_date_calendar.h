// The Date object's small calendar: whole-hour shifts between local time and
// UTC that carry by at most one day, month lengths, leap years and the day of
// the week by the doomsday rule. Fields are plain integers and are never
// normalised beyond the one-day carry.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_user_functions.h"

namespace KivCalendar {

bool IsLeapYear(int32_t year);
// Days of `month` (0-11); a month above 11 is reported and gives 31.
int32_t MonthLength(int32_t month, int32_t year);
// 0 = Sunday; -1 when the date falls outside the rule's tables.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day);
// `source` with its hours lowered by `offset`, carrying one day at most.
KivTimeRecord Shift(const KivTimeRecord& source, int32_t offset);
// Local minus UTC in whole hours, from the two records' days and hours.
int32_t ZoneOffset(const KivTimeRecord& local, const KivTimeRecord& utc);

}  // namespace KivCalendar
