// The query bound to a database: construction, "\eval{" expansion, field
// reads and writes, and the hand-over of files and clipboard at the end.
#include "vorlan/query/query_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/user/user.h"
#include "platform/user/user_constants.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/seams.h"

namespace {

// Identifier of the current entry's name in filter texts.
constexpr char kEntryNameIdentifier[] = "_6834552jcvght0423wjdfcxl";
// This index belongs to no database field. GetField and SetField accept it beside the range 0 to
// count - 1 and turn it to the entry itself instead of a record value.
constexpr int kEntryNameIndex = 4095;

bool IsSpace(char c) { return c == ' '; }

// Only blanks count as space here; tabs and line breaks stay. A text of blanks alone gives an
// empty string, because begin stops at end.
std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Lower case of the Windows-1252 code page.
char LowerChar(char c) {
  // Plain char may be signed, in which case 0xC4 would be negative and miss the range tests below.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  // 0xD7 is the multiplication sign and has no lower case. For the letters, 0xC4 becomes 0xE4.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  // These three letters have their small forms 16 places up, so 0x8A becomes 0x9A.
  if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
  if (u == 0x9F) return static_cast<char>(0xFF);
  return c;
}

std::string Lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = LowerChar(c);
  return out;
}

size_t FindIgnoringCase(const std::string& text, const char* what) {
  const size_t length = std::strlen(what);
  // Adding length to i, instead of subtracting it from the size, keeps the unsigned arithmetic
  // from wrapping when text is shorter than what.
  for (size_t i = 0; i + length <= text.size(); ++i) {
    size_t k = 0;
    while (k < length && LowerChar(text[i + k]) == LowerChar(what[k])) ++k;
    if (k == length) return i;
  }
  return std::string::npos;
}

// Takes off every quote of either kind at both ends, paired or not: "'a'" in double quotes comes
// out as a.
std::string WithoutQuotes(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == '"' || text[begin] == '\'')) ++begin;
  while (end > begin && (text[end - 1] == '"' || text[end - 1] == '\'')) --end;
  return text.substr(begin, end - begin);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number literal of the language, optionally signed.
bool IsNumberToken(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point go into one count, so "5." and ".5" are numbers while "."
  // and "+" are not.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  // The whole text must be used up. "1+2" stops at the second sign and fails, so AsLiteral puts it
  // in quotes.
  return i == text.size();
}

// One complete string literal: quotes at both ends, a backslash taking the
// next character, no other quote inside.
bool IsStringToken(const std::string& text) {
  if (text.size() < 2 || text.front() != '"') return false;
  size_t i = 1;
  while (i < text.size()) {
    if (text[i] == '\\') {
      // A backslash as the last character moves i past the end, so the loop stops and the literal
      // counts as unfinished.
      i += 2;
      continue;
    }
    // The first bare quote must also be the last character; "a" or "b" fails here at the quote
    // behind a.
    if (text[i] == '"') return i == text.size() - 1;
    ++i;
  }
  return false;
}

