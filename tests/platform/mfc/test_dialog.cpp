// The message map of the tests' dialog.
#include "tests/platform/mfc/test_dialog.h"

namespace mfc_test {

// Connects window messages, control notifications and the worker's message to the handlers of
// TestDialog; the control ids must match those in the template.
BEGIN_MESSAGE_MAP(TestDialog, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_QUERYDRAGICON()
  ON_EN_CHANGE(kStartEdit, OnInputChanged)
  ON_WM_DESTROY()
  ON_CBN_SELCHANGE(kYearCombo, OnYearChanged)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(kCalculate, OnCalculate)
  ON_WM_TIMER()
  ON_NOTIFY(NM_DBLCLK, kList, OnListDoubleClick)
  ON_MESSAGE(kWorkerMessage, OnWorkerMessage)
END_MESSAGE_MAP()

}  // namespace mfc_test
