// The OWL-style classes over the window layer: a dialog with a response
// table, data transfer, a validated edit, module strings and the
// application's main window.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/owl/owl.h"
#include "platform/user/user.h"

// The class layers' headers leave the kernel's WAIT_TIMEOUT to their includers.
static_assert(WAIT_TIMEOUT == 0x102);

namespace {

// These IDs tie the template items, the control objects and the response table together; they must
// agree in all three.
constexpr int kEdit = 201;
constexpr int kApply = 202;
constexpr int kCheck = 203;

// SampleDialog finds this template by its name, so each dialog test calls this before it
// constructs the dialog.
void RegisterSample() {
  DialogTemplate t;
  t.name = "OWL_SAMPLE";
  t.caption = "Probe";
  t.cx = 160;
  t.cy = 80;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // The umlaut captions are split into two literals because a hex escape takes in every hex digit
  // after it: in "\xFCfen" the "f" and "e" would become part of the escape.
  t.items = {
      {kEdit, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 8, 8, 100, 12},
      {kCheck, "BUTTON",
       "Pr\xFC"
       "fen",
       BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 26, 80, 10},
      {kApply, "BUTTON",
       "&\xDC"
       "bernehmen",
       BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 8, 60, 60, 14},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 80, 60, 35, 14},
      {IDCANCEL, "BUTTON", "Abbruch", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 120, 60, 35, 14},
  };
  RegisterDialogTemplate(nullptr, t);
}

class DigitsOnly : public TValidator {
 public:
  // Stops at the first character outside 0 to 9, so "12a" fails at the "a". An empty text passes.
  bool IsValid(const char* text) override {
    for (; *text; ++text)
      if (*text < '0' || *text > '9') return false;
    return true;
  }
  // Only counts, so a refused text opens no message box that the test would have to answer.
  void Error(TWindow*) override { ++errors; }
  int errors = 0;
};

// Holds a reference to the caller's string, which must outlive the dialog. The string is read and
// written only in TransferData.
class SampleDialog : public TDialog {
 public:
  // The edit's size of 6 includes the terminating zero, which is why the test finds a text limit
  // of 5.
  explicit SampleDialog(std::string& value)
      : TDialog(nullptr, "OWL_SAMPLE"),
        value_(value),
        edit_(new TEdit(this, kEdit, 6)),
        check_(new TCheckBox(this, kCheck)) {
    validator_ = new DigitsOnly;
    edit_->SetValidator(validator_);
  }
  // Frees the two control objects made with new in the constructor. This body runs before the base
  // class destructor, so the dialog part still exists while they go.
  ~SampleDialog() override {
    delete edit_;
    delete check_;
  }
  // The string changes only for tdGetData. A cancelled dialog that never asks for that direction
  // therefore leaves it as it was.
  void TransferData(TTransferDirection direction) override {
    if (direction == tdSetData) edit_->SetText(value_.c_str());
    if (direction == tdGetData) value_ = edit_->GetWindowText();
  }
  void CmApply() { ++applied; }
  void BnCheck() { ++checks; }
  int applied = 0;
  int checks = 0;
  DigitsOnly* validator_;

 private:
  std::string& value_;
  TEdit* edit_;
  TCheckBox* check_;
  DECLARE_RESPONSE_TABLE(SampleDialog);
};

DEFINE_RESPONSE_TABLE1(SampleDialog, TDialog)
EV_COMMAND(kApply, CmApply), EV_BN_CLICKED(kCheck, BnCheck), END_RESPONSE_TABLE;

TEST(OwlTest, DialogWithResponseTableTransferAndValidator) {
  RegisterSample();
  std::string value = "123";
  SampleDialog dialog(value);
  std::string seen;
  // The responder must exist before Execute, since it acts while the modal dialog is open and
  // Execute has not yet returned.
  ScopedModalResponder responder([&](const ModalContext& context) {
    char text[32];
    GetDlgItemTextA(context.window, kEdit, text, sizeof text);
    seen = text;
    EXPECT_EQ(SendDlgItemMessageA(context.window, kEdit, EM_GETLIMITTEXT, 0, 0), 5);
    SendMessageA(GetDlgItem(context.window, kApply), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(context.window, kCheck), BM_CLICK, 0, 0);
    // The validator refuses "12a", so OK leaves the window open and counts one error. "4711" then
    // passes and closes it, which keeps the count at 1.
    SetDlgItemTextA(context.window, kEdit, "12a");
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);  // refused
    EXPECT_TRUE(IsWindow(context.window));
    SetDlgItemTextA(context.window, kEdit, "4711");
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(seen, "123");
  EXPECT_EQ(dialog.applied, 1);
  EXPECT_EQ(dialog.checks, 1);
  EXPECT_EQ(dialog.validator_->errors, 1);
  EXPECT_EQ(value, "4711");
}

TEST(OwlTest, CancelKeepsTheData) {
  RegisterSample();
  std::string value = "9";
  SampleDialog dialog(value);
  ScopedModalResponder responder([&](const ModalContext& context) {
    // The edit holds "10" when Cancel is pressed, so the unchanged "9" shows that nothing was
    // transferred back.
    SetDlgItemTextA(context.window, kEdit, "10");
    SendMessageA(GetDlgItem(context.window, IDCANCEL), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(value, "9");
}

TEST(OwlTest, ModuleStringsAndMainWindow) {
  // The literal is split after the escape because "c" is a hex digit too.
  static const StringResource strings[] = {{3000, "Sicherung"},
                                           {3001,
                                            "Zur\xFC"
                                            "ck"}};
  RegisterStringResources(nullptr, strings, 2);
  TModule module("vorlan");
  EXPECT_EQ(module.LoadString(3001),
            "Zur\xFC"
            "ck");
  // An unknown ID gives an empty string, not an error.
  EXPECT_EQ(module.LoadString(3999), "");
  // Five bytes hold four characters and the terminating zero, so "Sicherung" is cut to "Sich" and
  // the result is 4, without the zero.
  char small[5];
  EXPECT_EQ(module.LoadString(3000, small, sizeof small), 4);
  EXPECT_STREQ(small, "Sich");
  TApplication application("host");
  EXPECT_EQ(GetApplicationObject(), &application);
  // The handle value is made up; the test only compares object pointers and needs no real window.
  TWindow main(reinterpret_cast<HWND>(0x1234));
  // Returns the previous main window, which is null on the first call.
  EXPECT_EQ(application.SetMainWindow(&main), nullptr);
  EXPECT_EQ(application.GetMainWindow(), &main);
  SetLibraryModule(&module);
  EXPECT_EQ(GetLibraryModule(), &module);
  // Resets the global pointer before the local module is destroyed, so that it does not dangle in
  // later tests.
  SetLibraryModule(nullptr);
}

}  // namespace
