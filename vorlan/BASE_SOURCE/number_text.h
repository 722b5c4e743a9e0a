// Number conversions independent of the process's C locale (the GUI
// toolkit and the tests set LC_NUMERIC from the environment). Internal to
// the foundation library.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace vorlan_number {

// vsnprintf in the "C" locale; the same result rules as vsnprintf.
int FormatInCLocaleV(char* buffer, size_t size, const char* format, va_list arguments);
int FormatInCLocale(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// strtold in the "C" locale: the leading number of the text, 0 when none.
long double ParseInCLocale(const char* text);

}  // namespace vorlan_number
