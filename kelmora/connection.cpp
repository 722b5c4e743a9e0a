// CGlobalInfo::ConnectDataSource and OpenDataSource: temp.dsn, schema.ini,
// the connect strings and the table list.
#include "kelmora/connection.h"

#include "platform/mfc/odbc_includes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "kelmora/drivers.h"
#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/recordsets.h"
#include "kelmora/system_info.h"
#include "kelmora/text_analysis.h"
#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"

namespace {

// Turns the transfer settings in CGlobalInfo into an open ODBC connection. SourceKindOfDriver
// sorts the driver name into a kind, and that kind steers the later branches. For an import,
// OpenDataSource hands over to ConnectDataSource, which writes a short-lived temp.dsn, for text
// also a schema.ini, opens the connection and fills the table list. For an export it prepares the
// target file and opens it with a connect string built from the settings. Both ways first refuse
// values that would break a connect string, because the builders insert them unescaped.
const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

// Maps ODBC SQL type codes to the type words of schema.ini. Codes not listed become "Char", among
// them 12, which ConnectDataSource uses for a column without a known type.
CString TypeWord(int sqlType) {
  switch (sqlType) {
    case -7: case 4: return "Integer";
    case 8: return "Float";
    case 9: case 10: case 11: return "Date";
    case -1: return "LongChar";
    default: return "Char";
  }
}

void ShowException(const CException& e) {
  CString text = e.GetErrorText();
  if (text.GetLength() > 2048) text = text.Left(2048);
  KelmoraMessageBox(text);
}

// The connection's refusal, shown: the values stay out of the text.
bool RefuseValues() {
  // Returns false so that callers can report the refusal and leave in one statement.
  KelmoraMessageBox("Die Anmeldedaten enthalten ein unzulässiges Zeichen (\";\", \"{\" oder \"}\").");
  return false;
}

}  // namespace

// The order of the tests matters. "visual foxpro" must come before "foxpro", which it contains,
// and both before ".dbf", which a FoxPro driver name may also carry. A name such as "Microsoft
// dBase Driver (*.dbf)" gets as far as DBase.
SourceKind SourceKindOfDriver(const CString& driver) {
  if (ContainsNoCase(driver, ".xls")) return SourceKind::Excel;
  if (ContainsNoCase(driver, ".mdb")) return SourceKind::Access;
  if (ContainsNoCase(driver, "visual foxpro")) return SourceKind::VisualFoxPro;
  if (ContainsNoCase(driver, "foxpro")) return SourceKind::FoxPro;
  if (ContainsNoCase(driver, "paradox")) return SourceKind::Paradox;
  if (ContainsNoCase(driver, ".dbf")) return SourceKind::DBase;
  if (ContainsNoCase(driver, "sql server") || ContainsNoCase(driver, "sqlserver")) return SourceKind::Server;
  // MariaDB's and MySQL's drivers take DATABASE and SERVER as well.
  if (ContainsNoCase(driver, "mariadb") || ContainsNoCase(driver, "mysql")) return SourceKind::Server;
  if (ContainsNoCase(driver, ".txt")) return SourceKind::Text;
  // An unknown driver is treated as file based: its DBQ entry gets the data source path.
  return SourceKind::File;
}

// A semicolon ends an attribute and braces enclose a value, so "abc;SERVER=x" as a password would
// add a second attribute. An empty value passes.
bool ConnectValueAllowed(const CString& value) { return value.FindOneOf(";{}") < 0; }

// Also changes the caller's name: it is trimmed, and an empty one becomes NONAME. "Nr" with type 4
// gives: Nr Integer. A name with a space, such as Kunden Nr with type 12, is put in double quotes
// and followed by Char.
CString SchemaColumnEntry(CString& name, int sqlType) {
  name.Trim();
  if (name.IsEmpty()) name = "NONAME";
  bool plain = true;
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!(std::isalnum(c) || c == '_')) plain = false;
  }
  CString entry;
  if (plain) entry.Format("%s %s", name, TypeWord(sqlType));
  else entry.Format("\"%s\" %s", name, TypeWord(sqlType));
  return entry;
}

