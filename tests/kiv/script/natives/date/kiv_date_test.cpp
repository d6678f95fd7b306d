// Date objects over a fixed host clock (UTC fixed by the test).
#include <vector>

#include "kiv/script/natives/date/kiv_date.h"
#include "kiv/script/natives/date/kiv_date_calendar.h"
#include "tests/kiv/script/natives/natives_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// The host clock: local and UTC records the test sets.
KivTimeRecord sLocal = {};
KivTimeRecord sUtc = {};
int32_t FixedClock(KivTimeRecord* record, int32_t local) {
    *record = local != 0 ? sLocal : sUtc;
    return 0;
}

KivTimeRecord Time(int32_t year, int32_t month, int32_t day, int32_t hours, int32_t minutes = 0, int32_t seconds = 0) {
    KivTimeRecord r = {};
    r.year = year;
    r.month = month;
    r.day = day;
    r.hours = hours;
    r.minutes = minutes;
    r.seconds = seconds;
    return r;
}

class DateTest : public NativesTest {
  protected:
    void SetSizes() override { KivSetValueTypeSize(KivVFT_Date, sizeof(KivDate)); }
    void SetUp() override {
        NativesTest::SetUp();
        sLocal = Time(2008, 0, 1, 9, 5, 3);
        sUtc = Time(2008, 0, 1, 8, 5, 3);
        gKivFuncs.pfnGetRealTimeClock = FixedClock;
        KivSetTypeTextFunction(KivVFT_Date, KivDateNatives::TypeText);
    }
    void TearDown() override {
        KivSetTypeTextFunction(KivVFT_Date, nullptr);
        NativesTest::TearDown();
    }
    KivDate* Date(int32_t year = -1, int32_t month = -1, int32_t day = -1, int32_t hours = -1) {
        return Hold(new KivDate(year, month, day, hours, -1, -1, -1));
    }
    int32_t Get(KivDate* date, const char* method) { return Call(date, method)->toInteger(); }
};

TEST_F(DateTest, TextFormOfTheCurrentTime) {
    KivDate* date = Date();
    EXPECT_EQ(date->GetZoneOffset(), 1);
    EXPECT_EQ(Text(Call(date, "toString")), "Tue Jan 1 09:05:03 GMT+0100 2008");
    EXPECT_EQ(Text(date), "Tue Jan 1 09:05:03 GMT+0100 2008");
    EXPECT_EQ(Get(date, "getTimezoneOffset"), 60);
    sLocal = Time(2008, 6, 1, 7);
    sUtc = Time(2008, 6, 1, 8);
    KivDate* west = Date();
    EXPECT_EQ(Get(west, "getTimezoneOffset"), 60);
    EXPECT_EQ(Text(west), "Tue Jly 1 07:00:00 GMT-0100 2008");
}

TEST_F(DateTest, ZoneOffsetAcrossMidnightUsesTheDays) {
    EXPECT_EQ(KivCalendar::ZoneOffset(Time(2008, 0, 2, 1), Time(2008, 0, 1, 23)), 2);
    EXPECT_EQ(KivCalendar::ZoneOffset(Time(2008, 0, 1, 23), Time(2008, 0, 2, 1)), -2);
    EXPECT_EQ(KivCalendar::ZoneOffset(Time(2008, 0, 1, 5), Time(2008, 0, 1, 5)), 0);
}

TEST_F(DateTest, ShiftCarriesOneDayAcrossMonthAndYearEnds) {
    struct Case {
        KivTimeRecord local;
        int32_t offset;
        KivTimeRecord utc;
    };
    const Case cases[] = {
        {Time(2008, 2, 1, 0, 30), 2, Time(2008, 1, 29, 22, 30)},
        {Time(2007, 2, 1, 0, 30), 2, Time(2007, 1, 28, 22, 30)},
        {Time(2008, 11, 31, 23, 30), -2, Time(2009, 0, 1, 1, 30)},
        {Time(2008, 3, 30, 23), -1, Time(2008, 4, 1, 0)},
        {Time(2008, 0, 1, 0), 1, Time(2007, 11, 31, 23)},
        {Time(2008, 0, 15, 30), 0, Time(2008, 0, 16, 6)},
    };
    for (const Case& c : cases) {
        const KivTimeRecord r = KivCalendar::Shift(c.local, c.offset);
        EXPECT_EQ(std::vector<int32_t>({r.year, r.month, r.day, r.hours, r.minutes}),
                  std::vector<int32_t>({c.utc.year, c.utc.month, c.utc.day, c.utc.hours, c.utc.minutes}))
            << c.local.year << "-" << c.local.month << "-" << c.local.day;
    }
}

