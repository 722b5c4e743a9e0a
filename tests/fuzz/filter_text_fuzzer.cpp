// Builds the query form of filter rows made from arbitrary bytes (field
// name, value, bracket texts, options) and checks that a row either yields
// no text or one term, first in the text, whose value literal holds
// exactly the value and after which nothing opens another term: a stored
// filter can never add code to a query.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/filters.h"

namespace {

// The next piece of the input up to a 0xFF byte.
std::string Piece(const uint8_t*& data, const uint8_t* end) {
  std::string piece;
  while (data < end && *data != 0xFF) piece += static_cast<char>(*data++);
  if (data < end) ++data;
  return piece;
}

// Where "\eval{" first stands in text (case ignored), npos when nowhere.
size_t FindTerm(const std::string& text) {
  for (size_t i = 0; i + 6 <= text.size(); ++i) {
    std::string word = text.substr(i, 6);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "\\eval{") return i;
  }
  return std::string::npos;
}

// The text of a string literal starting at text[pos] ('"'), by the query
// language's rule: a backslash takes the next character literally.
bool ParseLiteral(const std::string& text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '\\' && pos + 1 < text.size()) {
      out += text[++pos];
    } else if (text[pos] == '"') {
      ++pos;
      return true;
    } else {
      out += text[pos];
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t options = data[0];
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  TDBFilterParts row;
  row.FieldName = Piece(p, end);
  row.Value = Piece(p, end);
  row.OpenBracket = Piece(p, end);
  row.CloseBracket = Piece(p, end);
  row.Connective = static_cast<int16_t>(options & 3);
  row.Condition = static_cast<int16_t>((options >> 2) & 7);
  row.WholeWord = (options >> 5) & 1;
  row.CaseSensitive = (options >> 6) & 1;
  row.BeginsWith = options >> 7;

  TDBManager database;
  TDBFieldInfo field;
  field.name = row.FieldName;
  field.type.dataType = (options & 0x10) ? kDataTypeNumber : kDataTypeText;
  database.InsertField(field, -1);

  std::string text;
  if (!row.AppendQueryText(&database, text, true, false)) {
    if (!text.empty()) __builtin_trap();
    return 0;
  }
  // The term is the first in the text, after connective and bracket.
  static const char* const words[] = {"", "and", "or"};
  const std::string head = std::string(" ") + words[row.Connective] + " " + row.OpenBracket + " ";
  if (FindTerm(text) != head.size() || text.compare(0, head.size(), head) != 0) __builtin_trap();
  const size_t term = head.size() + 6;
  const size_t firstBar = text.find('|', term);
  const size_t secondBar = text.find('|', firstBar + 1);
  if (text.compare(term, firstBar - term, row.FieldName) != 0) __builtin_trap();
  size_t pos = secondBar + 1;
  if (field.type.dataType == kDataTypeText) {
    std::string literal;
    if (!ParseLiteral(text, pos, literal) || literal != row.Value) __builtin_trap();
  } else {
    pos += row.Value.size();
  }
  // Then "|options}" and the closing text, and nothing else ends the term.
  if (pos >= text.size() || text[pos] != '|') __builtin_trap();
  const size_t close = text.find('}', pos);
  if (close == std::string::npos) __builtin_trap();
  for (size_t i = pos + 1; i < close; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) __builtin_trap();
  }
  if (text.substr(close + 1) != " " + row.CloseBracket) __builtin_trap();
  if (FindTerm(text.substr(close)) != std::string::npos) __builtin_trap();
  return 0;
}
