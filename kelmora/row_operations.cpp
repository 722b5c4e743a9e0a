// The seven row and column operations on a linked table. Every value
// travels as a bound parameter and every name is quoted for the driver.
#include "kelmora/row_operations.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <algorithm>

#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/special_db.h"
#include "kelmora/utilities.h"

namespace kelmora {

// One list shared by insert and update, kept between calls: a host stages one value per call and
// executes with the last. Executing does not empty it, so the next row has to start with the clear
// argument set.
std::vector<CSQLUpdate>& StagedSqlValues() {
  static std::vector<CSQLUpdate> values;
  return values;
}

namespace {

struct ColumnType {
  int code;
  const char* word;
  // The SQL type codes whose driver names may stand in for the word.
  int lookup[2];
  // Whether the definition carries the length in brackets, as in VARCHAR(50).
  bool sized;
};

// Maps an SQL type code to the column type to create, or null for a code that is not supported.
// Several codes share a type: 2, 3 and 8 all become DOUBLE. Texts depend on the size: code 12 with
// size 255 is VARCHAR, with 256 it is MEMO.
const ColumnType* ColumnTypeOf(int sqlType, int size) {
  static const ColumnType kBit{-7, "BIT", {-7, -7}, false};
  static const ColumnType kSmall{5, "SMALLINT", {5, 5}, false};
  static const ColumnType kInteger{4, "INTEGER", {4, 4}, false};
  static const ColumnType kReal{7, "REAL", {7, 7}, false};
  static const ColumnType kFloat{6, "FLOAT", {6, 6}, false};
  static const ColumnType kDouble{8, "DOUBLE", {8, 8}, false};
  static const ColumnType kDate{9, "DATE", {9, 91}, false};
  static const ColumnType kTime{10, "TIME", {10, 92}, false};
  static const ColumnType kTimestamp{11, "TIMESTAMP", {11, 93}, false};
  static const ColumnType kChar{1, "CHAR", {1, 1}, true};
  static const ColumnType kVarchar{12, "VARCHAR", {12, 12}, true};
  static const ColumnType kMemo{-1, "MEMO", {-1, -1}, false};
  switch (sqlType) {
    case -7: return &kBit;
    case -6: case 5: return &kSmall;
    case 4: return &kInteger;
    case 7: return &kReal;
    case 6: return &kFloat;
    case 8: case 3: case 2: return &kDouble;
    case 9: return &kDate;
    case 10: return &kTime;
    case 11: return &kTimestamp;
    case 1: return size <= 255 ? &kChar : &kMemo;
    case 12: return size <= 255 ? &kVarchar : &kMemo;
    case -1: return &kMemo;
    default: return nullptr;
  }
}

// Cuts the text to size - 1 characters and terminates it: with size 5, "Fehler" becomes "Fehl". A
// null buffer or a size of 0 or less is left alone.
void CopyError(char* buffer, int size, const char* text) {
  if (!buffer || size <= 0) return;
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

CString Arg(const char* text) { return CString(text ? text : ""); }

bool AllDigits(const CString& text) {
  if (text.IsEmpty()) return false;
  for (char c : text.str())
    if (c < '0' || c > '9') return false;
  return true;
}

// Seven dotted numbers (day, month, year, hour, minute, second, fraction),
// blanks around them allowed; each of one to nine digits.
bool ParseDottedDate(const CString& value, SQL_TIMESTAMP_STRUCT& stamp) {
  unsigned long numbers[7] = {};
  // The plain form without blanks, read in place.
  const char* p = value;
  const char* const stop = p + value.GetLength();
  bool plain = true;
  for (int i = 0; i < 7 && plain; ++i) {
    const char* start = p;
    // A long run of digits may wrap here without harm, because the length test below rejects more
    // than nine digits.
    unsigned long n = 0;
    while (p < stop && *p >= '0' && *p <= '9') n = n * 10 + static_cast<unsigned long>(*p++ - '0');
    numbers[i] = n;
    // A number must have digits and be followed by a dot, which is stepped over here, or by the
    // end of the text after the seventh. "24.12.2023.18.30.0.0" passes; "24.12.2023" fails at the
    // third number.
    plain = p != start && p - start <= 9 && (i == 6 ? p == stop : p < stop && *p++ == '.');
  }
  // The tokenizer gets the text a second time when the quick scan stopped. It needs exactly seven
  // pieces of digits and then overwrites all seven numbers, so nothing of the partial scan
  // remains.
  if (!plain) {
    CString text = value;
    c_StringTokenizer parts(text, '.', true, false);
    bool valid = parts.m_Pieces.size() == 7;
    for (const CString& piece : parts.m_Pieces) valid = valid && AllDigits(piece) && piece.GetLength() <= 9;
    if (!valid) return false;
    for (int i = 0; i < 7; ++i)
      numbers[i] = std::strtoul(parts.m_Pieces[static_cast<size_t>(i)], nullptr, 10);
  }
  stamp.day = static_cast<SQLUSMALLINT>(numbers[0]);
  stamp.month = static_cast<SQLUSMALLINT>(numbers[1]);
  stamp.year = static_cast<SQLSMALLINT>(numbers[2]);
  stamp.hour = static_cast<SQLUSMALLINT>(numbers[3]);
  stamp.minute = static_cast<SQLUSMALLINT>(numbers[4]);
  stamp.second = static_cast<SQLUSMALLINT>(numbers[5]);
  stamp.fraction = static_cast<SQLUINTEGER>(numbers[6]);
  return true;
}

// Parameters are bound by position, so values must be added in the order in which their markers
// stand in the statement.
CBoundValue& AddText(CSpecialDB& link, const CString& text) {
  CBoundValue& value = link.m_Parameters.emplace_back();
  value.m_Kind = CBoundValue::Text;
  value.m_Text = mfc_odbc::WideFromAnsi(text.str());
  value.m_AnsiLength = static_cast<size_t>(text.GetLength());
  return value;
}

// Appends the row id as an integer parameter. In an UPDATE it has to come after the staged values,
// as WHERE follows SET.
void AddKey(CSpecialDB& link, int id) {
  CBoundValue& value = link.m_Parameters.emplace_back();
  value.m_Kind = CBoundValue::Integer;
  value.m_Integer = id;
}

// Runs a statement with the connection's parameters bound.
struct BoundRun {
  CSpecialDB& link;
  HSTMT statement = nullptr;
  BoundRun(CSpecialDB& l, const CString& sql) : link(l) {
    // The flag is set just for this one execution and is reset on both ways out, so later
    // statements on the connection do not bind by accident.
    link.m_bBindParameters = true;
    try {
      statement = link.ExecutePrepared(sql);
    } catch (...) {
      // The destructor does not run for a constructor that throws, so the clean-up is repeated
      // here.
      link.m_bBindParameters = false;
      link.m_Parameters.clear();
      throw;
    }
    link.m_bBindParameters = false;
  }
  // Closes the statement first and then drops the parameters it was executed with. Callers end the
  // scope of a BoundRun before they run the next statement on the same connection.
  ~BoundRun() {
    link.CloseStatement();
    link.m_Parameters.clear();
  }
  BoundRun(const BoundRun&) = delete;
  BoundRun& operator=(const BoundRun&) = delete;
};

// Looks up a link: 0 is the null link (nullptr, true); an id not held
// gives (nullptr, false).
std::pair<CSpecialDB*, bool> LinkOf(int32_t id) {
  // The second member tells the two null results apart: link 0 is a valid call that only stages,
  // while an id not held is an error.
  if (id == 0) return {nullptr, true};
  CSpecialDB* link = FindLink(id);
  return {link, link != nullptr};
}

// Keeps exceptions from crossing the C interface: the body's result is passed through, and an
// exception becomes 0 with its text in the error buffer.
template <typename Body>
int Guarded(char* error, int errorSize, Body body) {
  try {
    return body();
  } catch (CException& e) {
    CopyError(error, errorSize, e.GetErrorText());
  } catch (...) {
    CopyError(error, errorSize, "Unbekannter Fehler!");
  }
  return 0;
}

void Stage(const char* type, const char* value, const char* field) {
  StagedSqlValues().push_back(CSQLUpdate{Arg(type), Arg(value), Arg(field)});
}

}  // namespace

// Text in brackets is first taken as a ready list of parts such as [owner].[table] and quoted as
// it stands. Other text is one name: it is put in brackets with each closing bracket doubled, so
// a]b becomes [a]]b] and cannot end the name early.
CString QuoteTable(CSpecialDB& link, const CString& table) {
  const std::string& t = table.str();
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    try {
      return link.QuoteName(table);
    } catch (CDBException&) {
      // Not a list of bracketed parts: the stripped text is one name.
      std::string inner = t;
      while (!inner.empty() && inner.front() == '[') inner.erase(0, 1);
      while (!inner.empty() && inner.back() == ']') inner.pop_back();
      return link.QuoteName(CString("[" + inner + "]"));
    }
  }
  return link.QuoteName(CString("[" + [&] {
    std::string doubled;
    for (char c : t) {
      doubled.push_back(c);
      if (c == ']') doubled.push_back(']');
    }
    return doubled;
  }() + "]"));
}

// Unlike a table, a column is one name even when it comes in brackets, so its own brackets count
// as part of the name.
CString QuoteColumn(CSpecialDB& link, const CString& column) {
  std::string doubled;
  for (char c : column.str()) {
    doubled.push_back(c);
    if (c == ']') doubled.push_back(']');
  }
  return link.QuoteName(CString("[" + doubled + "]"));
}

// Leaves out unchanged when the type code is not supported; the callers start with an empty text
// and test for that.
void SqlColumnDefinition(CSpecialDB& link, const CString& name, int sqlType, int size, CString& out) {
  const ColumnType* type = ColumnTypeOf(sqlType, size);
  if (!type) return;
  CString word = type->word;
  const auto& names = link.TypeNames();
  bool known = false;
  for (const auto& entry : names)
    if (entry.first.CompareNoCase(type->word) == 0) known = true;
  // The driver does not list the standard word, so the first of its own type names with a matching
  // code takes its place.
  if (!known) {
    for (const auto& entry : names) {
      if (entry.second == type->lookup[0] || entry.second == type->lookup[1]) {
        word = entry.first;
        break;
      }
    }
  }
  CString text = " " + QuoteColumn(link, name) + " " + word;
  // The length goes only with the standard word, not with a name taken from the driver. Code 12
  // with size 50 gives the quoted name followed by VARCHAR(50).
  if (type->sized && word == type->word) text.AppendFormat("(%d)", size);
  // The blanks at both ends matter: callers append this directly to ADD or ALTER COLUMN.
  out = text + " ";
}

// Returns the text to put into the statement and adds a parameter exactly when that text is a
// question mark. NULL is written out literally, so markers and parameters stay in step.
const char* BindValue(CSpecialDB& link, const CString& type, const CString& value) {
  // Tested before the check for empty values, so an empty text is stored as an empty string and
  // not as NULL.
  if (type.CompareNoCase("text") == 0) {
    AddText(link, value);
    return "?";
  }
  if (value.IsEmpty()) return "NULL";
  if (type.CompareNoCase("date") == 0) {
    SQL_TIMESTAMP_STRUCT stamp{};
    if (!ParseDottedDate(value, stamp)) {
      // Values bound earlier for the same row are dropped, so that the refused statement leaves no
      // parameters behind.
      link.m_Parameters.clear();
      AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Datumswert: " + value.str()).c_str());
    }
    CBoundValue& bound = link.m_Parameters.emplace_back();
    bound.m_Kind = CBoundValue::Timestamp;
    bound.m_Timestamp = stamp;
    return "?";
  }
  // Decimal commas become points; a number goes as DOUBLE, other text as
  // text.
  CString text = value;
  if (text.Find(',') >= 0) text.Replace(',', '.');
  const char* begin = text;
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(begin, &end);
  // The whole text must be a finite number: "1,5" goes as 1.5, while "12a" and the overflowing
  // "1e999" go as text. strtod skips leading blanks, so the last test keeps such a value as text.
  if (end != begin && *end == '\0' && errno == 0 && std::isfinite(number) && begin[0] != ' ') {
    CBoundValue& bound = link.m_Parameters.emplace_back();
    bound.m_Kind = CBoundValue::Double;
    bound.m_Double = number;
  } else {
    AddText(link, text);
  }
  return "?";
}

// Returns one marker per staged value in staging order, so that index i fits StagedSqlValues()[i].
// Parameters left from before are cleared first, as they would shift the positions.
std::vector<CString> BindStagedValues(CSpecialDB& link) {
  std::vector<CString> markers;
  link.m_Parameters.clear();
  for (const CSQLUpdate& staged : StagedSqlValues()) markers.emplace_back(BindValue(link, staged.m_Type, staged.m_Value));
  return markers;
}

}  // namespace kelmora

