// The common controls: list view, tree view, progress bar, tab control,
// tool tips and property sheets, with Win32's class names, messages,
// records and notification codes.
#pragma once

#include "platform/kernel/win_types.h"

// Gives the constants and records through which a program talks to the common controls: it creates
// a window by class name, sends it messages, and gets WM_NOTIFY back with a record that starts
// with NMHDR. Item records carry a mask saying which of their fields count. Message numbers and
// notification codes are offsets from a base for each control. Property sheets add functions of
// their own, which make pages and run a sheet from a header record.
struct HTREEITEM__;
// A pointer to a type left undefined here, so the compiler keeps tree items apart from other
// handles and callers can only pass them on.
typedef HTREEITEM__* HTREEITEM;
struct PropertySheetPage;
typedef PropertySheetPage* HPROPSHEETPAGE;

#define WC_LISTVIEWA "SysListView32"
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TABCONTROLA "SysTabControl32"
#define PROGRESS_CLASSA "msctls_progress32"
#define TOOLTIPS_CLASSA "tooltips_class32"
// The names without a suffix stand for the A forms, so text in these records is char-based.
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_TABCONTROL WC_TABCONTROLA
#define PROGRESS_CLASS PROGRESS_CLASSA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

// Notification header of WM_NOTIFY.
typedef struct tagNMHDR {
  // This header comes first in every notification record here, so a receiver can read lParam as
  // NMHDR, look at code, and only then cast to the fuller record.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// Codes count down from zero in unsigned arithmetic and wrap: NM_CLICK is 0xFFFFFFFE. The bases
// further down (100, 200, 400 and 550 below zero) keep the groups apart, so one switch over code
// can handle them all.
#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)

// ---------------------------------------------------------------- list view
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view type is a two-bit number, not a set of flags: LVS_LIST (3) contains the bit of
// LVS_REPORT (1). Mask the style with this and compare the result.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
// Extended styles go through LVM_SETEXTENDEDLISTVIEWSTYLE, not the window style, where the same
// bits mean other things: 0x4 is LVS_EX_CHECKBOXES here but LVS_SINGLESEL there.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080

// List view messages run from 0x1000 to 0x1043, below the tree view's at 0x1100 and the tab
// control's at 0x1300, so these three sets do not overlap.
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)

// Bits for LVITEM's mask. On a set they name the fields to take over, on a get the fields to fill
// in.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
// Four bits that hold a number, the one-based state image, shifted left by 12. With check boxes,
// 0x1000 is unchecked and 0x2000 is checked.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// Negative, so neither special value can be mistaken for a width in pixels.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVHT_ONITEMLABEL 0x0004
// Joins three bits (2, 4 and 8), one of them LVHT_ONITEMLABEL. Test it with &, since a hit on the
// label reports 0x4 and is not equal to 0x000E.
#define LVHT_ONITEM 0x000E
#define LVHT_NOWHERE 0x0001

typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  // 0 means the item itself; report columns after the first start at 1.
  int iSubItem;
  UINT state;
  // Selects the bits of state that count. Setting state 0 with stateMask LVIS_SELECTED deselects
  // an item and leaves its focus bit alone.
  UINT stateMask;
  LPSTR pszText;
  // The capacity of pszText when text is read, so the caller must set both before asking.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMA, *LPLVITEMA, LVITEM, LV_ITEM;

typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
} LVCOLUMNA, *LPLVCOLUMNA, LVCOLUMN, LV_COLUMN;

