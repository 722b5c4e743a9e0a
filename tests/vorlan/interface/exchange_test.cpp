// Export to and import from the exchange library through its exchange
// files, with a recording fake in place of the library, and the directory
// import.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/field_description.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/exchange_files.h"
#include "vorlan/interface/vorlan_api.h"
#include "tests/support/test_support.h"

namespace {

using vorlan_test::Field;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// What the fake exchange library was handed, and what it answers.
struct TFakeKelmora {
  // False makes LoadKelmora fail, which the callers report as code 14.
  bool loads = true;
  // What the import function returns; 0 stands for a library that failed.
  int importResult = 1;
  std::string importFileBytes;  // written to the exchange path on import
  // One recorded call. Texts are copied, because the pointers belong to the caller and may not
  // outlive the call.
  struct TCall {
    std::string definition;
    std::string exchangePath;
    std::string documentPath;
    void (*mapper)(char*) = nullptr;
    int flags = 0;
    std::vector<std::string> names;
    std::vector<std::string> secondNames;
    std::string bytes;  // the exchange file as the library found it
  };
  std::vector<TCall> exports;
  std::vector<TCall> imports;
  std::vector<int32_t> closedOdbc;
  std::vector<int32_t> closedMySql;
  // The whole function table is put aside, so the destructor also undoes entries that a single
  // test replaces later.
  TDBExternalLibraries saved;

  // Keeps a null argument apart from an empty text in the records.
  static std::string Text(const char* s) { return s ? s : "(null)"; }

  // The lambdas capture this, so the object must not be copied or moved while they are installed.
  // As a fixture member it is in place before SetUp opens the database and outlives the closing in
  // TearDown.
  TFakeKelmora() {
    saved = ExternalLibraries();
    TDBExternalLibraries& l = ExternalLibraries();
    l.LoadKelmora = [this] { return loads; };
    l.LoadPentavel = [] { return true; };
    l.ODBC_EXPORT_VRL = [this](const char* definition, const char* path, const char* document,
                               void (*mapper)(char*), int flags, int n, const char* const* names,
                               const char* const* second,
                               int (*)(const char*, const char*, int, int)) {
      // The exchange file has to be read during the call, since VORLAN_Export deletes it before
      // returning.
      TCall call{Text(definition), Text(path), Text(document), mapper, flags, {}, {},
                 vorlan_test::ReadFile(path)};
      for (int i = 0; i < n; ++i) {
        call.names.push_back(names[i]);
        call.secondNames.push_back(second[i]);
      }
      exports.push_back(call);
      return 1;
    };
    l.ODBC_IMPORT_VRL = [this](const char* definition, const char* path, const char* document,
                               void (*mapper)(char*), const char*, int flags, int n,
                               const char* const* names, const char* const* second,
                               int (*)(const char*, const char*, int, int)) {
      // The bytes stay empty here: on import the path is one to write to, not to read from.
      TCall call{Text(definition), Text(path), Text(document), mapper, flags, {}, {}, {}};
      for (int i = 0; i < n; ++i) {
        call.names.push_back(names[i]);
        call.secondNames.push_back(second[i]);
      }
      imports.push_back(call);
      // Written even when importResult is 0, so a failure case tests the return value and not a
      // missing file. With no bytes set it leaves an empty file, which the import answers with
      // code 17.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << importFileBytes;
      return importResult;
    };
    // ODBC and MySQL handles go into separate lists, so a test can tell which of the two functions
    // was used to close a link.
    l.ODBC_CLOSE_DBHANDLE = [this](int32_t link) {
      closedOdbc.push_back(link);
      return 1;
    };
    l.MySQLDeleteCon = [this](int32_t link) {
      closedMySql.push_back(link);
      return 1;
    };
  }
  ~TFakeKelmora() { ExternalLibraries() = saved; }
};

// An export file read back.
struct TExported {
  // Stays -1 when nothing was decoded, as in the empty result Export returns after a missing call;
  // an empty database gives 0.
  int32_t records = -1;
  struct TColumn {
    std::string name, caption;
    int16_t sqlType;
    int32_t width;
  };
  std::vector<TColumn> columns;
  // One pair per column: first the stored value, with a point as decimal separator, then the
  // display text, with the system's separator.
  std::vector<std::vector<std::pair<std::string, std::string>>> rows;
  // Returns the value half of the pair. The first column of that name wins, and an unknown name
  // gives a text that fails the comparison readably. The row index is not checked.
  const std::string& Value(size_t row, const std::string& column) const {
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c].name == column) return rows[row][c].first;
    // Static, because the function returns a reference to it.
    static const std::string none = "<no column>";
    return none;
  }
};

