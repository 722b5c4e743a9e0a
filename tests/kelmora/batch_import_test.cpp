// The batch import over text files read through the text driver: name
// matching, the run by file names and by IDs, its output byte for byte,
// stopping, failed file calls, the settings files and the dialog answered
// by the responder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelmora/batch_import.h"
#include "kelmora/batch_settings.h"
#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/target_files.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/import_exchange_file.h"
#include "tests/kelmora/failing_files.h"
#include "tests/support/odbc_drivers.h"
#include "tests/support/test_support.h"

namespace {

using kelmora::BatchResult;
using kelmora::CBatchSettings;

// The same name is registered in SetUp and stored in the definitions, so the two must stay equal
// for the connection to find the test driver.
const char kTextDriver[] = "Microsoft Text-Treiber (*.txt; *.csv)";

// The batch exchange file, read back.
struct BatchOutput {
  // The -1 here and in importType marks a value that was never read. After a file that holds
  // nothing but a count, importType is still -1 and the lists are empty.
  int32_t records = -1;
  std::string source, table, ident;
  int importType = -1;
  std::vector<std::string> names;
  std::vector<int> types, precisions;
  std::vector<std::vector<std::string>> rows;
};

// Reads the file front to back through one shared position: num and text both advance f.p, and p
// is a reference to it. The order of the statements is therefore the order of the format, and
// moving one shifts everything read after it.
BatchOutput ReadOutput(const std::string& path) {
  kelmora_test::FileBytes f(path);
  const std::string& b = f.b;
  size_t& p = f.p;
  auto num = [&](int bytes) { return f.Num(bytes); };
  auto text = [&] { return f.Text(); };
  BatchOutput o;
  o.records = num(4);
  // Four bytes alone are a valid file, the one a run without any imported record writes.
  if (p == b.size()) return o;
  EXPECT_EQ(num(4), 0);  // link
  EXPECT_EQ(num(2), 0);  // MySQL flag
  o.source = text();
  o.table = text();
  o.ident = text();
  // Kept for later: the column descriptions start only after three more values, and the rows carry
  // no count of their own, so this number also says how many texts make up a row.
  const int columns = num(2);
  EXPECT_EQ(num(2), 0);       // categories
  EXPECT_EQ(text(), "");      // reserved
  o.importType = num(2);
  for (int i = 0; i < columns; ++i) {
    o.names.push_back(text());
    o.types.push_back(num(2));
    o.precisions.push_back(num(2));
  }
  for (int r = 0; r < o.records; ++r) {
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i) row.push_back(text());
    o.rows.push_back(row);
  }
  // Ending exactly on the last byte catches surplus data as well as a field read with the wrong
  // width.
  EXPECT_EQ(p, b.size());
  return o;
}