using namespace kelmora;

namespace kelmora {

int AddNewRow(CSpecialDB* link, bool held, const char* table, const char* idColumn, const char* type,
              const char* value, const char* field, int clear, int execute, char* error, int errorSize, int* newId) {
  return Guarded(error, errorSize, [&] {
    if (clear) StagedSqlValues().clear();
    // With type and value both empty nothing is staged, so a host can make a last call that only
    // executes.
    if ((type && *type) || (value && *value)) Stage(type, value, field);
    // Checked after staging: the value stays in the list even when the id turns out not to be
    // held.
    if (!held) {
      CopyError(error, errorSize, "Unbekannter Fehler!");
      return 0;
    }
    if (!execute || !link) return 1;
    const CString quotedTable = QuoteTable(*link, Arg(table));
    CString columns, values;
    const std::vector<CString> markers = BindStagedValues(*link);
    for (size_t i = 0; i < markers.size(); ++i) {
      if (i) {
        columns += ",";
        values += ",";
      }
      columns += QuoteColumn(*link, StagedSqlValues()[i].m_Field);
      values += markers[i];
    }
    {
      // The inner scope closes the INSERT statement before the query for the new id runs on the
      // same connection.
      BoundRun run(*link, "INSERT INTO " + quotedTable + " (" + columns + ") VALUES(" + values + ")");
    }
    if (newId) {
      link->m_Parameters.clear();
      HSTMT statement = nullptr;
      try {
        // The new id is read back as the largest value of the id column. When this query fails the
        // result is 0, although the INSERT has already run.
        statement = link->ExecutePrepared("SELECT MAX(" + QuoteColumn(*link, Arg(idColumn)) + ") FROM " + quotedTable);
      } catch (CDBException&) {
        CopyError(error, errorSize, "Die Tabelle lässt sich nicht öffnen!");
        return 0;
      }
      // Stays -1 when no row can be fetched or MAX yields NULL.
      SQLINTEGER maximum = -1;
      SQLLEN indicator = 0;
      if (SQL_SUCCEEDED(SQLFetch(statement)) &&
          SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_SLONG, &maximum, 0, &indicator)) && indicator == SQL_NULL_DATA)
        maximum = -1;
      link->CloseStatement();
      *newId = maximum;
    }
    return 1;
  });
}

}  // namespace kelmora

