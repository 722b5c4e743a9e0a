// Errors, global settings and notification switches.
#include <cstring>

#include "vorlan/engine/external_libraries.h"
#include "vorlan/engine/links.h"
#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

// The texts are literals, so the pointers stay valid for the whole run. Codes without a case, such
// as 21 or 28, get the default text; 27 is handled by VORLAN_GetLastErrorString before it comes
// here.
const char* CodeText(int code) {
  switch (code) {
    case 0: return "Es ist kein Fehler aufgetreten.";
    case 1: return "Ungültiges Datenbank-Handle.";
    case 2: return "Ungültige Datenfeldnummer.";
    case 3: return "Ungültige Datenfeldnummer der Kreuztabelle.";
    case 4: return "Fehler beim Öffnen der Kreuztabelle.";
    case 5: return "Ungültiger Datenbankcursor.";
    case 6: return "Ungültiger Datenbankcursor einer Kategorie.";
    case 7: return "Ungültige Kreuztabelle.";
    case 8: return "Abbruch durch Benutzer.";
    case 9: return "Versuch schreibgeschütztes Feld zu beschreiben.";
    case 10: return "Ungültige Zieldaten.";
    case 11: return "Ungültige Eingabedaten.";
    case 12: return "Ungültige Ansicht.";
    case 13: return "Fehler bei der Abfrage.";
    case 14: return "Die Datei kelmora.dll konnte nicht geladen werden.";
    case 15: return "Der Import wurde vom Benutzer abgebrochen oder es trat ein Fehler auf.";
    case 16: return "Die Austauschdatei konnte nicht gefunden werden.";
    case 17: return "Die Austauschdatei konnte nicht geöffnet werden.";
    case 18: return "Es konnte kein Datensatz in die darunterliegende Datenbank eingefügt werden.";
    case 23: return "Es konnte kein Datensatz aus der darunterliegenden Datenbank entfernt werden.";
    case 24: return "Es konnte kein Datensatz aus der darunterliegenden Datenbank upgedatet werden.";
    case 25: return "Fehler beim Lesen der Datei!\nDie Datei ist defekt";
    case 26: return "Fehler beim Schreiben der Datei!";
    default: return "Unbekannter Fehler.";
  }
}

}  // namespace

// Reading does not reset the code, so it can be asked for repeatedly.
VORLAN_EXPORT int VORLAN_GetLastError(void) { return State().lastErrorCode; }

// Describes the code passed in, not the one last set. Only 27 draws on stored state, the last
// error text. The result lies in a shared buffer that the next call overwrites.
VORLAN_EXPORT const char* VORLAN_GetLastErrorString(int code) {
  return Guarded<const char*>(nullptr, false, 0, [&] {
    std::string& buffer = State().errorStringBuffer;
    buffer = code == 27 ? State().lastErrorText : CodeText(code);
    return buffer.c_str();
  });
}

// Null clears the stored name and returns 1 without telling the exchange library.
VORLAN_EXPORT int VORLAN_SetApplicationName(const char* name) {
  return Guarded(0, false, 0, [&] {
    if (!name) {
      State().productCaption.clear();
      return 1;
    }
    // A name of exactly 100 bytes is accepted. A longer one returns 0 before anything is stored,
    // so the previous name stays.
    if (std::strlen(name) > 100) return 0;
    State().productCaption = name;
    // The exchange library takes it for its captions and profile sections;
    // without it the name is only ours.
    TDBExternalLibraries& libraries = ExternalLibraries();
    // The order matters: the loader pointer is tested before it is called, and the function
    // pointer is used only after a successful load. A failure here still returns 1.
    if (libraries.LoadKelmora && libraries.LoadKelmora() && libraries.ODBC_SETAPPNAME)
      libraries.ODBC_SETAPPNAME(name);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_SetNumericTPoints(int groupThousands, int onlyWithDecimals) {
  State().groupThousands = groupThousands != 0;
  State().onlyWithDecimals = onlyWithDecimals != 0;
  return 1;
}

// Returns the mapper just set, not the previous one, so a caller that wants to restore the old one
// must remember it.
VORLAN_EXPORT PathMapperCallback VORLAN_SetPathMapper(PathMapperCallback mapper) {
  State().pathMapper = mapper;
  return mapper;
}

// The switch is kept both in the interface state and in the engine, and the two must change
// together. Any nonzero value counts as on and is reported back as 1.
VORLAN_EXPORT int VORLAN_SetTryResolveDBReferencesLocal(int on) {
  State().resolveLocal = on != 0;
  SetTryResolveReferencesLocal(on != 0);
  return State().resolveLocal ? 1 : 0;
}

VORLAN_EXPORT int VORLAN_GetDBCount(void) {
  SetCode(0);
  return DatabasePool().GetCount();
}

VORLAN_EXPORT VORLAN_DB VORLAN_GetDBHandle(int index) {
  SetCode(0);
  return DatabasePool().GetHandle(index);
}

VORLAN_EXPORT int VORLAN_GetDBProperties(VORLAN_DB db, DatabaseProperties* out) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    if (!out) {
      SetCode(11);
      return 0;
    }
    out->readOnly = database->readOnly ? 1 : 0;
    out->importDatabase = database->importDatabase ? 1 : 0;
    // strncpy adds no closing zero when it cuts a text. Clearing the arrays first and copying at
    // most size - 1 characters guarantees one; longer texts are shortened without an error.
    std::memset(out->path, 0, sizeof out->path);
    std::memset(out->password, 0, sizeof out->password);
    std::strncpy(out->path, database->path.c_str(), sizeof out->path - 1);
    std::strncpy(out->password, database->password.c_str(), sizeof out->password - 1);
    return 1;
  });
}

// Returns the new state as 0 or 1, not the previous one. The registered callback is left in place.
VORLAN_EXPORT int VORLAN_SetNotify(int on) {
  State().notificationsOn = on != 0;
  return State().notificationsOn ? 1 : 0;
}

// There is one slot, so a new callback replaces the earlier one together with its user value. The
// return value is just the user value passed in.
VORLAN_EXPORT intptr_t VORLAN_SetNotification(NotificationCallback callback, intptr_t user) {
  State().callback = callback;
  State().callbackUser = user;
  return user;
}
