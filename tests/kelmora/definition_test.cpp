// Definition files, the export column list, the serialised string and the
// path and text utilities.
#include <gtest/gtest.h>

#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/utilities.h"
#include "tests/support/test_support.h"

namespace {

// Writes files in the formats the module uses, reads them back and compares, with whole files as
// well as damaged ones. Definition files are INI text that ReadDefinition and WriteDefinition
// exchange with the shared GlobalInfo(), and ImportMode() selects the section. Export files begin
// with a binary column list, built here byte by byte and read by ReadExportColumns. The fixture
// gives each test an empty folder, import mode and a reset state. The last tests need none of this
// and call the tokenizer and the path helpers directly.
class DefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("def");
    ImportMode() = true;
    GlobalInfo().Reset();
  }
  std::string Path(const std::string& name) { return folder_ + "/" + name; }
  std::string folder_;
};

// A missing file is not an error. Its path is still recorded, and the old data source is cleared,
// so the defaults do not mix with the values of an earlier definition.
TEST_F(DefinitionTest, MissingFileGivesANewDefinitionWithTheAccessDriver) {
  CGlobalInfo& g = GlobalInfo();
  g.m_DataSource = "alt";
  g.ReadDefinition(Path("fehlt.imp").c_str());
  EXPECT_EQ(g.m_CurrentDefinitionPath, Path("fehlt.imp"));
  EXPECT_EQ(g.m_Driver, "Microsoft Access-Treiber (*.mdb)");
  EXPECT_EQ(g.m_DataSource, "");
  EXPECT_EQ(g.m_TextStringDelimiter, "\"");
  EXPECT_TRUE(g.m_DeleteOldDatabase);
  EXPECT_EQ(g.m_TextSeparatorType, 4);
}

// The values are picked for what an INI file handles badly: a semicolon and an umlaut in the
// password, line breaks and a tab in the statement, and an empty first field name.
TEST_F(DefinitionTest, RoundTripKeepsEveryValue) {
  CGlobalInfo& g = GlobalInfo();
  g.m_HostName = "host";
  g.m_DatabaseName = "db";
  g.m_UserName = "anna";
  g.m_Password = "geheim;ä";
  g.m_DataSource = "/daten/kunden.mdb";
  // An INI value ends with its line, so a statement with line breaks can only come back whole from
  // an encoded form.
  g.m_SqlStatement = "SELECT *\r\nFROM [Kunden]\tWHERE Ort = 'Köln'; -- für Müller";
  g.m_IsServer = true;
  g.m_DeleteOldDatabase = false;
  g.m_TableName = "[dbo].[Kunden]";
  g.m_ImportType = 3;
  g.m_ImportFlags = 0x400000;
  g.m_FieldConnections.resize(2);
  g.m_FieldConnections[0].m_Name = "Name";
  g.m_FieldConnections[0].m_ConnectName = "NAME";
  g.m_FieldConnections[0].m_CanConnect = 1;
  g.m_FieldConnections[0].m_SqlType = 12;
  g.m_FieldConnections[1].m_RealName = "Betrag";
  g.m_Categories = {"Ort", "PLZ"};
  g.m_SourceFields = {"NAME", "ORT"};
  g.m_Driver = "SQLite3";
  g.m_TextStringDelimiter = "'";
  g.m_TextFieldNames = {"", "Zweite"};
  g.m_TextFieldTypes = {12, 8};
  g.m_TextFieldPrecisions = {2, 3};
  g.m_ExportDataVersion = 2;
  const std::string file = Path("voll.imp");
  ASSERT_TRUE(g.WriteDefinition(file.c_str()));
  std::string stored = vorlan_test::ReadFile(file);
  // The password is stored in protected form behind the mark PROT1:, and its plain text must not
  // be anywhere in the file.
  EXPECT_EQ(stored.find("geheim"), std::string::npos);
  EXPECT_NE(stored.find("PASSWORD=PROT1:"), std::string::npos);
  EXPECT_NE(stored.find("[ODBC_IMPORT]"), std::string::npos);

  g.ReadDefinition(file.c_str());
  EXPECT_EQ(g.m_HostName, "host");
  EXPECT_EQ(g.m_Password, "geheim;ä");
  EXPECT_EQ(g.m_SqlStatement, "SELECT *\r\nFROM [Kunden]\tWHERE Ort = 'Köln'; -- für Müller");
  EXPECT_TRUE(g.m_IsServer);
  EXPECT_FALSE(g.m_DeleteOldDatabase);
  EXPECT_EQ(g.m_TableName, "[dbo].[Kunden]");
  EXPECT_EQ(g.m_ImportType, 3);
  EXPECT_EQ(g.m_ImportFlags, 0x400000);
  ASSERT_EQ(g.m_FieldConnections.size(), 2u);
  EXPECT_EQ(g.m_FieldConnections[0].m_ConnectName, "NAME");
  EXPECT_EQ(g.m_FieldConnections[0].m_CanConnect, 1);
  // The second connection was saved without these numbers being set. They must come back as -1,
  // since 0 would be a real index.
  EXPECT_EQ(g.m_FieldConnections[1].m_Precision, -1);
  EXPECT_EQ(g.m_FieldConnections[1].m_SourceIndex, -1);
  EXPECT_EQ(g.m_Categories, (std::vector<CString>{"Ort", "PLZ"}));
  EXPECT_EQ(g.m_TextStringDelimiter, "'");
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"", "Zweite"}));
  EXPECT_EQ(g.m_TextFieldTypes, (std::vector<int32_t>{12, 8}));
  EXPECT_EQ(g.m_ExportDataVersion, 2);

  // The export section of the same file is another definition.
  ImportMode() = false;
  // Only the import section was written, so reading as an export finds no values and clears the
  // host name.
  g.ReadDefinition(file.c_str());
  EXPECT_EQ(g.m_HostName, "");
}

