// The kinds of data source a driver name stands for, and opening the
// source or target of a transfer on the embedded connection.
#pragma once

#include "platform/mfc/mfc_string.h"

enum class SourceKind { Excel, Access, VisualFoxPro, FoxPro, Paradox, DBase, Server, Text, File };

// By case-insensitive tests on the driver name, the first that matches.
SourceKind SourceKindOfDriver(const CString& driver);

// True when a value may go into a connect string (no ";", "{" or "}").
bool ConnectValueAllowed(const CString& value);

// The text of a "col%d" entry of schema.ini for a column.
CString SchemaColumnEntry(CString& name, int sqlType);

// Opens the source (import) or the target (export, created where needed)
// of the definition on the embedded connection; true when it is open.
bool OpenDataSource(LPCTSTR name);
