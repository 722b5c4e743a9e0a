// TConfigureBaseConfigDialog, the list page of a settings container with
// settings files, and the sort definition sheet of the table print page.
#include <string>

#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/seams.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_file.h"
#include "vorlan/settings/settings_pages.h"

namespace {

// Strips blanks only, not tabs. For two blanks, "ab" and one blank, first is 2 and the last
// non-blank is 3, so 3 - 2 + 1 = 2 characters remain. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Windows sends the selection change only for the user's own choice, not when code sets the
// selection. The handlers that change the list therefore call ShowSelection themselves.
DEFINE_RESPONSE_TABLE1(TConfigureBaseConfigDialog, TPropertyPage)
  EV_BN_CLICKED(kListPageRenameId, Rename),
  EV_BN_CLICKED(kListPageNewId, New),
  EV_BN_CLICKED(kListPageCopyId, Copy),
  EV_BN_CLICKED(kListPageDeleteId, Delete),
  EV_BN_CLICKED(kListPageImportId, Import),
  EV_BN_CLICKED(kListPageExportId, Export),
  EV_LBN_SELCHANGE(kListPageListId, ShowSelection),
END_RESPONSE_TABLE;

// The selector is stored in the container, not in the page, so the page constructed last on a
// container decides it. A null container is accepted; the commands then do nothing.
TConfigureBaseConfigDialog::TConfigureBaseConfigDialog(TPropertySheet* sheet, TDBManager* database,
                                                       TBaseConfigClass* container, int selector,
                                                       TModule* module)
    : TPropertyPage(sheet, "IDD_CONFIGURE_PRINTOUT",
                    ListPageTitle(dbengine::EngineEnvironment().IsGermanSystemLanguage()), module),
      Database(database),
      Container(container),
      NameEdit(new TEdit(this, kListPageNameId, 0, module)),
      List(new TListBox(this, kListPageListId, module)),
      DescriptionEdit(new TEdit(this, kListPageDescriptionId, 0, module)) {
  RegisterConfigurePrintoutTemplate();
  RegisterSettingsPageTemplates();
  if (Container) Container->Selector = selector;
}

// Runs before the base destructor, so the controls go while their parent page still exists.
TConfigureBaseConfigDialog::~TConfigureBaseConfigDialog() {
  delete DescriptionEdit;
  delete List;
  delete NameEdit;
}

// Does not test Container; New and Copy return early on null before they get here.
bool TConfigureBaseConfigDialog::Taken(const std::string& name) const {
  return Container->IndexOfName(name.c_str()) >= 0;
}

bool TConfigureBaseConfigDialog::German() const { return dbengine::EngineEnvironment().IsGermanSystemLanguage(); }

void TConfigureBaseConfigDialog::Message(const char* german, const char* english, UINT type) const {
  MessageBoxA(HWindow, German() ? german : english, EngineProductCaption().c_str(), type | MB_SETFOREGROUND);
}

void TConfigureBaseConfigDialog::SetupWindow() {
  TPropertyPage::SetupWindow();
  FillList();
}

// Filling keeps ShowSelection from storing the description edit, whose text is still from before
// the refill and would overwrite the current entry's description. An empty container gets a first
// entry through New, so opening the page can already change the settings.
void TConfigureBaseConfigDialog::FillList() {
  Filling = true;
  List->ClearList();
  const int count = Container ? Container->GetCount() : 0;
  for (int i = 0; i < count; ++i) List->AddString(Container->GetName(i));
  List->SetSelIndex(0);
  SelectCurrentName(*List, Container ? Container->GetCurrentName() : "");
  if (List->GetCount() > 0) ShowSelection();
  else New();
  Filling = false;
}

// Goes by the container's current name, not by the list selection: after a click the list already
// shows the new row while the edit still holds the old entry's text.
void TConfigureBaseConfigDialog::StoreDescription() {
  if (!Container) return;
  const int current = Container->IndexOfName(Container->GetCurrentName());
  if (current >= 0) Container->SetDescription(current, DescriptionEdit->GetWindowText().c_str());
}

// Central step of the page: saves the description of the entry being left, shows the selected one,
// makes it current and rebuilds the pages behind this one. The save has to come before the edits
// are refilled.
void TConfigureBaseConfigDialog::ShowSelection() {
  if (!Container) return;
  std::string text;
  const int selected = List->GetSelIndex();
  GetListString(List, selected, text);
  if (!Filling) StoreDescription();
  // Looked up by name, after the save, so a list row is never used as a container index.
  const int n = selected >= 0 ? Container->IndexOfName(text.c_str()) : -1;
  std::string name;
  if (n < 0) {
    DescriptionEdit->SetWindowText("");
    NameEdit->SetWindowText("");
    Container->SetCurrentName("");
  } else {
    name = Container->GetName(n);
    DescriptionEdit->SetWindowText(Container->GetDescription(n));
    NameEdit->SetWindowText(name.c_str());
    Container->SetCurrentName(name.c_str());
  }
  EnableSelectionCommands(*this, selected >= 0);
  RemovePagesBehindListPage(GetSheet());
  TPropertySheet* sheet = GetSheet();
  if (n < 0 || !sheet) return;
  // The container decides how many pages follow: if it returns null for k = 2, pages 0 and 1 are
  // added.
  for (int k = 0;; ++k) {
    TPropertyPage* page = Container->CreatePage(k, sheet, Database, name.c_str());
    if (!page) break;
    sheet->AddPage(page);
  }
}

void TConfigureBaseConfigDialog::New() {
  if (!Container) return;
  // Read before ShowSelection, which refills the edit. If the edit still shows the selected
  // entry's name, that name is taken and the default name is used instead.
  std::string name = Trimmed(NameEdit->GetWindowText());
  if (name.empty() || Taken(name)) {
    name = FirstFreeName(German() ? "Neue Einstellung" : "New Configuration", false, 1,
                         [this](const std::string& candidate) { return Taken(candidate); });
    if (name.empty()) return;
  }
  ShowSelection();
  // The old entry's description is saved by now; giving up the current name keeps the next
  // ShowSelection from storing the edit under it again.
  Container->SetCurrentName("");
  if (Container->Add(name.c_str()) < 0) {
    ShowSelection();
    return;
  }
  AddAndSelect(*List, name);
  ShowSelection();
}

void TConfigureBaseConfigDialog::Copy() {
  if (!Container) return;
  std::string text;
  if (!GetListString(List, List->GetSelIndex(), text)) return;
  const int source = Container->IndexOfName(text.c_str());
  if (source < 0) return;
  // "Kopie von X", then the same followed by 1, 2, ...
  const std::string name =
      FirstFreeName((German() ? "Kopie von " : "Copy of ") + std::string(Container->GetName(source)), true, 1,
                    [this](const std::string& candidate) { return Taken(candidate); });
  if (name.empty()) return;
  // Saves a description still being typed, so the source is up to date when it is copied.
  ShowSelection();
  Container->SetCurrentName("");
  // ShowSelection stored the description: the source is found again by name.
  if (Container->Copy(Container->IndexOfName(text.c_str()), name.c_str()) < 0) {
    ShowSelection();
    return;
  }
  AddAndSelect(*List, name);
  ShowSelection();
}

void TConfigureBaseConfigDialog::Delete() {
  if (!Container) return;
  const int selected = List->GetSelIndex();
  std::string text;
  if (!GetListString(List, selected, text)) return;
  if (Container->IndexOfName(text.c_str()) < 0) return;
  if (!ConfirmDelete(HWindow, German(), MB_SETFOREGROUND)) return;
  // The pages edit the entry: they go before it does.
  RemovePagesBehindListPage(GetSheet());
  if (!Container->Delete(Container->IndexOfName(text.c_str()))) {
    ShowSelection();
    return;
  }
  List->DeleteString(selected);
  Container->SetCurrentName("");
  const int count = List->GetCount();
  // Keeps the row position, or takes the new last row. Deleting row 2 of three leaves count 2, so
  // row 1 is selected; deleting row 0 selects the entry that moved up.
  if (count > 0) List->SetSelIndex(selected < count ? selected : count - 1);
  ShowSelection();
}

void TConfigureBaseConfigDialog::Rename() {
  if (!Container) return;
  const int selected = List->GetSelIndex();
  std::string text;
  if (!GetListString(List, selected, text)) return;
  if (Container->IndexOfName(text.c_str()) < 0) return;
  // Has to be read before ShowSelection puts the old name back into the edit.
  const std::string name = NameEdit->GetWindowText();
  if (name.empty()) {
    // A hex escape takes in all hex digits that follow it; here it ends correctly because "l" and
    // "n" are not hex digits.
    Message("Ung\xFCltige Zeichenkettenl\xE4nge!", "Invalid character string length!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // An unchanged name also ends here, because the entry finds itself.
  if (Container->IndexOfName(name.c_str()) >= 0) {
    Message("Eine Einstellung mit diesem Namen existiert bereits!", "An configuration with this name exists already!",
            MB_OK | MB_ICONINFORMATION);
    return;
  }
  ShowSelection();
  Container->SetCurrentName("");
  if (Container->SetName(Container->IndexOfName(text.c_str()), name.c_str())) {
    // A list box cannot change a row's text, so the row is removed and added again, and only once
    // the container has accepted the name.
    List->DeleteString(selected);
    AddAndSelect(*List, name);
  }
  ShowSelection();
}

void TConfigureBaseConfigDialog::Import() {
  if (!Container) return;
  std::string path;
  if (!PromptFileName(this, path, true, Container->GetFileFilter(), nullptr, 0x1004, nullptr, nullptr, nullptr))
    return;
  // The pages edit entries that the read replaces: they go first.
  RemovePagesBehindListPage(GetSheet());
  const TSettingsFileResult result = ImportSettingsFile(path, *Container);
  if (result != TSettingsFileResult::Ok)
    Message(SettingsFileMessage(result, true), SettingsFileMessage(result, false), MB_OK | MB_ICONINFORMATION);
  // Also needed after a failed import, since the pages behind this one are already gone and have
  // to be rebuilt.
  FillList();
}

void TConfigureBaseConfigDialog::Export() {
  if (!Container) return;
  // Stores the description edit first, so the exported container includes it. Cancelling the file
  // dialog does not undo that.
  ShowSelection();
  std::string path;
  if (!PromptFileName(this, path, false, Container->GetFileFilter(), nullptr, 0x2006, nullptr, nullptr, nullptr))
    return;
  const TSettingsFileResult result = ExportSettingsFile(path, *Container);
  if (result != TSettingsFileResult::Ok)
    Message(SettingsFileMessage(result, true), SettingsFileMessage(result, false), MB_OK | MB_ICONINFORMATION);
}

// Saves the description when the user leaves the page, and lets the change go ahead whatever the
// base class returns.
bool TConfigureBaseConfigDialog::KillActive() {
  StoreDescription();
  TPropertyPage::KillActive();
  return true;
}

// The commands change the container at once, so Cancel could not take them back; the button is
// turned into Close.
int TConfigureBaseConfigDialog::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TConfigureBaseConfigDialog::Help() { ShowSettingsHelp(HWindow, 40); }

// Returns IDCANCEL without showing anything when the database has no settings. The page points to
// the local sheet and to the settings' ListAndSort container, both of which have to last until
// Execute returns.
int RunSortDefinitionSheet(TWindow* parent, TDBManager& database) {
  TDBSettingsSets* sets = SettingsOf(database);
  if (!sets) return IDCANCEL;
  TExPropertySheet sheet(parent, "Sortierung festlegen", 0, false, PSH_HASHELP);
  sheet.HideCancel = false;
  sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, &database, &sets->ListAndSort, 1));
  return sheet.Execute();
}

// Connects the sort sheet to its hook; repeated calls assign the same function.
void InstallSettingsPageHooks() {
  RegisterConfigurePrintoutTemplate();
  RegisterSettingsPageTemplates();
  SortDefinitionSheetHook() = RunSortDefinitionSheet;
}

// Created on the first call, so it can be used during static initialization too; callers share and
// change this one object.
TSettingsPageHooks& SettingsPageHooks() {
  static TSettingsPageHooks hooks;
  return hooks;
}
