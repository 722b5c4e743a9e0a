// The ODBC entry points of the text driver that the driver manager calls:
// the wide (W) forms, and the functions without text. No exception leaves
// the driver.
#include <cstring>
#include <new>

#include "platform/odbctext/driver.h"

using namespace odbctext;

namespace {

// A handle is simply the address of the object SQLAllocHandle created, so a null handle stays null
// and can be tested after the cast.
Statement* AsStatement(SQLHSTMT handle) { return static_cast<Statement*>(handle); }
Connection* AsConnection(SQLHDBC handle) { return static_cast<Connection*>(handle); }

// Runs body, turning an exception into an error of diag.
template <typename Body>
SQLRETURN Guard(Diagnostics* diag, Body body) {
  // The entry points are called through a C interface, which an exception must not cross. The
  // body's own return code passes through unchanged.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Lack of memory has a SQLSTATE of its own; everything else is reported under the general
    // HY000.
    return diag->Error("HY001", "Nicht genug Speicher.");
  } catch (...) {
    return diag->Error("HY000", "Unerwarteter Fehler im Texttreiber.");
  }
}

// Declares statement in the calling function and may return from it, so it belongs at the top of
// the body, never under an if without braces. Clearing means that diag describes the latest call
// only. The last line has no semicolon; the caller writes it.
#define STATEMENT_OR_INVALID(handle)               \
  Statement* statement = AsStatement(handle);      \
  if (!statement) return SQL_INVALID_HANDLE;       \
  statement->diag.Clear()

// The same opening for connection handles, leaving connection as a local variable.
#define CONNECTION_OR_INVALID(handle)              \
  Connection* connection = AsConnection(handle);   \
  if (!connection) return SQL_INVALID_HANDLE;      \
  connection->diag.Clear()

// The handle is untyped, so type alone decides the cast and has to fit the handle. Unlike the two
// macros this clears nothing, because its callers want to read the records.
Diagnostics* DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle) {
  if (!handle) return nullptr;
  switch (type) {
    case SQL_HANDLE_ENV: return &static_cast<Environment*>(handle)->diag;
    case SQL_HANDLE_DBC: return &static_cast<Connection*>(handle)->diag;
    case SQL_HANDLE_STMT: return &static_cast<Statement*>(handle)->diag;
    default: return nullptr;
  }
}

// Writes exactly the bytes the answer's type has; more would run over a neighbouring variable of
// the application. memcpy allows for a target that is not aligned.
SQLRETURN WriteNumber(SQLPOINTER target, SQLULEN value, size_t size) {
  if (!target) return SQL_SUCCESS;
  if (size == sizeof(SQLUSMALLINT)) {
    const auto small = static_cast<SQLUSMALLINT>(value);
    std::memcpy(target, &small, sizeof small);
  } else if (size == sizeof(SQLUINTEGER)) {
    const auto middle = static_cast<SQLUINTEGER>(value);
    std::memcpy(target, &middle, sizeof middle);
  } else {
    // Any size other than the two above means the full SQLULEN.
    std::memcpy(target, &value, sizeof value);
  }
  return SQL_SUCCESS;
}

// length is SQL_NTS or a count of UTF-16 units, as in Utf8FromWide.
std::string Wide(const SQLWCHAR* text, SQLINTEGER length) { return Utf8FromWide(text, length); }

// Catalogue arguments: null and empty both mean "all".
std::string Argument(const SQLWCHAR* text, SQLSMALLINT length) { return text ? Wide(text, length) : ""; }

// For functions whose lengths are only 16 bits wide. The full length is first taken in a SQLLEN
// and then capped, so 40000 is reported as 32767 and not as a negative number.
SQLRETURN CopySmall(std::string_view text, SQLPOINTER buffer, SQLSMALLINT size, Unit unit, SQLSMALLINT* length,
                    Diagnostics* diag) {
  SQLLEN full = 0;
  const SQLRETURN rc = CopyOutWide(text, buffer, size, unit, &full, diag);
  if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, 32767));
  return rc;
}

}  // namespace

