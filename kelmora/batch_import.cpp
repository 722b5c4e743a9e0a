// The batch run: file collection, the imports through ODBC_IMPORT_VRL, the
// reader of their import exchange files, and the batch exchange file.
#include "kelmora/batch_import.h"

#include <fcntl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "kelmora/special_db.h"
#include "kelmora/target_files.h"
#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc_file.h"

namespace kelmora {

namespace {

// Joins the records of target files with those of matching source files and writes the rows to one
// exchange file. RunBatch lists both folders, lets ImportedFile import a file and hand out its
// records, and sends the rows through BatchOutput. The head goes out with the first target that
// imports, with types and row count as zeros that are patched later. The path held here is state
// shared by the whole process: Import sets it and CurrentFileMapper hands it to the importer, so
// imports must run one after another.
CString& CurrentFile() {
  static CString path;
  return path;
}

// The first match wins when a name occurs twice; RunBatch takes -1 as "no such column".
int IndexNoCase(const std::vector<CString>& list, const CString& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].CompareNoCase(text) == 0) return static_cast<int>(i);
  return -1;
}

// The files of a data folder: no folders, no definition or settings files,
// and no path the path mapper's buffer cannot hold whole.
void CollectFile(void* context, LPCTSTR path) {
  if (IsDirectory(path) || ContainsNoCase(path, ".imp") || ContainsNoCase(path, ".ini")) return;
  // A path of 259 characters still fits with its terminating zero; CurrentFileMapper applies the
  // same limit.
  if (std::strlen(path) >= MAX_PATH) return;
  // The context is the vector whose address CollectFiles passes, and the cast has to match that
  // type.
  static_cast<std::vector<CString>*>(context)->push_back(path);
}

std::vector<CString> CollectFiles(const CString& folder) {
  std::vector<CString> files;
  CString scanned = folder;
  ForEachFolderFile(scanned, {CString("*.*")}, false, false, &files, CollectFile, nullptr);
  return files;
}

// A name in brackets; false for one that brackets cannot hold.
bool Bracketed(const CString& name, CString& out) {
  // A closing bracket inside the name would end the quoted identifier early. Statement answers a
  // refusal with an empty text, on which RunBatch skips the file.
  if (name.IsEmpty() || name.Find(']') >= 0) return false;
  out = "[" + name + "]";
  return true;
}

// An import exchange file that ODBC_IMPORT_VRL wrote into a temporary
// file: its head, then its records one at a time. The temporary file is
// deleted and a link of the import released with the object.
class ImportedFile {
 public:
  ImportedFile() = default;
  ImportedFile(const ImportedFile&) = delete;
  ImportedFile& operator=(const ImportedFile&) = delete;
  ~ImportedFile() {
    // The file is closed before it is deleted, since Windows refuses to delete one that is open
    // without delete sharing. Abort closes without throwing, which matters in a destructor.
    if (file_.IsOpen()) file_.Abort();
    if (!path_.IsEmpty()) ::DeleteFileA(path_);
  }

  // Imports `file` with `definition` and reads the head; false when the
  // import failed or wrote a damaged file.
  bool Import(const CString& definition, const CString& file, const CString& statement, const CString& documentFolder) {
    char temp[MAX_PATH] = {};
    if (!CreateTempFileName(temp, "tmp")) return false;
    // Kept as soon as the temporary file exists, so that the destructor deletes it on the failure
    // returns below as well.
    path_ = temp;
    CurrentFile() = file;
    if (!ODBC_IMPORT_VRL(definition, temp, documentFolder, CurrentFileMapper, statement, 0, 0, nullptr, nullptr,
                         nullptr))
      return false;
    CFileException error;
    if (!file_.Open(path_, CFile::modeRead | CFile::shareDenyWrite, &error)) return false;
    int32_t largest = 0, flags = 0, mysql = 0, columns = 0, categories = 0;
    // The fields must be read in exactly this order; largest and flags are read just to get past
    // them.
    if (!Int(4, records_) || !Int(4, link_) || !Int(4, largest) || !Int(4, flags) || !Int(2, mysql)) return false;
    // Comes before the checks that follow, so a link is released even when the rest of the head
    // turns out to be damaged.
    ReleaseLink(mysql != 0);
    // Int extends the sign, so a stored column count of FF FF arrives as -1 and is refused here.
    if (!ReadLengthString(source_, file_) || !ReadLengthString(table_, file_) || !ReadLengthString(ident_, file_) ||
        !Int(2, columns) || !Int(2, categories) || !Int(2, importType_) || columns < 0 || records_ < 0)
      return false;
    for (int32_t i = 0; i < columns; ++i) {
      CString name;
      int32_t type = 0, precision = 0;
      if (!ReadLengthString(name, file_) || !Int(2, type) || !Int(2, precision)) return false;
      names_.push_back(name);
      types_.push_back(type);
      precisions_.push_back(precision);
    }
    // Each record holds at least a length per value.
    const size_t perRecord = names_.size() + (importType_ == 3 ? 1 : 0);
    // Limits the record count to what the remaining bytes can hold. Three columns in an import of
    // type 3 need at least 16 bytes per record, so with 100 bytes left a count above 6 is refused.
    const ULONGLONG rest = file_.GetLength() - file_.GetPosition();
    // Records without values take up no bytes; this case also keeps the division below from
    // dividing by zero.
    if (perRecord == 0) records_ = 0;
    else if (static_cast<ULONGLONG>(records_) > rest / (4 * perRecord)) return false;
    return true;
  }
  // The next record's values; false when the file is damaged.
  bool Next(std::vector<CString>& values) {
    // Values share their index with names_, types_ and precisions_. After a failure the vector may
    // hold a mix of old and new values.
    values.resize(names_.size());
    for (CString& value : values)
      if (!ReadLengthString(value, file_)) return false;
    CString ident;
    // Records of type 3 end with one more text. It is read and dropped so that the next call
    // starts at the next record.
    return importType_ != 3 || ReadLengthString(ident, file_);
  }

