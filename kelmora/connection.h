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

class CGlobalInfo;

// Opens the source (import) or the target (export) of the definition on
// the embedded connection; true when it is open. An existing export target
// is opened as it is, a missing Access target is created (with DELOLDDB).
// With `renew` (the transfer, once) DELOLDDB first removes the old target
// file (a regular file or a link itself, never a folder) and an Access
// target is created anew through the installer.
bool OpenDataSource(LPCTSTR name, bool renew = false);

// The connect string of an export target.
CString TargetConnectString(const CGlobalInfo& g);
// The installer's attribute that creates an Access target of the version.
CString AccessCreationRequest(const CGlobalInfo& g);