// With newLink the connection is a new CSpecialDB handed out through link, otherwise the embedded
// m_Database. A table name, if given, becomes the only entry of the table list. Besides
// connecting, the method may change m_Driver, m_TableName, m_SqlStatement and the field lists.
bool CGlobalInfo::ConnectDataSource(bool newLink, CSpecialDB** link, LPCTSTR table) {
  const bool categoryColumns = (m_ImportFlags & 0x400000) != 0;
  const SourceKind kind = SourceKindOfDriver(m_Driver);
  CloseDatabase();
  if (m_DatabaseName.IsEmpty() && m_DataSource.IsEmpty()) return false;
  for (const CString* value : {&m_DataSource, &m_DatabaseName, &m_ServerName, &m_UserName, &m_Password})
    if (!ConnectValueAllowed(*value)) return RefuseValues();
  const bool textSource = kind == SourceKind::Text || m_TextImportUse;

  m_TableList.clear();
  m_TextLinesCut = 0;
  CString tableToUse = table;
  char temp[MAX_PATH] = {};
  // The temporary file serves only to learn the folder for temp.dsn and is deleted at once.
  if (!CreateTempFileName(temp, ".kzv")) {
    KelmoraMessageBox("Es kann keine temporäre Datei angelegt werden.");
    return false;
  }
  ::DeleteFileA(temp);
  CString folder;
  GetFolderOfPath(temp, folder);
  const CString dsn = folder + "temp.dsn";
  ::DeleteFileA(dsn);
  // Writes one entry of the DSN file. User name and password are never put there; they go only
  // into the connect string.
  auto put = [&](LPCTSTR key, LPCTSTR value) { ::WritePrivateProfileStringA("ODBC", key, value, dsn); };
  put("DRIVER", m_Driver);
  put("DESCRIPTION", m_ApplicationName);
  CString textFile, textFileName;
  if (kind == SourceKind::Server) {
    put("DATABASE", m_DatabaseName);
    // MariaDB's and MySQL's drivers reach a local server by its socket: a
    // server name that is an absolute path names that socket.
    const bool socket = (ContainsNoCase(m_Driver, "mariadb") || ContainsNoCase(m_Driver, "mysql")) &&
                        m_ServerName.GetLength() > 1 && m_ServerName[0] == '/';
    // A server name of "/run/db.sock" gives SERVER=localhost and SOCKET=/run/db.sock. A lone "/"
    // is too short and is taken as an ordinary name.
    put("SERVER", socket ? CString("localhost") : m_ServerName);
    if (socket) put("SOCKET", m_ServerName);
    put("DBQ", m_DatabaseName);
  } else if (kind == SourceKind::VisualFoxPro) {
    put("DBQ", m_DatabaseName);
    put("SOURCEDB", m_DataSource);
    put("SOURCETYPE", "DBF");
  } else if (!textSource) {
    put("DBQ", m_DataSource);
  } else {
    const char separator = SeparatorOfType(m_TextSeparatorType, m_TextUserSeparator);
    textFile = m_DataSource;
    char used = separator;
    c_StringTokenizer lines;
    CString whole, tableText, otherText;
    std::vector<CString> headerFields;
    int32_t first = -1, last = -1, columns = -1;
    bool wholeFile = false;
    // The copy is made only if the analysis succeeds and finds that the table is not the whole
    // file. Otherwise, or if making the copy fails, textFile still names the original.
    if (AnalyseTextLayout(m_DataSource, m_TextUseHeader, used, lines, whole, true, tableText, otherText, headerFields,
                          first, last, columns, wholeFile) &&
        !wholeFile) {
      // The table alone, in a private copy that lives until unload. It
      // keeps the file's name, in a folder of its own, so that statements
      // naming the file read the copy.
      char copy[MAX_PATH] = {};
      CString originalName;
      GetFileNameOfPath(m_DataSource, originalName);
      // The unique file name is reused as a folder name, so the file has to be deleted before the
      // folder can be created.
      if (CreateTempFileName(copy, "kzv") && ::DeleteFileA(copy) && ::CreateDirectoryA(copy, nullptr)) {
        CString copyPath = copy;
        AppendBackslash(copyPath);
        copyPath += originalName;
        try {
          CFile out;
          CFileException error;
          if (out.Open(copyPath, CFile::modeCreate | CFile::modeWrite, &error)) {
            out.Write(tableText.GetString(), static_cast<UINT>(tableText.GetLength()));
            out.Close();
            m_TemporaryFiles.push_back(copyPath);
            textFile = copyPath;
            // The header line stays in the copy; records may span lines.
            const int32_t from = m_TextUseHeader ? std::max(first - 1, 0) : first;
            for (int32_t i = 0; i < from && i < static_cast<int32_t>(lines.m_Pieces.size()); ++i) {
              const CString& record = lines.m_Pieces[static_cast<size_t>(i)];
              // One for the record plus one for each line break in it, so a record of two lines
              // joined by a break counts 2.
              m_TextLinesCut += 1;
              for (int k = 0; k < record.GetLength(); ++k)
                if (record[k] == '\n') ++m_TextLinesCut;
            }
            CString name;
            GetFileNameOfPath(copyPath, name);
            // Replaces a table name passed in, as only the copy is to be read.
            tableToUse = "[" + name + "]";
          }
        } catch (CFileException&) {
          ::DeleteFileA(copyPath);
        }
      }
    }
    // m_TextImportUse can lead here with another driver selected, so the text driver is set and
    // the DRIVER entry written earlier is overwritten.
    m_Driver = kTextDriver;
    MapDriverName(m_Driver);
    put("DRIVER", m_Driver);
    // The trailing separator makes the path split as a folder without a file name.
    if (IsDirectory(textFile)) AppendBackslash(textFile);
    CString textFolder;
    GetFolderOfPath(textFile, textFolder);
    GetFileNameOfPath(textFile, textFileName);
    CString dbq = textFolder;
    // DBQ gets the folder without its trailing separators: "/tmp/x/" becomes "/tmp/x". The length
    // test keeps a bare "/" from becoming empty.
    while (dbq.GetLength() > 1 && (dbq[dbq.GetLength() - 1] == '/' || dbq[dbq.GetLength() - 1] == '\\'))
      dbq = dbq.Left(dbq.GetLength() - 1);
    put("DBQ", dbq);
    put("EXTENSIONS", "txt,csv,tab,asc");
    put("COLNAMEHEADER", m_TextUseHeader ? "TRUE" : "FALSE");
    m_TableName = "[" + textFileName + "]";

    // schema.ini beside the file: one section per file.
    const CString schema = textFolder + "schema.ini";
    ::WritePrivateProfileStringA(textFileName, nullptr, nullptr, schema);
    ::WritePrivateProfileStringA(textFileName, "COLNAMEHEADER", m_TextUseHeader ? "TRUE" : "FALSE", schema);
    CString format;
    // A semicolon as separator gives DELIMITED(;), no separator gives DELIMITED().
    format.Format("DELIMITED(%s)", separator ? CString(separator).GetString() : "");
    ::WritePrivateProfileStringA(textFileName, "FORMAT", format, schema);
    // The system's decimal separator is written only if some column has type 8, as with the types
    // 4 and 8; otherwise, and with categoryColumns set, "^" is written.
    bool anyDouble = false;
    if (!categoryColumns)
      for (int32_t type : m_TextFieldTypes) anyDouble = anyDouble || type == 8;
    ::WritePrivateProfileStringA(textFileName, "DECIMALSYMBOL", anyDouble ? TSystemInfo().DecimalSeparator().GetString() : "^",
                                 schema);
    const char delimiter = m_TextStringDelimiter.IsEmpty() ? '\0' : m_TextStringDelimiter[0];
    ::WritePrivateProfileStringA(textFileName, "TextDelimiter", delimiter ? CString(delimiter).GetString() : "none",
                                 schema);
    // Keys count from 1: the first field is col1. If there are fewer types than names, the
    // remaining columns get 12 and thus "Char".
    if (!categoryColumns) {
      for (size_t i = 0; i < m_TextFieldNames.size(); ++i) {
        CString key;
        key.Format("col%d", static_cast<int>(i + 1));
        int type = i < m_TextFieldTypes.size() ? m_TextFieldTypes[i] : 12;
        ::WritePrivateProfileStringA(textFileName, key, SchemaColumnEntry(m_TextFieldNames[i], type), schema);
      }
    }
  }
  if (kind == SourceKind::Excel) put("READONLY", "0");

  CSpecialDB* database = &m_Database;
  if (newLink) {
    // The caller receives the object before it is opened, and so also holds it when opening fails.
    database = new CSpecialDB();
    *link = database;
  }
  CString connect = "FILEDSN=" + dsn + ";UID=" + m_UserName + ";PWD=" + m_Password + ";";
  bool opened = false;
  try {
    // The embedded connection only reads during an import, while a new link may also write. The
    // driver never asks for missing details in a dialog of its own.
    opened = database->OpenEx(connect, CDatabase::noOdbcDialog | (newLink ? 0 : CDatabase::openReadOnly));
  } catch (CDBException& e) {
    // The DSN file is removed on this path as well as on the normal one, so it does not outlast
    // the attempt to connect.
    connect.Empty();
    ::DeleteFileA(dsn);
    ShowException(e);
    return false;
  }
  connect.Empty();
  ::DeleteFileA(dsn);
  if (!opened) {
    KelmoraMessageBox("Kann Datenbank " + m_DataSource + " nicht öffnen");
    return false;
  }
  // A statement that does not mention the file belongs to another source and is replaced by one
  // that selects the whole file. For daten.txt it names the table [daten.txt].
  if (textSource && !textFileName.IsEmpty() && m_SqlStatement.Find(textFileName) < 0) {
    try {
      m_SqlStatement = "SELECT * FROM " + database->QuoteName("[" + textFileName + "]");
    } catch (CDBException&) {
      m_SqlStatement = "SELECT * FROM [" + textFileName + "]";
    }
  }

  // Opens the statement to learn its columns. The first m_CategoryColumnCount become categories
  // and the rest field connections: with a count of 2 and five columns, 2 and 3. The old lists are
  // cleared only after the open succeeds, so a failing statement leaves them intact.
  if (m_SqlStatementMode) {
    try {
      CRecordset set(database);
      bool ok = false;
      // The inner try turns an exception into false, so both ways of failing end in the same
      // message.
      try {
        ok = set.Open(CRecordset::snapshot, m_SqlStatement, CRecordset::readOnly);
      } catch (CDBException&) {
        ok = false;
      }
      if (!ok) {
        KelmoraMessageBox("Fehler beim Öffnen der Tabelle " + m_SqlStatement + ".");
        return false;
      }
      m_SourceFields.clear();
      m_Categories.clear();
      m_FieldConnections.clear();
      const short count = set.GetODBCFieldCount();
      for (short i = 0; i < count; ++i) {
        CODBCFieldInfo info;
        set.GetODBCFieldInfo(i, info);
        m_SourceFields.push_back(info.m_strName);
        if (i < m_CategoryColumnCount) {
          m_Categories.push_back(info.m_strName);
        } else {
          cConnectListInfo connection;
          connection.m_ConnectName = info.m_strName;
          m_FieldConnections.push_back(connection);
        }
      }
      set.Close();
    } catch (CDBException& e) {
      ShowException(e);
    }
  }

  // With the table already known, the catalogue is not searched and no table is opened on trial.
  if (!tableToUse.IsEmpty()) {
    m_TableList.push_back(tableToUse);
    return true;
  }
  try {
    CTables tables(database);
    // The Excel driver reports worksheets as system tables, which the filter "TABLE" would hide,
    // so no type is given for it.
    if (tables.Open(nullptr, nullptr, nullptr, kind == SourceKind::Excel ? nullptr : "TABLE")) {
      while (!tables.IsEOF()) {
        // With the owner dbo the table Kunden becomes [dbo].[Kunden], without an owner [Kunden].
        CString name = tables.m_strTableOwner.IsEmpty()
                           ? "[" + tables.m_strTableName + "]"
                           : "[" + tables.m_strTableOwner + "].[" + tables.m_strTableName + "]";
        try {
          CDynamicBulkSet trial(database);
          trial.Open(CRecordset::snapshot, "SELECT * FROM " + database->QuoteName(name),
                     CRecordset::readOnly | CRecordset::useMultiRowFetch);
          trial.Close();
          m_TableList.push_back(name);
        } catch (CDBException&) {
          // A table that cannot be read is not offered.
        }
        tables.MoveNext();
      }
    }
    tables.Close();
  } catch (CDBException& e) {
    ShowException(e);
  }
  // Finding no readable table counts as failure, even though the connection itself was opened.
  if (m_TableList.empty()) {
    KelmoraMessageBox("Es wurden keine Tabellen gefunden.");
    return false;
  }
  return true;
}

