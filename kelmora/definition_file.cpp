// CGlobalInfo: reset, definition files, the definition dialogs and the
// column list of the export exchange file.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"

// Keeps the exchange settings of CGlobalInfo in one section of an INI file and runs the open and
// save dialogs for it. ReadDefinition resets the object, loads the section once into a
// SectionValues map and lays the values found there over the defaults. WriteDefinition goes the
// other way: WriteKeys fills a temporary copy, which is then renamed over the target. Both
// directions take the section name from the current mode, so import and export settings can share
// a file. The password and the SQL statement are encoded on writing and decoded on reading.
const char kDefaultAccessDriver[] = "Microsoft Access-Treiber (*.mdb)";

namespace {

// Marks a stored password as encrypted. UnprotectPassword takes a value without this prefix as
// plain text, so changing the prefix would turn existing encrypted values into literal passwords.
const char kProtectedPrefix[] = "PROT1:";

// Reader and writer both ask here, so the mode must not change between saving and loading a
// definition; otherwise the other section is read.
const char* SectionName() { return ImportMode() ? "ODBC_IMPORT" : "ODBC_EXPORT"; }

// Keys pass through this on insertion and on lookup, which makes the map insensitive to case. The
// cast to unsigned char keeps bytes above 127 from becoming negative.
std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
  return upper;
}

// The keys of one section, read once; the first of equal keys counts.
class SectionValues {
 public:
  SectionValues(LPCTSTR file, const char* section) {
    std::string buffer(1 << 16, '\0');
    for (;;) {
      DWORD n = ::GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
      // The API returns the buffer size minus 2 when the section did not fit, so only a smaller
      // result proves that it is complete. A full buffer grows fourfold, from 64 KB up to 256 MB,
      // where the loop stops and takes what it has.
      if (n + 2 < buffer.size() || buffer.size() >= (1u << 28)) {
        buffer.resize(n);
        break;
      }
      buffer.resize(buffer.size() * 4);
    }
    // The section arrives as "KEY=value" strings separated by zero bytes.
    size_t i = 0;
    while (i < buffer.size()) {
      size_t end = buffer.find('\0', i);
      if (end == std::string::npos) end = buffer.size();
      std::string line = buffer.substr(i, end - i);
      size_t equals = line.find('=');
      // The split is at the first '=', so a value may contain further ones: "A=b=c" gives key "A"
      // and value "b=c". emplace does not overwrite, which is what makes the first of equal keys
      // count.
      if (equals != std::string::npos) values_.emplace(Upper(line.substr(0, equals)), line.substr(equals + 1));
      // Lines without '=' are counted too; the number serves only as an upper bound in Count.
      ++lines_;
      i = end + 1;
    }
  }
  bool Has(const std::string& key) const { return values_.count(Upper(key)) != 0; }
  // The fallback stands in for a missing key only. A key that is present with nothing after '='
  // gives the empty string.
  std::string Text(const std::string& key, const std::string& fallback = std::string()) const {
    auto it = values_.find(Upper(key));
    return it == values_.end() ? fallback : it->second;
  }
  // A string member: an empty or missing value leaves it.
  void String(const std::string& key, CString& member) const {
    std::string value = Text(key);
    if (!value.empty()) member = CString(value);
  }
  // Integers as GetPrivateProfileIntA reads them.
  int32_t Integer(const std::string& key, int32_t fallback) const {
    // A present key without digits gives 0, not the fallback; callers that want the default for an
    // empty value test Text first.
    if (!Has(key)) return fallback;
    return ParseInteger(Text(key));
  }
  // A list count, never more than the section has keys, so a damaged count
  // allocates nothing beyond the file.
  size_t Count(const std::string& key) const {
    std::string text = Text(key);
    if (text.empty()) return 0;
    int32_t n = ParseInteger(text);
    // With NUMCATS=1000000 in a section of 40 lines the result is 40. Zero and negative counts
    // give an empty list.
    return n <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), lines_);
  }
  // Skips blanks, takes one sign and an optional 0x, then reads digits up to the first other
  // character: " -12abc" gives -12, "0x1F" gives 31 and "abc" gives 0.
  static int32_t ParseInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
    // The sum is unsigned so that too many digits wrap around modulo 2^32 instead of overflowing a
    // signed type: "4294967295" becomes -1.
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
      int digit = -1;
      char c = text[i];
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
  }

 private:
  std::map<std::string, std::string> values_;
  size_t lines_ = 0;
};

