// Time conversions and the test clock (run with TZ=Europe/Berlin).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/kernel/kernel.h"

namespace {

// The local-time cases are written for Central European time.
class BerlinZone : public testing::Environment {
 public:
  void SetUp() override { setenv("TZ", "Europe/Berlin", 1); }
};
const testing::Environment* const g_zone = testing::AddGlobalTestEnvironment(new BerlinZone);

SYSTEMTIME Make(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour, st.wMinute = minute;
  st.wSecond = second, st.wMilliseconds = ms;
  return st;
}

ULONGLONG Value(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

class TestClockTest : public testing::Test {
 protected:
  void TearDown() override { ClearTestClock(); }
};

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
  const SYSTEMTIME invalid[] = {Make(2006, 2, 29), Make(2006, 13, 1), Make(1600, 1, 1),
                                Make(2006, 1, 1, 24), Make(2004, 4, 31)};
  for (const SYSTEMTIME& st : invalid) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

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
  const SYSTEMTIME too_early = Make(1979, 12, 31);
  FILETIME ft;
  SystemTimeToFileTime(&too_early, &ft);
  WORD date;
  WORD time;
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
}

TEST_F(TestClockTest, FrozenClockDrivesEveryTimeCall) {
  SetTestClock(Make(2006, 3, 1, 8, 15, 0), TestClockMode::Frozen, 5000);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2006);
  EXPECT_EQ(st.wHour, 8);
  EXPECT_EQ(st.wDayOfWeek, 3);
  GetLocalTime(&st);
  EXPECT_EQ(st.wHour, 9);  // CET
  EXPECT_EQ(GetTickCount(), 5000u);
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

TEST_F(TestClockTest, RunningClockMovesOnAndClearReturnsToRealTime) {
  SetTestClock(Make(2004, 1, 1), TestClockMode::Running, 0);
  const DWORD before = GetTickCount();
  Sleep(30);
  EXPECT_GE(GetTickCount() - before, 30u);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2004);
  ClearTestClock();
  GetSystemTime(&st);
  EXPECT_GT(st.wYear, 2020);
}

}  // namespace
