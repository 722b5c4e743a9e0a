// Loading a text file into the connection's in-memory database: its
// layout from schema.ini, one typed column per field, every value checked
// against its column's type.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/odbctext/ansi_text.h"
#include "platform/odbctext/driver.h"
#include "platform/odbctext/schema_ini.h"
#include "platform/odbctext/text_reader.h"
#include "platform/odbctext/text_values.h"

namespace odbctext {
namespace {

// Warnings per load beyond which only their number is reported.
constexpr size_t kMaximumWarnings = 1000;

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

const char* DeclaredType(TextColumnType type) {
  switch (type) {
    case TextColumnType::kInteger: return "INTEGER";
    case TextColumnType::kFloat: return "DOUBLE";
    case TextColumnType::kDate: return "TIMESTAMP";
    case TextColumnType::kLongChar: return "LONGVARCHAR";
    case TextColumnType::kChar: break;
  }
  return "VARCHAR";
}

SQLSMALLINT SqlTypeOf(TextColumnType type) {
  switch (type) {
    case TextColumnType::kInteger: return SQL_INTEGER;
    case TextColumnType::kFloat: return SQL_DOUBLE;
    case TextColumnType::kDate: return SQL_TYPE_TIMESTAMP;
    case TextColumnType::kLongChar: return SQL_LONGVARCHAR;
    case TextColumnType::kChar: break;
  }
  return SQL_VARCHAR;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct Column {
  std::string name;  // Windows-1252
  TextColumnType type = TextColumnType::kChar;
  size_t longest = 0;
};

// Names every column: given names first, else the header's, else F<n>;
// repeated names (without regard to case) get a number.
void NameColumns(std::vector<Column>* columns) {
  std::set<std::string> used;
  for (size_t i = 0; i < columns->size(); ++i) {
    Column& column = (*columns)[i];
    std::string name = column.name.empty() ? "F" + std::to_string(i + 1) : column.name;
    std::string unique = name;
    for (int n = 1; used.count(LowerAscii(unique)); ++n) unique = name + std::to_string(n);
    used.insert(LowerAscii(unique));
    column.name = unique;
  }
}

class Loader {
 public:
  Loader(sqlite3* database, const std::string& table, Diagnostics* diag)
      : database_(database), table_(table), diag_(diag) {}
  ~Loader() { sqlite3_finalize(insert_); }

  bool Load(const std::string& text, const TextFileLayout& layout, bool header, LoadedTable* loaded);

 private:
  bool Run(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    diag_->ErrorUtf8("HY000", message ? message : "SQLite");
    sqlite3_free(message);
    return false;
  }
  bool PrepareInsert();
  bool AddColumns(size_t count);
  void Warn(int line, const Column& column, const std::string& value);

  sqlite3* database_;
  std::string table_;
  Diagnostics* diag_;
  std::vector<Column> columns_;
  sqlite3_stmt* insert_ = nullptr;
  size_t warnings_ = 0;
};

bool Loader::PrepareInsert() {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  std::string sql = "INSERT INTO " + QuoteIdentifier(table_) + " VALUES (";
  for (size_t i = 0; i < columns_.size(); ++i) sql += i ? ",?" : "?";
  sql += ")";
  if (sqlite3_prepare_v2(database_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
    diag_->ErrorUtf8("HY000", sqlite3_errmsg(database_));
    return false;
  }
  return true;
}

// A record with more fields than columns: the extra ones become Char
// columns, so no value is lost.
bool Loader::AddColumns(size_t count) {
  const size_t old = columns_.size();
  columns_.resize(count);
  NameColumns(&columns_);
  for (size_t i = old; i < count; ++i) {
    if (!Run("ALTER TABLE " + QuoteIdentifier(table_) + " ADD COLUMN " +
             QuoteIdentifier(Utf8FromWindows1252(columns_[i].name)) + " VARCHAR")) {
      return false;
    }
  }
  return PrepareInsert();
}

void Loader::Warn(int line, const Column& column, const std::string& value) {
  ++warnings_;
  if (warnings_ > kMaximumWarnings) return;
  char message[160];
  std::snprintf(message, sizeof message, "Zeile %d, Spalte ", line);
  std::string text = message + column.name + ": \"" + value + "\" ist kein Wert vom Typ " +
                     TextColumnTypeName(column.type);
  diag_->Warn("22018", text, line);
}

bool Loader::Load(const std::string& text, const TextFileLayout& layout, bool header, LoadedTable* loaded) {
  DelimitedReader reader(text, {layout.separator, layout.text_delimiter});
  TextRecord record;
  bool have_record = reader.Next(&record);
  while (have_record && record.fields.empty()) have_record = reader.Next(&record);

  for (const TextColumnSpec& spec : layout.columns) columns_.push_back({spec.name, spec.type, 0});
  if (header && have_record) {
    if (columns_.size() < record.fields.size()) columns_.resize(record.fields.size());
    for (size_t i = 0; i < record.fields.size(); ++i) {
      if (!columns_[i].name.empty()) continue;
      std::string name = record.fields[i].value;
      const size_t first = name.find_first_not_of(" \t");
      name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(" \t") - first + 1);
      columns_[i].name = name;
    }
    have_record = reader.Next(&record);
  }
  if (columns_.empty()) columns_.resize(have_record ? std::max<size_t>(record.fields.size(), 1) : 1);
  NameColumns(&columns_);

  std::string create = "CREATE TABLE " + QuoteIdentifier(table_) + " (";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i) create += ", ";
    create += QuoteIdentifier(Utf8FromWindows1252(columns_[i].name)) + " " + DeclaredType(columns_[i].type);
  }
  create += ")";
  if (!Run(create) || !PrepareInsert() || !Run("BEGIN")) return false;

