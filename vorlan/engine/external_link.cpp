// Mirroring changes into the linked external table, row by row and column
// by column, through the exchange library (ODBC links) or the MySQL access
// library. Every name and value goes to the library as its own argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/main_tree.h"

// Repeats local edits in a linked external table, one library call per column value. The mirroring
// methods share a path: without a link they answer true, otherwise they ask whether the library is
// ready, make the call with a zeroed error buffer, and turn result 0 into false and a box.
// mySqlLink only selects the library; externalLink is the handle passed to either. Insert stores
// the new row's key in externalRowId, by which delete and rename find the row again. A rename is
// built from the add, set and delete methods.
TDBExternalLibraries& ExternalLibraries() {
  static TDBExternalLibraries libraries;
  return libraries;
}

namespace {

// Serves both as the array size and as the limit told to the library, so the two cannot drift
// apart.
constexpr int kErrorSize = 1024;
// Sent as the size of every added or changed column, whatever its type.
constexpr int kColumnSize = 255;

// The text the last failed call left (for the box of a failed rename,
// whose row writes show none). One caller thread.
std::string g_lastError;

// The error buffer of one call: zeroed before it, terminated at its last
// byte after it.
// Through libc's vectorised memset: the string instruction that an
// inlined fixed-size memset becomes costs more than a whole fast call.
void* (*volatile g_zero)(void*, int, size_t) = std::memset;

// A library that writes nothing leaves an empty text, which the insert reads as "no warning". A
// text that fills all 1024 bytes is cut to 1023 characters.
struct TErrorBuffer {
  char text[kErrorSize];
  TErrorBuffer() { Clear(); }
  void Clear() { g_zero(text, 0, sizeof text); }
  void Terminate() { text[kErrorSize - 1] = '\0'; }
};


// The member is tested before it is called because calling an empty std::function throws. The
// answer is not cached, so a binding installed later takes effect with the next operation.
bool KelmoraReady() {
  TDBExternalLibraries& libraries = ExternalLibraries();
  return libraries.LoadKelmora && libraries.LoadKelmora();
}

bool PentavelReady() {
  TDBExternalLibraries& libraries = ExternalLibraries();
  return libraries.LoadPentavel && libraries.LoadPentavel();
}

// Runs one library call; a missing entry point or a thrown exception
// counts as failed.
template <class Function, class... Arguments>
int CallLibrary(const Function& function, Arguments... arguments) {
  // Result 0 therefore has three causes the caller cannot tell apart: no entry point, an
  // exception, or a failure the library reported. In the first case the error text stays empty.
  if (!function) return 0;
  try {
    return function(arguments...);
  } catch (...) {
    return 0;
  }
}

// A null window means silence; the rename relies on this to write its rows without a box for each.
void ShowBox(HWND window, const char* caption, const char* message) {
  if (window == nullptr) return;
  MessageBoxExA(window, message, caption, MB_SETFOREGROUND | MB_ICONINFORMATION, 0);
}

// Shown with a window: the failure's caption over the library's text.
void Failed(HWND window, const char* caption, const TErrorBuffer& error) {
  // Kept before the window is looked at, so a silent failure still leaves its text for the rename
  // to show.
  g_lastError = error.text;
  ShowBox(window, caption, error.text);
}

// Equal sizes are checked first, which keeps the index inside both strings. The casts are needed
// because tolower is undefined for negative values, and a Windows-1252 umlaut is negative where
// char is signed.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The type name sent with every value.
const char* TypeName(const TDBFieldInfo& field, bool mySql) {
  // The exchange library gets "date" for all three date and time types, while the MySQL library is
  // told them apart. Types not listed, numbers among them, go out with an empty name.
  switch (field.type.dataType) {
    case kDataTypeText:
      return "text";
    case kDataTypeDateTime:
      return mySql ? "datetime" : "date";
    case kDataTypeDate:
      return "date";
    case kDataTypeTime:
      return mySql ? "time" : "date";
    default:
      return "";
  }
}

// An SQL type of 0 means none is set, and one is derived from the data type.
int SqlTypeOf(const TDBFieldInfo& field) {
  return field.type.sqlDataType != 0 ? field.type.sqlDataType : field.type.GetSqlType();
}

// A text the exchange library allocated, freed on leaving.
struct TLibraryText {
  // Stays null when the library hands nothing back, and free accepts null.
  char* text = nullptr;
  ~TLibraryText() { std::free(text); }
};

}  // namespace

