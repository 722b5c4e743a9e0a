// The description of a text file in the "schema.ini" of its folder: its
// section is the file's name with extension (without regard to case).
//
//   Format=Delimited(;)   TabDelimited, CSVDelimited; "Delimited()" has no separator
//   ColNameHeader=True
//   DecimalSymbol=,
//   TextDelimiter="       "none" for no delimiter
//   Col1=Name Char Width 30   or   Col1="Name with blanks" Integer
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odbctext {

enum class TextColumnType { kChar, kInteger, kFloat, kDate, kLongChar };

struct TextColumnSpec {
  std::string name;  // Windows-1252
  TextColumnType type = TextColumnType::kChar;
};

struct TextFileLayout {
  char separator = ',';
  char text_delimiter = '"';
  char decimal_symbol = '.';
  std::optional<bool> column_name_header;  // unset: the connection's
  std::vector<TextColumnSpec> columns;     // empty: all Char, names from the file
};

// The layout of file_name from the text of a schema.ini (Windows-1252);
// defaults where the section or a key is missing.
TextFileLayout ParseSchemaIni(std::string_view ini_text, std::string_view file_name);

// The type word the driver uses in messages ("Char", "Integer", ...).
const char* TextColumnTypeName(TextColumnType type);

}  // namespace odbctext