// Shows what the reader does with gaps. An empty category is dropped, so two announced give only
// Ort. An empty text field name is kept, because names and types match by position. A missing
// precision counts as 2 and a missing type as 12: three precisions with only PREC1=5 give 2, 5, 2.
TEST_F(DefinitionTest, ReadingRulesOfTheFormat) {
  const std::string file = Path("hand.imp");
  vorlan_test::WriteFile(file,
                         "[ODBC_IMPORT]\r\n"
                         "NUMCATS=2\r\nCAT0=\r\nCAT1=Ort\r\n"
                         "TXT_IMPORT_NUMFIELDNAMES=2\r\nTXT_IMPORT_FIELDNAME0=\r\nTXT_IMPORT_FIELDNAME1=B\r\n"
                         "TXT_IMPORT_NUMPRECS=3\r\nTXT_IMPORT_PREC1=5\r\n"
                         "TXT_IMPORT_NUMDATATYPES=2\r\n"
                         "SQL_STATEMENT=SELECT \xE4 FROM t\xC4\r\n"
                         "PASSWORD=klartext\r\n");
  CGlobalInfo& g = GlobalInfo();
  g.ReadDefinition(file.c_str());
  EXPECT_EQ(g.m_Categories, (std::vector<CString>{"Ort"}));
  EXPECT_EQ(g.m_TextFieldNames, (std::vector<CString>{"", "B"}));
  EXPECT_EQ(g.m_TextFieldPrecisions, (std::vector<int32_t>{2, 5, 2}));
  EXPECT_EQ(g.m_TextFieldTypes, (std::vector<int32_t>{12, 12}));
  EXPECT_EQ(g.m_TextStringDelimiter, "");  // no key: no delimiter
  // In the old form the byte E4 stands for a carriage return and C4 for a semicolon. These are
  // also the letters ä and Ä in Windows-1252, so such a file cannot carry them in its statement.
  EXPECT_EQ(g.m_SqlStatement, "SELECT \r FROM t;");  // written by hand: the old escapes
  // Without the mark PROT1: the password is taken as plain text.
  EXPECT_EQ(g.m_Password, "klartext");
  EXPECT_EQ(g.m_Driver, "");

  // SQL_STATEMENT changed by another program: its hex form no longer counts.
  g.m_SqlStatement = "SELECT ä FROM t";
  ASSERT_TRUE(g.WriteDefinition(file.c_str()));
  ::WritePrivateProfileStringA("ODBC_IMPORT", "SQL_STATEMENT", "SELECT x FROM t", file.c_str());
  g.ReadDefinition(file.c_str());
  EXPECT_EQ(g.m_SqlStatement, "SELECT x FROM t");
}