// Gives each test its own folder with one target and one source definition, both describing text
// files. A test writes its data files, adjusts settings_ and calls Run, then reads output_ back.
// Folders and definitions have to exist first, because a run with one of them missing does not
// start.
class BatchImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorlan_test::UseTestDrivers({"SQLite3"}, {{kTextDriver, KELMORA_TEST_TEXT_DRIVER}});
    document_ = vorlan_test::MakeTempDir("batch");
    targets_ = document_ + "/ziel";
    sources_ = document_ + "/quelle";
    ASSERT_EQ(::mkdir(targets_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(sources_.c_str(), 0700), 0);
    output_ = document_ + "/batch.out";
    // The call context and the import mode live outside the fixture, so they are set afresh here
    // and nothing carries over from the test before.
    CallContext() = KelmoraCallContext();
    CallContext().m_DocumentPath = document_.c_str();
    ImportMode() = true;
    settings_.m_TargetDefinition = (document_ + "/ziel.imp").c_str();
    settings_.m_SourceDefinition = (document_ + "/quelle.imp").c_str();
    settings_.m_TargetFolder = targets_.c_str();
    settings_.m_SourceFolder = sources_.c_str();
    settings_.m_TargetIdField = "Nr";
    settings_.m_SourceIdField = "Nr";
    // The four fields cover the possible origins: Nr is in both definitions, Name only in the
    // target's, Wert only in the source's. Extra is in neither, so its rows can get nothing but
    // the fixed content "fest".
    settings_.m_Fields = {{"Nr", 12, ""}, {"Name", 12, ""}, {"Wert", 12, ""}, {"Extra", 4, "fest"}};
    WriteDefinition(settings_.m_TargetDefinition, {"Nr", "Name"}, {12, 12}, 0);
    WriteDefinition(settings_.m_SourceDefinition, {"Nr", "Wert"}, {4, 12}, 0);
  }
  // The database object is reached through a global accessor and outlives the fixture, so a
  // connection left open would reach into the next test.
  void TearDown() override { GlobalInfo().CloseDatabase(); }

  // A definition of a ';'-separated text file with a header line.
  static void WriteDefinition(const CString& path, const std::vector<CString>& columns, const std::vector<int32_t>& types,
                              int16_t importType) {
    CGlobalInfo g;
    g.m_Driver = kTextDriver;
    g.m_TextImportUse = true;
    g.m_TextSeparatorType = 1;
    g.m_TextUseHeader = true;
    // No test creates a file of this name. The records come from the files in the target and
    // source folders, which the run puts in its place.
    g.m_DataSource = "wird ersetzt.txt";
    g.m_TextFieldNames = columns;
    g.m_TextFieldTypes = types;
    g.m_SourceFields = columns;
    g.m_ImportType = importType;
    // The first column becomes the ident field, so the list must not be empty.
    g.m_IdentField = columns[0];
    for (const CString& column : columns) {
      cConnectListInfo c;
      c.m_ConnectName = column;
      g.m_FieldConnections.push_back(c);
    }
    ASSERT_TRUE(g.WriteDefinition(path));
  }
  // Runs the batch with settings_ and answers any window with OK, keeping its text in boxes_. The
  // responder must live until RunBatch returns. boxes_ is not cleared here, so a test that runs
  // several times and counts boxes has to clear it itself.
  BatchResult Run(kelmora::CBatchProgress* progress = nullptr) {
    kelmora::CBatchProgress none;
    ScopedModalResponder responder([&](const ModalContext& context) {
      boxes_.push_back(context.text);
      EndDialog(context.window, IDOK);
    });
    return kelmora::RunBatch(settings_, output_.c_str(), document_.c_str(), progress ? *progress : none);
  }

  std::string document_, targets_, sources_, output_;
  CBatchSettings settings_;
  std::vector<std::string> boxes_;
};

TEST(BatchNameMatching, UnderscoresTakeDigitsAndUnderscoresAfterTheId) {
  struct Case {
    const char* id;
    const char* file;
    bool underscores, matches;
  } cases[] = {
      {"k100", "K100.dbf", true, true},    {"k100", "k100_2.dbf", true, true}, {"k100", "k1007.dbf", true, true},
      {"k100", "k100a.dbf", true, false},  {"k100", "k10.dbf", true, false},   {"k100.txt", "K100.TXT", true, true},
      {"k100", "K100.dbf", false, false},  {"k100.dbf", " K100.DBF ", false, true},
      {"k100", "k100_2.dbf", false, false},
  };
  // With underscores, case and extension do not matter and the rest after the id may hold digits
  // and underscores: "k100" takes "k1007.dbf" but not "k100a.dbf". Without them the whole name
  // must agree, extension included, apart from case and surrounding blanks, so "k100" no longer
  // takes "K100.dbf".
  for (const Case& c : cases)
    EXPECT_EQ(kelmora::BatchNameMatches(c.id, c.file, c.underscores), c.matches) << c.id << " " << c.file;
}

