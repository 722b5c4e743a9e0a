// TConfigurePrintoutDialog, the list of a database's print layouts with
// .prn import and export, and ConfigurePrintLayouts, the dialog it heads.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/owl/frame_window.h"
#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/print/prn_file.h"
#include "vorlan/settings/list_page_template.h"

// Edits the database's layout list in place, without a working copy, so changes take effect at
// once. List box items and layouts are tied by name, not by position, and remembered_ names the
// layout whose description is in the edit field. Select is the hub: it writes that description
// back, loads the selected layout and rebuilds the pages behind this one. New, Copy, Rename and
// Import call it before their change to save pending text, clear remembered_, and call it again to
// show the result.
DEFINE_RESPONSE_TABLE1(TConfigurePrintoutDialog, TPropertyPage)
  EV_BN_CLICKED(kListPageRenameId, Rename),
  EV_BN_CLICKED(kListPageNewId, New),
  EV_BN_CLICKED(kListPageCopyId, Copy),
  EV_BN_CLICKED(kListPageDeleteId, Delete),
  EV_BN_CLICKED(kListPageImportId, Import),
  EV_BN_CLICKED(kListPageExportId, Export),
  EV_LBN_SELCHANGE(kListPageListId, Select),
END_RESPONSE_TABLE;

TConfigurePrintoutDialog::TConfigurePrintoutDialog(TPropertySheet* sheet, TDBManager* database,
                                                   int printType, TModule* module)
    : TPropertyPage(sheet, "IDD_CONFIGURE_PRINTOUT",
                    ListPageTitle(dbengine::EngineEnvironment().IsGermanSystemLanguage()), module),
      Database(database),
      PrintType(printType),
      NameEdit(new TEdit(this, kListPageNameId, 0, module)),
      List(new TListBox(this, kListPageListId, module)),
      DescriptionEdit(new TEdit(this, kListPageDescriptionId, 0, module)) {
  RegisterConfigurePrintoutTemplate();
}

TConfigurePrintoutDialog::~TConfigurePrintoutDialog() {
  delete DescriptionEdit;
  delete List;
  delete NameEdit;
}

bool TConfigurePrintoutDialog::German() const { return dbengine::EngineEnvironment().IsGermanSystemLanguage(); }

// Null without a database; the callers check for that before they touch a layout.
TPrintLayoutList* TConfigurePrintoutDialog::Layouts() const {
  return Database ? PrintLayoutsOf(*Database) : nullptr;
}

void TConfigurePrintoutDialog::Message(const char* german, const char* english, UINT type) const {
  MessageBoxA(HWindow, German() ? german : english, EngineProductCaption().c_str(), type);
}

void TConfigurePrintoutDialog::SetupWindow() {
  TPropertyPage::SetupWindow();
  // Emptied before the first Select, which would otherwise store the fresh edit field's text in a
  // layout remembered from an earlier window.
  remembered_.clear();
  List->ClearList();
  TPrintLayoutList* layouts = Layouts();
  const int count = layouts ? layouts->GetLayoutCount() : 0;
  for (int i = 0; i < count; ++i) List->AddString(layouts->At(i)->Name.c_str());
  // Item 0 is the fallback in case the stored default matches no item.
  List->SetSelIndex(0);
  SelectCurrentName(*List, Database ? Database->defaultPrintLayout : std::string());
  // Selecting by code sends no LBN_SELCHANGE, so Select is called by hand. An empty list gets its
  // first layout from New, which ends in Select itself and does nothing without a database.
  if (List->GetCount() == 0) New();
  else Select();
}

// Goes by remembered_, not by the list selection: when LBN_SELCHANGE arrives, the list box already
// stands on the new item while the edit field still holds the old one's text. Relies on At giving
// null for a name that is no longer found.
void TConfigurePrintoutDialog::StoreDescription() {
  TPrintLayoutList* layouts = Layouts();
  if (!layouts || remembered_.empty()) return;
  if (TPrintData* layout = layouts->At(layouts->IndexOfName(remembered_.c_str())))
    layout->Description = DescriptionEdit->GetWindowText();
}

