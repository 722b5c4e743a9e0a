// TPassWordDialog and its template.
#include "vorlan/settings/password_dialog.h"

#include <cstring>
#include <mutex>

#include "platform/owl/frame_window.h"
#include "platform/user/dialog_template.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/host_window.h"

namespace {

// Lets the user set a database's password, typed twice, and its compression. The installed hook
// builds the dialog with the present values, SetupWindow puts them into the controls, and CmOk
// checks the entries and stores them in Password and Compress. The hook then copies these two back
// to its caller. As CmOk changes them only after both checks, a cancelled dialog hands back what
// it was given. InstallPasswordDialogHook must run before the engine asks for a password.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_CONFIGURE_PASSWORD";
    t.caption = "Passwort und Kompression einstellen";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.cx = 232;
    t.cy = 165;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL | WS_VISIBLE;
    t.items = {
        {TPassWordDialog::kPasswordGroupId, "BUTTON", "", BS_GROUPBOX | WS_VISIBLE, 7, 7, 218, 105},
        {-1, "STATIC", "Passwort (eine Leereingabe löscht das Passwort):", label, 14, 18, 204, 9},
        {TPassWordDialog::kPasswordId, "EDIT", "", edit, 14, 29, 204, 12},
        {-1, "STATIC", "Passwortwiederholung:", label, 14, 45, 204, 9},
        {TPassWordDialog::kRepetitionId, "EDIT", "", edit, 14, 56, 204, 12},
        {-1, "STATIC",
         "Anmerkung:\nAlgorithmus: Advanced Encryption Standard (AES) 256 Bits.\n"
         "Es wird zwischen Groß-und Kleinschreibung unterschieden.\n"
         "Kombinieren Sie möglichst Buchstaben mit Zahlen.",
         label, 14, 73, 204, 36},
        {TPassWordDialog::kCompressGroupId, "BUTTON", "", BS_GROUPBOX | WS_VISIBLE, 7, 115, 218, 26},
        {TPassWordDialog::kCompressId, "BUTTON", "Datenbank komprimieren",
         BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 14, 125, 204, 10},
        {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 119, 145, 50, 14},
        {IDCANCEL, "BUTTON", "Abbruch", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 175, 145, 50, 14},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

// The edit's text, at most kTextLimit - 1 characters.
std::string EditText(HWND dialog, int id) {
  char buffer[TPassWordDialog::kTextLimit] = {};
  // Copies at most kTextLimit - 1 characters and a closing zero. The buffer starts zeroed, so a
  // failed call gives an empty text.
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  std::string text(buffer, strnlen(buffer, sizeof buffer - 1));
  std::memset(buffer, 0, sizeof buffer);
  return text;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TPassWordDialog, TDialog)
  EV_COMMAND(IDOK, CmOk),
END_RESPONSE_TABLE;

TPassWordDialog::TPassWordDialog(TWindow* parent, const std::string& password, bool compress,
                                 TModule* module)
    : TDialog(parent, "IDD_CONFIGURE_PASSWORD", module),
      Password(password),
      Compress(compress),
      PasswordEdit(new TEdit(this, kPasswordId, kTextLimit, module)),
      RepetitionEdit(new TEdit(this, kRepetitionId, kTextLimit, module)),
      CompressBox(new TCheckBox(this, kCompressId, module)) {
  // The base class has received just the template's name by now; the template itself must be known
  // before Execute creates the window.
  RegisterTemplate();
}

TPassWordDialog::~TPassWordDialog() {
  // The controls go while the dialog, their parent, still exists: the base destructor runs after
  // this body.
  delete CompressBox;
  delete RepetitionEdit;
  delete PasswordEdit;
}

void TPassWordDialog::SetupWindow() {
  // Must come first, since the calls below need the windows of the dialog and its controls.
  TDialog::SetupWindow();
  CenterWindowOnParent(this, nullptr);
  BringWindowToTop();
  // One less than the limit leaves room for the closing zero in EditText's buffer, so no typed
  // character is cut off there.
  PasswordEdit->LimitText(kTextLimit - 1);
  RepetitionEdit->LimitText(kTextLimit - 1);
  PasswordEdit->SetText(Password.c_str());
  // The repetition is filled as well, so that OK without typing passes the comparison and keeps
  // the password.
  RepetitionEdit->SetText(Password.c_str());
  CompressBox->SetCheck(Compress ? BST_CHECKED : BST_UNCHECKED);
}

void TPassWordDialog::CmOk() {
  const bool german = dbengine::EngineEnvironment().IsGermanSystemLanguage();
  const std::string caption = EngineProductCaption();
  const std::string entry = EditText(HWindow, kPasswordId);
  const std::string repetition = EditText(HWindow, kRepetitionId);
  const UINT boxType = MB_ICONERROR | MB_SETFOREGROUND;
  // Compares byte by byte, so case counts. On a mismatch the dialog stays open and the members
  // keep their values.
  if (entry != repetition) {
    MessageBoxA(HWindow,
                german ? "Paßwort und Bestätigungspaßwort stimmen nicht überein!"
                       : "Password and confirmation password must equal!",
                caption.c_str(), boxType);
    return;
  }
  // An empty entry passes, as it removes the password; "abcd" with 4 characters is refused,
  // "abcde" with 5 is accepted.
  if (!entry.empty() && entry.size() < 5) {
    MessageBoxA(HWindow,
                german ? "Das Paßwort muß mindestens 5 Zeichen lang sein!"
                       : "The password must be long at least 5 tokens!",
                caption.c_str(), boxType);
    return;
  }
  Compress = CompressBox->GetCheck() == BST_CHECKED;
  Password = entry;
  // Makes Execute return IDOK, which the hook reports as success.
  CloseWindow(IDOK);
}

void InstallPasswordDialogHook() {
  EngineHooks().passwordDialog = [](void* host, std::string& password, bool& compress) {
    TFrameWindow* frame = AttachHostWindow(static_cast<HWND>(host));
    // Declared outside the block because it is returned after the dialog is gone.
    bool ok = false;
    {
      // The dialog goes before its parent frame.
      TPassWordDialog dialog(frame, password, compress);
      ok = dialog.Execute() == IDOK;
      // Copied after a cancel too, when both members still hold the values passed in.
      password = dialog.Password;
      compress = dialog.Compress;
    }
    ReleaseHostWindow(frame);
    return ok;
  };
}