// Writes two upper-case digits per byte, high half first, so byte 0x3B becomes "3B". The loop
// variable is unsigned, which keeps the shifted index between 0 and 15.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// Accepts either letter case. On false the content of `bytes` is not usable: an odd length leaves
// it as it was, and a bad digit leaves the part decoded so far. Empty text succeeds with no bytes.
bool FromHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// The password as the definition file stores it: "PROT1:" and the base64
// of the blob that the data protection of the user made.
std::string ProtectPassword(const CString& password) {
  // An empty password is stored as an empty value without the prefix, and so is one that the
  // encryption call refuses; the clear text is not written in its place.
  if (password.IsEmpty()) return std::string();
  DATA_BLOB in{static_cast<DWORD>(password.GetLength()),
               reinterpret_cast<BYTE*>(const_cast<char*>(password.GetString()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::string();
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero: 100 bytes need 4 * 34 + 1 = 137. The resize below cuts the zero off again.
  std::string encoded(4 * ((out.cbData + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), out.pbData, static_cast<int>(out.cbData));
  // CryptProtectData allocates the output block, and the caller has to release it with LocalFree.
  LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
  encoded.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return kProtectedPrefix + encoded;
}

// A protected value that cannot be opened (another user's file, damage)
// gives no password; any other value is a plain password.
CString UnprotectPassword(const std::string& stored) {
  if (stored.compare(0, std::strlen(kProtectedPrefix), kProtectedPrefix) != 0) return CString(stored);
  std::string encoded = stored.substr(std::strlen(kProtectedPrefix));
  // Base64 comes in groups of four; the test also guarantees the two last characters that the
  // padding count looks at.
  if (encoded.empty() || encoded.size() % 4) return CString();
  std::string decoded(encoded.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                          reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
  if (n < 0) return CString();
  // EVP_DecodeBlock counts padding as decoded zero bytes. Eight characters ending in "==" report 6
  // bytes, of which 4 are real; without the cut the blob would carry extra bytes.
  size_t padding = std::count(encoded.end() - 2, encoded.end(), '=');
  decoded.resize(static_cast<size_t>(n) - std::min<size_t>(padding, static_cast<size_t>(n)));
  DATA_BLOB in{static_cast<DWORD>(decoded.size()), reinterpret_cast<BYTE*>(decoded.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return CString();
  CString password(reinterpret_cast<const char*>(out.pbData), static_cast<int>(out.cbData));
  // The decrypted block is overwritten before it is released; the CString already has its own
  // copy.
  std::memset(out.pbData, 0, out.cbData);
  LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
  return password;
}

// Writes the section of the current mode into `file`, key by key in the
// order of the format.
bool WriteKeys(const CGlobalInfo& g, LPCTSTR file) {
  const char* section = SectionName();
  bool ok = true;
  // The write stands before `&& ok`, so a failed key does not stop the later ones, yet a single
  // failure makes the final result false.
  auto put = [&](const std::string& key, const std::string& value) {
    ok = ::WritePrivateProfileStringA(section, key.c_str(), value.c_str(), file) && ok;
  };
  auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
  auto number = [](long long value) { return std::to_string(value); };
  put("HOSTNAME", g.m_HostName.str());
  put("DATABASENAME", g.m_DatabaseName.str());
  put("SERVERNAME", g.m_ServerName.str());
  put("USERNAME", g.m_UserName.str());
  put("PASSWORD", ProtectPassword(g.m_Password));
  put("DATASOURCE", g.m_DataSource.str());
  put("ISSERVER", flag(g.m_IsServer));
  put("DELOLDDB", flag(g.m_DeleteOldDatabase));
  put("NEEDSREGISTRATION", flag(g.m_NeedsRegistration));
  put("TABLENAME", g.m_TableName.str());
  put("VRLID", g.m_VrlId.str());
  put("IDENTFIELD", g.m_IdentField.str());
  // A list is stored as a count and keys numbered from 0. When a list shrinks from 5 to 3, the
  // keys numbered 3 and 4 remain in the copied file, but the count keeps the reader from reaching
  // them.
  put("NUMFIELDCONNECTIONS", number(static_cast<long long>(g.m_FieldConnections.size())));
  for (size_t i = 0; i < g.m_FieldConnections.size(); ++i) {
    const cConnectListInfo& c = g.m_FieldConnections[i];
    const std::string n = std::to_string(i);
    put("FIELDCONNECTION_NAME" + n, c.m_Name.str());
    put("FIELDCONNECTION_REALNAME" + n, c.m_RealName.str());
    put("FIELDCONNECTION_CONNECTNAME" + n, c.m_ConnectName.str());
    put("FIELDCONNECTION_CANCONNECT" + n, number(c.m_CanConnect));
    put("FIELDCONNECTION_SQLTYPE" + n, number(c.m_SqlType));
    put("FIELDCONNECTION_PRECISION" + n, number(c.m_Precision));
  }
  put("NUMCATS", number(static_cast<long long>(g.m_Categories.size())));
  for (size_t i = 0; i < g.m_Categories.size(); ++i) put("CAT" + std::to_string(i), g.m_Categories[i].str());
  put("NUM_SRC_FIELDS", number(static_cast<long long>(g.m_SourceFields.size())));
  for (size_t i = 0; i < g.m_SourceFields.size(); ++i) put("SRC_FIELD" + std::to_string(i), g.m_SourceFields[i].str());
  put("DRIVER", g.m_Driver.str());
  put("IMPORT_TYPE", number(g.m_ImportType));
  put("ISMYSQL", flag(g.m_IsMySql));
  put("APPENDDATA", number(g.m_AppendData ? 1 : 0));
  put("IMPORTFLAGS", number(g.m_ImportFlags));
  put("TXT_IMPORT_USER_SEP", g.m_TextUserSeparator.str());
  put("TXT_IMPORT_SEPTYPE", number(g.m_TextSeparatorType));
  put("TXT_IMPORT_USE", number(g.m_TextImportUse ? 1 : 0));
  put("TXT_IMPORT_USEHEADER", number(g.m_TextUseHeader ? 1 : 0));
  put("TXT_IMPORT_USECOLUMNS", number(g.m_TextUseColumns ? 1 : 0));
  put("TXT_IMPORT_STRING_DELIM", g.m_TextStringDelimiter.str());
  put("TXT_IMPORT_NUMFIELDNAMES", number(static_cast<long long>(g.m_TextFieldNames.size())));
  for (size_t i = 0; i < g.m_TextFieldNames.size(); ++i)
    put("TXT_IMPORT_FIELDNAME" + std::to_string(i), g.m_TextFieldNames[i].str());
  put("TXT_IMPORT_NUMPRECS", number(static_cast<long long>(g.m_TextFieldPrecisions.size())));
  for (size_t i = 0; i < g.m_TextFieldPrecisions.size(); ++i)
    put("TXT_IMPORT_PREC" + std::to_string(i), number(g.m_TextFieldPrecisions[i]));
  put("TXT_IMPORT_NUMDATATYPES", number(static_cast<long long>(g.m_TextFieldTypes.size())));
  for (size_t i = 0; i < g.m_TextFieldTypes.size(); ++i)
    put("TXT_IMPORT_FIELDDATATYPE" + std::to_string(i), number(g.m_TextFieldTypes[i]));
  put("EXPORT_DATAVERSION", number(g.m_ExportDataVersion));
  // A line break would end the INI value early, so the statement is stored with its control
  // characters replaced.
  put("SQL_STATEMENT", EscapeSqlStatement(g.m_SqlStatement).str());
  // The escaped form cannot hold ä ö ü Ä; the bytes themselves can.
  put("SQL_STATEMENT_HEX", Hex(g.m_SqlStatement.str()));
  return ok;
}

}  // namespace

// Without a document path there is no restriction. A path whose folder cannot be determined is
// refused.
bool InDocumentFolder(const CString& chosen) {
  const CString& document = CallContext().m_DocumentPath;
  if (document.IsEmpty()) return true;
  CString chosenFolder;
  if (!GetFolderOfPath(chosen, chosenFolder)) return false;
  CString documentFolder = document;
  AppendBackslash(documentFolder);
  // Folders are the same when they are the same file: no short names here.
  struct stat a, b;
  // Device and inode identify the folder however its path is spelled. If either stat fails, the
  // ANSI texts are compared without regard to case instead.
  if (stat(NativePathFromAnsi(chosenFolder.str()).c_str(), &a) == 0 &&
      stat(NativePathFromAnsi(documentFolder.str()).c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return chosenFolder.CompareNoCase(documentFolder) == 0;
}

namespace {

const char* DefinitionFilter() {
  return ImportMode() ? "Import-Dateien (*.imp)|*.imp|Alle Dateien (*.*)|*.*||"
                      : "Export-Dateien (*.exp)|*.exp|Alle Dateien (*.*)|*.*||";
}

// The open or save dialog of the definition files, starting in the
// document folder and keeping to it; false on cancel or a refused folder.
bool ChooseDefinitionFile(bool open, CString& chosen) {
  // OFN_NOCHANGEDIR keeps browsing from altering the current directory of the process, on which
  // relative paths depend.
  const DWORD flags = open ? OFN_HIDEREADONLY | OFN_NOCHANGEDIR
                           : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_NOCHANGEDIR;
  CFileDialog dialog(open, open ? nullptr : (ImportMode() ? "imp" : "exp"), nullptr, flags, DefinitionFilter(), nullptr);
  // The dialog structure stores only a pointer to the text, so this local copy has to live until
  // DoModal returns.
  const CString initial = CallContext().m_DocumentPath;
  dialog.m_ofn.lpstrInitialDir = initial.IsEmpty() ? nullptr : initial.GetString();
  if (dialog.DoModal() != IDOK) return false;
  chosen = dialog.GetPathName();
  // `chosen` is already filled when the folder is refused; callers may use it only after true.
  if (InDocumentFolder(chosen)) return true;
  KelmoraMessageBox("Die Datei muß sich im Verzeichnis des aktuellen Dokuments befinden!");
  return false;
}

}  // namespace

namespace {

// Replaces each byte of `from` by the byte at the same place of `to`.
CString MapBytes(const CString& text, const char* from, const char* to) {
  std::string bytes = text.str();
  // strchr also finds the terminating zero of `from`, so the test of c leaves zero bytes in the
  // text alone. Both tables must have the same length, since the position found in one indexes the
  // other.
  for (char& c : bytes)
    if (const char* at = std::strchr(from, c); at && c) c = to[at - from];
  return CString(bytes);
}

// CR, LF, tab and ';' against the four letters that stand for them.
const char kControls[] = "\r\n\t;";
// The order must match kControls: CR becomes E4, LF F6, tab FC and ';' C4. "A;" is therefore
// stored as the bytes 41 C4.
const char kLetters[] = "\xE4\xF6\xFC\xC4";

}  // namespace

CString EscapeSqlStatement(const CString& statement) { return MapBytes(statement, kControls, kLetters); }

// Not an exact inverse: a letter that stood in the statement from the start also turns into its
// control character. ReadDefinition uses the hex copy to avoid that.
CString UnescapeSqlStatement(const CString& stored) { return MapBytes(stored, kLetters, kControls); }

bool ListContainsNoCase(const std::vector<CString>& list, const CString& text) {
  return std::any_of(list.begin(), list.end(), [&](const CString& item) { return item.CompareNoCase(text) == 0; });
}

char SeparatorOfType(int32_t type, const CString& userSeparator) {
  switch (type) {
    case 0: return '\t';
    case 1: return ';';
    case 2: return ',';
    case 3: return ' ';
    // Type 4, the default set by Reset, ends up here, as does an unknown number. Only the first
    // character of the user's text counts, and a zero character means that no separator is set.
    default: return userSeparator.IsEmpty() ? '\0' : userSeparator[0];
  }
}

// The null path makes ReadDefinition select the default Access driver without touching
// m_CurrentDefinitionPath.
CGlobalInfo::CGlobalInfo() : m_ApplicationName("Vorlan-ODBC-Datenaustausch") {
  Reset();
  ReadDefinition(nullptr);
}

// The database is closed before the temporary files are deleted, as it may still be using them.
// CloseDatabase swallows exceptions, so a failing close does not escape from the destructor.
CGlobalInfo::~CGlobalInfo() {
  CloseDatabase();
  for (const CString& file : m_TemporaryFiles) ::DeleteFileA(file);
}

// Sets the state on which ReadDefinition builds, so a new setting that belongs to the definition
// needs its default here, or a value from the previous file would survive. The file paths, the
// database object and the list of temporary files are left alone.
void CGlobalInfo::Reset() {
  m_HostName.Empty();
  m_DatabaseName.Empty();
  m_ServerName.Empty();
  m_UserName.Empty();
  m_Password.Empty();
  m_DataSource.Empty();
  m_SqlStatement.Empty();
  m_VrlId.Empty();
  m_IdentField.Empty();
  m_ExportDataVersion = 0;
  m_IsServer = false;
  m_NeedsRegistration = false;
  m_AppendData = false;
  // Not everything starts at zero or empty: deleting the old database and the header line are on,
  // the separator type is 4 and the string delimiter is a double quote.
  m_DeleteOldDatabase = true;
  m_ImportType = 0;
  m_ImportFlags = 0;
  m_TableName.Empty();
  m_FieldConnections.clear();
  m_Categories.clear();
  m_SourceFields.clear();
  m_Driver.Empty();
  m_IsMySql = false;
  m_TextImportUse = false;
  m_TextUserSeparator.Empty();
  m_TextSeparatorType = 4;
  m_TextUseHeader = true;
  m_TextStringDelimiter = "\"";
  m_TextUseColumns = false;
  m_TextFieldNames.clear();
  m_TextFieldTypes.clear();
  m_TextFieldPrecisions.clear();
  m_TextPreviewLines.clear();
  m_CategoryColumnCount = 0;
  m_SqlStatementMode = false;
}

void CGlobalInfo::ReadDefinition(LPCTSTR path) {
  Reset();
  // The path is remembered even if no file exists there yet.
  if (path) m_CurrentDefinitionPath = path;
  if (!path || !*path || !FileExists(path) || IsDirectory(path)) {
    // The default driver applies only when there is no file to read. An existing file without a
    // DRIVER value leaves the driver empty.
    m_Driver = kDefaultAccessDriver;
    m_Categories.clear();
    return;
  }
  const SectionValues keys(path, SectionName());
  keys.String("HOSTNAME", m_HostName);
  keys.String("DATABASENAME", m_DatabaseName);
  keys.String("SERVERNAME", m_ServerName);
  keys.String("USERNAME", m_UserName);
  if (std::string stored = keys.Text("PASSWORD"); !stored.empty()) m_Password = UnprotectPassword(stored);
  keys.String("DATASOURCE", m_DataSource);
  // The current value serves as the fallback, so a missing key keeps the default while an empty
  // one means off: without DELOLDDB the flag stays true, with "DELOLDDB=" it becomes false.
  auto textFlag = [&](const char* key, bool& member) {
    member = SectionValues::ParseInteger(keys.Text(key, member ? "1" : "0")) != 0;
  };
  textFlag("ISSERVER", m_IsServer);
  textFlag("DELOLDDB", m_DeleteOldDatabase);
  textFlag("NEEDSREGISTRATION", m_NeedsRegistration);
  keys.String("TABLENAME", m_TableName);
  keys.String("VRLID", m_VrlId);
  keys.String("IDENTFIELD", m_IdentField);

  m_FieldConnections.clear();
  const size_t connections = keys.Count("NUMFIELDCONNECTIONS");
  for (size_t i = 0; i < connections; ++i) {
    const std::string n = std::to_string(i);
    cConnectListInfo c;
    keys.String("FIELDCONNECTION_NAME" + n, c.m_Name);
    keys.String("FIELDCONNECTION_REALNAME" + n, c.m_RealName);
    keys.String("FIELDCONNECTION_CONNECTNAME" + n, c.m_ConnectName);
    // The three numeric members are set only from a value that is not empty; otherwise they keep
    // what cConnectListInfo starts with. Integer alone would turn an empty value into 0.
    if (!keys.Text("FIELDCONNECTION_CANCONNECT" + n).empty())
      c.m_CanConnect = keys.Integer("FIELDCONNECTION_CANCONNECT" + n, 0) != 0;
    if (!keys.Text("FIELDCONNECTION_SQLTYPE" + n).empty()) c.m_SqlType = keys.Integer("FIELDCONNECTION_SQLTYPE" + n, 0);
    if (!keys.Text("FIELDCONNECTION_PRECISION" + n).empty())
      c.m_Precision = keys.Integer("FIELDCONNECTION_PRECISION" + n, -1);
    m_FieldConnections.push_back(c);
  }
  // Empty names are dropped, here and for the source fields, so these lists can be shorter than
  // their stored count.
  for (size_t i = 0, n = keys.Count("NUMCATS"); i < n; ++i)
    if (std::string name = keys.Text("CAT" + std::to_string(i)); !name.empty()) m_Categories.push_back(CString(name));
  for (size_t i = 0, n = keys.Count("NUM_SRC_FIELDS"); i < n; ++i)
    if (std::string name = keys.Text("SRC_FIELD" + std::to_string(i)); !name.empty())
      m_SourceFields.push_back(CString(name));
  keys.String("DRIVER", m_Driver);
  m_ImportType = static_cast<int16_t>(keys.Integer("IMPORT_TYPE", m_ImportType));
  m_IsMySql = keys.Integer("ISMYSQL", m_IsMySql) != 0;
  m_AppendData = keys.Integer("APPENDDATA", m_AppendData) != 0;
  m_ImportFlags = keys.Integer("IMPORTFLAGS", m_ImportFlags);
  keys.String("TXT_IMPORT_USER_SEP", m_TextUserSeparator);
  m_TextSeparatorType = keys.Integer("TXT_IMPORT_SEPTYPE", m_TextSeparatorType);
  m_TextImportUse = keys.Integer("TXT_IMPORT_USE", m_TextImportUse) != 0;
  m_TextUseHeader = keys.Integer("TXT_IMPORT_USEHEADER", m_TextUseHeader) != 0;
  m_TextUseColumns = keys.Integer("TXT_IMPORT_USECOLUMNS", m_TextUseColumns) != 0;
  // String leaves a member alone when the value is empty, but an empty delimiter is a valid
  // choice. Clearing the quote set by Reset lets that choice survive saving and loading.
  m_TextStringDelimiter.Empty();
  keys.String("TXT_IMPORT_STRING_DELIM", m_TextStringDelimiter);
  // Unlike the categories, empty names stay in the list, so entry i still belongs to key number i.
  // The precisions and types below keep their positions in the same way.
  for (size_t i = 0, n = keys.Count("TXT_IMPORT_NUMFIELDNAMES"); i < n; ++i)
    m_TextFieldNames.push_back(CString(keys.Text("TXT_IMPORT_FIELDNAME" + std::to_string(i))));
  for (size_t i = 0, n = keys.Count("TXT_IMPORT_NUMPRECS"); i < n; ++i)
    m_TextFieldPrecisions.push_back(keys.Integer("TXT_IMPORT_PREC" + std::to_string(i), 2));
  for (size_t i = 0, n = keys.Count("TXT_IMPORT_NUMDATATYPES"); i < n; ++i)
    m_TextFieldTypes.push_back(keys.Integer("TXT_IMPORT_FIELDDATATYPE" + std::to_string(i), 12));
  m_ExportDataVersion = keys.Integer("EXPORT_DATAVERSION", m_ExportDataVersion);
  const CString stored(keys.Text("SQL_STATEMENT"));
  m_SqlStatement = UnescapeSqlStatement(stored);
  // The exact bytes, while the escaped form still matches them (another
  // program may have changed SQL_STATEMENT alone).
  std::string bytes;
  // Hex 413B decodes to "A;", which escapes to the bytes 41 C4. If SQL_STATEMENT holds exactly
  // these, the decoded bytes win; if it was edited, they differ and the unescaped text stays.
  if (keys.Has("SQL_STATEMENT_HEX") && FromHex(keys.Text("SQL_STATEMENT_HEX"), bytes) &&
      EscapeSqlStatement(CString(bytes)) == stored)
    m_SqlStatement = CString(bytes);
}

bool CGlobalInfo::WriteDefinition(LPCTSTR path) {
  if (!path) return false;
  // Set before anything is written, so the path stays recorded even when the save fails.
  m_CurrentDefinitionPath = path;
  if (!*path) return false;
  // The keys go into a private copy beside the file, which then replaces
  // it in one rename: the file holds the old or the new definition.
  const std::string native = NativePathFromAnsi(path);
  // The temporary file lies in the same folder, and so on the same file system, which a rename
  // needs in order to replace the target in one step.
  std::string temp = native + ".~def-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  std::string old;
  bool ok = true;
  {
    // The old content is copied first because WriteKeys sets only the keys of the current mode;
    // the other section would otherwise be lost. If there is no file yet, the copy starts empty.
    FILE* in = fopen(native.c_str(), "rb");
    if (in) {
      char chunk[65536];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) old.append(chunk, n);
      fclose(in);
    }
  }
  ok = (old.empty() || write(fd, old.data(), old.size()) == static_cast<ssize_t>(old.size())) && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even after a failed
  // write. The profile functions then open the file again by name.
  ok = close(fd) == 0 && ok;
  const std::string tempAnsi = AnsiPathFromNative(temp);
  if (ok) ok = WriteKeys(*this, tempAnsi.c_str());
  if (ok) ok = ::MoveFileExA(tempAnsi.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  // After a failure only the temporary copy is removed; the definition at `path` keeps its old
  // content.
  if (!ok) ::DeleteFileA(tempAnsi.c_str());
  return ok;
}

bool CGlobalInfo::OpenDefinitionFile() {
  CString chosen;
  if (!ChooseDefinitionFile(true, chosen)) return false;
  ReadDefinition(chosen);
  // When the path is too long the new definition has already been loaded, but it is neither marked
  // as selected nor added to the recent list.
  if (!ApplyPathMapper(m_DataSource)) {
    KelmoraMessageBox("Der Pfad der Datenquelle ist zu lang.");
    return false;
  }
  m_SelectedDefinitionFile = chosen;
  AddToRecentList(ImportMode() ? ImportList() : ExportList(), chosen);
  return true;
}

bool CGlobalInfo::SaveDefinitionFileAs() {
  CString chosen;
  if (!ChooseDefinitionFile(false, chosen)) return false;
  if (!WriteDefinition(chosen)) {
    KelmoraMessageBox(CString("Die Datei ") + chosen + " konnte nicht geschrieben werden.");
    return false;
  }
  m_SelectedDefinitionFile = chosen;
  // The context can suppress the recent list for saving; opening a file adds to it in any case.
  if (!(CallContext().m_Flags & kNoRecentList)) AddToRecentList(ImportMode() ? ImportList() : ExportList(), chosen);
  return true;
}

bool CGlobalInfo::ReadExportColumns(std::vector<CString>& names, std::vector<CString>& captions,
                                    std::vector<int>& types) {
  // A missing exchange file gives false and leaves the three lists unchanged, while a file that
  // exists but cannot be opened throws a CFileException. A file that ends too early gives false
  // with empty lists.
  if (!FileExists(m_ExchangeFilePath)) return false;
  names.clear();
  captions.clear();
  types.clear();
  CFile file;
  CFileException error;
  if (!file.Open(m_ExchangeFilePath, CFile::modeRead | CFile::shareDenyWrite, &error)) throw error;
  // Reads a little-endian number of 2 or 4 bytes, starting at the highest: 34 12 gives 0x1234.
  // Two-byte values are sign-extended, so FF FF becomes -1 and is rejected as a column count.
  auto readInt = [&](int bytes, int32_t& value) {
    unsigned char data[4] = {};
    if (file.Read(data, static_cast<UINT>(bytes)) != static_cast<UINT>(bytes)) return false;
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | data[i];
    value = bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    return true;
  };
  int32_t records = 0, columns = 0;
  bool ok = readInt(4, records) && readInt(2, columns) && columns >= 0;
  for (int32_t i = 0; ok && i < columns; ++i) {
    CString name, caption;
    int32_t type = 0, width = 0;
    // A column consists of name, caption, a 2-byte type and a 4-byte width, in this order. The
    // width is not returned but has to be read to reach the next column.
    ok = ReadLengthString(name, file) && ReadLengthString(caption, file) && readInt(2, type) && readInt(4, width);
    if (!ok) break;
    // The three lists grow together and only after a complete record, so equal indexes describe
    // the same column.
    names.push_back(name);
    captions.push_back(caption);
    types.push_back(type);
  }
  file.Close();
  if (!ok) {
    names.clear();
    captions.clear();
    types.clear();
  }
  return ok;
}

// A database that is not open counts as success. Exceptions become false, which lets the
// destructor call this.
bool CGlobalInfo::CloseDatabase() {
  try {
    if (m_Database.IsOpen()) m_Database.Close();
    return true;
  } catch (...) {
    return false;
  }
}
