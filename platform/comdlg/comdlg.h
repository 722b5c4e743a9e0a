// Public interface of the common-dialog layer: open and save, font,
// colour and folder dialogs with Win32's records, flags and results.
//
// The dialogs are dialogs of the window layer, made from templates with
// the standard control ids (edt1, lst1, cmb1 …), so the test responder
// answers them like any dialog (ModalKind::kDialog; template names
// "COMDLG_FILE", "COMDLG_FONT", "COMDLG_COLOR", "COMDLG_FOLDER"). Texts are
// German on a German system, else English. UI thread; each call returns
// when the dialog has ended. CommDlgExtendedError is per thread.
#pragma once

#include "platform/kernel/kernel.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

// --- Errors (CommDlgExtendedError) ---
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_MEMALLOCFAILURE 0x0009
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// The error of the last common dialog of this thread; 0 after a success or
// a plain cancel.
DWORD CommDlgExtendedError();

// --- Standard control ids of the dialogs ---
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define chx1 0x0410
#define chx2 0x0411
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define edt1 0x0480
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_ADD 712
#define COLOR_CUSTOM1 721

// --- Open and save ---
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // "text\0pattern;pattern\0…\0\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // in: the starting name; out: the chosen name(s)
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

// The file dialog. OK writes the full name into lpstrFile; with
// OFN_ALLOWMULTISELECT and several names (typed as "a" "b" or selected in
// the list) the folder, then each name, NUL-separated, ending with a
// double NUL. TRUE on OK. FALSE on cancel (error 0), for a starting name
// with * ? " < > | (FNERR_INVALIDFILENAME) or a buffer too small for the
// result (FNERR_BUFFERTOOSMALL; its first two bytes give the size needed).
// Without OFN_NOCHANGEDIR the chosen folder becomes the current one.
BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog);
BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog);

// --- Font ---
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTA lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
} CHOOSEFONTA, *LPCHOOSEFONTA;

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_SCALABLEONLY 0x00020000
#define CF_NOVECTORFONTS 0x00000800
#define CF_TTONLY 0x00040000

#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000

// The font dialog: face (the system's families), style, size (with
// CF_LIMITSIZE within nSizeMin … nSizeMax), and with CF_EFFECTS underline,
// strike-out and colour. OK fills *lpLogFont, iPointSize, rgbColors and
// nFontType; TRUE.
BOOL ChooseFontA(LPCHOOSEFONTA dialog);

// --- Colour ---
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours, changed by "add to custom colours"
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// The colour dialog: red, green and blue (0 … 255) and the custom colours.
// OK stores rgbResult; TRUE. A null lpCustColors is refused.
BOOL ChooseColorA(LPCHOOSECOLORA dialog);

// --- Folders ---
typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM lParam, LPARAM data);

typedef struct _browseinfoA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH; receives the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOA, *LPBROWSEINFOA;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)

// The folder dialog: the callback gets BFFM_INITIALIZED once it is up (and
// may send BFFM_SETSELECTIONA with a path in lParam). OK on an existing
// folder returns its item list (the caller frees it), else null.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA browse);

// --- Print and printer set-up ---
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define edt2 0x0481
#define edt3 0x0482

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // in and out: a DEVMODEA block (made when null)
  HGLOBAL hDevNames;  // in and out: a DEVNAMES block (made when null)
  HDC hDC;            // out with PD_RETURNDC
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;

// The names block: offsets (in characters) of the driver, device and output
// names that follow it, each zero-terminated.
typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_PRINTERNOTFOUND 0x100B
#define PDERR_CREATEICFAILURE 0x100A

// The print dialog ("COMDLG_PRINT": printer cmb4, all / selection / pages
// rad1-rad3, from / to edt1 / edt2, copies edt3, print to file chx1) or,
// with PD_PRINTSETUP, the set-up dialog ("COMDLG_PRINTSETUP": printer cmb1,
// paper cmb2, portrait / landscape rad1 / rad2). The printers are the
// drawing layer's (system printers and "PDF"), the papers the printer's.
// On OK the blocks hold the choice (dmFields with DM_ORIENTATION,
// DM_PAPERSIZE and DM_COPIES; the output name "FILE:" with print to file),
// the page range and PD_PAGENUMS / PD_PRINTTOFILE are set, and with
// PD_RETURNDC hDC is a new printer DC the caller deletes. PD_RETURNDEFAULT
// fills the blocks for the default printer without a dialog. TRUE on OK,
// FALSE on cancel (error 0) or a failure (CommDlgExtendedError).
BOOL PrintDlgA(LPPRINTDLGA dialog);
