// TTablePrintDialog, the page "Ausgabefelder", and its template IDD_TAB_PRINT.
#include <mutex>
#include <unordered_map>

#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

using Page = TTablePrintDialog;

// The layout's flag bits and their check boxes (116 shows the inverted bit).
struct FlagControl {
  // The dialog ID of the check box, by which Check and Checked reach it.
  int id;
  int32_t bit;
  // True when a ticked box stands for a clear bit.
  bool inverted;
};
// SetActive and KillActive both walk this table, so a box is read back by the same rule that
// showed it: the two sides are compared with inverted by !=. With NoPreviewPictures set, true !=
// true leaves the box empty; on leaving the page, the empty box gives false != true, and the bit
// is set again.
constexpr FlagControl kFlags[] = {
    {Page::kPicturesId, TPrintData::NoPreviewPictures, true},
    {Page::kFitWidthsId, TPrintData::FitWidths, false},
    {Page::kSingleLineId, TPrintData::SingleLine, false},
    {Page::kIgnoreTextOnId, TPrintData::IgnoreTextOn, false},
};

// The check boxes of a column.
struct ColumnCheck {
  int id;
  // A pointer to member, so that one loop in Refresh can show the fields of whichever column is
  // selected.
  uint8_t TPrintItem::*field;
};
// Refresh alone reads this table. The way back is a separate click handler for each box, so a new
// entry also needs its handler and a line in the response table.
constexpr ColumnCheck kColumnChecks[] = {
    {Page::kAutoWidthId, &TPrintItem::AutoWidth}, {Page::kAutoHeightId, &TPrintItem::AutoHeight},
    {Page::kMaxWidthId, &TPrintItem::MaxWidth},   {Page::kMaxHeightId, &TPrintItem::MaxHeight},
    {Page::kSumId, &TPrintItem::Sum},             {Page::kSubtotalsId, &TPrintItem::Subtotals},
    {Page::kCenterTitleId, &TPrintItem::CenterTitle},
};

// The text is what the combo box shows; the code goes into the entry's item data and from there
// into TPrintItem::Alignment.
struct AlignmentEntry {
  const char* text;
  int16_t code;
};
// The position in the list is not the code: "Rechts" is entry 3 but code 1. Code must therefore go
// through the item data and not through the selection index. "Standard" stands first because
// SetupWindow preselects entry 0.
constexpr AlignmentEntry kAlignments[] = {{"Standard", 255}, {"Links", 0}, {"Zentriert", 2}, {"Rechts", 1}};

