// Export to and import from the exchange library: the records travel
// through a temporary exchange file, which never outlives the call and is
// blanked before it is deleted.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/exchange_files.h"
#include "vorlan/interface/interface.h"

using namespace vorlan_interface;

namespace {

// Exporting measures every row first, writes the columns with the widths found and then the rows,
// and hands the finished file to ODBC_EXPORT_VRL. Importing lets ODBC_IMPORT_VRL fill a file, or
// takes one the caller has ready, reads it whole and gives it to a TImporter, whose Prepare must
// succeed before Run changes the database. A folder import writes found paths into such a file and
// then takes the ordinary import path. The tree position of a row travels as one packed number
// that TreeInfo builds and ImportRow takes apart, so the two must change together.
constexpr int kFlagTreeColumns = 0x800;

// The loader itself may be unset, which counts as not loaded. Callers still test the one function
// pointer they need before using it.
bool KelmoraLoads() {
  TDBExternalLibraries& libraries = ExternalLibraries();
  return libraries.LoadKelmora && libraries.LoadKelmora();
}

// A temporary exchange file of this process: made with a unique name
// (mode 0600), blanked and deleted when the object goes unless released.
class TExchangeFileName {
 public:
  // When no name can be made the path stays empty: Write then returns false and Remove does
  // nothing.
  explicit TExchangeFileName(const char* prefix) {
    char buffer[MAX_PATH] = {};
    if (CreateTempFileName(buffer, prefix)) path_ = buffer;
  }
  // With owned false the destructor leaves the file alone, which ImportFile needs for a caller's
  // file that has to survive a failed import.
  explicit TExchangeFileName(std::string path, bool owned)
      : path_(std::move(path)), owned_(owned) {}
  ~TExchangeFileName() { Remove(); }
  // Two copies would both delete the same file. Without a copy or move, ImportFile can only build
  // its object in place from the two branches of its conditional.
  TExchangeFileName(const TExchangeFileName&) = delete;
  TExchangeFileName& operator=(const TExchangeFileName&) = delete;

  const std::string& Path() const { return path_; }
  // Writes the file through write; false when it cannot be opened or a
  // write or the close fails.
  template <class Body>
  bool Write(Body&& write) {
    if (path_.empty()) return false;
    TFileEx file;
    if (!file.Open(path_.c_str(), FILEEX_WRITE | FILEEX_TRUNCATE)) return false;
    try {
      write(static_cast<TBaseFile&>(file));
      return file.Close();
    } catch (...) {
      // The exception ends here as false, so a caller has one failure to report. The half-written
      // file stays on disk until the object removes it.
      file.Close();
      return false;
    }
  }
  void Keep() { owned_ = false; }
  // Ownership is dropped after the first call, so the destructor does nothing after an early
  // Remove. On a file that is not owned the call has no effect.
  void Remove() {
    if (owned_ && !path_.empty()) SecureDeleteFile(path_.c_str());
    owned_ = false;
  }

 private:
  std::string path_;
  bool owned_ = true;
};

// The wait cursor for the object's lifetime; the previous one afterwards.
class TWaitCursor {
 public:
  // SetCursor returns the cursor it replaces, and the destructor puts that one back on every way
  // out, exceptions included.
  TWaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(previous_); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// What the writing pass needs of a row, found by the measuring pass so the
// rows' nodes are walked once.
struct TExportRow {
  // Null when the entry's record id finds no record; StoredValue then gives empty texts for its
  // fields.
  const TDBRecordData* record;
  int32_t entryId;
  int32_t info;
  // The texts of the main-view path from the top-level ancestor down to the
  // entry: ancestors in the shared pool from ancestorsAt, then ownText.
  uint32_t depth;
  // An index rather than a pointer, because the pool can move its elements while later rows are
  // still being measured.
  size_t ancestorsAt;
  // Only a view: the text belongs to the database, so titles must not change between the measuring
  // and the writing pass.
  std::string_view ownText;
};

// The display texts of the entries' ancestors. Rows come in tree order, so
// siblings share one stretch of the pool.
class TAncestorTexts {
 public:
  explicit TAncestorTexts(TDBManager& database)
      : database_(database), root_(&database.GetView(0)->root) {}
  // Where the texts of the ancestors of the node begin; their count is set.
  size_t Find(const TDBNode* node, uint32_t& count) {
    const TDBNode* parent = node != nullptr ? node->parent : nullptr;
    // Only the last parent is remembered. When the rows return to an earlier parent after a
    // subfolder, its path is stored a second time, which costs space but keeps older indexes
    // valid.
    if (parent != lastParent_ || pool_.empty()) {
      lastParent_ = parent;
      lastAt_ = pool_.size();
      // The climb meets the nearest ancestor first, and the reversal puts the top level in front.
      // For an entry under A > B the loop pushes B, A; the stretch then reads A, B with a count of
      // 2. The root is never part of a path.
      for (const TDBNode* up = parent; up != nullptr && up != root_; up = up->parent)
        pool_.push_back(database_.GetEntryText(up->entryId, false));
      std::reverse(pool_.begin() + static_cast<std::ptrdiff_t>(lastAt_), pool_.end());
      lastCount_ = static_cast<uint32_t>(pool_.size() - lastAt_);
    }
    count = node != nullptr && node != root_ ? lastCount_ : 0;
    return lastAt_;
  }
  std::string_view Text(size_t at) const { return pool_[at]; }

