// A small dialog of the calculator's kind for the framework's tests: its
// template and a CDialog with a message map and data exchange.
#pragma once

#include <atomic>
#include <vector>

#include "platform/mfc/mfc.h"

namespace mfc_test {

// Supplies a dialog whose handlers record what reached them, so that tests can compare counters
// and values after driving it. Constructing it registers the template; opening it fills the year
// list, then lets the data exchange bind and load the controls, and then adds the list columns.
// From there the message map feeds the counters. A test may preset the exchanged members before
// opening the dialog and reads them back after a closing OK.
constexpr int kTemplateId = 4702;
constexpr int kStartEdit = 1002;
constexpr int kYearCombo = 1006;
constexpr int kClassCombo = 1011;
constexpr int kFullCheck = 1013;
constexpr int kList = 1017;
constexpr int kCalculate = 1020;
constexpr int kProgress = 1021;
// Numbers from WM_APP upwards are free for an application's own messages.
constexpr UINT kWorkerMessage = WM_APP + 7;

inline DialogTemplate MakeTemplate() {
  DialogTemplate t;
  t.id = kTemplateId;
  t.caption = "Tarvenko 2007";
  t.cx = 300;
  t.cy = 200;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD v = WS_VISIBLE | WS_TABSTOP;
  // The progress bar is the one control without WS_VISIBLE, so it exists but starts hidden.
  t.items = {
      {-1, "STATIC", "Bruttolohn Startwert in EUR:", SS_LEFT | WS_VISIBLE, 5, 5, 100, 8},
      {kStartEdit, "EDIT", "", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | v, 110, 5, 60, 12},
      {kYearCombo, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | v, 110, 20, 60, 80},
      {kClassCombo, "COMBOBOX", "", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | v, 110, 35, 60, 80},
      {kFullCheck, "BUTTON", "Volle Besteuerung", BS_AUTOCHECKBOX | v, 5, 50, 100, 10},
      {kList, WC_LISTVIEWA, "", LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | v, 5, 65, 290, 90},
      {kCalculate, "BUTTON", "Berechnen", BS_PUSHBUTTON | v, 5, 160, 60, 14},
      {kProgress, PROGRESS_CLASSA, "", WS_BORDER, 70, 160, 100, 14},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | v, 180, 180, 50, 14},
      {IDCANCEL, "BUTTON", "Beenden", BS_PUSHBUTTON | v, 240, 180, 50, 14},
  };
  return t;
}

class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(static_cast<UINT>(kTemplateId)) { RegisterDialogTemplate(nullptr, MakeTemplate()); }

  // Data exchanged with the controls.
  CString m_start;
  int m_full = 0;
  // -1 means that no year is selected.
  int m_year = -1;
  CListCtrl m_list;
  CProgressCtrl m_progress;

  // What the handlers saw.
  int clicks = 0;
  int changes = 0;
  int yearChanges = 0;
  int okCalls = 0;
  int destroys = 0;
  int timers = 0;
  UINT sysCommand = 0;
  bool okCloses = true;  // false: OnOK does nothing, as in the calculator
  // Atomic, so that another thread can read it while the handler updates it.
  std::atomic<int> workerMessages{0};
  std::atomic<DWORD> workerMessageThread{0};
  bool typedTemporary = false;

 protected:
  BOOL OnInitDialog() override {
    // Before the data exchange binds anything: a temporary object of the
    // control's class.
    auto* years = dynamic_cast<CComboBox*>(GetDlgItem(kYearCombo));
    typedTemporary = years != nullptr;
    if (years) {
      // Filled before the base call, whose exchange selects m_year: a preset 2 can only show
      // "2006" if the entries are already there.
      for (const char* year : {"2004", "2005", "2006", "2007"}) years->AddString(year);
    }
    // Binds m_list through DDX_Control, so the columns have to be added after it.
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 0);
    m_list.InsertColumn(1, "Bruttolohn bis", LVCFMT_RIGHT, 100);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Text(dx, kStartEdit, m_start);
    DDX_Check(dx, kFullCheck, m_full);
    DDX_CBIndex(dx, kYearCombo, m_year);
  }
  void OnOK() override {
    ++okCalls;
    // The base class saves the controls into the members and closes the dialog; when skipped,
    // neither happens.
    if (okCloses) CDialog::OnOK();
  }
  afx_msg void OnCalculate() { ++clicks; }
  afx_msg void OnInputChanged() { ++changes; }
  afx_msg void OnYearChanged() { ++yearChanges; }
  afx_msg void OnDestroy() {
    ++destroys;
    CDialog::OnDestroy();
  }
  afx_msg void OnTimer(UINT_PTR id) {
    ++timers;
    // Ends the timer on its first tick, so each timer set counts once unless it is started again.
    KillTimer(id);
  }
  afx_msg void OnSysCommand(UINT id, LPARAM lParam) {
    // The system uses the low four bits of the id itself, so they are masked off: 16 and 18 both
    // match. Other commands, such as closing, must go on to the base class.
    if ((id & 0xFFF0) == 16) sysCommand = id;
    else CDialog::OnSysCommand(id, lParam);
  }
  afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(128)); }
  // The answer is the control's id plus one, 1018 for the list, which shows that both the header
  // and the result pass through the map.
  afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result) {
    *result = static_cast<LRESULT>(header->idFrom) + 1;
  }
  afx_msg LRESULT OnWorkerMessage(WPARAM wParam, LPARAM) {
    // Adds wParam instead of counting calls: messages with 1 and 2 give 3.
    workerMessages += static_cast<int>(wParam);
    // Records the thread the handler runs on, which may differ from the sender's.
    workerMessageThread = GetCurrentThreadId();
    return 42;
  }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
    // An edit asks with CTLCOLOR_STATIC when it is read-only or disabled; only then does the start
    // field get white. The stock brush must not be deleted by the caller.
    if (kind == CTLCOLOR_STATIC && window && window->GetDlgCtrlID() == kStartEdit)
      return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return brush;
  }

  DECLARE_MESSAGE_MAP()
};


}  // namespace mfc_test