// Builds the page's dialog template in code. The constructor calls it after the base class has
// been given the template's name, so the registration has to be done before the window is created.
void RegisterTemplate() {
  static std::once_flag once;
  // Further pages skip the block; a second thread arriving meanwhile waits until the first has
  // finished registering.
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_TAB_PRINT";
    t.caption = "Ausgabefelder";
    t.cx = 350;
    t.cy = 306;
    t.style = WS_CHILD | DS_CONTROL;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // An automatic check box toggles itself before it reports the click, so the handlers read the
    // new state with Checked and need not flip anything.
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    // LBS_NOTIFY is what makes the lists send the selection changes handled in the response table.
    // LBS_SORT is added for the available fields only: in the column list the order is data, and
    // sorting would destroy it.
    const DWORD list = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VISIBLE;
    // The order of the entries is also the tab order. Labels carry -1 because no code addresses
    // them. One literal is split after \xFC because the following "be" would otherwise be read as
    // further hex digits of the escape.
    t.items = {
        {-1, "STATIC", "Verf\xFCgbare Datenfelder:", label, 7, 7, 110, 8},
        {Page::kAvailableId, "LISTBOX", "", list | LBS_SORT, 7, 17, 110, 100},
        {Page::kAddId, "BUTTON", "-->", button, 122, 30, 40, 14},
        {Page::kRemoveId, "BUTTON", "<--", button, 122, 48, 40, 14},
        {Page::kAllId, "BUTTON", "Alle", button, 122, 66, 40, 14},
        {Page::kClearId, "BUTTON", "Leeren", button, 122, 84, 40, 14},
        {-1, "STATIC", "Darzustellende Datenfelder:", label, 167, 7, 120, 8},
        {Page::kColumnsId, "LISTBOX", "", list, 167, 17, 120, 100},
        {Page::kUpId, "BUTTON", "Nach oben", button, 292, 30, 51, 14},
        {Page::kDownId, "BUTTON", "Nach unten", button, 292, 48, 51, 14},
        {Page::kColumnGroupId, "BUTTON", "Datenfeldspezifische Einstellungen", group, 7, 121, 336, 76},
        {-1, "STATIC", "Spaltentitel:", label, 14, 134, 88, 8},
        {Page::kTitleId, "EDIT", "", edit, 104, 132, 96, 12},
        {Page::kCenterTitleId, "BUTTON", "zentriert darstellen", check, 208, 133, 100, 10},
        {-1, "STATIC", "Spaltentitel\xFC" "berschrift:", label, 14, 149, 88, 8},
        {Page::kHeadingId, "EDIT", "", edit, 104, 147, 96, 12},
        {-1, "STATIC", "Ausrichtung:", label, 208, 149, 46, 8},
        {Page::kAlignmentId, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 256, 147, 80, 60},
        {-1, "STATIC", "Breite (mm):", label, 14, 165, 88, 8},
        {Page::kWidthId, "EDIT", "", edit, 104, 163, 40, 12},
        {Page::kAutoWidthId, "BUTTON", "automatisch", check, 150, 164, 56, 10},
        {Page::kMaxWidthId, "BUTTON", "Maximale", check, 208, 164, 50, 10},
        {Page::kSumId, "BUTTON", "Summe berechnen", check, 262, 164, 78, 10},
        {-1, "STATIC", "H\xF6he (mm):", label, 14, 181, 88, 8},
        {Page::kHeightId, "EDIT", "", edit, 104, 179, 40, 12},
        {Page::kAutoHeightId, "BUTTON", "automatisch", check, 150, 180, 56, 10},
        {Page::kMaxHeightId, "BUTTON", "Maximale", check, 208, 180, 50, 10},
        {Page::kSubtotalsId, "BUTTON", "Zwischenwerte", check, 262, 180, 78, 10},
        {Page::kGeneralGroupId, "BUTTON", "Allgemeine Einstellungen", group, 7, 201, 336, 98},
        {Page::kTitleFontId, "BUTTON", "Titelschrift...", button, 14, 213, 64, 14},
        {Page::kFieldFontId, "BUTTON", "Feldschrift...", button, 82, 213, 64, 14},
        {Page::kLineColorId, "BUTTON", "Linienfarbe...", button, 150, 213, 64, 14},
        {-1, "STATIC", "Liniendicke (mm):", label, 14, 234, 66, 8},
        {Page::kLineWidthId, "EDIT", "", edit, 82, 232, 40, 12},
        {-1, "STATIC", "Freiraum (mm):", label, 132, 234, 56, 8},
        {Page::kCellSpaceId, "EDIT", "", edit, 190, 232, 40, 12},
        {Page::kPicturesId, "BUTTON", "Anzeige v. Bildern in der Druckvoransicht", check, 14, 250, 164, 10},
        {Page::kFitWidthsId, "BUTTON", "Feldbreiten an Seitenbreite anpassen", check, 182, 250, 156, 10},
        {Page::kSingleLineId, "BUTTON", "Immer einzeilige Ausgabe", check, 14, 265, 164, 10},
        {Page::kSortId, "BUTTON", "Ausgabe sortieren", check, 182, 265, 84, 10},
        {Page::kChooseSortId, "BUTTON", "Einstellen...", button, 272, 263, 64, 14},
        {Page::kIgnoreTextOnId, "BUTTON", "folgenden Text ignorieren", check, 14, 282, 104, 10},
        {Page::kIgnoreTextId, "EDIT", "", edit, 120, 281, 150, 12},
    };
    RegisterDialogTemplate(nullptr, t);
  });
}

// A column for a field: the defaults, its name and its caption (the name
// when the caption is empty).
std::unique_ptr<TPrintItem> NewColumn(const std::string& name, const TDBFieldInfo* field) {
  // A null field still gives a usable column: FieldName is set, and Title keeps the default of
  // TPrintItem.
  auto column = std::make_unique<TPrintItem>();
  column->FieldName = name;
  if (field) column->Title = field->caption.empty() ? field->name : field->caption;
  return column;
}

