// The catalogue of the text driver: the files of the folder as tables,
// their columns, the types, and what SQLGetInfo reports.
#include "platform/odbctext/driver.h"

namespace odbctext {
namespace {

using Value = StaticResult::Value;

// Answers the ODBC catalogue calls from in-memory rows and the SQLGetInfo queries from a fixed
// table. TablesResult, ColumnsResult and TypeInfoResult first declare the columns of a
// StaticResult, then append rows whose cells are matched to those columns by position alone.
// Tables are the files the connection lists, and ColumnsResult loads a file when its columns are
// first needed. Type codes shown to the application pass through the connection's AppType, so an
// ODBC 2 application sees the older date and time codes. LookupInfo must agree with what the rest
// of the driver really does.
Value Text(std::string text) { return {CellKind::kText, 0, std::move(text)}; }
Value Number(int64_t number) { return {CellKind::kInteger, number, {}}; }
// A default-constructed cell serves as SQL NULL in the rows below.
Value Null() { return {}; }

void AddColumn(ResultSet* result, const char* name, SQLSMALLINT type, SQLULEN size = 128) {
  ColumnInfo info;
  info.name = name;
  info.sql_type = type;
  // The size argument counts for VARCHAR only. Other columns get their digit count: 5 for
  // SMALLINT, 10 for the rest.
  info.size = type == SQL_VARCHAR ? size : (type == SQL_SMALLINT ? 5 : 10);
  result->columns.push_back(info);
}

// Both integer widths share one name, and a type without a case of its own is reported as Char.
// ColumnsResult and TypeInfoResult both use these names, so an application can match one against
// the other.
const char* TypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_INTEGER: return "Integer";
    case SQL_BIGINT: return "Integer";
    case SQL_DOUBLE: return "Float";
    case SQL_TYPE_TIMESTAMP: return "Date";
    case SQL_LONGVARCHAR: return "LongChar";
    default: return "Char";
  }
}

