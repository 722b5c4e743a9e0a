// Stored form of filter rows, filters and the database's filter list.
#include "vorlan/engine/filters.h"

#include <memory>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/stored_form.h"

using namespace dbengine;

// Stores the filter list and turns single rows into text. Reading and writing nest: the database
// handles the list, each filter its rows, each row its members. No lengths are stored, so both
// directions must keep the same order. Writers first set the version that matches the layout they
// produce. AppendQueryText works on a loaded row and uses the helpers to build either a query term
// or a display line.
void TDBFilterParts::Read(TBaseFile& file) {
  Version = ReadUInt8(file);
  Connective = ReadInt16(file);
  Condition = ReadInt16(file);
  WholeWord = ReadUInt8(file);
  CaseSensitive = ReadUInt8(file);
  SpareOption = ReadUInt8(file);
  // A version 1 row goes straight on to the bracket texts and a version 2 row has only the first
  // of these bytes. Reading a byte that is not there would shift every string after it.
  if (Version > 1) BeginsWith = ReadUInt8(file);
  if (Version > 2) Wildcard = ReadUInt8(file);
  OpenBracket = ReadString(file);
  CloseBracket = ReadString(file);
  FieldName = ReadString(file);
  Value = ReadString(file);
}

void TDBFilterParts::Write(TBaseFile& file) {
  // Has to be set before writing, since both optional bytes always follow and Read decides by this
  // number.
  Version = 3;
  WriteUInt8(file, Version);
  WriteInt16(file, Connective);
  WriteInt16(file, Condition);
  WriteUInt8(file, WholeWord);
  WriteUInt8(file, CaseSensitive);
  WriteUInt8(file, SpareOption);
  WriteUInt8(file, BeginsWith);
  WriteUInt8(file, Wildcard);
  WriteString(file, OpenBracket);
  WriteString(file, CloseBracket);
  WriteString(file, FieldName);
  WriteString(file, Value);
}

void TDBFilterPartsItem::Read(TBaseFile& file) {
  Rows.clear();
  Version = ReadUInt8(file);
  Name = ReadString(file);
  const uint32_t count = ReadUInt32(file);
  for (uint32_t i = 0; i < count; ++i) {
    TDBFilterParts row;
    row.Read(file);
    Rows.push_back(std::move(row));
  }
}

void TDBFilterPartsItem::Write(TBaseFile& file) {
  Version = 1;
  WriteUInt8(file, Version);
  WriteString(file, Name);
  WriteUInt32(file, static_cast<uint32_t>(Rows.size()));
  for (TDBFilterParts& row : Rows) row.Write(file);
}

void TDBManager::ReadFilters(TBaseFile& file) {
  // Emptied first, so if a short read throws midway, the list holds just the filters completed so
  // far.
  filters.clear();
  filterListVersion = ReadUInt8(file);
  defaultFilter = ReadString(file);
  const uint32_t count = ReadUInt32(file);
  for (uint32_t i = 0; i < count; ++i) {
    auto filter = std::make_unique<TDBFilterPartsItem>();
    filter->Read(file);
    filters.push_back(std::move(filter));
  }
}

void TDBManager::WriteFilters(TBaseFile& file) {
  filterListVersion = 1;
  WriteUInt8(file, filterListVersion);
  WriteString(file, defaultFilter);
  WriteUInt32(file, static_cast<uint32_t>(filters.size()));
  for (auto& filter : filters) filter->Write(file);
}