// Reads the layout in order: 4 bytes of record count, 2 of column count, then for each column
// name, caption, 2 bytes of type and 4 of width, then a value and a display text for every cell.
// Texts carry a 4-byte length and no terminator. The column "Name" with caption "Der Name" thus
// takes 4+4 + 4+8 + 2 + 4 = 26 bytes.
TExported Decode(const std::string& bytes) {
  TExported out;
  size_t at = 0;
  auto fixed = [&](void* value, size_t n) {
    EXPECT_LE(at + n, bytes.size());
    // EXPECT_LE alone would go on and copy past the end; the exception ends the test at the first
    // short read.
    if (at + n > bytes.size()) throw 1;
    std::memcpy(value, bytes.data() + at, n);
    at += n;
  };
  auto text = [&] {
    int32_t length = 0;
    fixed(&length, 4);
    std::string s(static_cast<size_t>(length), '\0');
    fixed(s.data(), s.size());
    return s;
  };
  fixed(&out.records, 4);
  int16_t columns = 0;
  fixed(&columns, 2);
  for (int i = 0; i < columns; ++i) {
    TExported::TColumn c;
    c.name = text();
    c.caption = text();
    fixed(&c.sqlType, 2);
    fixed(&c.width, 4);
    out.columns.push_back(c);
  }
  for (int r = 0; r < out.records; ++r) {
    out.rows.emplace_back();
    for (int i = 0; i < columns; ++i) {
      std::string value = text();
      std::string display = text();
      out.rows.back().emplace_back(value, display);
    }
  }
  // Bytes left over mean that writer and reader disagree about the layout, even if all values
  // looked right.
  EXPECT_EQ(at, bytes.size());
  return out;
}

// Takes the length from the file object, so zero bytes inside the binary data are kept.
std::string MemBytes(TMemFile& file) {
  return std::string(file.GetData(), static_cast<size_t>(file.Length()));
}

std::string ImportBytes(const TImportExchangeFile& data) {
  TMemFile file(1024);
  WriteImportExchangeFile(file, data);
  return MemBytes(file);
}

