// Writing a database into its delimited text source: the line format
// against golden files, the definition keys, and the replacing write
// (inode, mode, links, a write cut short by the file-size limit).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/engine/dbmanager.h"

namespace {

using vorlan_test::ListFolder;
using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

// Puts a new entry into the views, below its category.
TDBCategoryData* Show(TDBManager& db, TDBCategoryData* entry) {
  std::vector<TDBCategoryData*> shown{entry};
  db.AddEntriesToViews(shown, true);
  return entry;
}

TDBFieldInfo* AddField(TDBManager& db, const char* name, int16_t type, int16_t decimals = 2) {
  TDBFieldInfo field;
  field.name = name;
  field.type.dataType = type;
  field.type.decimals = decimals;
  return db.InsertField(field, -1);
}

// Values go in by position, in the order the fields were added. A shorter list leaves the
// remaining fields unset, as in the record Leer, which gets none at all.
TDBCategoryData* AddRecord(TDBManager& db, const char* title, const std::vector<std::string>& values,
                           int32_t category = -2) {
  TDBRecordData* record = db.NewRecord(title);
  for (size_t i = 0; i < values.size(); ++i) record->SetValue(static_cast<int>(i), values[i].c_str());
  return Show(db, db.NewEntry(category, record->recordId, false, -1, -1));
}

// The caller chooses the id, so that children can name their parent by a known number. The
// category also gets a record of its own with the same name.
TDBCategoryData* AddCategory(TDBManager& db, int32_t id, const char* name, int32_t parent,
                             bool expanded) {
  auto category = std::make_unique<TDBCategoryInfo>();
  category->categoryId = id;
  category->name = name;
  category->parentCategoryId = parent;
  category->expanded = expanded ? 1 : 0;
  db.RegisterCategory(category);
  TDBRecordData* record = db.NewRecord(name);
  return Show(db, db.NewEntry(id, record->recordId, true, -1, -1));
}

// Key column, text, number, date, yes/no.
void FlatFields(TDBManager& db) {
  db.identityColumn = "ID";
  AddField(db, "ID", kDataTypeNumber, 0);
  AddField(db, "Name", kDataTypeText);
  AddField(db, "Betrag", kDataTypeNumber);
  AddField(db, "Datum", kDataTypeDate);
  AddField(db, "Ok", kDataTypeYesNo);
}

// The records run from filled to entirely empty. None has a value in the key column, yet the
// export writes a number there, 0 for the first record.
void Flat(TDBManager& db) {
  FlatFields(db);
  AddRecord(db, "Meier", {"", "Meier", "12.50", "24.12.2005.0.0.0.0", "1"});
  AddRecord(db, "Schulz", {"", "Schulz", "", "", "0"});
  AddRecord(db, "Leer", {});
}

// A top category A (expanded) holding a subcategory B with a record, a
// record in A and a top-level record: D = 2.
void Categories(TDBManager& db) {
  db.identityColumn = "ID";
  AddField(db, "ID", kDataTypeNumber, 0);
  AddField(db, "Name", kDataTypeText);
  // A parent of -2 means top level, and 0 is the id of A, so B hangs below it.
  AddCategory(db, 0, "A", -2, true);
  AddCategory(db, 1, "B", 0, false);
  AddRecord(db, "r1", {"", "eins"}, 1);
  AddRecord(db, "r2", {"", "zwei"}, 0);
  AddRecord(db, "t", {"", "oben"});
}

// Values holding the separator, CR LF and a decimal number.
void Awkward(TDBManager& db) {
  FlatFields(db);
  // The text holds both a semicolon and a comma, so it clashes with the separator in either golden
  // file. The environment's decimal separator is a comma too.
  AddRecord(db, "x", {"", "a;b,c", "1.50", "", "1"});
  AddRecord(db, "y", {"", "zwei\r\nZeilen\n", "-3.00", "", "0"});
}

// One export: build fills a fresh database, headerOff leaves out the line of column names, and a
// delimiter of '\0' means that texts are written without quotes.
struct GoldenCase {
  const char* golden;
  std::function<void(TDBManager&)> build;
  bool headerOff;
  char delimiter;
  char separator;
};

class TextExport : public testing::Test {
 protected:
  void SetUp() override { folder_ = vorlan_test::MakeTempDir("text"); }
  // Sits in the base class, so it exists before the db_ of WriteBack is built and until after that
  // is destroyed.
  FakeEnvironment environment_;  // decimal separator ","
  std::string folder_;
};

TEST_F(TextExport, LinesMatchTheGoldenFiles) {
  const GoldenCase cases[] = {
      {"flat_header.txt", Flat, false, '"', ';'},
      {"flat_noheader.txt", Flat, true, '"', ';'},
      {"categories.txt", Categories, false, '"', ';'},
      {"categories_noheader.csv", Categories, true, '\0', ','},
      {"awkward_semicolon.txt", Awkward, false, '"', ';'},
      {"awkward_comma.csv", Awkward, false, '\'', ','},
      {"flat_tab.tab", Flat, false, '\0', '\t'},
      {"flat_blank.asc", Flat, true, '"', ' '},
      {"empty.txt", [](TDBManager& db) { FlatFields(db); }, false, '"', ';'},
  };
  // When the variable names a folder, each result is also written there. The comparison still
  // runs, against the files under DataPath.
  const char* update = std::getenv("VORLAN_UPDATE_GOLDEN");
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    TDBManager db;
    c.build(db);
    const std::string path = folder_ + "/" + c.golden;
    ASSERT_TRUE(db.ExportText(path, c.headerOff, c.delimiter, c.separator));
    const std::string written = ReadFile(path);
    if (update != nullptr) WriteFile(std::string(update) + "/" + c.golden, written);
    EXPECT_EQ(written, ReadFile(vorlan_test::DataPath(std::string("engine/text/") + c.golden)));
    // Never a line end after the last line.
    if (!written.empty()) {
      EXPECT_NE(written.back(), '\n');
    }
  }
}