// Accepts null, so callers can pass the result of GetField unchecked. The first layout made in
// SetupWindow and the list filled in SetActive share this test and thus offer the same fields.
bool Offered(const TDBFieldInfo* field) { return field && !IsFieldExcluded(*field); }

}  // namespace

// Edits also report changes that the page itself writes, which is why their handlers test
// Updating. Line width, cell space, the ignored text, the flag boxes and the sort box have no
// entry here; KillActive reads them when the page is left.
DEFINE_RESPONSE_TABLE1(TTablePrintDialog, TPropertyPage)
  EV_BN_CLICKED(TTablePrintDialog::kAddId, AddColumn),
  EV_BN_CLICKED(TTablePrintDialog::kAllId, AddAllColumns),
  EV_BN_CLICKED(TTablePrintDialog::kRemoveId, RemoveColumn),
  EV_BN_CLICKED(TTablePrintDialog::kClearId, RemoveAllColumns),
  EV_BN_CLICKED(TTablePrintDialog::kUpId, CmUp),
  EV_BN_CLICKED(TTablePrintDialog::kDownId, CmDown),
  EV_LBN_SELCHANGE(TTablePrintDialog::kColumnsId, ListSelectionChanged),
  EV_LBN_SELCHANGE(TTablePrintDialog::kAvailableId, ListSelectionChanged),
  EV_EN_CHANGE(TTablePrintDialog::kTitleId, TitleChanged),
  EV_EN_CHANGE(TTablePrintDialog::kHeadingId, HeadingChanged),
  EV_EN_CHANGE(TTablePrintDialog::kWidthId, WidthChanged),
  EV_EN_CHANGE(TTablePrintDialog::kHeightId, HeightChanged),
  EV_CBN_SELCHANGE(TTablePrintDialog::kAlignmentId, AlignmentChanged),
  EV_BN_CLICKED(TTablePrintDialog::kTitleFontId, CmTitleFont),
  EV_BN_CLICKED(TTablePrintDialog::kFieldFontId, CmFieldFont),
  EV_BN_CLICKED(TTablePrintDialog::kLineColorId, CmLineColor),
  EV_BN_CLICKED(TTablePrintDialog::kAutoWidthId, CmAutoWidth),
  EV_BN_CLICKED(TTablePrintDialog::kAutoHeightId, CmAutoHeight),
  EV_BN_CLICKED(TTablePrintDialog::kMaxWidthId, CmMaxWidth),
  EV_BN_CLICKED(TTablePrintDialog::kMaxHeightId, CmMaxHeight),
  EV_BN_CLICKED(TTablePrintDialog::kSumId, CmSum),
  EV_BN_CLICKED(TTablePrintDialog::kSubtotalsId, CmSubtotals),
  EV_BN_CLICKED(TTablePrintDialog::kCenterTitleId, CmCenterTitle),
  EV_BN_CLICKED(TTablePrintDialog::kChooseSortId, ChooseSortDefinition),
END_RESPONSE_TABLE;

// Database and editTarget may be null and are only pointed to. LayoutIndex stays -1 until
// SetupWindow has found or created the layout called layoutName.
TTablePrintDialog::TTablePrintDialog(TPropertySheet* sheet, TDBManager* database,
                                     const std::string& layoutName, TPrintData* editTarget,
                                     TModule* module)
    : TPropertyPage(sheet, "IDD_TAB_PRINT", "Ausgabefelder", module),
      Database(database),
      LayoutName(layoutName),
      LayoutIndex(-1),
      Updating(false),
      EditTarget(editTarget),
      Available(new TListBox(this, kAvailableId, module)),
      Columns(new TListBox(this, kColumnsId, module)),
      Alignment(new TComboBox(this, kAlignmentId, module)) {
  RegisterTemplate();
  // The control objects are collected in controls_, while the three members stay as plain pointers
  // for direct access. The edits below get no member, since the page reaches them by ID through
  // GetDlgItem.
  controls_.emplace_back(Available);
  controls_.emplace_back(Columns);
  controls_.emplace_back(Alignment);
  for (int id : {kTitleId, kHeadingId, kWidthId, kHeightId, kLineWidthId, kCellSpaceId, kIgnoreTextId})
    controls_.emplace_back(new TEdit(this, id, 0, module));
}

TTablePrintDialog::~TTablePrintDialog() = default;

