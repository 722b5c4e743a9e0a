// Public interface of the OWL-style class layer: modules and the
// application, windows, dialogs with response tables and data transfer,
// the standard controls, validators and the font-dialog record. Thin over
// the window layer: every control operation is the control's message, so
// a behaviour lives once, in the window class. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "platform/comdlg/comdlg.h"

class TWindow;
class TApplication;
class TScroller;

// A resource id: a number or a name.
class TResId {
 public:
  TResId(const char* name) : name_(name) {}        // NOLINT: implicit as in OWL
  TResId(int id) : name_(MAKEINTRESOURCEA(id)) {}  // NOLINT
  operator LPCSTR() const { return name_; }
  bool IsString() const { return !IS_INTRESOURCE(name_); }

 private:
  LPCSTR name_;
};

// A module with its instance handle; string resources come from it.
class TModule {
 public:
  explicit TModule(const char* name = "", HINSTANCE instance = nullptr);
  virtual ~TModule() = default;
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  HINSTANCE GetHandle() const { return instance_; }
  operator HINSTANCE() const { return instance_; }
  const std::string& GetName() const { return name_; }
  // LoadStringA of this module: the text's length, 0 when it is missing.
  int LoadString(UINT id, char* buffer, int size) const;
  // The text, "" when it is missing.
  std::string LoadString(UINT id) const;

 private:
  std::string name_;
  HINSTANCE instance_;
};

// The library's own module object; null when the library has none.
TModule* GetLibraryModule();
void SetLibraryModule(TModule* module);

class TApplication : public TModule {
 public:
  explicit TApplication(const char* name = "", HINSTANCE instance = nullptr);
  ~TApplication() override;

  TWindow* GetMainWindow() const { return mainWindow_; }
  // Makes `window` the main window; returns the previous one.
  TWindow* SetMainWindow(TWindow* window);

 private:
  TWindow* mainWindow_ = nullptr;
};

// The process's application object (the latest one made, null when none).
TApplication* GetApplicationObject();

enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

// One entry of a response table: a message (WM_COMMAND with an id and a
// notification code, or another message) and its handler.
struct TResponseTableEntry {
  UINT message;
  UINT id;
  UINT notifyCode;
  void (*handler)(TWindow* window, WPARAM wParam, LPARAM lParam);
};

// Response tables. In the class: DECLARE_RESPONSE_TABLE(TMyDialog); in a
// source file:
//   DEFINE_RESPONSE_TABLE1(TMyDialog, TDialog)
//     EV_COMMAND(IDC_APPLY, CmApply),
//     EV_BN_CLICKED(IDC_CHECK, BnCheck),
//   END_RESPONSE_TABLE;
#define DECLARE_RESPONSE_TABLE(cls) \
 public:                            \
  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override

#define DEFINE_RESPONSE_TABLE1(cls, base)                                  \
  bool cls::DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) { \
    using TResponseThis = cls;                                             \
    using TResponseParent = base;                                          \
    static const TResponseTableEntry entries[] = {
#define END_RESPONSE_TABLE                                              \
  { 0, 0, 0, nullptr }                                                  \
  }                                                                     \
  ;                                                                     \
  if (DispatchFromTable(entries, message, wParam, lParam)) return true; \
  return TResponseParent::DispatchResponse(message, wParam, lParam);    \
  }                                                                     \
  static_assert(true, "")

#define EV_COMMAND_AND_ID_CODE(id, code, method)                                     \
  {                                                                                  \
    WM_COMMAND, static_cast<UINT>(id), static_cast<UINT>(code),                      \
        [](TWindow* w, WPARAM, LPARAM) { static_cast<TResponseThis*>(w)->method(); } \
  }
#define EV_COMMAND(id, method) EV_COMMAND_AND_ID_CODE(id, 0xFFFFFFFFu, method)
#define EV_BN_CLICKED(id, method) EV_COMMAND_AND_ID_CODE(id, BN_CLICKED, method)
#define EV_EN_CHANGE(id, method) EV_COMMAND_AND_ID_CODE(id, EN_CHANGE, method)
#define EV_CBN_SELCHANGE(id, method) EV_COMMAND_AND_ID_CODE(id, CBN_SELCHANGE, method)
#define EV_LBN_SELCHANGE(id, method) EV_COMMAND_AND_ID_CODE(id, LBN_SELCHANGE, method)
#define EV_LBN_DBLCLK(id, method) EV_COMMAND_AND_ID_CODE(id, LBN_DBLCLK, method)
#define EV_MESSAGE(message, method)                                                  \
  {                                                                                  \
    static_cast<UINT>(message), 0, 0, [](TWindow* w, WPARAM wParam, LPARAM lParam) { \
      static_cast<TResponseThis*>(w)->method(wParam, lParam);                        \
    }                                                                                \
  }