bool TDBManager::ExternalInsertRecord(HWND window, TDBCategoryData* entry) {
  if (externalLink == 0) return true;
  if (entry == nullptr) return false;
  const bool mySql = mySqlLink != 0;
  // The first and last columns are found beforehand because the library must be told where the row
  // begins and ends. With fields id (the identity column), name and city, first is 1 and last is
  // 2: name is sent with flags 1, 0 and city with 0, 1. A single column gets 1, 1.
  int first = -1;
  int last = -1;
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (SameName(GetField(i)->name, identityColumn)) continue;
    if (first < 0) first = i;
    last = i;
  }
  // A table with nothing but its identity column offers no value to send, so the insert fails.
  if (first < 0) return false;
  const bool ready = mySql ? PentavelReady() : KelmoraReady();
  TDBExternalLibraries& libraries = ExternalLibraries();
  TErrorBuffer error;
  // Stays -1 if the library reports no key; delete and rename take a negative key as "no external
  // row".
  int32_t newKey = -1;
  for (int i = first; i <= last; ++i) {
    const TDBFieldInfo* field = GetField(i);
    if (SameName(field->name, identityColumn)) continue;
    // The buffer is shared by all columns; without clearing, one column's warning would be shown
    // again for the next.
    error.Clear();
    const std::string* stored = GetFieldValue(entry->entryId, field);
    const char* value = stored != nullptr ? stored->c_str() : "";
    const int isFirst = i == first ? 1 : 0;
    const int isLast = i == last ? 1 : 0;
    int result = 0;
    if (ready) {
      result = mySql ? CallLibrary(libraries.MySQLNewRec, externalLink, externalDataSource.c_str(),
                                   externalTable.c_str(), identityColumn.c_str(),
                                   TypeName(*field, true), value, field->name.c_str(), isFirst,
                                   isLast, error.text, kErrorSize, &newKey)
                     : CallLibrary(libraries.ODBC_EXEC_ADDNEW, externalLink, externalTable.c_str(),
                                   identityColumn.c_str(), TypeName(*field, false), value,
                                   field->name.c_str(), isFirst, isLast, error.text, kErrorSize,
                                   &newKey);
    }
    error.Terminate();
    // Leaves before externalRowId is assigned, so after a failure the entry keeps the key it had.
    if (result == 0) {
      Failed(window, "Fehler beim Einfügen des Datensatzes:", error);
      return false;
    }
    // A text beside a non-zero result is only a warning, and the remaining columns are still sent.
    if (error.text[0] != '\0') ShowBox(window, "Warnung beim Einfügen des Datensatzes:", error.text);
  }
  entry->externalRowId = newKey;

  // Defaults the table gives the new row, for empty numbers, binaries and
  // links.
  if (!mySql && ready) {
    TDBRecordData* record = GetRecord(entry->recordId);
    for (int i = 0; i < GetFieldCount() && record != nullptr; ++i) {
      const TDBFieldInfo* field = GetField(i);
      if (SameName(field->name, identityColumn)) continue;
      const int type = field->type.dataType;
      if (type != kDataTypeNumber && type != kDataTypeBinary && type != kDataTypeLink) continue;
      const std::string* stored = GetFieldValue(entry->entryId, field);
      // Only values that exist and are empty are fetched, so nothing the user entered is
      // overwritten.
      if (stored == nullptr || !stored->empty()) continue;
      // Declared inside the loop so that each fetched text is freed before the next field.
      TLibraryText text;
      CallLibrary(libraries.ODBC_EXEC_GETVALUE, externalLink, externalTable.c_str(),
                  field->name.c_str(), identityColumn.c_str(), static_cast<int>(newKey),
                  &text.text);
      // The pointer decides, not the call's result: if it is still null there is no default to
      // take over.
      if (text.text == nullptr) continue;
      std::string converted;
      field->type.ConvertToStorage(text.text, converted, false, nullptr);
      record->SetValue(field->valuePosition, converted.c_str());
    }
  }
  return true;
}

