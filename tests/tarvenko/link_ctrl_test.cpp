// The hyperlink control of the main dialog: opening through the browser
// command of the registry, the visited colour, and clicks that end outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "tarvenko/jorvel_link_ctrl.h"
#include "tarvenko/resource.h"
#include "tarvenko/vorlan_library.h"
#include "tests/support/test_support.h"
#include "tests/tarvenko/dialog_driver.h"

namespace {

using namespace tarvenko_test;

// A "browser" in a folder with a blank that records its arguments, set as
// the open command of web addresses.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheVorlanLibrary().SetModuleName("/nonexistent/vorlan.dll");
    const std::string folder = vorlan_test::MakeTempDir("link") + "/Web Browser";
    mkdir(folder.c_str(), 0755);
    record_ = folder + "/opened.txt";
    browser_ = folder + "/browser";
    ASSERT_TRUE(vorlan_test::WriteFile(browser_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record_ +
                                                     ".part\"\nmv \"" + record_ + ".part\" \"" +
                                                     record_ + "\"\n"));
    chmod(browser_.c_str(), 0755);
    SetOpenCommand("\"" + browser_ + "\" -new-window \"%1\"");
  }

  static void SetOpenCommand(const std::string& command) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
  }

  // What the browser received, waiting for it to start (empty when it
  // did not within the time).
  std::string Opened() {
    PumpMessagesUntil([&] { return !vorlan_test::ReadFile(record_).empty(); }, 20000);
    return vorlan_test::ReadFile(record_);
  }

  std::string browser_;
  std::string record_;
};

CJorvelLinkCtrl* LinkOf(HWND dialog, int id) {
  return dynamic_cast<CJorvelLinkCtrl*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
}

TEST_F(LinkTest, AClickOpensTheTargetAndMarksTheLinkVisited) {
  std::string opened;
  RunMainDialog([&](HWND dialog) {
    CJorvelLinkCtrl* link = LinkOf(dialog, IDC_LINK_TAXINFO);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ToolTipText(), "Informationen zur Lohnsteuer");
    EXPECT_EQ(link->CurrentTextColor(), GetSysColor(COLOR_HIGHLIGHT));
    SimulateClick(link->m_hWnd, 5, 5);
    ProcessPendingMessages();
    opened = Opened();
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->CurrentTextColor(), RGB(128, 0, 128));
    EndDialog(dialog, IDCANCEL);
  });
  // Only the program of the command runs, with the target as its parameter.
  EXPECT_EQ(opened, "https://www.example.org/lohnsteuer/\n");
}

TEST_F(LinkTest, WithoutATargetTheLinkTextOpens) {
  std::string opened;
  RunMainDialog([&](HWND dialog) {
    CJorvelLinkCtrl* link = LinkOf(dialog, IDC_LINK_MAKER);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Text(), "www.example.com");
    link->SetURL(nullptr);
    EXPECT_TRUE(link->OpenTarget());
    opened = Opened();
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_EQ(opened, "www.example.com\n");
}

TEST_F(LinkTest, APressReleasedOutsideOpensNothing) {
  RunMainDialog([&](HWND dialog) {
    CJorvelLinkCtrl* link = LinkOf(dialog, IDC_LINK_TAXINFO);
    ASSERT_NE(link, nullptr);
    SendMessageA(link->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(link->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-40), 5));
    ProcessPendingMessages();
    EXPECT_FALSE(link->IsVisited());
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_EQ(vorlan_test::ReadFile(record_), "");
}

// A browser that is missing, cannot start or ends with a failure: a box
// over the dialog names the address.
TEST_F(LinkTest, ABrowserThatFailsIsReportedWithTheAddress) {
  const std::string failing = browser_ + "-failing";
  ASSERT_TRUE(vorlan_test::WriteFile(failing, "#!/bin/sh\nexit 3\n"));
  chmod(failing.c_str(), 0755);
  struct Case {
    const char* name;
    std::string command;
    bool started;
  } cases[] = {
      {"no open command", "", false},
      {"a program that is not there", "\"" + browser_ + "-missing\" \"%1\"", false},
      {"a program that ends with 3", "\"" + failing + "\" \"%1\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOpenCommand(c.command);
    std::vector<std::string> boxes;
    HWND owner = nullptr;
    RunMainDialog([&](HWND dialog) {
      ScopedModalResponder answer([&](const ModalContext& context) {
        if (context.kind != ModalKind::kMessageBox) return;
        boxes.push_back(context.text);
        owner = GetWindow(context.window, GW_OWNER);
        EndDialog(context.window, IDOK);
      });
      CJorvelLinkCtrl* link = LinkOf(dialog, IDC_LINK_TAXINFO);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->OpenTarget(), c.started);
      PumpMessagesUntil([&] { return !boxes.empty(); }, 20000);
      EXPECT_EQ(owner, dialog);
      EndDialog(dialog, IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("https://www.example.org/lohnsteuer/\n\n") + kLinkOpenFailedMessage);
  }
}

// A browser that ends well shows nothing.
TEST_F(LinkTest, ABrowserThatSucceedsShowsNoBox) {
  DialogRun run = RunMainDialog([&](HWND dialog) {
    CJorvelLinkCtrl* link = LinkOf(dialog, IDC_LINK_TAXINFO);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->OpenTarget());
    Opened();
    EXPECT_TRUE(PumpMessagesUntil([&] { return !link->IsWatchingBrowser(); }, 20000));
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_TRUE(run.message_boxes.empty());
}

// The hand cursor shows over the link's client area only; other hit-test
// codes leave the cursor to the default handling.
TEST_F(LinkTest, TheHandCursorShowsOverTheClientArea) {
  RunMainDialog([&](HWND dialog) {
    HWND link = GetDlgItem(dialog, IDC_LINK_TAXINFO);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    ASSERT_NE(hand, arrow);
    const struct {
      int hitTest;
      bool hand;
    } cases[] = {{HTCLIENT, true}, {HTNOWHERE, false}, {HTCAPTION, false}, {HTERROR, false}};
    for (const auto& c : cases) {
      SetCursor(arrow);
      LRESULT handled = SendMessageA(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                                     MAKELPARAM(c.hitTest, WM_MOUSEMOVE));
      EXPECT_EQ(GetCursor() == hand, c.hand) << c.hitTest;
      if (c.hand) {
        EXPECT_TRUE(handled);
      }
    }
    EndDialog(dialog, IDCANCEL);
  });
}

}  // namespace
