// Date construction, text form and methods.
#include "kiv/script/natives/date/kiv_date.h"

#include <cstdlib>

#include "kiv/script/natives/common/kiv_native_args.h"
#include "kiv/script/natives/common/kiv_native_methods.h"
#include "kiv/script/natives/date/kiv_date_calendar.h"
#include "kiv/script/string/vy_string.h"

using namespace KivNative;

// The constructor starts from the host's current time, lays the given fields over the local record
// and derives UTC from the result. With year 2024 and -1 for the rest, the month, day and time
// stay those of the clock.
KivDate::KivDate(int32_t year, int32_t month, int32_t day, int32_t hours, int32_t minutes, int32_t seconds,
                 int32_t milliseconds)
    : KivObject(KivVFT_Date, 8) {
    if (gKivFuncs.pfnGetRealTimeClock != nullptr) {
        // The flag 1 asks for local time and 0 for UTC. Without the hook both records keep their
        // zero initial values and the offset becomes 0.
        gKivFuncs.pfnGetRealTimeClock(&mLocal, 1);
        gKivFuncs.pfnGetRealTimeClock(&mUtc, 0);
    }
    // The offset has to be taken while both records still hold the same moment. After the
    // overrides below, it would compare the requested date with the current UTC time.
    mnZoneOffset = KivCalendar::ZoneOffset(mLocal, mUtc);
    if (year != -1) mLocal.year = year;
    if (month != -1) mLocal.month = month;
    if (day != -1) mLocal.day = day;
    if (hours != -1) mLocal.hours = hours;
    if (minutes != -1) mLocal.minutes = minutes;
    if (seconds != -1) mLocal.seconds = seconds;
    if (milliseconds != -1) mLocal.milliseconds = milliseconds;
    // UTC still holds the clock's time here, so it is rebuilt from the finished local record.
    LocalChanged();
}