  int32_t records_ = 0;
  int32_t importType_ = 0;
  CString source_, table_, ident_;
  std::vector<CString> names_;
  std::vector<int32_t> types_, precisions_;

 private:
  // Reads a little-endian number of 2 or 4 bytes. The bytes FE FF become FFFE and, through the
  // 16-bit cast, -2. A short read returns false.
  bool Int(int bytes, int32_t& value) {
    unsigned char data[4] = {};
    if (file_.Read(data, static_cast<UINT>(bytes)) != static_cast<UINT>(bytes)) return false;
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | data[i];
    value = bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
    return true;
  }
  // A link that an import of type 3 handed out is of no use here.
  void ReleaseLink(bool mysql) {
    if (!link_) return;
    if (mysql) {
      CPentavelLibrary& library = PentavelLibrary();
      // A MySQL link is given back to the library that manages it; other links are taken over by
      // TakeLink and closed here.
      if (library.Load()) library.MySQLDeleteCon(link_);
    } else if (auto connection = TakeLink(link_)) {
      // An error on closing is swallowed, because the imported data can still be read without the
      // connection.
      try {
        connection->Close();
      } catch (...) {
      }
    }
  }

  CString path_;
  CFile file_;
  int32_t link_ = 0;
};

// The batch exchange file, written beside its path through the
// replaceable file calls and renamed into place by Finish.
class BatchOutput {
 public:
  // Removes the unfinished file when RunBatch returns early, for example on a stop. After Finish
  // the descriptor is -1 and nothing happens.
  ~BatchOutput() { Abort(); }
  bool Begin(const CString& path) {
    target_ = NativePathFromAnsi(path.str());
    // Lies in the same folder as the target, so that the rename does not have to cross file
    // systems.
    beside_ = target_ + ".~batch";
    fd_ = TargetFiles()->Open(beside_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd_ >= 0;
  }
  // Writes the low byte first: 258 in two bytes becomes 02 01. The unsigned cast keeps the shift
  // well defined for negative numbers.
  void Int(int32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) buffer_.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    // Checked after the whole number is appended, so a flush cannot split one. Patch relies on
    // this, as it treats its bytes as either entirely buffered or entirely written.
    if (buffer_.size() >= (1u << 16)) Flush();
  }
  void Text(const CString& text) {
    // The length precedes the characters and no zero follows: "AB" is stored as 02 00 00 00 41 42.
    Int(text.GetLength(), 4);
    buffer_.append(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (buffer_.size() >= (1u << 16)) Flush();
  }
  uint64_t Position() const { return flushed_ + buffer_.size(); }
  // Overwrites `bytes` little-endian bytes at an earlier position.
  void Patch(uint64_t at, int32_t v, int bytes) {
    char data[4];
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    // With 70,000 bytes flushed, position 70,010 is byte 10 of the buffer, while position 0 has to
    // be rewritten in the file.
    if (at >= flushed_) {
      std::memcpy(&buffer_[static_cast<size_t>(at - flushed_)], data, static_cast<size_t>(bytes));
    } else if (ok_) {
      ok_ = TargetFiles()->WriteAt(fd_, static_cast<off_t>(at), data, static_cast<size_t>(bytes));
    }
  }
  bool Finish() {
    Flush();
    TTargetFiles& files = *TargetFiles();
    // The contents are synced before the rename, so the final name does not appear ahead of its
    // data.
    bool ok = ok_ && files.Sync(fd_);
    // Close stands first so that the descriptor is closed even if an earlier step failed.
    ok = files.Close(fd_) && ok;
    fd_ = -1;
    ok = ok && files.Rename(beside_.c_str(), target_.c_str());
    if (!ok) files.Remove(beside_.c_str());
    return ok;
  }
  void Abort() {
    if (fd_ < 0) return;
    TargetFiles()->Close(fd_);
    fd_ = -1;
    TargetFiles()->Remove(beside_.c_str());
  }

 private:
  void Flush() {
    if (ok_ && !buffer_.empty()) ok_ = TargetFiles()->Write(fd_, buffer_.data(), buffer_.size());
    // Counted even after a failed write, so that positions stay consistent. The failure remains in
    // ok_ and is reported by Finish.
    flushed_ += buffer_.size();
    buffer_.clear();
  }

  std::string target_, beside_, buffer_;
  int fd_ = -1;
  uint64_t flushed_ = 0;
  bool ok_ = true;
};

// The descriptors' type fields, rewritten once, when the first source file
// is merged.
struct OutputHead {
  bool written = false;
  bool typed = false;
  // Holds one position per batch field, in the order of m_Fields; the precision follows two bytes
  // after the type.
  std::vector<uint64_t> typePositions;
};

void WriteHead(BatchOutput& out, OutputHead& head, const ImportedFile& target, const std::vector<CBatchField>& fields) {
  // Placeholder for the row count, which RunBatch patches at position 0 once the rows are written.
  out.Int(0, 4);
  out.Int(0, 4);
  out.Int(0, 2);
  out.Text(target.source_);
  out.Text(target.table_);
  out.Text(target.ident_);
  out.Int(static_cast<int32_t>(fields.size()), 2);
  out.Int(0, 2);
  out.Text(CString());
  // The rows of the batch hold one text per field and lack the extra text that Next reads for type
  // 3, so that type is written as 2.
  out.Int(target.importType_ == 3 ? 2 : target.importType_, 2);
  for (const CBatchField& field : fields) {
    out.Text(field.m_Name);
    head.typePositions.push_back(out.Position());
    out.Int(0, 2);
    out.Int(0, 2);
  }
  head.written = true;
}

// For the file name kunden.dbf, the field Nr and the id 17 this gives SELECT * FROM [kunden.dbf]
// WHERE [Nr]='17'. An empty result means that a name could not be used.
CString Statement(const CString& file, const CString* idField, long id) {
  CString name, table, field;
  if (!GetFileNameOfPath(file, name) || !Bracketed(name, table)) return CString();
  if (!idField) return "SELECT * FROM " + table;
  if (!Bracketed(*idField, field)) return CString();
  CString where;
  where.Format(" WHERE %s='%ld'", field.GetString(), id);
  return "SELECT * FROM " + table + where;
}

}  // namespace