TEST_F(DateTest, DayOfWeekByTheDoomsdayRule) {
    struct Case {
        int32_t year, month, day, weekday;
    };
    for (const Case& c : {Case{2008, 0, 1, 2}, Case{1776, 6, 4, 4}, Case{1500, 0, 1, 1}, Case{2000, 1, 29, 2},
                          Case{2026, 11, 16, 3}, Case{1900, 2, 1, 4}}) {
        EXPECT_EQ(KivCalendar::DayOfWeek(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month;
    }
    EXPECT_EQ(KivCalendar::DayOfWeek(2008, 12, 1), -1);
    EXPECT_EQ(KivCalendar::DayOfWeek(2008, -1, 1), -1);
}

TEST_F(DateTest, SettersStoreUncheckedAndRebuildTheOtherRecord) {
    KivDate* date = Date(2008, 0, 15, 10);
    EXPECT_EQ(Call(date, "setHours", {I(30)})->toInteger(), 0);
    EXPECT_EQ(Get(date, "getHours"), 30);
    EXPECT_EQ(Get(date, "getUTCHours"), 5);
    EXPECT_EQ(Get(date, "getUTCDate"), 16);
    EXPECT_TRUE(Call(date, "setHours")->isUndefined());
    EXPECT_EQ(Get(date, "getHours"), 30);

    Call(date, "setFullYear", {I(2010), I(5)});
    EXPECT_EQ(Get(date, "getFullYear"), 2010);
    EXPECT_EQ(Get(date, "getMonth"), 5);
    EXPECT_EQ(Get(date, "getDate"), 15);
    EXPECT_EQ(Get(date, "getYear"), 110);
    Call(date, "setYear", {I(108)});
    EXPECT_EQ(Get(date, "getFullYear"), 108);

    Call(date, "setUTCHours", {I(23)});
    Call(date, "setUTCDate", {I(31)});
    Call(date, "setUTCMonth", {I(11)});
    EXPECT_EQ(Get(date, "getHours"), 0);
    EXPECT_EQ(Get(date, "getMonth"), 0);
    EXPECT_EQ(Get(date, "getFullYear"), 109);
    EXPECT_EQ(Get(date, "getTime"), 0);
    EXPECT_EQ(Call(date, "setTime", {I(5)})->toInteger(), 0);
    EXPECT_TRUE(Call(date, "UTC")->isUndefined());
}

TEST_F(DateTest, OutOfRangeFieldsStillGiveAText) {
    expectNoReports = false;
    KivDate* date = Date(2008, 0, 1, 9);
    Call(date, "setMonth", {I(40)});
    EXPECT_EQ(Text(date).substr(0, 8), "??? ??? ");
}

TEST_F(DateTest, WrongCaseLookupYieldsNothing) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivDate* date = Date();
    EXPECT_EQ(date->GetMember(VyStringC("getdate")), nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("0"));
    EXPECT_FALSE(date->SetMember(VyStringC("x"), I(1)));
}

TEST_F(DateTest, AHostWithoutAClockLeavesZeroRecords) {
    gKivFuncs.pfnGetRealTimeClock = nullptr;
    KivDate* date = Date(2008);
    EXPECT_EQ(Get(date, "getFullYear"), 2008);
    EXPECT_EQ(Get(date, "getMonth"), 0);
    EXPECT_EQ(date->GetZoneOffset(), 0);
}

}  // namespace