extern "C" {

int ODBC_EXEC_ADDNEW(int32_t linkId, const char* table, const char* idColumn, const char* type, const char* value,
                     const char* field, int clear, int execute, char* error, int errorSize, int* newId) {
  auto [link, held] = LinkOf(linkId);
  return AddNewRow(link, held, table, idColumn, type, value, field, clear, execute, error, errorSize, newId);
}

int ODBC_EXEC_UPDATE(int32_t linkId, const char* table, const char* idColumn, int id, const char* type,
                     const char* value, const char* field, int clear, int execute, char* error, int errorSize) {
  return Guarded(error, errorSize, [&] {
    if (clear) StagedSqlValues().clear();
    // Stages without a condition, unlike AddNewRow, so the executing call must bring a value of
    // its own.
    Stage(type, value, field);
    auto [link, held] = LinkOf(linkId);
    if (!held) {
      CopyError(error, errorSize, "Unbekannter Fehler!");
      return 0;
    }
    if (!execute || !link) return 1;
    link->m_bBindParameters = false;
    const CString quotedTable = QuoteTable(*link, Arg(table));
    const CString key = QuoteColumn(*link, Arg(idColumn));
    // Counts the rows with this id before anything is changed. Counting stops at 2, which is
    // enough to tell none, one and several apart.
    int rows = 0;
    {
      link->m_Parameters.clear();
      AddKey(*link, id);
      // Held by pointer so that the query can be started inside the try block and still be read
      // after it. The end of the outer block closes it before the UPDATE.
      std::unique_ptr<BoundRun> run;
      try {
        run = std::make_unique<BoundRun>(*link, "SELECT " + key + " FROM " + quotedTable + " WHERE " + key + " = ?");
      } catch (CDBException&) {
        CopyError(error, errorSize, "Die Tabelle lässt sich nicht öffnen!");
        return 0;
      }
      while (rows < 2 && SQL_SUCCEEDED(SQLFetch(run->statement))) ++rows;
    }
    if (rows == 0) {
      CopyError(error, errorSize, "Der Datensatz wurde nicht gefunden!");
      return 0;
    }
    if (rows > 1) {
      CopyError(error, errorSize, "Die Datensatzidentität ist nicht eindeutig!");
      return 0;
    }
    const std::vector<CString> markers = BindStagedValues(*link);
    CString sets;
    for (size_t i = 0; i < markers.size(); ++i) {
      if (i) sets += ",";
      sets += QuoteColumn(*link, StagedSqlValues()[i].m_Field) + "=" + markers[i];
    }
    // Added last to match the marker after WHERE. With two staged values, the second of them
    // empty, the statement reads SET a=?,b=NULL WHERE id=? and has two parameters: the first value
    // and the id.
    AddKey(*link, id);
    BoundRun run(*link, "UPDATE " + quotedTable + " SET " + sets + " WHERE " + key + "=?");
    return 1;
  });
}

int ODBC_EXEC_GETVALUE(int32_t linkId, const char* table, const char* field, const char* idColumn, int id,
                       char** value) {
  try {
    CSpecialDB* link = kelmora::FindLink(linkId);
    if (!link) return 0;
    const CString key = QuoteColumn(*link, Arg(idColumn));
    link->m_Parameters.clear();
    AddKey(*link, id);
    BoundRun run(*link, "SELECT " + QuoteColumn(*link, Arg(field)) + " FROM " + QuoteTable(*link, Arg(table)) +
                            " WHERE " + key + "=?");
    // No row with this id still counts as success, but *value is not written, so the caller has to
    // initialise it.
    if (!SQL_SUCCEEDED(SQLFetch(run.statement))) return 1;
    mfc_odbc::WideString text;
    SQLWCHAR chunk[1024];
    // Reads the column in parts, as its length is not known beforehand. The driver reports the
    // bytes still to come: when they do not fit, the part holds 1023 units and a terminator. With
    // two-byte units, 1500 characters arrive as 1023 and then 477. NULL ends the loop with an
    // empty text.
    for (;;) {
      SQLLEN length = 0;
      const SQLRETURN rc = SQLGetData(run.statement, 1, SQL_C_WCHAR, chunk, sizeof(chunk), &length);
      if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) break;
      const size_t units = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof(chunk))
                               ? sizeof(chunk) / sizeof(SQLWCHAR) - 1
                               : static_cast<size_t>(length) / sizeof(SQLWCHAR);
      text.append(chunk, units);
      // Plain success marks the last part; a part that was cut returns SQL_SUCCESS_WITH_INFO.
      if (rc == SQL_SUCCESS) break;
    }
    const std::string ansi = mfc_odbc::AnsiFromWide(text);
    if (value) {
      char* copy = static_cast<char*>(std::malloc(ansi.size() + 1));
      if (!copy) return 0;
      std::memcpy(copy, ansi.c_str(), ansi.size() + 1);
      *value = copy;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"

namespace {

// The shape of the delete and column operations.
template <typename Build>
int ChangeTable(int32_t linkId, char* error, int errorSize, Build build) {
  // Handles the link, the read-only check and the errors for its callers. The build function
  // returns the SQL text and may add parameters, which is why the old ones are cleared before it
  // is called.
  return Guarded(error, errorSize, [&] {
    auto [link, held] = LinkOf(linkId);
    if (!held) {
      CopyError(error, errorSize, "Unbekannter Fehler!");
      return 0;
    }
    if (!link) return 1;
    link->m_bBindParameters = false;
    // A read-only connection is refused here, before any statement is built.
    if (!link->CanUpdate()) {
      CopyError(error, errorSize, "Die Datenbank ist im ReadOnlymodus!");
      return 0;
    }
    link->m_Parameters.clear();
    const CString sql = build(*link);
    BoundRun run(*link, sql);
    return 1;
  });
}

}  // namespace

extern "C" {

int ODBC_EXEC_DEL(int32_t linkId, const char* table, const char* idColumn, int id, char* error, int errorSize) {
  return ChangeTable(linkId, error, errorSize, [&](CSpecialDB& link) {
    const CString sql = "DELETE FROM " + QuoteTable(link, Arg(table)) + " WHERE " + QuoteColumn(link, Arg(idColumn)) + "=?";
    // The id travels as the only parameter and fills the marker after WHERE.
    AddKey(link, id);
    return sql;
  });
}

int ODBC_EXEC_ADDFIELD(int32_t linkId, const char* table, const char* field, int sqlType, int size, char* error,
                       int errorSize) {
  return ChangeTable(linkId, error, errorSize, [&](CSpecialDB& link) {
    CString column;
    kelmora::SqlColumnDefinition(link, Arg(field), sqlType, size, column);
    // An unsupported type code leaves the definition empty. The exception ends in Guarded, so the
    // host gets 0 with this text and no statement is run.
    if (column.IsEmpty()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Der Datentyp der Spalte wird nicht unterstützt.");
    return "ALTER TABLE " + QuoteTable(link, Arg(table)) + " ADD" + column + ";";
  });
}

int ODBC_EXEC_DELETEFIELD(int32_t linkId, const char* table, const char* field, char* error, int errorSize) {
  // Needs no parameters: both names are quoted into the text itself.
  return ChangeTable(linkId, error, errorSize, [&](CSpecialDB& link) {
    return "ALTER TABLE " + QuoteTable(link, Arg(table)) + " DROP COLUMN " + QuoteColumn(link, Arg(field)) + ";";
  });
}

int ODBC_EXEC_CHANGEFIELD(int32_t linkId, const char* table, const char*, const char* field, int sqlType, int size,
                          char* error, int errorSize) {
  return ChangeTable(linkId, error, errorSize, [&](CSpecialDB& link) {
    CString column;
    kelmora::SqlColumnDefinition(link, Arg(field), sqlType, size, column);
    if (column.IsEmpty()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Der Datentyp der Spalte wird nicht unterstützt.");
    // The definition brings its own leading blank, so ALTER COLUMN is followed by the quoted name
    // and the new type.
    return "ALTER TABLE " + QuoteTable(link, Arg(table)) + " ALTER COLUMN" + column + ";";
  });
}

}  // extern "C"
