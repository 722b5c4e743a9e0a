// The print settings pages and the sheets that run them: "Seite einrichten"
// (TDruckDialog), "Ausgabefelder" (TTablePrintDialog), the list of a
// database's print layouts with .prn import and export
// (TConfigurePrintoutDialog), the preview's settings sheet and the print
// layout dialog. Pages edit their layouts in place; font and colour picks
// are stored at once, everything else when a page is left or OK closes the
// sheet. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/owl/property_sheet.h"
#include "vorlan/print/print_layout.h"

class TDBManager;

// The page set-up page on one layout (not owned).
class TDruckDialog : public TPropertyPage {
 public:
  enum {
    kTitle1Id = 100, kTitle1FontId = 101, kShowTitle1Id = 102, kTitle1LeftId = 103,
    kPageInfoFontId = 106, kShowPageNumberId = 107, kPageNumberLeftId = 108,
    kLeftMarginId = 111, kRightMarginId = 112, kTopMarginId = 113, kBottomMarginId = 114,
    kShowDateId = 115, kDateLeftId = 116, kSeparatorLinesId = 119, kTitle2Id = 120,
    kTitle2FontId = 121, kShowTitle2Id = 122, kTitle2LeftId = 123, kLandscapeId = 126,
  };
  // Each alignment group's buttons are first, first + 1, first + 2 for the
  // codes left (0), right (1) and centred (2).

  TDruckDialog(TPropertySheet* sheet, TPrintData* layout, TModule* module = nullptr);
  ~TDruckDialog() override;

  // Loads the controls from the layout.
  int SetActive() override;
  // Stores the controls into the layout; the page may always be left.
  bool KillActive() override;
  int Apply() override;
  void Help() override;

  void CmTitle1Font();
  void CmTitle2Font();
  void CmPageInfoFont();

  TPrintData* Layout;

 private:
  std::vector<std::unique_ptr<TControl>> controls_;
  DECLARE_RESPONSE_TABLE(TDruckDialog);
};

// The table print settings page: the columns and table settings of the
// layout named LayoutName in the database's list, and of the edit target
// when there is one (the preview's copy). List 129's entries carry their
// columns (TPrintItem*), owned by the page.
class TTablePrintDialog : public TPropertyPage {
 public:
  enum {
    kUpId = 101, kDownId = 102, kTitleId = 103, kAlignmentId = 104, kWidthId = 105,
    kAutoHeightId = 106, kAutoWidthId = 107, kHeightId = 108, kColumnGroupId = 109,
    kGeneralGroupId = 110, kTitleFontId = 111, kFieldFontId = 112, kLineWidthId = 113,
    kCellSpaceId = 114, kLineColorId = 115, kPicturesId = 116, kSumId = 117, kSubtotalsId = 118,
    kFitWidthsId = 119, kHeadingId = 120, kMaxHeightId = 121, kMaxWidthId = 122,
    kSingleLineId = 123, kAvailableId = 124, kAllId = 125, kAddId = 126, kRemoveId = 127,
    kClearId = 128, kColumnsId = 129, kIgnoreTextOnId = 130, kIgnoreTextId = 131,
    kSortId = 132, kChooseSortId = 133, kCenterTitleId = 134,
  };

  TTablePrintDialog(TPropertySheet* sheet, TDBManager* database, const std::string& layoutName,
                    TPrintData* editTarget, TModule* module = nullptr);
  ~TTablePrintDialog() override;

  // Finds the layout, appending a default one with every offered field
  // when the database has none of that name; fills the alignment box.
  void SetupWindow() override;
  // Fills both lists and the table settings from the database's layout.
  int SetActive() override;
  // Stores columns and table settings into the database's layout and the
  // edit target; nothing when the layout is gone. Always lets go.
  bool KillActive() override;
  void Help() override;

