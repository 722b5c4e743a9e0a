// A statement of the text driver: one read-only SELECT over the loaded
// text files, which are loaded as the statement names them, and a cursor
// over its rows, forward or scrolling by stepping again.
#include <algorithm>
#include <cstring>

#include "platform/odbctext/ansi_text.h"
#include "platform/odbctext/driver.h"

namespace odbctext {
namespace {

class SqliteResult : public ResultSet {
 public:
  explicit SqliteResult(sqlite3_stmt* statement) : statement_(statement) {}

  // Steps to the first row at once, so that errors show at execution.
  bool Start() {
    pending_ = true;
    pending_row_ = Advance();
    return error_.empty();
  }
  bool Step() override {
    if (pending_) {
      pending_ = false;
      return pending_row_;
    }
    return Advance();
  }
  void Rewind() override {
    sqlite3_reset(statement_);
    pending_ = false;
    done_ = false;
  }
  Cell Get(size_t column) override {
    Cell cell;
    const int index = static_cast<int>(column);
    switch (sqlite3_column_type(statement_, index)) {
      case SQLITE_INTEGER:
        cell.kind = CellKind::kInteger;
        cell.integer = sqlite3_column_int64(statement_, index);
        break;
      case SQLITE_FLOAT:
        cell.kind = CellKind::kReal;
        cell.real = sqlite3_column_double(statement_, index);
        break;
      case SQLITE_NULL: break;
      default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        cell.kind = CellKind::kText;
        cell.text = std::string_view(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement_, index)));
      }
    }
    return cell;
  }
  std::string error() const override { return error_; }
  // The type of a column that has no declared one, from the first row.
  int FirstRowType(int column) const { return pending_row_ ? sqlite3_column_type(statement_, column) : SQLITE_NULL; }

 private:
  // Stepping past the end would start the query again: the end stays.
  bool Advance() {
    if (done_) return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(sqlite3_db_handle(statement_));
    done_ = true;
    return false;
  }

  sqlite3_stmt* statement_;
  bool pending_ = false;
  bool pending_row_ = false;
  bool done_ = false;
  std::string error_;
};

ColumnInfo DeclaredColumn(const char* declared) {
  ColumnInfo info;
  const std::string type = declared ? declared : "";
  if (type == "INTEGER") {
    info.sql_type = SQL_INTEGER, info.size = 10;
  } else if (type == "DOUBLE") {
    info.sql_type = SQL_DOUBLE, info.size = 15;
  } else if (type == "TIMESTAMP") {
    info.sql_type = SQL_TYPE_TIMESTAMP, info.size = 19;
  } else if (type == "LONGVARCHAR") {
    info.sql_type = SQL_LONGVARCHAR, info.size = 65535;
  } else if (type == "VARCHAR") {
    info.sql_type = SQL_VARCHAR, info.size = 255;
  } else {
    info.sql_type = 0;  // an expression: decided by the first row
  }
  return info;
}

// The size of one element of a fixed-length C type, 0 for texts and bytes,
// whose elements are as long as their buffer length.
SQLLEN FixedSize(SQLSMALLINT c_type) {
  switch (c_type) {
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT: return 4;
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_USHORT: return 2;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return 1;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE: return 8;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    default: return 0;
  }
}

bool OnlyBlanksAndSemicolons(const char* text) {
  for (; text && *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';') return false;
  }
  return true;
}

}  // namespace

Statement::~Statement() { Unprepare(); }

void Statement::CloseCursor() {
  if (prepared && result) {
    result->Rewind();
  } else if (!prepared) {
    result.reset();
  }
  executed = false;
  position = 0;
  rowset_rows = 0;
  after_end = false;
}

void Statement::Unprepare() {
  CloseCursor();
  result.reset();
  if (prepared) sqlite3_finalize(prepared);
  prepared = nullptr;
}

SQLRETURN Statement::SetResult(std::unique_ptr<ResultSet> catalogue) {
  Unprepare();
  result = std::move(catalogue);
  executed = true;
  getdata_offsets.assign(result->columns.size(), 0);
  return diag.last_return;
}

