// The stored form of dates and times as the client library's MYSQL_TIME.
#include "pentavel/stored_time.h"

#include <cstring>

namespace pentavel {

// Turns seven dot-separated numbers into a MYSQL_TIME in two passes: a strict scan into parts,
// then range checks on the parts the column type uses. A malformed text fails in the scan and
// leaves time untouched; a range error comes after time has been zeroed and perhaps partly filled.
// For "datetime", "24.12.2023.18.30.5.250" gives day 24, month 12, year 2023, 18:30:05 and
// second_part 250000.
bool ParseStoredTime(const std::string& text, const std::string& type, MYSQL_TIME& time) {
  long parts[7];
  size_t position = 0;
  for (int i = 0; i < 7; ++i) {
    if (position >= text.size() || text[position] < '0' || text[position] > '9') return false;
    long number = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
      number = number * 10 + (text[position] - '0');
      // Checked after each digit, so a long run of digits stops here before long can overflow.
      if (number > 99999) return false;
      ++position;
    }
    parts[i] = number;
    if (i < 6) {
      if (position >= text.size() || text[position] != '.') return false;
      ++position;
    }
  }
  if (position != text.size()) return false;
  std::memset(&time, 0, sizeof time);
  const bool hasDate = type != "time";
  const bool hasTime = type != "date";
  if (hasDate) {
    if (parts[0] < 1 || parts[0] > 31 || parts[1] < 1 || parts[1] > 12 || parts[2] > 9999)
      return false;
    time.day = static_cast<unsigned>(parts[0]);
    time.month = static_cast<unsigned>(parts[1]);
    time.year = static_cast<unsigned>(parts[2]);
  }
  if (hasTime) {
    if (parts[3] > 23 || parts[4] > 59 || parts[5] > 59 || parts[6] > 999) return false;
    time.hour = static_cast<unsigned>(parts[3]);
    time.minute = static_cast<unsigned>(parts[4]);
    time.second = static_cast<unsigned>(parts[5]);
    // second_part counts microseconds, the stored text milliseconds.
    time.second_part = static_cast<unsigned long>(parts[6]) * 1000;
  }
  time.time_type = !hasTime   ? MYSQL_TIMESTAMP_DATE
                   : !hasDate ? MYSQL_TIMESTAMP_TIME
                              : MYSQL_TIMESTAMP_DATETIME;
  return true;
}

}  // namespace pentavel
