// The common dialogs of the foundation library, answered by the responder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/comdlg/comdlg.h"
#include "platform/owl/owl.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "tests/support/test_support.h"

namespace {

std::string Text(HWND window, int id) {
  char buffer[1024] = "";
  GetDlgItemTextA(window, id, buffer, sizeof buffer);
  return buffer;
}

// SendMessage returns after the click has been handled, so a responder can act on the outcome in
// its next statement.
void ClickOk(HWND window) { SendMessageA(GetDlgItem(window, IDOK), BM_CLICK, 0, 0); }

// Gives each test a fresh folder with four small files. The one ending in .dat lies outside the
// text filters.
class DialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("dialogs");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.dat"})
      vorlan_test::WriteFile(folder_ + "/" + name, name);
  }
  std::string folder_;
};

TEST_F(DialogsTest, PromptFileNameCleansTheStartingName) {
  std::string seenName, seenFolder;
  // The responder runs while the dialog is open, so it must read the starting values before it
  // types over them. It also answers the second call below and overwrites seenName there.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seenName = Text(context.window, edt1);
    seenFolder = Text(context.window, stc1);
    SetDlgItemTextA(context.window, edt1, "b.txt");
    ClickOk(context.window);
  });
  // The characters *, ? and | cannot stand in a file name and are dropped before the dialog shows
  // it.
  std::string name = "be*richt?|.txt";
  ASSERT_TRUE(PromptFileName(nullptr, name, true, "Texte (*.txt)|*.txt|Alle|*.*|", "txt",
                             OFN_FILEMUSTEXIST, nullptr, folder_.c_str(), "Datei w\xE4hlen"));
  EXPECT_EQ(seenName, "bericht.txt");
  EXPECT_EQ(seenFolder, folder_);
  EXPECT_EQ(name, folder_ + "/b.txt");
  // A name of 300 characters is too long to start with, so the dialog opens with an empty field.
  // The call still succeeds because the responder enters b.txt again.
  name = std::string(300, 'n');
  ASSERT_TRUE(
      PromptFileName(nullptr, name, false, nullptr, nullptr, 0, nullptr, folder_.c_str(), nullptr));
  EXPECT_EQ(seenName, "");
}

TEST_F(DialogsTest, FileDialogChecksAndCancel) {
  int boxes = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The refusal opens a message box while the file dialog is still waiting, so the responder is
    // entered a second time from within ClickOk. Without this branch it would treat the box as the
    // file dialog.
    if (context.kind == ModalKind::kMessageBox) {
      ++boxes;
      EndDialog(context.window, IDOK);
      return;
    }
    SetDlgItemTextA(context.window, edt1, "fehlt.txt");
    ClickOk(context.window);  // refused: the file must exist
    // The dialog is still open after the refusal and needs its own way out.
    SendMessageA(GetDlgItem(context.window, IDCANCEL), BM_CLICK, 0, 0);
  });
  std::string name = "start";
  EXPECT_FALSE(PromptFileName(nullptr, name, true, nullptr, nullptr, OFN_FILEMUSTEXIST, nullptr,
                              folder_.c_str(), nullptr));
  EXPECT_EQ(name, "start");
  EXPECT_EQ(boxes, 1);
  // Zero tells a cancelled dialog from a failed one.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(DialogsTest, OpenMultipleFilesGivesFullNames) {
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Several names are entered in quotes with blanks between them; the single name further down
    // needs none.
    SetDlgItemTextA(context.window, edt1, "\"a.txt\" \"b.txt\" \"c.txt\"");
    ClickOk(context.window);
  });
  TUSStrings list;
  // The old entry must be gone afterwards: the call replaces the list and does not add to it.
  list.Add("alt");
  ASSERT_TRUE(OpenMultipleFiles(list, nullptr, "Texte|*.txt|", folder_.c_str()));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], folder_ + "/a.txt");
  EXPECT_EQ(list[2], folder_ + "/c.txt");
  // The first responder is still in scope, but the newest one answers.
  ScopedModalResponder single([&](const ModalContext& context) {
    SetDlgItemTextA(context.window, edt1, "d.dat");
    ClickOk(context.window);
  });
  ASSERT_TRUE(OpenMultipleFiles(list, nullptr, nullptr, folder_.c_str()));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list[0], folder_ + "/d.dat");
}

TEST_F(DialogsTest, PickFolderStartsAtTheTrimmedPath) {
  std::filesystem::create_directories(folder_ + "/sub");
  std::string seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = Text(context.window, edt1);
    SetDlgItemTextA(context.window, edt1, (folder_ + "/sub").c_str());
    ClickOk(context.window);
  });
  // The blanks have to go before the slashes, because the slashes are at the end only once the
  // blanks are removed.
  std::string path = "  " + folder_ + "//  ";
  ASSERT_TRUE(PickFolder(nullptr, path, nullptr));
  EXPECT_EQ(seen, folder_);
  EXPECT_EQ(path, folder_ + "/sub");
}

TEST_F(DialogsTest, PickColorAndCustomColours) {
  // The first entry is not 0, as the multiples of 0x101010 seen in the last entry would give.
  EXPECT_EQ(CustomColors()[0], 0x010101u);
  EXPECT_EQ(CustomColors()[15], 15u * 0x101010u);
  ScopedModalResponder responder([&](const ModalContext& context) {
    EXPECT_EQ(Text(context.window, COLOR_RED), "12");
    // Blue is changed before the colour is added, so the custom slot receives the edited colour
    // and not the starting one. The selection of entry 3 decides which slot is filled.
    SetDlgItemTextA(context.window, COLOR_BLUE, "200");
    SendDlgItemMessageA(context.window, COLOR_CUSTOM1, LB_SETCURSEL, 3, 0);
    SendMessageA(GetDlgItem(context.window, COLOR_ADD), BM_CLICK, 0, 0);
    ClickOk(context.window);
  });
  COLORREF color = RGB(12, 34, 56);
  ASSERT_TRUE(PickColor(nullptr, color));
  EXPECT_EQ(color, RGB(12, 34, 200));
  // The custom colours outlast the dialog, so this entry stays changed for later calls.
  EXPECT_EQ(CustomColors()[3], RGB(12, 34, 200));
}

TEST_F(DialogsTest, PickFontCopiesTheRecordBack) {
  ScopedModalResponder responder([&](const ModalContext& context) {
    EXPECT_EQ(Text(context.window, cmb1), "Courier New");
    SendDlgItemMessageA(context.window, cmb2, CB_SETCURSEL, 2, 0);  // bold
    SetDlgItemTextA(context.window, cmb3, "14");
    ClickOk(context.window);
  });
  TChooseFontDialog::TData data;
  InitChooseFontData(data, 10, false, "Courier New");
  ASSERT_TRUE(PickFont(nullptr, data));
  // The size is kept in tenths of a point: 14 gives 140.
  EXPECT_EQ(data.PointSize, 140);
  EXPECT_EQ(data.LogFont.lfWeight, FW_BOLD);
  EXPECT_STREQ(data.LogFont.lfFaceName, "Courier New");
  EXPECT_NE(data.Flags & CF_INITTOLOGFONTSTRUCT, 0u);
  ScopedModalResponder cancel(
      [](const ModalContext& context) { EndDialog(context.window, IDCANCEL); });
  // The copy is taken before the cancelled call, to show that cancelling leaves the caller's size
  // as it was.
  TChooseFontDialog::TData before = data;
  EXPECT_FALSE(PickFont(nullptr, data));
  EXPECT_EQ(data.PointSize, before.PointSize);
}

}  // namespace