 private:
  TDBManager& database_;
  const TDBNode* root_;
  const TDBNode* lastParent_ = nullptr;
  size_t lastAt_ = 0;
  uint32_t lastCount_ = 0;
  std::vector<std::string_view> pool_;
};

// Returns a reference in every case, so a missing record, a negative position or a record with
// fewer values than the field's position must all fall back to one static empty string.
const std::string& StoredValue(const TDBRecordData* record, const TDBFieldInfo& field) {
  static const std::string empty;
  if (!record || field.valuePosition < 0 ||
      static_cast<size_t>(field.valuePosition) >= record->values.size())
    return empty;
  return record->values[static_cast<size_t>(field.valuePosition)];
}

// A number as the export writes it, without an allocation.
class TNumberText {
 public:
  explicit TNumberText(int64_t value) {
    // to_chars writes no terminating zero, so the length has to travel with the text. The longest
    // int64_t value takes 20 characters and fits the 24 of the buffer.
    length_ = static_cast<size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_);
  }
  const char* Data() const { return text_; }
  size_t Size() const { return length_; }

 private:
  char text_[24];
  size_t length_;
};

// Packs path length, expanded state and kind into one number: length times 65536, plus 256 if
// expanded, plus 33 for an entry or 34 for a category. An expanded category at depth 2 gives
// 131072 + 256 + 34 = 131362.
int32_t TreeInfo(TDBManager& database, const TDBCategoryData& entry, size_t pathLength) {
  int32_t info = static_cast<int32_t>(pathLength) * 65536;
  if (!entry.isCategory) return info + 33;
  TDBCategoryInfo* category = database.GetCategoryInfo(entry.categoryId);
  return info + (category && category->expanded ? 256 : 0) + 34;
}

// Returns 1 once the file has been handed to the library; each 0 goes with a code set here. The
// rows' texts are only referenced, not copied, until the file is written.
int ExportRows(TDBManager& database, const char* definition, const char* documentPath,
               PathMapperCallback mapper, int flags, int idCount, int* ids, int n, char** names,
               char** secondNames, ImportFieldCallback fieldCallback) {
  TDBNodeManagerItem* view = database.GetView(0);
  // The measuring pass reads node->level, so numbering and levels are brought up to date first.
  NumberTree(&view->root);
  view->root.UpdateLevels();

  std::vector<TDBCategoryData*> rows;
  // Given ids keep the caller's order and repeats, and negative or unknown ids drop out without an
  // error. Temporary entries are filtered only when the whole view is exported.
  if (idCount > 0 && ids) {
    for (int i = 0; i < idCount; ++i) {
      TDBCategoryData* entry = ids[i] >= 0 ? database.GetEntry(ids[i]) : nullptr;
      if (entry) rows.push_back(entry);
    }
  } else {
    database.CollectEntries(&view->root, rows, 3, true, false, nullptr, false);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](TDBCategoryData* entry) { return entry->temporary != 0; }),
               rows.end());
  }

  // Measuring pass: the deepest level, the longest text of each category
  // column and the longest stored value of each field.
  const bool treeColumns = (flags & kFlagTreeColumns) != 0;
  const int fieldCount = database.GetFieldCount();
  std::vector<const TDBFieldInfo*> fields;
  for (int f = 0; f < fieldCount; ++f) fields.push_back(database.GetField(f));
  // Widths start at 1, so a column whose values are all empty still has a width of at least 1.
  std::vector<int32_t> fieldWidths(static_cast<size_t>(fieldCount), 1);
  std::vector<int32_t> levelWidths(1, 1);
  TAncestorTexts ancestors(database);
  std::vector<TExportRow> table;
  table.reserve(rows.size());
  for (TDBCategoryData* entry : rows) {
    TExportRow row{database.GetRecord(entry->recordId), entry->entryId, 0, 0, 0, {}};
    if (treeColumns) {
      const int level = entry->node ? std::max(entry->node->level, 0) : 0;
      // The number of category columns follows the node level as well as the path length: an entry
      // at level 2 calls for at least three columns.
      if (static_cast<size_t>(level) >= levelWidths.size())
        levelWidths.resize(static_cast<size_t>(level) + 1, 1);
      uint32_t count = 0;
      row.ancestorsAt = ancestors.Find(entry->node, count);
      if (entry->node != nullptr && entry->node != &view->root) {
        row.depth = count + 1;
        row.ownText = entry->isCategory != 0 || row.record == nullptr
                          ? database.GetEntryText(entry, false)
                          : row.record->title.c_str();
      }
      // The row's own text goes into the column after its ancestors. With two ancestors the depth
      // is 3, columns 0 and 1 take the ancestors and index 2 the own text, so the vector must hold
      // three widths before they are updated.
      if (row.depth > levelWidths.size()) levelWidths.resize(row.depth, 1);
      for (uint32_t i = 0; i < count; ++i)
        levelWidths[i] =
            std::max(levelWidths[i], static_cast<int32_t>(ancestors.Text(row.ancestorsAt + i).size()));
      if (row.depth > 0)
        levelWidths[count] = std::max(levelWidths[count], static_cast<int32_t>(row.ownText.size()));
      row.info = TreeInfo(database, *entry, row.depth);
    }
    for (int f = 0; f < fieldCount; ++f) {
      const int32_t width = static_cast<int32_t>(StoredValue(row.record, *fields[static_cast<size_t>(f)]).size());
      fieldWidths[static_cast<size_t>(f)] = std::max(fieldWidths[static_cast<size_t>(f)], width);
    }
    table.push_back(row);
  }

  std::vector<TExportColumn> columns;
  if (treeColumns) {
    // The 2 stands for the id and info columns added below. Testing here avoids building a long
    // list of names that would be refused anyway.
    if (levelWidths.size() + 2 + static_cast<size_t>(fieldCount) > 32767) {
      SetCode(11);
      return 0;
    }
    for (size_t i = 0; i < levelWidths.size(); ++i) {
      const std::string name = "CATEGORY_" + std::to_string(i + 1);
      columns.push_back({name, name, 12, levelWidths[i]});
    }
    // The importer recognises these two columns by name, ignoring case, so a new name has to be
    // entered in Prepare as well.
    columns.push_back({"QUORVANT_ID", "QUORVANT_ID", 4, 1});
    columns.push_back({"QUORVANT_INFO", "QUORVANT_INFO", 4, 1});
  }
  for (int f = 0; f < fieldCount; ++f) {
    // An empty caption falls back to the field name, and an SQL type of 0 to the type derived from
    // the field's own settings.
    const TDBFieldInfo& field = *database.GetField(f);
    columns.push_back(
        {field.name, field.caption.empty() ? field.name : field.caption,
         field.type.sqlDataType != 0 ? field.type.sqlDataType : field.type.GetSqlType(),
         fieldWidths[static_cast<size_t>(f)]});
  }
  // Without tree columns the earlier test did not run, so here the number of fields alone is held
  // to the limit.
  if (columns.size() > 32767) {
    SetCode(11);
    return 0;
  }

  TExchangeFileName exchange("tmp");
  const TWaitCursor waiting;
  const bool written = exchange.Write([&](TBaseFile& file) {
    TExchangeWriter out(file);
    WriteExportExchangeFile(out, static_cast<int32_t>(rows.size()), columns);
    std::string exchangeValue;
    std::string display;
    const size_t categoryColumns = treeColumns ? levelWidths.size() : 0;
    for (const TExportRow& row : table) {
      if (treeColumns) {
        for (size_t i = 0; i < categoryColumns; ++i) {
          // Every row fills all category columns so that the cells stay aligned. With depth 3 and
          // five columns, columns 0 and 1 hold the ancestors, column 2 the own text and columns 3
          // and 4 stay empty.
          const std::string_view text = i + 1 < row.depth   ? ancestors.Text(row.ancestorsAt + i)
                                        : i + 1 == row.depth ? row.ownText
                                                             : std::string_view();
          // Each cell consists of two texts, the value and its display form. For category, id and
          // info columns they are equal; the fields below write two different ones.
          out.Text(text.data(), text.size());
          out.Text(text.data(), text.size());
        }
        const TNumberText id(row.entryId);
        out.Text(id.Data(), id.Size());
        out.Text(id.Data(), id.Size());
        const TNumberText info(row.info);
        out.Text(info.Data(), info.Size());
        out.Text(info.Data(), info.Size());
      }
      for (int f = 0; f < fieldCount; ++f) {
        const TDBFieldInfo* field = fields[static_cast<size_t>(f)];
        // The display text is made from the converted value, not from the stored one, so this call
        // has to come first. Both strings are reused from cell to cell.
        field->type.ConvertToStorage(StoredValue(row.record, *field).c_str(), exchangeValue, false,
                                     nullptr);
        TDataTypeInfo::CreateDisplayString(field, std::string_view(exchangeValue), display, false,
                                           &database);
        out.Text(exchangeValue);
        out.Text(display);
      }
    }
    // Flushed while still inside the body, so that a failure here counts as a failed write and the
    // file is complete before it is closed.
    out.Flush();
  });
  if (!written) {
    SetCode(26);
    return 0;
  }
  if (!KelmoraLoads() || !ExternalLibraries().ODBC_EXPORT_VRL) {
    SetCode(14);
    return 0;
  }
  // The file is deleted when this function returns, so the library must be done with it by the end
  // of the call.
  ExternalLibraries().ODBC_EXPORT_VRL(definition, exchange.Path().c_str(), documentPath, mapper,
                                      flags, n, names, secondNames, fieldCallback);
  return 1;
}

