// The built-in functions of a bound query: texts, files, the clipboard, a
// message box, the Esc test, result lists of entries, rounding and dates.
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/user_constants.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/views.h"
#include "vorlan/query/query_cache.h"

namespace {

using Args = const char*;

// The user data is the query that DefineQueryBuiltins registered, so that object must stay at its
// address as long as its functions can be called.
QX_QueryCache& Query(void* userData) { return *static_cast<QX_QueryCache*>(userData); }

// The usual end of a built-in: the query keeps the text, result points to it, and null reports
// success. Callers often pass a temporary, so SetResult must not hold on to the string itself.
QX_Message Answer(char*& result, void* userData, const std::string& text) {
  result = Query(userData).SetResult(text);
  return nullptr;
}

// Independent of the locale, and usable with negative char values, unlike isdigit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of text in decimal notation (sign, digits,
// point, exponent), 0 when none begins there.
long double LeadingNumber(const char* text) {
  // The extent of the number is scanned by hand, because strtold alone would also accept
  // hexadecimal, "inf" and "nan". "12abc" gives 12 and "0x10" gives 0.
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  const char* begin = p;
  if (*p == '+' || *p == '-') ++p;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers but a lone "." or "-"
  // is not.
  int digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    // The exponent is taken only if a digit follows. "1e+" therefore ends after the 1 and gives 1.
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (IsDigit(*exponent)) {
      p = exponent;
      while (IsDigit(*p)) ++p;
    }
  }
  const std::string number(begin, p);
  // The C locale fixes the point as decimal sign, whatever locale the process has set. It is
  // created once and kept.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtold_l(number.c_str(), nullptr, c_locale);
}

// An integer argument: the whole number its text gives, exponent
// included, truncated toward zero. False beyond the int range.
bool ReadInteger(const char* text, int& value) {
  // "1e3" gives 1000 and "-2.7" gives -2. A text without a number, or null, counts as 0 and is a
  // success.
  const long double number = std::trunc(LeadingNumber(text));
  // Tested before the cast, because converting a value beyond int is undefined. The negated form
  // would also refuse a NaN.
  if (!(number >= -2147483648.0L && number <= 2147483647.0L)) return false;
  value = static_cast<int>(number);
  return true;
}

int Length(const char* text) { return text != nullptr ? static_cast<int>(std::strlen(text)) : 0; }

// Temporary queries (DBInitResult, DBInclude) now open on this thread.
thread_local int temporaryDepth = 0;

// Counts a temporary query for as long as the object lives, so early returns count down too. The
// limit ends filters that include themselves, each level of which would open another query.
struct TemporaryDepth {
  TemporaryDepth() { ++temporaryDepth; }
  ~TemporaryDepth() { --temporaryDepth; }
};

QX_Message StrStartsWith(char*& result, void* user, Args text, Args prefix, Args, Args, Args,
                         Args) {
  // The comparison is case-sensitive. An empty prefix that is not null matches; a null argument
  // gives "0".
  const bool starts = text != nullptr && prefix != nullptr &&
                      std::strncmp(text, prefix, std::strlen(prefix)) == 0;
  return Answer(result, user, starts ? "1" : "0");
}

QX_Message StrFindWildCard(char*& result, void* user, Args text, Args pattern, Args, Args, Args,
                           Args) {
  int start = 0;
  int length = 0;
  // An empty text is refused before the matcher runs, so even the pattern "*" does not match it.
  // The position and length found are not used.
  const bool found = text != nullptr && pattern != nullptr && *text != '\0' &&
                     MatchWildcard(pattern, text, true, false, start, length, 0);
  return Answer(result, user, found ? "1" : "0");
}

