// CEinkommensteuerDlg: the calculator's main dialog (resource 102), its
// calculation worker and the about box.
#pragma once

#include <atomic>
#include <functional>

#include "platform/mfc/mfc.h"
#include "tarvenko/calculator_form.h"
#include "tarvenko/jorvel_link_ctrl.h"
#include "tarvenko/resource.h"
#include "vorlan/interface/vorlan_api.h"

// The about box (resource 100).
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();

 protected:
  DECLARE_MESSAGE_MAP()
};

class CEinkommensteuerDlg : public CDialog {
 public:
  // Records itself as the program's dialog.
  explicit CEinkommensteuerDlg(CWnd* parent = nullptr);
  ~CEinkommensteuerDlg() override;

  // The dialog's inputs as they stand; UI thread only.
  CalculatorForm ReadForm();

  // The worker: fills the list from the inputs taken when "Berechnen"
  // started it. Returns 1 after a run, 0 when the birth date cannot be split.
  static UINT CalcTableThreadProc(LPVOID parameter);

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnSysCommand(UINT id, LPARAM lparam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnInputChanged();
  afx_msg void OnDestroy();
  afx_msg void OnYearChanged();
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT control_type);
  afx_msg void OnBerechnen();
  afx_msg void OnZwischenablage();
  afx_msg void OnDrucken();
  // Opens "Standard.dbd" and copies the list's rows into it; null (after
  // the message) when the library or the file is missing.
  VORLAN_DB FillTableDatabase(bool empty_first);
  afx_msg void OnExportieren();
  afx_msg LRESULT OnTableBegin(WPARAM range, LPARAM);
  afx_msg LRESULT OnTableRows(WPARAM, LPARAM batch);
  afx_msg LRESULT OnTableEnd(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void FillChoices();
  void RestoreProfile();
  void SaveProfile();
  void EnableOutputButtons(bool enable);
  void WaitForWorker();
  void ShowTableDatabaseMissing();

  HICON m_hIcon = nullptr;
  CListCtrl m_list;
  CProgressCtrl m_progress;
  CJorvelLinkCtrl m_link_taxinfo;
  CJorvelLinkCtrl m_link_maker;
  CJorvelLinkCtrl m_link_vendors;
  CWinThread* m_worker = nullptr;
  CalculatorForm m_run_form;
};

// Program-wide state shared with the worker.
// The dialog, or null when none exists.
CEinkommensteuerDlg* TheCalculatorDialog();
// True while a calculation runs.
bool IsCalculationRunning();

// For tests: called by the worker, on its thread, after each row it made,
// with the number of rows so far (the list receives them in batches; a
// cancel keeps every row made). Empty to remove.
void SetTableRowHookForTesting(std::function<void(int rows)> hook);

// The print-out header of the dialog that prints (code 1 only): the
// program's PrintTableCallback.
bool TableHeaderCallback(TPrintCallbackData* data, int code);
