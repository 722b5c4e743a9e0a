// Reading a text file's section of schema.ini (see schema_ini.h).
#include "platform/odbctext/schema_ini.h"

#include "platform/odbctext/text_values.h"

#include <cstdlib>
#include <map>

namespace odbctext {
namespace {

// The carriage return goes first: in CRLF text it ends the line, and blanks before it only become
// trailing once it is gone.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return TrimBlanks(text);
}

std::string Lower(std::string_view text) { return LowerAscii(text); }

// Matches without regard to case. An unknown or empty word falls through to kChar, so a column
// given only a name is still usable.
TextColumnType TypeFromWord(std::string_view word) {
  const std::string lower = Lower(word);
  if (lower == "integer" || lower == "long" || lower == "short" || lower == "byte" || lower == "bit") {
    return TextColumnType::kInteger;
  }
  if (lower == "float" || lower == "double" || lower == "single" || lower == "currency") {
    return TextColumnType::kFloat;
  }
  if (lower == "date" || lower == "datetime") return TextColumnType::kDate;
  if (lower == "longchar" || lower == "memo") return TextColumnType::kLongChar;
  return TextColumnType::kChar;
}

// "name type [Width n]" or "\"name\" type ...".
TextColumnSpec ParseColumn(std::string_view value) {
  TextColumnSpec spec;
  value = Trim(value);
  std::string_view rest;
  if (!value.empty() && value.front() == '"') {
    const size_t close = value.find('"', 1);
    // With no closing quote the whole remainder becomes the name, and the type stays kChar.
    if (close == std::string_view::npos) {
      spec.name = std::string(value.substr(1));
      return spec;
    }
    spec.name = std::string(value.substr(1, close - 1));
    rest = value.substr(close + 1);
  } else {
    // The type is the word after the name; a name may hold blanks only
    // when it is quoted.
    const size_t blank = value.find(' ');
    spec.name = std::string(value.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view() : value.substr(blank);
  }
  rest = Trim(rest);
  spec.type = TypeFromWord(rest.substr(0, rest.find(' ')));
  return spec;
}

}  // namespace

// Walks the text line by line, skipping everything until a header names the file. Keys then
// overwrite the defaults in the layout, so a repeated key or section lets the later value win.
// Columns are gathered by number and appended at the end, since they may appear in any order.
TextFileLayout ParseSchemaIni(std::string_view ini_text, std::string_view file_name) {
  TextFileLayout layout;
  bool in_section = false;
  std::map<long, TextColumnSpec> columns;
  size_t start = 0;
  // A last line without a newline ends at size(), which moves start past the end and stops the
  // loop.
  while (start <= ini_text.size()) {
    size_t end = ini_text.find('\n', start);
    if (end == std::string_view::npos) end = ini_text.size();
    const std::string_view line = Trim(ini_text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Searching from the right keeps a file name that itself contains ']' whole.
      const size_t close = line.rfind(']');
      const std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
      in_section = Lower(Trim(name)) == Lower(file_name);
      continue;
    }
    if (!in_section) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string_view value = Trim(line.substr(equals + 1));
    const std::string lower = Lower(value);
    if (key == "format") {
      if (lower == "tabdelimited") {
        layout.separator = '\t';
      } else if (lower == "csvdelimited") {
        layout.separator = ',';
      } else if (lower.starts_with("delimited(")) {
        // The separator may itself be a blank or a tab: take the raw byte.
        const std::string_view inside = line.substr(equals + 1);
        const size_t open = inside.find('(');
        // "Delimited(;)" yields ';'. Both "Delimited()" and a value that ends right after the
        // parenthesis yield ')', which becomes 0, meaning no separator.
        const char c = open + 1 < inside.size() ? inside[open + 1] : ')';
        layout.separator = c == ')' ? 0 : c;
      }
    } else if (key == "colnameheader") {
      // Any other word sets false rather than leaving the option unset, so the connection's
      // setting no longer applies.
      layout.column_name_header = lower == "true" || lower == "1" || lower == "yes";
    } else if (key == "decimalsymbol") {
      if (!value.empty()) layout.decimal_symbol = value.front();
    } else if (key == "textdelimiter") {
      // An empty value turns the delimiter off, whereas an empty DecimalSymbol keeps its default.
      layout.text_delimiter = (value.empty() || lower == "none") ? 0 : value.front();
    } else if (key.size() > 3 && key.starts_with("col")) {
      char* stop = nullptr;
      const long number = std::strtol(key.c_str() + 3, &stop, 10);
      // The whole suffix must be a number, so "col1x" is ignored. The upper limit also bounds the
      // gap filling below, where a lone Col4096 already produces 4096 entries.
      if (*stop == '\0' && number >= 1 && number <= 4096) columns[number] = ParseColumn(value);
    }
  }
  // Col1, Col2, ... in order; a gap is filled with a Char column.
  if (!columns.empty()) {
    // The map is sorted, so its last key is the highest number. Col1 and Col3 alone give three
    // columns, the second with an empty name.
    const long last = columns.rbegin()->first;
    for (long n = 1; n <= last; ++n) {
      auto found = columns.find(n);
      layout.columns.push_back(found != columns.end() ? found->second : TextColumnSpec{});
    }
  }
  return layout;
}

const char* TextColumnTypeName(TextColumnType type) {
  switch (type) {
    case TextColumnType::kInteger: return "Integer";
    case TextColumnType::kFloat: return "Float";
    case TextColumnType::kDate: return "Date";
    case TextColumnType::kLongChar: return "LongChar";
    case TextColumnType::kChar: break;
  }
  return "Char";
}

}  // namespace odbctext