// Uses the index found by the last SetupWindow or SetActive and does not search by name again. The
// result points at the list's own layout, so writing through it changes the stored settings at
// once. Null without a database, a list or a found layout.
TPrintData* TTablePrintDialog::StoredLayout() const {
  TPrintLayoutList* layouts = Database ? PrintLayoutsOf(*Database) : nullptr;
  return layouts && LayoutIndex >= 0 ? layouts->At(LayoutIndex) : nullptr;
}

// Each column entry carries the address of its TPrintItem as item data; owned_ holds the object
// itself. An index outside the list, such as the -1 of an empty selection, gives null, as does a
// list without a window.
TPrintItem* TTablePrintDialog::ColumnAt(int index) const {
  if (!Columns->HWindow || index < 0 || index >= Columns->GetCount()) return nullptr;
  return reinterpret_cast<TPrintItem*>(Columns->GetItemData(index));
}

TPrintItem* TTablePrintDialog::Selected() const { return ColumnAt(Columns->GetSelIndex()); }

// Ties a column object to the list entry at index. The entry must already exist. Growth of owned_
// moves only the unique_ptrs, so the addresses kept in the list stay valid.
TPrintItem* TTablePrintDialog::Attach(int index, std::unique_ptr<TPrintItem> column) {
  // Taken before the move, because column is empty afterwards.
  TPrintItem* raw = column.get();
  owned_.push_back(std::move(column));
  Columns->SetItemData(index, reinterpret_cast<LPARAM>(raw));
  return raw;
}

// Destroys one column object. Its list entry must be gone first, or the entry's item data would
// point to freed memory. An unknown pointer changes nothing.
void TTablePrintDialog::Release(TPrintItem* column) {
  for (auto it = owned_.begin(); it != owned_.end(); ++it)
    if (it->get() == column) {
      owned_.erase(it);
      // The erase has invalidated the iterator, so the loop must not go on.
      return;
    }
}

// The list is emptied before the objects are freed, so no entry is left with a dangling pointer.
void TTablePrintDialog::ClearColumns() {
  if (Columns->HWindow) Columns->ClearList();
  owned_.clear();
}

bool TTablePrintDialog::Checked(int id) const { return IsDlgButtonChecked(HWindow, id) == BST_CHECKED; }

void TTablePrintDialog::Check(int id, bool on) { CheckDlgButton(HWindow, id, on ? BST_CHECKED : BST_UNCHECKED); }

void TTablePrintDialog::Enable(int id, bool on) { EnableWindow(GetDlgItem(id), on ? TRUE : FALSE); }

// Finds the layout by name or creates it. The base call comes first because the controls used
// further down need their windows.
void TTablePrintDialog::SetupWindow() {
  TPropertyPage::SetupWindow();
  TPrintLayoutList* layouts = Database ? PrintLayoutsOf(*Database) : nullptr;
  if (layouts) {
    LayoutIndex = layouts->IndexOfName(LayoutName.c_str());
    // A name not yet in the list gets a new layout with a default column for each offered field,
    // in the order of the database.
    if (LayoutIndex < 0) {
      TPrintData layout;
      layout.Name = LayoutName;
      for (int i = 0; i < Database->GetFieldCount(); ++i) {
        const TDBFieldInfo* field = Database->GetField(i);
        if (Offered(field)) layout.Items.push_back(NewColumn(field->name, field));
      }
      layouts->Append(layout);
      // The index is looked up by name and not assumed to be the last one.
      LayoutIndex = layouts->IndexOfName(LayoutName.c_str());
    }
  }
  Alignment->ClearList();
  for (const AlignmentEntry& entry : kAlignments) {
    int index = Alignment->AddString(entry.text);
    // AlignmentChanged and the SelectItemByData call in Refresh work with this code, whatever the
    // position of the entry.
    Alignment->SetItemData(index, entry.code);
  }
  Alignment->SetSelIndex(0);
}

