// Stored dates and times: seven numbers joined by "." (day, month, year,
// hour, minute, second, milliseconds), as the database library keeps them.
#pragma once

#include <mysql.h>

#include <string>

namespace pentavel {

// Parses a stored value for a column of type name "datetime", "date" or
// "time" (the parts that type does not use are read and ignored). False
// for anything but seven numbers in range.
bool ParseStoredTime(const std::string& text, const std::string& type, MYSQL_TIME& time);

}  // namespace pentavel