TEST_F(BatchImportTest, ByFileNamesWithUnderscores) {
  // The second row has no file name in Nr and must yield no record. Of the four source files
  // below, k100a.txt does not match, which leaves the three records expected.
  vorlan_test::WriteFile(targets_ + "/k100.txt", "Nr;Name\r\nk100.txt;Anna\r\n;Leer\r\n");
  for (const char* name : {"K100.txt", "k100_2.txt", "k1007.txt", "k100a.txt"})
    vorlan_test::WriteFile(sources_ + "/" + name, std::string("Nr;Wert\r\n1;") + name + "\r\n");
  settings_.m_ByIds = false;
  settings_.m_Underscores = true;
  // The first box's text usually tells why a run failed. A run can also fail without a box, hence
  // the test for an empty list before indexing.
  ASSERT_EQ(Run(), BatchResult::kDone) << (boxes_.empty() ? "" : boxes_[0]);
  const BatchOutput o = ReadOutput(output_);
  ASSERT_EQ(o.records, 3);
  EXPECT_EQ(o.names, (std::vector<std::string>{"Nr", "Name", "Wert", "Extra"}));
  EXPECT_EQ(o.types, (std::vector<int>{12, 12, 12, 4}));  // Extra: in neither file, its own type
  std::vector<std::string> values;
  for (const auto& row : o.rows) {
    // The source files all have 1 in their Nr column, so a 1 here would mean that the source had
    // overwritten the target.
    EXPECT_EQ(row[0], "k100.txt");  // the target's value wins
    EXPECT_EQ(row[1], "Anna");
    EXPECT_EQ(row[3], "fest");
    values.push_back(row[2]);
  }
  // The order in which a folder scan returns its files is not fixed, so the values are sorted
  // before comparing. The order is by bytes: "K" comes before "k", and "7" before "_", which puts
  // k1007.txt ahead of k100_2.txt.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"K100.txt", "k1007.txt", "k100_2.txt"}));
  // The imports' schema.ini stays out of the scan; nothing is left beside.
  EXPECT_NE(::access((output_ + ".~batch").c_str(), F_OK), 0);
}

// The path mapper's buffer holds 259 characters and the terminator: a
// source whose path fits exactly is imported, one a character longer is
// left out, never cut.
TEST_F(BatchImportTest, ASourcePathThatFillsTheMapperBufferIsReadOneLongerIsSkipped) {
  vorlan_test::WriteFile(targets_ + "/k100.txt", "Nr;Name\r\nk100.txt;Anna\r\n");
  std::vector<std::string> names;
  // MAX_PATH is 260, so the two paths are 259 and 260 characters long.
  for (size_t length : {size_t{MAX_PATH} - 1, size_t{MAX_PATH}}) {
    const size_t nameLength = length - sources_.size() - 1;
    ASSERT_GT(nameLength, 9u);
    // "k100_" and ".txt" take 9 characters and the digit 1 fills the rest, so the name still
    // matches k100.txt by the underscore rule. Only its length can then decide whether the file is
    // imported.
    names.push_back("k100_" + std::string(nameLength - 9, '1') + ".txt");
    ASSERT_EQ((sources_ + "/" + names.back()).size(), length);
    vorlan_test::WriteFile(sources_ + "/" + names.back(), "Nr;Wert\r\n1;" + std::to_string(length) + "\r\n");
  }
  settings_.m_ByIds = false;
  settings_.m_Underscores = true;
  ASSERT_EQ(Run(), BatchResult::kDone) << (boxes_.empty() ? "" : boxes_[0]);
  const BatchOutput o = ReadOutput(output_);
  ASSERT_EQ(o.records, 1);
  // Each source stores its own path length as Wert, so the one record shows which file was read:
  // 259, the one that just fits.
  EXPECT_EQ(o.rows[0][2], std::to_string(MAX_PATH - 1));
}

TEST_F(BatchImportTest, ByIdsEachSourceIsQueriedForTheId) {
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n7;Bert\r\n");
  vorlan_test::WriteFile(sources_ + "/q1.txt", "Nr;Wert\r\n42;a\r\n7;b\r\n42;c\r\n");
  vorlan_test::WriteFile(sources_ + "/q2.txt", "Nr;Wert\r\n1;z\r\n");
  ASSERT_EQ(Run(), BatchResult::kDone) << (boxes_.empty() ? "" : boxes_[0]);
  const BatchOutput o = ReadOutput(output_);
  // The order follows the target's rows first and the source's rows within them: both 42 rows of
  // q1.txt come before its 7. The id 1 in q2.txt has no target row and adds nothing.
  ASSERT_EQ(o.records, 3);
  EXPECT_EQ(o.rows[0], (std::vector<std::string>{"42", "Anna", "a", "fest"}));
  EXPECT_EQ(o.rows[1], (std::vector<std::string>{"42", "Anna", "c", "fest"}));
  EXPECT_EQ(o.rows[2], (std::vector<std::string>{"7", "Bert", "b", "fest"}));
  EXPECT_EQ(o.importType, 0);
}

