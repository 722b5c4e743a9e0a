// Clock, test clock and time conversions.
#include "platform/kernel/kernel_time.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/kernel/error.h"

namespace {

// Supplies the current time, tick counts and conversions between FILETIME, SYSTEMTIME, Unix and
// DOS forms. Most conversions pass through one 64-bit count of 100-nanosecond ticks, split into
// calendar fields only at the edges. The clock calls read the test clock while it is active and
// the system clocks otherwise. Local conversions add or subtract a zone offset taken from a small
// cache. The test clock and the zone cache each have their own mutex.
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
// 134774 days lie between 1601-01-01 and 1970-01-01; times 86400 seconds and 10000000 ticks they
// give this value.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;  // 1970-01-01

struct TestClock {
  std::mutex mutex;
  bool active = false;
  TestClockMode mode = TestClockMode::Frozen;
  // Together with tick_count this is the base value; a running clock adds the time since set_at on
  // each read, without storing it.
  ULONGLONG file_time = 0;  // at the set instant
  ULONGLONG tick_count = 0;
  std::chrono::steady_clock::time_point set_at;
};

// Never freed, so time calls made from static destructors still find a live mutex.
TestClock& Clock() {
  static TestClock* clock = new TestClock;
  return *clock;
}

// Lets time calls skip the mutex while no test clock is set. It is only a hint: readers check
// active again under the lock, since the clock may be cleared in between.
std::atomic<bool> g_test_clock_active{false};

const std::chrono::steady_clock::time_point g_process_start = std::chrono::steady_clock::now();

ULONGLONG FileTimeValue(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME MakeFileTime(ULONGLONG value) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFULL);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

// 2000 is a leap year, 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March, so that a leap day falls at the end of the year and shifts no later
  // month. January and February belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years as well, so the year within the 400-year era stays in 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from March 1 as 0; (153 * month + 2) / 5 yields the days before a month, for
  // example 31 for April. 1970-01-01 becomes era 4, year 369, day 306, which is day 719468 of the
  // count and so 0 after the final subtraction.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era: 146096 becomes 145999 and gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0. Day 306 gives month 10, which the lines below turn into January
  // 1 of the following year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}

// The month is tested before the day because DaysInMonth indexes its table with it. The upper year
// keeps the tick count below 2^63, so it also fits the signed arithmetic of the conversions.
bool ValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 &&
         st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 &&
         st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Does not check its input. The sum is signed because dates before 1970 have negative days.
ULONGLONG ToValue(const SYSTEMTIME& st) {
  const long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  const long long seconds = days * 86400LL + st.wHour * 3600LL + st.wMinute * 60LL + st.wSecond;
  return static_cast<ULONGLONG>(static_cast<long long>(kUnixEpochAsFileTime) +
                                seconds * static_cast<long long>(kTicksPerSecond) +
                                st.wMilliseconds * 10000LL);
}

SYSTEMTIME FromValue(ULONGLONG value) {
  const long long since_unix = static_cast<long long>(value) - static_cast<long long>(kUnixEpochAsFileTime);
  long long seconds = since_unix / static_cast<long long>(kTicksPerSecond);
  long long remainder = since_unix % static_cast<long long>(kTicksPerSecond);
  // Division truncates toward zero, so times before 1970 need a correction downwards. One tick
  // before the epoch gives 0 seconds and remainder -1, which becomes -1 seconds and 9999999 ticks;
  // the day split below then yields 23:59:59 on 1969-12-31.
  if (remainder < 0) remainder += kTicksPerSecond, --seconds;
  long long days = seconds / 86400;
  long long day_seconds = seconds % 86400;
  if (day_seconds < 0) day_seconds += 86400, --days;
  int y;
  unsigned m;
  unsigned d;
  CivilFromDays(days, y, m, d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // 11 is the 4 for Thursday plus 7, which keeps the sum positive for negative days: day -1 gives
  // 10 % 7 = 3, a Wednesday.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  st.wHour = static_cast<WORD>(day_seconds / 3600);
  st.wMinute = static_cast<WORD>((day_seconds / 60) % 60);
  st.wSecond = static_cast<WORD>(day_seconds % 60);
  st.wMilliseconds = static_cast<WORD>(remainder / 10000);
  return st;
}

// The local zone as last read. tzset() costs a system call each time when
// TZ is unset (the C library checks the zone file again), so the zone is
// read again only when TZ changes, and otherwise at most once a second,
// which follows a changed zone file. Between those reads the offsets of
// the last two instants asked for are remembered.
struct ZoneCache {
  std::mutex mutex;
  bool read = false;
  bool tzSet = false;  // TZ was set at the last read, to tz
  std::string tz;
  std::chrono::steady_clock::time_point readAt;
  struct Remembered {
    bool known = false;
    time_t when = 0;
    long offset = 0;
  } remembered[2];
  int next = 0;  // the slot the next offset goes to
};

ZoneCache& Zone() {
  static ZoneCache* zone = new ZoneCache;
  return *zone;
}

// Seconds east of UTC of the local zone at the given Unix time.
long LocalOffsetAt(time_t when) {
  ZoneCache& zone = Zone();
  std::lock_guard<std::mutex> lock(zone.mutex);
  const char* tz = getenv("TZ");
  const auto now = std::chrono::steady_clock::now();
  // An unset TZ and an empty one count as different settings, hence the separate flag beside the
  // text.
  const bool tzChanged = !zone.read || (tz != nullptr) != zone.tzSet || (tz != nullptr && zone.tz != tz);
  if (tzChanged || now - zone.readAt >= std::chrono::seconds(1)) {
    // localtime_r is not required to read TZ again by itself, so a changed zone has to be loaded
    // here. The remembered offsets belong to the old zone and are dropped below.
    tzset();
    zone.read = true;
    zone.tzSet = tz != nullptr;
    zone.tz = tz != nullptr ? tz : "";
    zone.readAt = now;
    for (ZoneCache::Remembered& slot : zone.remembered) slot.known = false;
  }
  for (const ZoneCache::Remembered& slot : zone.remembered) {
    if (slot.known && slot.when == when) return slot.offset;
  }
  struct tm local;
  // An instant that localtime_r cannot convert counts as UTC, and that result is remembered too.
  const long offset = localtime_r(&when, &local) ? local.tm_gmtoff : 0;
  zone.remembered[zone.next] = {true, when, offset};
  // Alternates between slots 0 and 1. LocalFileTimeToFileTime asks for up to two instants, so
  // converting the same time again can be served from both slots.
  zone.next ^= 1;
  return offset;
}

ULONGLONG RealFileTimeValue() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeValueFromUnix(now);
}

ULONGLONG RealTickCount() {
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - g_process_start)
                                    .count());
}