extern "C" {

// --- Handles ---

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  // Without a place for the handle the new object could not be returned or freed, so nothing is
  // created.
  if (!output) return SQL_ERROR;
  // Guard is not used here because a new environment has no diagnostics yet that could take the
  // error. A failed allocation is therefore reported by the return code alone.
  try {
    switch (type) {
      case SQL_HANDLE_ENV:
        *output = new Environment;
        return SQL_SUCCESS;
      case SQL_HANDLE_DBC: {
        if (!input) return SQL_INVALID_HANDLE;
        auto* connection = new Connection;
        // The connection only points to its environment, so the environment has to be freed after
        // it.
        connection->environment = static_cast<Environment*>(input);
        *output = connection;
        return SQL_SUCCESS;
      }
      case SQL_HANDLE_STMT: {
        Connection* connection = AsConnection(input);
        if (!connection) return SQL_INVALID_HANDLE;
        // A statement needs an open connection. The record goes to the connection, as there is no
        // statement yet to hold it.
        if (!connection->connected) return connection->diag.Error("08003", "Keine Verbindung.");
        auto* statement = new Statement;
        statement->connection = connection;
        // Registered so that SQLDisconnect can find and delete it. From here on the connection's
        // set and the application's handle name the same object.
        connection->statements.insert(statement);
        *output = statement;
        return SQL_SUCCESS;
      }
      default: return SQL_ERROR;
    }
  } catch (...) {
    return SQL_ERROR;
  }
}

// Ends the life of an object made by SQLAllocHandle. type must be the one it was allocated with,
// since the delete relies on the cast.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (!handle) return SQL_INVALID_HANDLE;
  switch (type) {
    case SQL_HANDLE_ENV: delete static_cast<Environment*>(handle); return SQL_SUCCESS;
    case SQL_HANDLE_DBC: delete AsConnection(handle); return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
      Statement* statement = AsStatement(handle);
      // Taken out of the set first; otherwise SQLDisconnect would delete the statement a second
      // time.
      statement->connection->statements.erase(statement);
      delete statement;
      return SQL_SUCCESS;
    }
    default: return SQL_ERROR;
  }
}

// Each option resets one part of the statement and leaves the handle usable, except SQL_DROP.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  STATEMENT_OR_INVALID(handle);
  switch (option) {
    // Closing when nothing is open is no error here, unlike in SQLCloseCursor.
    case SQL_CLOSE: statement->CloseCursor(); return SQL_SUCCESS;
    case SQL_UNBIND: statement->bindings.clear(); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: statement->parameters.clear(); return SQL_SUCCESS;
    // The statement, with its diag, is gone after this call, so nothing may touch it afterwards.
    case SQL_DROP: return SQLFreeHandle(SQL_HANDLE_STMT, handle);
    default: return statement->diag.Error("HY092", "Unbekannte Option.");
  }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  auto* environment = static_cast<Environment*>(handle);
  if (!environment) return SQL_INVALID_HANDLE;
  environment->diag.Clear();
  if (attribute == SQL_ATTR_ODBC_VERSION) {
    // ODBC passes integer attributes inside the pointer argument itself, so the pointer is
    // converted and not followed.
    environment->odbc_version = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value));
  }
  // Attributes other than the version are accepted without effect.
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
  auto* environment = static_cast<Environment*>(handle);
  if (!environment) return SQL_INVALID_HANDLE;
  environment->diag.Clear();
  // The attributes answered here are all SQLINTEGER, so one variable and one copy at the end serve
  // them all.
  SQLINTEGER answer = 0;
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION: answer = environment->odbc_version; break;
    case SQL_ATTR_OUTPUT_NTS: answer = SQL_TRUE; break;
    case SQL_ATTR_CONNECTION_POOLING: answer = SQL_CP_OFF; break;
    // Leaves before the copy below, so an unknown attribute does not touch value or length.
    default: return environment->diag.Error("HY092", "Unbekanntes Attribut.");
  }
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (length) *length = sizeof answer;
  return SQL_SUCCESS;
}

// --- Connections ---

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT in_length, SQLWCHAR* out,
                                    SQLSMALLINT out_size, SQLSMALLINT* out_length, SQLUSMALLINT) {
  CONNECTION_OR_INVALID(handle);
  return Guard(&connection->diag, [&]() -> SQLRETURN {
    // Refuses a second connect on the same handle and leaves the open connection as it is.
    if (connection->connected) return connection->diag.Error("08002", "Die Verbindung besteht schon.");
    // The string is all there is to go on: the window handle and the completion option are
    // ignored, so no dialog is opened from here.
    const std::string text = Wide(in, in_length);
    const SQLRETURN rc = connection->Connect(text);
    // The output string is filled only once the connection stands. SQL_SUCCEEDED also lets
    // SQL_SUCCESS_WITH_INFO through.
    if (!SQL_SUCCEEDED(rc)) return rc;
    if (out || out_length) {
      // The application gets back the string it passed in, unchanged, with sizes counted in
      // characters as this function defines them.
      const SQLRETURN copied = CopySmall(text, out, out_size, Unit::kCharacters, out_length, &connection->diag);
      // A cut string gives SQL_SUCCESS_WITH_INFO, but the connection is open all the same.
      // Otherwise the result of Connect is returned, so that its warnings are not hidden.
      if (copied != SQL_SUCCESS) return copied;
    }
    return rc;
  });
}

