// TPropertySheet and TPropertyPage: OWL-style property sheets over the
// window layer's PropertySheetA. A page is a dialog on its template; its
// window, and so its SetupWindow, is made when the sheet first shows it.
// The sheet's PSN_* notifications reach the page's virtuals. UI thread.
//
//   TPropertySheet sheet(owner, "Druckeinstellungen", 0, false, PSH_NOAPPLYNOW);
//   sheet.AddPage(new TMyPage(&sheet));        // the sheet owns its pages
//   if (sheet.Execute() == IDOK) ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/owl.h"

class TPropertySheet;

class TPropertyPage : public TDialog {
 public:
  // A page of `sheet` on the template resId, its tab showing title (the
  // template's caption when null). The page is added by TPropertySheet::AddPage.
  TPropertyPage(TPropertySheet* sheet, TResId resId, const char* title = nullptr,
                TModule* module = nullptr);
  ~TPropertyPage() override;

  // PSN_SETACTIVE, each time the page is shown: 0 to show it, -1 to refuse.
  virtual int SetActive() { return 0; }
  // PSN_KILLACTIVE, when the page is left for another or OK closes the
  // sheet: true lets it go, false keeps it open.
  virtual bool KillActive() { return true; }
  // PSN_APPLY, for every page that has a window when OK or Apply is
  // pressed: PSNRET_NOERROR, or PSNRET_INVALID to keep the sheet open.
  virtual int Apply() { return PSNRET_NOERROR; }
  // PSN_RESET, when the sheet is cancelled.
  virtual void Reset() {}
  // PSN_HELP, the sheet's Help button while this page is shown.
  virtual void Help() {}

  // Turns the sheet's Cancel button into a Close button.
  void CancelToClose();
  TPropertySheet* GetSheet() const { return sheet_; }
  // The layer's page handle while the page is in a running sheet, else null.
  HPROPSHEETPAGE GetPageHandle() const { return handle_; }

 private:
  friend class TPropertySheet;
  // Makes the layer's page; the sheet that is handed it owns it.
  HPROPSHEETPAGE CreatePageHandle();
  static INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

  TPropertySheet* sheet_;
  std::string templateName_;
  LPCSTR template_;
  std::string pageTitle_;
  bool hasTitle_;
  HPROPSHEETPAGE handle_ = nullptr;
};

class TPropertySheet : public TWindow {
 public:
  // A sheet over parent (may be null) with the caption title, opening on
  // page startPage, with header flags such as PSH_NOAPPLYNOW and PSH_HASHELP.
  TPropertySheet(TWindow* parent, const char* title, unsigned startPage = 0, bool isWizard = false,
                 DWORD flags = PSH_DEFAULT, TModule* module = nullptr);
  // Deletes the pages.
  ~TPropertySheet() override;

  // Takes the page over and appends it; while the sheet runs it shows up at once.
  void AddPage(TPropertyPage* page);
  // Takes the page out of the sheet (its window is destroyed) and deletes it.
  void RemovePage(TPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // The page object at index (in AddPage order), null outside.
  TPropertyPage* GetPage(int index) const;
  // Shows the sheet's page at index (the layer's order, raw pages included).
  bool SelectPage(int index);
  // True while the sheet's window exists.
  bool IsRunning() const { return HWindow != nullptr; }

  // Runs the sheet modally: IDOK after OK or an Apply, IDCANCEL otherwise,
  // -1 when it could not be made.
  virtual int Execute();
  // Called once the sheet's window and its first page exist, before it is
  // shown (to a person or to the test responder).
  void SetupWindow() override;

  DWORD Flags;
  unsigned StartPage;

 private:
  static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);
  static LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Binds the running sheet's window (from the callback or its first page).
  void Attach(HWND window);
  friend class TPropertyPage;

  std::vector<std::unique_ptr<TPropertyPage>> pages_;
  WNDPROC previousProcedure_ = nullptr;
  bool setUp_ = false;
};
