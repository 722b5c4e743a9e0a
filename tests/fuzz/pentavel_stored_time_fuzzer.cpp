// Stored date and time values and names as the MySQL access library takes
// them from its caller: a value parses to parts in range or is refused,
// and a quoted name reads back as exactly the name, with no backtick that
// could end it early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pentavel/connection.h"
#include "pentavel/stored_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* types[] = {"datetime", "date", "time", "name"};
  const std::string type = types[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (type == "name") {
    std::string quoted;
    if (!pentavel::QuoteIdentifier(text.c_str(), quoted)) return 0;
    if (quoted.size() < 2 || quoted.front() != '`' || quoted.back() != '`') std::abort();
    std::string back;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
      back += quoted[i];
      if (quoted[i] == '`') {
        if (quoted[i + 1] != '`' || i + 2 >= quoted.size()) std::abort();
        ++i;
      }
    }
    if (back != text.c_str()) std::abort();
    return 0;
  }
  MYSQL_TIME time;
  if (!pentavel::ParseStoredTime(text, type, time)) return 0;
  if (type != "time" && (time.day < 1 || time.day > 31 || time.month < 1 || time.month > 12 ||
                         time.year > 9999))
    std::abort();
  if (type != "date" && (time.hour > 23 || time.minute > 59 || time.second > 59 ||
                         time.second_part > 999000))
    std::abort();
  return 0;
}