// User name and password are accepted and ignored.
SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsn_length, SQLWCHAR*, SQLSMALLINT,
                              SQLWCHAR*, SQLSMALLINT) {
  CONNECTION_OR_INVALID(handle);
  return Guard(&connection->diag, [&]() -> SQLRETURN {
    if (connection->connected) return connection->diag.Error("08002", "Die Verbindung besteht schon.");
    // The data source name becomes a connection string, so both ways of connecting run through
    // Connect: a name "Texte" arrives there as "DSN=Texte".
    return connection->Connect("DSN=" + Wide(dsn, dsn_length));
  });
}

// Statement handles the application still holds are invalid after this and must not be freed
// again.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  CONNECTION_OR_INVALID(handle);
  // Disconnecting frees the connection's statements.
  for (Statement* statement : connection->statements) delete statement;
  // The loop has left the set full of dead pointers, so it is emptied at once. Calling
  // SQLFreeHandle in the loop would not do, as it erases from the very set being walked.
  connection->statements.clear();
  connection->Disconnect();
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  CONNECTION_OR_INVALID(handle);
  // Attributes with a number carry it in the pointer itself; the cast keeps the low 32 bits.
  const auto number = static_cast<SQLUINTEGER>(reinterpret_cast<uintptr_t>(value));
  switch (attribute) {
    // Only remembered, so that SQLGetConnectAttrW can give it back; SQLEndTran does not look at
    // it.
    case SQL_ATTR_AUTOCOMMIT: connection->autocommit = number; break;
    case SQL_ATTR_LOGIN_TIMEOUT: connection->login_timeout = number; break;
    case SQL_ATTR_ANSI_APP:
      // The driver answers narrow and wide applications alike.
      return connection->diag.Error("HYC00", "Der Treiber unterscheidet keine ANSI-Anwendungen.");
    default: break;  // the rest (timeouts, access mode, tracing) has no effect on text files
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                                     SQLINTEGER* length) {
  CONNECTION_OR_INVALID(handle);
  // Every numeric answer below is 32 bits wide; only the catalogue name is a text and returns on
  // its own.
  SQLUINTEGER answer = 0;
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT: answer = connection->autocommit; break;
    case SQL_ATTR_ACCESS_MODE: answer = SQL_MODE_READ_ONLY; break;
    case SQL_ATTR_LOGIN_TIMEOUT: answer = connection->login_timeout; break;
    case SQL_ATTR_CONNECTION_TIMEOUT: answer = 0; break;
    case SQL_ATTR_TXN_ISOLATION: answer = 0; break;
    case SQL_ATTR_CONNECTION_DEAD: answer = connection->connected ? SQL_CD_FALSE : SQL_CD_TRUE; break;
    // There are no catalogues, so the answer is an empty text. It goes through CopyOutWide so that
    // the terminator is written and the length set like for any other text.
    case SQL_ATTR_CURRENT_CATALOG: {
      SQLLEN full = 0;
      const SQLRETURN rc = CopyOutWide("", value, size, Unit::kBytes, &full, &connection->diag);
      if (length) *length = static_cast<SQLINTEGER>(full);
      return rc;
    }
    default: return connection->diag.Error("HY092", "Unbekanntes Attribut.");
  }
  // value and length are each optional, so an application may ask for the size alone.
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (length) *length = sizeof answer;
  return SQL_SUCCESS;
}

// LookupInfo decides which kind of answer a type has, and the kind decides how many bytes are
// written.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                              SQLSMALLINT* length) {
  CONNECTION_OR_INVALID(handle);
  return Guard(&connection->diag, [&]() -> SQLRETURN {
    std::string text;
    SQLUINTEGER number = 0;
    switch (LookupInfo(connection, type, &text, &number)) {
      // Text sizes count bytes in this function, unlike in SQLDriverConnectW, where they count
      // characters.
      case InfoKind::kText: return CopySmall(text, value, size, Unit::kBytes, length, &connection->diag);
      case InfoKind::kNumber16:
        // Exactly two bytes, because the application may have provided only a SQLUSMALLINT; four
        // would overwrite what lies behind it.
        WriteNumber(value, number, sizeof(SQLUSMALLINT));
        if (length) *length = sizeof(SQLUSMALLINT);
        return SQL_SUCCESS;
      case InfoKind::kNumber32:
        WriteNumber(value, number, sizeof(SQLUINTEGER));
        if (length) *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
      case InfoKind::kUnknown: break;
    }
    return connection->diag.Error("HY096", "Diese Information gibt der Texttreiber nicht.");
  });
}

