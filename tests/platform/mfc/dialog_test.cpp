// CDialog from a template with a message map, driven by the responder:
// handlers of clicks, edit changes and selection changes, data exchange
// both ways, OnOK/OnCancel, Enter and Esc, subclassed controls, and the
// routing of window messages, notifications and ON_MESSAGE.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_dialog.h"

namespace {

using namespace mfc_test;

// Runs the test dialog the way a user would and checks which handlers ran and what the members
// hold afterwards. DoModal blocks, so each modal test installs a responder first; it is called
// while the dialog is open, posts input or sends messages, and has to bring the run to an end.
// Simulated input only takes effect once the pending messages are processed, so counters are read
// after that. The modeless test needs no responder and sends its messages directly.
TEST(Dialog, ModalRunWithHandlersAndDataExchange) {
  TestDialog dialog;
  dialog.m_start = "1000";
  dialog.m_full = BST_CHECKED;
  dialog.m_year = 2;
  CString seenText;
  int changesAfterTyping = 0;
  // The start value -1 differs from the expected 0, so a responder that never ran cannot pass as
  // "no change".
  int yearChangesAfterSetCurSel = -1;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ASSERT_EQ(context.kind, ModalKind::kDialog);
    EXPECT_EQ(context.templateId, kTemplateId);
    EXPECT_EQ(CWnd::FromHandlePermanent(context.window), &dialog);
    // Data went into the controls.
    char text[64];
    GetDlgItemTextA(context.window, kStartEdit, text, sizeof text);
    EXPECT_STREQ(text, "1000");
    EXPECT_EQ(IsDlgButtonChecked(context.window, kFullCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessageA(context.window, kYearCombo, CB_GETCURSEL, 0, 0), 2);
    // Typing changes the edit (EN_CHANGE), a click reaches the handler.
    int before = dialog.changes;
    HWND edit = GetDlgItem(context.window, kStartEdit);
    SetFocus(edit);
    SimulateText(edit, "5");
    ProcessPendingMessages();
    changesAfterTyping = dialog.changes - before;
    SimulateClick(GetDlgItem(context.window, kCalculate));
    ProcessPendingMessages();
    // CB_SETCURSEL sends no CBN_SELCHANGE; the keyboard does.
    SendDlgItemMessageA(context.window, kYearCombo, CB_SETCURSEL, 0, 0);
    yearChangesAfterSetCurSel = dialog.yearChanges;
    // From entry 0 the Down key moves to entry 1. That is the one counted change, and it explains
    // the final m_year of 1.
    SimulateKey(GetDlgItem(context.window, kYearCombo), VK_DOWN);
    ProcessPendingMessages();
    // The box started out checked, so one click clears it.
    SendDlgItemMessageA(context.window, kFullCheck, BM_CLICK, 0, 0);
    // Where the typed 5 lands depends on the caret, so the text is taken before OK closes the
    // window and compared with the member later.
    dialog.GetDlgItemText(kStartEdit, seenText);
    SimulateClick(GetDlgItem(context.window, IDOK));
    ProcessPendingMessages();
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.typedTemporary);
  EXPECT_EQ(changesAfterTyping, 1);
  EXPECT_EQ(dialog.clicks, 1);
  EXPECT_EQ(yearChangesAfterSetCurSel, 0);
  EXPECT_EQ(dialog.yearChanges, 1);
  EXPECT_EQ(dialog.okCalls, 1);
  EXPECT_EQ(dialog.destroys, 1);
  // Data came back out of the controls.
  EXPECT_EQ(dialog.m_start, seenText);
  EXPECT_NE(dialog.m_start.Find('5'), -1);
  EXPECT_EQ(dialog.m_full, BST_UNCHECKED);
  EXPECT_EQ(dialog.m_year, 1);
  // After the run nothing is attached any more.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_list.m_hWnd, nullptr);
}

TEST(Dialog, EnterGoesToTheDefaultButtonAndEscCancels) {
  // With okCloses false OnOK is still called once but leaves the dialog open, and the responder
  // then ends it with 77. In the Esc row the flag has no effect, since OnOK is never reached.
  struct Case {
    UINT key;
    bool okCloses;
    INT_PTR result;
    int okCalls;
  } cases[] = {
      {VK_RETURN, true, IDOK, 1},
      {VK_RETURN, false, 77, 1},  // an empty OnOK keeps the dialog open
      {VK_ESCAPE, false, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    TestDialog dialog;
    dialog.okCloses = c.okCloses;
    ScopedModalResponder responder([&](const ModalContext& context) {
      HWND edit = GetDlgItem(context.window, kStartEdit);
      SetFocus(edit);
      SimulateKey(edit, c.key);
      ProcessPendingMessages();
      // Ends only a dialog that the key left open; without this the second row would never return
      // from DoModal.
      if (IsWindowVisible(context.window)) EndDialog(context.window, 77);
    });
    EXPECT_EQ(dialog.DoModal(), c.result) << c.key;
    EXPECT_EQ(dialog.okCalls, c.okCalls) << c.key;
    EXPECT_EQ(dialog.clicks, 0);
  }
}

TEST(Dialog, CancelAndCloseEndWithIdCancel) {
  // WM_COMMAND only selects the second way here: a click on the Cancel button, which sends that
  // message itself.
  for (UINT message : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_COMMAND)}) {
    TestDialog dialog;
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (message == WM_CLOSE) SendMessageA(context.window, WM_CLOSE, 0, 0);
      else SimulateClick(GetDlgItem(context.window, IDCANCEL));
      ProcessPendingMessages();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.okCalls, 0);
  }
}

