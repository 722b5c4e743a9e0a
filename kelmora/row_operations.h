// The row and column operations on a linked table, and the column text of
// CREATE and ALTER statements.
#pragma once

#include <vector>

#include "platform/mfc/mfc_string.h"

class CSpecialDB;

// One staged value of a row: its type word ("text", "date" or another),
// its value and its column.
struct CSQLUpdate {
  CString m_Type;
  CString m_Value;
  CString m_Field;
};

namespace kelmora {

// The values of the row being staged, in staging order.
std::vector<CSQLUpdate>& StagedSqlValues();

// The column text for CREATE and ALTER: " name TYPE " with the name quoted
// for the connection. The type word is the driver's own where it lacks the
// usual one (its first name for that SQL type). Leaves `out` unchanged for
// a type without a column text.
void SqlColumnDefinition(CSpecialDB& link, const CString& name, int sqlType, int size, CString& out);

// A table argument quoted for the link: "[a].[b]" keeps its parts, any
// other text is one name.
CString QuoteTable(CSpecialDB& link, const CString& table);
// A column name quoted for the link.
CString QuoteColumn(CSpecialDB& link, const CString& column);

// Adds the bound parameter of one value (type word "text", "date" or
// another) to the link's parameters and gives its marker, "?" or "NULL".
// Throws CDBException for a date that is not seven dotted numbers.
const char* BindValue(CSpecialDB& link, const CString& type, const CString& value);

// Turns the staged values into the statement's value texts ("?" or
// "NULL") and the connection's bound parameters. Throws CDBException for a
// date that is not seven dotted numbers.
std::vector<CString> BindStagedValues(CSpecialDB& link);

// ODBC_EXEC_ADDNEW on a connection: held false for an id not held.
int AddNewRow(CSpecialDB* link, bool held, const char* table, const char* idColumn, const char* type,
              const char* value, const char* field, int clear, int execute, char* error, int errorSize, int* newId);

}  // namespace kelmora
