// The calculator on a real X server, used as a person uses it: keys and
// clicks through every input, the table, the clipboard, an error message,
// the about box from the system menu, and closing. The program itself is
// also started and closed, and must end with its profile written.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tarvenko/dialog_resources.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/resource.h"
#include "tarvenko/table_database.h"
#include "tarvenko/vorlan_library.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::Pixels;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

CEinkommensteuerApp g_app;

constexpr const char* kCaption = "Tarvenko 2007";

// The weights for red, green and blue add up to 1000, so the result stays between 0 and 255. White
// gives 255 and pure green 149.
int Luminance(uint32_t rgb) {
  return static_cast<int>((((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000);
}

// The strongest contrast between the commonest colour of an area (its
// background) and any other pixel in it (its text).
int TextContrast(const Pixels& p) {
  // Black text on white scores 255, and an area of a single colour scores 0. On a tie for the
  // commonest colour the numerically lowest one wins, because the map is sorted and a later colour
  // must have a strictly higher count.
  std::map<uint32_t, int> counts;
  for (uint32_t c : p.rgb) ++counts[c];
  uint32_t background = 0;
  int most = 0;
  for (auto [c, n] : counts)
    if (n > most) most = n, background = c;
  int best = 0;
  for (auto [c, n] : counts) best = std::max(best, std::abs(Luminance(c) - Luminance(background)));
  return best;
}

RECT ItemRect(HWND list, int item) {
  RECT r{};
  // The message reads the wanted part of the item from the left field before it overwrites the
  // rectangle, so this must be set before sending. The result is relative to the list, not to the
  // screen.
  r.left = LVIR_BOUNDS;
  SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  return r;
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

class CalculatorWalkTest : public ::testing::Test {
 protected:
  // Puts the program into a known state before any dialog exists. The walk below presses Down once
  // in the year list and expects 2007, so it depends on starting from 2006.
  void SetUp() override {
    VORLAN_REQUIRE_TEST_DISPLAY();
    SYSTEMTIME now = {};
    now.wYear = 2006;
    now.wMonth = 6;
    now.wDay = 1;
    now.wHour = 12;
    SetTestClock(now);
    // A path that doesn't exist keeps the database library out of these tests; the printing test
    // sets the real one afterwards.
    TheVorlanLibrary().SetModuleName("/nonexistent/vorlan.dll");
    // A null key deletes the whole MAIN section, so inputs saved by an earlier test can't fill the
    // dialog.
    AfxGetApp()->WriteProfileString("MAIN", nullptr, nullptr);
    RegisterCalculatorResources(nullptr);
  }
  void TearDown() override { ClearTestClock(); }
};

// The script passed to Run works alongside the dialog, whose message loop is started by DoModal
// further down; it has to, since it waits for a window that only DoModal opens. Window state is
// therefore mostly read through OnGuiThread. A failed ASSERT inside the script leaves only the
// script, not the test.
TEST_F(CalculatorWalkTest, ATableByKeyboardAndMouseAnErrorTheAboutBoxAndClosing) {
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kCaption);
    ASSERT_NE(dialog, nullptr) << "the main window never became active";
    auto item = [&](int id) { return OnGuiThread([&] { return GetDlgItem(dialog, id); }); };
    auto text = [&](int id) { return OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(dialog, id)); }); };
    auto selection = [&](int id) {
      return OnGuiThread([&] { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); });
    };
    // Keys go to whatever has the focus, so the whole sequence of Tabs below is only right if it
    // begins in the year list.
    ASSERT_TRUE(WaitFor([&] { return GetFocus() == GetDlgItem(dialog, IDC_JAHR); })) << "first tab stop";

    // Year, period, wages and class by the keyboard.
    x.Key("Down");  // 2006 -> 2007
    // From here each Tab must lead to the next field in the order period, start, end, interval and
    // class. A changed tab order would put the texts into the wrong fields, which the checks below
    // would show.
    x.Key("Tab");
    x.Type("m");  // the list's first entry with "M": Monatlich
    x.Key("Tab");
    x.Type("1000");
    x.Key("Tab");
    x.Type("3000");
    x.Key("Tab");
    x.Type("500");
    x.Key("Tab");
    x.Key("Down");
    x.Key("Down");  // I -> III
    EXPECT_EQ(selection(IDC_JAHR), 3);
    EXPECT_EQ(text(IDC_JAHR), "2007");
    EXPECT_EQ(selection(IDC_LZZ), 1);
    EXPECT_EQ(text(IDC_LZZ), "Monatlich");
    EXPECT_EQ(text(IDC_ZVK), "1000");
    EXPECT_EQ(text(IDC_ENDWERT), "3000");
    EXPECT_EQ(text(IDC_INTERVALL), "500");
    EXPECT_EQ(selection(IDC_STEUERKLASSE), 2);
    EXPECT_EQ(text(IDC_STEUERKLASSE), "III");
    x.ClickWindow(item(IDC_GEBURTSDATUM));
    x.Type("15.06.1970");

    HWND list = item(IDC_LISTE);
    x.ClickWindow(item(IDC_BERECHNEN));
    // 1000 to 3000 in steps of 500 makes five rows. The row count alone isn't enough, because the
    // last row can be there before the calculation has ended.
    ASSERT_TRUE(WaitFor([&] { return ItemCount(list) == 5 && !IsCalculationRunning(); }, 60000));
    // The first item begins right below the header, so its top is the header's height. It is kept
    // for comparison after the second run.
    int headerHeight = OnGuiThread([&] { return static_cast<int>(ItemRect(list, 0).top); });
    EXPECT_GT(headerHeight, 5);

    // A selected row stays readable, focused and unfocused.
    RECT row = OnGuiThread([&] { return ItemRect(list, 2); });
    // The row's rectangle is relative to the list, but grabbing needs screen coordinates, so the
    // list's own position is added in grabRow.
    RECT listOnScreen = OnGuiThread([&] { return vorlan_test::ScreenRectOf(list); });
    x.ClickWindow(list, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // Clicks travel through the X server and take effect later, so the selection is waited for
    // before any pixels are read.
    EXPECT_TRUE(WaitFor([&] {
      return SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED) & LVIS_SELECTED;
    }));
    // Grabs the row afresh on each call. The small inset leaves out the list's border and the
    // neighbouring rows, and the width is limited so that a narrow list isn't overrun.
    auto grabRow = [&] {
      return x.Grab(listOnScreen.left + 2, listOnScreen.top + row.top + 1,
                    std::min<int>(380, listOnScreen.right - listOnScreen.left - 4), row.bottom - row.top - 2);
    };
    EXPECT_GT(TextContrast(grabRow()), 90) << "selected row, focused";
    // Clicking into another field takes the focus from the list while the row stays selected,
    // which may be drawn in different colours.
    x.ClickWindow(item(IDC_ZVK));
    EXPECT_GT(TextContrast(grabRow()), 90) << "selected row, unfocused";

    // The table on the clipboard, read through the X selection.
    x.ClickWindow(item(IDC_ZWISCHENABLAGE));
    // An X selection is handed over by the program that owns it, so it is read while the dialog is
    // still running.
    std::string copied = x.ClipboardText();
    EXPECT_NE(copied.find("Bruttolohn"), std::string::npos) << copied;
    EXPECT_NE(copied.find("3.000,00"), std::string::npos) << copied;

    // A date before 1000: the message, Enter, and a corrected run.
    x.ClickWindow(item(IDC_GEBURTSDATUM));
    // Selects the old date, so that typing replaces it instead of adding to it.
    x.Key("ctrl+a");
    x.Type("01.01.0999");
    x.ClickWindow(item(IDC_BERECHNEN));
    HWND box = nullptr;
    // The message is recognised as whichever visible window is active apart from the dialog, so
    // the test doesn't depend on its caption.
    ASSERT_TRUE(WaitFor([&] {
      HWND a = GetActiveWindow();
      if (a && a != dialog && IsWindowVisible(a)) box = a;
      return box != nullptr;
    })) << "no message";
    // A disabled main window is what makes the message modal; the click on its button below must
    // therefore have no effect.
    EXPECT_FALSE(OnGuiThread([&] { return IsWindowEnabled(dialog); }));
    // "Beenden" of the disabled main window does nothing meanwhile; the
    // box keeps the keyboard.
    x.ClickWindow(item(IDCANCEL));
    EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == box; }));
    EXPECT_TRUE(OnGuiThread([&] { return IsWindowVisible(dialog) && IsWindowVisible(box); }));
    x.Key("Return");
    // Closing the message must both enable the main window and make it active again, otherwise the
    // following keys would go nowhere.
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(dialog) && GetActiveWindow() == dialog; }));
    EXPECT_TRUE(WaitFor([&] { return GetFocus() == GetDlgItem(dialog, IDC_BERECHNEN); })) << "focus back";
    x.ClickWindow(item(IDC_GEBURTSDATUM));
    x.Key("ctrl+a");
    x.Type("15.06.1970");
    x.ClickWindow(item(IDC_BERECHNEN));
    ASSERT_TRUE(WaitFor([&] { return ItemCount(list) == 5 && !IsCalculationRunning(); }, 60000));
    EXPECT_EQ(OnGuiThread([&] { return static_cast<int>(ItemRect(list, 0).top); }), headerHeight)
        << "the header changed its height";
    for (int column = 1; column <= 4; ++column)
      EXPECT_EQ(OnGuiThread([&] { return static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0)); }), 100)
          << "column " << column;

    // The about box from the system menu: a right click on a free spot,
    // then the last item; and again by Shift+F10.
    for (bool byKey : {false, true}) {
      SCOPED_TRACE(byKey ? "Shift+F10" : "right click");
      if (byKey) {
        x.Key("shift+F10");
      } else {
        // Button 3 is the right mouse button in X; the point three pixels in from the corner is
        // clear of the controls.
        x.ClickWindow(dialog, 3, 3, 3);
      }
      // Gives the menu time to open. The Up key then wraps round from the top to the last item.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      x.Key("Up");
      x.Key("Return");
      // The literal is split after \xFC because a hexadecimal escape takes in every hex digit that
      // follows, and the b of the next syllable is one.
      HWND about = vorlan_test::WaitForActiveWindow("Info \xFC" "ber Einkommensteuer");
      ASSERT_NE(about, nullptr) << "no about box";
      EXPECT_FALSE(OnGuiThread([&] { return IsWindowEnabled(dialog); }));
      // Over its owner.
      RECT box = OnGuiThread([&] { return vorlan_test::ScreenRectOf(about); });
      RECT main = OnGuiThread([&] { return vorlan_test::ScreenRectOf(dialog); });
      // Only the centre of the box has to lie inside the main window, so the box itself may reach
      // beyond its edges.
      POINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
      EXPECT_TRUE(centre.x > main.left && centre.x < main.right && centre.y > main.top && centre.y < main.bottom);
      x.Key("Return");
      EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(dialog) && GetActiveWindow() == dialog; }));
    }

    // Closing: the title bar's close button, or Alt+F4 without a frame.
    if (vorlan_test::DisplayHasWindowManager()) {
      RECT frame;
      ASSERT_TRUE(x.FrameOf(kCaption, &frame));
      // The close button is drawn by the window manager and isn't a window of the program, so it
      // is hit by its distance from the frame's upper right corner.
      x.Click(frame.right - 12, frame.top + 10);
    } else {
      x.Key("alt+F4");
    }
  });
  CEinkommensteuerDlg dialog;
  // The application points to the dialog only while it runs. The pointer is cleared again
  // afterwards because the dialog lives on this function's stack.
  g_app.m_pMainWnd = &dialog;
  INT_PTR result = dialog.DoModal();
  g_app.m_pMainWnd = nullptr;
  // Lets the script come to its end before the results are checked.
  user.Finish();
  EXPECT_EQ(result, IDCANCEL);
  // The wage is stored as the typed text, whereas the lists are stored as indexes: 2 for class III
  // and 1 for monthly. The default of -1 would reveal a missing entry.
  EXPECT_EQ(AfxGetApp()->GetProfileString("MAIN", "ZVK", ""), CString("1000"));
  EXPECT_EQ(AfxGetApp()->GetProfileInt("MAIN", "STEUERKLASSE", -1), 2u);
  EXPECT_EQ(AfxGetApp()->GetProfileInt("MAIN", "LZZ", -1), 1u);
}