// A value that stands in the filter as written: one literal token, or
// else a string literal of its text, so that it can add no operator.
std::string AsLiteral(const std::string& value) {
  // The number 5 and a complete literal such as "abc" pass unchanged. The bare text a"b becomes
  // "a\"b", which IsStringToken would accept.
  if (IsNumberToken(value) || IsStringToken(value)) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A comparison number without decimals, from all 64 bits of the mantissa.
std::string WholeNumber(long double number) {
  char text[64];
  // Expand writes date operands in this form and GetField returns date fields in it, so both sides
  // of a comparison look alike.
  std::snprintf(text, sizeof text, "%.0Lf", number);
  return text;
}

bool IsDateType(int type) {
  return type == kDataTypeDateTime || type == kDataTypeDate || type == kDataTypeTime;
}

bool StandInSetData(TDBManager& database, int index, const char* text, EntryId entryId) {
  TDBCategoryData* entry = database.GetEntry(entryId);
  if (entry == nullptr || entryId < 0) return false;
  // The entry's text needs neither field nor record, so it is handled before those lookups, and
  // categories can be written this way too.
  if (index == kEntryNameIndex) return database.SetEntryText(entryId, text, true);
  TDBFieldInfo* field = database.GetField(index);
  // A category is given no record here, so writing a field to it ends in false.
  TDBRecordData* record = entry->isCategory != 0 ? nullptr : database.GetRecord(entry->recordId);
  if (field == nullptr || record == nullptr) return false;
  if (field->valuePosition < 0 || static_cast<size_t>(field->valuePosition) >= record->values.size())
    return false;
  std::string stored;
  // Conversion goes into a separate string first; when the check refuses the text, the record
  // keeps its old value.
  if (!field->type.ConvertToStorage(text, stored, true, nullptr)) return false;
  record->values[field->valuePosition] = stored;
  database.modified = 1;
  return true;
}

// The engine's tree walks ask the query whether an entry passes.
bool InstallEngineHook() {
  EngineHooks().queryMatches = [](QX_QueryCache& query, TDBManager&,
                                  const TDBCategoryData& entry) {
    // Matches takes the id and makes it the query's currentEntry, so a tree walk moves the query
    // along from entry to entry.
    return query.Matches(entry.entryId);
  };
  return true;
}

}  // namespace

TQXQueryHooks& QueryHooks() {
  // The first two hooks start empty and must be tested before a call. The reference returned is to
  // the one shared object, so assigning to a member installs a hook for all queries.
  static TQXQueryHooks hooks{nullptr, nullptr, StandInSetData};
  return hooks;
}

// Characters are exchanged by position in the two tables: the blank becomes "_" and "-" at
// position 5 becomes "e". "Net-Price 2" turns into "NetePrice_2", and "2nd" into "_2nd".
std::string MakeQueryIdentifier(const std::string& name) {
  static constexpr char kFrom[] = " @?:+-*/&<>=^#$(){}[],;.\"";
  static constexpr char kTo[] = "_abcdefghijklmnopqrstuvwx";
  std::string out;
  out.reserve(name.size() + 1);
  if (!name.empty() && IsDigit(name[0])) out += '_';
  for (char c : name) {
    // strchr also finds the terminator of kFrom, so a null character is kept out of the search and
    // copied as it is.
    const char* found = c != '\0' ? std::strchr(kFrom, c) : nullptr;
    out += found != nullptr ? kTo[found - kFrom] : c;
  }
  return out;
}

QX_QueryCache::QX_QueryCache(TDBManager* database, const std::string& text,
                             bool declareAllFields)
    : database_(database) {
  // A static initialiser runs once, so the first query built installs the hook for all later ones.
  static const bool hooked = InstallEngineHook();
  (void)hooked;
  std::string working = text;
  StripQueryComments(working, nullptr);
  const int fieldCount = database_ != nullptr ? database_->GetFieldCount() : 0;
  // One slot per field, all zero; Expand sets them for link fields and LinkShownAsStored reads
  // them.
  linkFlags.assign(fieldCount, 0);
  currentEntry = database_ != nullptr ? database_->cursor : kEntryNone;
  DefineNumber("PI", false, 3.141592653589793);
  DefineString("CR", false, "\r\n");
  DefineString("TAB", false, "\t");
  DefineQueryBuiltins(*this);
  // This also covers a null database, so everything below may use database_ freely. The constants
  // and built-ins are defined by now, but the text is neither expanded nor compiled.
  if (fieldCount == 0) return;
  if (declareAllFields) {
    for (int i = 0; i < fieldCount; ++i) {
      const std::string& name = database_->GetField(i)->name;
      DefineField(MakeQueryIdentifier(name).c_str(), false,
                  database_->GetFieldIndex(name.c_str(), false));
    }
    // Script mode leaves expandedText and compileError untouched; the caller compiles the script
    // itself.
    return;
  }
  working = Trimmed(working);
  while (!working.empty() && working.back() == ';') working.pop_back();
  // The text ends in one semicolon whatever was written: "a=1;;" becomes "a=1;". An empty text
  // stays empty.
  if (!working.empty()) working += ';';
  std::vector<std::string> fieldsToDeclare;
  // Expansion comes first because it both rewrites the text and finds out which fields must be
  // declared before Compile can resolve them.
  Expand(working, fieldsToDeclare);
  expandedText = working;
  for (const std::string& name : fieldsToDeclare) {
    TDBFieldInfo* field = database_->GetFieldByName(name.c_str());
    // A field used in two terms is listed twice. The result of DefineField is not looked at, so a
    // repeat does not end the loop.
    if (field == nullptr) continue;
    // Lowered before the conversion, as in Expand, so that the declared identifier is spelled like
    // the one put into the text.
    DefineField(MakeQueryIdentifier(Lowered(field->name)).c_str(), false,
                database_->GetFieldIndex(field->name.c_str(), false));
  }
  compileError = Compile(expandedText.c_str());
}

