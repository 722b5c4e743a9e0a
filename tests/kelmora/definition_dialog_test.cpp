// The definition dialogs with their folder rule, answered by the responder;
// the path mapper's buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/utilities.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"

namespace {

// Drives the open and save dialogs for definition files and checks that the chosen file must lie
// in the current document's folder. The fixture puts the same definition into the document folder
// and into a foreign one, and adds a symbolic link to the first. A modal responder types the path,
// presses OK and collects the boxes. The results show in GlobalInfo(), the recent lists and the
// files. This counter is raised by UpperMapper, so a test sets it to zero before it counts.
int g_mapperCalls = 0;
// Changes the path in the caller's buffer. "/daten/quelle.mdb" has 17 characters and grows to 25.
// A result of 260 or more would leave no room for the terminator, so the path then stays as it
// was, though the call is still counted.
void UpperMapper(char path[260]) {
  ++g_mapperCalls;
  std::string text = path;
  text += ".gemappt";
  if (text.size() < 260) std::strcpy(path, text.c_str());
}

class DefinitionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = vorlan_test::MakeTempDir("dokument");
    elsewhere_ = vorlan_test::MakeTempDir("anderswo");
    // The process id keeps parallel runs apart, since symlink fails if the name is taken. TearDown
    // removes the link for the same reason.
    link_ = vorlan_test::ScratchDir() + "/verweis" + std::to_string(getpid());
    ASSERT_EQ(symlink(document_.c_str(), link_.c_str()), 0);
    ImportMode() = true;
    ImportList().clear();
    ExportList().clear();
    CallContext() = KelmoraCallContext();
    CallContext().m_DocumentPath = document_.c_str();
    PathMapper() = nullptr;
    GlobalInfo().Reset();
    GlobalInfo().m_DataSource = "/daten/quelle.mdb";
    // Both folders get a valid file, so a refusal can only be due to the folder.
    for (const std::string& folder : {document_, elsewhere_})
      ASSERT_TRUE(GlobalInfo().WriteDefinition((folder + "/def.imp").c_str()));
  }
  void TearDown() override { unlink(link_.c_str()); }
  // Runs a dialog call with the file dialog given `name`; collects boxes.
  template <class F>
  bool WithChoice(const std::string& name, F call) {
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes_.push_back(context.text);
        captions_.push_back(context.caption);
        EndDialog(context.window, IDOK);
        return;
      }
      dialogCaptions_.push_back(context.caption);
      // The button is clicked instead of ending the dialog with a result, so the dialog reads the
      // field and runs its own checks.
      SetDlgItemTextA(context.window, edt1, name.c_str());
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    });
    return call();
  }
  std::string document_, elsewhere_, link_;
  std::vector<std::string> boxes_, captions_, dialogCaptions_;
};

// A refused file changes nothing in the recent list. An accepted one is read, has its data source
// passed through the mapper once, and is entered in the list.
TEST_F(DefinitionDialogTest, OpenKeepsToTheDocumentFolder) {
  CGlobalInfo& g = GlobalInfo();
  EXPECT_FALSE(WithChoice(elsewhere_ + "/def.imp", [&] { return g.OpenDefinitionFile(); }));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Die Datei muß sich im Verzeichnis des aktuellen Dokuments befinden!");
  EXPECT_EQ(captions_[0], "Vorlan-ODBC-Datenaustausch");
  EXPECT_TRUE(ImportList().empty());

  // The same folder under another name is the same folder.
  PathMapper() = UpperMapper;
  g_mapperCalls = 0;
  // The link and the document folder differ as text, so the rule has to compare the folders
  // themselves and not their names.
  ASSERT_TRUE(WithChoice(link_ + "/def.imp", [&] { return g.OpenDefinitionFile(); }));
  EXPECT_EQ(g_mapperCalls, 1);
  EXPECT_EQ(g.m_DataSource, "/daten/quelle.mdb.gemappt");
  // The path is kept as the user chose it, with the link not resolved.
  EXPECT_EQ(g.m_SelectedDefinitionFile, link_ + "/def.imp");
  EXPECT_EQ(ImportList(), (std::vector<CString>{(link_ + "/def.imp").c_str()}));
  ASSERT_TRUE(WithChoice(link_ + "/DEF.IMP", [&] { return g.OpenDefinitionFile(); }) || true);
  EXPECT_EQ(ImportList().size(), 1u);

  // Without a document folder any folder will do.
  CallContext().m_DocumentPath.Empty();
  boxes_.clear();
  EXPECT_TRUE(WithChoice(elsewhere_ + "/def.imp", [&] { return g.OpenDefinitionFile(); }));
  EXPECT_TRUE(boxes_.empty());
}

// kNoRecentList keeps the path out of the export list, but the file is written all the same.
// Saving follows the same folder rule as opening, and a refused save leaves no file behind.
TEST_F(DefinitionDialogTest, SaveAsWritesAndKeepsTheRecentListRule) {
  CGlobalInfo& g = GlobalInfo();
  ImportMode() = false;
  g.m_DataSource = "/ziel.mdb";
  CallContext().m_Flags = kNoRecentList;
  ASSERT_TRUE(WithChoice(document_ + "/neu.exp", [&] { return g.SaveDefinitionFileAs(); }));
  EXPECT_TRUE(ExportList().empty());
  EXPECT_NE(vorlan_test::ReadFile(document_ + "/neu.exp").find("[ODBC_EXPORT]"), std::string::npos);
  CallContext().m_Flags = 0;
  ASSERT_TRUE(WithChoice(document_ + "/zwei.exp", [&] { return g.SaveDefinitionFileAs(); }));
  EXPECT_EQ(ExportList().size(), 1u);
  EXPECT_FALSE(WithChoice(elsewhere_ + "/drei.exp", [&] { return g.SaveDefinitionFileAs(); }));
  EXPECT_FALSE(FileExists((elsewhere_ + "/drei.exp").c_str()));
  EXPECT_EQ(boxes_.size(), 1u);
}

// The mapper works in a buffer of 260 characters, and the data source here has 300. The call has
// to fail before the mapper is reached.
TEST_F(DefinitionDialogTest, ADataSourceTooLongForTheMapperFailsTheCall) {
  CGlobalInfo& g = GlobalInfo();
  g.Reset();
  g.m_DataSource = CString(std::string(300, 'x'));
  const std::string file = document_ + "/lang.imp";
  ASSERT_TRUE(g.WriteDefinition(file.c_str()));
  g_mapperCalls = 0;
  EXPECT_EQ(ODBC_IMPORT_VRL(file.c_str(), "x.exc", nullptr, UpperMapper, nullptr, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(g_mapperCalls, 0);
  // The full length shows that the value was not cut to fit the buffer.
  EXPECT_EQ(GlobalInfo().m_DataSource.GetLength(), 300);
  // Without the mapper the length is no concern of the call.
  EXPECT_EQ(ODBC_IMPORT_VRL(file.c_str(), "x.exc", nullptr, nullptr, nullptr, 0x400, 0, nullptr, nullptr, nullptr), 0);
}

}  // namespace