// Commit and rollback both succeed, and the handle is not even looked at.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) {
  return SQL_SUCCESS;  // nothing is ever written
}

// --- Statements ---

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  STATEMENT_OR_INVALID(handle);
  // The text is converted inside the guarded body, so that running out of memory there is caught
  // as well.
  return Guard(&statement->diag, [&] { return statement->Prepare(Wide(text, length)); });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] { return statement->Execute(); });
}

// Does the work of SQLPrepareW and SQLExecute under a single clearing of the diagnostics.
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&]() -> SQLRETURN {
    const SQLRETURN rc = statement->Prepare(Wide(text, length));
    // A warning while preparing does not stop the execution; only a failure does, and its code is
    // passed on.
    if (!SQL_SUCCEEDED(rc)) return rc;
    return statement->Execute();
  });
}

// A statement without a result has 0 columns, which is an answer and not an error.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  STATEMENT_OR_INVALID(handle);
  if (count) *count = statement->result ? static_cast<SQLSMALLINT>(statement->result->columns.size()) : 0;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
  STATEMENT_OR_INVALID(handle);
  // SQLite gives the largest parameter index, not the number of places: a statement with only ?5
  // in it reports 5. Without a prepared statement, as after a catalogue function, the count is 0.
  if (count) *count = statement->prepared ? static_cast<SQLSMALLINT>(sqlite3_bind_parameter_count(statement->prepared)) : 0;
  return SQL_SUCCESS;
}

// Works on any result, whether from a SELECT or a catalogue function, as both keep their columns
// in the same place.
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name, SQLSMALLINT name_size,
                                  SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&]() -> SQLRETURN {
    if (!statement->result) return statement->diag.Error("HY010", "Keine Anweisung ausgeführt.");
    // Columns count from 1 for the application and from 0 in the vector; the lower test keeps
    // number - 1u from wrapping.
    if (number < 1 || number > statement->result->columns.size()) {
      return statement->diag.Error("07009", "Ungültige Spaltennummer.");
    }
    const ColumnInfo& column = statement->result->columns[number - 1u];
    // A type of 0 means that none was set, and is reported as SQL_VARCHAR. AppType then picks the
    // code that fits the application's ODBC version.
    if (type) *type = statement->connection->AppType(column.sql_type ? column.sql_type : SQL_VARCHAR);
    if (size) *size = column.size;
    if (digits) *digits = column.digits;
    if (nullable) *nullable = column.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    // Comes last, so the other outputs are already filled if the name is cut and the call ends
    // with SQL_SUCCESS_WITH_INFO.
    return CopySmall(column.name, name, name_size, Unit::kCharacters, name_length, &statement->diag);
  });
}