// Elapsed time of a running test clock since it was set.
ULONGLONG RunningMilliseconds(const TestClock& clock) {
  // A frozen clock has no elapsed time, so callers can add the result in either mode.
  if (clock.mode != TestClockMode::Running) return 0;
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - clock.set_at)
                                    .count());
}

}  // namespace

// Fractions of a tick are cut off: 250 nanoseconds count as 2 ticks.
ULONGLONG FileTimeValueFromUnix(const struct timespec& unix_time) {
  return static_cast<ULONGLONG>(static_cast<long long>(kUnixEpochAsFileTime) +
                                static_cast<long long>(unix_time.tv_sec) * static_cast<long long>(kTicksPerSecond) +
                                unix_time.tv_nsec / 100);
}

struct timespec UnixFromFileTimeValue(ULONGLONG file_time) {
  const long long since_unix = static_cast<long long>(file_time) - static_cast<long long>(kUnixEpochAsFileTime);
  long long seconds = since_unix / static_cast<long long>(kTicksPerSecond);
  long long remainder = since_unix % static_cast<long long>(kTicksPerSecond);
  // Borrows a second for times before 1970, because tv_nsec must lie between 0 and 999999999.
  if (remainder < 0) remainder += kTicksPerSecond, --seconds;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(remainder * 100);
  return ts;
}

void SetTestClock(const SYSTEMTIME& utc, TestClockMode mode, DWORD tick_count) {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  clock.active = true;
  clock.mode = mode;
  clock.file_time = ToValue(utc);
  clock.tick_count = tick_count;
  clock.set_at = std::chrono::steady_clock::now();
  g_test_clock_active = true;
}

void AdvanceTestClock(DWORD milliseconds) {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  if (!clock.active) return;
  // Moves the base and leaves set_at alone, so a running clock keeps the time already elapsed and
  // gains the extra milliseconds on top.
  clock.file_time += static_cast<ULONGLONG>(milliseconds) * 10000ULL;
  clock.tick_count += milliseconds;
}

void ClearTestClock() {
  TestClock& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  clock.active = false;
  g_test_clock_active = false;
}

ULONGLONG CurrentFileTimeValue() {
  if (g_test_clock_active) {
    TestClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    if (clock.active) return clock.file_time + RunningMilliseconds(clock) * 10000ULL;
  }
  return RealFileTimeValue();
}

