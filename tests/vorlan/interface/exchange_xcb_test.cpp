// On a real X server: the duplicate-key box of a linked import, closed by
// Enter, and the wait cursor while an export runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/exchange_files.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

using vorlan_test::UserSession;
using vorlan_test::XUser;

// Carries the prepared exchange file from the test body, which fills it, to the replaced import
// function, which writes it to the path it receives.
std::string g_file;

TEST(RealExchangeTest, DuplicateKeyBoxClosedByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  TImportExchangeFile f;
  f.importType = 3;
  f.identField = "ID";
  f.columns = {{"ID", 4, 0}};
  // Every cell holds "1", so both records have the same value in ID, the column named by
  // identField. That repeated key is what brings up the box.
  f.cells = {"1", "1", "1", "1"};
  f.recordCount = 2;
  TMemFile bytes(256);
  WriteImportExchangeFile(bytes, f);
  // The length is passed along, so zero bytes inside the file do not end the copy early.
  g_file.assign(bytes.GetData(), static_cast<size_t>(bytes.Length()));
  // A copy of the whole function table, put back at the end because ExternalLibraries() is shared
  // by the process.
  const TDBExternalLibraries saved = ExternalLibraries();
  ExternalLibraries().LoadKelmora = [] { return true; };
  // Takes the library's place: it writes the prepared bytes to the path the import names and
  // answers 1, so the import goes on to read them.
  ExternalLibraries().ODBC_IMPORT_VRL =
      [](const char*, const char* path, const char*, void (*)(char*), const char*, int, int,
         const char* const*, const char* const*, int (*)(const char*, const char*, int, int)) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << g_file;
        return 1;
      };
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  bool shown = false;
  UserSession user;
  // The user's steps are given before the import starts, because VORLAN_Import does not return
  // until the box is closed.
  user.Run([&](XUser& x) {
    shown = vorlan_test::WaitForActiveWindow("Vorlan Version 1.0") != nullptr;
    x.Key("Return");
  });
  const int result = VORLAN_Import(db, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                   nullptr, 0, nullptr, nullptr, nullptr);
  // The user's steps write shown, so it is read only after Finish.
  user.Finish();
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DatabasePool().Find(db)->readOnly, 1);
  VORLAN_CloseAllDBs();
  ExternalLibraries() = saved;
}

// Answers TRUE to WM_INITDIALOG, which leaves the first focus to the system, and 0 to everything
// else, which leaves it to the dialog manager.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The pointer rests on a window of the program; the X server shows another
// picture while the export runs and the first one again afterwards.
TEST(RealExchangeTest, WaitCursorWhileExporting) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  DialogTemplate t;
  t.caption = "Liste";
  t.x = 10;
  t.y = 10;
  t.cx = 200;
  t.cy = 120;
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  HWND window = CreateDialogIndirectParamA(nullptr, &t, nullptr, PlainProc, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return IsWindowVisible(window); }, 15000));
  XUser x;
  const RECT r = vorlan_test::ScreenRectOf(window);
  x.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The picture once it settled over the window.
  std::vector<unsigned long> before, previous;
  // Settled means two equal, non-empty readings in a row. The first pass compares picture A with
  // an empty one and goes on; a second A ends the wait.
  PumpMessagesUntil([&] {
    previous = before;
    before = vorlan_test::ScreenCursorImage();
    return !before.empty() && before == previous;
  }, 15000);
  ASSERT_FALSE(before.empty());

  const TDBExternalLibraries saved = ExternalLibraries();
  ExternalLibraries().LoadKelmora = [] { return true; };
  bool changed = false;
  // Runs in the middle of the export, so a picture that differs from before can only be seen here.
  // It polls for up to 15000 ms and then lets the export succeed.
  ExternalLibraries().ODBC_EXPORT_VRL =
      [&](const char*, const char*, const char*, void (*)(char*), int, int, const char* const*,
          const char* const*, int (*)(const char*, const char*, int, int)) {
        changed = PumpMessagesUntil([&] { return vorlan_test::ScreenCursorImage() != before; },
                                    15000);
        return 1;
      };
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  VORLAN_AddRecord(db, -2, "a", 0, nullptr, -1, 1, nullptr);
  EXPECT_EQ(VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_TRUE(changed);
  // The old picture may come back a little after the export returns, so this waits for it instead
  // of reading once.
  EXPECT_TRUE(PumpMessagesUntil([&] { return vorlan_test::ScreenCursorImage() == before; }, 15000));
  VORLAN_CloseAllDBs();
  ExternalLibraries() = saved;
  DestroyWindow(window);
}

}  // namespace