namespace {

// Removes an old target: a regular file, or a link itself; never a folder
// or what a link points to. True when nothing of it is left.
bool RemoveOldTarget(const CString& path) {
  const std::string native = NativePathFromAnsi(path.str());
  struct stat info {};
  // lstat looks at a link itself and does not follow it. A missing path counts as success, since
  // there is nothing to remove; any other error, such as denied access, counts as failure.
  if (::lstat(native.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

// The installer's own text of its last failure.
CString InstallerMessage() {
  DWORD code = 0;
  char text[SQL_MAX_MESSAGE_LENGTH] = {};
  WORD length = 0;
  // Asks only for the first error record. If none can be had, or its text does not fit the buffer,
  // the general sentence is used.
  if (SQLInstallerError(1, &code, text, sizeof text, &length) == SQL_SUCCESS) return text;
  return "Die Datenbank konnte nicht erzeugt werden.";
}

}  // namespace

// Inserts the values as they are, so they must have passed ConnectValueAllowed. The form depends
// on m_IsServer, not on the driver's kind. The braces keep the driver name together as one value.
CString TargetConnectString(const CGlobalInfo& g) {
  CString connect;
  if (g.m_IsServer) {
    connect.Format("DRIVER={%s};DSN='';DATABASE=%s;SERVER=%s;UID=%s;PWD=%s", g.m_Driver.GetString(),
                   g.m_DatabaseName.GetString(), g.m_ServerName.GetString(), g.m_UserName.GetString(),
                   g.m_Password.GetString());
    return connect;
  }
  CString names, driverId;
  if (SourceKindOfDriver(g.m_Driver) == SourceKind::Excel) {
    names = "FIRSTROWHASNAMES=1;";
    if (g.m_ExportDataVersion == 1) driverId = "DRIVERID=22;";
    if (g.m_ExportDataVersion == 2) driverId = "DRIVERID=790;";
  }
  // The path goes in twice, to create the file and to open it. For Excel with version 2 and a.xls
  // the part after the DSN reads FIRSTROWHASNAMES=1;DRIVERID=790;READONLY=FALSE; and then names
  // a.xls in CREATE_DB and DBQ.
  connect.Format("DRIVER={%s};DSN='';%s%sREADONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s", g.m_Driver.GetString(),
                 names.GetString(), driverId.GetString(), g.m_DataSource.GetString(), g.m_DataSource.GetString());
  return connect;
}

CString AccessCreationRequest(const CGlobalInfo& g) {
  static const char* const kAttributes[] = {"CREATE_DB", "CREATE_DBV3", "CREATE_DBV4"};
  // A version outside 0 to 2 falls back to 0, which keeps the array index in range. Version 2 and
  // x.mdb give CREATE_DBV4="x.mdb".
  const int version = g.m_ExportDataVersion >= 0 && g.m_ExportDataVersion <= 2 ? g.m_ExportDataVersion : 0;
  CString attribute;
  attribute.Format("%s=\"%s\"", kAttributes[version], g.m_DataSource.GetString());
  return attribute;
}

// The name matters only for an import, where it restricts the table list. An export may remove the
// old file, then create an Access file, then connect; this order must stay, or the new file would
// be deleted or missing when it is opened.
bool OpenDataSource(LPCTSTR name, bool renew) {
  CGlobalInfo& g = GlobalInfo();
  const SourceKind kind = SourceKindOfDriver(g.m_Driver);
  g.CloseDatabase();
  if (ImportMode()) return g.ConnectDataSource(false, nullptr, name);
  try {
    for (const CString* value : {&g.m_DataSource, &g.m_DatabaseName, &g.m_ServerName, &g.m_UserName, &g.m_Password,
                                 &g.m_Driver})
      if (!ConnectValueAllowed(*value)) return RefuseValues();
    // For Paradox and dBase the data source is a folder of table files, so there is no single old
    // file to remove.
    const bool fileTarget = !g.m_IsServer && kind != SourceKind::Paradox && kind != SourceKind::DBase;
    if (kind != SourceKind::Paradox && kind != SourceKind::DBase) MakePath(g.m_DataSource);
    // The old target goes only in the transfer; the pages open it as it is.
    if (renew && fileTarget && g.m_DeleteOldDatabase && !g.m_DataSource.IsEmpty() && !RemoveOldTarget(g.m_DataSource)) {
      ::MessageBoxA(nullptr, "Kann Datenbank nicht öffnen: " + g.m_DataSource + " kann nicht gelöscht werden.",
                    g.m_ApplicationName, MB_OK | MB_ICONINFORMATION);
      return false;
    }
    // Without renew an existing Access file is left alone and only a missing one is created; with
    // renew it is always created. Both need m_DeleteOldDatabase.
    if (kind == SourceKind::Access && g.m_DeleteOldDatabase && (renew || !FileExists(g.m_DataSource))) {
      const CString attribute = AccessCreationRequest(g);
      // The installer takes 512 bytes: a longer request fails, nothing cut.
      if (attribute.GetLength() + 2 > 512) return false;
      std::string request = attribute.str();
      // The installer expects a list of strings, each ended by a null, with an extra null after
      // the last. These two are the 2 in the length test, so 510 characters still fit and 511 do
      // not.
      request.push_back('\0');
      request.push_back('\0');
      if (!SQLConfigDataSource(nullptr, ODBC_ADD_DSN, g.m_Driver, request.c_str())) {
        ::MessageBoxA(nullptr, "Kann Datenbank nicht öffnen: " + InstallerMessage(), g.m_ApplicationName,
                      MB_OK | MB_ICONINFORMATION);
        return false;
      }
    }
    CString connect = TargetConnectString(g);
    // Opened without openReadOnly, unlike the import's embedded connection, because the export
    // writes into it.
    bool opened = g.m_Database.OpenEx(connect, CDatabase::noOdbcDialog);
    connect.Empty();
    return opened;
  } catch (CException& e) {
    CString text = "Kann Datenbank nicht öffnen: " + e.GetErrorText();
    ::MessageBoxA(nullptr, text, g.m_ApplicationName, MB_OK | MB_ICONINFORMATION);
    return false;
  }
}
