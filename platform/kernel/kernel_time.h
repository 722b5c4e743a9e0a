// Time: system and local time, file times, the tick count, DOS date/time,
// and the settable test clock beneath all of them.
//
// FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC.
// Local time follows the process's time zone (TZ), with the offset that
// holds at the instant converted. GetTickCount and the wall-clock calls read
// the test clock while one is set, so tests never depend on today's date.
#pragma once

#include <time.h>

#include "platform/kernel/win_types.h"

// --- Test clock (a helper of this layer, not Win32) ---

enum class TestClockMode {
  Frozen,   // time stands still until AdvanceTestClock moves it
  Running,  // time runs on from the set instant at the real rate
};

// Makes every time call of this layer report `utc` (a valid SYSTEMTIME in
// UTC) from now on, frozen or running. GetTickCount starts at `tick_count`.
// Thread-safe; the clock is process-wide.
void SetTestClock(const SYSTEMTIME& utc, TestClockMode mode = TestClockMode::Frozen,
                  DWORD tick_count = 1000);

// Moves the test clock (time and tick count) on by `milliseconds`. No effect
// without a test clock.
void AdvanceTestClock(DWORD milliseconds);

// Returns to the real clock.
void ClearTestClock();

// The current UTC time as a FILETIME value, honouring the test clock.
ULONGLONG CurrentFileTimeValue();

// The current time as seconds since 1970 (what time() gives), honouring the
// test clock; for code that would otherwise call time().
time_t CurrentUnixTime();

// --- Win32 time ---

#define TIME_ZONE_ID_INVALID 0xFFFFFFFF

// The current UTC and local time.
void GetSystemTime(LPSYSTEMTIME out);
void GetLocalTime(LPSYSTEMTIME out);
void GetSystemTimeAsFileTime(LPFILETIME out);

// Milliseconds since the process started (a monotonic clock, or the test
// clock's tick count); wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Converts between SYSTEMTIME and FILETIME (same time base). The SYSTEMTIME
// must be valid (year 1601-30827, real day of month, ...; wDayOfWeek is
// ignored); FALSE with ERROR_INVALID_PARAMETER otherwise.
// FileTimeToSystemTime fills wDayOfWeek.
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME out);
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME out);

// UTC <-> local file times.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);

// -1, 0 or 1 as the first time is earlier, equal or later.
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// DOS date and time (date: day | month << 5 | (year - 1980) << 9;
// time: seconds / 2 | minute << 5 | hour << 11) of a file time taken as
// is (callers pass local file times), and back. FALSE with
// ERROR_INVALID_PARAMETER outside 1980-2107.
BOOL FileTimeToDosDateTime(const FILETIME* file_time, LPWORD dos_date, LPWORD dos_time);
BOOL DosDateTimeToFileTime(WORD dos_date, WORD dos_time, LPFILETIME out);

// Conversions of this layer between FILETIME values and Unix time.
ULONGLONG FileTimeValueFromUnix(const struct timespec& unix_time);
struct timespec UnixFromFileTimeValue(ULONGLONG file_time);