namespace {

const char* const kConnectiveQuery[] = {"", "and", "or"};
const char* const kConnectiveDisplay[] = {"", "und", "oder"};
const char* const kConditionQuery[] = {"<", "<=", "=", "<>", ">", ">="};
const char* const kConditionDisplay[] = {"kleiner", "kleiner gleich", "gleich",
                                         "ungleich", "größer", "größer gleich"};

// The results index the text tables, so a stored number must not reach past them: with highest 5,
// 7 becomes 5 and -1 becomes 0.
int16_t Clamp(int16_t value, int16_t highest) {
  if (value < 0) return 0;
  return value > highest ? highest : value;
}

// A text field, or a link field whose linked display field is text.
bool IsTextField(TDBManager& database, const TDBFieldInfo& field, int index) {
  if (field.type.dataType == kDataTypeText) return true;
  if (field.type.dataType != kDataTypeLink) return false;
  TDBManager* linked = nullptr;
  TDBFieldInfo* display = nullptr;
  return database.GetCrossTable(index, linked, display) && display != nullptr &&
         display->type.dataType == kDataTypeText;
}

// Only blanks and the one bracket character.
bool IsBracketText(const std::string& text, char bracket) {
  // An empty text passes, so brackets remain optional.
  for (char c : text) {
    if (c != ' ' && c != bracket) return false;
  }
  return true;
}

// The query language ends a term at "}" and splits it at "|"; a field
// name with "{" or "\" would start another term. Such a row would change
// what the query text does, so it yields no text.
bool CanStayOneCondition(const TDBFilterParts& row) {
  const auto breaksTerm = [](const std::string& text) {
    return text.find_first_of("|}") != std::string::npos;
  };
  return !breaksTerm(row.FieldName) && !breaksTerm(row.Value) &&
         row.FieldName.find_first_of("{\\") == std::string::npos &&
         IsBracketText(row.OpenBracket, '(') && IsBracketText(row.CloseBracket, ')');
}

// The value as a string literal: backslash and double quote escaped.
std::string QuotedLiteral(const std::string& value) {
  std::string literal = "\"";
  for (char c : value) {
    // The value a"b becomes "a\"b", so its quote does not end the literal.
    if (c == '\\' || c == '"') literal += '\\';
    literal += c;
  }
  literal += '"';
  return literal;
}

}  // namespace

bool TDBFilterParts::AppendQueryText(TDBManager* database, std::string& text, bool queryForm,
                                     bool captions) {
  text.clear();
  Connective = Clamp(Connective, 2);
  Condition = Clamp(Condition, 5);
  int index = -1;
  const TDBFieldInfo* field =
      database != nullptr ? database->GetFieldByName(FieldName.c_str(), &index) : nullptr;
  if (queryForm) {
    if (field == nullptr || !CanStayOneCondition(*this)) return false;
    const bool isText = IsTextField(*database, *field, index);
    std::string op = kConditionQuery[Condition];
    // For text fields "=" becomes "*=" unless WholeWord is set; the other comparisons stay as they
    // are.
    if (isText && Condition == 2 && WholeWord == 0) op = "*=";
    // The options are summed: BeginsWith without CaseSensitive gives 8 + 4 = 12. Note that 4
    // stands for the flag being off. Fields that are not text send 0.
    int options = 0;
    if (isText) {
      if (BeginsWith) options += 8;
      if (Wildcard) options += 16;
      if (CaseSensitive == 0) options += 4;
    }
    // With connective 1, field City, value Rom, no brackets and no flags set, a text field gives:
    // and \eval{City|*=|"Rom"|4}, with blanks around it.
    text = " ";
    text += kConnectiveQuery[Connective];
    text += " " + OpenBracket + " \\eval{" + FieldName + "|" + op + "|";
    text += isText ? QuotedLiteral(Value) : Value;
    text += "|" + std::to_string(options) + "} " + CloseBracket;
    return true;
  }
  // The display form keeps this placeholder for an unknown field and still succeeds, so a row
  // whose field was removed can be shown.
  std::string fieldText = "???";
  if (field != nullptr) {
    fieldText = FieldName;
    if (captions) fieldText = field->caption.empty() ? field->name : field->caption;
  }
  text = std::string(kConnectiveDisplay[Connective]) + " " + OpenBracket + " " + fieldText + " " +
         kConditionDisplay[Condition] + " " + Value + " " + CloseBracket;
  return true;
}
