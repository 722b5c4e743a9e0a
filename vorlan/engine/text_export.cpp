// Writing a database back into the delimited text file it was imported
// from, as the import definition (".imp", section "ODBC_IMPORT") describes
// it. The file is replaced, never rewritten in place.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/profile.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/main_tree.h"

namespace {

// Checks whether an import definition allows its text file to be written back, and then produces
// that file from the database. WriteBackTextSource reads the definition, settles the source path
// and the format, and hands them to ExportText. ExportText walks the main tree's entries, builds
// rows in a buffer and passes it in large pieces to a replacing file, committed only after the
// last write succeeded. Cells lose separator and line break characters on the way, so that rows
// and columns keep their shape.
constexpr const char* kSection = "ODBC_IMPORT";
// The buffer the source path was read into; a longer one is refused.
constexpr size_t kMaxSourcePath = 260;
constexpr int kLinkedImportType = 3;
// Written in 1 MiB pieces.
constexpr size_t kChunk = 1 << 20;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // char can hold for letters beyond ASCII.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The file's own name (not a folder's) ends in one of the text endings.
bool HasTextEnding(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
  const std::string name = path.substr(start);
  // The name is cut off first, so "D:/a.csv/list" is judged by "list" and refused, while a file
  // called just ".txt" passes.
  if (name.size() < 4) return false;
  const std::string ending = name.substr(name.size() - 4);
  for (const char* wanted : {".txt", ".csv", ".tab", ".asc"})
    if (SameName(ending, wanted)) return true;
  return false;
}

std::string ReadText(const std::string& definition, const char* key, const char* fallback) {
  // The kernel call cuts a longer value to fit. The buffer is far larger than kMaxSourcePath, so a
  // path over that limit still shows its excess length to the caller.
  char buffer[4096];
  GetPrivateProfileStringA(kSection, key, fallback, buffer, sizeof buffer, definition.c_str());
  return buffer;
}

int ReadInt(const std::string& definition, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(kSection, key, fallback, definition.c_str()));
}

char SeparatorOf(int type, const std::string& user) {
  switch (type) {
    case 0:
      return '\t';
    case 1:
      return ';';
    case 2:
      return ',';
    case 3:
      return ' ';
    case 4:
      // Only the first character of the user's text counts, and an empty text falls back to the
      // semicolon.
      return user.empty() ? ';' : user[0];
    default:
      return ';';
  }
}

// Appends a cell's text without the separator, CR and LF: each would
// split the cell or its row when the file is read again.
void AppendClean(std::string& out, std::string_view text, char separator) {
  for (const char c : text)
    if (c != separator && c != '\r' && c != '\n') out += c;
}

void AppendQuoted(std::string& out, std::string_view text, char delimiter, char separator) {
  // A delimiter of '\0' means none, and the text is then written bare.
  if (delimiter != '\0') out += delimiter;
  AppendClean(out, text, separator);
  if (delimiter != '\0') out += delimiter;
}

bool IsQuotedType(int type) {
  return type == kDataTypeText || type == kDataTypeDateTime || type == kDataTypeDate ||
         type == kDataTypeTime;
}

}  // namespace

// Returns false at the first condition that fails, before the file is touched. With checkOnly it
// returns true once the tests pass and writes nothing; otherwise the result is that of ExportText.
bool TDBManager::WriteBackTextSource(const std::string& definition, std::string& source,
                                     bool checkOnly) {
  if (!FileExists(definition.c_str())) return false;
  if (ReadInt(definition, "TXT_IMPORT_USE", 0) == 0) return false;
  const std::string dataSource = ReadText(definition, "DATASOURCE", "");
  // Cutting an over-long path could name another file.
  if (dataSource.size() >= kMaxSourcePath) return false;
  // The caller's path stays in use when the definition names none. The new path is handed back
  // even if a later test fails.
  if (!dataSource.empty()) source = dataSource;

  TFileAttributes attributes;
  // The file must already exist as a regular file, so a missing source is never created here.
  if (source.empty() || !FileSystem().Attributes(source, attributes, true) || !attributes.exists ||
      !attributes.regular)
    return false;
  if (!HasTextEnding(source) || ReadInt(definition, "IMPORT_TYPE", 0) != kLinkedImportType)
    return false;

  const bool headerOff = ReadInt(definition, "TXT_IMPORT_USECOLUMNS", 1) != 0;
  const std::string userSeparator = ReadText(definition, "TXT_IMPORT_USER_SEP", ";");
  // The default 59 matches no case in SeparatorOf, so a definition without this key gets the
  // semicolon.
  const char separator = SeparatorOf(ReadInt(definition, "TXT_IMPORT_SEPTYPE", 59), userSeparator);
  const std::string delimiter = ReadText(definition, "TXT_IMPORT_STRING_DELIM", "");
  if (checkOnly) return true;
  return ExportText(source, headerOff, delimiter.empty() ? '\0' : delimiter[0], separator);
}