// The count key decides how much is read. After the second save the file still holds CAT1 and
// CAT2, but the count is 1, so only x comes back.
TEST_F(DefinitionTest, WritingFewerCategoriesLeavesTheSurplusKeys) {
  CGlobalInfo& g = GlobalInfo();
  const std::string file = Path("kat.imp");
  g.m_Categories = {"a", "b", "c"};
  ASSERT_TRUE(g.WriteDefinition(file.c_str()));
  g.m_Categories = {"x"};
  ASSERT_TRUE(g.WriteDefinition(file.c_str()));
  EXPECT_NE(vorlan_test::ReadFile(file).find("CAT2=c"), std::string::npos);
  g.ReadDefinition(file.c_str());
  EXPECT_EQ(g.m_Categories, (std::vector<CString>{"x"}));
  EXPECT_FALSE(g.WriteDefinition(nullptr));
  // Writing does not create missing folders, it reports failure.
  EXPECT_FALSE(g.WriteDefinition((folder_ + "/kein/ordner.imp").c_str()));
}

// The counts come from the file and may be anything, so they must not set the size of the lists by
// themselves. 2147483648 is just above the largest 32-bit int, and 4294967295 would wrap to -1. No
// keys back these counts, so the lists have to stay short.
TEST_F(DefinitionTest, DamagedDefinitionFilesReadCleanly) {
  const struct {
    const char* name;
    // A std::string with a given length, since the last text begins with a zero byte and would be
    // empty as a C string.
    std::string text;
  } cases[] = {
      {"huge counts", "[ODBC_IMPORT]\nNUMCATS=2147483647\nNUMFIELDCONNECTIONS=2147483648\nTXT_IMPORT_NUMPRECS=99999999\n"
                      "TXT_IMPORT_NUMDATATYPES=0x7fffffff\nNUM_SRC_FIELDS=4294967295\n"},
      {"negative counts", "[ODBC_IMPORT]\nNUMCATS=-5\nTXT_IMPORT_NUMFIELDNAMES=-2147483648\n"},
      {"bad protected password", "[ODBC_IMPORT]\nPASSWORD=PROT1:!!!!\nSQL_STATEMENT_HEX=ZZ\n"},
      {"truncated", "[ODBC_IMPORT]\nDATASOURCE"},
      {"binary", std::string("\0\xff[ODBC_IMPORT\n=\n==\n[\n", 20)},
  };
  for (const auto& c : cases) {
    const std::string file = Path("kaputt.imp");
    vorlan_test::WriteFile(file, c.text);
    CGlobalInfo& g = GlobalInfo();
    g.ReadDefinition(file.c_str());
    EXPECT_LE(g.m_Categories.size(), 8u) << c.name;
    EXPECT_LE(g.m_FieldConnections.size(), 8u) << c.name;
    EXPECT_LE(g.m_TextFieldPrecisions.size(), 8u) << c.name;
    EXPECT_LE(g.m_TextFieldTypes.size(), 8u) << c.name;
    // A protected password that cannot be decoded reads as empty, and its raw text is not used
    // instead.
    EXPECT_EQ(g.m_Password, "") << c.name;
  }
}

// An export exchange file head: record count, column count, columns.
std::string ExchangeHead(int32_t records, int16_t columns, const std::vector<std::string>& parts) {
  // The two counts are written without padding, 4 and 2 bytes, so the first column begins at byte
  // 6.
  std::string bytes(reinterpret_cast<const char*>(&records), 4);
  bytes.append(reinterpret_cast<const char*>(&columns), 2);
  for (const std::string& p : parts) bytes += p;
  return bytes;
}

// A 4-byte length and then the text without a terminator: "NAME" takes 8 bytes.
std::string Serialised(const std::string& text) {
  int32_t n = static_cast<int32_t>(text.size());
  return std::string(reinterpret_cast<const char*>(&n), 4) + text;
}