// Gives each test an empty database and the fake library. Export and ImportOwn wrap the two API
// calls and do the file checks common to the tests.
class ExchangeTest : public ::testing::Test {
 public:
  void SetUp() override {
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override { VORLAN_CloseAllDBs(); }

  // Looks the engine up by handle on every call instead of keeping a pointer.
  TDBManager& Engine() { return *DatabasePool().Find(db); }
  // The order counts: the tests address "Name" as field 0 and "Betrag", with two decimals, as
  // field 1. "Betrag" gets no caption, so that the export has to fall back on the name.
  void AddFields() {
    FieldDescription name = Field("Name");
    name.caption = "Der Name";
    FieldDescription amount = Field("Betrag", 1, 2);
    ASSERT_EQ(VORLAN_AddField(db, &name, -1, 1), 1);
    ASSERT_EQ(VORLAN_AddField(db, &amount, -1, 1), 1);
  }
  // Exports once and returns the decoded file. Without ids it passes a null list and a count of 0,
  // which exports the whole database.
  TExported Export(int flags, std::vector<int> ids = {}) {
    const int before = static_cast<int>(fake.exports.size());
    EXPECT_EQ(VORLAN_Export(db, "def.exp", "doc", nullptr, 0, flags, static_cast<int>(ids.size()),
                            ids.empty() ? nullptr : ids.data(), 0, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(static_cast<int>(fake.exports.size()), before + 1);
    // Without this return, back() would read from an empty list or pick up an earlier call.
    if (static_cast<int>(fake.exports.size()) != before + 1) return {};
    // The file must be gone by now; what is decoded is the copy that the fake took during the
    // call.
    EXPECT_FALSE(Exists(fake.exports.back().exchangePath));
    return Decode(fake.exports.back().bytes);
  }
  // Imports the file's bytes as a caller's file.
  int ImportOwn(const std::string& bytes, int* count = nullptr, int** ids = nullptr,
                ImportProgressCallback progress = nullptr) {
    // The array must be writable, as mkstemp puts the real name into it. The flag 0x100000 below
    // makes the import read this file directly: the library's import function is not called,
    // though the library must still load. The file is deleted after success; after a failure the
    // test has to unlink ownPath.
    char path[] = "/tmp/exchange_testXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    ownPath = path;
    return VORLAN_Import(db, path, nullptr, nullptr, progress, nullptr, 0x100000, count, ids, 0,
                         nullptr, nullptr, nullptr);
  }
  // The serialized database. Two equal results, taken before and after a refused import, show that
  // it changed nothing.
  std::string Body() {
    TMemFile body(4096);
    EXPECT_TRUE(Engine().WriteBody(body));
    return MemBytes(body);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  TFakeKelmora fake;
  VORLAN_DB db = nullptr;
  std::string ownPath;
};

// A tree: category Top (expanded) holding category Mid holding record
// Deep; a top-level record Flat.
struct TTree {
  // Entry ids as the API returned them. A category's state is kept under a separate categoryId,
  // which the tests reach through the entry.
  int top, mid, deep, flat;
};
// The top level is -1 for a category but -2 for a record. Only Top is expanded, so a test can see
// whether the state travels with its own category.
TTree BuildTree(VORLAN_DB db) {
  TTree t{};
  t.top = VORLAN_AddCategory(db, -1, "Top");
  t.mid = VORLAN_AddCategory(db, t.top, "Mid");
  t.deep = VORLAN_AddRecord(db, t.mid, "Deep", 0, nullptr, -1, 1, nullptr);
  t.flat = VORLAN_AddRecord(db, -2, "Flat", 0, nullptr, -1, 1, nullptr);
  int expanded = 1;
  VORLAN_SetCategoryInfo(db, t.top, nullptr, &expanded, nullptr, nullptr, 0, nullptr, 0, 0);
  return t;
}

// Does nothing; the test compares its address.
void Mapper(char*) {}

TEST_F(ExchangeTest, ExportWritesTheLaidOutFileAndHandsItOver) {
  AddFields();
  // The mapper is global, so the previous one is put back further down to keep it out of later
  // tests.
  const PathMapperCallback previous = VORLAN_SetPathMapper(&Mapper);
  const TTree t = BuildTree(db);
  ASSERT_EQ(VORLAN_SetData(db, 1, "3,50", t.deep, 0, nullptr, nullptr), 1);
  ASSERT_EQ(VORLAN_SetData(db, 0, "Müller", t.flat, 0, nullptr, nullptr), 1);
  const TExported e = Export(0x4800);
  const auto& call = fake.exports.back();
  EXPECT_EQ(call.definition, "def.exp");
  EXPECT_EQ(call.documentPath, "doc");
  EXPECT_EQ(call.flags, 0x4800);  // handed on unchanged
  EXPECT_NE(call.exchangePath.find("/tmp"), std::string::npos);
  EXPECT_EQ(call.mapper, &Mapper);  // null takes the global one
  VORLAN_SetPathMapper(previous);

  // Categories get rows of their own: Top, Mid, Deep and Flat.
  ASSERT_EQ(e.records, 4);
  ASSERT_EQ(e.columns.size(), 3u + 2u + 2u);  // three levels, id, info, two fields
  EXPECT_EQ(e.columns[0].name, "CATEGORY_1");
  EXPECT_EQ(e.columns[0].caption, "CATEGORY_1");
  EXPECT_EQ(e.columns[0].sqlType, 12);
  // The width is that of the longest text in the column, across all rows.
  EXPECT_EQ(e.columns[0].width, 4);  // "Top", "Flat"
  EXPECT_EQ(e.columns[1].width, 3);  // "Mid"
  EXPECT_EQ(e.columns[2].width, 4);  // "Deep"
  EXPECT_EQ(e.columns[3].name, "QUORVANT_ID");
  EXPECT_EQ(e.columns[4].name, "QUORVANT_INFO");
  EXPECT_EQ(e.columns[5].name, "Name");
  EXPECT_EQ(e.columns[5].caption, "Der Name");
  EXPECT_EQ(e.columns[6].caption, "Betrag");  // empty caption: the name
  // "Müller" has six characters but seven bytes in UTF-8, so the width counts characters.
  EXPECT_EQ(e.columns[5].width, 6);
  // Tree order; info = path nodes * 65536 + expanded * 256 + 33/34.
  const std::vector<std::string> info = {"65826", "131106", "196641", "65569"};
  const std::vector<std::string> ids = {std::to_string(t.top), std::to_string(t.mid),
                                        std::to_string(t.deep), std::to_string(t.flat)};
  // Top: 1 * 65536 + 256 + 34 = 65826. Mid, two levels down and collapsed: 131072 + 34 = 131106.
  // Deep: 196608 + 33 = 196641. Flat: 65536 + 33 = 65569. So 34 marks a category and 33 a record.
  for (size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(e.Value(r, "QUORVANT_INFO"), info[r]) << r;
    EXPECT_EQ(e.Value(r, "QUORVANT_ID"), ids[r]) << r;
  }
  // An entry's own text stands in the column of its depth, with its ancestors' texts before it and
  // empty cells after it.
  EXPECT_EQ(e.Value(2, "CATEGORY_3"), "Deep");
  EXPECT_EQ(e.Value(2, "CATEGORY_1"), "Top");
  EXPECT_EQ(e.Value(3, "CATEGORY_2"), "");
  // Column 6 is "Betrag". The "3,50" set above is exported with a point in the value, whatever the
  // display text uses.
  EXPECT_EQ(e.rows[2][6].first, "3.50");
  EXPECT_EQ(e.rows[2][6].second.find_first_of(",."), 1u);  // the system separator
  EXPECT_EQ(e.Value(3, "Name"), "Müller");
}

TEST_F(ExchangeTest, ExportEdgeCases) {
  // No fields, no tree columns: rows without texts.
  VORLAN_AddRecord(db, -2, "a", 0, nullptr, -1, 1, nullptr);
  VORLAN_AddRecord(db, -2, "b", 0, nullptr, -1, 1, nullptr);
  // Without 0x800 the titles "a" and "b" are not exported, so two records remain with no columns.
  TExported e = Export(0);
  EXPECT_EQ(e.records, 2);
  EXPECT_TRUE(e.columns.empty());
  // Empty database with tree columns: one category column, all widths 1.
  VORLAN_EmptyData(db, 1);
  AddFields();
  e = Export(0x800);
  EXPECT_EQ(e.records, 0);
  // One category column, the id, the info and the two fields.
  ASSERT_EQ(e.columns.size(), 5u);
  for (const auto& c : e.columns) EXPECT_EQ(c.width, 1) << c.name;
  // An id list: unknown and negative ids skipped, repeats repeated; the
  // category column of a deep record is as wide as its ancestors' texts.
  const TTree t = BuildTree(db);
  // Of the five ids only the two t.deep are exported. "Flat" is not among them, so the first
  // column is as wide as "Top", 3 instead of the 4 of a full export.
  e = Export(0x800, {t.deep, 999, t.deep, -2, -1});
  ASSERT_EQ(e.records, 2);
  EXPECT_EQ(e.columns[0].width, 3);
  EXPECT_EQ(e.Value(1, "CATEGORY_2"), "Mid");
}

TEST_F(ExchangeTest, ExportFailures) {
  EXPECT_EQ(VORLAN_Export(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr,
                          nullptr),
            0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  fake.loads = false;
  EXPECT_EQ(
      VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr),
      0);
  EXPECT_EQ(VORLAN_GetLastError(), 14);
  fake.loads = true;
  // A write cut short by the file size limit: code 26, nothing handed on.
  AddFields();
  // Twenty records of 5000 characters make about 100000 bytes, far above the limit of 4096 set
  // below.
  const std::string big(5000, 'x');
  for (int i = 0; i < 20; ++i) {
    const int r = VORLAN_AddRecord(db, -2, "r", 0, nullptr, -1, 1, nullptr);
    VORLAN_SetData(db, 0, big.c_str(), r, 0, nullptr, nullptr);
  }
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal ends the process; ignored, the write that crosses the limit fails with
  // an error instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit cut = saved;
  // The soft limit alone is lowered, because a process without privileges could not raise the hard
  // one again.
  cut.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &cut);
  const int result =
      VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr);
  // The error code is fetched at once, and the limit is lifted before the checks, so test output
  // sent to a file is not cut as well.
  const int code = VORLAN_GetLastError();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(code, 26);
  EXPECT_TRUE(fake.exports.empty());
}

// A type-0 file of a small tree as the exchange library writes it.
TImportExchangeFile SmallFile(int16_t type = 0) {
  // Six cells a row, three rows: record 7 under "Haus", the category "Haus " with id 20, and
  // "Lose" with no path, id or info. 131105 is 2 * 65536 + 33, a record two levels down; 65826 is
  // the expanded category. The trailing blank in "Haus " must not make a second category.
  TImportExchangeFile f;
  f.importType = type;
  f.categoryColumnCount = 2;
  f.largestId = 20;
  // The last number is the precision: 3 for "Zahl" is taken over, while -1 leaves the field at its
  // default of two decimals.
  f.columns = {{"CATEGORY_1", 12, -1},   {"CATEGORY_2", 12, -1}, {"QUORVANT_ID", 4, -1},
               {"QUORVANT_INFO", 4, -1}, {"Name", 12, -1},       {"Zahl", 2, 3}};
  // A child row before its category's row.
  f.cells = {"Haus",  "Küche", "7", "131105", "Topf", "1.5", "Haus ", "",     "20",
             "65826", "",      "",  "",       "",     "",    "",      "Lose", "2"};
  f.recordCount = 3;
  return f;
}

TEST_F(ExchangeTest, ImportBuildsTheTreeFromTheFile) {
  AddFields();
  VORLAN_AddRecord(db, -2, "old", 0, nullptr, -1, 1, nullptr);
  int count = 0;
  int* ids = nullptr;
  ASSERT_EQ(ImportOwn(ImportBytes(SmallFile()), &count, &ids), 1);
  EXPECT_FALSE(Exists(ownPath));  // a caller's file goes after success
  TDBManager& d = Engine();
  // Type 0 replaces the fields too: "Betrag" has given way to "Zahl", so there are still two.
  ASSERT_EQ(d.GetFieldCount(), 2);
  EXPECT_EQ(d.GetField(1)->type.decimals, 3);
  EXPECT_EQ(d.GetField(0)->type.decimals, 2);  // precision -1
  // "Haus" row (after its child) gives the category id 20 and expands it.
  TDBCategoryData* haus = d.GetEntry(20);
  ASSERT_NE(haus, nullptr);
  EXPECT_TRUE(haus->isCategory);
  EXPECT_EQ(d.GetCategoryInfo(haus->categoryId)->expanded, 1);
  TDBCategoryData* topf = d.GetEntry(7);
  ASSERT_NE(topf, nullptr);
  EXPECT_STREQ(d.GetEntryText(topf, false), "Küche");     // the last category text titles it
  EXPECT_STREQ(VORLAN_GetData(db, 1, 7, 1, 0), "1.500");  // stored with 3 decimals
  // The list names the imported records, Topf and Lose, but not the category; a 0 follows the last
  // id.
  ASSERT_EQ(count, 2);
  // Copied first, because the list is released through VORLAN_GetCategoryDeleteChildList two lines
  // down.
  std::vector<int> got(ids, ids + count);
  EXPECT_EQ(ids[count], 0);
  VORLAN_GetCategoryDeleteChildList(ids);
  // Ids are listed in file order, so the record of the first row leads.
  EXPECT_EQ(got[0], 7);
  EXPECT_EQ(d.EntryIndex().Count(), 3);  // Haus, Topf and Lose; "old" is gone
  EXPECT_EQ(d.modified, 1);
}

TEST_F(ExchangeTest, ExportedTreeComesBackWithItsIdsAndStates) {
  AddFields();
  const TTree t = BuildTree(db);
  VORLAN_SetData(db, 0, "Wert", t.deep, 0, nullptr, nullptr);
  const TExported e = Export(0x800);
  // Turns the export into an import file by hand. Just the value of each pair is taken over, as
  // import files have one text per cell.
  TImportExchangeFile f;
  f.recordCount = e.records;
  f.categoryColumnCount = 3;
  // Flat was created last and so has the highest id in use.
  f.largestId = t.flat;
  for (const auto& c : e.columns) f.columns.push_back({c.name, c.sqlType, 2});
  for (const auto& row : e.rows)
    for (const auto& cell : row) f.cells.push_back(cell.first);
  // Emptied first, so whatever is found below must have come from the file.
  VORLAN_EmptyData(db, 0);
  ASSERT_EQ(ImportOwn(ImportBytes(f)), 1);
  TDBManager& d = Engine();
  for (int id : {t.top, t.mid}) {
    ASSERT_NE(d.GetEntry(id), nullptr) << id;
    EXPECT_TRUE(d.GetEntry(id)->isCategory);
  }
  EXPECT_EQ(d.GetCategoryInfo(d.GetEntry(t.top)->categoryId)->expanded, 1);
  // Mid was exported collapsed and has to come back so, although its parent is expanded.
  EXPECT_EQ(d.GetCategoryInfo(d.GetEntry(t.mid)->categoryId)->expanded, 0);
  EXPECT_STREQ(d.GetEntryText(t.deep, false), "Deep");
  EXPECT_STREQ(d.GetEntryText(t.flat, false), "Flat");
  EXPECT_EQ(VORLAN_IsChildOf(db, t.mid, t.deep), 1);
  EXPECT_STREQ(VORLAN_GetData(db, 0, t.deep, 1, 0), "Wert");
  EXPECT_EQ(d.EntryIndex().Count(), 4);
}

TEST_F(ExchangeTest, ImportTypesAndFlags) {
  AddFields();
  const int kept = VORLAN_AddRecord(db, -2, "kept", 0, nullptr, -1, 1, nullptr);
  // Type 1 updates the record that the id names, in place and unmarked.
  TImportExchangeFile update;
  update.importType = 1;
  // "betrag" in lower case still finds the field "Betrag". The first row names the kept record;
  // the second has no id and becomes a new one.
  update.columns = {{"QUORVANT_ID", 4, -1}, {"betrag", 2, 2}};
  update.cells = {std::to_string(kept), "4.25", "", "1"};
  update.recordCount = 2;
  int count = 0;
  int* ids = nullptr;
  ASSERT_EQ(ImportOwn(ImportBytes(update), &count, &ids), 1);
  EXPECT_STREQ(VORLAN_GetData(db, 1, kept, 1, 0), "4.25");
  // Only the new record is listed, not the one updated in place.
  ASSERT_EQ(count, 1);
  EXPECT_NE(ids[0], kept);
  VORLAN_GetCategoryDeleteChildList(ids);
  // Type 2 appends; an id already used gives a counter id.
  update.importType = 2;
  ASSERT_EQ(ImportOwn(ImportBytes(update)), 1);
  // Two records from before plus both rows: the row naming the kept id is appended as well and
  // does not update it.
  EXPECT_EQ(Engine().EntryIndex().Count(), 4);
  // A column without a field: 0, code 11, nothing imported.
  update.columns[1].name = "Fehlt";
  // Taken before the refused import, to compare with the state after it.
  const std::string before = Body();
  EXPECT_EQ(ImportOwn(ImportBytes(update)), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(Body(), before);
  EXPECT_TRUE(Exists(ownPath));  // a caller's file stays after a failure
  unlink(ownPath.c_str());

  // Through the library: 0x200 added, field names as names, ours deleted.
  fake.importFileBytes = ImportBytes(SmallFile(2));
  EXPECT_EQ(VORLAN_Import(db, nullptr, "doc", nullptr, nullptr, nullptr, 0x10, nullptr, nullptr, 0,
                          nullptr, nullptr, nullptr),
            0);  // type 2: "Zahl" has no field
  ASSERT_EQ(fake.imports.size(), 1u);
  EXPECT_EQ(fake.imports[0].flags, 0x210);
  EXPECT_EQ(fake.imports[0].names, (std::vector<std::string>{"Name", "Betrag"}));
  EXPECT_EQ(fake.imports[0].exchangePath.find("/tmp/vorlan"), 0u);
  // The import's own exchange file is removed even though this import failed.
  EXPECT_FALSE(Exists(fake.imports[0].exchangePath));

  // In order: the flags passed in, what the library returns, the file it writes, the answer
  // expected from VORLAN_Import and the error code expected after it.
  struct TCase {
    int flags;
    int result;
    std::string bytes;
    int answer;
    int code;
  };
  const std::vector<TCase> cases = {
      {0x400, 0, "", 1, 0},  // edit only: 1 whatever the library says
      {0, 0, "", 0, 15},     // the library failed
      {0, 1, "", 0, 17},     // an empty file
      {0, 1, ImportBytes(SmallFile(0)), 1, 0},
  };
  for (const TCase& c : cases) {
    fake.importResult = c.result;
    fake.importFileBytes = c.bytes;
    EXPECT_EQ(VORLAN_Import(db, "def.imp", nullptr, nullptr, nullptr, nullptr, c.flags, nullptr,
                            nullptr, 0, nullptr, nullptr, nullptr),
              c.answer)
        << c.flags;
    EXPECT_EQ(VORLAN_GetLastError(), c.code) << c.flags;
    EXPECT_FALSE(Exists(fake.imports.back().exchangePath));
  }
  // A caller's file that is missing, and the library missing.
  EXPECT_EQ(VORLAN_Import(db, "/nonexistent/x", nullptr, nullptr, nullptr, nullptr, 0x100000,
                          nullptr, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  // A caller's file that cannot be found gives 16, unlike the 17 for one that is there but empty
  // or damaged.
  EXPECT_EQ(VORLAN_GetLastError(), 16);
  fake.loads = false;
  // The library is required even for a caller's file that its import function never sees.
  EXPECT_EQ(ImportOwn(ImportBytes(SmallFile())), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 14);
  unlink(ownPath.c_str());
}

TEST_F(ExchangeTest, ImportDefinitionOpensThroughTheImport) {
  char folder[] = "/tmp/imp_openXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string definition = std::string(folder) + "/Quelle.imp";
  // The content does not matter, as the fake ignores the definition; the file is there to be
  // opened by name.
  std::ofstream(definition) << "[x]\n";
  fake.importFileBytes = ImportBytes(SmallFile());
  VORLAN_DB opened = VORLAN_OpenDB(definition.c_str(), nullptr, 1, 0, nullptr, 1, 0, 0);
  ASSERT_NE(opened, nullptr);
  ASSERT_EQ(fake.imports.size(), 1u);
  EXPECT_EQ(fake.imports[0].definition, definition);
  EXPECT_EQ(fake.imports[0].flags, 0x200);
  // Entry 20 is the category "Haus" of SmallFile, so the imported data is in the opened database.
  EXPECT_NE(DatabasePool().Find(opened)->GetEntry(20), nullptr);
  VORLAN_CloseDB(opened);
  // A failed import leaves nothing open.
  fake.importResult = 0;
  EXPECT_EQ(VORLAN_OpenDB(definition.c_str(), nullptr, 1, 0, nullptr, 1, 0, 0), nullptr);
  std::filesystem::remove_all(folder);
}

// Global, since the callback is a plain function pointer and cannot carry a capture.
std::vector<int> g_progress;
void Progress(int percent) { g_progress.push_back(percent); }

TEST_F(ExchangeTest, ImportReportsProgressAndMergesSiblings) {
  TImportExchangeFile f;
  f.categoryColumnCount = 2;
  f.columns = {{"C1", 12, 0}, {"C2", 12, 0}, {"Wert", 12, 0}};
  for (int i = 0; i < 1000; ++i) {
    // Texts that differ in case and trailing blanks name one category;
    // "a@^^@b" does not meet the path "a", "b".
    const char* top = i % 3 == 0 ? "Haus" : i % 3 == 1 ? "HAUS  " : "a@^^@b";
    // Odd rows have "x" as second text and so lie below a category; even rows end at the first
    // text, which titles the record itself.
    f.cells.insert(f.cells.end(), {top, i % 2 ? "x" : "", std::to_string(i)});
  }
  f.recordCount = 1000;
  g_progress.clear();
  ASSERT_EQ(ImportOwn(ImportBytes(f), nullptr, nullptr, &Progress), 1);
  // One call before the first row, one after each of rows 1 to 999, and a closing 0.
  ASSERT_EQ(g_progress.size(), 1001u);
  EXPECT_EQ(g_progress.front(), 0);
  EXPECT_EQ(g_progress[1], 0);  // after row 1: 100 / 1000
  // Entry k is 100 * k / 1000 in whole numbers: 99900 / 1000 gives 99.
  EXPECT_EQ(g_progress[999], 99);
  EXPECT_EQ(g_progress.back(), 0);
  int categories = 0;
  for (TDBCategoryData* e : Engine().EntryIndex().GetAll()) categories += e->isCategory;
  EXPECT_EQ(categories, 2);  // "Haus" and "a@^^@b"; "x" is a record title
}

HCURSOR g_cursorInProgress = nullptr;
void CursorProgress(int) { g_cursorInProgress = GetCursor(); }

TEST_F(ExchangeTest, WaitCursorWhileExportingAndImporting) {
  const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT), arrow = LoadCursorA(nullptr, IDC_ARROW);
  // A known cursor to start from, so the later checks show that it is restored and not just
  // changed.
  SetCursor(arrow);
  HCURSOR during = nullptr;
  // Replaces the fake's export to look at the cursor in the middle of the call; the fake's
  // destructor restores the table.
  ExternalLibraries().ODBC_EXPORT_VRL = [&](const char*, const char*, const char*,
                                            void (*)(char*), int, int, const char* const*,
                                            const char* const*,
                                            int (*)(const char*, const char*, int, int)) {
    during = GetCursor();
    return 1;
  };
  VORLAN_AddRecord(db, -2, "a", 0, nullptr, -1, 1, nullptr);
  EXPECT_EQ(VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_EQ(during, wait);
  EXPECT_EQ(GetCursor(), arrow);

  TImportExchangeFile f;
  f.columns = {{"Wert", 12, 0}};
  f.cells = {"1"};
  f.recordCount = 1;
  // The library's import function is not called for a caller's file, so the progress callback is
  // the place to look at the cursor.
  ASSERT_EQ(ImportOwn(ImportBytes(f), nullptr, nullptr, &CursorProgress), 1);
  EXPECT_EQ(g_cursorInProgress, wait);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(ExchangeTest, LinkedImportLinksOnlyFromTheLibrary) {
  TImportExchangeFile f;
  f.importType = 3;
  f.linkHandle = 42;
  f.isMySql = 0;
  f.dataSource = "Quelle";
  f.tableName = "Tabelle";
  f.identField = "ID";
  f.columns = {{"Name", 12, 0}, {"ID", 4, 0}};
  // Files of type 3 have one cell more per row than columns: the value of the ident field follows
  // the row's own cells, here "5" and "9".
  f.cells = {"a", "5", "5", "b", "9", "9"};
  f.recordCount = 2;
  // Stands for an earlier link, which the import has to close before it takes over handle 42.
  Engine().externalLink = 17;
  fake.importFileBytes = ImportBytes(f);
  ASSERT_EQ(VORLAN_Import(db, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0,
                          nullptr, nullptr, nullptr),
            1);
  TDBManager& d = Engine();
  EXPECT_EQ(fake.closedOdbc, std::vector<int32_t>{17});
  EXPECT_EQ(d.externalLink, 42);
  EXPECT_EQ(d.externalTable, "Tabelle");
  EXPECT_EQ(d.identityColumn, "ID");
  // The column named by identField becomes the counter, without decimals, and its value is 9, the
  // higher of the two ids.
  TDBFieldInfo* key = d.GetField(1);
  EXPECT_TRUE(key->type.isCounter);
  EXPECT_EQ(key->type.decimals, 0);
  EXPECT_EQ(static_cast<int>(key->type.counterValue), 9);
  // The same file as a caller's: filled as type 0, nothing linked.
  ASSERT_EQ(ImportOwn(ImportBytes(f)), 1);
  EXPECT_EQ(d.externalLink, 42);  // the earlier link is left alone
  EXPECT_EQ(d.GetFieldCount(), 2);
  EXPECT_FALSE(d.GetField(1)->type.isCounter);
}

TEST_F(ExchangeTest, DuplicateKeysGiveOneBoxThenReadOnly) {
  TImportExchangeFile f;
  f.importType = 3;
  f.identField = "ID";
  f.columns = {{"ID", 4, 0}};
  // Two cells a row, the ID column and the ident value: three records with the same key, so two
  // repeats but one message.
  f.cells = {"1", "1", "1", "1", "1", "1"};
  f.recordCount = 3;
  fake.importFileBytes = ImportBytes(f);
  int boxes = 0;
  // Must be alive during the import, which would otherwise wait for someone to answer the box.
  ScopedModalResponder responder([&](const ModalContext& context) {
    ++boxes;
    EXPECT_EQ(context.kind, ModalKind::kMessageBox);
    EXPECT_NE(context.text.find("doppelte ID"), std::string::npos);
    EndDialog(context.window, IDOK);
  });
  ASSERT_EQ(VORLAN_Import(db, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0,
                          nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(boxes, 1);
  // Duplicate keys do not fail the import; the data is loaded, but the database can no longer be
  // written.
  EXPECT_EQ(Engine().readOnly, 1);
  EXPECT_EQ(Engine().modified, 0);
}

TEST_F(ExchangeTest, DamagedFilesChangeNothing) {
  AddFields();
  BuildTree(db);
  const std::string before = Body();
  const std::string good = ImportBytes(SmallFile());
  std::vector<std::string> damaged;
  // Every proper beginning of the good file, cut after each byte in turn. The empty file has its
  // own case in ImportTypesAndFlags.
  for (size_t n = 1; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  damaged.push_back(good + "x");
  // Returns a copy of the good file with n bytes overwritten at an offset; the length stays the
  // same.
  auto patched = [&](size_t at, const void* value, size_t n) {
    std::string s = good;
    std::memcpy(s.data() + at, value, n);
    return s;
  };
  const int32_t huge = INT32_MAX, minus = -1;
  const int16_t nine = 9, many = 7, negative = -1;
  damaged.push_back(patched(0, &huge, 4));  // record count
  damaged.push_back(patched(0, &minus, 4));
  // Offset 22 is the second of the three text lengths that start at 18.
  damaged.push_back(patched(22, &huge, 4));  // a text length
  damaged.push_back(patched(22, &minus, 4));
  // 16 + 2 + 12 = 30. This holds because SmallFile leaves its three header texts empty, so each
  // takes just its 4-byte length. The column count is at 30, the category column count at 32 and
  // the import type at 34.
  const size_t counts = 4 * 4 + 2 + 3 * 4;           // header up to the counts
  damaged.push_back(patched(counts + 4, &nine, 2));  // import type 9
  // 7 against the six columns of SmallFile.
  damaged.push_back(patched(counts + 2, &many, 2));  // category columns > columns
  damaged.push_back(patched(counts, &negative, 2));  // column count
  const int32_t nearLimit = INT32_MAX - 5;
  damaged.push_back(patched(8, &nearLimit, 4));  // largest id near the limit
  for (size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_EQ(ImportOwn(damaged[i]), 0) << i;
    EXPECT_EQ(VORLAN_GetLastError(), 17) << i;
    // A refused file stays on disk, so each round removes its own.
    unlink(ownPath.c_str());
  }
  EXPECT_EQ(Body(), before);
  // The undamaged file still goes in, so the refusals above came from the damage and not from the
  // file they were made of.
  EXPECT_EQ(ImportOwn(good), 1);
}

TEST(ExchangeCodec, ImportFileRoundTrip) {
  const TImportExchangeFile f = SmallFile(3);
  TImportExchangeFile with = f;
  // Adds the ident value that type 3 needs after every sixth cell, at i = 5, 11 and 17, which
  // makes 21 cells out of 18.
  with.cells.clear();
  for (size_t i = 0; i < f.cells.size(); ++i) {
    with.cells.push_back(f.cells[i]);
    if (i % 6 == 5) with.cells.push_back(std::to_string(i));
  }
  TMemFile file(64);
  WriteImportExchangeFile(file, with);
  TImportExchangeFile back;
  ASSERT_TRUE(ReadImportExchangeFile(file, back));
  EXPECT_EQ(back.cells, with.cells);
  EXPECT_EQ(back.largestId, 20);
  EXPECT_EQ(back.columns[5].precision, 3);
}

// Adds a temporary folder to the fixture; the tests fill it through Touch.
class DirectoryImportTest : public ExchangeTest {
 public:
  void SetUp() override {
    ExchangeTest::SetUp();
    char folder[] = "/tmp/dir_importXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root = folder;
  }
  void TearDown() override {
    std::filesystem::remove_all(root);
    ExchangeTest::TearDown();
  }
  // Creates missing parent folders too, so "x/y/deep.txt" works in one call.
  void Touch(const std::string& relative) {
    const std::filesystem::path path = root + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  std::string root;
};

TEST_F(DirectoryImportTest, FoldersBecomeCategories) {
  Touch("A.TXT");
  Touch("b.txt");
  Touch("c.doc");
  const char* masks[] = {"*.txt", "*.TXT"};
  // A file that meets both masks is imported once, and "c.doc" meets neither.
  ASSERT_EQ(VORLAN_ImportDir(db, root.c_str(), 1, 1, 2, masks), 1);
  TDBManager& d = Engine();
  ASSERT_EQ(d.GetFieldCount(), 2);
  EXPECT_EQ(d.GetField(0)->name, "FILENAME");
  EXPECT_EQ(d.EntryIndex().Count(), 2);
  std::vector<TDBCategoryData*> all;
  d.CollectAllEntries(all);
  std::vector<std::string> names, shorts;
  for (TDBCategoryData* e : all) {
    names.push_back(VORLAN_GetData(db, 0, e->entryId, 1, 0));
    shorts.push_back(VORLAN_GetData(db, 1, e->entryId, 1, 0));
  }
  // Sorted, because a folder lists its files in no fixed order.
  std::sort(names.begin(), names.end());
  std::sort(shorts.begin(), shorts.end());
  EXPECT_EQ(names, (std::vector<std::string>{root + "/A.TXT", root + "/b.txt"}));
  // The second field holds the bare name in lower case, while the full path keeps "A.TXT" as it is
  // on disk.
  EXPECT_EQ(shorts, (std::vector<std::string>{"a.txt", "b.txt"}));

  // Depth 2, and a link to a folder outside that is not followed.
  Touch("x/y/deep.txt");
  Touch("x/one.txt");
  char outside[] = "/tmp/dir_outsideXXXXXX";
  ASSERT_NE(mkdtemp(outside), nullptr);
  std::ofstream(std::string(outside) + "/secret.txt") << "s";
  symlink(outside, (root + "/link").c_str());
  // The trailing slash on the root must make no difference. With a single mask, "*.txt" has to
  // match "A.TXT" as well.
  ASSERT_EQ(VORLAN_ImportDir(db, (root + "/").c_str(), 1, 1, 1, masks), 1);
  std::filesystem::remove_all(outside);
  EXPECT_EQ(d.GetFieldCount(), 2);  // category columns make no fields
  int records = 0, categories = 0;
  for (TDBCategoryData* e : d.EntryIndex().GetAll()) (e->isCategory ? categories : records)++;
  // A.TXT, b.txt, one.txt and deep.txt: the second import replaces the two records of the first,
  // and the file behind the link is missing.
  EXPECT_EQ(records, 4);
  EXPECT_EQ(categories, 1);  // "x"; "y" titles deep.txt
}

TEST_F(DirectoryImportTest, Refusals) {
  Touch("a.txt");
  const char* masks[] = {"*.txt"};
  EXPECT_EQ(VORLAN_ImportDir(nullptr, root.c_str(), 0, 1, 1, masks), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  // Added so the last check can show that a refused import does not empty the database first.
  const int kept = VORLAN_AddRecord(db, -2, "kept", 0, nullptr, -1, 1, nullptr);
  EXPECT_EQ(VORLAN_ImportDir(db, nullptr, 0, 1, 1, masks), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ImportDir(db, (root + "/none").c_str(), 0, 1, 1, masks), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  // Esc queued: nothing imported.
  HWND window =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Posted to a window of this thread, so the key is waiting in its queue when the import looks
  // for it.
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(VORLAN_ImportDir(db, root.c_str(), 0, 1, 1, masks), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  DestroyWindow(window);
  EXPECT_NE(Engine().GetEntry(kept), nullptr);
}

}  // namespace