// A window: a wrapper of an HWND made elsewhere (a dialog, a dialog's
// control, a host's window) or by Create.
class TWindow {
 public:
  // A wrapper for a window that exists (or null).
  explicit TWindow(HWND handle = nullptr, TModule* module = nullptr);
  TWindow(TWindow* parent, TModule* module = nullptr);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND GetHandle() const { return HWindow; }
  operator HWND() const { return HWindow; }
  TWindow* GetParentO() const { return Parent; }
  HWND GetParentH() const { return HWindow ? ::GetParent(HWindow) : nullptr; }
  TModule* GetModule() const { return Module; }
  bool IsWindow() const { return HWindow && ::IsWindow(HWindow); }

  // Called when the window exists (a dialog: at WM_INITDIALOG); binds the
  // child control objects and transfers data into them.
  virtual void SetupWindow();
  virtual void CleanupWindow() {}
  virtual void TransferData(TTransferDirection) {}

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(HWindow, message, wParam, lParam);
  }
  void SetWindowText(const char* text) { ::SetWindowTextA(HWindow, text); }
  int GetWindowText(char* buffer, int size) const {
    return ::GetWindowTextA(HWindow, buffer, size);
  }
  std::string GetWindowText() const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(HWindow); }
  void SetCaption(const char* caption);
  LONG_PTR GetStyle() const { return ::GetWindowLongPtrA(HWindow, GWL_STYLE); }
  void GetClientRect(RECT& rect) const { ::GetClientRect(HWindow, &rect); }
  void GetWindowRect(RECT& rect) const { ::GetWindowRect(HWindow, &rect); }
  bool ShowWindow(int command) { return ::ShowWindow(HWindow, command) != FALSE; }
  bool SetWindowPos(HWND after, int x, int y, int w, int h, UINT flags) {
    return ::SetWindowPos(HWindow, after, x, y, w, h, flags) != FALSE;
  }
  bool MoveWindow(int x, int y, int w, int h, bool repaint = true) {
    return ::MoveWindow(HWindow, x, y, w, h, repaint) != FALSE;
  }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(HWindow, id); }
  bool BringWindowToTop() { return ::BringWindowToTop(HWindow) != FALSE; }
  void SetFocus() { ::SetFocus(HWindow); }
  void Destroy(int returnValue = 0);

  // The handler of a message by the class's response table; false when the
  // table has no entry for it.
  virtual bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam);

  HWND HWindow = nullptr;
  TWindow* Parent = nullptr;
  TModule* Module = nullptr;
  std::string Title;
  // The content's scroll position, owned; null when the window does not scroll.
  TScroller* Scroller = nullptr;

 protected:
  bool DispatchFromTable(const TResponseTableEntry* entries, UINT message, WPARAM wParam,
                         LPARAM lParam);
  void AddChild(TWindow* child) { children_.push_back(child); }
  void RemoveChild(TWindow* child);
  const std::vector<TWindow*>& Children() const { return children_; }
  friend class TControl;

 private:
  std::vector<TWindow*> children_;
};

class TValidator;

// A control of a dialog, known by its id; bound to its window when the
// dialog is set up (or at once when the parent exists).
class TControl : public TWindow {
 public:
  TControl(TWindow* parent, int resourceId, TModule* module = nullptr);
  ~TControl() override;

  int GetId() const { return id_; }
  void Bind();
  void SetupWindow() override;

 private:
  int id_;
};

class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr)
      : TControl(parent, resourceId, module), TextLimit(textLimit) {}
  void SetText(const char* text) { SetWindowText(text); }
  UINT TextLimit;
};

class TValidator {
 public:
  virtual ~TValidator() = default;
  // Whether the whole text is acceptable (checked when the dialog closes).
  virtual bool IsValid(const char* text) { return text != nullptr; }
  // Whether a text being typed is acceptable so far.
  virtual bool IsValidInput(char* text, bool suppressFill) {
    (void)suppressFill;
    return text != nullptr;
  }
  // Tells the user why the text is not valid.
  virtual void Error(TWindow* owner) { (void)owner; }
};

class TEdit : public TStatic {
 public:
  TEdit(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr)
      : TStatic(parent, resourceId, textLimit, module) {}
  ~TEdit() override;
  void SetupWindow() override;
  // The edit owns the validator.
  void SetValidator(TValidator* validator);
  TValidator* GetValidator() const { return validator_; }
  // The validator's verdict on the present text (true without one).
  bool IsValid(bool reportError);
  void LimitText(int count) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count)); }

 private:
  TValidator* validator_ = nullptr;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
};

class TCheckBox : public TButton {
 public:
  using TButton::TButton;
  UINT GetCheck() const { return static_cast<UINT>(SendMessage(BM_GETCHECK)); }
  void SetCheck(UINT state) { SendMessage(BM_SETCHECK, state); }
  void Check() { SetCheck(BST_CHECKED); }
  void Uncheck() { SetCheck(BST_UNCHECKED); }
};

class TRadioButton : public TCheckBox {
 public:
  using TCheckBox::TCheckBox;
};