// The program itself: started, closed by each way a person closes it, and
// gone with its profile written.
TEST_F(CalculatorWalkTest, TheProgramEndsAndWritesItsProfileHoweverItIsClosed) {
  // Apart from "title bar", each entry is also the name of the key that is sent.
  std::vector<std::string> ways = {"Escape", "alt+F4"};
  if (vorlan_test::DisplayHasWindowManager()) ways.push_back("title bar");
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    // Each way of closing gets its own empty configuration folder, so a profile found there must
    // come from this very run.
    std::string config = vorlan_test::MakeTempDir("program");
    std::string profile = config + "/vorlan/tarvenko.INI";
    std::string configVariable = "XDG_CONFIG_HOME=" + config;
    std::vector<std::string> env;
    // An inherited setting is left out, since with two entries of the same name the program might
    // read the wrong one.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.push_back(*e);
    env.push_back(configVariable);
    std::vector<char*> envp;
    // Pointers are taken only after the last string has been added: a growing vector moves its
    // strings and would leave earlier pointers dangling. The list must end with a null pointer.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TARVENKO_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // With -1 neither WIFEXITED nor WIFSIGNALED holds, so the value marks a program that hasn't
    // ended yet.
    int status = -1;
    {
      XUser x;
      ASSERT_TRUE(x.Connected());
      RECT window{};
      bool shown = false;
      // Looks up to 1500 times with pauses of 10 milliseconds, so the program has at least 15
      // seconds to show its window.
      for (int i = 0; i < 1500 && !shown; ++i) {
        shown = x.WindowOf(kCaption, &window);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(shown) << "the program's window never showed";
      // Into the first field: the year list, one down.
      x.Click(window.left + 4, window.top + 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (way == "title bar") {
        RECT frame;
        ASSERT_TRUE(x.FrameOf(kCaption, &frame));
        x.Click(frame.right - 12, frame.top + 10);
      } else {
        x.Key(way);
      }
      for (int i = 0; i < 1500; ++i) {
        // WNOHANG returns at once while the program is still running, which lets the loop give up
        // after about 15 seconds instead of blocking forever.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
      // A program that didn't close is killed and then waited for, so that neither it nor a zombie
      // remains, and the next way is still tried.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program kept running";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status));
    std::string written = vorlan_test::ReadFile(profile);
    EXPECT_NE(written.find("[MAIN]"), std::string::npos) << written;
    // No wage was entered and the folder was empty, so the start value is written as 0.
    EXPECT_NE(written.find("ZVK=0"), std::string::npos) << written;
  }
}

}  // namespace

namespace {

// The status bar of the preview (its text "Seite …"), GUI thread.
std::string PreviewStatus(HWND frame) {
  // Looks at direct children only and recognises the bar by how its text begins. If there is none,
  // the empty result lets a waiting caller simply try again.
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string text = vorlan_test::TextOf(child);
    if (text.rfind("Seite ", 0) == 0) return text;
  }
  return "";
}

// "Drucken" with the database library: the preview comes up over the
// calculator with the table, takes keys, and closes with Escape's
// neighbour alt+F4, back to the calculator.
TEST_F(CalculatorWalkTest, DruckenOpensThePreviewOfTheTable) {
  // The test works on a copy of the database in a temporary folder. The slash at the end is needed
  // because file names are appended directly.
  std::string folder = vorlan_test::MakeTempDir("dbd") + "/";
  std::filesystem::copy_file(STANDARD_DBD, folder + "Standard.dbd");
  SetTableDatabaseFolder(folder);
  TheVorlanLibrary().SetModuleName(VORLAN_LIBRARY);
  // The print entry lives in the profile and would outlast this test, so it is removed again at
  // the end, as is the database folder.
  WriteProfileStringA("PRINT", "FILE", (folder + "job.pdf").c_str());
  std::string status, zoomed;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = vorlan_test::WaitForActiveWindow(kCaption);
    ASSERT_NE(dialog, nullptr);
    auto item = [&](int id) { return OnGuiThread([&] { return GetDlgItem(dialog, id); }); };
    OnGuiThread([&] {
      SetDlgItemTextA(dialog, IDC_GEBURTSDATUM, "15.06.1970");
      SetDlgItemTextA(dialog, IDC_ZVK, "1000");
      SetDlgItemTextA(dialog, IDC_ENDWERT, "30000");
      // 1000 to 30000 in steps of 100 makes 291 rows, enough to fill more than three pages.
      SetDlgItemTextA(dialog, IDC_INTERVALL, "100");
      return 0;
    });
    x.ClickWindow(item(IDC_BERECHNEN));
    // The print button becoming enabled is the sign that a table is ready; a click before that
    // would be lost.
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_DRUCKEN)); }) != 0; }));
    x.ClickWindow(item(IDC_DRUCKEN));
    HWND preview = vorlan_test::WaitForActiveWindow("Druckvoransicht");
    ASSERT_NE(preview, nullptr) << "the preview never came up";
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return PreviewStatus(preview); }).rfind("Seite 1 von ", 0) == 0; }));
    status = OnGuiThread([&] { return PreviewStatus(preview); });
    x.Key("ctrl+End");
    // The jump to the last page is noticed by a changed status text, which requires a table of
    // more than one page.
    ASSERT_TRUE(WaitFor([&] { return OnGuiThread([&] { return PreviewStatus(preview); }) != status; }));
    zoomed = OnGuiThread([&] { return PreviewStatus(preview); });
    x.Key("alt+F4");
    // The preview must be gone and the calculator active before Escape is sent, because the key
    // goes to the active window and is meant to end the dialog.
    ASSERT_TRUE(WaitFor([&] { return !OnGuiThread([&] { return IsWindow(preview); }); }));
    ASSERT_TRUE(WaitFor([&] { return vorlan_test::WaitForActiveWindow(kCaption, 100) == dialog; }));
    x.Key("Escape");
  });
  CEinkommensteuerDlg dialog;
  dialog.DoModal();
  user.Finish();
  SetTableDatabaseFolder("");
  WriteProfileStringA("PRINT", "FILE", nullptr);
  int pages = 0;
  // The page count is read from the first status text, so the expected last page needn't be fixed
  // in the test.
  ASSERT_EQ(std::sscanf(status.c_str(), "Seite 1 von %d", &pages), 1) << status;
  EXPECT_GT(pages, 3);
  // Ctrl+End shows the last page.
  EXPECT_EQ(zoomed, "Seite " + std::to_string(pages) + " von " + std::to_string(pages));
}

}  // namespace
