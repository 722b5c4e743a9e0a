// CDialog with a message map, dialog data exchange, subclassed controls,
// painting, the profile, AfxBeginThread and AfxMessageBox.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/mfc/mfc.h"
#include "tests/support/test_support.h"

namespace {

// Runs a dialog, the profile and a message box inside the test process and checks what the
// framework passes to the overridden handlers. DoModal and AfxMessageBox block, so the checks sit
// in a responder that is called with the open window and simulates the user from there. All the
// tests share one application object, which supplies the profile name and the message box title.
// The dialog finds its template by number, so the template has to be registered before the dialog
// runs.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Testprogramm") {}
};
// Built at namespace scope, so the application object exists before the first test body runs.
TestApp g_app;

enum { kEdit = 1002, kCombo = 1006, kList = 1017, kStart = 1020, kLink = 1000, kProgress = 1021 };

void RegisterTemplate() {
  DialogTemplate t;
  t.id = 102;
  t.caption = "Tarvenko 2007";
  t.cx = 300;
  t.cy = 200;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // The progress bar and the IDOK button lack WS_VISIBLE and stay hidden, yet Enter in the edit is
  // still expected to arrive at OnOK.
  t.items = {
      {kEdit, "EDIT", "", ES_RIGHT | WS_TABSTOP | WS_VISIBLE | WS_BORDER, 10, 10, 60, 12},
      {kCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE | WS_VSCROLL, 80, 10, 60, 80},
      {kList, WC_LISTVIEWA, "", LVS_REPORT | LVS_SINGLESEL | WS_VISIBLE | WS_BORDER, 10, 30, 200, 100},
      {kStart, "BUTTON", "Berechnen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 220, 30, 60, 14},
      {kLink, "BUTTON", "", BS_PUSHBUTTON | WS_VISIBLE, 220, 50, 60, 14},
      {kProgress, PROGRESS_CLASSA, "", 0, 10, 140, 200, 8},
      {IDCANCEL, "BUTTON", "Beenden", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 220, 180, 60, 14},
      {IDOK, "BUTTON", "Button6", BS_DEFPUSHBUTTON, 220, 160, 60, 14},
  };
  RegisterDialogTemplate(nullptr, t);
}

// A subclassed control that paints itself.
class CPaintedLink : public CWnd {
 public:
  int paints = 0;
  int clicks = 0;

 protected:
  afx_msg void OnPaint() {
    // CPaintDC validates the update region; without it WM_PAINT would keep coming back.
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(2, 2, CString("www.example.de"));
    ++paints;
  }
  // The base class is not called, so the button's own handling of the release does not run.
  afx_msg void OnLButtonUp(UINT, CPoint) { ++clicks; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedLink, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

UINT FillRows(LPVOID param);

class CMainDlg : public CDialog {
 public:
  CMainDlg() : CDialog(102) {}
  CListCtrl m_list;
  CPaintedLink m_link;
  CString m_text;
  int changes = 0;
  int yearChanges = 0;
  int okCalls = 0;
  std::atomic<bool> running{false};

 protected:
  // Serves both directions. The first pass, made by CDialog::OnInitDialog, also binds m_list to
  // its window, so the list cannot be used earlier.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kList, m_list);
    DDX_Text(dx, kEdit, m_text);
  }
  BOOL OnInitDialog() override {
    // Set before the base call, whose data exchange copies it into the edit. That copy raises the
    // first EN_CHANGE, so changes is already 1 when the responder starts.
    m_text = "0";
    CDialog::OnInitDialog();
    // From here on the button's messages go through the map of CPaintedLink first.
    m_link.SubclassDlgItem(kLink, this);
    // Column 0 has no width; the visible text goes into column 1, which FillRows sets.
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 0);
    m_list.InsertColumn(1, "Bruttolohn bis", LVCFMT_RIGHT, 100);
    CComboBox* year = static_cast<CComboBox*>(GetDlgItem(kCombo));
    for (const char* y : {"2004", "2005", "2006", "2007"}) year->AddString(y);
    // Index 2 is "2006". Selecting by code sends no CBN_SELCHANGE, so yearChanges stays 0 until
    // the test presses Down.
    year->SetCurSel(2);
    CMenu* menu = GetSystemMenu(FALSE);
    if (menu) {
      menu->AppendMenu(MF_SEPARATOR);
      // The literal is split after \xFC because the "be" that follows would otherwise be read as
      // more hex digits.
      menu->AppendMenu(MF_STRING, 16, "Inf&o \xFC" "ber Tarvenko...");
    }
    return TRUE;
  }
  void OnOK() override { ++okCalls; }  // Enter does not close the dialog
  afx_msg void OnInputChanged() { ++changes; }
  afx_msg void OnYearChanged() { ++yearChanges; }
  afx_msg void OnStart() {
    // Set before the thread starts; set afterwards, it could overwrite the worker's final false
    // and the test would wait in vain.
    running = true;
    AfxBeginThread(FillRows, this);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
  ON_EN_CHANGE(kEdit, OnInputChanged)
  ON_CBN_SELCHANGE(kCombo, OnYearChanged)
  ON_BN_CLICKED(kStart, OnStart)
END_MESSAGE_MAP()

UINT FillRows(LPVOID param) {
  // Runs on the worker thread with a bare pointer, so the dialog must outlive the loop and its own
  // thread must keep pumping messages.
  auto* dlg = static_cast<CMainDlg*>(param);
  // The worker fills the list through window messages, as the calculator does.
  for (int i = 0; i < 50; ++i) {
    int row = dlg->m_list.InsertItem(i, "");
    dlg->m_list.SetItemText(row, 1, CString("1.000,00"));
  }
  // Cleared after the last row and as the last access to the dialog, so a reader that sees false
  // can rely on all 50 rows.
  dlg->running = false;
  return 1;
}

TEST(Mfc, ModalDialogWithMessageMap) {
  RegisterTemplate();
  CMainDlg dlg;
  // Points at a local object, so it is reset before the test returns.
  g_app.m_pMainWnd = &dlg;
  // Called while DoModal is running; the captured dialog is therefore alive and has its window.
  ScopedModalResponder responder([&](const ModalContext& context) {
    EXPECT_EQ(context.templateId, 102);
    EXPECT_EQ(dlg.m_hWnd, context.window);
    EXPECT_EQ(CWnd::FromHandle(context.window), &dlg);
    CString text;
    dlg.GetDlgItemText(kEdit, text);
    EXPECT_EQ(text, "0");  // DDX_Text filled it
    EXPECT_EQ(dlg.changes, 1);  // and EN_CHANGE came with it
    // Typing, Enter in the edit (the empty OnOK), a click on "Berechnen".
    HWND edit = ::GetDlgItem(context.window, kEdit);
    ::SetFocus(edit);
    // One typed character gives one more EN_CHANGE, which takes changes from 1 to 2.
    SimulateText(edit, "5");
    SimulateKey(edit, VK_RETURN);
    SimulateClick(::GetDlgItem(context.window, kStart));
    // Waiting has to pump, since the worker's list calls are answered on this thread. The three
    // conditions cover Enter, the full list and the end of the worker.
    EXPECT_TRUE(PumpMessagesUntil([&] { return dlg.okCalls > 0 && dlg.m_list.GetItemCount() == 50 && !dlg.running; }));
    EXPECT_EQ(dlg.changes, 2);
    EXPECT_EQ(dlg.m_list.GetItemText(49, 1), "1.000,00");
    // A user's choice in the combo box reaches the map; CB_SETCURSEL does not.
    HWND combo = ::GetDlgItem(context.window, kCombo);
    ::SetFocus(combo);
    // Moves the selection from index 2 to 3, "2007", and notifies the dialog once.
    SimulateKey(combo, VK_DOWN);
    ProcessPendingMessages();
    EXPECT_EQ(dlg.yearChanges, 1);
    // The subclassed control paints through its own OnPaint.
    std::string path = vorlan_test::ScratchDir() + "/main.png";
    EXPECT_TRUE(GrabWindowToPng(context.window, path.c_str()));
    // Only a lower bound, as a window may be painted more than once.
    EXPECT_GT(dlg.m_link.paints, 0);
    SimulateClick(dlg.m_link.m_hWnd);
    ProcessPendingMessages();
    EXPECT_EQ(dlg.m_link.clicks, 1);
    // Esc ends the run through OnCancel.
    SimulateKey(edit, VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_text, "0");  // neither the empty OnOK nor OnCancel saves the controls
  g_app.m_pMainWnd = nullptr;
}

TEST(Mfc, ProfileRoundTrip) {
  EXPECT_EQ(CString(g_app.m_pszProfileName), CString(g_app.m_pszExeName) + ".INI");
  // Nothing is stored under these keys yet, so the defaults passed in come back.
  EXPECT_EQ(g_app.GetProfileString("MAIN", "ZVK", "0"), "0");
  EXPECT_EQ(g_app.GetProfileInt("MAIN", "SOZIALPFLICHTIG", 1), 1u);
  EXPECT_TRUE(g_app.WriteProfileString("MAIN", "ZVK", "12.345,67 \xE4"));
  EXPECT_TRUE(g_app.WriteProfileInt("MAIN", "KSTEUER", 2));
  EXPECT_EQ(g_app.GetProfileString("MAIN", "ZVK"), "12.345,67 \xE4");
  EXPECT_EQ(g_app.GetProfileInt("MAIN", "KSTEUER", 0), 2u);
  // XDG_CONFIG_HOME must be set, because the result of getenv goes straight into a std::string.
  std::string file = std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan/" + g_app.m_pszProfileName;
  EXPECT_NE(vorlan_test::ReadFile(file).find("KSTEUER=2"), std::string::npos);
}

TEST(Mfc, AfxMessageBoxTitledWithTheAppName) {
  ModalContext seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Copied, so that caption and kind can be checked after the box has closed.
    seen = context;
    ::EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(AfxMessageBox("Die Datei 'standard.dbd' kann nicht gefunden werden"), IDOK);
  EXPECT_EQ(seen.caption, "Testprogramm");
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
}

}  // namespace