TEST_F(BatchImportTest, TypeThreeIsWrittenAsTwoAndItsLinksAreReleased) {
  // Overwrites the definition from SetUp with one that differs only in its import type; the source
  // definition keeps type 0. The 2 in the output therefore comes from the target's side.
  WriteDefinition(settings_.m_TargetDefinition, {"Nr", "Name"}, {12, 12}, 3);
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n");
  vorlan_test::WriteFile(sources_ + "/q.txt", "Nr;Wert\r\n42;a\r\n");
  ASSERT_EQ(Run(), BatchResult::kDone) << (boxes_.empty() ? "" : boxes_[0]);
  const BatchOutput o = ReadOutput(output_);
  EXPECT_EQ(o.importType, 2);
  EXPECT_EQ(o.records, 1);
}

TEST_F(BatchImportTest, NothingImportedMissingInputsAndAStop) {
  // No target file: only the record count.
  ASSERT_EQ(Run(), BatchResult::kDone);
  // An empty target folder counts as a finished run, not as a failure: the result is kDone and the
  // count is a 32-bit zero.
  EXPECT_EQ(vorlan_test::ReadFile(output_), std::string(4, '\0'));
  // A missing definition or folder: nothing starts, the output stays.
  vorlan_test::WriteFile(output_, "alt");
  // Restored after each attempt, so that exactly one input is missing at a time and a refusal can
  // be put down to it.
  CBatchSettings complete = settings_;
  settings_.m_SourceFolder += "/fehlt";
  EXPECT_EQ(Run(), BatchResult::kNotStarted);
  settings_ = complete;
  settings_.m_TargetDefinition = (document_ + "/fehlt.imp").c_str();
  EXPECT_EQ(Run(), BatchResult::kNotStarted);
  settings_ = complete;
  EXPECT_EQ(vorlan_test::ReadFile(output_), "alt");
  // Stopped: the old output stays, nothing is left beside it.
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n");
  vorlan_test::WriteFile(sources_ + "/q.txt", "Nr;Wert\r\n42;a\r\n");
  struct StopAtOnce : kelmora::CBatchProgress {
    // Answers no to the first question and yes from the second on, so the run gets past its first
    // check and is stopped at the next one.
    bool Stopped() override { return ++asked > 1; }
    int asked = 0;
  } stop;
  EXPECT_EQ(Run(&stop), BatchResult::kStopped);
  EXPECT_EQ(vorlan_test::ReadFile(output_), "alt");
  EXPECT_NE(::access((output_ + ".~batch").c_str(), F_OK), 0);
  // The streamed text is evaluated only when the expectation fails, so boxes_[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

using kelmora_test::FailingFiles;

TEST_F(BatchImportTest, EveryFailedFileCallLeavesTheOldOrTheNewOutput) {
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n");
  vorlan_test::WriteFile(sources_ + "/q.txt", "Nr;Wert\r\n42;a\r\n");
  // An undisturbed run supplies the reference bytes for the comparison after the loop.
  ASSERT_EQ(Run(), BatchResult::kDone);
  const std::string complete = vorlan_test::ReadFile(output_);
  // Lets the first file call fail, then the second, and so on, until a run makes fewer than n
  // calls and so meets no failure. With five calls in a run, n from 1 to 5 would fail and n = 6
  // would finish and end the loop.
  for (int n = 1;; ++n) {
    vorlan_test::WriteFile(output_, "alt");
    boxes_.clear();
    // Created after the old output has been written, so that this preparation is not counted. As a
    // local of the loop body it starts a new count for each n.
    FailingFiles files(n);
    const BatchResult result = Run();
    if (files.calls_ < n) {
      EXPECT_EQ(result, BatchResult::kDone);
      break;
    }
    EXPECT_EQ(result, BatchResult::kFailed) << n;
    EXPECT_EQ(vorlan_test::ReadFile(output_), "alt") << n;
    // Exactly one message per failed run. The assertion also guards the index in the next check.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("konnte nicht geschrieben werden"), std::string::npos);
    EXPECT_NE(::access((output_ + ".~batch").c_str(), F_OK), 0);
  }
  EXPECT_EQ(vorlan_test::ReadFile(output_), complete);
}

TEST(BatchSettingsFile, RoundTripAndEveryFailedCallLeavesTheOldOrTheNewFile) {
  CBatchSettings s;
  s.m_ByIds = false;
  s.m_Underscores = true;
  s.m_SourceDefinition = "/dok/quelle.imp";
  s.m_TargetDefinition = "/dok/ziel.imp";
  s.m_SourceFolder = "/dok/quelle";
  s.m_TargetFolder = "/dok/ziel";
  s.m_SourceIdField = "Nr";
  s.m_TargetIdField = "Kundennummer";
  // Chosen to strain the encoding: non-ASCII text in name and content, an empty content and a
  // negative type.
  s.m_Fields = {{"Straße", 12, "Müller"}, {"Betrag", 8, ""}, {"Ja", -7, "1"}};
  const std::string bytes = kelmora::EncodeBatchSettings(s);
  // The two flags come first, m_ByIds as 0 and m_Underscores as 1. Then follows a little-endian
  // length of 15, which is that of "/dok/quelle.imp", so the source definition is the first text.
  // The explicit size keeps the zero bytes from ending the literal early.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x00\x01\x0f\x00\x00\x00", 6));
  CBatchSettings back;
  ASSERT_TRUE(kelmora::DecodeBatchSettings(bytes, back));
  // Comparing the encoded forms covers the stored fields at once. A field that neither direction
  // handles would go unnoticed, so a new one needs a check of its own.
  EXPECT_EQ(kelmora::EncodeBatchSettings(back), bytes);
  EXPECT_EQ(back.m_Fields[2].m_Type, -7);

  const std::string path = vorlan_test::MakeTempDir("settings") + "/b.batch_imp";
  vorlan_test::WriteFile(path, "alt");
  // The same scheme as for the batch output: call n fails until a write needs fewer than n calls.
  // Until then the old content must remain and no temporary file may be left.
  for (int n = 1;; ++n) {
    FailingFiles files(n);
    const bool ok = kelmora::WriteBatchSettings(path.c_str(), s);
    if (files.calls_ < n) {
      EXPECT_TRUE(ok);
      break;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(vorlan_test::ReadFile(path), "alt") << n;
    EXPECT_NE(::access((path + ".~neu").c_str(), F_OK), 0);
  }
  EXPECT_EQ(vorlan_test::ReadFile(path), bytes);
  ASSERT_TRUE(kelmora::ReadBatchSettings(path.c_str(), back));
  EXPECT_EQ(back.m_TargetIdField, "Kundennummer");
}

TEST(BatchSettingsFile, DamagedFilesAreRefusedAndChangeNothing) {
  CBatchSettings s;
  s.m_Fields = {{"a", 12, "x"}};
  const std::string good = kelmora::EncodeBatchSettings(s);
  // Overwrites four bytes of a valid file, leaving its size unchanged. The length is passed along
  // because the patterns contain zero bytes.
  auto with = [&](size_t at, const char* four) {
    std::string bytes = good;
    bytes.replace(at, 4, std::string(four, 4));
    return bytes;
  };
  // Two flag bytes and six zero lengths of four bytes put the name count at 26. The count takes 4
  // bytes and the name "a" another 5, so the type count stands at names + 9, which is 35.
  const size_t names = 2 + 6 * 4;  // the name count after six empty texts
  std::vector<std::string> cases = {
      with(2, "\xfe\xff\xff\xff"),        // a negative length
      with(2, "\x00\x00\x00\x01"),        // a length beyond the data
      with(names, "\xff\xff\xff\x7f"),    // 2^31 - 1 names
      with(names, "\x00\x00\x00\x80"),    // a negative count
      with(names + 9, "\xff\xff\xff\x7f"),  // 2^31 - 1 types
  };
  // Adds each shorter prefix, from the empty file to the one lacking only its last byte, so a cut
  // inside any number or text is tried.
  for (size_t cut = 0; cut < good.size(); ++cut) cases.push_back(good.substr(0, cut));
  for (const std::string& bytes : cases) {
    CBatchSettings back;
    // A value the damaged bytes do not contain. If it survives, the decoder has not written into
    // the caller's object before refusing.
    back.m_SourceIdField = "unverändert";
    EXPECT_FALSE(kelmora::DecodeBatchSettings(bytes, back)) << bytes.size();
    EXPECT_EQ(back.m_SourceIdField, "unverändert");
  }
  // Fewer types and contents than names: the rest take their defaults.
  std::string shortLists = good.substr(0, names + 4 + 5);
  // The bytes kept so far end after the name "a". The eight zeros are two empty counts, for types
  // and for contents, so the field gets type 12 and no content, although the full file had "x".
  shortLists += std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
  CBatchSettings back;
  ASSERT_TRUE(kelmora::DecodeBatchSettings(shortLists, back));
  ASSERT_EQ(back.m_Fields.size(), 1u);
  EXPECT_EQ(back.m_Fields[0].m_Type, 12);
  EXPECT_EQ(back.m_Fields[0].m_Content, "");
}

// The dialog through the library's export, answered by the responder.
class BatchDialogTest : public BatchImportTest {
 protected:
  // Runs ODBC_IMPORT_VRL_BATCH; `dialog` answers the batch dialog, file
  // dialogs get `file`, boxes are collected.
  int RunDialog(const std::function<void(HWND)>& dialog, const std::string& file = "") {
    // One responder answers the windows in turn, including those opened from within the batch
    // dialog. Message boxes are tested first; a file dialog without a given `file` falls through
    // to the last branch and is cancelled. A new kind of window is cancelled too until it gets its
    // own branch.
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes_.push_back(context.text);
        // The save dialog's prompt to create the file: yes.
        EndDialog(context.window, (context.type & 0xF) == MB_YESNO ? IDYES : IDOK);
      } else if (context.templateId == 2009) {
        EXPECT_EQ(context.caption, "Batch-Import konfigurieren");
        dialog(context.window);
      } else if (context.templateName == "COMDLG_FILE" && !file.empty()) {
        SetDlgItemTextA(context.window, edt1, file.c_str());
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
      } else {
        // The import wizard of "Erstellen...", and any other window.
        if (context.kind == ModalKind::kPropertySheet) SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        else SendMessageA(context.window, WM_COMMAND, IDCANCEL, 0);
      }
    });
    // Comes back only when the dialog has closed. The tests expect 1 after a finished run and 0
    // after a cancel, whether before or during the run.
    return ODBC_IMPORT_VRL_BATCH(output_.c_str(), document_.c_str());
  }
  // SendMessage returns only after the dialog has handled the click, so a window the button opens
  // has been answered and closed by the time the next line runs.
  static void Click(HWND dialog, int id) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  static std::string Text(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  static std::vector<std::string> ListTexts(HWND list) {
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
      // LB_GETTEXT is given no buffer size, so a test's entries must stay below 256 characters.
      char text[256] = {};
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(BatchDialogTest, LoadedSettingsRunToOneAndCancelGivesZero) {
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n");
  vorlan_test::WriteFile(sources_ + "/q.txt", "Nr;Wert\r\n42;a\r\n");
  const std::string saved = document_ + "/gespeichert.batch_imp";
  ASSERT_TRUE(kelmora::WriteBatchSettings(saved.c_str(), settings_));
  std::vector<std::string> fields;
  std::string target, method;
  EXPECT_EQ(RunDialog(
                [&](HWND dialog) {
                  // Loads the settings: the button opens a file dialog, which the same responder
                  // answers with `saved`. Here 2009 is a control's ID, while in RunDialog it is
                  // the dialog's template.
                  Click(dialog, 2009);
                  // The controls exist only while the dialog is open, so their values are copied
                  // out for the checks after it has closed.
                  target = Text(dialog, 2033);
                  fields = ListTexts(GetDlgItem(dialog, 2000));
                  method = IsDlgButtonChecked(dialog, 2017) ? "ids" : "names";
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2001)));
                  Click(dialog, IDOK);
                },
                saved),
            1);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_EQ(target, document_ + "/ziel.imp");
  // The definitions' fields in order; "Extra" has no candidate any more.
  EXPECT_EQ(fields, (std::vector<std::string>{"Nr", "Name", "Wert"}));
  EXPECT_EQ(method, "ids");
  EXPECT_EQ(ReadOutput(output_).records, 1);

  // The same export again, this time cancelled at once, so nothing is run.
  EXPECT_EQ(RunDialog([&](HWND dialog) { Click(dialog, IDCANCEL); }), 0);
}

