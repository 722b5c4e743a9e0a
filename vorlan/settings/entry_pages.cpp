// The pages of one settings set: separators, export definition, e-mail and
// replace, and the page factory of the six containers.
#include <cstring>
#include <string>

#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/settings_pages.h"

// ---- page factory ---------------------------------------------------------

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TClipBoardData& entry) {
  // The overload is picked by the entry's type and k counts pages from 0; any index past the last
  // page, or a negative one, gives null. The pages get the entry's own members by reference, so
  // the entry must outlive them.
  if (k == 0) return new TDBFieldMapPage(sheet, database, entry.Fields);
  // Record separator first, then field separator: both are uint8_t, so swapping them would still
  // compile.
  if (k == 1) return new TSeparatorConf1MapPage(sheet, entry.RecordSeparator, entry.FieldSeparator);
  return nullptr;
}

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TDBFieldConfigData& entry) {
  return k == 0 ? new TDBFieldMapPage(sheet, database, entry.Fields) : nullptr;
}

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TFileExpData& entry) {
  return k == 0 ? new TFileExportMapPage(sheet, database, entry) : nullptr;
}

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TEmailData& entry) {
  // The order of these tests is the order of the pages: the mail texts are page 0, the field
  // choice page 1.
  if (k == 0) return new TEmailMapPage(sheet, entry);
  if (k == 1) return new TDBFieldMapPage(sheet, database, entry.Fields);
  return nullptr;
}

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TReplaceData& entry) {
  if (k == 0) return new TReplaceMapPage(sheet, entry);
  if (k == 1) return new TDBFieldMapPage(sheet, database, entry.Fields);
  return nullptr;
}

TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TCalcData& entry) {
  return k == 0 ? new TCalcMapPage(sheet, entry, database) : nullptr;
}

// ---- separators -----------------------------------------------------------

TSeparatorConf1MapPage::TSeparatorConf1MapPage(TPropertySheet* sheet, uint8_t& recordSeparator,
                                               uint8_t& fieldSeparator, TModule* module)
    : TPropertyPage(sheet, "IDD_SEP1", "Separatoren", module),
      RecordSeparator(recordSeparator),
      FieldSeparator(fieldSeparator),
      FieldList(new TComboBox(this, kSeparatorFieldId, module)),
      RecordList(new TComboBox(this, kSeparatorRecordId, module)) {
  RegisterSettingsPageTemplates();
}

// The two combo box objects belong to the page and are freed here, in reverse order of creation.
TSeparatorConf1MapPage::~TSeparatorConf1MapPage() {
  delete RecordList;
  delete FieldList;
}

void TSeparatorConf1MapPage::SetupWindow() {
  TPropertyPage::SetupWindow();
  // Each text carries its number 0 to 5 as item data, and that number is what gets stored, not the
  // list position. A text that cannot be loaded stays empty, but its entry is still added, so both
  // lists keep six entries.
  for (int n = 0; n <= 5; ++n) {
    char text[256] = "";
    LoadStringA(nullptr, kSeparatorTextId + static_cast<unsigned>(n), text, sizeof text);
    for (TComboBox* list : {FieldList, RecordList}) list->SetItemData(list->AddString(text), n);
  }
}

int TSeparatorConf1MapPage::SetActive() {
  // Clearing both selections first means a stored value outside 0 to 5, say 9, shows as no choice
  // instead of a wrong one. One loop serves both lists because SetupWindow fills them alike.
  FieldList->SetSelIndex(-1);
  RecordList->SetSelIndex(-1);
  for (int i = 0; i < FieldList->GetCount(); ++i) {
    if (FieldList->GetItemData(i) == FieldSeparator) FieldList->SetSelIndex(i);
    if (RecordList->GetItemData(i) == RecordSeparator) RecordList->SetSelIndex(i);
  }
  return TPropertyPage::SetActive();
}

bool TSeparatorConf1MapPage::KillActive() {
  // Without a selection the stored byte stays as it was, so an unknown value such as 9 survives a
  // visit to the page.
  if (int i = FieldList->GetSelIndex(); i >= 0) FieldSeparator = static_cast<uint8_t>(FieldList->GetItemData(i));
  if (int i = RecordList->GetSelIndex(); i >= 0) RecordSeparator = static_cast<uint8_t>(RecordList->GetItemData(i));
  // The base result is dropped: leaving this page is never refused.
  TPropertyPage::KillActive();
  return true;
}

