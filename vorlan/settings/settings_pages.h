// The settings dialogs of the six settings kinds and the sort definitions:
// TConfigureBaseConfigDialog, the list page of a container's sets with New,
// Copy, Delete, Rename and settings files, and the pages of one set
// (fields, separators, export definition, e-mail, replace, calculation),
// which the containers' CreatePage builds. Every page edits the database's
// sets in place. Messages are boxes of the page titled with the
// application caption, German or English after the system language. UI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/property_sheet.h"
#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/config_sets.h"
#include "vorlan/settings/list_page_template.h"

class TDBManager;

// Control ids of the templates.
enum : int {
  kFieldMapAvailableId = 100,
  kFieldMapActiveId = 101,
  kFieldMapRemoveId = 102,
  kFieldMapAddId = 103,
  kFieldMapUpId = 104,
  kFieldMapDownId = 105,
  kFieldMapAllId = 106,
  kFieldMapClearId = 107,

  kSeparatorFieldId = 100,
  kSeparatorRecordId = 101,

  kFileExportEditId = 100,

  kEmailSubjectId = 100,
  kEmailMessageId = 101,
  kEmailSpoolId = 102,
  kEmailAttachmentId = 103,
  kEmailTemplateId = 104,
  kEmailPathId = 105,
  kEmailChooseId = 106,

  kReplaceTextId = 100,

  kCalcFieldPickerId = 100,
  kCalcFieldInsertId = 101,
  kCalcFunctionPickerId = 102,
  kCalcFunctionInsertId = 103,
  kCalcComparisonPickerId = 105,
  kCalcComparisonInsertId = 106,
  kCalcLogicPickerId = 108,
  kCalcLogicInsertId = 109,
  kCalcArithmeticPickerId = 112,
  kCalcArithmeticInsertId = 113,
  kCalcScriptId = 115,
  kCalcTestId = 116,
  kCalcMathId = 117,
  kCalcDatabaseId = 118,
  kCalcDateId = 119,
  kCalcStringId = 120,
  kCalcAllRecordsId = 122,
};

// String-table ids of the six separator texts ("Zeilenumbruch" ... "Kein
// Trennzeichen"), separator n at 2300 + n.
constexpr unsigned kSeparatorTextId = 2300;

// Services the pages take from the exported interface, which installs them
// at load. Until then: no export (false) and no path mapping.
struct TSettingsPageHooks {
  // Runs the export wizard of the exchange library on the definition file
  // (VORLAN_Export with no document, the host's path mapper, these flags,
  // all records); true when it reports success.
  std::function<bool(TDBManager& database, const char* definitionPath, int flags)> exportDefinition;
  // Lets the host's path mapper rewrite path (a 260-byte buffer, NUL
  // terminated) in place; nothing when the host set none.
  std::function<void(char* path)> mapPath;
};
TSettingsPageHooks& SettingsPageHooks();

// Registers the pages' templates and the separator strings once;
// thread-safe. The pages do it themselves.
void RegisterSettingsPageTemplates();

// Makes "Einstellen..." of the table print page open the sort
// definition sheet (RunSortDefinitionSheet).
void InstallSettingsPageHooks();

// "Sortierung festlegen" over parent: the list page on the database's sort
// definitions (selector 1), Cancel shown. The sheet's result (IDOK after OK).
int RunSortDefinitionSheet(TWindow* parent, TDBManager& database);

class TConfigureBaseConfigDialog : public TPropertyPage {
 public:
  // The first page of sheet over container, whose Selector becomes selector.
  TConfigureBaseConfigDialog(TPropertySheet* sheet, TDBManager* database, TBaseConfigClass* container,
                             int selector, TModule* module = nullptr);
  ~TConfigureBaseConfigDialog() override;

  void SetupWindow() override;
  // Stores the description into the current set; always lets go.
  bool KillActive() override;
  int Apply() override;
  void Help() override;

  void ShowSelection();
  void New();
  void Copy();
  void Delete();
  void Rename();
  void Import();
  void Export();

  TDBManager* Database;
  TBaseConfigClass* Container;

 private:
  // Fills the list from the container and selects the current set, as at
  // set-up and after an import.
  void FillList();
  void StoreDescription();
  // A set of that name is visible.
  bool Taken(const std::string& name) const;
  void Message(const char* german, const char* english, UINT type) const;
  bool German() const;

  TEdit* NameEdit;
  TListBox* List;
  TEdit* DescriptionEdit;
  bool Filling = false;
  DECLARE_RESPONSE_TABLE(TConfigureBaseConfigDialog);
};

// "Datenfelder": the database's offered fields (neither excluded, row
// numbers nor running totals) in two lists; the active list, in its order,
// is written into the field list when the page is left.
class TDBFieldMapPage : public TPropertyPage {
 public:
  TDBFieldMapPage(TPropertySheet* sheet, TDBManager* database, TUSStrings& fields, TModule* module = nullptr);
  ~TDBFieldMapPage() override;

  int SetActive() override;
  bool KillActive() override;
  int Apply() override;

  void AddField();
  void RemoveField();
  void MoveUp();
  void MoveDown();
  void AddAll();
  void ClearAll();
  void SelectionChanged();
  void UpdateButtons();