SQLRETURN Statement::Prepare(const std::string& sql) {
  Unprepare();
  Connection* c = connection;
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  for (int attempt = 0;; ++attempt) {
    c->refused = false;
    const int rc = sqlite3_prepare_v2(c->database, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
    if (rc == SQLITE_OK) break;
    const std::string message = sqlite3_errmsg(c->database);
    if (c->refused) {
      return diag.Error("42000", "Die Textdateien sind schreibgeschützt: nur Abfragen sind möglich.");
    }
    const std::string missing = "no such table: ";
    if (message.starts_with(missing) && attempt < 64) {
      std::string table = message.substr(missing.size());
      if (table.starts_with("main.")) table.erase(0, 5);
      if (!c->tables.count(table)) {
        const size_t errors = diag.records.size();
        if (c->LoadTable(table, &diag)) continue;
        if (diag.last_return == SQL_ERROR && diag.records.size() > errors) return SQL_ERROR;
        return diag.Error("42S02", "Die Tabelle \"" + Windows1252FromUtf8(table) + "\" gibt es nicht.");
      }
    }
    return diag.ErrorUtf8("42000", message);
  }
  if (!statement) return diag.Error("42000", "Die Anweisung ist leer.");
  if (!OnlyBlanksAndSemicolons(tail)) {
    sqlite3_finalize(statement);
    return diag.Error("42000", "Nur eine Anweisung auf einmal ist möglich.");
  }
  if (!sqlite3_stmt_readonly(statement)) {
    sqlite3_finalize(statement);
    return diag.Error("42000", "Die Textdateien sind schreibgeschützt: nur Abfragen sind möglich.");
  }
  prepared = statement;
  auto sqlite_result = std::make_unique<SqliteResult>(statement);
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    ColumnInfo info = DeclaredColumn(sqlite3_column_decltype(statement, i));
    const char* table = sqlite3_column_table_name(statement, i);
    const char* origin = sqlite3_column_origin_name(statement, i);
    if (table && origin) {
      auto loaded = c->tables.find(table);
      if (loaded != c->tables.end()) {
        for (const ColumnInfo& column : loaded->second.columns) {
          if (column.name == origin) info = column;
        }
      }
    }
    const char* name = sqlite3_column_name(statement, i);
    info.name = name ? name : "";
    sqlite_result->columns.push_back(info);
  }
  result = std::move(sqlite_result);
  getdata_offsets.assign(result->columns.size(), 0);
  return diag.last_return;
}

SQLRETURN Statement::Execute() {
  if (!prepared) return diag.Error("HY010", "Keine vorbereitete Anweisung.");
  CloseCursor();
  sqlite3_clear_bindings(prepared);
  std::vector<std::string> storage(parameters.size());
  size_t slot = 0;
  for (const auto& [number, parameter] : parameters) {
    if (number > sqlite3_bind_parameter_count(prepared)) continue;
    Cell cell;
    if (!ReadParameter(parameter, &storage[slot++], &cell, &diag)) return SQL_ERROR;
    switch (cell.kind) {
      case CellKind::kInteger: sqlite3_bind_int64(prepared, number, cell.integer); break;
      case CellKind::kReal: sqlite3_bind_double(prepared, number, cell.real); break;
      case CellKind::kText:
        sqlite3_bind_text(prepared, number, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_TRANSIENT);
        break;
      case CellKind::kNull: sqlite3_bind_null(prepared, number); break;
    }
  }
  auto* sqlite_result = static_cast<SqliteResult*>(result.get());
  if (!sqlite_result->Start()) return diag.ErrorUtf8("HY000", sqlite_result->error());
  for (size_t i = 0; i < result->columns.size(); ++i) {
    ColumnInfo& info = result->columns[i];
    if (info.sql_type != 0) continue;
    switch (sqlite_result->FirstRowType(static_cast<int>(i))) {
      case SQLITE_INTEGER: info.sql_type = SQL_BIGINT, info.size = 19; break;
      case SQLITE_FLOAT: info.sql_type = SQL_DOUBLE, info.size = 15; break;
      default: info.sql_type = SQL_VARCHAR, info.size = 255; break;
    }
  }
  executed = true;
  return diag.last_return;
}