int TSeparatorConf1MapPage::Apply() {
  // Leaving the page has already put the edits into the entry, where Cancel cannot take them back,
  // so the button turns into Close.
  CancelToClose();
  return TPropertyPage::Apply();
}

void TSeparatorConf1MapPage::Help() { ShowSettingsHelp(HWindow, 80); }

// ---- export definition ----------------------------------------------------

DEFINE_RESPONSE_TABLE1(TFileExportMapPage, TPropertyPage)
  EV_BN_CLICKED(kFileExportEditId, EditDefinition),
END_RESPONSE_TABLE;

TFileExportMapPage::TFileExportMapPage(TPropertySheet* sheet, TDBManager* database, TFileExpData& entry,
                                       TModule* module)
    : TPropertyPage(sheet, "IDD_FILEEXPORT", "Bearbeiten", module), Entry(entry), Database(database) {
  RegisterSettingsPageTemplates();
}

int TFileExportMapPage::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TFileExportMapPage::Help() { ShowSettingsHelp(HWindow, 90); }

// The definition makes a round trip through a temporary file: written out, edited by the installed
// hook, read back. Without a database or a temporary file nothing happens.
void TFileExportMapPage::EditDefinition() {
  if (!Database) return;
  char path[MAX_PATH] = "";
  // A new file only this user may read: the definition may name a data
  // source with its login.
  if (!CreateTempFileName(path, "tmp")) return;
  // Stays false when the file cannot be opened or written; the hook is then skipped, but the file
  // is still deleted at the end.
  bool written = false;
  {
    // The inner block ends the file object's life before the hook opens the same path.
    TFileEx file;
    if (file.Open(path, FILEEX_READWRITE | FILEEX_CREATE | FILEEX_TRUNCATE | FILEEX_BINARY, 0x180)) {
      written = Entry.Definition.WriteTo(file);
      file.Close();
    }
  }
  const auto& exportDefinition = SettingsPageHooks().exportDefinition;
  if (written && exportDefinition) {
    // With categories the flags are 0x4400 | 0x800 = 0x4C00, without them 0x4400.
    const int flags = 0x4400 | (Database->HasCategories() ? 0x800 : 0);
    if (exportDefinition(*Database, path, flags)) {
      // Only a whole, non-empty definition replaces the set's.
      TExportDefinition edited;
      // Reading goes into a local object, so a read that fails halfway leaves the entry's
      // definition untouched.
      TFileEx file;
      if (file.Open(path, FILEEX_READ | FILEEX_BINARY)) {
        if (edited.ReadFrom(file) && edited.GetSize() > 0) Entry.Definition = edited;
        file.Close();
      }
    }
  }
  // Reached whether writing, editing or reading back worked or not, so no copy of the definition
  // stays on disk.
  SecureDeleteFile(path);
}

// ---- e-mail ---------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TEmailMapPage, TPropertyPage)
  EV_BN_CLICKED(kEmailChooseId, ChooseAttachment),
END_RESPONSE_TABLE;

TEmailMapPage::TEmailMapPage(TPropertySheet* sheet, TEmailData& entry, TModule* module)
    : TPropertyPage(sheet, "IDD_EMAIL", "Email-Einstellungen", module), Entry(entry) {
  RegisterSettingsPageTemplates();
  // controls_ owns these objects and frees them with the page; the other methods reach the windows
  // by control id instead.
  controls_.emplace_back(new TEdit(this, kEmailSubjectId, 0, module));
  controls_.emplace_back(new TEdit(this, kEmailMessageId, 0, module));
  for (int id : {kEmailSpoolId, kEmailAttachmentId, kEmailTemplateId})
    controls_.emplace_back(new TCheckBox(this, id, module));
  controls_.emplace_back(new TStatic(this, kEmailPathId, 0, module));
}

TEmailMapPage::~TEmailMapPage() = default;

