// The export engine: the records of the export exchange file into a table
// of an ODBC data source or into a delimited text file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/export_exchange_reader.h"
#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/row_operations.h"
#include "kelmora/seams.h"
#include "kelmora/target_files.h"
#include "kelmora/utilities.h"
#include "platform/mfc/mfc_file.h"

namespace kelmora {

// Moves the records of the exchange file into a delimited text file or a database table. RunExport
// picks the way: ExportToText sends lines through TextTarget, while ExportToTable drops and
// recreates the table and inserts row by row. Both read through ExchangeReader and pick their
// columns with UsedColumns, which also writes each match back into the shared m_FieldConnections.
// Errors below RunExport mostly travel as exceptions; on the way up the destructors of TextTarget
// and Undo take back unfinished work, and RunExport shows the message.
int TTargetFiles::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
// A write may take fewer bytes than asked, so the loop goes on from where the last one stopped.
// False can therefore leave part of the data in the file.
bool TTargetFiles::Write(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool TTargetFiles::WriteAt(int fd, off_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, offset);
    if (n < 0) return false;
    p += n;
    offset += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
bool TTargetFiles::Sync(int fd) { return ::fsync(fd) == 0; }
bool TTargetFiles::Close(int fd) { return ::close(fd) == 0; }
bool TTargetFiles::Rename(const char* from, const char* to) { return ::rename(from, to) == 0; }
bool TTargetFiles::Truncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0; }
void TTargetFiles::Remove(const char* path) { ::unlink(path); }

// Returns a reference to the pointer, so assigning to it replaces the file operations for later
// calls. The pointer does not own its object: whoever installs another one must keep it alive
// while exports run.
TTargetFiles*& TargetFiles() {
  static TTargetFiles real;
  static TTargetFiles* installed = &real;
  return installed;
}

namespace {

// Holds the same six types that ExportToTable gives the word "text" (1, 12, -1) or "date" (9, 10,
// 11); the two places must agree.
bool IsQuotedType(int type) { return type == 1 || type == 12 || type == -1 || type == 9 || type == 10 || type == 11; }

struct UsedColumn {
  int source;
  CString name;
  int type;
  int width;
};

// Pairs the chosen fields with the columns of the file by name, ignoring case, and keeps the order
// of m_FieldConnections, which becomes the column order of the target. A field the file does not
// hold gets index -1 and is left out.
std::vector<UsedColumn> UsedColumns(CGlobalInfo& g, const ExchangeReader& reader) {
  std::vector<UsedColumn> used;
  const bool byCaption = (CallContext().m_Flags & kCaptionColumns) != 0;
  for (cConnectListInfo& connection : g.m_FieldConnections) {
    // An index from an earlier run may belong to another exchange file, so each one is found anew.
    connection.m_SourceIndex = -1;
    for (size_t i = 0; i < reader.names_.size(); ++i)
      if (reader.names_[i].CompareNoCase(connection.m_RealName) == 0) {
        connection.m_SourceIndex = static_cast<int32_t>(i);
        break;
      }
    if (connection.m_SourceIndex < 0) continue;
    const size_t i = static_cast<size_t>(connection.m_SourceIndex);
    // The width is raised to at least 255: 50 becomes 255, 400 stays 400.
    used.push_back({connection.m_SourceIndex, byCaption ? connection.m_Name : connection.m_RealName, reader.types_[i],
                    std::max(reader.widths_[i], 255)});
  }
  return used;
}

// A line break inside a value would end the text line early and split the record in two.
CString WithoutLineBreaks(CString text) {
  text.Remove('\r');
  text.Remove('\n');
  return text;
}

// One field of a text line: a quoted type inside the delimiter (a delimiter
// inside doubled); a value whose text holds the separator as its exchange
// value; the separator removed only where nothing else can keep it.
CString TextField(const CString& value, const CString& text, int type, char separator, const CString& delimiter) {
  CString field = WithoutLineBreaks(text);
  if (IsQuotedType(type) && !delimiter.IsEmpty()) {
    // Doubling must come before the outer delimiters are added, or those would be doubled too.
    // With the delimiter " the text a"b becomes "a""b".
    field.Replace(delimiter, delimiter + delimiter);
    return delimiter + field + delimiter;
  }
  if (separator && field.Find(separator) >= 0) {
    CString exchange = WithoutLineBreaks(value);
    // With a comma as separator, a number shown as 1,5 whose exchange value is 1.5 is written as
    // 1.5. A quoted type without a delimiter does not get this way out: a,b becomes ab.
    if (!IsQuotedType(type) && exchange.Find(separator) < 0) return exchange;
    field.Remove(separator);
  }
  return field;
}

// The text target: a new or replaced file is written beside the target and
// renamed over it once synced; an append is cut back to its old length
// when it fails.
class TextTarget {
 public:
  // Append mode needs an existing file; without one the call falls through to the new-file way.
  // The old length is noted before anything is written, as the destructor cuts back to it.
  bool Open(const CString& path, bool append) {
    TTargetFiles& files = *TargetFiles();
    path_ = path.str();
    struct stat info {};
    if (append && ::stat(path_.c_str(), &info) == 0) {
      fd_ = files.Open(path_.c_str(), O_RDWR, 0);
      if (fd_ < 0) return false;
      appending_ = true;
      oldLength_ = ::lseek(fd_, 0, SEEK_END);
      if (oldLength_ < 0) return false;
      char last = '\n';
      if (oldLength_ > 0 && ::pread(fd_, &last, 1, oldLength_ - 1) != 1) return false;
      // An old file ending in "c" needs a break before the first new record; one that is empty or
      // ends in CR or LF does not.
      needsBreak_ = oldLength_ > 0 && last != '\n' && last != '\r';
      return true;
    }
    temp_ = path_ + ".~export";
    fd_ = files.Open(temp_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    return fd_ >= 0;
  }
  // Collects bytes and writes them out once 65536 or more are held, so an error may surface some
  // records later or only in Commit.
  void Write(const std::string& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= 1 << 16) Flush();
  }
  // Must be the last call on a target: without it the destructor discards the output. The order is
  // flush, sync, close, rename, so the old file is replaced only by a fully written one.
  void Commit() {
    Flush();
    TTargetFiles& files = *TargetFiles();
    if (!files.Sync(fd_)) Fail();
    const int fd = fd_;
    // Cleared before the close, so that the destructor cannot close the same descriptor a second
    // time if the close fails.
    fd_ = -1;
    // An appended file is complete once synced; a new one only once renamed.
    if (!files.Close(fd) && !appending_) Fail();
    if (!appending_ && !files.Rename(temp_.c_str(), path_.c_str())) Fail();
    done_ = true;
  }
  // Runs the undo for each way out without a finished Commit, including exceptions. An append is
  // truncated to its old length, while a new file loses only its temporary copy and the old target
  // stays as it was.
  ~TextTarget() {
    if (done_) return;
    TTargetFiles& files = *TargetFiles();
    if (appending_ && fd_ >= 0) {
      files.Truncate(fd_, oldLength_);
      files.Sync(fd_);
    }
    if (fd_ >= 0) files.Close(fd_);
    if (!appending_ && !temp_.empty()) files.Remove(temp_.c_str());
  }
  bool appending_ = false;
  bool needsBreak_ = false;