// Each field answers either through text or through numeric, and the other output is left
// untouched. The two small lambdas below do the writing.
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT text_size, SQLSMALLINT* text_length, SQLLEN* numeric) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&]() -> SQLRETURN {
    if (!statement->result) return statement->diag.Error("HY010", "Keine Anweisung ausgeführt.");
    const auto& columns = statement->result->columns;
    // The count concerns the whole result, so it is answered before the column number is tested
    // and works with any number, 0 included.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
      if (numeric) *numeric = static_cast<SQLLEN>(columns.size());
      return SQL_SUCCESS;
    }
    if (number < 1 || number > columns.size()) return statement->diag.Error("07009", "Ungültige Spaltennummer.");
    const ColumnInfo& column = columns[number - 1u];
    // The same fallback as in SQLDescribeColW, so both functions name the same type for a column
    // without one.
    const SQLSMALLINT sql_type = column.sql_type ? column.sql_type : SQL_VARCHAR;
    const bool is_text = sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR;
    const bool is_date = sql_type == SQL_TYPE_TIMESTAMP;
    const auto give = [&](SQLLEN value) {
      if (numeric) *numeric = value;
      return SQL_SUCCESS;
    };
    // Text sizes are in bytes here, while SQLDescribeColW counts characters for the same name.
    const auto say = [&](std::string_view value) {
      return CopySmall(value, text, text_size, Unit::kBytes, text_length, &statement->diag);
    };
    switch (field) {
      case SQL_DESC_NAME:
      case SQL_DESC_LABEL:
      case SQL_DESC_BASE_COLUMN_NAME:
      case SQL_COLUMN_NAME: return say(column.name);
      case SQL_DESC_TABLE_NAME:
      case SQL_DESC_BASE_TABLE_NAME: return say(column.table);
      case SQL_DESC_SCHEMA_NAME:
      case SQL_DESC_CATALOG_NAME:
      case SQL_DESC_LITERAL_PREFIX:
      // Four fields share this line: only a text column's literals have a quote around them;
      // schema, catalogue and the literals of other types are empty.
      case SQL_DESC_LITERAL_SUFFIX: return say(is_text && (field == SQL_DESC_LITERAL_PREFIX || field == SQL_DESC_LITERAL_SUFFIX) ? "'" : "");
      case SQL_DESC_TYPE_NAME:
      case SQL_DESC_LOCAL_TYPE_NAME: {
        // Every branch returns, so control never runs on into the next case.
        switch (sql_type) {
          case SQL_INTEGER:
          case SQL_BIGINT: return say("Integer");
          case SQL_DOUBLE: return say("Float");
          case SQL_TYPE_TIMESTAMP: return say("Date");
          case SQL_LONGVARCHAR: return say("LongChar");
          default: return say("Char");
        }
      }
      // The concise type names the timestamp itself. The next two fields split it into the general
      // SQL_DATETIME and a subcode, and the subcode is 0 for columns that are not dates.
      case SQL_DESC_CONCISE_TYPE: return give(statement->connection->AppType(sql_type));
      case SQL_DESC_TYPE: return give(is_date ? SQL_DATETIME : sql_type);
      case SQL_DESC_DATETIME_INTERVAL_CODE: return give(is_date ? SQL_CODE_TIMESTAMP : 0);
      case SQL_DESC_LENGTH:
      case SQL_DESC_PRECISION:
      case SQL_COLUMN_LENGTH:
      case SQL_COLUMN_PRECISION: return give(static_cast<SQLLEN>(column.size));
      case SQL_DESC_OCTET_LENGTH:
        // The size of the value in bytes: 8 for a double or a big integer, 16 for a
        // SQL_TIMESTAMP_STRUCT, 4 for the remaining integers. Text gives its column size.
        return give(is_text ? static_cast<SQLLEN>(column.size)
                    : sql_type == SQL_DOUBLE || sql_type == SQL_BIGINT ? 8
                    : is_date ? 16 : 4);
      case SQL_DESC_DISPLAY_SIZE:
        // Wide enough for the longest value: -2147483648 has 11 characters, and
        // -2.2250738585072014e-308 has 24.
        return give(sql_type == SQL_INTEGER ? 11 : sql_type == SQL_DOUBLE ? 24 : static_cast<SQLLEN>(column.size));
      case SQL_DESC_SCALE:
      case SQL_COLUMN_SCALE: return give(column.digits);
      case SQL_DESC_NULLABLE:
      case SQL_COLUMN_NULLABLE: return give(SQL_NULLABLE);
      // Types without a sign count as unsigned, so text and dates answer true.
      case SQL_DESC_UNSIGNED: return give(is_text || is_date ? SQL_TRUE : SQL_FALSE);
      case SQL_DESC_FIXED_PREC_SCALE:
      case SQL_DESC_AUTO_UNIQUE_VALUE: return give(SQL_FALSE);
      case SQL_DESC_CASE_SENSITIVE: return give(is_text ? SQL_TRUE : SQL_FALSE);
      case SQL_DESC_SEARCHABLE: return give(SQL_PRED_SEARCHABLE);
      case SQL_DESC_UPDATABLE: return give(SQL_ATTR_READONLY);
      // Text and dates have no digits to count, hence radix 0.
      case SQL_DESC_NUM_PREC_RADIX: return give(is_text || is_date ? 0 : 10);
      case SQL_DESC_UNNAMED: return give(column.name.empty() ? SQL_UNNAMED : SQL_NAMED);
      default: break;
    }
    // Fields that are not listed end here, with both outputs untouched.
    return statement->diag.Error("HY091", "Unbekanntes Merkmal einer Spalte.");
  });
}