// The spool box is hidden, not left out: SetActive still ticks it from the flags and KillActive
// reads it back, so a stored spool bit survives although the user never sees it.
void TEmailMapPage::SetupWindow() {
  TPropertyPage::SetupWindow();
  ::ShowWindow(GetDlgItem(kEmailSpoolId), SW_HIDE);
}

namespace {

struct TFlagBox {
  int id;
  int32_t bit;
};
// SetActive and KillActive both walk this table, so a further flag needs just one more pair here
// and its control.
constexpr TFlagBox kEmailFlagBoxes[] = {
    {kEmailSpoolId, kEmailSpool}, {kEmailAttachmentId, kEmailAttachment}, {kEmailTemplateId, kEmailTemplate}};

}  // namespace

int TEmailMapPage::SetActive() {
  SetWindowString(Entry.Subject, GetDlgItem(kEmailSubjectId));
  SetWindowString(Entry.Message, GetDlgItem(kEmailMessageId));
  for (const TFlagBox& box : kEmailFlagBoxes)
    CheckDlgButton(HWindow, box.id, (Entry.Flags & box.bit) ? BST_CHECKED : BST_UNCHECKED);
  SetWindowString(Entry.Attachment, GetDlgItem(kEmailPathId));
  return TPropertyPage::SetActive();
}

bool TEmailMapPage::KillActive() {
  GetWindowString(Entry.Subject, GetDlgItem(kEmailSubjectId));
  GetWindowString(Entry.Message, GetDlgItem(kEmailMessageId));
  // The whole path: a longer one is kept, not cut.
  GetWindowString(Entry.Attachment, GetDlgItem(kEmailPathId));
  // Only the bits named in the table are set or cleared; other bits in Flags pass through
  // unchanged.
  for (const TFlagBox& box : kEmailFlagBoxes) {
    if (IsDlgButtonChecked(HWindow, box.id) == BST_CHECKED) Entry.Flags |= box.bit;
    else Entry.Flags &= ~box.bit;
  }
  TPropertyPage::KillActive();
  return true;
}

int TEmailMapPage::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TEmailMapPage::Help() { ShowSettingsHelp(HWindow, 4300); }

// The chosen path goes into the control only; the entry takes it over in KillActive.
void TEmailMapPage::ChooseAttachment() {
  std::string shown;
  GetWindowString(shown, GetDlgItem(kEmailPathId));
  std::string start = shown;
  const auto& mapPath = SettingsPageHooks().mapPath;
  // The mapper gets a 260-byte buffer; a longer path goes to the dialog as
  // it is.
  if (mapPath && shown.size() < MAX_PATH) {
    // The buffer starts zeroed, so a path of up to 259 characters is terminated although memcpy
    // copies no null.
    char buffer[MAX_PATH] = "";
    std::memcpy(buffer, shown.data(), shown.size());
    mapPath(buffer);
    // Ends the string even if the mapper filled all 260 bytes.
    buffer[MAX_PATH - 1] = 0;
    start = buffer;
  }
  // The dialog gets the mapped path as its start and changes it in place; when it is cancelled,
  // the control keeps the unmapped text.
  if (PromptFileName(this, start, true, "Alle Dateien (*.*)|*.*|", nullptr, 0x1004, nullptr, nullptr, nullptr))
    SetWindowString(start, GetDlgItem(kEmailPathId));
}

// ---- replace --------------------------------------------------------------

TReplaceMapPage::TReplaceMapPage(TPropertySheet* sheet, TReplaceData& entry, TModule* module)
    : TPropertyPage(sheet, "IDD_REPLACE", "Ersetzen-Einstellungen", module),
      Entry(entry),
      Text(new TEdit(this, kReplaceTextId, 0, module)) {
  RegisterSettingsPageTemplates();
}

TReplaceMapPage::~TReplaceMapPage() { delete Text; }

int TReplaceMapPage::SetActive() {
  SetWindowString(Entry.ReplaceText, *Text);
  return TPropertyPage::SetActive();
}

// The text goes back into the entry on leaving the page, so Apply has nothing left to copy.
bool TReplaceMapPage::KillActive() {
  GetWindowString(Entry.ReplaceText, *Text);
  TPropertyPage::KillActive();
  return true;
}

int TReplaceMapPage::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TReplaceMapPage::Help() { ShowSettingsHelp(HWindow, 4600); }