// Replaces the first term of each pass until none is left. For a text field, \eval{Name|=|Smith}
// becomes name="Smith", and with options 8, \eval{Name|=|Sm|8} becomes StrStartsWith(name,"Sm")=1.
// A term that can't be read ends the work: it and those behind it stay in the text for the parser
// to judge.
void QX_QueryCache::Expand(std::string& text, std::vector<std::string>& fieldsToDeclare) {
  static constexpr char kMarker[] = "\\eval{";
  const size_t markerLength = sizeof kMarker - 1;
  for (;;) {
    const size_t start = FindIgnoringCase(text, kMarker);
    if (start == std::string::npos) return;
    // The first closing brace ends the term, so no part can contain one.
    const size_t end = text.find('}', start + markerLength);
    if (end == std::string::npos || end == start + markerLength) return;
    const std::string content = text.substr(start + markerLength, end - start - markerLength);
    std::vector<std::string> parts;
    size_t from = 0;
    // At most three bars split the content; whatever follows the third is the options part,
    // further bars included.
    while (parts.size() < 3) {
      const size_t bar = content.find('|', from);
      if (bar == std::string::npos) break;
      parts.push_back(content.substr(from, bar - from));
      from = bar + 1;
    }
    parts.push_back(content.substr(from));
    for (std::string& part : parts) part = Trimmed(part);
    // An empty last part is dropped, so Name|=|x| counts as three parts. To compare with nothing,
    // two bars are needed: Name|=|| keeps an empty value, while Name|=| falls to two parts and is
    // given up.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    if (parts.size() < 3) return;
    // Options are bits: 1 reads a link as stored, 4 puts "^" before both operands, 8 and 16 choose
    // a function call. Text that is no number gives 0.
    const long options = parts.size() == 4 ? std::atol(parts[3].c_str()) : 0;

    int fieldIndex = -1;
    TDBFieldInfo* field = database_->GetFieldByName(parts[0].c_str(), &fieldIndex);
    std::string identifier;
    if (field != nullptr) {
      identifier = Lowered(parts[0]);
      // The list takes the lowered name before its conversion, because the constructor looks the
      // field up in the database by it.
      fieldsToDeclare.push_back(identifier);
      identifier = MakeQueryIdentifier(identifier);
    } else if (parts[0].empty()) {
      identifier = kEntryNameIdentifier;
      // The constructor's later loop looks up database fields only, so the entry name is declared
      // on the spot.
      DefineField(kEntryNameIdentifier, false, kEntryNameIndex);
    } else {
      return;
    }

    const std::string& written = parts[2];
    std::string value;
    if (field == nullptr) {
      value = AsLiteral(written);
    } else if (IsDateType(field->type.dataType)) {
      const std::string date = WithoutQuotes(written);
      long double number = 0;
      // The same text goes in on both sides because only the number stored through the pointer is
      // wanted. The fourth argument is true for written text here and false for stored text in
      // GetField.
      TDataTypeInfo::CompareValues(field, date.c_str(), date.c_str(), true, false, false, &number,
                                   database_);
      value = WholeNumber(number);
    } else if (field->type.dataType == kDataTypeText) {
      value = AsLiteral(written);
    } else if (field->type.dataType == kDataTypeLink) {
      if ((options & 1) != 0) {
        // Without its quotes, "12" becomes the number 12; the branch below would keep it as a
        // string. The flag set next belongs to the field, so it governs each read of that field in
        // this query, not just this term.
        value = AsLiteral(WithoutQuotes(written));
        if (fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < linkFlags.size())
          linkFlags[fieldIndex] = static_cast<int>(options);
      } else {
        value = AsLiteral(written);
      }
    } else {
      field->type.ConvertToStorage(written.c_str(), value, false, nullptr);
      // Nothing written compares as 0, as text that is no number does; an
      // empty operand would leave a comparison that does not compile.
      if (value.empty()) value = "0";
    }

    const bool call = (options & 8) != 0 || (options & 16) != 0;
    std::string replacement;
    if ((options & 8) != 0) replacement += "StrStartsWith(";
    if ((options & 16) != 0) replacement += "StrFindWildCard(";
    if ((options & 4) != 0) replacement += "^";
    replacement += identifier;
    // In a call the comma takes the operator's place, and the operator written in the term is not
    // used.
    replacement += call ? "," : parts[1];
    if ((options & 4) != 0) replacement += "^";
    replacement += value;
    if (call) replacement += ")=1";
    // The closing brace is replaced too, hence the + 1: \eval{Name|=|Smith} has start 0 and end
    // 18, so 19 characters go.
    text.replace(start, end - start + 1, replacement);
  }
}