// Only stores the addresses. The application's buffers have to stay valid until the column is
// bound anew or unbound. No result is needed yet, so columns can be bound before the statement
// runs.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN length, SQLLEN* indicator) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&]() -> SQLRETURN {
    // Column 0 would be the bookmark column in ODBC.
    if (number < 1) return statement->diag.Error("07009", "Lesezeichen werden nicht unterstützt.");
    // Grows the vector only as far as needed, and the gaps hold empty bindings: binding column 3
    // first leaves columns 1 and 2 unbound.
    if (statement->bindings.size() < number) statement->bindings.resize(number);
    // Two null pointers unbind the column. The vector keeps its length then; SQL_UNBIND in
    // SQLFreeStmt empties it.
    statement->bindings[number - 1u] = target || indicator ? Binding{c_type, target, length, indicator} : Binding{};
    return SQL_SUCCESS;
  });
}

// Keeps the addresses, not the values: ReadParameter follows them later, so value and indicator
// must still be valid at that time. Column size and digits are ignored.
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN, SQLSMALLINT, SQLPOINTER value, SQLLEN length,
                                   SQLLEN* indicator) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&]() -> SQLRETURN {
    if (number < 1) return statement->diag.Error("07009", "Ungültige Parameternummer.");
    if (direction != SQL_PARAM_INPUT) return statement->diag.Error("HYC00", "Nur Eingabeparameter sind möglich.");
    // Binding a number again replaces the earlier entry. As a map is used, parameters can be bound
    // in any order and with gaps.
    statement->parameters[number] = Parameter{c_type, sql_type, value, length, indicator};
    return SQL_SUCCESS;
  });
}

// The same path as SQLFetchScroll, with the orientation fixed to the next rowset and an offset of
// 0.
SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] { return statement->Fetch(SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] { return statement->Fetch(orientation, offset); });
}

// Long values can be fetched in pieces by repeated calls with the same column.
SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN length, SQLLEN* indicator) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] { return statement->GetData(number, c_type, target, length, indicator); });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  STATEMENT_OR_INVALID(handle);
  if (count) *count = -1;  // a SELECT does not know its rows in advance
  return SQL_SUCCESS;
}