// Returns true only when Commit succeeds. Failed writes and exceptions of any kind end in false,
// so callers need no handler of their own.
bool TDBManager::ExportText(const std::string& target, bool headerOff, char delimiter,
                            char separator) {
  try {
    TReplacingFile file;
    if (!file.Begin(target, "", 0600)) return false;
    dbengine::TMainTree tree(*this);
    const int depth = tree.Depth();
    const bool withCategories = HasCategories();
    // A number whose decimal separator is the separator keeps its stored
    // ".", which the import reads back unchanged.
    const bool numbersStored = dbengine::EngineEnvironment().GetDecimalSeparator() == separator;
    std::string out;
    // The buffer is emptied only after a whole row, so it can pass kChunk by the length of one;
    // the extra 4096 bytes usually spare a reallocation.
    out.reserve(kChunk + 4096);
    std::string display;
    std::vector<const char*> path;
    bool first = true;
    for (const TDBCategoryData* entry : tree.Entries()) {
      if (first && !headerOff) {
        for (int i = 0; i < GetFieldCount(); ++i) {
          if (i > 0) out += separator;
          AppendClean(out, GetField(i)->name, separator);
        }
        if (withCategories) {
          out += separator;
          // One column for each possible path level: a depth of 2 gives CATEGORY_1 to CATEGORY_3,
          // matching the cells that the row loop writes below.
          for (int n = 1; n <= depth + 1; ++n) {
            out += "CATEGORY_" + std::to_string(n);
            out += separator;
          }
          out += "QUORVANT_ID";
          out += separator;
          out += "QUORVANT_INFO";
        }
        out += "\r\n";
      }
      // The line break goes before each row but the first, so the file ends without one. The
      // header brings its own.
      if (!first) out += "\r\n";
      first = false;
      const TDBRecordData* record = GetRecord(entry->recordId);
      for (int i = 0; i < GetFieldCount(); ++i) {
        const TDBFieldInfo* field = GetField(i);
        if (i > 0) out += separator;
        // The identity column shows the entry's current id, whatever value the record stores for
        // it.
        if (SameName(field->name, identityColumn)) {
          out += std::to_string(entry->entryId);
          continue;
        }
        const std::string* stored = dbengine::TMainTree::Value(record, field);
        // A named empty string lets value refer to either operand without copying the stored text
        // for each cell.
        static const std::string kEmpty;
        const std::string& value = stored != nullptr ? *stored : kEmpty;
        const int type = field->type.dataType;
        if (IsQuotedType(type)) {
          AppendQuoted(out, value, delimiter, separator);
        } else if (type == kDataTypeNumber && numbersStored) {
          AppendClean(out, value, separator);
        } else {
          TDataTypeInfo::CreateDisplayString(field, value.c_str(), display, false, false, this);
          AppendClean(out, display, separator);
        }
      }
      if (withCategories) {
        out += separator;
        tree.PathTexts(entry, path);
        // Writes depth + 1 cells whatever the path's length, so the id stays in the same column.
        // With a depth of 2, no delimiter and a path of just A, the row gets "A;;;" before the id.
        for (int n = 0; n <= depth; ++n) {
          if (n < static_cast<int>(path.size())) AppendQuoted(out, path[n], delimiter, separator);
          out += separator;
        }
        int expanded = 0;
        if (entry->isCategory != 0) {
          const TDBCategoryInfo* category = GetCategoryInfo(entry->categoryId);
          expanded = category != nullptr ? category->expanded : 0;
        }
        // Packs path length, expanded value and kind into one number: a category with a path of 2
        // texts and expanded 1 gives 131072 + 256 + 34 = 131362. The 64-bit cast comes before the
        // multiplication.
        const int64_t info = static_cast<int64_t>(path.size()) * 65536 + expanded * 256 +
                             (33 + (entry->isCategory != 0 ? 1 : 0));
        out += std::to_string(entry->entryId);
        out += separator;
        out += std::to_string(info);
      }
      if (out.size() >= kChunk) {
        if (!file.Write(out.data(), out.size())) return false;
        out.clear();
      }
    }
    if (!out.empty() && !file.Write(out.data(), out.size())) return false;
    return file.Commit();
  } catch (...) {
    return false;
  }
}