void TConfigurePrintoutDialog::Select() {
  StoreDescription();
  TPrintLayoutList* layouts = Layouts();
  TPrintData* layout = nullptr;
  const int selected = List->GetSelIndex();
  if (selected >= 0 && layouts) {
    std::string text;
    GetListString(List, selected, text);
    layout = layouts->At(layouts->IndexOfName(text.c_str()));
  }
  if (layout) {
    DescriptionEdit->SetWindowText(layout->Description.c_str());
    NameEdit->SetWindowText(layout->Name.c_str());
    remembered_ = layout->Name;
  } else {
    DescriptionEdit->SetWindowText("");
    NameEdit->SetWindowText("");
    remembered_.clear();
  }
  // The selection doubles as the database's default layout; with nothing selected the default
  // becomes empty too.
  if (Database) Database->defaultPrintLayout = remembered_;
  EnableSelectionCommands(*this, selected >= 0);
  // The old pages belong to the layout selected before; left in place, they would pile up with
  // each selection.
  RemovePagesBehindListPage(GetSheet());
  if (layout && GetSheet()) {
    GetSheet()->AddPage(new TTablePrintDialog(GetSheet(), Database, layout->Name, nullptr, GetModule()));
    // This page gets the layout itself, not its name, so it has to go before the layout does;
    // Delete keeps to that order.
    GetSheet()->AddPage(new TDruckDialog(GetSheet(), layout, GetModule()));
  }
}

void TConfigurePrintoutDialog::New() {
  TPrintLayoutList* layouts = Layouts();
  if (!layouts) return;
  auto taken = [layouts](const std::string& candidate) { return layouts->IndexOfName(candidate.c_str()) >= 0; };
  std::string name = NameEdit->GetWindowText();
  // After a selection the field holds that layout's name, which is taken, so a plain click on New
  // leads to a generated name. A typed name is used if it is free. It is read before Select, which
  // overwrites the field.
  if (name.empty() || taken(name)) {
    name = FirstFreeName(German() ? "Neue Einstellung" : "New Configuration", false, 1, taken);
    if (name.empty()) return;
  }
  Select();
  remembered_.clear();
  TPrintData layout;
  layout.Name = name;
  layouts->Append(layout);
  AddAndSelect(*List, name);
  Select();
}

void TConfigurePrintoutDialog::Copy() {
  TPrintLayoutList* layouts = Layouts();
  std::string text;
  if (!layouts || !GetListString(List, List->GetSelIndex(), text)) return;
  const TPrintData* source = layouts->At(layouts->IndexOfName(text.c_str()));
  if (!source) return;
  // "Kopie von X", then the same text followed by 2, 3, ...
  const std::string name =
      FirstFreeName((German() ? "Kopie von " : "Copy of ") + source->Name, true, 2,
                    [layouts](const std::string& candidate) { return layouts->IndexOfName(candidate.c_str()) >= 0; });
  if (name.empty()) return;
  // Stores the pending description in source first, so that the copy made below includes it.
  Select();
  remembered_.clear();
  TPrintData copy = *source;
  copy.Name = name;
  layouts->Append(copy);
  AddAndSelect(*List, name);
  Select();
}

void TConfigurePrintoutDialog::Delete() {
  TPrintLayoutList* layouts = Layouts();
  const int selected = List->GetSelIndex();
  std::string text;
  if (!layouts || !GetListString(List, selected, text)) return;
  if (!ConfirmDelete(HWindow, German(), 0)) return;
  // The pages edit the layout: they go first. The layout is the one the
  // item names, wherever it stands in the list.
  RemovePagesBehindListPage(GetSheet());
  List->DeleteString(selected);
  layouts->Remove(layouts->IndexOfName(text.c_str()));
  remembered_.clear();
  const int count = List->GetCount();
  // The item that moves up is selected, or the new last one: deleting item 2 of 3 leaves 2 items
  // and selects 1, deleting item 0 selects 0 again.
  if (count > 0) List->SetSelIndex(selected < count ? selected : count - 1);
  Select();
}