QX_Message MessageBoxFunction(char*& result, void* user, Args text, Args, Args, Args, Args,
                              Args) {
  if (text != nullptr) {
    const std::string caption = EngineProductCaption();
    MessageBoxA(GetActiveWindow(), text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
  }
  return Answer(result, user, "");
}

QX_Message BreakOnEscape(char*& result, void* user, Args, Args, Args, Args, Args, Args) {
  int aborted = 0;
  PeekAbortKey(&aborted);
  // Returning a message instead of an answer makes the call fail, which is how the user's Esc
  // reaches the evaluation.
  if (aborted != 0) return QX_ErrDefs::CancelledByUser;
  return Answer(result, user, "");
}

QX_Message CharAt(char*& result, void* user, Args text, Args index, Args, Args, Args, Args) {
  int position = 0;
  // Positions count from 0, so "abc" accepts 0 to 2. A null text has length 0 and fails here
  // before it could be read.
  if (!ReadInteger(index, position) || position < 0 || position >= Length(text))
    return QX_ErrDefs::InvalidStringIndex;
  return Answer(result, user, std::string(1, text[position]));
}

QX_Message StrLen(char*& result, void* user, Args text, Args, Args, Args, Args, Args) {
  return Answer(result, user, std::to_string(Length(text)));
}

// The position of search in text from start by the case rule, or -1.
int Find(Args text, Args search, Args start, Args caseRule) {
  int from = 0;
  // The start must lie inside the text, so an empty text has no match, not even for an empty
  // search.
  if (text == nullptr || search == nullptr || !ReadInteger(start, from) || from < 0 ||
      from >= Length(text))
    return -1;
  int rule = 0;
  // A missing rule reads as 0 and gives false. ReadInteger fails only beyond the int range, and
  // such a value counts as non-zero.
  const bool exact = !ReadInteger(caseRule, rule) || rule != 0;
  return FindSubString(text, search, exact, from);
}

QX_Message StrPos(char*& result, void* user, Args text, Args search, Args start, Args caseRule,
                  Args, Args) {
  return Answer(result, user, std::to_string(Find(text, search, start, caseRule)));
}

// The occurrence found is replaced.
QX_Message StrReplace(char*& result, void* user, Args text, Args search, Args replacement,
                      Args start, Args caseRule, Args) {
  std::string out = text != nullptr ? text : "";
  const int found = Find(text, search, start, caseRule);
  // One occurrence only: "a-b-c" with "-" replaced by "+" from position 2 gives "a-b+c". Find
  // returns -1 for a null search, so strlen is not reached with null.
  if (found >= 0) out.replace(found, std::strlen(search), replacement != nullptr ? replacement : "");
  return Answer(result, user, out);
}

QX_Message ReadTextFile(char*& result, void* user, Args path, Args, Args, Args, Args, Args) {
  std::string text;
  // A refused or failed read is no error for the query but yields an empty text; whatever was read
  // before a failure is dropped.
  if (Query(user).allowExternalAccess && path != nullptr && !LoadTextFile(path, text)) text.clear();
  return Answer(result, user, text);
}

// A file is opened at the first write to its path and stays open in the query. The mode matters
// only then: two writes of "a" and "b" with mode 0 leave "ab", not "b".
QX_Message WriteTextFile(char*& result, void* user, Args path, Args text, Args mode, Args, Args,
                         Args) {
  QX_QueryCache& query = Query(user);
  if (!query.allowExternalAccess || path == nullptr || text == nullptr || mode == nullptr)
    return Answer(result, user, "0");
  int modeValue = 0;
  const bool append = ReadInteger(mode, modeValue) && modeValue == 1;
  TQXWriteTextFile* file = nullptr;
  // Paths are compared as text, so two spellings of one file count as two files.
  for (TQXWriteTextFile& open : query.openFiles)
    if (open.fileName == path) file = &open;
  if (file == nullptr) {
    CreateDirectoryTree(path);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // Old content is kept only when appending to an existing file.
    if (!(append && FileExists(path))) flags |= O_TRUNC;
    TQXWriteTextFile opened;
    opened.fileName = path;
    opened.descriptor = ::open(path, flags, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (append && opened.descriptor >= 0) ::lseek(opened.descriptor, 0, SEEK_END);
    // A failed open is recorded as well, so later writes to that path answer "0" without trying
    // again.
    query.openFiles.push_back(opened);
    file = &query.openFiles.back();
  }
  if (file->descriptor < 0) return Answer(result, user, "0");
  size_t done = 0;
  const size_t size = std::strlen(text);
  // write may accept only part of the text, so the rest is offered again until nothing is left or
  // a call makes no progress.
  while (done < size) {
    const ssize_t written = ::write(file->descriptor, text + done, size - done);
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  return Answer(result, user, done == size ? "1" : "0");
}

QX_Message WriteTextClipboard(char*& result, void* user, Args text, Args, Args, Args, Args,
                              Args) {
  QX_QueryCache& query = Query(user);
  if (!query.allowExternalAccess) return Answer(result, user, "0");
  if (text != nullptr) {
    // Texts are only collected in the query here; successive calls join them without a separator.
    // An empty text still sets the flag, a null one does not.
    query.clipboardText += text;
    query.clipboardUsed = true;
  }
  return Answer(result, user, "1");
}

// The query text of a named filter, false when there is none.
bool FilterText(TDBManager& database, const char* name, std::string& text) {
  // Without a registered hook no filter is found.
  const auto& hook = QueryHooks().filterQueryText;
  return hook && hook(database, name, text);
}

QX_Message DBInitResult(char*& result, void* user, Args name, Args, Args, Args, Args, Args) {
  QX_QueryCache& query = Query(user);
  // Cleared before anything can fail, so after an answer of "0" no entries of an earlier call
  // remain.
  query.resultList.clear();
  TDBManager* database = query.Database();
  if (database == nullptr || temporaryDepth >= kMaxTemporaryQueryDepth)
    return Answer(result, user, "0");
  std::string text;
  // A given name must exist, or the answer is "0". Without a name, or with a filter whose text is
  // empty, no filter query is built and the entries are collected unfiltered.
  if (name != nullptr && *name != '\0' && !FilterText(*database, name, text))
    return Answer(result, user, "0");
  TemporaryDepth depth;
  std::unique_ptr<QX_QueryCache> filter;
  if (!text.empty()) filter = std::make_unique<QX_QueryCache>(database, text, false);
  // Categories and records below the main root, all levels, collapsed
  // nodes too.
  std::vector<TDBCategoryData*> found;
  if (TDBNodeManagerItem* main = database->GetView(0))
    database->CollectEntries(&main->root, found, 3, true, false, filter.get(), false);
  filter.reset();
  // IDs are kept instead of pointers, so the list does not depend on the entry objects staying
  // alive.
  for (const TDBCategoryData* entry : found) query.resultList.push_back(entry->entryId);
  return Answer(result, user, std::to_string(query.resultList.size()));
}

QX_Message DBRecordCount(char*& result, void* user, Args, Args, Args, Args, Args, Args) {
  return Answer(result, user, std::to_string(Query(user).resultList.size()));
}

QX_Message DBSelectRecord(char*& result, void* user, Args index, Args, Args, Args, Args, Args) {
  QX_QueryCache& query = Query(user);
  int position = 0;
  if (index == nullptr || !ReadInteger(index, position) || position < 0 ||
      static_cast<size_t>(position) >= query.resultList.size())
    return Answer(result, user, "0");
  // From here on DBInclude and DBDisplayText work on this entry. An index outside 0 to count - 1
  // leaves the former entry selected.
  query.currentEntry = query.resultList[position];
  return Answer(result, user, "1");
}

QX_Message DBInclude(char*& result, void* user, Args name, Args kind, Args, Args, Args, Args) {
  QX_QueryCache& query = Query(user);
  TDBManager* database = query.Database();
  int kindValue = 0;
  if (database == nullptr || name == nullptr || *name == '\0' || kind == nullptr ||
      !ReadInteger(kind, kindValue))
    return Answer(result, user, "0");
  std::string text;
  // Kind 0 tests the current entry against a named filter, kind 1 returns the text of a
  // calculation without evaluating it, and other kinds answer "0".
  if (kindValue == 0) {
    if (temporaryDepth >= kMaxTemporaryQueryDepth || !FilterText(*database, name, text) ||
        text.empty())
      return Answer(result, user, "0");
    TemporaryDepth depth;
    QX_QueryCache filter(database, text, false);
    // A filter that did not compile counts as no match and is not run.
    const bool matches = filter.compileError == nullptr && filter.Matches(query.currentEntry);
    return Answer(result, user, matches ? "1" : "0");
  }
  if (kindValue == 1) {
    const auto& hook = QueryHooks().calculationText;
    if (!hook || !hook(*database, name, text) || text.empty()) return Answer(result, user, "0");
    return Answer(result, user, text);
  }
  return Answer(result, user, "0");
}

QX_Message DBDisplayText(char*& result, void* user, Args name, Args, Args, Args, Args, Args) {
  QX_QueryCache& query = Query(user);
  TDBManager* database = query.Database();
  std::string text;
  if (database != nullptr && name != nullptr) {
    // The name is brought into identifier form before the lookup. An unknown field or a missing
    // value leaves the answer empty.
    TDBFieldInfo* field = database->GetFieldByName(MakeQueryIdentifier(name).c_str());
    const std::string* stored = database->GetFieldValue(query.currentEntry, field);
    if (field != nullptr && stored != nullptr)
      TDataTypeInfo::CreateDisplayString(field, stored->c_str(), text, false, false, database);
  }
  return Answer(result, user, text);
}

// Negative decimals count as 0, more than 100 as 100; the text is as long
// as the result needs.
QX_Message Round(char*& result, void* user, Args value, Args decimals, Args, Args, Args, Args) {
  const long double number = LeadingNumber(value);
  int places = 0;
  // Reading fails only beyond the int range, and then the sign decides: "-99999999999" becomes 0
  // places, "99999999999" becomes 100.
  if (!ReadInteger(decimals, places)) places = decimals != nullptr && *decimals == '-' ? 0 : 100;
  if (places < 0) places = 0;
  if (places > 100) places = 100;
  std::vector<char> buffer(4960 + static_cast<size_t>(places));
  if (FormatNumber(buffer.data(), buffer.size(), number, places, false) == nullptr)
    return Answer(result, user, "");
  return Answer(result, user, buffer.data());
}

QX_Message Date(char*& result, void* user, Args text, Args, Args, Args, Args, Args) {
  TDBFieldInfo field;
  field.type.dataType = kDataTypeDate;
  field.type.dateFormat = "%d.%m.%Y";
  long double number = 0;
  // The text is compared with itself because only the number delivered on the way is wanted; the
  // comparison result is ignored.
  TDataTypeInfo::CompareValues(&field, text, text, false, false, false, &number,
                               Query(user).Database());
  char out[64];
  std::snprintf(out, sizeof out, "%.0Lf", number);
  return Answer(result, user, out);
}

// Days since a fixed day of the Gregorian calendar.
long DayNumber(int year, int month, int day) {
  // The year is counted from March, so a leap day is its last day. January and February belong to
  // the year before.
  const int y = month <= 2 ? year - 1 : year;
  // Subtracting 399 makes the division round down for negative years: -1 falls into era -1, not 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int monthIndex = month > 2 ? month - 3 : month + 9;
  // The formula gives the days before the month: 0 for March, 31 for April, 61 for May.
  const int dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 Gregorian years have 146097 days. 29 February 2024 gives 8765 within its era and 1 March
  // 2024 gives 8766, one day apart.
  return static_cast<long>(era) * 146097 + dayOfEra;
}

QX_Message DayDiff(char*& result, void* user, Args first, Args second, Args, Args, Args, Args) {
  int d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
  if (first == nullptr || second == nullptr ||
      ParseDateText(first, &d1, &m1, &y1, nullptr) == -1 ||
      ParseDateText(second, &d2, &m2, &y2, nullptr) == -1)
    return Answer(result, user, "-1");
  // First minus second, so a later first date is positive: 1 March 2024 against 28 February 2024
  // gives 2. The fixed start day cancels out.
  return Answer(result, user, std::to_string(DayNumber(y1, m1, d1) - DayNumber(y2, m2, d2)));
}

}  // namespace

// Has to run before the query's text is compiled, since the names are resolved against these
// definitions.
void DefineQueryBuiltins(QX_QueryCache& query) {
  struct Builtin {
    const char* name;
    QX_FunctionCallback callback;
    // How many arguments a query text passes; callbacks always have six slots and leave the
    // surplus ones unnamed.
    int arguments;
  };
  static constexpr Builtin kBuiltins[] = {
      {"StrStartsWith", StrStartsWith, 2},   {"StrFindWildCard", StrFindWildCard, 2},
      {"MessageBox", MessageBoxFunction, 1}, {"BreakOnEscape", BreakOnEscape, 0},
      {"char_at", CharAt, 2},                {"strlen", StrLen, 1},
      {"strpos", StrPos, 4},                 {"str_replace", StrReplace, 5},
      {"ReadTextFile", ReadTextFile, 1},     {"WriteTextFile", WriteTextFile, 3},
      {"WriteTextClipboard", WriteTextClipboard, 1},
      {"DBInitResult", DBInitResult, 1},     {"DBRecordCount", DBRecordCount, 0},
      {"DBSelectRecord", DBSelectRecord, 1}, {"DBInclude", DBInclude, 2},
      {"DBDisplayText", DBDisplayText, 1},   {"round", Round, 2},
      {"Date", Date, 1},                     {"DayDiff", DayDiff, 2},
  };
  // Defined in the query's own table and not the global one, because each definition carries the
  // address of this query.
  for (const Builtin& builtin : kBuiltins)
    query.DefineFunction(builtin.name, false, builtin.callback, &query, builtin.arguments);
}