// The texts come first, then 2 bytes of type and 4 of width. "NAME" with the caption "Name" makes
// 8 + 8 + 2 + 4 = 22 bytes.
std::string Column(const std::string& name, const std::string& caption, int16_t type) {
  int32_t width = 20;
  return Serialised(name) + Serialised(caption) + std::string(reinterpret_cast<const char*>(&type), 2) +
         std::string(reinterpret_cast<const char*>(&width), 4);
}

// The column list is read completely or not at all. A failure at any point returns false and
// leaves the three lists empty.
TEST_F(DefinitionTest, ExportColumnsAndTheirDamagedForms) {
  CGlobalInfo& g = GlobalInfo();
  std::vector<CString> names, captions;
  std::vector<int> types;
  g.m_ExchangeFilePath = Path("fehlt.exc").c_str();
  EXPECT_FALSE(g.ReadExportColumns(names, captions, types));

  const std::string good = ExchangeHead(5, 2, {Column("NAME", "Name", 12), Column("BETRAG", "Betrag €", 8)});
  g.m_ExchangeFilePath = Path("export.exc").c_str();
  // The text after the columns stands for the records. The reader must stop before it and not take
  // it for a column.
  vorlan_test::WriteFile(g.m_ExchangeFilePath.str(), good + "records follow");
  ASSERT_TRUE(g.ReadExportColumns(names, captions, types));
  EXPECT_EQ(names, (std::vector<CString>{"NAME", "BETRAG"}));
  EXPECT_EQ(captions, (std::vector<CString>{"Name", "Betrag €"}));
  EXPECT_EQ(types, (std::vector<int>{12, 8}));

  const int32_t huge = 0x7fffffff, negative = -1;
  // The cuts follow the layout. Five bytes end inside the column count, 8 inside the first length,
  // and 12 after two letters of NAME. 6 + 8 + 8 + 1 = 23 bytes leave half of the type. The other
  // cases announce more than follows, or a negative number.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"inside the count", good.substr(0, 5)},
      {"inside a length", good.substr(0, 8)},
      {"inside a name", good.substr(0, 12)},
      {"inside the type", good.substr(0, 6 + 8 + 8 + 1)},
      {"length beyond the data", ExchangeHead(1, 1, {std::string(reinterpret_cast<const char*>(&huge), 4) + "abc"})},
      {"negative length", ExchangeHead(1, 1, {std::string(reinterpret_cast<const char*>(&negative), 4)})},
      {"column count beyond the data", ExchangeHead(1, 32767, {Column("A", "B", 4)})},
      {"negative column count", ExchangeHead(1, -2, {})},
  };
  for (const auto& c : cases) {
    vorlan_test::WriteFile(g.m_ExchangeFilePath.str(), c.bytes);
    EXPECT_FALSE(g.ReadExportColumns(names, captions, types)) << c.name;
    // The lists still hold the good columns when the first case starts, so this also shows that a
    // failed read clears them.
    EXPECT_TRUE(names.empty() && captions.empty() && types.empty()) << c.name;
  }
}