 private:
  // Empties both lists and puts every offered field into the active list
  // (all) or the available one.
  void FillOffered(bool active);
  bool IsOffered(int index) const;

  TDBManager* Database;
  TUSStrings& Fields;
  TListBox* Available;
  TListBox* Active;
  DECLARE_RESPONSE_TABLE(TDBFieldMapPage);
};

// "Separatoren": the field and record separators of a clipboard set, as
// the six separator texts in two sorted drop-down lists.
class TSeparatorConf1MapPage : public TPropertyPage {
 public:
  TSeparatorConf1MapPage(TPropertySheet* sheet, uint8_t& recordSeparator, uint8_t& fieldSeparator,
                         TModule* module = nullptr);
  ~TSeparatorConf1MapPage() override;

  void SetupWindow() override;
  int SetActive() override;
  bool KillActive() override;
  int Apply() override;
  void Help() override;

 private:
  uint8_t& RecordSeparator;
  uint8_t& FieldSeparator;
  TComboBox* FieldList;
  TComboBox* RecordList;
};

// "Bearbeiten": the export definition of a file-export set, edited in the
// exchange library's export wizard on a private temporary copy.
class TFileExportMapPage : public TPropertyPage {
 public:
  TFileExportMapPage(TPropertySheet* sheet, TDBManager* database, TFileExpData& entry, TModule* module = nullptr);

  int Apply() override;
  void Help() override;
  // "Bearbeiten...".
  void EditDefinition();

 private:
  TFileExpData& Entry;
  TDBManager* Database;
  DECLARE_RESPONSE_TABLE(TFileExportMapPage);
};

// "Email-Einstellungen": subject, message, attachment and flags.
class TEmailMapPage : public TPropertyPage {
 public:
  TEmailMapPage(TPropertySheet* sheet, TEmailData& entry, TModule* module = nullptr);
  ~TEmailMapPage() override;

  void SetupWindow() override;
  int SetActive() override;
  bool KillActive() override;
  int Apply() override;
  void Help() override;
  // "...": the attachment through the open dialog.
  void ChooseAttachment();

 private:
  TEmailData& Entry;
  std::vector<std::unique_ptr<TControl>> controls_;
  DECLARE_RESPONSE_TABLE(TEmailMapPage);
};

// "Ersetzen-Einstellungen": the replacement text.
class TReplaceMapPage : public TPropertyPage {
 public:
  TReplaceMapPage(TPropertySheet* sheet, TReplaceData& entry, TModule* module = nullptr);
  ~TReplaceMapPage() override;

  int SetActive() override;
  bool KillActive() override;
  int Apply() override;
  void Help() override;

 private:
  TReplaceData& Entry;
  TEdit* Text;
};

// An edit that takes Tab as text: its window is subclassed to answer
// WM_GETDLGCODE with DLGC_WANTALLKEYS alone.
class TTabEdit : public TEdit {
 public:
  TTabEdit(TWindow* parent, int resourceId, TModule* module = nullptr) : TEdit(parent, resourceId, 0, module) {}
  ~TTabEdit() override;
  void SetupWindow() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC previous_ = nullptr;
};

// Items of the operator and function pickers: the low byte the category
// ('a' function, 'b' comparison, 'c' logic and flow, 'd' arithmetic), byte
// 1 a function's argument places (255 square brackets), the high 16 bits
// the item's number.
constexpr LPARAM MakePickerCode(char category, int places, int number) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint8_t>(category)) |
                             (static_cast<uint32_t>(places & 0xFF) << 8) |
                             (static_cast<uint32_t>(number & 0xFFFF) << 16));
}

// "Bearbeiten": the script of a calculation set with the pickers, the
// function groups (kept in "vorlan.ini" beside the program) and "&Testen".
class TCalcMapPage : public TPropertyPage {
 public:
  TCalcMapPage(TPropertySheet* sheet, TCalcData& entry, TDBManager* database, TModule* module = nullptr);
  ~TCalcMapPage() override;

  void SetupWindow() override;
  int SetActive() override;
  bool KillActive() override;
  int Apply() override;
  void Help() override;

  void InsertField();
  void InsertFunction();
  void InsertComparison();
  void InsertLogic();
  void InsertArithmetic();
  void FillFunctions();
  void Test();

  // The text the picker item inserts; closingFollows leaves out a
  // function's ";".
  static std::string InsertText(const std::string& itemText, LPARAM code, bool closingFollows);
  // The options file "vorlan.ini" in the program's folder.
  static std::string OptionsFile();

 private:
  void Insert(TComboBox* picker, bool fieldPicker);

  TCalcData& Entry;
  TDBManager* Database;
  HFONT EditorFont = nullptr;
  TComboBox* FieldPicker;
  TComboBox* FunctionPicker;
  TComboBox* ComparisonPicker;
  TComboBox* LogicPicker;
  TComboBox* ArithmeticPicker;
  TTabEdit* Script;
  std::vector<std::unique_ptr<TControl>> controls_;
  DECLARE_RESPONSE_TABLE(TCalcMapPage);
};