void TConfigurePrintoutDialog::Rename() {
  TPrintLayoutList* layouts = Layouts();
  const int selected = List->GetSelIndex();
  std::string text;
  if (!layouts || !GetListString(List, selected, text)) return;
  const int own = layouts->IndexOfName(text.c_str());
  TPrintData* layout = layouts->At(own);
  if (!layout) return;
  const std::string name = NameEdit->GetWindowText();
  if (name.empty()) {
    Message("Ung\xFCltige Zeichenkettenl\xE4nge!", "Invalid character string length!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int existing = layouts->IndexOfName(name.c_str());
  // The name still finds this same layout, so there is nothing to change.
  if (existing == own) return;
  if (existing >= 0) {
    Message("Eine Einstellung mit diesem Namen existiert bereits!", "An configuration with this name exists already!",
            MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Has to run while the layout bears its old name, by which StoreDescription looks it up. The new
  // name was read above, as Select resets the field.
  Select();
  remembered_.clear();
  layout->Name = name;
  // Only the list box item is taken out and added anew; the layout keeps its place in the layout
  // list.
  List->DeleteString(selected);
  AddAndSelect(*List, name);
  Select();
}

void TConfigurePrintoutDialog::Import() {
  TPrintLayoutList* layouts = Layouts();
  if (!layouts) return;
  std::string path;
  const char* filter = German() ? "Druck-Einstellung (*.prn)|*.prn|" : "Print-Configuration (*.prn)|*.prn|";
  if (!PromptFileName(this, path, true, filter, nullptr, 0x1004, nullptr, nullptr, nullptr)) return;
  std::vector<TPrintData> read;
  // The file is read into a separate vector, so a failed import leaves the layouts as they were.
  TPrintLayoutFileResult result = ImportPrintLayoutFile(path, PrintType, read);
  if (result != TPrintLayoutFileResult::Ok) {
    Message(PrintLayoutFileMessage(result, true), PrintLayoutFileMessage(result, false), MB_OK | MB_ICONINFORMATION);
    return;
  }
  Select();
  // Without this the closing Select would write the old description over one just imported for the
  // same layout.
  remembered_.clear();
  // The layouts by their upper-case names, so that a large file does not
  // compare every name with every layout; a hit is checked as
  // IndexOfName compares, a miss asks IndexOfName itself.
  std::unordered_map<std::string, int> byName;
  auto key = [](std::string name) {
    CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
    return name;
  };
  for (int i = 0; i < layouts->GetLayoutCount(); ++i) byName.emplace(key(layouts->At(i)->Name), i);
  for (const TPrintData& layout : read) {
    auto hit = byName.find(key(layout.Name));
    int index = hit != byName.end() && lstrcmpiA(layouts->At(hit->second)->Name.c_str(), layout.Name.c_str()) == 0
                    ? hit->second
                    : layouts->IndexOfName(layout.Name.c_str());
    // A layout of the same name is replaced where it stands, and its list item stays; a name that
    // differs only in case still finds it.
    if (TPrintData* existing = layouts->At(index)) {
      *existing = layout;
    } else {
      layouts->Append(layout);
      // Appending keeps the earlier indexes valid: with 3 layouts before, the new one is number 3
      // of 4. If the file repeats the name, the later entry replaces this one.
      byName.emplace(key(layout.Name), layouts->GetLayoutCount() - 1);
      AddAndSelect(*List, layout.Name);
    }
  }
  Select();
}

void TConfigurePrintoutDialog::Export() {
  TPrintLayoutList* layouts = Layouts();
  if (!layouts) return;
  // Brings a description still being typed into the layout before the list is written.
  Select();
  std::string path;
  const char* filter = German() ? "Druck-Einstellung (*.prn)|*.prn|" : "Print-Configuration (*.prn)|*.prn|";
  if (!PromptFileName(this, path, false, filter, nullptr, 0x2006, nullptr, nullptr, nullptr)) return;
  TPrintLayoutFileResult result = ExportPrintLayoutFile(path, *layouts);
  if (result != TPrintLayoutFileResult::Ok)
    Message(PrintLayoutFileMessage(result, true), PrintLayoutFileMessage(result, false), MB_OK | MB_ICONINFORMATION);
}

// Saves the description when the page is left, as no selection change would do it then.
bool TConfigurePrintoutDialog::KillActive() {
  StoreDescription();
  TPropertyPage::KillActive();
  return true;
}

// The changes are already in the database's layouts and cannot be cancelled, so the button turns
// to Close.
int TConfigurePrintoutDialog::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TConfigurePrintoutDialog::Help() { ShowSettingsHelp(HWindow, 40); }

int ConfigurePrintLayouts(TDBManager* database, int kind) {
  // Other kinds show no dialog and return their distance from 2: 1 gives -1, 3 gives 1.
  if (kind != 2) return kind - 2;
  THostWindowScope host(GetActiveWindow());
  int result;
  {
    // The sheet goes before the frame it is shown over.
    TExPropertySheet sheet(host.GetHandle() ? host.GetFrame() : nullptr,
                           "Druckeinstellungen: Tabellarischer Ausdruck", 0, false, PSH_HASHELP);
    sheet.HideCancel = true;
    // Only the list page is added here; Select adds the others once a layout is selected.
    sheet.AddPage(new TConfigurePrintoutDialog(&sheet, database, kPrintTypeTable));
    result = sheet.Execute();
  }
  return result;
}