// Rebuilds the whole page from the stored layout on each activation. The columns are shown as
// private copies, so changes to them reach the layout only in KillActive.
int TTablePrintDialog::SetActive() {
  ClearColumns();
  Available->ClearList();
  if (Database)
    for (int i = 0; i < Database->GetFieldCount(); ++i)
      if (const TDBFieldInfo* field = Database->GetField(i); Offered(field)) Available->AddString(field->name.c_str());
  TPrintLayoutList* layouts = Database ? PrintLayoutsOf(*Database) : nullptr;
  // Searched anew, since the position in the list may have changed while another page was active.
  LayoutIndex = layouts ? layouts->IndexOfName(LayoutName.c_str()) : -1;
  if (const TPrintData* layout = StoredLayout()) {
    for (const auto& item : layout->Items) {
      // The column list is unsorted, so AddString appends and the columns keep the order of the
      // layout.
      int index = Columns->AddString(item->FieldName.c_str());
      Attach(index, std::make_unique<TPrintItem>(*item));
      // Searches the whole list, which -1 as start position means. A field used as a column leaves
      // the list of available ones: with fields A, B, C and a layout of B, A, the right list shows
      // B, A and the left one C. A column without a match there, for example of an excluded field,
      // is still shown.
      int offered = static_cast<int>(
          Available->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item->FieldName.c_str())));
      if (offered >= 0) Available->DeleteString(offered);
    }
    Columns->SetSelIndex(0);
    TWindow lineWidth(GetDlgItem(kLineWidthId));
    SetEditNumber(layout->LineWidth, 2, &lineWidth);
    TWindow cellSpace(GetDlgItem(kCellSpaceId));
    SetEditNumber(layout->CellSpace, 2, &cellSpace);
    for (const FlagControl& flag : kFlags) Check(flag.id, ((layout->Flags & flag.bit) != 0) != flag.inverted);
    SetDlgItemTextA(HWindow, kIgnoreTextId, layout->IgnoreText.c_str());
    // There is no separate flag for sorting: the box is ticked exactly when a sort name is stored.
    Check(kSortId, !layout->SortName.empty());
  }
  // Comes after the lists and boxes are filled, because Refresh derives the enabled states from
  // them.
  Refresh();
  return TPropertyPage::SetActive();
}

// Brings buttons, edits and check boxes in line with the two selections. It works in two passes:
// first the state that fits having no column, then, if one is selected, its values and the states
// that follow from them. Handlers that change a list or a selection end with it.
void TTablePrintDialog::Refresh() {
  const int selected = Columns->GetSelIndex();
  const int count = Columns->GetCount();
  const bool any = selected >= 0;
  Enable(kAllId, Available->GetCount() > 0);
  Enable(kAddId, Available->GetSelIndex() >= 0);
  Enable(kClearId, count > 0);
  Enable(kRemoveId, any);
  Enable(kUpId, selected > 0);
  // With three columns, selected 2 gives 2 < 2, so the last column cannot move down; selected 0
  // fails the test above and cannot move up.
  Enable(kDownId, any && selected < count - 1);
  for (int id : {kTitleId, kHeadingId, kAlignmentId, kAutoHeightId, kAutoWidthId, kCenterTitleId}) Enable(id, any);
  // At this point the boxes still show the previous column. These four lines settle the case
  // without a selection; for a selected column they are decided again below, once its own boxes
  // are set.
  Enable(kWidthId, any && !Checked(kAutoWidthId));
  Enable(kHeightId, any && !Checked(kAutoHeightId));
  Enable(kMaxWidthId, any && Checked(kAutoWidthId));
  Enable(kMaxHeightId, any && Checked(kAutoHeightId));
  // Off until the type of the column's field is known.
  Enable(kSumId, false);
  Enable(kSubtotalsId, false);
  // The page's own writes into the column edits are no user's changes.
  Updating = true;
  // Blanked even when no column follows, so that no text of a removed column stays visible.
  for (int id : {kTitleId, kHeadingId, kWidthId, kHeightId}) SetDlgItemTextA(HWindow, id, "");
  TPrintItem* column = ColumnAt(selected);
  if (!column) {
    Updating = false;
    return;
  }
  // A code missing from kAlignments shows an empty combo box. The column keeps that code, because
  // AlignmentChanged stores only a real entry.
  if (!SelectItemByData(Alignment, column->Alignment, nullptr)) Alignment->SetSelIndex(-1);
  SetDlgItemTextA(HWindow, kTitleId, column->Title.c_str());
  SetDlgItemTextA(HWindow, kHeadingId, column->Heading.c_str());
  TWindow width(GetDlgItem(kWidthId));
  SetEditNumber(column->Width, 2, &width);
  TWindow height(GetDlgItem(kHeightId));
  SetEditNumber(column->Height, 2, &height);
  // The flag can fall before the check boxes are set: setting them from code sends no click.
  Updating = false;
  for (const ColumnCheck& check : kColumnChecks) Check(check.id, column->*check.field != 0);
  // The width can be typed when it is not automatic or when the maximum is ticked as well.
  // Automatic 1 with maximum 0 locks the edit, automatic 1 with maximum 1 opens it.
  Enable(kWidthId, !Checked(kAutoWidthId) || Checked(kMaxWidthId));
  Enable(kHeightId, !Checked(kAutoHeightId) || Checked(kMaxHeightId));
  Enable(kMaxWidthId, Checked(kAutoWidthId));
  Enable(kMaxHeightId, Checked(kAutoHeightId));
  const TDBFieldInfo* field = Database ? Database->GetFieldByName(column->FieldName.c_str()) : nullptr;
  // A field the database does not know gets type -1, which matches none of the summable types.
  const int16_t type = field ? field->type.dataType : -1;
  const bool summable = type == kDataTypeNumber || type == kDataTypeYesNo || type == kDataTypeTime;
  Enable(kSumId, summable);
  // Subtotals depend on the sum, so their box needs both a summable type and a ticked sum.
  Enable(kSubtotalsId, summable && Checked(kSumId));
}

