// Locale-independent number conversions: the "C" locale is switched in for
// the calling thread only, around each conversion.
#include "vorlan/BASE_SOURCE/number_text.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

namespace vorlan_number {
namespace {

// Created on the first call and then shared by all threads for the life of the process.
locale_t CLocale() {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// The destructor puts back the locale that uselocale returned, on every way out of the scope, so
// conversions can nest.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int FormatInCLocaleV(char* buffer, size_t size, const char* format, va_list arguments) {
  ScopedCLocale scope;
  return vsnprintf(buffer, size, format, arguments);
}

int FormatInCLocale(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = FormatInCLocaleV(buffer, size, format, arguments);
  va_end(arguments);
  return result;
}

long double ParseInCLocale(const char* text) {
  if (!text) return 0;
  ScopedCLocale scope;
  // Parsing stops at the first character that does not fit the number: "12.5 kg" gives 12.5, while
  // "12,5" gives 12 because the decimal separator is the point.
  return strtold(text, nullptr);
}

}  // namespace vorlan_number