// A statement has one result at most, so asking for the next one closes the current one and
// reports the end.
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  STATEMENT_OR_INVALID(handle);
  statement->CloseCursor();
  return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
  STATEMENT_OR_INVALID(handle);
  // Tests executed, so a second close in a row can be told from the first. SQLFreeStmt with
  // SQL_CLOSE is the form that does not complain.
  if (!statement->executed) return statement->diag.Error("24000", "Kein offener Cursor.");
  statement->CloseCursor();
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  STATEMENT_OR_INVALID(handle);
  return SQL_SUCCESS;  // statements never run in the background
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  STATEMENT_OR_INVALID(handle);
  // Attributes with a number carry it in the pointer; those that set an address use value itself
  // below.
  const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
  switch (attribute) {
    // Both names set the same field, so the later call wins and both read back the same value.
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
      // A rowset of no rows could never move forward, so the smallest size is 1; a refused value
      // leaves the old one in place.
      if (number < 1) return statement->diag.Error("HY024", "Ungültige Zeilenzahl.");
      statement->row_array_size = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE: statement->row_bind_type = number; return SQL_SUCCESS;
    // This address and the next two are kept and not followed here, so they have to stay valid as
    // long as they are set.
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: statement->row_bind_offset = static_cast<SQLULEN*>(value); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: statement->row_status = static_cast<SQLUSMALLINT*>(value); return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR: statement->rows_fetched = static_cast<SQLULEN*>(value); return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS: statement->max_rows = number; return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT: statement->query_timeout = number; return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE:
      if (number == SQL_CURSOR_FORWARD_ONLY || number == SQL_CURSOR_STATIC) {
        statement->cursor_type = number;
        return SQL_SUCCESS;
      }
      // Keyset and dynamic cursors are not offered. The driver puts a static one in their place
      // and says so with 01S02, and SQLGetStmtAttrW then shows the type really in use.
      statement->cursor_type = SQL_CURSOR_STATIC;
      statement->diag.Warn("01S02", "Der Cursor ist statisch.");
      return SQL_SUCCESS_WITH_INFO;
    case SQL_ATTR_CURSOR_SCROLLABLE:
      statement->cursor_scrollable = number;
      // Sets the cursor type along with it: scrolling needs the static cursor, and without it the
      // forward-only one is enough.
      statement->cursor_type = number == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
      return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY:
      // Nothing is stored for this attribute. Any other choice only earns a warning, and reading
      // it back gives read-only in every case.
      if (number == SQL_CONCUR_READ_ONLY) return SQL_SUCCESS;
      statement->diag.Warn("01S02", "Die Daten sind nur lesbar.");
      return SQL_SUCCESS_WITH_INFO;
    case SQL_ATTR_USE_BOOKMARKS:
      // Switching bookmarks off is a request for what is already so and succeeds; only switching
      // them on is an error. The asynchronous mode below follows the same pattern.
      if (number == SQL_UB_OFF) return SQL_SUCCESS;
      return statement->diag.Error("HYC00", "Lesezeichen werden nicht unterstützt.");
    case SQL_ATTR_ASYNC_ENABLE:
      if (number == SQL_ASYNC_ENABLE_OFF) return SQL_SUCCESS;
      return statement->diag.Error("HYC00", "Asynchrone Ausführung wird nicht unterstützt.");
    // Accepted without being stored. Of these, SQLGetStmtAttrW answers only the cursor
    // sensitivity; for the others it reports HY092.
    case SQL_ATTR_NOSCAN:
    case SQL_ATTR_MAX_LENGTH:
    case SQL_ATTR_RETRIEVE_DATA:
    case SQL_ATTR_CURSOR_SENSITIVITY:
    case SQL_ATTR_METADATA_ID:
    case SQL_ATTR_PARAMSET_SIZE:
    case SQL_ATTR_PARAM_BIND_TYPE:
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
    case SQL_ATTR_PARAM_STATUS_PTR:
    case SQL_ATTR_SIMULATE_CURSOR:
    case SQL_ATTR_KEYSET_SIZE: return SQL_SUCCESS;
    default: break;
  }
  return statement->diag.Error("HY092", "Unbekanntes Attribut.");
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                  SQLINTEGER* length) {
  STATEMENT_OR_INVALID(handle);
  // Every answer is written as a whole SQLULEN, addresses included, so the application must
  // provide that much room even for small values.
  SQLULEN answer = 0;
  switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE: answer = statement->row_array_size; break;
    case SQL_ATTR_ROW_BIND_TYPE: answer = statement->row_bind_type; break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: answer = reinterpret_cast<SQLULEN>(statement->row_bind_offset); break;
    case SQL_ATTR_ROW_STATUS_PTR: answer = reinterpret_cast<SQLULEN>(statement->row_status); break;
    case SQL_ATTR_ROWS_FETCHED_PTR: answer = reinterpret_cast<SQLULEN>(statement->rows_fetched); break;
    case SQL_ATTR_MAX_ROWS: answer = statement->max_rows; break;
    case SQL_ATTR_QUERY_TIMEOUT: answer = statement->query_timeout; break;
    case SQL_ATTR_CURSOR_TYPE: answer = statement->cursor_type; break;
    case SQL_ATTR_CURSOR_SCROLLABLE: answer = statement->cursor_scrollable; break;
    // This and the next three are fixed answers that no setting changes.
    case SQL_ATTR_CONCURRENCY: answer = SQL_CONCUR_READ_ONLY; break;
    case SQL_ATTR_USE_BOOKMARKS: answer = SQL_UB_OFF; break;
    case SQL_ATTR_ASYNC_ENABLE: answer = SQL_ASYNC_ENABLE_OFF; break;
    case SQL_ATTR_CURSOR_SENSITIVITY: answer = SQL_INSENSITIVE; break;
    // The current row, counted from 1, and 0 before the first fetch.
    case SQL_ATTR_ROW_NUMBER: answer = static_cast<SQLULEN>(statement->position); break;
    default: return statement->diag.Error("HY092", "Unbekanntes Attribut.");
  }
  // Reached only for known attributes, so after an error the application's variables are
  // unchanged.
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (length) *length = sizeof answer;
  return SQL_SUCCESS;
}

// --- Catalogue ---

SQLRETURN SQL_API SQLTablesW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* table,
                             SQLSMALLINT table_length, SQLWCHAR* types, SQLSMALLINT types_length) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] {
    // The catalogue answer becomes the statement's result, so the application reads it with the
    // same fetch calls as a SELECT. Catalogue and schema arguments are ignored, and a missing
    // table or type argument is passed on as an empty text.
    return statement->SetResult(
        TablesResult(statement->connection, Argument(table, table_length), Argument(types, types_length)));
  });
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* table,
                              SQLSMALLINT table_length, SQLWCHAR* column, SQLSMALLINT column_length) {
  STATEMENT_OR_INVALID(handle);
  return Guard(&statement->diag, [&] {
    // Gets the statement's diagnostics as well, so that what goes wrong while the columns are
    // gathered can be reported on the handle the application will ask.
    return statement->SetResult(ColumnsResult(statement->connection, Argument(table, table_length),
                                              Argument(column, column_length), &statement->diag));
  });
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT type) {
  STATEMENT_OR_INVALID(handle);
  // type is passed on as it came; TypeInfoResult decides which rows it selects.
  return Guard(&statement->diag, [&] { return statement->SetResult(TypeInfoResult(statement->connection, type)); });
}