// Writes an import definition with the given key lines.
std::string Definition(const std::string& folder, const std::string& lines) {
  // The name is the same each time, so a new definition replaces the previous one in that folder.
  const std::string path = folder + "/def.imp";
  WriteFile(path, "[ODBC_IMPORT]\r\n" + lines);
  return path;
}

TEST_F(TextExport, OnlyAnExistingTextFileOfTheLinkedImportIsAccepted) {
  const std::string source = folder_ + "/daten.csv";
  WriteFile(source, "alt");
  // A folder whose own name has an accepted ending: neither the folder nor the file without an
  // ending inside it may pass as a text source.
  mkdir((folder_ + "/ordner.txt").c_str(), 0700);
  WriteFile(folder_ + "/ordner.txt/daten", "alt");
  WriteFile(folder_ + "/daten.dat", "alt");
  symlink(source.c_str(), (folder_ + "/link.TXT").c_str());
  const std::string good = "TXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\n";
  struct Case {
    const char* what;
    std::string lines;
    bool accepted;
  };
  const std::string longName = folder_ + "/" + std::string(260, 'x') + ".csv";
  const Case cases[] = {
      {"accepted", good + "DATASOURCE=" + source, true},
      {"upper-case ending through a link", good + "DATASOURCE=" + folder_ + "/link.TXT", true},
      {"text use off", "TXT_IMPORT_USE=0\r\nIMPORT_TYPE=3\r\nDATASOURCE=" + source, false},
      {"text use missing", "IMPORT_TYPE=3\r\nDATASOURCE=" + source, false},
      {"another import type", "TXT_IMPORT_USE=1\r\nIMPORT_TYPE=2\r\nDATASOURCE=" + source, false},
      {"missing source", good + "DATASOURCE=" + folder_ + "/fehlt.csv", false},
      {"no source", good, false},
      {"other ending", good + "DATASOURCE=" + folder_ + "/daten.dat", false},
      {"ending only in a folder", good + "DATASOURCE=" + folder_ + "/ordner.txt/daten", false},
      {"a folder", good + "DATASOURCE=" + folder_ + "/ordner.txt", false},
      {"over-long path", good + "DATASOURCE=" + longName, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDBManager db;
    std::string out;
    // Both values of the last argument must lead to the same answer. The tests that look at the
    // written content pass false.
    EXPECT_EQ(db.WriteBackTextSource(Definition(folder_, c.lines), out, true), c.accepted);
    EXPECT_EQ(db.WriteBackTextSource(Definition(folder_, c.lines), out, false), c.accepted);
  }
  TDBManager db;
  std::string out;
  EXPECT_FALSE(db.WriteBackTextSource(folder_ + "/keine.imp", out, true));
  // Nothing refused was written.
  EXPECT_EQ(ReadFile(folder_ + "/daten.dat"), "alt");
  EXPECT_EQ(ReadFile(folder_ + "/ordner.txt/daten"), "alt");
}

// Separator types 0, 2 and 3 give tab, comma and blank. Type 4 takes the first character of the
// user separator, so |# gives |. An empty user separator, an unknown type and a missing type all
// end in a semicolon. The header is written when TXT_IMPORT_USECOLUMNS is 0 and left out when the
// key is missing. The delimiter goes round the text only: 0 stays bare while Meier is quoted.
TEST_F(TextExport, TheDefinitionChoosesSeparatorDelimiterAndHeader) {
  const std::string source = folder_ + "/daten.txt";
  struct Case {
    const char* keys;
    const char* firstLine;
  };
  const Case cases[] = {
      {"", "0;Meier"},  // no header, ";" for a missing separator type
      {"TXT_IMPORT_SEPTYPE=0\r\nTXT_IMPORT_STRING_DELIM=\"\r\n", "0\t\"Meier\""},
      {"TXT_IMPORT_SEPTYPE=2\r\nTXT_IMPORT_USECOLUMNS=0\r\n", "ID,Name"},
      {"TXT_IMPORT_SEPTYPE=3\r\n", "0 Meier"},
      {"TXT_IMPORT_SEPTYPE=4\r\nTXT_IMPORT_USER_SEP=|#\r\n", "0|Meier"},
      {"TXT_IMPORT_SEPTYPE=4\r\nTXT_IMPORT_USER_SEP=\r\n", "0;Meier"},
      {"TXT_IMPORT_SEPTYPE=9\r\n", "0;Meier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    WriteFile(source, "alt");
    TDBManager db;
    db.identityColumn = "ID";
    AddField(db, "ID", kDataTypeNumber, 0);
    AddField(db, "Name", kDataTypeText);
    AddRecord(db, "Meier", {"", "Meier"});
    // A second record gives the first line a line end even without a header, because none follows
    // the last line.
    AddRecord(db, "Zwei", {"", "Zwei"});
    std::string out;
    const std::string definition = Definition(
        folder_, std::string("TXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\nDATASOURCE=") + source +
                     "\r\n" + c.keys);
    ASSERT_TRUE(db.WriteBackTextSource(definition, out, false));
    EXPECT_EQ(out, source);
    const std::string written = ReadFile(source);
    EXPECT_EQ(written.substr(0, written.find("\r\n")), c.firstLine);
  }
}

class WriteBack : public TextExport {
 protected:
  void SetUp() override {
    TextExport::SetUp();
    source_ = folder_ + "/daten.txt";
    WriteFile(source_, "alter Inhalt");
    // Set by chmod so that the umask has no say; the replaced file must carry this mode over.
    chmod(source_.c_str(), 0640);
    definition_ = Definition(folder_, "TXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\nDATASOURCE=" + source_);
    Flat(db_);
  }
  TDBManager db_;
  std::string source_;
  std::string definition_;
};

// The replacement is a new file put in place of the old one, hence the different inode. Reached
// through a link, it must replace the target and leave the link a link. The final listing shows
// that no temporary file remains.
TEST_F(WriteBack, ReplacesTheFileKeepingModeAndLinks) {
  struct stat before {};
  ASSERT_EQ(stat(source_.c_str(), &before), 0);
  const std::string link = folder_ + "/verweis.txt";
  ASSERT_EQ(symlink("daten.txt", link.c_str()), 0);
  std::string out;
  ASSERT_TRUE(db_.WriteBackTextSource(
      Definition(folder_, "TXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\nDATASOURCE=" + link), out, false));
  struct stat after {};
  ASSERT_EQ(stat(source_.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  struct stat linkStat {};
  ASSERT_EQ(lstat(link.c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  EXPECT_EQ(ReadFile(source_).substr(0, 6), "0;Meie");
  EXPECT_EQ(ListFolder(folder_), (std::vector<std::string>{"daten.txt", "def.imp", "verweis.txt"}));
}

// The file-size limit stops the write part way (SIGXFSZ ignored): the old
// file stays byte for byte, no new file is left, the answer is false.
TEST_F(WriteBack, AWriteCutShortLeavesTheOldFile) {
  // At more than 20 bytes a line these records come to over 400000 bytes, far beyond the limit of
  // 4096 set below.
  for (int i = 0; i < 20000; ++i) AddRecord(db_, "viele", {"", "ein langer Name", "1.00", "", "1"});
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With the signal ignored, a write past the limit returns an error instead of ending the
  // process.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string out;
  const bool result = db_.WriteBackTextSource(definition_, out, false);
  // Put back before the checks, as the limit holds for every file this process writes, the test's
  // own output included.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(result);
  EXPECT_EQ(ReadFile(source_), "alter Inhalt");
  EXPECT_EQ(ListFolder(folder_), (std::vector<std::string>{"daten.txt", "def.imp"}));
}

// Every failing step of the replacement leaves the old file whole.
TEST_F(WriteBack, EveryInjectedFaultKeepsTheOldFileOrWritesTheNewOne) {
  std::string expected;
  {
    TDBManager reference;
    Flat(reference);
    // These are the settings that definition_ leads to without further keys: no header, no
    // delimiter, semicolon. The result can therefore be compared byte for byte.
    ASSERT_TRUE(reference.ExportText(folder_ + "/ref.txt", true, '\0', ';'));
    expected = ReadFile(folder_ + "/ref.txt");
    unlink((folder_ + "/ref.txt").c_str());
  }
  // Each round starts from the old content and makes a later call fail. Success must mean the new
  // content; a failure may leave either the old or the new one, but whole, and no extra file in
  // the folder.
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    WriteFile(source_, "alter Inhalt");
    std::string out;
    bool result = false;
    {
      // The inner block ends the fault injection before the results are read back.
      vorlan_test::TFaultyFileSystem faulty;
      faulty.FailCall(k);
      result = db_.WriteBackTextSource(definition_, out, false);
    }
    // A failure after the rename (the folder's sync) leaves the new file.
    const std::string now = ReadFile(source_);
    if (result) {
      EXPECT_EQ(now, expected);
    } else {
      EXPECT_TRUE(now == "alter Inhalt" || now == expected) << now;
    }
    EXPECT_EQ(ListFolder(folder_), (std::vector<std::string>{"daten.txt", "def.imp"}));
  }
}

}  // namespace