// Cell texts go into the records as they are, without ConvertToStorage.
constexpr int kFlagRaw = 0x100;
// ImportFile sets this on every call, whatever the caller passed; it is meant for the library and
// not tested here.
constexpr int kFlagImport = 0x200;
// The library is called, but nothing is imported afterwards and its result is not looked at.
constexpr int kFlagEditOnly = 0x400;
// The definition is the path of a finished exchange file, so the library is not asked to fill one.
constexpr int kFlagOwnFile = 0x100000;

// Windows-1252 lower case.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The range from 0xC0 to 0xDE lies 32 below its lower-case letters, so 0xC4 becomes 0xE4; 0xD7
    // is the multiplication sign and stays. The letters at 0x8A, 0x8C, 0x8E and 0x9F have other
    // distances and get their own branches.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
      c = static_cast<char>(b + 32);
    else if (b == 0x8A || b == 0x8C || b == 0x8E)
      c = static_cast<char>(b + 16);
    else if (b == 0x9F)
      c = static_cast<char>(0xFF);
  }
  return out;
}

std::string TrimRight(const std::string& text) {
  // Only trailing spaces and tabs go. Leading ones stay, so two category names that differ in a
  // leading space remain two categories.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

bool IsBlank(const std::string& text) { return TrimRight(text).empty(); }

// The integer value of a text as the C library reads it, limited to int32.
int64_t Integer(const std::string& text) {
  // Text that does not start with a number gives 0, and whatever follows the digits is ignored:
  // "12a" is 12. A value such as 3000000000 is cut to 2147483647, so the casts to int32_t by
  // callers lose nothing.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

// Closes a link the database holds, through the library that owns it.
void CloseLink(TDBManager& database) {
  TDBExternalLibraries& libraries = ExternalLibraries();
  if (database.externalLink != 0) {
    if (database.mySqlLink) {
      if (libraries.LoadPentavel && libraries.LoadPentavel() && libraries.MySQLDeleteCon)
        libraries.MySQLDeleteCon(database.externalLink);
    } else if (KelmoraLoads() && libraries.ODBC_CLOSE_DBHANDLE) {
      libraries.ODBC_CLOSE_DBHANDLE(database.externalLink);
    }
  }
  // Cleared even when the library could not be loaded, so the same handle is never closed twice.
  database.externalLink = 0;
}

// The pointers belong to the caller and are only borrowed for the call. ImportFile changes flags
// and mapper in place before passing them on.
struct TImportArguments {
  const char* definition;
  const char* documentPath;
  PathMapperCallback mapper;
  ImportProgressCallback progress;
  const char* extraPath;
  int flags;
  int* countOut;
  int** idsOut;
  int n;
  char** names;
  char** secondNames;
  ImportFieldCallback fieldCallback;
};

enum TColumnRole { kRoleCategory, kRoleId, kRoleInfo, kRoleData };

// Turns the checked rows of an import file into the database's content.
class TImporter {
 public:
  // The import type is copied here, so ImportFile has to settle it before it makes the importer.
  // The database and the file are held by reference and must outlive the object.
  TImporter(TDBManager& database, const TImportExchangeFile& file, int flags, bool textSource,
            ImportProgressCallback progress)
      : database_(database),
        file_(file),
        flags_(flags),
        textSource_(textSource),
        progress_(progress),
        type_(file.importType) {}

  // Matches or makes the fields; false (code 11, nothing changed) when a
  // supplementing import names a field that is missing.
  bool Prepare() {
    // Types 0 and 3 replace the whole content and so bring their own fields. Other types match
    // existing fields by name, unless the database has none yet.
    const bool makeFields = type_ == 0 || type_ == 3 || database_.GetFieldCount() == 0;
    roles_.assign(file_.columns.size(), kRoleData);
    positions_.assign(file_.columns.size(), -1);
    for (size_t c = 0; c < file_.columns.size(); ++c) {
      const std::string& name = file_.columns[c].name;
      // Category columns are recognised by their place at the front, whatever they are called;
      // only the columns after them are matched by name.
      if (static_cast<int>(c) < file_.categoryColumnCount)
        roles_[c] = kRoleCategory;
      else if (strcasecmp(name.c_str(), "QUORVANT_ID") == 0)
        roles_[c] = kRoleId;
      else if (strcasecmp(name.c_str(), "QUORVANT_INFO") == 0)
        roles_[c] = kRoleInfo;
      else if (!makeFields) {
        positions_[c] = database_.GetFieldIndex(name.c_str(), true);
        if (positions_[c] < 0) {
          SetCode(11);
          return false;
        }
      }
    }
    makeFields_ = makeFields;
    return true;
  }

  void Run() {
    if (type_ == 0 || type_ == 3) {
      // The records go before the fields. For type 3 the former link is closed as well, which must
      // happen before ImportFile stores the new handle.
      database_.Clear(true, false);
      while (database_.GetFieldCount() > 0) database_.DeleteField(database_.GetFieldCount() - 1);
      if (type_ == 3) {
        database_.writeBack = 0;
        database_.categoryColumnCount = 0;
        CloseLink(database_);
      }
      database_.nextCategoryId = 0;
      database_.nextRecordId = 0;
      database_.nextEntryId = 0;
    }
    // Moves the counter past every id the file asks for, so that an entry made without an id does
    // not take one that a later row wants. With a largest id of 40 the next free one is at least
    // 41.
    if (file_.largestId >= 0)
      database_.nextEntryId = std::max(database_.nextEntryId, file_.largestId + 1);
    // Has to come before the first row, because ImportRow stores values under the positions set
    // here.
    if (makeFields_) MakeFields();
    if (progress_) progress_(0);
    for (int64_t row = 0; row < file_.recordCount; ++row) {
      ImportRow(row);
      // Percent of the rows done: row 50 of 200 reports 25. The product is computed in 64 bits and
      // cannot overflow. Row 0 is left out, as 0 was reported before the loop.
      if (row > 0 && progress_) progress_(static_cast<int>(row * 100 / file_.recordCount));
    }
    if (type_ == 3 && keyField_) {
      // The key field is a counter, and its value is set to the largest key met in the rows. The
      // search starts at 0, so a file with only negative keys leaves it at 0.
      keyField_->type.counterValue = static_cast<long double>(largestKey_);
      database_.categoryColumnCount = file_.categoryColumnCount;
    }
    if (progress_) progress_(0);
    // Inserted in one go and numbered once: numbering after every insertion
    // costs the square of the rows.
    database_.AddEntriesToViews(newEntries_, false);
    for (int i = 0; i < database_.GetViewCount(); ++i) {
      TDBNodeManagerItem* view = database_.GetView(i);
      NumberTree(&view->root);
      view->root.UpdateLevels();
    }
    database_.modified = 1;
  }

  bool duplicates() const { return duplicates_; }

 private:
  void MakeFields() {
    for (size_t c = 0; c < file_.columns.size(); ++c) {
      if (roles_[c] != kRoleData) continue;
      const TImportColumn& column = file_.columns[c];
      TDBFieldInfo field;
      field.name = column.name;
      field.caption = column.name;
      field.fieldId = 1;
      field.reservedWord = 2;
      field.type.sqlDataType = column.sqlType;
      // A negative precision means that the file gives none; two decimals are used then.
      field.type.decimals = column.precision >= 0 ? column.precision : 2;
      field.type.dateFormat = "%d.%m.%Y";
      field.type.mayBeEmpty = 1;
      field.type.duplicatesAllowed = 1;
      field.type.maximumCharacters = -1;
      field.type.SetFromSqlType(column.sqlType, field.type.decimals);
      // Only the first column that bears the name of the ident field becomes the key. Its number
      // type, zero decimals and counter flag are set after SetFromSqlType so that they override
      // what the SQL type chose.
      const bool key = type_ == 3 && keyColumn_ < 0 &&
                       strcasecmp(column.name.c_str(), file_.identField.c_str()) == 0;
      if (key) {
        field.type.dataType = kDataTypeNumber;
        field.type.decimals = 0;
        field.type.isCounter = 1;
      }
      TDBFieldInfo* inserted = database_.InsertField(field, -1);
      // Taken from the inserted field, since the local one is only a template and does not know
      // its position.
      positions_[c] = inserted->valuePosition;
      if (key) {
        keyColumn_ = static_cast<int>(c);
        keyField_ = inserted;
      }
    }
  }

  void StoreValues(TDBRecordData* record) {
    if (!record) return;
    for (const auto& [position, value] : values_) record->SetValue(position, value.c_str());
  }

  // Searches by value position, which need not equal the field's index. Null when nothing matches;
  // ImportRow then stores the text unconverted.
  TDBFieldInfo* FieldAt(int position) {
    for (int f = 0; f < database_.GetFieldCount(); ++f) {
      if (database_.GetField(f)->valuePosition == position) return database_.GetField(f);
    }
    return nullptr;
  }

  // Sorts the cells of one row by role, unpacks its tree information, and then either fills an
  // entry that exists already or walks down the category path, making what is missing. A failure
  // to make an object ends this row only; the following rows are still imported.
  void ImportRow(int64_t row) {
    std::vector<std::string> categories;
    values_.clear();
    std::string idText;
    std::string infoText;
    bool hasInfo = false;
    bool hasId = false;
    bool allBlank = true;
    for (size_t c = 0; c < file_.columns.size(); ++c) {
      const std::string& text = file_.Cell(row, static_cast<int>(c));
      switch (roles_[c]) {
        case kRoleCategory:
          categories.push_back(text);
          break;
        case kRoleId:
          idText = text;
          hasId = true;
          break;
        case kRoleInfo:
          infoText = text;
          hasInfo = true;
          break;
        case kRoleData: {
          if (!IsBlank(text)) allBlank = false;
          std::string stored = text;
          TDBFieldInfo* field = FieldAt(positions_[c]);
          if (!(flags_ & kFlagRaw) && field)
            field->type.ConvertToStorage(text.c_str(), stored, false, nullptr);
          values_.emplace_back(positions_[c], std::move(stored));
          if (static_cast<int>(c) == keyColumn_) largestKey_ = std::max(largestKey_, Integer(text));
          break;
        }
      }
    }
    // Tree information.
    bool valid = false;
    bool isCategory = false;
    bool expanded = false;
    int64_t depth = static_cast<int64_t>(categories.size());
    // Takes apart what TreeInfo packed. For 131105 the remainder by 256 is 33, so the kind is 0, a
    // plain entry; 131105 / 256 = 512 leaves 0, not expanded; 131105 / 65536 = 2 is the depth.
    // Other kinds and negative numbers count as no information, and the depth never exceeds the
    // category columns present.
    if (hasInfo && !infoText.empty()) {
      const int64_t info = Integer(infoText);
      const int64_t kind = ((info % 256) + 256) % 256 - 33;
      if (info >= 0 && (kind == 0 || kind == 1)) {
        valid = true;
        isCategory = kind == 1;
        expanded = (info / 256) % 256 == 1;
        depth = std::min<int64_t>(info / 65536, depth);
      }
    }
    // Without tree information a row whose data cells are all blank is taken for a category.
    // Without category columns there is no path to make one from, so such a row is always a
    // record.
    if (!valid) isCategory = allBlank;
    if (categories.empty()) isCategory = false;

    int32_t key = -1;
    if (type_ == 3) {
      // Rows of type 3 carry their key in the last cell, behind the cells of the named columns.
      // Other imports keep -1.
      key = static_cast<int32_t>(Integer(file_.Cell(row, file_.CellsPerRow() - 1)));
      // The insertion stands first so that every key is recorded, whatever the other conditions
      // say. The message appears once at most, and not for a text source; without it the database
      // is not made read-only either.
      if (!keys_.insert(key).second && !textSource_ && !duplicates_) {
        MessageBoxExA(nullptr,
                      "Das ID-Feld enthält doppelte ID's. Es ist keine exakte Zuordnung möglich.",
                      State().productCaption.c_str(), MB_SETFOREGROUND | MB_ICONINFORMATION, 0);
        duplicates_ = true;
      }
    }
    // Wanted ids below 0 or at the limit count as none.
    EntryId wanted = kEntryNone;
    if (hasId && !idText.empty()) {
      const int64_t id = Integer(idText);
      if (id >= 0 && id < TDBManager::kIdLimit) wanted = static_cast<EntryId>(id);
    }

    // A supplementing row whose id exists replaces values in that entry's record and ignores its
    // own category cells. An unknown id falls through and becomes a new entry under that id.
    if (type_ == 1 && wanted != kEntryNone) {
      if (TDBCategoryData* entry = database_.GetEntry(wanted)) {
        TDBRecordData* record = database_.GetRecord(entry->recordId);
        if (!record) {
          record = database_.NewRecord("");
          if (!record) return;
          record->mark = 1;
          entry->recordId = record->recordId;
        }
        StoreValues(record);
        return;
      }
    }

    int32_t parent = -1;
    std::string title;
    for (int64_t level = 0; level < depth; ++level) {
      std::string& text = categories[static_cast<size_t>(level)];
      text = TrimRight(text);
      if (text.empty()) {
        // With tree information a blank level below a known parent is skipped, without it the path
        // ends there. The cells "A", "", "B" of an entry at depth 3 give title B under A in the
        // first case, and an untitled entry under A in the second.
        if (parent == -1 || !valid) break;
        continue;
      }
      const bool last = level == depth - 1;
      if (!isCategory && last) {
        title = text;
        break;
      }
      // The key is the parent's id with the lower-case name, so "Fruit" and "fruit" under one
      // parent are one category in the spelling met first, while equal names under different
      // parents stay apart. The index starts empty, so categories from before the import are not
      // matched.
      const auto found = index_.find({parent, Lower(text)});
      if (found != index_.end()) {
        parent = found->second;
        if (valid && last) DescribeCategory(parent, wanted, expanded, key);
        continue;
      }
      auto category = std::make_unique<TDBCategoryInfo>();
      category->categoryId = database_.nextCategoryId;
      category->parentCategoryId = parent;
      category->name = text;
      category->displayText = text;
      category->mark = 1;
      // The plain pointer is taken before registration, because RegisterCategory may take the
      // object over. The id counter moves on only after it has succeeded.
      TDBCategoryInfo* made = category.get();
      if (!database_.RegisterCategory(category)) return;
      ++database_.nextCategoryId;
      TDBRecordData* record = database_.NewRecord("");
      if (!record) return;
      record->mark = 1;
      // Id, expanded state, key and values belong to the last level of the row alone. Categories
      // made on the way there get a free id and are completed by DescribeCategory if their own row
      // comes later.
      const bool describes = valid && last;
      TDBCategoryData* entry = database_.NewEntry(made->categoryId, record->recordId, true, -1,
                                                  describes ? wanted : kEntryNone);
      if (!entry) return;
      entry->mark = 1;
      if (describes) {
        made->expanded = expanded ? 1 : 0;
        entry->externalRowId = key;
        StoreValues(record);
      }
      // Only collected here; the entries reach the views when Run inserts the whole list.
      newEntries_.push_back(entry);
      parent = made->categoryId;
      index_[{made->parentCategoryId, Lower(text)}] = parent;
    }
    if (isCategory) return;
    TDBRecordData* record = database_.NewRecord(title.c_str());
    if (!record) return;
    record->mark = 1;
    StoreValues(record);
    // A parent of -1 puts the entry at the top level.
    TDBCategoryData* entry = database_.NewEntry(parent, record->recordId, false, -1, wanted);
    if (!entry) return;
    entry->externalRowId = key;
    entry->mark = 1;
    newEntries_.push_back(entry);
  }

  // A category row met a category this import made earlier (a child came
  // first): it gives that category its id, expanded state and values.
  void DescribeCategory(int32_t categoryId, EntryId wanted, bool expanded, int32_t key) {
    const int at = database_.FindCategoryEntry(categoryId, newEntries_, -1);
    if (at < 0) return;
    TDBCategoryData* entry = newEntries_[static_cast<size_t>(at)];
    if (TDBCategoryInfo* category = database_.GetCategoryInfo(categoryId))
      category->expanded = expanded ? 1 : 0;
    // The wanted id is taken only if it is still free. A second entry with the same record then
    // takes the first one's place in the list, so the order of the rows is kept, and the old id
    // leaves the index.
    if (wanted != kEntryNone && wanted != entry->entryId && !database_.GetEntry(wanted)) {
      TDBCategoryData* moved = database_.NewEntry(categoryId, entry->recordId, true, -1, wanted);
      if (moved) {
        moved->mark = 1;
        newEntries_[static_cast<size_t>(at)] = moved;
        database_.EntryIndex().Remove(entry->entryId);
        entry = moved;
      }
    }
    entry->externalRowId = key;
    StoreValues(database_.GetRecord(entry->recordId));
  }

  TDBManager& database_;
  const TImportExchangeFile& file_;
  int flags_;
  bool textSource_;
  ImportProgressCallback progress_;
  int type_;
  bool makeFields_ = false;
  std::vector<TColumnRole> roles_;
  std::vector<int> positions_;
  // The data cells of the current row with their value positions. ImportRow refills them, and
  // StoreValues writes them to whichever record the row turns out to describe.
  std::vector<std::pair<int, std::string>> values_;
  std::map<std::pair<int32_t, std::string>, int32_t> index_;
  std::vector<TDBCategoryData*> newEntries_;
  std::set<int32_t> keys_;
  int64_t largestKey_ = 0;
  int keyColumn_ = -1;
  TDBFieldInfo* keyField_ = nullptr;
  bool duplicates_ = false;
};

int ImportFile(VORLAN_DB db, TDBManager& database, TImportArguments& a) {
  a.flags |= kFlagImport;
  if (!a.mapper) a.mapper = State().pathMapper;
  const EntryId remembered = database.cursor;
  // Clears the marks left from before, as the count and ids returned at the end are gathered from
  // the marked records.
  database.SetAllMarks(0);
  if (!KelmoraLoads()) {
    SetCode(14);
    return 0;
  }
  const bool ownFile = (a.flags & kFlagOwnFile) != 0;
  std::vector<std::string> fieldNames;
  std::vector<const char*> namePointers;
  const char* const* names = a.names;
  const char* const* secondNames = a.secondNames;
  int n = a.n;
  if (!a.definition && n == 0) {
    for (int f = 0; f < database.GetFieldCount(); ++f)
      fieldNames.push_back(database.GetField(f)->name);
    // A separate loop, because these pointers refer to the strings' own memory, which could move
    // while fieldNames is still growing.
    for (const std::string& name : fieldNames) namePointers.push_back(name.c_str());
    n = static_cast<int>(namePointers.size());
    names = secondNames = namePointers.data();
  }
  if (ownFile && !a.definition) {
    SetCode(16);
    return 0;
  }
  // A caller's file goes after a successful import only; ours on every path.
  TExchangeFileName exchange =
      ownFile ? TExchangeFileName(a.definition, false) : TExchangeFileName("vorlan");
  if (!ownFile) {
    const bool called = !exchange.Path().empty() && ExternalLibraries().ODBC_IMPORT_VRL &&
                        ExternalLibraries().ODBC_IMPORT_VRL(
                            a.definition, exchange.Path().c_str(), a.documentPath, a.mapper,
                            a.extraPath, a.flags, n, names, secondNames, a.fieldCallback) != 0;
    if (a.flags & kFlagEditOnly) return 1;
    if (!called) {
      SetCode(15);
      return 0;
    }
  }
  if (!FileExists(exchange.Path().c_str())) {
    SetCode(16);
    return 0;
  }
  const TWaitCursor waiting;
  // The file is read completely before any content is cleared, so an unreadable file leaves the
  // records and fields as they were.
  TImportExchangeFile file;
  {
    TFileEx input;
    if (!input.Open(exchange.Path().c_str(), FILEEX_READ)) {
      SetCode(17);
      return 0;
    }
    bool read = false;
    try {
      read = ReadImportExchangeFile(input, file);
    } catch (...) {
      read = false;
    }
    input.Close();
    if (!read) {
      SetCode(17);
      return 0;
    }
  }
  // The link handle of a caller's file was written by the caller: its
  // rows come in as a new database and nothing is linked.
  if (ownFile && file.importType == 3) file.importType = 0;
  std::string source;
  const bool textSource =
      a.definition && !ownFile && database.WriteBackTextSource(a.definition, source, true);

  TImporter importer(database, file, a.flags, textSource, a.progress);
  if (!importer.Prepare()) return 0;
  importer.Run();
  // Deletes the temporary file; for a caller's file this does nothing, and the next line removes
  // it instead.
  exchange.Remove();
  if (ownFile) SecureDeleteFile(a.definition);

  if (file.importType == 3) {
    // Must follow Run, which closes the link the database held before. Set earlier, the new handle
    // would be the one closed.
    database.externalLink = file.linkHandle;
    database.mySqlLink = file.isMySql != 0 ? 1 : 0;
    database.externalDataSource = file.dataSource;
    database.externalTable = file.tableName;
    database.identityColumn = file.identField;
    database.textSourceDefinition = a.definition ? a.definition : "";
    database.CheckTextSource();
  }
  if (a.countOut) {
    std::vector<TDBCategoryData*> marked;
    *a.countOut = database.GetMarkedRecords(marked);
    if (*a.countOut > 0 && a.idsOut) {
      // The array passes to the caller. It ends with an extra 0 that the count leaves out; as 0
      // can also be a real id, the count is what tells the length. Nothing is allocated when no
      // count was asked for or no record is marked.
      int* ids = new int32_t[marked.size() + 1];
      for (size_t i = 0; i < marked.size(); ++i) ids[i] = marked[i]->entryId;
      ids[marked.size()] = 0;
      *a.idsOut = ids;
    }
  }
  TDBNode* root = &database.GetView(0)->root;
  EntryId cursor = kEntryNone;
  if (root->children && !root->children->empty()) {
    for (TDBNode* child : *root->children) {
      if (child) {
        cursor = child->entryId;
        break;
      }
    }
  }
  // The cursor stays where it was unless the content was replaced and its entry is gone; then it
  // goes to the first top-level entry, or to none in an empty database.
  EntryId next = remembered;
  if ((file.importType == 0 || file.importType == 3) && remembered != kEntryRoot &&
      !database.GetEntry(remembered))
    next = cursor;
  database.cursor = next;
  Notify(db, cursor, kEventListChanged);
  Notify(db, next, kEventCursorMoved);
  if (importer.duplicates()) {
    // Stands at the end because Run marks the database as modified. With repeated keys a row
    // cannot be matched to its source, so the database becomes read-only.
    database.modified = 0;
    database.readOnly = 1;
  }
  return 1;
}

}  // namespace

VORLAN_EXPORT int VORLAN_Export(VORLAN_DB db, const char* definition, const char* documentPath,
                                PathMapperCallback mapper, int, int flags, int idCount, int* ids,
                                int n, char** names, char** secondNames,
                                ImportFieldCallback fieldCallback) {
  const int result = Guarded<int>(0, true, 21, [&]() -> int {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    // Tested before the rows are measured and written, so that a missing library costs no work and
    // leaves no file.
    if (!KelmoraLoads()) {
      SetCode(14);
      return 0;
    }
    if (!mapper) mapper = State().pathMapper;
    return ExportRows(*database, definition, documentPath, mapper, flags, idCount, ids, n, names,
                      secondNames, fieldCallback);
  });
  if (result == 0) DebugTrace("Error in VORLAN_Export: ID=%d", State().lastErrorCode);
  return result;
}

VORLAN_EXPORT int VORLAN_Import(VORLAN_DB db, const char* definition, const char* documentPath,
                                PathMapperCallback mapper, ImportProgressCallback progress,
                                const char* extraPath, int flags, int* count, int** ids, int n,
                                char** names, char** secondNames,
                                ImportFieldCallback fieldCallback) {
  // Set before anything can fail, so the caller never reads an old count after an error.
  if (count) *count = 0;
  const int result = Guarded<int>(0, true, 21, [&]() -> int {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TImportArguments arguments{definition, documentPath, mapper,      progress,
                               extraPath,  flags,        count,       ids,
                               n,          names,        secondNames, fieldCallback};
    return ImportFile(db, *database, arguments);
  });
  if (result == 0 && State().lastErrorCode != 0)
    DebugTrace("Error in VORLAN_Import: ID=%d, InputFile=%s", State().lastErrorCode,
               definition ? definition : "");
  return result;
}

namespace {

struct TDirectoryScan {
  std::vector<std::string> paths;
  // Length of the scanned folder's path with its closing slash; what follows it in a path becomes
  // categories.
  size_t prefixLength = 0;
  size_t depth = 0;
  bool aborted = false;
};

int32_t CollectFile(void* user, const char* fullName) {
  auto* scan = static_cast<TDirectoryScan*>(user);
  if (scan->aborted) return 0;
  int escape = 0;
  // Lets messages through during a long scan. Once Escape has been seen, the flag makes further
  // calls return at once, and ImportFolder discards the paths.
  if (!PumpMessageCheckEscape(&escape) && escape) {
    scan->aborted = true;
    return 0;
  }
  scan->paths.emplace_back(fullName);
  const std::string& path = scan->paths.back();
  if (path.size() > scan->prefixLength) {
    // Each slash behind the prefix is one folder level: with the prefix "/data/", the path
    // "/data/a/b/x.txt" counts 2.
    const size_t folders = static_cast<size_t>(std::count(
        path.begin() + static_cast<std::ptrdiff_t>(scan->prefixLength), path.end(), '/'));
    scan->depth = std::max(scan->depth, folders);
  }
  return 1;
}

bool ReadableFolder(const char* folder) {
  struct stat status {};
  // A folder needs read permission for listing its names and execute permission for reaching the
  // files in it.
  return stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && access(folder, R_OK | X_OK) == 0;
}

int ImportFolder(VORLAN_DB db, const char* folder, int sorted, int recursive, int maskCount,
                 const char** masks) {
  if (!Enter(db)) return 0;
  if (!folder || !ReadableFolder(folder)) {
    SetCode(11);
    return 0;
  }
  TDirectoryScanner scanner(false, recursive != 0, 100, true, false);
  for (int i = 0; masks && i < maskCount; ++i) {
    if (masks[i]) scanner.AddMask(masks[i]);
  }
  // Brought to exactly one closing slash, so "/data//" becomes "/data/" and "/" stays as it is.
  // The prefix length relies on this.
  std::string prefix = folder;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  TDirectoryScan scan;
  scan.prefixLength = prefix.size();
  scan.paths.reserve(300);
  scanner.Scan(prefix.c_str(), false, &scan, &CollectFile);
  if (scan.aborted) {
    SetCode(8);
    return 0;
  }
  if (sorted) {
    // Compares without regard to case; paths that differ only in case keep the order of the scan.
    std::stable_sort(
        scan.paths.begin(), scan.paths.end(),
        [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  }
  // Both numbers are narrowed below, the depth to int16_t and the number of paths to int32_t.
  if (scan.depth > 32000 || scan.paths.size() > static_cast<size_t>(INT32_MAX)) {
    SetCode(11);
    return 0;
  }
  TImportExchangeFile data;
  data.recordCount = static_cast<int32_t>(scan.paths.size());
  data.categoryColumnCount = static_cast<int16_t>(scan.depth);
  for (size_t i = 1; i <= scan.depth; ++i)
    data.columns.push_back({"CAT" + std::to_string(i), 0, 0});
  data.columns.push_back({"FILENAME", 0, 0});
  data.columns.push_back({"SFILENAME", 0, 0});
  data.cells.reserve(scan.paths.size() * data.columns.size());
  for (const std::string& path : scan.paths) {
    const size_t slash = path.rfind('/');
    // For a path without a slash rfind gives npos, and npos + 1 is 0, so the start is 0 and no
    // folder cells result.
    const size_t start = std::min(scan.prefixLength, slash + 1);
    size_t texts = 0;
    // Cuts the folders between prefix and file name into cells. "/data/a/b/X.TXT" with the prefix
    // "/data/" gives "a" and "b", then blanks up to the common depth, then the full path and
    // "x.txt".
    for (size_t at = start; at < slash + 1 && at < path.size();) {
      const size_t end = path.find('/', at);
      if (end == std::string::npos || end > slash) break;
      data.cells.push_back(path.substr(at, end - at));
      ++texts;
      at = end + 1;
    }
    for (; texts < scan.depth; ++texts) data.cells.emplace_back();
    data.cells.push_back(path);
    data.cells.push_back(Lower(path.substr(slash + 1)));
  }
  TExchangeFileName exchange("tmp");
  const bool written =
      exchange.Write([&](TBaseFile& file) { WriteImportExchangeFile(file, data); });
  if (!written) {
    SetCode(26);
    return 0;
  }
  int* ids = nullptr;
  const int result = VORLAN_Import(db, exchange.Path().c_str(), nullptr, nullptr, nullptr, nullptr,
                                   kFlagOwnFile, nullptr, &ids, 0, nullptr, nullptr, nullptr);
  // A successful import has already deleted the file; giving it up keeps the destructor from
  // deleting that path again. After a failure the file is still there and goes with the object.
  if (!FileExists(exchange.Path().c_str())) exchange.Keep();
  return result;
}

}  // namespace

VORLAN_EXPORT int VORLAN_ImportDir(VORLAN_DB db, const char* folder, int sorted, int recursive,
                                   int maskCount, const char** masks) {
  const int result = Guarded<int>(0, true, 21, [&]() -> int {
    return ImportFolder(db, folder, sorted, recursive, maskCount, masks);
  });
  if (State().lastErrorCode != 0)
    DebugTrace("Error in VORLAN_ImportDir: ID=%d, InputFile=%s", State().lastErrorCode,
               folder ? folder : "");
  return result;
}

namespace {

// An ".imp" import definition opens as a database filled by its import.
// The database is listed in the pool for the import's run only; the opener
// keeps it.
struct TOpenImportHook {
  TOpenImportHook() {
    EngineHooks().openImport = [](TDBManager& database, const std::string& path) {
      // The pool takes a unique_ptr, but the database belongs to the opener. Detach and release
      // after the import give it back; without them it would be destroyed while the opener still
      // uses it.
      std::unique_ptr<TDBManager> borrowed(&database);
      VORLAN_DB handle = DatabasePool().Add(std::move(borrowed));
      const int result = VORLAN_Import(handle, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0,
                                       nullptr, nullptr, 0, nullptr, nullptr, nullptr);
      (void)DatabasePool().Detach(handle).release();
      return result != 0;
    };
  }
  // Unset on unload, so the engine does not call into a hook whose object is gone.
  ~TOpenImportHook() { EngineHooks().openImport = nullptr; }
};

TOpenImportHook g_openImportHook;

}  // namespace