TEST_F(BatchDialogTest, CancelDuringTheRunStopsItAndKeepsTheOldOutput) {
  vorlan_test::WriteFile(targets_ + "/t.txt", "Nr;Name\r\n42;Anna\r\n");
  vorlan_test::WriteFile(sources_ + "/q.txt", "Nr;Wert\r\n42;a\r\n");
  const std::string saved = document_ + "/b.batch_imp";
  ASSERT_TRUE(kelmora::WriteBatchSettings(saved.c_str(), settings_));
  vorlan_test::WriteFile(output_, "alt");
  EXPECT_EQ(RunDialog(
                [&](HWND dialog) {
                  Click(dialog, 2009);
                  // "Abbrechen" waits in the queue; the run handles it.
                  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                  // The run takes place inside this call, with the posted cancel already waiting.
                  // It stops only because the run handles queued messages as it goes; otherwise it
                  // would finish and replace "alt".
                  Click(dialog, IDOK);
                },
                saved),
            0);
  EXPECT_EQ(vorlan_test::ReadFile(output_), "alt");
}

TEST_F(BatchDialogTest, FieldListEditingAndTheSettingsItSaves) {
  const std::string saved = document_ + "/neu";
  // The result is not checked, since the dialog is always left by cancelling. What counts is the
  // list while it is open and the file it saves.
  RunDialog(
      [&](HWND dialog) {
        // A cancelled wizard changes nothing.
        Click(dialog, 2002);
        EXPECT_EQ(Text(dialog, 2033), "");
        HWND list = GetDlgItem(dialog, 2000);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2014)));
        // Name and content are typed into their fields and the add button is pressed for each
        // entry. The blank name is refused, so three entries remain out of four.
        for (const char* name : {"A", "B", "  ", "C"}) {
          SetDlgItemTextA(dialog, 2014, name);
          SetDlgItemTextA(dialog, 2032, "inhalt");
          Click(dialog, 2013);
        }
        EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"A", "B", "C"}));
        // Index 2 is C; moving it up gives A, C, B. Then index 0, which is A, is deleted and C, B
        // remains.
        SendMessageA(list, LB_SETCURSEL, 2, 0);
        Click(dialog, 2010);  // C up
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        Click(dialog, 2012);  // A deleted
        EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"C", "B"}));
        CheckRadioButton(dialog, 2017, 2018, 2018);
        // CheckRadioButton only sets the marks and sends the dialog no click. This click makes it
        // switch its controls to the file name method.
        Click(dialog, 2018);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2001)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2016)));
        // Saves before the cancel, so the settings file is written although no import runs. The
        // path typed in has no extension; the dialog appends ".batch_imp", under which the file is
        // read back below.
        Click(dialog, 2008);
        Click(dialog, IDCANCEL);
      },
      saved);
  CBatchSettings back;
  ASSERT_TRUE(kelmora::ReadBatchSettings((saved + ".batch_imp").c_str(), back));
  EXPECT_FALSE(back.m_ByIds);
  ASSERT_EQ(back.m_Fields.size(), 2u);
  EXPECT_EQ(back.m_Fields[0].m_Name, "C");
  EXPECT_EQ(back.m_Fields[0].m_Content, "inhalt");
  // The test never chose a type, so 12 is what a field added by hand receives.
  EXPECT_EQ(back.m_Fields[1].m_Type, 12);
}

}  // namespace