// The arguments are year, month (0-11), day, hours, minutes, seconds and milliseconds. An argument
// that converts to -1 acts like a missing one, because the constructor reads -1 as "keep the
// clock's value".
KivDate* KivDate::CreateFromArguments(int32_t count) {
    int32_t fields[7];
    for (int32_t i = 0; i < 7; ++i) fields[i] = ArgInteger(count, i, -1);
    return new KivDate(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
}

// With offset 2, local 01:00 on 1 March becomes hour -1, which Shift turns into 23:00 on the last
// day of February. UtcChanged passes the negated offset to go the other way.
void KivDate::LocalChanged() { mUtc = KivCalendar::Shift(mLocal, mnZoneOffset); }
void KivDate::UtcChanged() { mLocal = KivCalendar::Shift(mUtc, -mnZoneOffset); }

void KivDate::ToText(VyStringC& out) const {
    static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Setters store any field unchecked: names outside the tables print "???".
    const int32_t weekday = KivCalendar::DayOfWeek(mLocal.year, mLocal.month, mLocal.day);
    const char* dayName = weekday >= 0 && weekday < 7 ? kDays[weekday] : "???";
    const char* monthName = mLocal.month >= 0 && mLocal.month < 12 ? kMonths[mLocal.month] : "???";
    // The sign is printed apart from the padded absolute offset, and the minutes of the zone are a
    // literal 00: an offset of -5 gives "GMT-0500" and 2 gives "GMT+0200".
    out.Sprintf("%s %s %d %02d:%02d:%02d GMT%s%02d00 %d", dayName, monthName, mLocal.day, mLocal.hours,
                mLocal.minutes, mLocal.seconds, mnZoneOffset < 0 ? "-" : "+", std::abs(mnZoneOffset), mLocal.year);
}

KivValue* KivDate::GetMember(const VyStringC& name) { return KivDateNatives::GetMember(name); }

namespace {

// The natives take `this` as a plain KivValue, so the type is checked before the cast. Null or
// another type gives null, which the methods below answer with undefined.
KivDate* AsDate(KivValue* value) { return value != nullptr && value->isDate() ? static_cast<KivDate*>(value) : nullptr; }

enum class Side { kLocal, kUtc };
enum class Field { kDay, kWeekday, kYear, kHours, kMilliseconds, kMinutes, kMonth, kSeconds };

int32_t Read(const KivTimeRecord& r, Field field) {
    switch (field) {
        case Field::kDay: return r.day;
        // The weekday is not stored; it is worked out from the date on each read, and is -1 when
        // DayOfWeek cannot place the date.
        case Field::kWeekday: return KivCalendar::DayOfWeek(r.year, r.month, r.day);
        case Field::kYear: return r.year;
        case Field::kHours: return r.hours;
        case Field::kMilliseconds: return r.milliseconds;
        case Field::kMinutes: return r.minutes;
        case Field::kMonth: return r.month;
        case Field::kSeconds: return r.seconds;
    }
    return 0;
}

void Write(KivTimeRecord& r, Field field, int32_t value) {
    switch (field) {
        case Field::kDay: r.day = value; break;
        case Field::kYear: r.year = value; break;
        case Field::kHours: r.hours = value; break;
        case Field::kMilliseconds: r.milliseconds = value; break;
        case Field::kMinutes: r.minutes = value; break;
        case Field::kMonth: r.month = value; break;
        case Field::kSeconds: r.seconds = value; break;
        // A weekday follows from the date and cannot be set; the case is there to complete the
        // switch, and the method table has no setter for it.
        case Field::kWeekday: break;
    }
}

// Each pair of side and field gives a separate plain function with the callback signature, so its
// address can stand in the constant table below.
template <Side S, Field F>
KivValue* Getter(KivValue* self, int32_t) {
    KivDate* date = AsDate(self);
    if (date == nullptr) return Undefined();
    return NewInteger(Read(S == Side::kLocal ? date->Local() : date->Utc(), F));
}

// Writes one field of one record as given, then rebuilds the other record. With offset 2,
// setHours(30) leaves the local hour at 30, while UTC gets 28, carried to 04:00 on the next day. A
// call without arguments changes nothing and answers undefined; otherwise the result is 0.
template <Side S, Field F>
KivValue* Setter(KivValue* self, int32_t count) {
    KivDate* date = AsDate(self);
    if (date == nullptr || count == 0) return Undefined();
    KivTimeRecord& record = S == Side::kLocal ? date->Local() : date->Utc();
    Write(record, F, ArgInteger(count, 0, 0));
    // The year setters also take an optional month and day. The counts are tested so that a
    // missing one leaves its field alone instead of storing 0.
    if (F == Field::kYear) {
        if (count >= 2) record.month = ArgInteger(count, 1, 0);
        if (count >= 3) record.day = ArgInteger(count, 2, 0);
    }
    // The record just written must be the source of the rebuild; the opposite call would overwrite
    // the new value with the old one.
    if (S == Side::kLocal) {
        date->LocalChanged();
    } else {
        date->UtcChanged();
    }
    return NewInteger(0);
}

KivValue* GetTime(KivValue* self, int32_t) { return AsDate(self) != nullptr ? NewInteger(0) : Undefined(); }
KivValue* SetTime(KivValue* self, int32_t) { return AsDate(self) != nullptr ? NewInteger(0) : Undefined(); }

KivValue* GetTimezoneOffset(KivValue* self, int32_t) {
    KivDate* date = AsDate(self);
    return date != nullptr ? NewInteger(std::abs(date->GetZoneOffset()) * 60) : Undefined();
}

KivValue* GetYear(KivValue* self, int32_t) {
    KivDate* date = AsDate(self);
    // Years count from 1900: 2024 gives 124, and 1899 gives -1.
    return date != nullptr ? NewInteger(date->Local().year - 1900) : Undefined();
}

KivValue* ToString(KivValue* self, int32_t) {
    KivDate* date = AsDate(self);
    if (date == nullptr) return Undefined();
    VyStringC text;
    date->ToText(text);
    return NewString(text);
}

KivValue* Utc(KivValue*, int32_t) { return Undefined(); }

constexpr Side L = Side::kLocal;
constexpr Side U = Side::kUtc;

// An entry's position ties it to its slot in sFunctions. setFullYear and setYear share one
// callback but still get separate function objects.
constexpr KivNativeMethod kMethods[] = {
    {"getDate", Getter<L, Field::kDay>},
    {"getDay", Getter<L, Field::kWeekday>},
    {"getFullYear", Getter<L, Field::kYear>},
    {"getHours", Getter<L, Field::kHours>},
    {"getMilliseconds", Getter<L, Field::kMilliseconds>},
    {"getMinutes", Getter<L, Field::kMinutes>},
    {"getMonth", Getter<L, Field::kMonth>},
    {"getSeconds", Getter<L, Field::kSeconds>},
    {"getTime", GetTime},
    {"getTimezoneOffset", GetTimezoneOffset},
    {"getUTCDate", Getter<U, Field::kDay>},
    {"getUTCDay", Getter<U, Field::kWeekday>},
    {"getUTCFullYear", Getter<U, Field::kYear>},
    {"getUTCHours", Getter<U, Field::kHours>},
    {"getUTCMilliseconds", Getter<U, Field::kMilliseconds>},
    {"getUTCMinutes", Getter<U, Field::kMinutes>},
    {"getUTCMonth", Getter<U, Field::kMonth>},
    {"getUTCSeconds", Getter<U, Field::kSeconds>},
    {"getYear", GetYear},
    {"setDate", Setter<L, Field::kDay>},
    {"setFullYear", Setter<L, Field::kYear>},
    {"setHours", Setter<L, Field::kHours>},
    {"setMilliseconds", Setter<L, Field::kMilliseconds>},
    {"setMinutes", Setter<L, Field::kMinutes>},
    {"setMonth", Setter<L, Field::kMonth>},
    {"setSeconds", Setter<L, Field::kSeconds>},
    {"setTime", SetTime},
    {"setUTCDate", Setter<U, Field::kDay>},
    {"setUTCFullYear", Setter<U, Field::kYear>},
    {"setUTCHours", Setter<U, Field::kHours>},
    {"setUTCMilliseconds", Setter<U, Field::kMilliseconds>},
    {"setUTCMinutes", Setter<U, Field::kMinutes>},
    {"setUTCMonth", Setter<U, Field::kMonth>},
    {"setUTCSeconds", Setter<U, Field::kSeconds>},
    {"setYear", Setter<L, Field::kYear>},
    {"toString", ToString},
    {"UTC", Utc},
};
constexpr int32_t kCount = static_cast<int32_t>(sizeof kMethods / sizeof kMethods[0]);
static_assert(kCount == 37, "the Date class has 37 methods");
// The slots must start null, which is how the table knows that a function has not been made yet.
KivNativeFunction* sFunctions[kCount] = {};
KivNativeMethodTable sTable(kMethods, kCount, sFunctions);

}  // namespace

namespace KivDateNatives {

// An exact name gives its shared function object. A name that differs only in case is reported and
// still gives null, while an unknown name gives null without a report.
KivValue* GetMember(const VyStringC& name) {
    if (KivNativeFunction* function = sTable.Lookup(name)) return function;
    if (sTable.MatchesOnlyIgnoringCase(name)) KivReportIncorrectCase("KivDate", name);
    return nullptr;
}

// The cast is unchecked: the caller must already know that the value is a KivDate.
void TypeText(const KivValue* value, VyStringC& out) { static_cast<const KivDate*>(value)->ToText(out); }

// This empties the slots but leaves the table linked, so functions made later are still reached by
// ReleaseAll.
void ReleaseStatics() { sTable.Release(); }

}  // namespace KivDateNatives