void TTablePrintDialog::AddColumn() {
  std::string text;
  if (MoveItemToList(Available, Columns, -1, 0, text)) {
    const TDBFieldInfo* field = Database ? Database->GetFieldByName(text.c_str()) : nullptr;
    // The selected column entry is taken as the new one, so this relies on MoveItemToList leaving
    // the moved entry selected.
    Attach(Columns->GetSelIndex(), NewColumn(text, field));
  }
  Refresh();
}

void TTablePrintDialog::AddAllColumns() {
  // The entries of list 124 are the fields' own names: one table for all.
  std::unordered_map<std::string, const TDBFieldInfo*> fields;
  // If two fields had the same name, emplace would keep the first.
  for (int i = 0; Database && i < Database->GetFieldCount(); ++i)
    if (const TDBFieldInfo* field = Database->GetField(i)) fields.emplace(field->name, field);
  // The same as moving the first entry of list 124 behind the selected
  // column until none is left, in one pass: list 124 is emptied at once
  // instead of entry by entry.
  std::vector<std::string> texts(static_cast<size_t>(Available->GetCount()));
  // The names must be copied out before the list is cleared below.
  for (size_t i = 0; i < texts.size(); ++i) GetListString(Available, static_cast<int>(i), texts[i]);
  if (!texts.empty()) {
    Available->ClearList();
    const int selected = Columns->GetSelIndex();
    // With columns X, Y, Z and X selected, first is 1; adding A and B gives X, A, B, Y, Z. Without
    // a selection the names go to the end.
    const int first = selected >= 0 ? selected + 1 : Columns->GetCount();
    int at = first;
    for (const std::string& text : texts) {
      auto found = fields.find(text);
      // Reached for a name that is not in the table, such as a column taken back whose field is
      // gone. A null field still yields a column with that name.
      const TDBFieldInfo* field = found != fields.end() ? found->second : Database->GetFieldByName(text.c_str());
      // The index returned is where the entry really stands, and Attach must use that one.
      at = Columns->InsertString(text.c_str(), at);
      Attach(at, NewColumn(text, field));
      ++at;
    }
    // Selects the last column added, as adding them one by one would.
    Columns->SetSelIndex(at - 1);
  }
  Refresh();
}

void TTablePrintDialog::RemoveColumn() {
  const int selected = Columns->GetSelIndex();
  // Fetched before the move, because the entry and its item data are gone afterwards. The settings
  // of the column go with it: adding the field again starts from the defaults of NewColumn.
  TPrintItem* column = ColumnAt(selected);
  if (!column) return;
  std::string text;
  if (MoveItemToList(Columns, Available, selected, 0, text)) Release(column);
  Refresh();
}

void TTablePrintDialog::RemoveAllColumns() {
  while (Columns->GetCount() > 0) {
    TPrintItem* column = ColumnAt(0);
    std::string text;
    // Without this exit a failed move would leave the count unchanged and the loop would not end.
    if (!MoveItemToList(Columns, Available, 0, 0, text)) break;
    Release(column);
  }
  Refresh();
}

