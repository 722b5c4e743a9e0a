// Calendar functions, the birth-date parser and the age rules.
#include "tarvenko/date_routines.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "tarvenko/string_tokenizer.h"

namespace {

// The integer value of a digit text; clamped to INT_MAX, 0 when empty.
int IntegerValue(std::string_view text) {
  // Leading blanks are skipped; an empty or all-blank text gives 0.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  text.remove_prefix(at);
  bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) text.remove_prefix(1);
  long long value = 0;
  for (char c : text) {
    // Reading stops at the first other character, so "12a" gives 12 and "abc" gives 0.
    if (c < '0' || c > '9') break;
    // Once the value reaches INT_MAX further digits are ignored, so it stays near 2.1e10 at most
    // and cannot overflow the long long.
    if (value < INT_MAX) value = value * 10 + (c - '0');
  }
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 also gets 31, which is why ParseDateToTime corrects the month before
// asking.
int DaysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

bool ParseDateToTime(const char* text, char separator, std::time_t* time) {
  std::string_view rest = text ? text : "";
  size_t first = rest.find_first_not_of(' ');
  rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
  // For an empty text find_last_not_of gives npos, and npos + 1 is 0, so the result stays empty.
  rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
  for (char c : rest) {
    if (c != separator && (c < '0' || c > '9')) return false;
  }
  std::string trimmed(rest);
  c_StringTokenizer parts(trimmed.c_str(), separator, c_StringTokenizer::Trim::kTrimBlanks,
                          c_StringTokenizer::Runs::kEachSeparator);
  if (parts.Count() != 3) return false;
  // The year is read first because the length of February depends on it. 37 becomes 2037, 38
  // becomes 1938, and 100 stays 100.
  int year = IntegerValue(parts.Part(2));
  if (year < 38) {
    year += 2000;
  } else if (year < 100) {
    year += 1900;
  }
  int month = IntegerValue(parts.Part(1));
  if (month < 1 || month > 12) month = 1;
  int day = IntegerValue(parts.Part(0));
  // With year and month already settled, 31.02.2001 becomes 1 February 2001, while 29.02.2004 is
  // kept.
  if (day < 1 || day > DaysInMonth(year, month)) day = 1;
  if (year - 1900 > INT_MAX / 2) return false;
  std::tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = 0;
  std::time_t result = std::mktime(&local);
  if (result == static_cast<std::time_t>(-1)) return false;
  if (time) *time = result;
  return true;
}

// Parts after the third are ignored and no range is checked; on failure `*date` is left unchanged.
bool SplitBirthDate(const std::string& text, CalendarDate* date) {
  c_StringTokenizer parts(text.c_str(), '.', c_StringTokenizer::Trim::kTrimBlanks,
                          c_StringTokenizer::Runs::kCollapseRuns);
  if (parts.Count() < 3) return false;
  date->day = IntegerValue(parts.Part(0));
  date->month = IntegerValue(parts.Part(1));
  date->year = IntegerValue(parts.Part(2));
  return true;
}

// ParseDateToTime alone would take "1.1.50" as 1950, but SplitBirthDate keeps the year as 50, so
// the age rules would go wrong; the lower limit of 1000 refuses such years. The part count is
// taken again here because this split collapses runs, as SplitBirthDate does.
bool IsAcceptedBirthDate(const std::string& text) {
  if (!ParseDateToTime(text.c_str(), '.', nullptr)) return false;
  c_StringTokenizer parts(text.c_str(), '.', c_StringTokenizer::Trim::kTrimBlanks,
                          c_StringTokenizer::Runs::kCollapseRuns);
  return parts.Count() == 3 && IntegerValue(parts.Part(2)) >= 1000;
}

int CompletedYears(const CalendarDate& birth, const CalendarDate& today) {
  int years = today.year - birth.year;
  // Born on 15.6.1950, a person is 54 on 14.6.2005 (55 less 1) and 55 the day after.
  if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --years;
  return years;
}

int AgeReliefYear(const CalendarDate& birth) {
  // Born on 1.1.1942 gives 2006, born on 2.1.1942 gives 2007, so one day decides whether
  // HasAgeRelief holds for 2006.
  if (birth.day == 1 && birth.month == 1) return birth.year + 64;
  return birth.year + 65;
}

bool HasAgeRelief(const CalendarDate& birth, int tax_year) {
  return AgeReliefYear(birth) <= tax_year;
}