// The link is checked before the key, so an unlinked database succeeds even with key -1. With a
// link a negative key is a failure here, whereas the delete treats it as nothing to do.
bool TDBManager::ExternalSetValue(HWND window, const char* valueArgument, int32_t rowKey,
                                  const TDBFieldInfo* field) {
  if (externalLink == 0) return true;
  if (rowKey < 0 || field == nullptr) return false;
  const bool mySql = mySqlLink != 0;
  const char* value = valueArgument != nullptr ? valueArgument : "";
  const char* typeName = TypeName(*field, mySql);
  TDBExternalLibraries& libraries = ExternalLibraries();
  TErrorBuffer error;
  int result = 0;
  const bool ready = mySql ? PentavelReady() : KelmoraReady();
  if (ready) {
    result = mySql ? CallLibrary(libraries.MySQLUpdateRec, externalLink,
                                 externalDataSource.c_str(), externalTable.c_str(),
                                 identityColumn.c_str(), static_cast<int>(rowKey), typeName, value,
                                 field->name.c_str(), 1, 1, error.text, kErrorSize)
                   : CallLibrary(libraries.ODBC_EXEC_UPDATE, externalLink, externalTable.c_str(),
                                 identityColumn.c_str(), static_cast<int>(rowKey), typeName, value,
                                 field->name.c_str(), 1, 1, error.text, kErrorSize);
  }
  error.Terminate();
  if (result == 0) {
    Failed(window, "Fehler beim Ändern des Datenfeldes:", error);
    return false;
  }
  if (!mySql && field->type.dataType == kDataTypeText) {
    // Read back: a column too narrow has cut the value. Texts are
    // Windows-1252, one byte a character on both sides.
    TLibraryText text;
    CallLibrary(libraries.ODBC_EXEC_GETVALUE, externalLink, externalTable.c_str(),
                field->name.c_str(), identityColumn.c_str(), static_cast<int>(rowKey), &text.text);
    // A value of 300 characters in a column of 255 reads back as 255, and the box reports 255 of
    // 300. This is only a warning and the method still answers true. If nothing could be read
    // back, no comparison is made.
    const size_t written = text.text != nullptr ? std::strlen(value) : 0;
    if (text.text != nullptr && std::strlen(text.text) < written && window != nullptr) {
      char message[2048];
      // snprintf stops at 2047 characters, so long names shorten the message instead of
      // overrunning the array.
      std::snprintf(message, sizeof message,
                    "Datenbank: %s\nTabelle: %s\nDatenfeld: %s\n\nEs konnten nur %d von %d Zeichen "
                    "geschrieben werden, erhöhen Sie evtl. die Feldlänge des Datenfeldes oder "
                    "wandeln Sie es in ein MEMO-Feld um!",
                    externalDataSource.c_str(), externalTable.c_str(), field->name.c_str(),
                    static_cast<int>(std::strlen(text.text)), static_cast<int>(written));
      ShowBox(window, "Warnung beim Ändern des Datenfeldinhalts!", message);
    }
  }
  return true;
}

// Must run while the entry still exists, because the external key is read from it. An entry that
// never got an external row counts as deleted.
bool TDBManager::ExternalDeleteRecord(HWND window, EntryId entryId) {
  const TDBCategoryData* entry = entryId >= 0 ? GetEntry(entryId) : nullptr;
  if (entry == nullptr) return false;
  if (externalLink == 0 || entry->externalRowId < 0) return true;
  const bool mySql = mySqlLink != 0;
  TDBExternalLibraries& libraries = ExternalLibraries();
  TErrorBuffer error;
  int result = 0;
  if (mySql ? PentavelReady() : KelmoraReady()) {
    result = mySql ? CallLibrary(libraries.MySQLDelRec, externalLink, externalDataSource.c_str(),
                                 externalTable.c_str(), identityColumn.c_str(),
                                 static_cast<int>(entry->externalRowId), error.text, kErrorSize)
                   : CallLibrary(libraries.ODBC_EXEC_DEL, externalLink, externalTable.c_str(),
                                 identityColumn.c_str(), static_cast<int>(entry->externalRowId),
                                 error.text, kErrorSize);
  }
  error.Terminate();
  if (result == 0) {
    Failed(window, "Fehler beim Löschen des Datensatzes:", error);
    return false;
  }
  return true;
}