// Only the list changes here; KillActive later takes the order of the columns from it. The item
// data has to travel with the text, since ColumnAt finds the column through it. The two positions
// returned are not needed.
void TTablePrintDialog::CmUp() {
  int from = 0, to = 0;
  MoveListItemUp(Columns, &from, &to);
  Refresh();
}

void TTablePrintDialog::CmDown() {
  int from = 0, to = 0;
  MoveListItemDown(Columns, &from, &to);
  Refresh();
}

void TTablePrintDialog::TitleChanged() {
  // Without the Updating test, the blanking of the edit in Refresh would arrive here and erase the
  // title of the newly selected column.
  if (TPrintItem* column = Selected(); column && !Updating)
    column->Title = TWindow(GetDlgItem(kTitleId)).GetWindowText();
}

void TTablePrintDialog::HeadingChanged() {
  if (TPrintItem* column = Selected(); column && !Updating)
    column->Heading = TWindow(GetDlgItem(kHeadingId)).GetWindowText();
}

void TTablePrintDialog::WidthChanged() {
  if (TPrintItem* column = Selected(); column && !Updating) {
    TWindow edit(GetDlgItem(kWidthId));
    column->Width = static_cast<double>(GetEditNumber(2, &edit));
  }
}

void TTablePrintDialog::HeightChanged() {
  if (TPrintItem* column = Selected(); column && !Updating) {
    TWindow edit(GetDlgItem(kHeightId));
    column->Height = static_cast<double>(GetEditNumber(2, &edit));
  }
}

// Needs no Updating test, because selecting an entry from code sends no CBN_SELCHANGE.
void TTablePrintDialog::AlignmentChanged() {
  TPrintItem* column = Selected();
  int entry = Alignment->GetSelIndex();
  if (column && entry >= 0) column->Alignment = static_cast<int16_t>(Alignment->GetItemData(entry));
}

// Font and colour picks are stored at once, in the database's layout and in
// the edit target, so that a sheet closed with Esc keeps them and the
// preview shows them.
void TTablePrintDialog::CmTitleFont() {
  TPrintData* layout = StoredLayout();
  // The pick works directly on the stored font. The target is touched only if PickFont reports
  // true; without a layout no dialog appears.
  if (layout && PickFont(this, layout->ColumnTitleFont) && EditTarget)
    EditTarget->ColumnTitleFont = layout->ColumnTitleFont;
}

void TTablePrintDialog::CmFieldFont() {
  TPrintData* layout = StoredLayout();
  if (layout && PickFont(this, layout->FieldFont) && EditTarget) EditTarget->FieldFont = layout->FieldFont;
}

void TTablePrintDialog::CmLineColor() {
  TPrintData* layout = StoredLayout();
  if (layout && PickColor(this, layout->LineColor) && EditTarget) EditTarget->LineColor = layout->LineColor;
}

// Only the column copy changes here. The width edit and the maximum box follow at once, without a
// full Refresh that would rewrite the edits.
void TTablePrintDialog::CmAutoWidth() {
  TPrintItem* column = Selected();
  if (!column) return;
  const bool automatic = Checked(kAutoWidthId);
  column->AutoWidth = automatic ? 1 : 0;
  if (!automatic) Check(kMaxWidthId, false);
  Enable(kWidthId, !automatic || Checked(kMaxWidthId));
  Enable(kMaxWidthId, automatic);
}

void TTablePrintDialog::CmAutoHeight() {
  TPrintItem* column = Selected();
  if (!column) return;
  const bool automatic = Checked(kAutoHeightId);
  column->AutoHeight = automatic ? 1 : 0;
  if (!automatic) Check(kMaxHeightId, false);
  Enable(kHeightId, !automatic || Checked(kMaxHeightId));
  Enable(kMaxHeightId, automatic);
}

void TTablePrintDialog::CmMaxWidth() {
  if (TPrintItem* column = Selected()) {
    column->MaxWidth = Checked(kMaxWidthId) ? 1 : 0;
    Enable(kWidthId, !Checked(kAutoWidthId) || Checked(kMaxWidthId));
  }
}

void TTablePrintDialog::CmMaxHeight() {
  if (TPrintItem* column = Selected()) {
    column->MaxHeight = Checked(kMaxHeightId) ? 1 : 0;
    Enable(kHeightId, !Checked(kAutoHeightId) || Checked(kMaxHeightId));
  }
}

