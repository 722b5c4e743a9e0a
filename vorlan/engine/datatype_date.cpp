// Dates of the data types: the stored seven-part form, the date parser, the
// display formatter and the conversions to and from SYSTEMTIME.
#include <cstdio>
#include <cstring>

#include "vorlan/engine/datatype.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/number_text.h"
#include "vorlan/engine/text_compare.h"

using dbengine::ParseInteger;
using dbengine::SplitText;

// Turns typed dates into sortable numbers and moves dates between SYSTEMTIME and a dot-separated
// text of seven numbers, day first and milliseconds last. The parser reads from the right, so the
// year comes first and the day last; "31.12.2024" becomes 20241231. SystemTimeToStoredText
// produces the text that FormatDateParts and StoredTextToSystemTime split again, so all three
// depend on the same part order.
int ParseDateText(const char* text, int* day, int* month, int* year, char* separator) {
  int parts[3] = {0, 0, 0};  // year, month, day
  const int limits[3] = {4, 2, 2};
  int part = 0;
  int digits = 0;
  int scale = 1;
  bool anyDigit = false;
  char lastSeparator = 0;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  for (size_t i = length; i > 0 && part < 3; --i) {
    const char c = text[i - 1];
    if (c >= '0' && c <= '9') {
      // A digit beyond the part's limit ends the whole scan and leaves the parts to its left at 0:
      // "1.2.12024" stops with month 0 and returns -1.
      if (digits == limits[part]) break;
      // Digits arrive lowest first, so scale carries the place value: for "12", 2 * 1 and then 1 *
      // 10.
      parts[part] += (c - '0') * scale;
      scale *= 10;
      ++digits;
      anyDigit = true;
    } else if (std::strchr(",./-;", c) != nullptr) {
      // Overwritten at each separator, so the caller gets the leftmost one the scan reached.
      lastSeparator = c;
      ++part;
      digits = 0;
      scale = 1;
    }
  }
  // The outputs are filled before the checks, so they hold whatever was read even when the result
  // is -1.
  if (year != nullptr) *year = parts[0];
  if (month != nullptr) *month = parts[1];
  if (day != nullptr) *day = parts[2];
  if (separator != nullptr) *separator = lastSeparator;
  if (!anyDigit) return -1;
  if (parts[2] < 1 || parts[2] > 31 || parts[1] < 1 || parts[1] > 12 || parts[0] > 9999) return -1;
  return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

int ParseDateValue(const char* text) {
  return ParseDateText(text, nullptr, nullptr, nullptr, nullptr);
}

bool FormatDateParts(const char* stored, const char* format, std::string& out) {
  out.clear();
  const std::vector<std::string> parts = SplitText(stored != nullptr ? stored : "", '.');
  auto value = [&parts](size_t index) {
    // Parts missing from a short text count as 0, so "5.3.2024" shows %H as 00.
    return index < parts.size() ? ParseInteger(parts[index].c_str()) : 0;
  };
  char number[16];
  for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
    } else if (p[1] == '\0') {
      // A lone % at the end of the format is dropped.
      break;
    } else {
      ++p;
      switch (*p) {
        case 'd':
          std::snprintf(number, sizeof number, "%02d", value(0));
          out += number;
          break;
        case 'm':
          std::snprintf(number, sizeof number, "%02d", value(1));
          out += number;
          break;
        case 'Y':
        case 'y':
          std::snprintf(number, sizeof number, "%d", value(2));
          out += number;
          break;
        case 'H':
          std::snprintf(number, sizeof number, "%02d", value(3));
          out += number;
          break;
        case 'M':
          std::snprintf(number, sizeof number, "%02d", value(4));
          out += number;
          break;
        case 'S':
          std::snprintf(number, sizeof number, "%02d", value(5));
          out += number;
          break;
        default:
          // An unknown letter stands for itself, which also makes %% print a single %.
          out += *p;
          break;
      }
    }
    // Checked after every step, so an overlong result stops early and leaves out empty.
    if (out.size() > kMaxDateText) {
      out.clear();
      return false;
    }
  }
  return true;
}

std::string SystemTimeToStoredText(const SYSTEMTIME& time) {
  char text[96];
  // Numbers are not padded, and wDayOfWeek is not stored: 5 March 2024, 14:07:09.080 gives
  // "5.3.2024.14.7.9.80".
  std::snprintf(text, sizeof text, "%d.%d.%d.%d.%d.%d.%d", time.wDay, time.wMonth, time.wYear,
                time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
  return text;
}

SYSTEMTIME StoredTextToSystemTime(const char* text) {
  const std::vector<std::string> parts = SplitText(text != nullptr ? text : "", '.');
  // Unlike the formatter, this needs exactly seven parts; any other count yields the current local
  // time.
  if (parts.size() != 7) return dbengine::EngineEnvironment().GetLocalTime();
  auto part = [&parts](size_t index) {
    return static_cast<WORD>(ParseInteger(parts[index].c_str()));
  };
  // Zeroed first, so wDayOfWeek, which the text lacks, stays 0.
  SYSTEMTIME time{};
  time.wDay = part(0);
  time.wMonth = part(1);
  time.wYear = part(2);
  time.wHour = part(3);
  time.wMinute = part(4);
  time.wSecond = part(5);
  time.wMilliseconds = part(6);
  return time;
}
