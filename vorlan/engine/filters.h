// Named filters: lists of condition rows that a database keeps and stores
// inside its body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBaseFile;
class TDBManager;

// One condition row: field, comparison and value, joined to the rows before
// it, with optional bracket texts.
struct TDBFilterParts {
  uint8_t Version = 0;     // 3 when written
  int16_t Connective = 0;  // 0 none, 1 "and", 2 "or"
  std::string OpenBracket;
  std::string FieldName;
  int16_t Condition = 2;  // 0 <, 1 <=, 2 =, 3 <>, 4 >, 5 >=
  std::string Value;
  std::string CloseBracket;
  uint8_t WholeWord = 0;  // exact comparison of a text field with "="
  uint8_t CaseSensitive = 0;
  uint8_t SpareOption = 0;
  uint8_t BeginsWith = 0;
  uint8_t Wildcard = 0;

  // Stored row: version, connective, condition, exact, case-sensitive,
  // spare, starts with (version > 1), wildcard (version > 2), opening,
  // closing, field name, value. Read keeps the defaults of what the stored
  // version lacks; short reads throw the file's exception.
  void Read(TBaseFile& file);
  // Writes the row as version 3 (and sets Version to 3).
  void Write(TBaseFile& file);

  // Replaces text by the row's text: with queryForm the query-language
  // piece " conn open \eval{field|op|value|options} close", else the German
  // display line "conn open field condition value close" (with captions
  // the field's caption when it has one). Connective and Condition are
  // first clamped into 0..2 and 0..5 and kept so. The query form gives
  // false and an empty text when the database has no field of that name,
  // and also for a row that could not stay one condition: a field name or
  // value with "|" or "}", a field name with "{" or "\", bracket texts of
  // anything but blanks and "(" (resp. ")"). A text field's value is
  // quoted with backslash and double quote escaped. The display form is
  // always true. Texts are Windows-1252.
  bool AppendQueryText(TDBManager* database, std::string& text, bool queryForm, bool captions);
};

// One named filter.
struct TDBFilterPartsItem {
  uint8_t Version = 0;
  std::vector<TDBFilterParts> Rows;
  std::string Name;

  // Stored filter: version, name, uint32 row count, rows. Read replaces the
  // rows; short reads throw the file's exception.
  void Read(TBaseFile& file);
  // Writes the filter as version 1 (setting Version and each row's).
  void Write(TBaseFile& file);
};
