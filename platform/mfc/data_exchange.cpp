// Dialog data exchange: CDataExchange::Fail and the DDX_* functions, each a
// few messages to one control.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/mfc.h"

namespace {

// Moves values between dialog controls and variables. m_bSaveAndValidate gives the direction: true
// reads the control into the variable, false writes the variable to the control. The number
// versions let ParseInteger judge the text and show a message for bad input. CDataExchange::Fail
// then throws, so the assignment after it is not reached and the variable keeps its old value.
constexpr const char* kIntegerMessage = "Geben Sie bitte eine ganze Zahl ein.";
constexpr const char* kUnsignedMessage = "Bitte geben Sie eine positive ganze Zahl ein.";

// The whole text of the control as a decimal number, blanks around it
// allowed; false for anything else (also an empty text).
bool ParseInteger(HWND dialog, int id, bool allowSign, long long* value) {
  char text[64] = "";
  UINT length = ::GetDlgItemTextA(dialog, id, text, sizeof text);
  // A text that fills the buffer may have been cut, and a cut number would be a different number.
  // 63 or more characters are therefore refused.
  if (length >= sizeof text - 1) return false;
  CString trimmed(text);
  trimmed.Trim();
  if (trimmed.IsEmpty() || (!allowSign && trimmed.GetAt(0) == '-')) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  *value = std::strtoll(trimmed, &end, 10);
  // The end must be the end of the text: "12a" stops at "a" and fails, and a lone "-" fails
  // because nothing was converted.
  return errno == 0 && end && *end == '\0';
}

}  // namespace

void CDataExchange::Fail() {
  if (last_ && m_bSaveAndValidate) {
    ::SetFocus(last_);
    // Only controls that report a text selection get EM_SETSEL; 0 to -1 selects the whole text, so
    // that typing replaces the bad entry.
    if (::SendMessageA(last_, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageA(last_, EM_SETSEL, 0, -1);
  }
  throw AfxDataExchangeFailure{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Dialogs exchange data more than once; after the first time the object is attached and there is
  // nothing to do.
  if (control.m_hWnd) return;
  // A control that is missing or already bound to another object cannot be bound.
  if (!control.SubclassWindow(dx->PrepareCtrl(id))) dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (dx->m_bSaveAndValidate) dx->m_pDlgWnd->GetDlgItemText(id, value);
  else dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, static_cast<UINT>(value), TRUE);
    return;
  }
  long long parsed = 0;
  // ParseInteger works in 64 bits, so "2147483648" parses and is refused here, as it is one above
  // INT_MAX.
  if (!control || !ParseInteger(dx->m_pDlgWnd->m_hWnd, id, true, &parsed) || parsed < INT_MIN || parsed > INT_MAX) {
    AfxMessageBox(kIntegerMessage, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, value, FALSE);
    return;
  }
  long long parsed = 0;
  if (!control || !ParseInteger(dx->m_pDlgWnd->m_hWnd, id, false, &parsed) || parsed > UINT_MAX) {
    // The box comes before Fail, which sets the focus; the other way round the box would take it
    // away again.
    AfxMessageBox(kUnsignedMessage, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = static_cast<UINT>(parsed);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
  else ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int firstId, int& value) {
  HWND control = dx->PrepareCtrl(firstId);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = control; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
    // The first button carries WS_GROUP itself and is exempt; the next control with that style
    // begins another group and ends the loop.
    if (h != control && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_GROUP)) break;
    if (!(::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      // In a group of three radio buttons with the last one checked the value becomes 2; with none
      // checked it stays -1.
      if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
  else ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    CWnd::FromHandle(control)->GetWindowText(value);
  } else if (::SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR) {
    ::SetWindowTextA(control, value);
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  // -1 stands for "no selection" in both directions.
  if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
  else ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