  void AddColumn();
  void AddAllColumns();
  void RemoveColumn();
  void RemoveAllColumns();
  // Enables the controls for the selection and shows the selected column.
  void Refresh();
  // "Einstellen...": the sort definition sheet over the database's list
  // and sort definitions (the settings module's hook; nothing without one).
  void ChooseSortDefinition();

  // Handlers.
  void CmUp();
  void CmDown();
  void ListSelectionChanged() { Refresh(); }
  void TitleChanged();
  void HeadingChanged();
  void WidthChanged();
  void HeightChanged();
  void AlignmentChanged();
  void CmTitleFont();
  void CmFieldFont();
  void CmLineColor();
  void CmAutoWidth();
  void CmAutoHeight();
  void CmMaxWidth();
  void CmMaxHeight();
  void CmSum();
  void CmSubtotals();
  void CmCenterTitle();

  // The column of list 129's entry, null outside.
  TPrintItem* ColumnAt(int index) const;

  TDBManager* Database;
  std::string LayoutName;
  int LayoutIndex;
  bool Updating;
  TPrintData* EditTarget;
  TListBox* Available;
  TListBox* Columns;
  TComboBox* Alignment;

 private:
  TPrintItem* Selected() const;
  TPrintData* StoredLayout() const;
  TPrintItem* Attach(int index, std::unique_ptr<TPrintItem> column);
  void Release(TPrintItem* column);
  void ClearColumns();
  bool Checked(int id) const;
  void Check(int id, bool on);
  void Enable(int id, bool on);

  std::vector<std::unique_ptr<TControl>> controls_;
  std::vector<std::unique_ptr<TPrintItem>> owned_;
  DECLARE_RESPONSE_TABLE(TTablePrintDialog);
};

// The first page of the print layout dialog: the database's layouts by
// name, with New, Copy, Rename, Delete, Import and Export (.prn). The
// selected layout becomes the database's current one and gets the pages
// "Ausgabefelder" and "Seite einrichten" behind this one. Every change is
// made at once in the database's list.
class TConfigurePrintoutDialog : public TPropertyPage {
 public:
  TConfigurePrintoutDialog(TPropertySheet* sheet, TDBManager* database, int printType,
                           TModule* module = nullptr);
  ~TConfigurePrintoutDialog() override;

  void SetupWindow() override;
  // Stores the description into the layout shown; always lets go.
  bool KillActive() override;
  int Apply() override;
  void Help() override;

  void Select();
  void New();
  void Copy();
  void Delete();
  void Rename();
  void Import();
  void Export();

  TDBManager* Database;
  int PrintType;
  // The name of the layout whose description the page shows; empty for none.
  const std::string& RememberedName() const { return remembered_; }

 private:
  TPrintLayoutList* Layouts() const;
  // The page of each of the selected layout's pages goes (before the
  // layout they edit may go).
  void StoreDescription();
  void Message(const char* german, const char* english, UINT type) const;
  bool German() const;

  TEdit* NameEdit;
  TListBox* List;
  TEdit* DescriptionEdit;
  std::string remembered_;
  DECLARE_RESPONSE_TABLE(TConfigurePrintoutDialog);
};

// "Druckeinstellungen: Tabellarischer Ausdruck" for kind 2 (print layouts)
// over the active window as the library's main window: the list page and
// the pages of the selected layout, Cancel hidden. Returns the sheet's
// result; for any other kind kind - 2 at once.
int ConfigurePrintLayouts(TDBManager* database, int kind);

// The preview's "Druckeinstellungen" over parent: "Ausgabefelder" on the
// database's layout named layoutName, editing layout too, then "Seite
// einrichten" on layout, and the host's extraPage (taken over; may be
// null) third, which the sheet then opens on. No Apply button, a Help
// button, Cancel hidden. Returns the sheet's result (IDOK, IDCANCEL, -1).
int RunPrintSettingsSheet(TWindow* parent, TDBManager* database, const std::string& layoutName,
                          TPrintData* layout, HPROPSHEETPAGE extraPage);