// --- Diagnostics ---

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT message_size,
                                 SQLSMALLINT* message_length) {
  // Does not use the macros at the top, as they would clear the very records that are to be read.
  Diagnostics* diag = DiagnosticsOf(type, handle);
  if (!diag) return SQL_INVALID_HANDLE;
  if (number < 1) return SQL_ERROR;
  // Applications read records 1, 2, 3 and so on until this code appears, so running past the end
  // is not an error.
  if (static_cast<size_t>(number) > diag->records.size()) return SQL_NO_DATA;
  const DiagRecord& record = diag->records[number - 1u];
  if (state) {
    // A SQLSTATE is exactly five characters, and each record must hold that many. The
    // application's buffer needs six units, with the terminator.
    for (int i = 0; i < 5; ++i) state[i] = static_cast<SQLWCHAR>(record.state[i]);
    state[5] = 0;
  }
  if (native) *native = record.native;
  // Takes the warning about a cut message. In diag it would add a record while the records are
  // being read, and growing the vector would leave record pointing to freed memory. The return
  // code still tells that the text was cut.
  Diagnostics ignored;
  return CopySmall(record.message, message, message_size, Unit::kCharacters, message_length, &ignored);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
  Diagnostics* diag = DiagnosticsOf(type, handle);
  if (!diag) return SQL_INVALID_HANDLE;
  Diagnostics ignored;
  // The fields handled here belong to the handle as a whole, so number is ignored for them. All
  // others leave through default and need a valid record below.
  switch (field) {
    case SQL_DIAG_NUMBER: {
      const SQLINTEGER count = static_cast<SQLINTEGER>(diag->records.size());
      if (value) std::memcpy(value, &count, sizeof count);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_RETURNCODE: {
      // The code that Error and Warn left behind, or SQL_SUCCESS if neither was called since the
      // last Clear.
      const SQLRETURN rc = diag->last_return;
      if (value) std::memcpy(value, &rc, sizeof rc);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT: {
      // The number of rows is unknown, the same answer as from SQLRowCount.
      const SQLLEN count = -1;
      if (value) std::memcpy(value, &count, sizeof count);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_DYNAMIC_FUNCTION: return CopySmall("", value, size, Unit::kBytes, length, &ignored);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE: {
      const SQLINTEGER code = SQL_DIAG_UNKNOWN_STATEMENT;
      if (value) std::memcpy(value, &code, sizeof code);
      return SQL_SUCCESS;
    }
    default: break;
  }
  // From here on a single record is asked for, with the same limits as in SQLGetDiagRecW.
  if (number < 1) return SQL_ERROR;
  if (static_cast<size_t>(number) > diag->records.size()) return SQL_NO_DATA;
  const DiagRecord& record = diag->records[number - 1u];
  switch (field) {
    case SQL_DIAG_SQLSTATE: return CopySmall(record.state, value, size, Unit::kBytes, length, &ignored);
    case SQL_DIAG_MESSAGE_TEXT: return CopySmall(record.message, value, size, Unit::kBytes, length, &ignored);
    case SQL_DIAG_NATIVE:
      if (value) std::memcpy(value, &record.native, sizeof record.native);
      return SQL_SUCCESS;
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
      // States beginning with IM are defined by ODBC itself, the others are credited to the SQL
      // standard: IM002 gives "ODBC 3.0", 22018 gives "ISO 9075".
      return CopySmall(record.state.starts_with("IM") ? "ODBC 3.0" : "ISO 9075", value, size, Unit::kBytes, length,
                       &ignored);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return CopySmall("", value, size, Unit::kBytes, length, &ignored);
    case SQL_DIAG_ROW_NUMBER: {
      // Records do not note the row or column they arose in, so both fields answer with ODBC's
      // value for unknown.
      const SQLLEN row = SQL_ROW_NUMBER_UNKNOWN;
      if (value) std::memcpy(value, &row, sizeof row);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_COLUMN_NUMBER: {
      const SQLINTEGER column = SQL_COLUMN_NUMBER_UNKNOWN;
      if (value) std::memcpy(value, &column, sizeof column);
      return SQL_SUCCESS;
    }
    default: break;
  }
  // A field that neither switch knows. No record is added, since that would change what the
  // application is reading.
  return SQL_ERROR;
}

}  // extern "C"