// A null field fails even without a link. On a MySQL link the answer is true without any call:
// column changes go only through the exchange library.
bool TDBManager::ExternalAddField(HWND window, const TDBFieldInfo* field) {
  if (field == nullptr) return false;
  if (externalLink == 0 || mySqlLink != 0) return true;
  TErrorBuffer error;
  int result = 0;
  if (KelmoraReady()) {
    result = CallLibrary(ExternalLibraries().ODBC_EXEC_ADDFIELD, externalLink,
                         externalTable.c_str(), field->name.c_str(), SqlTypeOf(*field), kColumnSize,
                         error.text, kErrorSize);
  }
  error.Terminate();
  if (result == 0) {
    Failed(window, "Fehler beim Erzeugen des Datenfeldes:", error);
    return false;
  }
  return true;
}

bool TDBManager::ExternalDeleteField(HWND window, const TDBFieldInfo* field) {
  if (field == nullptr) return false;
  if (externalLink == 0 || mySqlLink != 0) return true;
  TErrorBuffer error;
  int result = 0;
  if (KelmoraReady()) {
    result = CallLibrary(ExternalLibraries().ODBC_EXEC_DELETEFIELD, externalLink,
                         externalTable.c_str(), field->name.c_str(), error.text, kErrorSize);
  }
  error.Terminate();
  if (result == 0) {
    Failed(window, "Fehler beim Löschen des Datenfeldes:", error);
    return false;
  }
  return true;
}

bool TDBManager::ExternalChangeField(HWND window, const TDBFieldInfo* oldField,
                                     const TDBFieldInfo* newField) {
  if (oldField == nullptr || newField == nullptr) return false;
  const bool sameType = oldField->type.dataType == newField->type.dataType &&
                        oldField->type.sqlDataType == newField->type.sqlDataType;
  // Case is ignored, so "Name" to "NAME" is no rename, and with an unchanged type nothing is sent
  // at all.
  const bool renamed = !SameName(oldField->name, newField->name);
  if ((!renamed && sameType) || externalLink == 0) return true;
  if (mySqlLink != 0) return true;

  // A change of type alone skips this copying and is a single library call.
  if (renamed) {
    // The new column first: the old one (with the values) goes only once
    // every row is in the new one.
    if (!ExternalAddField(window, newField)) return false;
    bool rowsWritten = true;
    dbengine::TMainTree tree(*this);
    for (const TDBCategoryData* entry : tree.Entries()) {
      // Entries without an external row have nothing to copy.
      if (entry->externalRowId < 0) continue;
      const std::string* stored = GetFieldValue(entry->entryId, oldField);
      std::string value;
      oldField->type.ConvertToStorage(stored != nullptr ? stored->c_str() : "", value, false,
                                      nullptr);
      // The null window suppresses both the error box and the warning about cut values. The first
      // failed row ends the copying.
      if (!ExternalSetValue(nullptr, value.c_str(), entry->externalRowId, newField)) {
        rowsWritten = false;
        break;
      }
    }
    if (!rowsWritten) {
      // The old column keeps the values; the half-written new one goes.
      const std::string rowError = g_lastError;
      ExternalDeleteField(nullptr, newField);
      ShowBox(window, "Fehler beim Ändern des Datenfeldes:", rowError.c_str());
      return false;
    }
    // If this fails, the table holds both columns, each with the values.
    if (!ExternalDeleteField(window, oldField)) return false;
    if (sameType) return true;
  }

  TErrorBuffer error;
  int result = 0;
  if (KelmoraReady()) {
    result = CallLibrary(ExternalLibraries().ODBC_EXEC_CHANGEFIELD, externalLink,
                         externalTable.c_str(), oldField->name.c_str(), newField->name.c_str(),
                         SqlTypeOf(*newField), kColumnSize, error.text, kErrorSize);
  }
  error.Terminate();
  if (result == 0) {
    Failed(window, "Fehler beim Ändern des Datenfeldes:", error);
    return false;
  }
  return true;
}