 private:
  void Flush() {
    if (!buffer_.empty() && !TargetFiles()->Write(fd_, buffer_.data(), buffer_.size())) Fail();
    buffer_.clear();
  }
  [[noreturn]] void Fail() {
    AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Die Ausgabedatei " + path_ + " konnte nicht geschrieben werden.").c_str());
  }
  std::string path_, temp_, buffer_;
  int fd_ = -1;
  off_t oldLength_ = 0;
  bool done_ = false;
};

// Asks for a path only when the folder of the present one cannot be found. Cancelling keeps the
// old path, and the export goes on with it.
void ChooseTarget(CGlobalInfo& g) {
  CString folder;
  if (GetFolderOfPath(g.m_DataSource, folder) && FileExists(folder)) return;
  CString extension;
  GetExtensionOfPath(g.m_DataSource, extension);
  const CString filter =
      "Ausgewähltes Datenformat:" + extension + "-Datei|*" + extension + "|Alle Dateien (*.*)|*.*||";
  // The dialog adds the dot itself: "xls" makes "daten.xls".
  const CString bare = extension.IsEmpty() ? CString() : extension.Mid(1);
  CFileDialog dialog(FALSE, bare.IsEmpty() ? nullptr : bare.GetString(), g.m_DataSource,
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT, filter, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) g.m_DataSource = dialog.GetPathName();
}

bool ExportToText(CGlobalInfo& g) {
  // Declared before the reader, so a damaged exchange file that makes the reader throw still
  // passes through the target's cleanup.
  TextTarget target;
  const bool append = g.m_AppendData && FileExists(g.m_DataSource);
  if (!target.Open(g.m_DataSource, append)) {
    KelmoraMessageBox(
        "Die Ausgabedatei konnte nicht geöffnet werden, evtl. wird diese exklusiv von einer anderen Anwendung "
        "benutzt!");
    return false;
  }
  ExchangeReader reader(g.m_ExchangeFilePath);
  const std::vector<UsedColumn> used = UsedColumns(g, reader);
  const int32_t type = g.m_TextSeparatorType;
  const char separator = type >= 0 && type <= 4 ? SeparatorOfType(type, g.m_TextUserSeparator) : '\0';
  const CString& delimiter = g.m_TextStringDelimiter;
  // An appended file gets no header, as it would land in the middle of the data.
  if (!target.appending_ && g.m_TextUseHeader) {
    std::string header;
    for (size_t i = 0; i < used.size(); ++i) {
      if (i && separator) header += separator;
      header += IsQuotedType(used[i].type) ? "\"" + used[i].name.str() + "\"" : used[i].name.str();
    }
    target.Write(header + "\r\n");
  }
  std::vector<CString> values, texts;
  for (int32_t record = 0; record < reader.records_; ++record) {
    reader.ReadRecord(values, texts);
    // The break is written before a record, not after it, so the file ends without one. The header
    // brings its own break, hence record 0 of a new file needs none.
    std::string line = record > 0 || target.needsBreak_ ? "\r\n" : "";
    for (size_t i = 0; i < used.size(); ++i) {
      if (i && separator) line += separator;
      const size_t s = static_cast<size_t>(used[i].source);
      line += TextField(values[s], texts[s], used[i].type, separator, delimiter).str();
    }
    target.Write(line);
  }
  target.Commit();
  return true;
}

// Reads the file head and builds all column definitions before touching the database, so an error
// in either leaves the old table in place. Rows that fail are counted and skipped; other errors
// end the export.
bool ExportToTable(CGlobalInfo& g) {
  CSpecialDB& db = g.m_Database;
  ExchangeReader reader(g.m_ExchangeFilePath);
  const std::vector<UsedColumn> used = UsedColumns(g, reader);
  CString columns;
  for (const UsedColumn& column : used) {
    CString definition;
    SqlColumnDefinition(db, column.name, column.type, column.width, definition);
    // A column without a definition would fail the CREATE after the DROP.
    if (definition.IsEmpty())
      AfxThrowDBException(AFX_SQL_ERROR_REFUSED,
                          ("Die Spalte " + column.name.str() + " hat keinen unterstützten Datentyp.").c_str());
    if (!columns.IsEmpty()) columns += ",";
    columns += definition;
  }
  // A closing bracket in the name is doubled so that it does not end the quoted name: a]b becomes
  // [a]]b].
  const CString table = db.QuoteName(CString("[" + [&] {
    std::string t;
    for (char c : g.m_TableName.str()) {
      t += c;
      if (c == ']') t += ']';
    }
    return t;
  }() + "]"));
  SQLUSMALLINT capable = SQL_TC_NONE;
  SQLGetInfo(db.m_hdbc, SQL_TXN_CAPABLE, &capable, sizeof(capable), nullptr);
  // SQL_TC_ALL is required because DROP and CREATE run in the same transaction as the inserts;
  // drivers with less may commit or refuse at such statements. The start value SQL_TC_NONE covers
  // a failed query.
  const bool transaction = capable == SQL_TC_ALL && db.BeginTrans();
  // Rolls back when an exception leaves the function, which undoes the DROP as well. Without a
  // transaction it does nothing.
  struct Undo {
    CSpecialDB& db;
    bool open;
    ~Undo() {
      if (open) db.Rollback();
    }
  } undo{db, transaction};
  // The DROP also fails when there is no such table yet, so a database error here is passed over
  // and CREATE decides.
  try {
    db.ExecuteSQL("DROP TABLE " + table);
  } catch (CDBException&) {
  }
  db.ExecuteSQL("CREATE TABLE " + table + " (" + columns + ")");
  std::vector<CString> values;
  int rejected = 0;
  CString firstError;
  // Per column its quoted name and type word, once; the INSERT is built
  // only when the row's pattern of markers differs from the last row's,
  // and its prepared handle is reused while the text stays the same.
  CString quotedTable, nameError;
  std::vector<CString> quotedColumns;
  std::vector<CString> words;
  try {
    quotedTable = QuoteTable(db, g.m_TableName);
    for (const UsedColumn& column : used) quotedColumns.push_back(QuoteColumn(db, column.name));
  } catch (CException& e) {
    // Every row fails with it, as each statement would.
    nameError = CString(e.GetErrorText()).Left(259);
  }
  for (const UsedColumn& column : used) {
    const int type = column.type;
    words.emplace_back(type == 9 || type == 10 || type == 11 ? "date"
                       : (type == 1 || type == 12 || type == -1) ? "text"
                                                                 : "");
  }
  // Per column: 0 left out (an empty value without a type word), 1 NULL, 2 a marker.
  std::string pattern(used.size(), '\0'), lastPattern;
  CString insert;
  for (int32_t record = 0; record < reader.records_; ++record) {
    // Stands outside the row's try block: a damaged file ends the whole export, since the start of
    // the next record would be unknown.
    reader.ReadValues(values);
    if (used.empty()) continue;
    if (!nameError.IsEmpty()) {
      if (!rejected) firstError = nameError;
      ++rejected;
      continue;
    }
    try {
      db.m_Parameters.clear();
      for (size_t i = 0; i < used.size(); ++i) {
        const CString& value = values[static_cast<size_t>(used[i].source)];
        if (words[i].IsEmpty() && value.IsEmpty()) {
          pattern[i] = 0;
          continue;
        }
        // For columns A, B and C with the values x, empty and 5, where B has no type word and the
        // others get markers, the pattern is 2, 0, 2 and the statement ends in (A,C) VALUES(?,?).
        pattern[i] = BindValue(db, words[i], value)[0] == '?' ? 2 : 1;
      }
      if (insert.IsEmpty() || pattern != lastPattern) {
        CString names, markers;
        for (size_t i = 0; i < used.size(); ++i) {
          if (!pattern[i]) continue;
          if (!names.IsEmpty()) {
            names += ",";
            markers += ",";
          }
          names += quotedColumns[i];
          markers += pattern[i] == 2 ? "?" : "NULL";
        }
        // The table was just made with these columns in this order: a row
        // with all of them needs no column list (the driver parses each
        // execution anew).
        const bool all = pattern.find('\0') == std::string::npos;
        insert = "INSERT INTO " + quotedTable + (all ? CString(" ") : " (" + names + ") ") + "VALUES(" + markers + ")";
        lastPattern = pattern;
      }
      // Set for this one statement only and reset on both ways out, so that a failed row does not
      // leave it on.
      db.m_bBindParameters = true;
      try {
        db.ExecutePrepared(insert);
      } catch (...) {
        db.m_bBindParameters = false;
        throw;
      }
      db.m_bBindParameters = false;
      // The next run closes the handle; the values stay bound until then.
    } catch (CException& e) {
      db.m_Parameters.clear();
      // Only the first message is kept for the closing box; later rows just raise the count.
      if (!rejected) firstError = CString(e.GetErrorText()).Left(259);
      ++rejected;
    } catch (...) {
      db.m_Parameters.clear();
      if (!rejected) firstError = "Unbekannter Fehler!";
      ++rejected;
    }
  }
  // The statement is closed before the values are cleared, as its parameters still refer to them.
  db.CloseStatement();
  db.m_Parameters.clear();
  if (transaction) {
    // Switched off first, because a failed commit is rolled back right below and the throw would
    // otherwise roll back a second time.
    undo.open = false;
    if (!db.CommitTrans()) {
      db.Rollback();
      AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Die Änderungen konnten nicht gespeichert werden.");
    }
  }
  // Rejected rows do not undo the others: the rest is already committed, and the result is still
  // true.
  if (rejected) {
    CString box;
    box.Format("%d von %d Datensätzen wurden nicht übernommen:\n\n", rejected, reader.records_);
    KelmoraMessageBox(box + firstError);
  }
  return true;
}

}  // namespace

bool RunExport() {
  CGlobalInfo& g = GlobalInfo();
  // A server has no target file to choose.
  if (!g.m_IsServer) ChooseTarget(g);
  try {
    // Catches the reader's file and damage errors as well as those of the database.
    return g.m_TextImportUse ? ExportToText(g) : ExportToTable(g);
  } catch (CException& e) {
    KelmoraMessageBox("SQL-Fehler: " + e.GetErrorText());
    return false;
  }
}

}  // namespace kelmora
