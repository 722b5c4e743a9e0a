// Public interface of the MFC-style class layer the calculator uses:
// CString (Windows-1252), CWinApp with its profile, CWnd with message maps
// and subclassing, CDialog with dialog data exchange, the control classes
// (CEdit, CComboBox, CButton, CStatic, CListBox, CListCtrl, CProgressCtrl,
// CToolTipCtrl), CMenu, the GDI classes (CFont, CPen, CBrush, CDC,
// CPaintDC, CClientDC), CWinThread with AfxBeginThread and
// AfxMessageBox, with MFC's public names and signatures, over the window
// layer (platform/user) and the drawing layer (platform/gdi).
#pragma once

#include "platform/mfc/mfc_app.h"
#include "platform/mfc/mfc_gdi.h"
#include "platform/mfc/mfc_string.h"
#include "platform/mfc/mfc_window.h"
#include "platform/mfc/mfc_property_sheet.h"