QX_QueryCache::~QX_QueryCache() {
  for (TQXWriteTextFile& file : openFiles)
    if (file.descriptor >= 0) ::close(file.descriptor);
  openFiles.clear();
  if (clipboardUsed) {
    // CF_TEXT wants a terminated text in a movable block. Since the block starts zeroed, a failed
    // lock leaves an empty text.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, clipboardText.size() + 1);
    if (block != nullptr) {
      if (void* data = GlobalLock(block)) {
        std::memcpy(data, clipboardText.c_str(), clipboardText.size() + 1);
        GlobalUnlock(block);
      }
      if (OpenClipboard(GetActiveWindow())) {
        EmptyClipboard();
        // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
        // failure.
        if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
        CloseClipboard();
      } else {
        GlobalFree(block);
      }
    }
  }
}

// The buffer belongs to the query and is used again, so the pointer holds only until the next call
// or the query's end. It grows when needed and never shrinks.
char* QX_QueryCache::SetResult(const std::string& text) {
  if (!result_ || resultSize_ < text.size() + 1) {
    result_.reset(new char[text.size() + 1]);
    resultSize_ = text.size() + 1;
  }
  std::memcpy(result_.get(), text.c_str(), text.size() + 1);
  return result_.get();
}

bool QX_QueryCache::Matches(EntryId entry) {
  currentEntry = entry;
  if (compileError != nullptr) return false;
  // Every field read of this evaluation takes the record from here, as
  // long as the evaluation stays on this entry and writes nothing.
  const TDBCategoryData* data = database_ != nullptr ? database_->GetEntry(entry) : nullptr;
  // An entry without a record is no error: StoredValue then gives null and the field reads as
  // empty text.
  matchRecord_ = data != nullptr ? database_->GetRecord(data->recordId) : nullptr;
  matchEntry_ = entry;
  matching_ = true;
  bool result = false;
  QX_Message message = EvaluateBool(result);
  matching_ = false;
  matchRecord_ = nullptr;
  if (message != nullptr) {
    // Evaluation errors are kept in compileError as well, so one failing entry ends the matching
    // for all that follow.
    compileError = message;
    return false;
  }
  return result;
}