time_t CurrentUnixTime() { return UnixFromFileTimeValue(CurrentFileTimeValue()).tv_sec; }

void GetSystemTimeAsFileTime(LPFILETIME out) {
  if (out) *out = MakeFileTime(CurrentFileTimeValue());
}

void GetSystemTime(LPSYSTEMTIME out) {
  if (out) *out = FromValue(CurrentFileTimeValue());
}

void GetLocalTime(LPSYSTEMTIME out) {
  if (!out) return;
  // Reads the clock once and converts that instant, so all fields of the result belong to the same
  // moment.
  const FILETIME utc = MakeFileTime(CurrentFileTimeValue());
  FILETIME local;
  FileTimeToLocalFileTime(&utc, &local);
  *out = FromValue(FileTimeValue(local));
}

ULONGLONG GetTickCount64() {
  if (g_test_clock_active) {
    TestClock& clock = Clock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    if (clock.active) return clock.tick_count + RunningMilliseconds(clock);
  }
  return RealTickCount();
}

// Keeps the low 32 bits. Differences taken as DWORD stay right across one wrap: 0x10 - 0xFFFFFFF0
// is 32.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME out) {
  if (!system_time || !out || !ValidSystemTime(*system_time)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = MakeFileTime(ToValue(*system_time));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME out) {
  // Values with the top bit set would turn negative in the signed arithmetic of FromValue.
  if (!file_time || !out || (file_time->dwHighDateTime & 0x80000000U)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = FromValue(FileTimeValue(*file_time));
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
  if (!utc || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG value = FileTimeValue(*utc);
  // The offset is looked up for the UTC instant itself, so summer time is applied by that date and
  // not by today's. A negative offset works through unsigned wraparound in the addition. The input
  // is read before the output is written, so both pointers may name the same FILETIME.
  const long offset = LocalOffsetAt(UnixFromFileTimeValue(value).tv_sec);
  *local = MakeFileTime(value + static_cast<ULONGLONG>(static_cast<long long>(offset) *
                                                       static_cast<long long>(kTicksPerSecond)));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
  if (!local || !utc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG value = FileTimeValue(*local);
  // The offset of the zone at the local instant: first guess with the
  // offset at the same value read as UTC, then correct once.
  const time_t as_utc = UnixFromFileTimeValue(value).tv_sec;
  long offset = LocalOffsetAt(as_utc);
  // The second lookup matters near a clock change. On the spring change day in Central Europe,
  // 01:30 local read as UTC already has +2 hours; going back by that gives 23:30 UTC, where +1
  // hour holds, and the result is the correct 00:30 UTC.
  offset = LocalOffsetAt(as_utc - offset);
  *utc = MakeFileTime(value - static_cast<ULONGLONG>(static_cast<long long>(offset) *
                                                     static_cast<long long>(kTicksPerSecond)));
  return TRUE;
}

// Neither pointer may be null. The halves are joined first, so the comparison is one unsigned
// 64-bit one.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const ULONGLONG a = FileTimeValue(*first);
  const ULONGLONG b = FileTimeValue(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL FileTimeToDosDateTime(const FILETIME* file_time, LPWORD dos_date, LPWORD dos_time) {
  SYSTEMTIME st;
  // Seven bits hold the year, 0 to 127 from 1980, which sets the upper limit of 2107.
  if (!file_time || !FileTimeToSystemTime(file_time, &st) || st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Either output may be null to ask for just the other. 2024-05-17 packs as 17 + 5 * 32 + 44 *
  // 512 = 22705.
  if (dos_date) *dos_date = static_cast<WORD>(st.wDay | (st.wMonth << 5) | ((st.wYear - 1980) << 9));
  // Five bits hold the seconds in steps of two, so odd seconds round down: 31 is stored as 15 and
  // reads back as 30.
  if (dos_time) *dos_time = static_cast<WORD>((st.wSecond / 2) | (st.wMinute << 5) | (st.wHour << 11));
  return TRUE;
}

BOOL DosDateTimeToFileTime(WORD dos_date, WORD dos_time, LPFILETIME out) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(1980 + (dos_date >> 9));
  st.wMonth = static_cast<WORD>((dos_date >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(dos_date & 0x1F);
  st.wHour = static_cast<WORD>(dos_time >> 11);
  st.wMinute = static_cast<WORD>((dos_time >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((dos_time & 0x1F) * 2);
  // Field values that form no real date or time are refused here: a dos_date of 0 has month 0, and
  // a seconds field of 30 would mean 60.
  return SystemTimeToFileTime(&st, out);
}
