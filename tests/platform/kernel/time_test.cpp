// Time conversions and the test clock (run with TZ=Europe/Berlin).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/kernel/kernel.h"

namespace {

// The local-time cases are written for Central European time.
class BerlinZone : public testing::Environment {
 public:
  // googletest calls this once before the first test runs, so the zone is in place for every test
  // that does not set its own.
  void SetUp() override { setenv("TZ", "Europe/Berlin", 1); }
};
// Registered during static initialisation, before main runs the tests. googletest takes ownership
// of the object, so it must not be deleted here.
const testing::Environment* const g_zone = testing::AddGlobalTestEnvironment(new BerlinZone);

// The day of the week stays 0 even where that is wrong. Converting to a FILETIME does not depend
// on it, and the tests compare it separately.
SYSTEMTIME Make(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour, st.wMinute = minute;
  st.wSecond = second, st.wMilliseconds = ms;
  return st;
}

// Joins the two halves into one count of 100 ns steps since 1601-01-01 UTC.
ULONGLONG Value(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

class TestClockTest : public testing::Test {
 protected:
  // The test clock applies to the whole process. Clearing it here also covers a test that stops
  // early at a failed ASSERT.
  void TearDown() override { ClearTestClock(); }
};

// One second is 10,000,000 steps, so the 15.25 seconds in the third row show up as the final
// 152500000. Days of the week count from Sunday as 0, and 1601-01-01 was a Monday, 1.
TEST(Time, SystemTimeFileTimeTable) {
  struct {
    SYSTEMTIME st;
    ULONGLONG value;
    WORD day_of_week;
  } cases[] = {
      {Make(1601, 1, 1), 0, 1},
      {Make(1970, 1, 1), 116444736000000000ULL, 4},
      {Make(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ULL, 2},
      {Make(2006, 12, 31, 23, 59, 59, 999), 128120831999990000ULL, 0},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ(Value(ft), c.value);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
  }
  // In turn: 29 February in a common year, month 13, a year before the FILETIME epoch, hour 24 and
  // 31 April. Such dates must be refused and not rolled over into the next month or day.
  const SYSTEMTIME invalid[] = {Make(2006, 2, 29), Make(2006, 13, 1), Make(1600, 1, 1),
                                Make(2006, 1, 1, 24), Make(2004, 4, 31)};
  for (const SYSTEMTIME& st : invalid) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// The offset comes from the date being converted, not from the day the test runs: 12:00 UTC is
// 13:00 in January and 14:00 in July. Converting back must give the same instant.
TEST(Time, LocalFileTimeFollowsTheZoneAndDaylightSaving) {
  struct {
    SYSTEMTIME utc;
    WORD local_hour;
  } cases[] = {{Make(2006, 1, 15, 12), 13}, {Make(2006, 7, 15, 12), 14}};
  for (const auto& c : cases) {
    FILETIME utc;
    FILETIME local;
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME st;
    FileTimeToSystemTime(&local, &st);
    EXPECT_EQ(st.wHour, c.local_hour);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&utc, &back), 0);
  }
}

// The date word holds day, month << 5 and (year - 1980) << 9, so 2006 is stored as 26. The time
// word holds seconds / 2, so 58 becomes 29. Odd seconds would not survive the way back, which is
// why the rows use even ones.
TEST(Time, DosDateTimeTable) {
  struct {
    SYSTEMTIME st;
    WORD date, time;
  } cases[] = {
      {Make(1980, 1, 1), 0x0021, 0x0000},
      {Make(2006, 12, 24, 18, 30, 58), static_cast<WORD>(24 | (12 << 5) | (26 << 9)),
       static_cast<WORD>(29 | (30 << 5) | (18 << 11))},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    SystemTimeToFileTime(&c.st, &ft);
    WORD date = 0;
    WORD time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    FILETIME back;
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    EXPECT_EQ(Value(back), Value(ft));
  }
  // The year field counts from 1980, so the day before that cannot be expressed.
  const SYSTEMTIME too_early = Make(1979, 12, 31);
  FILETIME ft;
  SystemTimeToFileTime(&too_early, &ft);
  WORD date;
  WORD time;
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
}

TEST_F(TestClockTest, FrozenClockDrivesEveryTimeCall) {
  // The start time is UTC, and 5000 is the first tick count.
  SetTestClock(Make(2006, 3, 1, 8, 15, 0), TestClockMode::Frozen, 5000);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2006);
  EXPECT_EQ(st.wHour, 8);
  EXPECT_EQ(st.wDayOfWeek, 3);
  GetLocalTime(&st);
  EXPECT_EQ(st.wHour, 9);  // CET
  EXPECT_EQ(GetTickCount(), 5000u);
  // Sleeping must not move a frozen clock; only AdvanceTestClock does, and it moves the date and
  // the tick count together.
  Sleep(20);
  EXPECT_EQ(GetTickCount(), 5000u);
  AdvanceTestClock(60 * 60 * 1000);
  GetSystemTime(&st);
  EXPECT_EQ(st.wHour, 9);
  EXPECT_EQ(GetTickCount(), 5000u + 3600000u);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  EXPECT_EQ(Value(ft), CurrentFileTimeValue());
  EXPECT_EQ(CurrentUnixTime(), 1141204500);  // 2006-03-01 09:15 UTC
}

// The zone is remembered between calls: it must still follow the change to
// summer time from one second to the next, and a TZ changed in between.
TEST_F(TestClockTest, LocalTimeFollowsDaylightSavingAndAChangedZone) {
  struct Step {
    const char* zone;
    SYSTEMTIME utc;
    WORD hour, minute, second;
  } steps[] = {
      // Berlin springs forward at 01:00 UTC on 2024-03-31: 01:59:59 CET,
      // then 03:00:00 CEST; and back at 01:00 UTC on 2024-10-27.
      {"Europe/Berlin", Make(2024, 3, 31, 0, 59, 59), 1, 59, 59},
      {"Europe/Berlin", Make(2024, 3, 31, 1, 0, 0), 3, 0, 0},
      {"Europe/Berlin", Make(2024, 10, 27, 0, 59, 59), 2, 59, 59},
      {"Europe/Berlin", Make(2024, 10, 27, 1, 0, 0), 2, 0, 0},
      // The same instant in other zones, each set just before the call.
      {"UTC", Make(2024, 10, 27, 1, 0, 0), 1, 0, 0},
      {"Asia/Tokyo", Make(2024, 10, 27, 1, 0, 0), 10, 0, 0},
      {"EST5EDT,M3.2.0,M11.1.0", Make(2024, 10, 27, 1, 0, 0), 21, 0, 0},
      {"Europe/Berlin", Make(2024, 10, 27, 1, 0, 0), 2, 0, 0},
  };
  // Zone and clock are both set before each call. In the rule string summer time lasts until the
  // first Sunday in November, so on 27 October the offset is still -4 hours and 01:00 UTC is 21:00
  // of the evening before.
  for (const Step& step : steps) {
    setenv("TZ", step.zone, 1);
    SetTestClock(step.utc);
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(local.wHour, step.hour) << step.zone;
    EXPECT_EQ(local.wMinute, step.minute) << step.zone;
    EXPECT_EQ(local.wSecond, step.second) << step.zone;
  }
  // Unset TZ reads the system's zone; setting it again is followed at once.
  unsetenv("TZ");
  SYSTEMTIME ignored;
  // The result depends on the machine, so it is not checked. The call is there so that the zone
  // without TZ has been used before TZ is set again.
  GetLocalTime(&ignored);
  setenv("TZ", "Asia/Tokyo", 1);
  SYSTEMTIME local;
  GetLocalTime(&local);
  // The clock still stands at 01:00 UTC from the last step, which is 10:00 in Tokyo.
  EXPECT_EQ(local.wHour, 10);
  // The frozen clock moving one second across the change.
  setenv("TZ", "Europe/Berlin", 1);
  SetTestClock(Make(2024, 3, 31, 0, 59, 59));
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 1);
  // Neither TZ nor the clock is set anew here, so a remembered offset has to be dropped just
  // because time moved on: 01:59:59 is followed by 03:00:00.
  AdvanceTestClock(1000);
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 3);
  EXPECT_EQ(local.wMinute, 0);
}

TEST_F(TestClockTest, RunningClockMovesOnAndClearReturnsToRealTime) {
  SetTestClock(Make(2004, 1, 1), TestClockMode::Running, 0);
  const DWORD before = GetTickCount();
  Sleep(30);
  // Only the difference is compared, and unsigned subtraction stays right even if the counter
  // wraps.
  EXPECT_GE(GetTickCount() - before, 30u);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2004);
  ClearTestClock();
  GetSystemTime(&st);
  // Relies on the machine's own clock being set to a year after 2020.
  EXPECT_GT(st.wYear, 2020);
}

}  // namespace