  std::string utf8;
  for (; have_record; have_record = reader.Next(&record)) {
    if (record.fields.empty()) continue;  // blank lines hold no row
    if (record.fields.size() > columns_.size() && !AddColumns(record.fields.size())) break;
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    for (size_t i = 0; i < record.fields.size(); ++i) {
      const TextField& field = record.fields[i];
      Column& column = columns_[i];
      const int slot = static_cast<int>(i + 1);
      if (column.type == TextColumnType::kChar || column.type == TextColumnType::kLongChar) {
        // An empty unquoted field is no value; "" is an empty text.
        if (field.value.empty() && !field.quoted) continue;
        column.longest = std::max(column.longest, field.value.size());
        if (IsAscii(field.value)) {
          sqlite3_bind_text(insert_, slot, field.value.data(), static_cast<int>(field.value.size()),
                            SQLITE_STATIC);
        } else {
          utf8 = Utf8FromWindows1252(field.value);
          sqlite3_bind_text(insert_, slot, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        continue;
      }
      const std::string_view value = TrimBlanks(field.value);
      if (value.empty()) continue;
      bool good = false;
      if (column.type == TextColumnType::kInteger) {
        const std::optional<int64_t> number = ParseTextInteger(value);
        if (number && *number >= INT32_MIN && *number <= INT32_MAX) {
          sqlite3_bind_int64(insert_, slot, *number);
          good = true;
        }
      } else if (column.type == TextColumnType::kFloat) {
        if (const std::optional<double> number = ParseTextFloat(value, layout.decimal_symbol)) {
          sqlite3_bind_double(insert_, slot, *number);
          good = true;
        }
      } else if (char date[kCanonicalDateLength]; ParseTextDate(value, date)) {
        sqlite3_bind_text(insert_, slot, date, static_cast<int>(kCanonicalDateLength), SQLITE_TRANSIENT);
        good = true;
      }
      if (!good) Warn(field.line, column, field.value);
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) {
      diag_->ErrorUtf8("HY000", sqlite3_errmsg(database_));
      Run("ROLLBACK");
      return false;
    }
  }
  if (!Run("COMMIT")) return false;
  if (warnings_ > kMaximumWarnings) {
    char message[120];
    std::snprintf(message, sizeof message, "Weitere %zu Werte passen nicht zum Typ ihrer Spalte.",
                  warnings_ - kMaximumWarnings);
    diag_->Warn("22018", message);
  }

  for (const Column& column : columns_) {
    ColumnInfo info;
    info.name = Utf8FromWindows1252(column.name);
    info.sql_type = SqlTypeOf(column.type);
    info.table = table_;
    switch (column.type) {
      case TextColumnType::kChar: info.size = std::max<size_t>(255, column.longest); break;
      case TextColumnType::kLongChar: info.size = std::max<size_t>(65535, column.longest); break;
      case TextColumnType::kInteger: info.size = 10; break;
      case TextColumnType::kFloat: info.size = 15; break;
      case TextColumnType::kDate: info.size = 19; break;
    }
    loaded->columns.push_back(info);
  }
  return true;
}

bool IsTableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool Connection::LoadTable(const std::string& table, Diagnostics* diag) {
  // Only a file directly in the folder: the name is no path.
  if (!IsTableName(table)) return false;
  std::string file = table;
  if (!IsRegularFile(folder + "/" + file)) {
    // File names are compared without regard to case, as the statements
    // name them; only a single match counts.
    std::vector<std::string> matches;
    for (const std::string& name : FolderEntries(folder)) {
      if (EqualsNoCase(name, table) && IsRegularFile(folder + "/" + name)) matches.push_back(name);
    }
    if (matches.size() != 1) return false;
    file = matches.front();
  }
  std::string text;
  if (!ReadTextFile(folder + "/" + file, &text)) {
    diag->Error("HY000", "Die Datei \"" + Windows1252FromUtf8(file) + "\" kann nicht gelesen werden.");
    return false;
  }
  std::string ini;
  const TextFileLayout layout = ReadTextFile(folder + "/schema.ini", &ini)
                                    ? ParseSchemaIni(ini, Windows1252FromUtf8(file))
                                    : TextFileLayout{};
  LoadedTable loaded;
  loading = true;
  Loader loader(database, table, diag);
  const bool done = loader.Load(text, layout, layout.column_name_header.value_or(column_name_header), &loaded);
  loading = false;
  if (!done) {
    sqlite3_exec(database, ("DROP TABLE IF EXISTS " + QuoteIdentifier(table)).c_str(), nullptr, nullptr,
                 nullptr);
    return false;
  }
  tables[table] = std::move(loaded);
  return true;
}

std::vector<std::string> Connection::ListTableFiles() const {
  std::vector<std::string> files;
  for (const std::string& name : FolderEntries(folder)) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || !IsRegularFile(folder + "/" + name)) continue;
    const std::string extension = LowerAscii(name.substr(dot + 1));
    for (const std::string& allowed : extensions) {
      if (allowed == "*" || allowed == extension) {
        files.push_back(name);
        break;
      }
    }
  }
  return files;
}

}  // namespace odbctext