typedef struct tagLVFINDINFOA {
  // The LVFI_ bits decide whether psz or lParam is searched for.
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, *LPLVFINDINFOA, LVFINDINFO;

typedef struct tagLVHITTESTINFO {
  // The caller fills in the point; the hit test fills in the fields after it.
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare both states to see what changed: old 0x1 and new 0x3 mean that a focused item has just
  // become selected.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW, NM_LISTVIEW;

// Repeats the fields of NMLISTVIEW in the same order and adds the key flags at the end. Keep the
// two in step, so that code reading the common part works with either.
typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;

// The first two arguments are the lParam values of two items, not their indexes, and the third is
// the value sent with LVM_SORTITEMS. A negative result puts the first item ahead.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define LVN_FIRST (0U - 100U)
// Sent before the change, and a TRUE answer refuses it; LVN_ITEMCHANGED follows once it has
// happened.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_KEYDOWN (LVN_FIRST - 55)

// ------------------------------------------------------------- progress bar
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
// Numbers from WM_USER up belong to each class, so they repeat: PBM_SETRANGE and TTM_ACTIVATE are
// both WM_USER + 1. Sent to the wrong kind of window, such a message means something else.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// Takes the limits as two full integers, where PBM_SETRANGE packs both into 16-bit halves of
// lParam.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

// ---------------------------------------------------------------- tree view
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
// The TVI_ values are markers, not items, and must not be dereferenced. The negative number is
// widened to pointer size: TVI_ROOT is 0xFFFF0000 with 32-bit pointers and 0xFFFFFFFFFFFF0000 with
// 64-bit ones.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))
// The TVGN_ values are a list of choices, not bits; TVGN_PARENT (3) is not TVGN_NEXT with
// TVGN_PREVIOUS.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

typedef struct tagTVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
} TVITEMA, *LPTVITEMA, TVITEM, TV_ITEM;

typedef struct tagTVINSERTSTRUCTA {
  HTREEITEM hParent;
  // Either a sibling to insert after or one of TVI_FIRST, TVI_LAST and TVI_SORT.
  HTREEITEM hInsertAfter;
  TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TVINSERTSTRUCT;

typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  // Its meaning depends on hdr.code: a TVC_ cause for selection changes, a TVE_ action for
  // expanding. The numbers overlap, as 1 is both TVC_BYMOUSE and TVE_COLLAPSE.
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NMTREEVIEW;

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA

// -------------------------------------------------------------- tab control
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
// 8 here, while LVIF_PARAM and TVIF_PARAM are 4, so mask bits cannot be carried over from the
// other controls.
#define TCIF_PARAM 0x0008
typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA, TCITEM;
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before TCN_SELCHANGE although its number is further from the base; a TRUE answer keeps the
// current tab.
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---------------------------------------------------------------- tool tips
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
// Says that uId is a window handle, so the tool is that whole window and rect is not used.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
// A tool text that the tool's window gives on request.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
typedef struct tagTOOLINFOA {
  // The caller sets this to the size of the record before sending it.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
} TOOLINFOA, *LPTOOLINFOA, TOOLINFO;

// ---------------------------------------------------------- property sheets
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page answers PSN_APPLY with one of these. As a dialog procedure it stores the answer with
// DWLP_MSGRESULT and returns TRUE, because its own return value only says whether it handled the
// message.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
// The PSWIZB_ values are bits that combine, so a middle page uses BACK and NEXT together, 3. The
// PSBTN_ values below are plain numbers, where 3 is OK.
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSP_DEFAULT 0x00000000
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020
#define PSP_USECALLBACK 0x00000080
#define ID_PSRESTARTWINDOWS 0x2
// The header's callback (PSH_USECALLBACK) hears PSCB_INITIALIZED once the
// sheet's window and its first page exist, before the sheet is shown.
#define PSCB_INITIALIZED 1
// Ids of the sheet's own buttons.
#define IDC_PS_BACK 0x3023
#define IDC_PS_NEXT 0x3024
#define IDC_PS_FINISH 0x3025
#define IDC_PS_APPLY 0x3021

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  // With PSN_APPLY, nonzero when the sheet is closing through OK and zero for Apply.
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

typedef struct _PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // A template name, or a numeric resource id cast to a pointer, so do not read it as a string
  // without checking.
  LPCSTR pszTemplate;
  LPCSTR pszIcon;
  LPCSTR pszTitle;
  INT_PTR(CALLBACK* pfnDlgProc)(HWND, UINT, WPARAM, LPARAM);
  LPARAM lParam;
  UINT(CALLBACK* pfnCallback)(HWND, UINT, _PROPSHEETPAGEA*);
  UINT* pcRefParent;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA, PROPSHEETPAGE;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;

typedef struct _PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  LPCSTR pszIcon;
  LPCSTR pszCaption;
  UINT nPages;
  // Counts from zero, so it must be below nPages.
  UINT nStartPage;
  LPCPROPSHEETPAGEA ppsp;     // with PSH_PROPSHEETPAGE
  HPROPSHEETPAGE* phpage;     // without it
  int(CALLBACK* pfnCallback)(HWND, UINT, LPARAM);
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA, PROPSHEETHEADER;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;

// Makes a page from its description (copied); free it with
// DestroyPropertySheetPage unless a sheet took it.
HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs a sheet modally (or modeless with PSH_MODELESS, returning its
// window). Modal result: 1 after OK/Finish, 0 after Cancel, -1 on error.
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header);

// Does nothing, as RegisterStandardClasses registers the control classes; programs may still call
// it as they would on Windows.
void InitCommonControls();
