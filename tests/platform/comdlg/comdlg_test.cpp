// The common dialogs' results and errors in the Win32 forms.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"

namespace {

// Drives the file, colour and folder dialogs without a user: a ScopedModalResponder gets the modal
// window and fills in its controls or ends it, then the tests compare the returned path or error
// code. Each test has its own folder with the single file alt.prn, and Dialog() points a request
// at it. The request holds bare pointers to the caller's buffer and to folder_, so both must
// outlive it.
class ComdlgTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("comdlg");
    vorlan_test::WriteFile(folder_ + "/alt.prn", "x");
  }
  OPENFILENAMEA Dialog(char* buffer, DWORD size) {
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = size;
    dialog.lpstrInitialDir = folder_.c_str();
    dialog.lpstrFilter = "Layouts\0*.prn\0\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrDefExt = "prn";
    return dialog;
  }
  std::string folder_;
};

TEST_F(ComdlgTest, SaveAddsTheExtensionAndAsksBeforeReplacing) {
  int asked = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The overwrite question is a modal window too, so it reaches this same responder while the
    // click on OK below is still running.
    if (context.kind == ModalKind::kMessageBox) {
      ++asked;
      EndDialog(context.window, IDYES);
      return;
    }
    EXPECT_EQ(SendDlgItemMessageA(context.window, lst1, LB_GETCOUNT, 0, 0), 1);
    // Typed without an extension; the default one makes it alt.prn, which exists and so brings up
    // the question.
    SetDlgItemTextA(context.window, edt1, "alt");
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  char buffer[MAX_PATH] = "";
  OPENFILENAMEA dialog = Dialog(buffer, sizeof buffer);
  dialog.Flags = OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(GetSaveFileNameA(&dialog));
  EXPECT_EQ(std::string(buffer), folder_ + "/alt.prn");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog.nFileOffset, folder_.size() + 1);
}

TEST_F(ComdlgTest, Errors) {
  char bad[MAX_PATH] = "a*b";
  OPENFILENAMEA dialog = Dialog(bad, sizeof bad);
  // No responder is set yet, so the bad starting name has to be refused without waiting for input.
  EXPECT_FALSE(GetOpenFileNameA(&dialog));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));

  ScopedModalResponder responder([&](const ModalContext& context) {
    SetDlgItemTextA(context.window, edt1, "alt.prn");
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  char small[8] = "";
  dialog = Dialog(small, sizeof small);
  EXPECT_FALSE(GetOpenFileNameA(&dialog));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // The size needed stands in the first two bytes, low byte first. The casts keep bytes above 127
  // from turning negative.
  size_t needed =
      static_cast<unsigned char>(small[0]) | (static_cast<unsigned char>(small[1]) << 8);
  // Nine is the slash, the seven characters of alt.prn and the terminator.
  EXPECT_EQ(needed, folder_.size() + 9);

  dialog.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&dialog));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  CHOOSECOLORA color{};
  color.lStructSize = sizeof color;
  EXPECT_FALSE(ChooseColorA(&color));  // no custom colours
}

int CALLBACK Select(HWND dialog, UINT message, LPARAM, LPARAM data) {
  // TRUE says that the data is a path text and not an item list.
  if (message == BFFM_INITIALIZED) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

TEST_F(ComdlgTest, BrowseForFolder) {
  std::string seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    char text[MAX_PATH];
    GetDlgItemTextA(context.window, edt1, text, sizeof text);
    seen = text;
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  char display[MAX_PATH] = "";
  BROWSEINFOA browse{};
  browse.pszDisplayName = display;
  browse.lpszTitle = "Ziel";
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = Select;
  browse.lParam = reinterpret_cast<LPARAM>(folder_.c_str());
  LPITEMIDLIST list = SHBrowseForFolderA(&browse);
  ASSERT_NE(list, nullptr);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_EQ(std::string(path), folder_);
  EXPECT_EQ(seen, folder_);
  EXPECT_EQ(std::string(display), folder_.substr(folder_.find_last_of('/') + 1));
  ILFree(list);
  // The newer responder takes over although the first is still in scope.
  ScopedModalResponder cancel(
      [](const ModalContext& context) { EndDialog(context.window, IDCANCEL); });
  EXPECT_EQ(SHBrowseForFolderA(&browse), nullptr);
}

}  // namespace