SQLRETURN Statement::Fetch(SQLSMALLINT orientation, SQLLEN offset) {
  if (!executed || !result || result->columns.empty()) return diag.Error("24000", "Kein offener Cursor.");
  if (orientation != SQL_FETCH_NEXT && cursor_type == SQL_CURSOR_FORWARD_ONLY) {
    return diag.Error("HY106", "Der Cursor kann nur vorwärts lesen.");
  }
  const int64_t rows = static_cast<int64_t>(std::max<SQLULEN>(row_array_size, 1));
  const auto count_rows = [&] {
    result->Rewind();
    int64_t n = 0;
    while (result->Step()) ++n;
    result->Rewind();
    position = 0;
    return n;
  };
  // The first row (from 1) of the rowset asked for; 0 and below: before
  // the first row.
  int64_t start = 0;
  const int64_t current = rowset_rows > 0 || after_end ? position - rowset_rows + 1 : 0;
  switch (orientation) {
    case SQL_FETCH_NEXT:
      if (after_end) return SQL_NO_DATA;
      start = current <= 0 ? 1 : current + rowset_rows;
      break;
    case SQL_FETCH_PRIOR: start = after_end ? count_rows() - rows + 1 : current - rows; break;
    case SQL_FETCH_FIRST: start = 1; break;
    case SQL_FETCH_LAST: start = std::max<int64_t>(1, count_rows() - rows + 1); break;
    case SQL_FETCH_ABSOLUTE: start = offset >= 0 ? offset : count_rows() + offset + 1; break;
    case SQL_FETCH_RELATIVE: start = (current <= 0 ? 0 : current) + offset; break;
    default: return diag.Error("HY106", "Unbekannte Leserichtung.");
  }
  if (orientation == SQL_FETCH_PRIOR && start < 1 && current > 1) start = 1;
  for (SQLULEN i = 0; row_status && i < static_cast<SQLULEN>(rows); ++i) row_status[i] = SQL_ROW_NOROW;
  if (rows_fetched) *rows_fetched = 0;
  if (start < 1) {
    result->Rewind();
    position = 0, rowset_rows = 0, after_end = false;
    return SQL_NO_DATA;
  }
  // Move to the row before start, stepping again from the top if needed.
  if (start - 1 < position) {
    result->Rewind();
    position = 0;
  }
  while (position < start - 1 && result->Step()) ++position;
  std::fill(getdata_offsets.begin(), getdata_offsets.end(), 0);
  int64_t fetched = 0;
  bool any_error = false, any_info = false;
  if (position == start - 1) {
    for (; fetched < rows; ++fetched) {
      if (max_rows && position >= static_cast<int64_t>(max_rows)) break;
      if (!result->Step()) break;
      ++position;
      SQLRETURN row_rc = SQL_SUCCESS;
      for (size_t column = 0; column < bindings.size() && column < result->columns.size(); ++column) {
        const Binding& binding = bindings[column];
        if (!binding.target && !binding.indicator) continue;
        const SQLULEN shift = row_bind_offset ? *row_bind_offset : 0;
        char* target = static_cast<char*>(binding.target);
        char* indicator = reinterpret_cast<char*>(binding.indicator);
        if (row_bind_type == SQL_BIND_BY_COLUMN) {
          const SQLLEN fixed = FixedSize(binding.c_type);
          if (target) target += fetched * (fixed ? fixed : binding.length) + shift;
          if (indicator) indicator += fetched * sizeof(SQLLEN) + shift;
        } else {
          if (target) target += fetched * row_bind_type + shift;
          if (indicator) indicator += fetched * row_bind_type + shift;
        }
        const SQLRETURN rc = WriteCell(result->Get(column), result->columns[column], binding.c_type, target,
                                       binding.length, reinterpret_cast<SQLLEN*>(indicator), nullptr, &diag);
        if (rc == SQL_ERROR) row_rc = SQL_ERROR;
        if (rc == SQL_SUCCESS_WITH_INFO && row_rc == SQL_SUCCESS) row_rc = SQL_SUCCESS_WITH_INFO;
      }
      if (row_status) {
        row_status[fetched] = row_rc == SQL_ERROR ? SQL_ROW_ERROR
                              : row_rc == SQL_SUCCESS_WITH_INFO ? SQL_ROW_SUCCESS_WITH_INFO
                                                                : SQL_ROW_SUCCESS;
      }
      any_error |= row_rc == SQL_ERROR;
      any_info |= row_rc == SQL_SUCCESS_WITH_INFO;
    }
  }
  if (!result->error().empty()) return diag.ErrorUtf8("HY000", result->error());
  if (rows_fetched) *rows_fetched = static_cast<SQLULEN>(fetched);
  rowset_rows = fetched;
  if (fetched == 0) {
    after_end = true;
    rowset_rows = 0;
    return SQL_NO_DATA;
  }
  after_end = false;
  if (any_error) return rows == 1 ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
  return any_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN Statement::GetData(SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target, SQLLEN length,
                             SQLLEN* indicator) {
  if (!executed || !result || rowset_rows == 0) return diag.Error("24000", "Keine Zeile gelesen.");
  if (column < 1 || column > result->columns.size()) return diag.Error("07009", "Ungültige Spaltennummer.");
  const size_t index = column - 1u;
  return WriteCell(result->Get(index), result->columns[index], c_type, target, length, indicator,
                   &getdata_offsets[index], &diag);
}

}  // namespace odbctext
