// TDbSortDlg, its template "IDD_SORT_CATEGORIES" and the engine's hook.
#include "vorlan/settings/sort_dialog.h"

#include <mutex>

#include "vorlan/engine/seams.h"
#include "vorlan/settings/settings.h"

namespace {

// Asks for the scope and manner of a sort and passes the answer through six bytes owned by the
// caller. The constructor registers the template and attaches the controls, SetupWindow sets them
// from the bytes, and CmSort writes them back before closing. Cancelling does not reach CmSort, so
// the bytes then stay as they were. The engine gets at the dialog through the hook installed at
// the end.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_SORT_CATEGORIES";
    t.caption = "Datenbankeinträge sortieren";
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.cx = 263;
    t.cy = 181;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
    // WS_GROUP starts a new radio group, and automatic radio buttons exclude each other only
    // within their group. The check box and the "Sortieren" button carry it too, which ends the
    // group before them; reordering the items would change the groups.
    const DWORD first = radio | WS_GROUP | WS_TABSTOP;
    t.items = {
        {-1, "BUTTON", "Was soll sortiert werden?", group, 7, 7, 249, 62},
        {TDbSortDlg::kWholeDatabaseId, "BUTTON", "Die gesamte Datenbank", first, 16, 20, 230, 12},
        {TDbSortDlg::kChildrenId, "BUTTON", "Die Kinder ausgewählten Eintrags", radio, 16, 34, 230,
         12},
        {TDbSortDlg::kChildrenAndSubgroupsId, "BUTTON",
         "Die Kinder des ausgewählten Eintrags und Untergruppen", radio, 16, 48, 230, 12},
        {-1, "BUTTON", "Einträge behandeln als:", group, 7, 76, 146, 76},
        {TDbSortDlg::kStringsId, "BUTTON", "Zeichenketten", first, 16, 90, 130, 12},
        {TDbSortDlg::kNumbersId, "BUTTON", "Zahlen", radio, 16, 104, 130, 12},
        {TDbSortDlg::kPunctuationId, "BUTTON", "Punktuation als Symbol behandeln",
         BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 16, 124, 134, 12},
        {-1, "BUTTON", "Sortierreihenfolge:", group, 158, 76, 98, 76},
        {TDbSortDlg::kAscendingId, "BUTTON", "Aufsteigend", first, 167, 90, 84, 12},
        {TDbSortDlg::kDescendingId, "BUTTON", "Absteigend", radio, 167, 104, 84, 12},
        {IDOK, "BUTTON", "Sortieren", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_GROUP, 146,
         160, 52, 14},
        {IDCANCEL, "BUTTON", "Abbruch", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 204, 160, 52, 14},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

UINT CheckOf(bool set) { return set ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

// Routes OK to CmSort, without which the choices would not be stored. Cancel is left to TDialog.
DEFINE_RESPONSE_TABLE1(TDbSortDlg, TDialog)
EV_COMMAND(IDOK, CmSort), END_RESPONSE_TABLE;

TDbSortDlg::TDbSortDlg(TWindow* parent, uint8_t* choices, bool entryGiven, TModule* module)
    : TDialog(parent, "IDD_SORT_CATEGORIES", module),
      WholeDatabase(new TRadioButton(this, kWholeDatabaseId, module)),
      Children(new TRadioButton(this, kChildrenId, module)),
      ChildrenAndSubgroups(new TRadioButton(this, kChildrenAndSubgroupsId, module)),
      Ascending(new TRadioButton(this, kAscendingId, module)),
      Descending(new TRadioButton(this, kDescendingId, module)),
      Strings(new TRadioButton(this, kStringsId, module)),
      Numbers(new TRadioButton(this, kNumbersId, module)),
      Punctuation(new TCheckBox(this, kPunctuationId, module)),
      Choices(choices),
      EntryGiven(entryGiven) {
  // The base has only been given the template's name so far; the template must be registered
  // before Execute creates the window.
  RegisterTemplate();
}

TDbSortDlg::~TDbSortDlg() {
  delete WholeDatabase;
  delete Children;
  delete ChildrenAndSubgroups;
  delete Ascending;
  delete Descending;
  delete Strings;
  delete Numbers;
  delete Punctuation;
}

void TDbSortDlg::SetupWindow() {
  // The base comes first, because the controls need their windows before they can be checked or
  // disabled.
  TDialog::SetupWindow();
  WholeDatabase->SetCheck(CheckOf(Choices[2] != 0));
  Children->SetCheck(CheckOf(Choices[3] != 0));
  ChildrenAndSubgroups->SetCheck(CheckOf(Choices[4] != 0));
  // One byte drives both buttons of a pair, so exactly one gets checked: 0 in Choices[0] selects
  // descending, any other value ascending.
  Ascending->SetCheck(CheckOf(Choices[0] != 0));
  Descending->SetCheck(CheckOf(Choices[0] == 0));
  Strings->SetCheck(CheckOf(Choices[1] != 0));
  Numbers->SetCheck(CheckOf(Choices[1] == 0));
  Punctuation->SetCheck(CheckOf(Choices[5] != 0));
  // Without an entry the scope is forced. With the bytes 1,1,0,1,0,0 the children button is
  // cleared and the whole database checked, and OK then stores 1,1,1,0,0,0.
  if (!EntryGiven) {
    Children->Uncheck();
    ChildrenAndSubgroups->Uncheck();
    EnableWindow(Children->GetHandle(), FALSE);
    EnableWindow(ChildrenAndSubgroups->GetHandle(), FALSE);
    WholeDatabase->Check();
    EnableWindow(WholeDatabase->GetHandle(), FALSE);
  }
}

void TDbSortDlg::CmSort() {
  Choices[2] = WholeDatabase->GetCheck() == BST_CHECKED ? 1 : 0;
  Choices[3] = Children->GetCheck() == BST_CHECKED ? 1 : 0;
  Choices[4] = ChildrenAndSubgroups->GetCheck() == BST_CHECKED ? 1 : 0;
  // Tested on the descending button, so ascending is stored if neither is checked; the strings
  // choice below works the same way.
  Choices[0] = Descending->GetCheck() == BST_CHECKED ? 0 : 1;
  Choices[1] = Numbers->GetCheck() == BST_CHECKED ? 0 : 1;
  Choices[5] = Punctuation->GetCheck() == BST_CHECKED ? 1 : 0;
  CloseWindow(IDOK);
}

void InstallSortDialogHook() {
  EngineHooks().runSortDialog = [](HWND parent, uint8_t* choices, bool entryGiven) {
    TWindow owner(parent);
    // The dialog is declared after its owner and so is destroyed before it. A null parent gives a
    // dialog without owner.
    TDbSortDlg dialog(parent != nullptr ? &owner : nullptr, choices, entryGiven);
    return dialog.Execute();
  };
}