bool TypeListHasTable(const std::string& list) {
  if (list.empty() || list == "%") return true;
  // Looks for the word at every position, which copes with quotes and lists: in 'VIEW','TABLE' it
  // is found after the third quote. Writing the bound as i + 5 keeps a list shorter than five
  // characters from wrapping the unsigned size.
  for (size_t i = 0; i + 5 <= list.size(); ++i) {
    if (EqualsNoCase(std::string_view(list).substr(i, 5), "TABLE")) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<ResultSet> TablesResult(Connection* connection, const std::string& table_pattern,
                                        const std::string& type_list) {
  auto result = std::make_unique<StaticResult>();
  for (const char* name : {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}) {
    AddColumn(result.get(), name, SQL_VARCHAR);
  }
  // When tables are not asked for, the caller still gets a valid result set with its five columns
  // and no rows, not an error.
  if (!TypeListHasTable(type_list)) return result;
  for (const std::string& file : connection->ListTableFiles()) {
    // An empty pattern means no restriction; the pattern is compared with the file name, which is
    // also the table name.
    if (!table_pattern.empty() && !MatchesPattern(file, table_pattern)) continue;
    // Catalogue and schema are NULL, in line with LookupInfo reporting no catalogue support.
    result->rows.push_back({Null(), Null(), Text(file), Text("TABLE"), Null()});
  }
  return result;
}

std::unique_ptr<ResultSet> ColumnsResult(Connection* connection, const std::string& table_pattern,
                                         const std::string& column_pattern, Diagnostics* diag) {
  auto result = std::make_unique<StaticResult>();
  // The names and order are those ODBC sets for SQLColumns. Applications often read these columns
  // by number, so a new one may only go at the end, and the row built below has to follow the same
  // order.
  const std::pair<const char*, SQLSMALLINT> columns[] = {
      {"TABLE_CAT", SQL_VARCHAR},      {"TABLE_SCHEM", SQL_VARCHAR},       {"TABLE_NAME", SQL_VARCHAR},
      {"COLUMN_NAME", SQL_VARCHAR},    {"DATA_TYPE", SQL_SMALLINT},        {"TYPE_NAME", SQL_VARCHAR},
      {"COLUMN_SIZE", SQL_INTEGER},    {"BUFFER_LENGTH", SQL_INTEGER},     {"DECIMAL_DIGITS", SQL_SMALLINT},
      {"NUM_PREC_RADIX", SQL_SMALLINT}, {"NULLABLE", SQL_SMALLINT},        {"REMARKS", SQL_VARCHAR},
      {"COLUMN_DEF", SQL_VARCHAR},     {"SQL_DATA_TYPE", SQL_SMALLINT},    {"SQL_DATETIME_SUB", SQL_SMALLINT},
      {"CHAR_OCTET_LENGTH", SQL_INTEGER}, {"ORDINAL_POSITION", SQL_INTEGER}, {"IS_NULLABLE", SQL_VARCHAR},
  };
  for (const auto& [name, type] : columns) AddColumn(result.get(), name, type);
  for (const std::string& file : connection->ListTableFiles()) {
    if (!table_pattern.empty() && !MatchesPattern(file, table_pattern)) continue;
    // Loads the table on first use, and only if its name passed the filter. A file that fails to
    // load is left out while the others are still listed.
    if (!connection->tables.count(file) && !connection->LoadTable(file, diag)) continue;
    int ordinal = 0;
    for (const ColumnInfo& column : connection->tables[file].columns) {
      // Counted before the name filter, so ORDINAL_POSITION is the place in the table: if only the
      // third column matches the pattern, its row still says 3.
      ++ordinal;
      if (!column_pattern.empty() && !MatchesPattern(column.name, column_pattern)) continue;
      // DATA_TYPE carries the code in the application's ODBC version, while the tests below use
      // the driver's own code.
      const SQLSMALLINT type = connection->AppType(column.sql_type);
      const bool text = column.sql_type == SQL_VARCHAR || column.sql_type == SQL_LONGVARCHAR;
      const bool number = column.sql_type == SQL_INTEGER || column.sql_type == SQL_DOUBLE;
      // SQL_DATA_TYPE wants the general class and SQL_DATETIME_SUB the exact kind. A timestamp is
      // thus SQL_DATETIME with SQL_CODE_TIMESTAMP here; for other types the code is used unchanged
      // and the subcode is NULL.
      const SQLSMALLINT verbose = column.sql_type == SQL_TYPE_TIMESTAMP ? SQL_DATETIME : column.sql_type;
      // Eighteen cells, one for each column above. BUFFER_LENGTH is the size of the C form for
      // fixed types, 4, 8 or 16 bytes, and the column size for text. Radix is filled for numbers
      // only, octet length for text only.
      result->rows.push_back({Null(), Null(), Text(file), Text(column.name), Number(type),
                              Text(TypeName(column.sql_type)), Number(static_cast<int64_t>(column.size)),
                              Number(static_cast<int64_t>(column.sql_type == SQL_INTEGER  ? 4
                                                          : column.sql_type == SQL_DOUBLE ? 8
                                                          : column.sql_type == SQL_TYPE_TIMESTAMP ? 16
                                                                                                  : column.size)),
                              column.sql_type == SQL_TYPE_TIMESTAMP ? Number(0) : Null(),
                              number ? Number(10) : Null(), Number(SQL_NULLABLE), Null(), Null(),
                              Number(verbose), column.sql_type == SQL_TYPE_TIMESTAMP ? Number(SQL_CODE_TIMESTAMP) : Null(),
                              text ? Number(static_cast<int64_t>(column.size)) : Null(), Number(ordinal),
                              Text("YES")});
    }
  }
  return result;
}

std::unique_ptr<ResultSet> TypeInfoResult(Connection* connection, SQLSMALLINT sql_type) {
  auto result = std::make_unique<StaticResult>();
  // Nineteen columns in the order ODBC sets for SQLGetTypeInfo; the row below fills them by
  // position.
  const std::pair<const char*, SQLSMALLINT> columns[] = {
      {"TYPE_NAME", SQL_VARCHAR},       {"DATA_TYPE", SQL_SMALLINT},       {"COLUMN_SIZE", SQL_INTEGER},
      {"LITERAL_PREFIX", SQL_VARCHAR},  {"LITERAL_SUFFIX", SQL_VARCHAR},   {"CREATE_PARAMS", SQL_VARCHAR},
      {"NULLABLE", SQL_SMALLINT},       {"CASE_SENSITIVE", SQL_SMALLINT},  {"SEARCHABLE", SQL_SMALLINT},
      {"UNSIGNED_ATTRIBUTE", SQL_SMALLINT}, {"FIXED_PREC_SCALE", SQL_SMALLINT}, {"AUTO_UNIQUE_VALUE", SQL_SMALLINT},
      {"LOCAL_TYPE_NAME", SQL_VARCHAR}, {"MINIMUM_SCALE", SQL_SMALLINT},   {"MAXIMUM_SCALE", SQL_SMALLINT},
      {"SQL_DATA_TYPE", SQL_SMALLINT},  {"SQL_DATETIME_SUB", SQL_SMALLINT}, {"NUM_PREC_RADIX", SQL_INTEGER},
      {"INTERVAL_PRECISION", SQL_SMALLINT},
  };
  for (const auto& [name, type] : columns) AddColumn(result.get(), name, type);
  struct Type {
    SQLSMALLINT type;
    int64_t size;
    // The quote that opens a literal, used again as the one that closes it. Null marks a type
    // whose literals are written bare.
    const char* prefix;
  };
  // Ordered by DATA_TYPE, as SQLGetTypeInfo returns them.
  const Type types[] = {{SQL_LONGVARCHAR, 65535, "'"}, {SQL_INTEGER, 10, nullptr}, {SQL_DOUBLE, 15, nullptr},
                        {SQL_VARCHAR, 255, "'"}, {SQL_TYPE_TIMESTAMP, 19, "'"}};
  for (const Type& type : types) {
    const SQLSMALLINT app_type = connection->AppType(type.type);
    // A type can be requested by either code: an ODBC 2 application gets the timestamp row for
    // SQL_TIMESTAMP through app_type and for SQL_TYPE_TIMESTAMP through the driver's code. An
    // unsupported type gives an empty result.
    if (sql_type != SQL_ALL_TYPES && sql_type != app_type && sql_type != type.type) continue;
    // A timestamp literal is quoted too, so the prefix alone does not make a type text. The
    // difference shows in CASE_SENSITIVE.
    const bool text = type.prefix && type.type != SQL_TYPE_TIMESTAMP;
    const bool number = type.type == SQL_INTEGER || type.type == SQL_DOUBLE;
    result->rows.push_back({Text(TypeName(type.type)), Number(app_type), Number(type.size),
                            type.prefix ? Text(type.prefix) : Null(), type.prefix ? Text(type.prefix) : Null(),
                            Null(), Number(SQL_NULLABLE), Number(text ? SQL_TRUE : SQL_FALSE),
                            Number(SQL_SEARCHABLE), number ? Number(SQL_FALSE) : Null(), Number(SQL_FALSE),
                            number ? Number(SQL_FALSE) : Null(), Text(TypeName(type.type)), Null(), Null(),
                            Number(type.type == SQL_TYPE_TIMESTAMP ? SQL_DATETIME : type.type),
                            type.type == SQL_TYPE_TIMESTAMP ? Number(SQL_CODE_TIMESTAMP) : Null(),
                            number ? Number(10) : Null(), Null()});
  }
  return result;
}

// Fills either text or number, and the returned kind tells the caller which one. For an unknown
// type neither is written.
InfoKind LookupInfo(Connection* connection, SQLUSMALLINT type, std::string* text, SQLUINTEGER* number) {
  const auto is_text = [&](const char* value) {
    *text = value;
    return InfoKind::kText;
  };
  // ODBC fixes the width of every numeric info type. The value is stored in the same 32-bit
  // variable either way, so the kind alone carries the width and has to fit the type.
  const auto is_16 = [&](SQLUINTEGER value) {
    *number = value;
    return InfoKind::kNumber16;
  };
  const auto is_32 = [&](SQLUINTEGER value) {
    *number = value;
    return InfoKind::kNumber32;
  };
  switch (type) {
    case SQL_DRIVER_NAME: return is_text("libplatform_odbctext.so");
    case SQL_DRIVER_VER: return is_text("01.00.0000");
    case SQL_DRIVER_ODBC_VER: return is_text("03.00");
    case SQL_ODBC_VER: return is_text("03.00");
    case SQL_DBMS_NAME: return is_text("TEXT");
    case SQL_DBMS_VER: return is_text("01.00.0000");
    case SQL_DATA_SOURCE_NAME: return is_text("");
    case SQL_SERVER_NAME: return is_text("");
    case SQL_USER_NAME: return is_text("");
    // The one answer that depends on the connection: its folder plays the part of the database.
    case SQL_DATABASE_NAME: *text = connection->folder; return InfoKind::kText;
    // Matches the authorizer in connection.cpp, which refuses writing statements.
    case SQL_DATA_SOURCE_READ_ONLY: return is_text("Y");
    case SQL_IDENTIFIER_QUOTE_CHAR: return is_text("\"");
    case SQL_SEARCH_PATTERN_ESCAPE: return is_text("\\");
    case SQL_CATALOG_NAME: return is_text("N");
    case SQL_CATALOG_NAME_SEPARATOR: return is_text("");
    case SQL_CATALOG_TERM: return is_text("");
    case SQL_SCHEMA_TERM: return is_text("");
    case SQL_TABLE_TERM: return is_text("table");
    case SQL_PROCEDURE_TERM: return is_text("");
    case SQL_PROCEDURES: return is_text("N");
    case SQL_ACCESSIBLE_TABLES: return is_text("Y");
    case SQL_ACCESSIBLE_PROCEDURES: return is_text("N");
    case SQL_EXPRESSIONS_IN_ORDERBY: return is_text("Y");
    // N says that ORDER BY may use columns missing from the select list.
    case SQL_ORDER_BY_COLUMNS_IN_SELECT: return is_text("N");
    case SQL_MULT_RESULT_SETS: return is_text("N");
    case SQL_MULTIPLE_ACTIVE_TXN: return is_text("N");
    case SQL_NEED_LONG_DATA_LEN: return is_text("N");
    case SQL_ROW_UPDATES: return is_text("N");
    case SQL_COLUMN_ALIAS: return is_text("Y");
    case SQL_LIKE_ESCAPE_CLAUSE: return is_text("Y");
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: return is_text("Y");
    case SQL_OUTER_JOINS: return is_text("Y");
    case SQL_INTEGRITY: return is_text("N");
    case SQL_DESCRIBE_PARAMETER: return is_text("N");
    case SQL_KEYWORDS: return is_text("");
    case SQL_SPECIAL_CHARACTERS: return is_text("");
    case SQL_XOPEN_CLI_YEAR: return is_text("1995");
    case SQL_COLLATION_SEQ: return is_text("");
    // Without transactions there is no isolation level to offer, hence the zeros for the two
    // isolation entries below.
    case SQL_TXN_CAPABLE: return is_16(SQL_TC_NONE);
    case SQL_CURSOR_COMMIT_BEHAVIOR: return is_16(SQL_CB_PRESERVE);
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return is_16(SQL_CB_PRESERVE);
    case SQL_DEFAULT_TXN_ISOLATION: return is_32(0);
    case SQL_TXN_ISOLATION_OPTION: return is_32(0);
    case SQL_ODBC_API_CONFORMANCE: return is_16(SQL_OAC_LEVEL1);
    case SQL_ODBC_SQL_CONFORMANCE: return is_16(SQL_OSC_MINIMUM);
    case SQL_ODBC_INTERFACE_CONFORMANCE: return is_32(SQL_OIC_CORE);
    case SQL_SQL_CONFORMANCE: return is_32(SQL_SC_SQL92_ENTRY);
    // For ODBC limits, 0 means that there is none or that it is not known. The same goes for the
    // other SQL_MAX entries answered with 0.
    case SQL_MAX_DRIVER_CONNECTIONS: return is_16(0);
    case SQL_MAX_CONCURRENT_ACTIVITIES: return is_16(0);
    case SQL_MAX_COLUMN_NAME_LEN: return is_16(64);
    case SQL_MAX_TABLE_NAME_LEN: return is_16(255);
    case SQL_MAX_CURSOR_NAME_LEN: return is_16(0);
    case SQL_MAX_SCHEMA_NAME_LEN: return is_16(0);
    case SQL_MAX_CATALOG_NAME_LEN: return is_16(0);
    case SQL_MAX_COLUMNS_IN_SELECT: return is_16(0);
    case SQL_MAX_COLUMNS_IN_TABLE: return is_16(0);
    case SQL_MAX_IDENTIFIER_LEN: return is_16(255);
    case SQL_IDENTIFIER_CASE: return is_16(SQL_IC_MIXED);
    case SQL_QUOTED_IDENTIFIER_CASE: return is_16(SQL_IC_MIXED);
    // NULL sorts at the low end, so it comes first in ascending order.
    case SQL_NULL_COLLATION: return is_16(SQL_NC_LOW);
    case SQL_CONCAT_NULL_BEHAVIOR: return is_16(SQL_CB_NULL);
    case SQL_CORRELATION_NAME: return is_16(SQL_CN_ANY);
    case SQL_GROUP_BY: return is_16(SQL_GB_GROUP_BY_CONTAINS_SELECT);
    // Says that columns are nullable, as ColumnsResult does with SQL_NULLABLE and YES for its
    // rows.
    case SQL_NON_NULLABLE_COLUMNS: return is_16(SQL_NNC_NULL);
    // Tells the application that a file is a table, which is how TablesResult lists them.
    case SQL_FILE_USAGE: return is_16(SQL_FILE_TABLE);
    case SQL_CATALOG_LOCATION: return is_16(0);
    case SQL_SCHEMA_USAGE: return is_32(0);
    case SQL_CATALOG_USAGE: return is_32(0);
    // SQLGetData may be called for columns in any order, also before the last bound one and on
    // bound columns.
    case SQL_GETDATA_EXTENSIONS: return is_32(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
    // The scroll options, fetch directions and cursor attributes all describe two cursor kinds,
    // forward-only and static. A change to one entry has to be carried into the others.
    case SQL_SCROLL_OPTIONS: return is_32(SQL_SO_FORWARD_ONLY | SQL_SO_STATIC);
    case SQL_SCROLL_CONCURRENCY: return is_32(SQL_SCCO_READ_ONLY);
    case SQL_FETCH_DIRECTION:
      return is_32(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                   SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE);
    case SQL_STATIC_SENSITIVITY: return is_32(0);
    case SQL_LOCK_TYPES: return is_32(0);
    case SQL_POS_OPERATIONS: return is_32(0);
    case SQL_POSITIONED_STATEMENTS: return is_32(0);
    case SQL_BOOKMARK_PERSISTENCE: return is_32(0);
    case SQL_CURSOR_SENSITIVITY: return is_32(SQL_INSENSITIVE);
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    // Zero because neither dynamic nor keyset cursors are among the scroll options.
    case SQL_KEYSET_CURSOR_ATTRIBUTES2: return is_32(0);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return is_32(SQL_CA1_NEXT);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2: return is_32(SQL_CA2_READ_ONLY_CONCURRENCY);
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
      return is_32(SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE);
    case SQL_STATIC_CURSOR_ATTRIBUTES2: return is_32(SQL_CA2_READ_ONLY_CONCURRENCY);
    case SQL_ASYNC_MODE: return is_32(SQL_AM_NONE);
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS: return is_32(0);
    case SQL_BATCH_SUPPORT: return is_32(0);
    case SQL_BATCH_ROW_COUNT: return is_32(0);
    // A statement run with an array of parameters reports one total row count, not one for each
    // parameter set.
    case SQL_PARAM_ARRAY_ROW_COUNTS: return is_32(SQL_PARC_NO_BATCH);
    case SQL_PARAM_ARRAY_SELECTS: return is_32(SQL_PAS_NO_SELECT);
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_STRING_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_TIMEDATE_ADD_INTERVALS:
    // These are bit masks, so 0 advertises no function, conversion or interval support.
    case SQL_TIMEDATE_DIFF_INTERVALS: return is_32(0);
    // Has to stay in step with SQL_OUTER_JOINS, which answers Y.
    case SQL_OJ_CAPABILITIES: return is_32(SQL_OJ_LEFT | SQL_OJ_NOT_ORDERED | SQL_OJ_ALL_COMPARISON_OPS);
    case SQL_UNION: return is_32(SQL_U_UNION | SQL_U_UNION_ALL);
    case SQL_SUBQUERIES:
      return is_32(SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_QUANTIFIED | SQL_SQ_CORRELATED_SUBQUERIES);
    case SQL_SQL92_PREDICATES:
    case SQL_SQL92_RELATIONAL_JOIN_OPERATORS:
    case SQL_AGGREGATE_FUNCTIONS: return is_32(0);
    case SQL_MAX_STATEMENT_LEN: return is_32(0);
    case SQL_MAX_ROW_SIZE: return is_32(0);
    case SQL_MAX_CHAR_LITERAL_LEN: return is_32(0);
    case SQL_MAX_BINARY_LITERAL_LEN: return is_32(0);
    case SQL_MAX_INDEX_SIZE: return is_32(0);
    case SQL_ALTER_TABLE:
    case SQL_CREATE_TABLE:
    case SQL_DROP_TABLE:
    case SQL_CREATE_VIEW:
    case SQL_DROP_VIEW:
    case SQL_INDEX_KEYWORDS:
    case SQL_INSERT_STATEMENT:
    case SQL_DDL_INDEX:
    case SQL_DATETIME_LITERALS:
    // No statement that creates, alters or fills tables is advertised, in line with the read-only
    // answer above.
    case SQL_STANDARD_CLI_CONFORMANCE: return is_32(0);
    default: break;
  }
  return InfoKind::kUnknown;
}

}  // namespace odbctext
