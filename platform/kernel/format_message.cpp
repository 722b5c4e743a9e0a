// FormatMessageA over the built-in message tables.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/error.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/message_text.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/system.h"
#include "platform/kernel/text.h"

namespace {

// Fetches argument `index` (1-based) formatted with a printf spec.
std::string Argument(int index, const std::string& spec, DWORD flags, va_list* arguments) {
  // Without a spec an insert is a string, so "%1" acts like "%1!s!". Any spec that does not end in
  // 's' takes the argument as a number.
  const bool is_string = spec.empty() || spec.back() == 's';
  const std::string format = "%" + (spec.empty() ? std::string("s") : spec);
  // snprintf cuts a longer insert, so one argument adds at most 511 characters.
  char text[512];
  if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
    const auto* array = reinterpret_cast<const DWORD_PTR*>(arguments);
    const DWORD_PTR value = array[index - 1];
    if (is_string) {
      std::snprintf(text, sizeof text, format.c_str(), reinterpret_cast<const char*>(value));
    } else {
      std::snprintf(text, sizeof text, format.c_str(), static_cast<unsigned long>(value));
    }
    return text;
  }
  // A va_list is read in order: skip the arguments before `index`.
  va_list copy;
  // Works on a copy so that the caller's list stays at its first argument. Inserts can then come
  // in any order or repeat, as in "%2 %1 %2".
  va_copy(copy, *arguments);
  for (int i = 1; i < index; ++i) (void)va_arg(copy, DWORD_PTR);
  if (is_string) {
    std::snprintf(text, sizeof text, format.c_str(), va_arg(copy, const char*));
  } else {
    std::snprintf(text, sizeof text, format.c_str(), va_arg(copy, unsigned long));
  }
  va_end(copy);
  return text;
}

// Returns false only when an insert has to be filled and there are no arguments. A lone '%' at the
// end of the pattern is kept as text.
bool Expand(const std::string& pattern, DWORD flags, va_list* arguments, std::string& out) {
  out.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    const char next = pattern[i + 1];
    if (next >= '1' && next <= '9') {
      // Reads at most two digits, so "%123" is insert 12 followed by the text "3". In "%1!d! left"
      // the spec is "d" and j ends up behind the second '!'. Without a closing '!' the first one
      // stays ordinary text.
      size_t j = i + 1;
      int index = 0;
      while (j < pattern.size() && j < i + 3 && pattern[j] >= '0' && pattern[j] <= '9') index = index * 10 + (pattern[j++] - '0');
      std::string spec;
      if (j < pattern.size() && pattern[j] == '!') {
        const size_t close = pattern.find('!', j + 1);
        if (close != std::string::npos) {
          spec = pattern.substr(j + 1, close - j - 1);
          j = close + 1;
        }
      }
      if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
        out.append(pattern, i, j - i);
      } else {
        if (!arguments) return false;
        out += Argument(index, spec, flags, arguments);
      }
      // The loop adds one again, so scanning goes on at j.
      i = j - 1;
      continue;
    }
    // With inserts ignored, the other escapes stay unexpanded as well: "%n" comes out as the two
    // characters '%' and 'n'.
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
      out += c;
      continue;
    }
    ++i;
    switch (next) {
      // "%0" ends the message at once; whatever follows it in the pattern is dropped.
      case '0': return true;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'n': out += "\r\n"; break;
      default: out += next; break;  // "%%", "%.", "%!"
    }
  }
  return true;
}

// Only the primary language counts, so every regional variant of German selects German. A neutral
// id follows the user's default language, with English for anything but German. Other languages
// return false, which the caller reports as an error.
bool LanguageIsGerman(DWORD language_id, bool& german) {
  const WORD primary = PRIMARYLANGID(language_id);
  if (primary == LANG_NEUTRAL) {
    german = PRIMARYLANGID(GetUserDefaultLangID()) == LANG_GERMAN;
    return true;
  }
  german = primary == LANG_GERMAN;
  return primary == LANG_GERMAN || primary == LANG_ENGLISH;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string pattern;
  // A pattern given as a string wins over both tables, and message_id and language_id are then not
  // used.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    pattern = static_cast<const char*>(source);
  } else {
    bool found = false;
    if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
      found = kernel_internal::FindModuleMessage(static_cast<HMODULE>(const_cast<void*>(source)), message_id, pattern);
    }
    // The system table is asked only when the module had no such message, so a module can override
    // a system text.
    if (!found && (flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
      bool german = false;
      if (!LanguageIsGerman(language_id, german)) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
      }
      found = kernel_internal::FindSystemMessage(message_id, german, pattern);
    }
    if (!found) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
  }
  std::string text;
  if (!Expand(pattern, flags, arguments, text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // In this mode buffer is really the address of a pointer that receives the new block, and size
  // is a minimum for the allocation. The caller frees the block with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    const SIZE_T bytes = text.size() + 1 > size ? text.size() + 1 : size;
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<LPSTR*>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  // The terminator needs room too: "abc" requires size 4 and returns 3. Nothing is written when it
  // does not fit.
  if (text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}