TEST(Dialog, UnattendedRunEndsAndAMissingTemplateFails) {
  TestDialog dialog;
  {
    // With no function to answer the dialog, the run has to end by itself as a cancel instead of
    // waiting for input.
    ScopedModalResponder none(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  CDialog missing(static_cast<UINT>(9999));
  // A template that cannot be found gives -1, which no button id can be confused with.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_FALSE(missing.Create(9999u));
}

// A control class with its own message map, bound with SubclassDlgItem.
class ClickWatcher : public CButton {
 public:
  int ups = 0;
  int preTranslated = 0;
  // Sees messages before they are dispatched. FALSE lets them continue, so the press counted here
  // still reaches the button.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_LBUTTONDOWN) ++preTranslated;
    return FALSE;
  }

 protected:
  afx_msg void OnLButtonUp(UINT flags, CPoint point) {
    ++ups;
    // The button's own window procedure turns the release into a click. Without this call the
    // dialog's handler would not run and clicks would stay 0.
    CButton::OnLButtonUp(flags, point);  // the button still clicks
  }
  DECLARE_MESSAGE_MAP()
};

// Only the button release has an entry; other messages go on to the map of CButton.
BEGIN_MESSAGE_MAP(ClickWatcher, CButton)
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST(Dialog, SubclassedControlSeesItsMessagesFirst) {
  TestDialog dialog;
  ClickWatcher watcher;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Subclassing needs an existing window, so it happens inside the responder and not before
    // DoModal.
    ASSERT_TRUE(watcher.SubclassDlgItem(kCalculate, &dialog));
    EXPECT_EQ(CWnd::FromHandle(GetDlgItem(context.window, kCalculate)), &watcher);
    SimulateClick(watcher.m_hWnd);
    ProcessPendingMessages();
    // Ends the run directly, without going through OnOK.
    EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(watcher.ups, 1);
  EXPECT_EQ(watcher.preTranslated, 1);
  EXPECT_EQ(dialog.clicks, 1);
  EXPECT_EQ(watcher.m_hWnd, nullptr);  // detached when its window went
}

TEST(Dialog, ModelessDialogRoutesMessagesThroughItsMap) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create(static_cast<UINT>(kTemplateId)));
  ASSERT_NE(dialog.m_hWnd, nullptr);
  HWND list = GetDlgItem(dialog.m_hWnd, kList);
  NMHDR header{list, static_cast<UINT_PTR>(kList), NM_DBLCLK};
  // Each row is one kind of routing: a notification, a private message, one with a return value,
  // and a system command. The expected numbers are what the dialog's handlers return, so a message
  // that missed its handler would show here.
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
  } cases[] = {
      {WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&header), kList + 1},
      {kWorkerMessage, 3, 0, 42},
      {WM_QUERYDRAGICON, 0, 0, 128},
      {WM_SYSCOMMAND, 16, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dialog.SendMessage(c.message, c.wParam, c.lParam), c.expected) << c.message;
  // One message with wParam 3 leaves 3 here, so the parameter reached the handler as well as the
  // return value coming back.
  EXPECT_EQ(dialog.workerMessages.load(), 3);
  EXPECT_EQ(dialog.sysCommand, 16u);
  // A notification code without an entry is not handled.
  NMHDR other{list, static_cast<UINT_PTR>(kList), NM_CLICK};
  EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&other)), 0);
  // WM_CTLCOLOR* reaches OnCtlColor with the kind and the control.
  CClientDC dc(&dialog);
  // The message is sent by hand: its number gives the kind, wParam the device context and lParam
  // the control. The handler's brush comes back as the result.
  LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog.m_hWnd, kStartEdit)));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(WHITE_BRUSH));
  // A timer reaches OnTimer through the queue.
  dialog.SetTimer(5, 1);
  // Timer messages appear only while the queue is being read, so the test pumps until the first
  // tick has been counted.
  EXPECT_TRUE(PumpMessagesUntil([&] { return dialog.timers > 0; }));
  EXPECT_EQ(dialog.timers, 1);
  // A modeless dialog is not ended with EndDialog; destroying its window also detaches the object.
  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_EQ(dialog.destroys, 1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(Dialog, FailedDataExchangeKeepsTheDialogOpen) {
  // Binds the start edit a second time, now as a number. On the way in the later exchange wins, so
  // the edit shows 250 and not the text of the base class.
  class NumberDialog : public TestDialog {
   public:
    int m_amount = 0;

   protected:
    void DoDataExchange(CDataExchange* dx) override {
      TestDialog::DoDataExchange(dx);
      DDX_Text(dx, kStartEdit, m_amount);
    }
  };
  NumberDialog dialog;
  dialog.m_amount = 250;
  std::vector<std::string> boxes;
  bool focusOnEdit = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The same responder also answers the message box, which opens while the first OK command
    // below is still being handled. Returning here keeps the box from running the steps meant for
    // the dialog.
    if (context.kind == ModalKind::kMessageBox) {
      boxes.push_back(context.text);
      EXPECT_EQ(context.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
      SendDlgItemMessageA(context.window, IDOK, BM_CLICK, 0, 0);
      return;
    }
    char text[32];
    GetDlgItemTextA(context.window, kStartEdit, text, sizeof text);
    EXPECT_STREQ(text, "250");
    SetDlgItemTextA(context.window, kStartEdit, "12x");
    // "12x" is not a whole number, so the exchange fails, the box appears and the dialog stays
    // open.
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The dialog becomes active again after the box (asynchronously).
    HWND edit = GetDlgItem(context.window, kStartEdit);
    // Waits up to five seconds for the focus to return to the edit with the wrong value, where the
    // user has to correct it.
    focusOnEdit = PumpMessagesUntil([edit] { return GetFocus() == edit; }, 5000);
    EXPECT_TRUE(IsWindowVisible(context.window));
    // Blanks around the number and a minus sign are accepted, so the second OK closes the dialog
    // with -17 and without another box.
    SetDlgItemTextA(context.window, kStartEdit, " -17 ");
    SendMessageA(context.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Geben Sie bitte eine ganze Zahl ein.");
  EXPECT_TRUE(focusOnEdit);
  EXPECT_EQ(dialog.m_amount, -17);
}

}  // namespace