const std::string* QX_QueryCache::StoredValue(const TDBFieldInfo* field) const {
  // The record found by Matches serves only while currentEntry is still the entry it belongs to.
  // After a move to another entry, or a write, the database is asked anew.
  if (!matching_ || currentEntry != matchEntry_) return database_->GetFieldValue(currentEntry, field);
  if (field == nullptr || matchRecord_ == nullptr) return nullptr;
  const int position = field->valuePosition;
  if (position < 0 || static_cast<size_t>(position) >= matchRecord_->values.size()) return nullptr;
  return &matchRecord_->values[static_cast<size_t>(position)];
}

bool QX_QueryCache::LinkShownAsStored(int index) const {
  // linkFlags got its size at construction, while the callers check against the present field
  // count, so the range is tested again.
  return index >= 0 && static_cast<size_t>(index) < linkFlags.size() && (linkFlags[index] & 1) != 0;
}

// On success text points into the stored value itself and must be used before that value changes.
// False is no error; it sends the caller to GetField.
bool QX_QueryCache::PeekField(int index, const char*& text) {
  const int count = database_ != nullptr ? database_->GetFieldCount() : 0;
  if (index < 0 || index >= count) return false;
  const TDBFieldInfo* field = database_->GetField(index);
  const int type = field->type.dataType;
  if (IsDateType(type) || (type == kDataTypeLink && !LinkShownAsStored(index))) return false;
  const std::string* stored = StoredValue(field);
  text = stored != nullptr ? stored->c_str() : "";
  return true;
}

QX_Message QX_QueryCache::GetField(char*& out, int index) {
  const int count = database_ != nullptr ? database_->GetFieldCount() : 0;
  if (index < 0 || (index >= count && index != kEntryNameIndex)) {
    out = nullptr;
    return IllegalFieldIndex;
  }
  std::string value;
  if (index == kEntryNameIndex) {
    if (TDBCategoryData* entry = database_->GetEntry(currentEntry)) {
      const char* name = database_->GetEntryName(entry);
      // An entry without a name answers with its text instead.
      if (name == nullptr) name = database_->GetEntryText(entry, false);
      if (name != nullptr) value = name;
    }
  } else {
    TDBFieldInfo* field = database_->GetField(index);
    const std::string* stored = StoredValue(field);
    if (stored != nullptr) {
      if (IsDateType(field->type.dataType)) {
        long double number = 0;
        TDataTypeInfo::CompareValues(field, stored->c_str(), stored->c_str(), false, false, false,
                                     &number, database_);
        value = WholeNumber(number);
      } else if (field->type.dataType == kDataTypeLink && !LinkShownAsStored(index)) {
        TDataTypeInfo::CreateDisplayString(field, stored->c_str(), value, false, false, database_);
      } else {
        // Stored texts go over as they are, without a copy in between.
        out = QX_Utilities::NewText(stored->c_str());
        return nullptr;
      }
    }
  }
  out = QX_Utilities::NewText(value.c_str());
  return nullptr;
}

QX_Message QX_QueryCache::SetField(int index, const char* text) {
  const int count = database_ != nullptr ? database_->GetFieldCount() : 0;
  if (index < 0 || (index >= count && index != kEntryNameIndex)) return IllegalFieldIndex;
  // Counts attempts, including those of test mode, which reports success without writing, and
  // those that fail below.
  ++setCount;
  if (testMode) return nullptr;
  // A write may change what the entry's record is: look it up again.
  matching_ = false;
  const auto& setData = QueryHooks().setData;
  const bool written = setData ? setData(*database_, index, text != nullptr ? text : "",
                                         currentEntry)
                               : StandInSetData(*database_, index, text != nullptr ? text : "",
                                                currentEntry);
  return written ? nullptr : AssignmentFailed;
}