TEST_F(DefinitionTest, SerialisedStrings) {
  const std::string file = Path("strings.bin");
  {
    // The block closes the file, so everything is written before it is read back.
    CFile out(file.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_TRUE(WriteLengthString("Müller", out));
    EXPECT_TRUE(WriteLengthString("", out));
  }
  // Müller is 6 bytes in Windows-1252, which gives 4 + 6 + 4 = 14. The length is passed because
  // the data contains zero bytes.
  EXPECT_EQ(vorlan_test::ReadFile(file), std::string("\x06\0\0\0Müller\0\0\0\0", 14));
  CFile in(file.c_str(), CFile::modeRead);
  CString text = "alt";
  EXPECT_TRUE(ReadLengthString(text, in));
  EXPECT_EQ(text, "Müller");
  EXPECT_TRUE(ReadLengthString(text, in));
  EXPECT_EQ(text, "");
  text = "alt";
  // An empty string and the end of the file differ: the first returns true and clears the text,
  // the second returns false and leaves it alone.
  EXPECT_FALSE(ReadLengthString(text, in));  // at the end
  EXPECT_EQ(text, "alt");
}

// Empty text gives no piece, but a separator at the end gives an empty last one. Collapsing drops
// the empty pieces before and between: ";;a;;b" gives a and b.
TEST(UtilitiesTest, TokenizerCases) {
  const struct {
    std::string text;
    char separator;
    bool trim, collapse;
    std::vector<CString> pieces;
    std::string textAfter;
  } cases[] = {
      {"  x ; y ;", ';', true, true, {"x", "y", ""}, "x ; y ;"},
      {"", ';', false, false, {}, ""},
      {"a;", ';', false, false, {"a", ""}, "a;"},
      {";", ';', false, false, {"", ""}, ";"},
      {";;a;;b", ';', false, true, {"a", "b"}, ";;a;;b"},
      {"a\nb\n", '\n', false, false, {"a", "b", ""}, "a\nb\n"},
  };
  for (const auto& c : cases) {
    CString text(c.text);
    c_StringTokenizer tokens(text, c.separator, c.trim, c.collapse);
    EXPECT_EQ(tokens.m_Pieces, c.pieces) << c.text;
    // Trimming also changes the caller's string: the blanks at its start are gone afterwards,
    // those around the inner separators stay.
    EXPECT_EQ(text, c.textAfter.c_str());
  }
}

// The folder and name functions return false and leave the output untouched if the path has no
// such part. Network paths and relative paths count as having no folder.
TEST(UtilitiesTest, PathServices) {
  CString folder = "unverändert";
  EXPECT_TRUE(GetFolderOfPath("/home/a/x.csv", folder));
  EXPECT_EQ(folder, "/home/a/");
  folder = "unverändert";
  EXPECT_FALSE(GetFolderOfPath("\\\\server\\share\\x.csv", folder));
  EXPECT_FALSE(GetFolderOfPath("relativ/x.csv", folder));
  EXPECT_EQ(folder, "unverändert");
  CString name = "n";
  EXPECT_FALSE(GetFileNameOfPath("/home/a/", name));
  EXPECT_TRUE(GetFileNameOfPath("/home/a/x.csv", name));
  EXPECT_EQ(name, "x.csv");
  CString extension;
  // A dot in a folder name does not start an extension, and of several dots in the file name the
  // last one counts.
  GetExtensionOfPath("/home/a.b/x", extension);
  EXPECT_EQ(extension, "");
  GetExtensionOfPath("/home/a/x.tar.csv", extension);
  EXPECT_EQ(extension, ".csv");
  CString out = "same";
  ChangeExtension("/a/b.csv", out, ".txt");
  EXPECT_EQ(out, "/a/b.txt");
  // Despite the name, the path ends in exactly one forward slash afterwards, even if it had two.
  CString slashes = "/a/b//";
  AppendBackslash(slashes);
  EXPECT_EQ(slashes, "/a/b/");
  EXPECT_TRUE(ContainsNoCase("Microsoft TEXT Driver", "text"));

  const std::string root = vorlan_test::MakeTempDir("paths");
  // Only the folders are made. The part after the last slash is taken as a file name and is not
  // created.
  EXPECT_TRUE(MakePath((root + "/eins/zwei/datei.txt").c_str()));
  EXPECT_TRUE(IsDirectory((root + "/eins/zwei").c_str()));
  EXPECT_FALSE(FileExists((root + "/eins/zwei/datei.txt").c_str()));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(FileExists(std::string(300, 'a').c_str()));

  char temp[260];
  // The file itself is created and not just named, so the second call below cannot return the same
  // name.
  ASSERT_TRUE(CreateTempFileName(temp, "kzv"));
  EXPECT_EQ(CString(temp).Find(KelmoraWorkFolder()), 0);
  EXPECT_TRUE(FileExists(temp));
  struct stat info;
  ASSERT_EQ(stat(KelmoraWorkFolder().GetString(), &info), 0);
  // The work folder holds copies of the user's data, so only its owner has access.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  char second[260];
  ASSERT_TRUE(CreateTempFileName(second, "kzv"));
  EXPECT_STRNE(temp, second);
}

}  // namespace