// A list box; every operation is its LB_* message.
class TListBox : public TControl {
 public:
  using TControl::TControl;
  virtual int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  virtual int FindString(const char* text, int start) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // The first item from start on whose whole text equals text ignoring
  // case; -1 when none.
  virtual int FindExactString(const char* text, int start) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // Selects the first item from start on whose text begins with text
  // ignoring case; its index, or -1 (selection unchanged) when none.
  virtual int SetSelString(const char* text, int start) {
    return static_cast<int>(
        SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  virtual int GetHorizontalExtent() const {
    return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT));
  }
  virtual void SetHorizontalExtent(int extent) {
    SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent));
  }
  virtual int GetStringLen(int index) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
  }
  // Copies the item's text into `buffer`, which must hold GetStringLen + 1.
  virtual int GetString(char* buffer, int index) const {
    return static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
  }
  virtual LPARAM GetItemData(int index) const {
    return SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
  }
  virtual int SetItemData(int index, LPARAM data) {
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), data));
  }
  virtual void ClearList() { SendMessage(LB_RESETCONTENT); }
  virtual int AddString(const char* text) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
  }
  virtual int InsertString(const char* text, int index) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  virtual int DeleteString(int index) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index)));
  }
  virtual int GetSelIndex() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  virtual int SetSelIndex(int index) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
  }
  // Multiple-selection boxes.
  int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
  int SetCaretIndex(int index, bool partial = false) {
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), partial));
  }
  int SetSel(int index, bool select) {
    return static_cast<int>(SendMessage(LB_SETSEL, select, static_cast<LPARAM>(index)));
  }
  bool GetSel(int index) const { return SendMessage(LB_GETSEL, static_cast<WPARAM>(index)) > 0; }
  int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
};

// A combo box answers the list operations with its CB_* messages.
class TComboBox : public TListBox {
 public:
  using TListBox::TListBox;
  int GetCount() const override { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int FindString(const char* text, int start) const override {
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindExactString(const char* text, int start) const override {
    return static_cast<int>(
        SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  int SetSelString(const char* text, int start) override {
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  int GetHorizontalExtent() const override {
    return static_cast<int>(SendMessage(CB_GETHORIZONTALEXTENT));
  }
  void SetHorizontalExtent(int extent) override {
    SendMessage(CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent));
  }
  int GetStringLen(int index) const override {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
  }
  int GetString(char* buffer, int index) const override {
    return static_cast<int>(
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
  }
  LPARAM GetItemData(int index) const override {
    return SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index));
  }
  int SetItemData(int index, LPARAM data) override {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), data));
  }
  void ClearList() override { SendMessage(CB_RESETCONTENT); }
  int AddString(const char* text) override {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
  }
  int InsertString(const char* text, int index) override {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(int index) override {
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
  }
  int GetSelIndex() const override { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetSelIndex(int index) override {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
  }
};

// A list-view control.
class TListWindow : public TControl {
 public:
  using TControl::TControl;
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  bool GetItem(LVITEMA& item) const {
    return SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) != 0;
  }
  int FindItem(int start, const LVFINDINFOA& info) const {
    return static_cast<int>(
        SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&info)));
  }
  int GetNextItem(int start, UINT flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  }
  bool SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
  }
  bool EnsureVisible(int index, bool partial) {
    return SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partial) != 0;
  }
};

// A modal or modeless dialog made from a dialog template of its module.
class TDialog : public TWindow {
 public:
  TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
  ~TDialog() override;

  // Runs the dialog modally; the id of the button that ended it (IDOK,
  // IDCANCEL …), -1 when the dialog could not be made.
  virtual int Execute();
  // Ends the dialog with `result`; for IDOK after CanClose and the
  // transfer out of the controls.
  virtual void CloseWindow(int result);
  // Whether every validated edit accepts its text (it tells the user why
  // not).
  virtual bool CanClose();
  void SetupWindow() override;
  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CmOk() { CloseWindow(IDOK); }
  void CmCancel() { CloseWindow(IDCANCEL); }

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  TResId resId_;
  std::string caption_;
  bool captionSet_ = false;
  friend class TWindow;
};

// OWL's font-dialog record, also the library's stored font setting.
struct TChooseFontData {
  DWORD Flags = 0;
  DWORD Error = 0;
  HDC DC = nullptr;
  LOGFONTA LogFont{};
  int PointSize = 0;  // tenths of a point
  COLORREF Color = 0;
  char* Style = nullptr;
  WORD FontType = 0;
  int SizeMin = 0;
  int SizeMax = 0;
};

// OWL's font dialog on its record.
class TChooseFontDialog {
 public:
  using TData = TChooseFontData;

  TChooseFontDialog(TWindow* parent, TData& data, TModule* module = nullptr);
  // Runs ChooseFontA on the record; IDOK when the user chose a font (the
  // record holds it), IDCANCEL otherwise (Error holds the dialog error).
  int Execute();

 private:
  TWindow* parent_;
  TData& data_;
};

// Printing classes.
#include "platform/owl/owl_print.h"