void CurrentFileMapper(char* path) {
  const CString& file = CurrentFile();
  if (!path || file.GetLength() >= MAX_PATH) return;
  // The extra byte copies the terminating zero. The buffer must hold MAX_PATH characters; a longer
  // path leaves it unchanged.
  std::memcpy(path, file.GetString(), static_cast<size_t>(file.GetLength()) + 1);
}

// Without underscores the full names must be equal, extension included. With them, the part before
// the last dot is compared as a prefix: Foto.jpg matches foto.dbf, foto2.dbf and foto_2.dbf, but
// not fotos.dbf.
bool BatchNameMatches(const CString& idValue, const CString& fileName, bool underscores) {
  CString id = idValue, name = fileName;
  id.Trim();
  name.Trim();
  if (!underscores) return name.CompareNoCase(id) == 0;
  auto stem = [](CString text) {
    text.MakeLower();
    const int dot = text.ReverseFind('.');
    return dot >= 0 ? text.Left(dot) : text;
  };
  const CString a = stem(id), b = stem(name);
  if (b.GetLength() < a.GetLength() || b.Left(a.GetLength()) != a) return false;
  if (b.GetLength() == a.GetLength()) return true;
  // isdigit is undefined for negative values, which a plain char can yield for umlauts.
  const unsigned char next = static_cast<unsigned char>(b[a.GetLength()]);
  return std::isdigit(next) || next == '_';
}

