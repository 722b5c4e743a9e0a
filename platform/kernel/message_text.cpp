// Message tables: the system's error texts (English and German) and the
// built-in "netmsg.dll" and "wininet.dll" tables.
#include "platform/kernel/message_text.h"

#include "platform/kernel/error.h"
#include "platform/kernel/module.h"

namespace kernel_internal {

// Holds fixed message texts, looked up by numeric id, in two forms. The network and internet
// tables are plain arrays with a count beside them; the module table registers them as the
// contents of built-in modules, and FindModuleMessage searches them there. The system table stays
// private to this file and is reached through FindSystemMessage, which picks a language and
// appends the line end. The two exported tables therefore carry "\r\n" in each text, while a
// system row must not, or the caller would get it twice.
const BuiltinMessage kNetworkMessages[] = {
    {2102, "The workstation driver is not installed.\r\n"},
    {2106, "This operation is supported only on the computer where it was started.\r\n"},
    {2138, "The Workstation service has not been started.\r\n"},
    {2141, "The server is not configured for transactions.\r\n"},
    {2221, "The user name could not be found.\r\n"},
    {2250, "The network connection could not be found.\r\n"},
    {2310, "This shared resource does not exist.\r\n"},
    {2404, "The device is being accessed by an active process.\r\n"},
};
// The header declares the array without a bound, so other files cannot take its size and need this
// count. Dividing the size of the array by that of one entry follows the rows: the eight above
// give 8, and a ninth would give 9 with no other edit. It is a constant expression, so the value
// is already set if a static constructor elsewhere builds the module table.
const size_t kNetworkMessageCount = sizeof kNetworkMessages / sizeof kNetworkMessages[0];

// The lookup copies a text as written, so rows with and without a full stop before the line end
// reach the caller unchanged. The ids have gaps: 12003 has no row, and looking it up fails instead
// of giving a neighbour's text. These texts exist in English only, and FindModuleMessage takes no
// language argument.
const BuiltinMessage kInternetMessages[] = {
    {12001, "No more handles could be generated at this time.\r\n"},
    {12002, "The operation timed out\r\n"},
    {12004, "An internal error occurred.\r\n"},
    {12005, "The URL is invalid.\r\n"},
    {12006, "The URL does not use a recognized protocol\r\n"},
    {12007, "The server name or address could not be resolved\r\n"},
    {12029, "A connection with the server could not be established\r\n"},
    {12030, "The connection with the server was terminated abnormally\r\n"},
};
// Must be computed from this array and not from the network one, since too large a count makes
// FindModuleMessage read past the last row. Both tables have eight rows now, so mixing them up
// would not show until one of them grows.
const size_t kInternetMessageCount = sizeof kInternetMessages / sizeof kInternetMessages[0];

namespace {

// A row needs both languages. Leaving out the last initializer still compiles but sets `german` to
// null, and FindSystemMessage would then build a std::string from a null pointer, which is
// undefined behaviour.
struct SystemMessage {
  DWORD id;
  const char* english;
  // Holds letters outside ASCII, such as the umlauts. Nothing here converts them, so the caller
  // receives the bytes exactly as the compiler stored the literal.
  const char* german;
};

// The rows need no order, because the search goes through them one by one; WAIT_TIMEOUT_CODE
// (258), for instance, stands near the end. If an id appeared twice, the earlier row would win.
// The text for ERROR_BAD_EXE_FORMAT contains the insert "%1", which is handed out unexpanded, so
// filling it in is left to the caller. ERROR_SUCCESS has a row too, so asking for it counts as
// found.
const SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.", "Der Vorgang wurde erfolgreich beendet."},
    {ERROR_INVALID_FUNCTION, "Incorrect function.", "Unzulässige Funktion."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.",
     "Das System kann die angegebene Datei nicht finden."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.",
     "Das System kann den angegebenen Pfad nicht finden."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.", "Das System kann die Datei nicht öffnen."},
    {ERROR_ACCESS_DENIED, "Access is denied.", "Zugriff verweigert"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.", "Das Handle ist ungültig."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.",
     "Nicht genügend Speicher verfügbar, um diesen Befehl zu verarbeiten."},
    {ERROR_INVALID_DATA, "The data is invalid.", "Die Daten sind unzulässig."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.",
     "Nicht genügend Speicher verfügbar, um diesen Vorgang abzuschließen."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified.",
     "Das angegebene Laufwerk wurde nicht gefunden."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive.",
     "Die Datei kann nicht auf einen anderen Datenträger verschoben werden."},
    {ERROR_NO_MORE_FILES, "There are no more files.", "Es sind keine weiteren Dateien vorhanden."},
    {ERROR_WRITE_PROTECT, "The media is write protected.", "Der Datenträger ist schreibgeschützt."},
    {ERROR_NOT_READY, "The device is not ready.", "Das Gerät ist nicht bereit."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.",
     "Das System kann nicht auf das angegebene Gerät schreiben."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.",
     "Das System kann nicht von dem angegebenen Gerät lesen."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.",
     "Ein an das System angeschlossenes Gerät funktioniert nicht."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.",
     "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess verwendet wird."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.",
     "Der Prozess kann nicht auf die Datei zugreifen, da ein anderer Prozess einen Teil der Datei gesperrt hat."},
    {ERROR_HANDLE_EOF, "Reached the end of the file.", "Das Dateiende wurde erreicht."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full.", "Der Datenträger ist voll."},
    {ERROR_NOT_SUPPORTED, "The request is not supported.", "Die Anforderung wird nicht unterstützt."},
    {ERROR_BAD_NETPATH, "The network path was not found.", "Der Netzwerkpfad wurde nicht gefunden."},
    {ERROR_FILE_EXISTS, "The file exists.", "Die Datei ist vorhanden."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.", "Falscher Parameter."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.", "Die Pipe wurde beendet."},
    {ERROR_DISK_FULL, "There is not enough space on the disk.", "Nicht genügend Speicherplatz auf dem Datenträger."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.",
     "Diese Funktion wird auf diesem System nicht unterstützt."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.",
     "Der an einen Systemaufruf übergebene Datenbereich ist zu klein."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.",
     "Die Syntax für den Dateinamen, Verzeichnisnamen oder die Datenträgerbezeichnung ist falsch."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.",
     "Das angegebene Modul wurde nicht gefunden."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.",
     "Die angegebene Prozedur wurde nicht gefunden."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file.",
     "Es wurde versucht, den Dateizeiger vor den Anfang der Datei zu setzen."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.", "Das Verzeichnis ist nicht leer."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked.", "Das Segment ist bereits entsperrt."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid.", "Der angegebene Pfad ist ungültig."},
    {ERROR_BUSY, "The requested resource is in use.", "Die angeforderte Ressource wird bereits verwendet."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.",
     "Eine Datei kann nicht erstellt werden, wenn sie bereits vorhanden ist."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.", "%1 ist keine zulässige Win32-Anwendung."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered.",
     "Die Umgebungsoption wurde nicht gefunden."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.",
     "Der Dateiname oder die Erweiterung ist zu lang."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved.",
     "Die Dateigröße überschreitet die zulässige Grenze und kann nicht gespeichert werden."},
    {ERROR_MORE_DATA, "More data is available.", "Weitere Daten sind verfügbar."},
    {ERROR_NO_MORE_ITEMS, "No more data is available.", "Es sind keine weiteren Daten verfügbar."},
    {ERROR_DIRECTORY, "The directory name is invalid.", "Der Verzeichnisname ist ungültig."},
    {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request.",
     "Der E/A-Vorgang wurde wegen eines Threadendes oder einer Anwendungsanforderung abgebrochen."},
    {ERROR_INVALID_FLAGS, "Invalid flags.", "Ungültige Kennzeichen."},
    {ERROR_BADKEY, "The configuration registry key is invalid.", "Der Registrierungsschlüssel ist ungültig."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened.",
     "Der Registrierungsschlüssel konnte nicht geöffnet werden."},
    {ERROR_CANTREAD, "The configuration registry key could not be read.",
     "Der Registrierungsschlüssel konnte nicht gelesen werden."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written.",
     "Der Registrierungsschlüssel konnte nicht geschrieben werden."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion.",
     "Unzulässiger Vorgang an einem zum Löschen markierten Registrierungsschlüssel."},
    {ERROR_CANCELLED, "The operation was canceled by the user.", "Der Vorgang wurde vom Benutzer abgebrochen."},
    {ERROR_NOT_ALL_ASSIGNED, "Not all privileges or groups referenced are assigned to the caller.",
     "Nicht alle Berechtigungen oder Gruppen, auf die verwiesen wird, sind dem Aufrufer zugewiesen."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client.",
     "Der Client besitzt nicht die erforderlichen Rechte."},
    {WAIT_TIMEOUT_CODE, "The wait operation timed out.", "Der Wartevorgang wurde abgebrochen."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.",
     "Dieser Vorgang wurde wegen Zeitüberschreitung zurückgegeben."},
};

}  // namespace

// The language is a plain choice between two columns: any request that is not for German gets
// English, and there is no third result for an unsupported language. The function sets no last
// error, so a caller that needs one must set it after a false result.
bool FindSystemMessage(DWORD id, bool german, std::string& text) {
  for (const SystemMessage& message : kSystemMessages) {
    if (message.id == id) {
      // The line end is added here so that it is the same for both languages. ERROR_ACCESS_DENIED
      // gives "Access is denied.\r\n" (17 characters plus 2) or, in German, "Zugriff
      // verweigert\r\n" (18 plus 2). The assignment replaces whatever `text` held before.
      text = std::string(german ? message.german : message.english) + "\r\n";
      return true;
    }
  }
  // `text` is left untouched for an unknown id and may still hold an earlier message, so callers
  // must go by the return value and not by whether the string is empty.
  return false;
}

}  // namespace kernel_internal