void TTablePrintDialog::CmSum() {
  if (TPrintItem* column = Selected()) {
    column->Sum = Checked(kSumId) ? 1 : 0;
    // Repeats the dependency set up in Refresh. The type need not be tested again, because the sum
    // box is enabled only for summable fields.
    Enable(kSubtotalsId, Checked(kSumId));
  }
}

void TTablePrintDialog::CmSubtotals() {
  if (TPrintItem* column = Selected()) column->Subtotals = Checked(kSubtotalsId) ? 1 : 0;
}

void TTablePrintDialog::CmCenterTitle() {
  if (TPrintItem* column = Selected()) column->CenterTitle = Checked(kCenterTitleId) ? 1 : 0;
}

// Lets the sort sheet work on the layout's definition by making it the current one for the
// duration of the dialog.
void TTablePrintDialog::ChooseSortDefinition() {
  TPrintData* layout = StoredLayout();
  // A layout exists only with a database, so the pointer may be dereferenced here.
  TDBSettingsSets* sets = layout ? SettingsOf(*Database) : nullptr;
  const auto& sheet = SortDefinitionSheetHook();
  if (!sets || !sheet) return;
  // A copy, because the current name is changed in the next step and has to be restored at the
  // end.
  const std::string remembered = sets->ListAndSort.GetCurrentName();
  sets->ListAndSort.SetCurrentName(layout->SortName.c_str());
  if (sheet(this, *Database) == IDOK) {
    const std::string chosen = sets->ListAndSort.GetCurrentName();
    if (EditTarget) EditTarget->SortName = chosen;
    layout->SortName = chosen;
  }
  // Runs after OK and after cancelling, so the list view's own choice survives the dialog.
  sets->ListAndSort.SetCurrentName(remembered.c_str());
}

// Stores the page in the database's layout and in the edit target. If the layout is no longer
// found nothing is stored, but the page can still be left.
bool TTablePrintDialog::KillActive() {
  TPrintLayoutList* layouts = Database ? PrintLayoutsOf(*Database) : nullptr;
  const int index = layouts ? layouts->IndexOfName(LayoutName.c_str()) : -1;
  if (index >= 0) {
    TPrintData* stored = layouts->At(index);
    TPrintData scratch;
    // Without an edit target the second round writes into a throwaway layout, which spares null
    // tests in the loop.
    TPrintData* target = EditTarget ? EditTarget : &scratch;
    TWindow lineWidth(GetDlgItem(kLineWidthId));
    TWindow cellSpace(GetDlgItem(kCellSpaceId));
    const std::string ignoreText = TWindow(GetDlgItem(kIgnoreTextId)).GetWindowText();
    for (TPrintData* layout : {stored, target}) {
      // Emptied first, or each leaving of the page would append the columns once more. Each layout
      // then gets copies of its own, independent of the page's objects.
      layout->Items.clear();
      for (int i = 0; i < Columns->GetCount(); ++i)
        if (const TPrintItem* column = ColumnAt(i)) layout->Items.push_back(std::make_unique<TPrintItem>(*column));
      layout->LineWidth = static_cast<double>(GetEditNumber(2, &lineWidth));
      layout->CellSpace = static_cast<double>(GetEditNumber(2, &cellSpace));
      for (const FlagControl& flag : kFlags) {
        // Only the bits listed in kFlags are touched; other bits of Flags keep their value.
        if (Checked(flag.id) != flag.inverted) layout->Flags |= flag.bit;
        else layout->Flags &= ~flag.bit;
      }
      layout->PrintType = kPrintTypeTable;
      layout->IgnoreText = ignoreText;
      // An empty box drops the sort name. A ticked one leaves it as it is, since names come from
      // ChooseSortDefinition.
      if (!Checked(kSortId)) layout->SortName.clear();
    }
    // Fonts and colour have no control to read from; the stored layout holds the latest picks.
    target->ColumnTitleFont = stored->ColumnTitleFont;
    target->FieldFont = stored->FieldFont;
    target->LineColor = stored->LineColor;
  }
  TPropertyPage::KillActive();
  return true;
}

void TTablePrintDialog::Help() { ShowSettingsHelp(HWindow, 3600); }