BatchResult RunBatch(const CBatchSettings& settings, const CString& outputPath, const CString& documentFolder,
                     CBatchProgress& progress) {
  if (!FileExists(settings.m_SourceDefinition) || !FileExists(settings.m_TargetDefinition) ||
      !IsDirectory(settings.m_SourceFolder) || !IsDirectory(settings.m_TargetFolder))
    return BatchResult::kNotStarted;
  // Both folders are listed before Begin creates the temporary output, so that file cannot turn up
  // among the inputs.
  const std::vector<CString> targets = CollectFiles(settings.m_TargetFolder);
  const std::vector<CString> sources = CollectFiles(settings.m_SourceFolder);
  const std::vector<CBatchField>& fields = settings.m_Fields;

  BatchOutput out;
  auto failed = [&] {
    out.Abort();
    KelmoraMessageBox("Die Ausgabedatei \"" + outputPath + "\" konnte nicht geschrieben werden.");
    return BatchResult::kFailed;
  };
  if (!out.Begin(outputPath)) return failed();
  OutputHead head;
  int32_t written = 0;
  for (const CString& t : targets) {
    if (progress.Stopped()) return BatchResult::kStopped;
    ImportedFile target;
    const CString targetStatement = Statement(t, nullptr, 0);
    // A file that cannot be imported is passed over and the batch goes on; the same holds for
    // source files below.
    if (targetStatement.IsEmpty() ||
        !target.Import(settings.m_TargetDefinition, t, targetStatement, documentFolder))
      continue;
    if (!head.written) WriteHead(out, head, target, fields);
    progress.SetRange(target.records_);
    std::vector<CString> values;
    for (int32_t r = 0; r < target.records_; ++r) {
      progress.SetPosition(r);
      if (progress.Stopped()) return BatchResult::kStopped;
      // A damaged record ends this target, but the rows already written for it stay in the output.
      if (!target.Next(values)) break;
      CString idValue;
      // Stops at the first column of that name with a value; if it is blank, a later column of the
      // same name is tried.
      for (size_t c = 0; c < target.names_.size() && idValue.IsEmpty(); ++c)
        if (target.names_[c].CompareNoCase(settings.m_TargetIdField) == 0) {
          idValue = values[c];
          idValue.Trim();
        }
      if (idValue.IsEmpty()) continue;
      for (const CString& s : sources) {
        CString sourceName;
        GetFileNameOfPath(s, sourceName);
        if (!settings.m_ByIds && !BatchNameMatches(idValue, sourceName, settings.m_Underscores)) continue;
        // The number is parsed before it goes into the query, so "0042" searches for '42', and a
        // text without leading digits searches for '0'.
        const CString statement = settings.m_ByIds
                                      ? Statement(s, &settings.m_SourceIdField, std::strtol(idValue, nullptr, 10))
                                      : Statement(s, nullptr, 0);
        ImportedFile source;
        if (statement.IsEmpty() || !source.Import(settings.m_SourceDefinition, s, statement, documentFolder)) continue;
        std::vector<int> inTarget, inSource;
        // Looked up once per source file, so the record loop below works with indexes alone.
        for (const CBatchField& f : fields) {
          inTarget.push_back(IndexNoCase(target.names_, f.m_Name));
          inSource.push_back(IndexNoCase(source.names_, f.m_Name));
        }
        // The first source file that imports settles the types for the whole output. A target
        // column goes before a source column, and a field found in neither takes its configured
        // type and precision 0.
        if (!head.typed) {
          for (size_t f = 0; f < fields.size(); ++f) {
            const int a = inTarget[f], b = inSource[f];
            const int32_t type = a >= 0 ? target.types_[static_cast<size_t>(a)]
                                 : b >= 0 ? source.types_[static_cast<size_t>(b)]
                                          : fields[f].m_Type;
            const int32_t precision = a >= 0 ? target.precisions_[static_cast<size_t>(a)]
                                      : b >= 0 ? source.precisions_[static_cast<size_t>(b)]
                                               : 0;
            out.Patch(head.typePositions[f], type, 2);
            out.Patch(head.typePositions[f] + 2, precision, 2);
          }
          head.typed = true;
        }
        std::vector<CString> sourceValues;
        for (int32_t k = 0; k < source.records_; ++k) {
          if (!source.Next(sourceValues)) break;
          for (size_t f = 0; f < fields.size(); ++f) {
            // Same precedence as for the types: if both files have the field, the target's value
            // is repeated in each row of the source, and m_Content fills a field that neither has.
            const int a = inTarget[f], b = inSource[f];
            out.Text(a >= 0 ? values[static_cast<size_t>(a)]
                     : b >= 0 ? sourceValues[static_cast<size_t>(b)]
                              : fields[f].m_Content);
          }
          ++written;
        }
      }
    }
  }
  // If no target could be imported, the file still needs four bytes for the count that the next
  // line patches.
  if (!head.written) out.Int(0, 4);
  out.Patch(0, written, 4);
  if (!out.Finish()) return failed();
  return BatchResult::kDone;
}

}  // namespace kelmora
