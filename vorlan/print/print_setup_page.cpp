// TDruckDialog, the page "Seite einrichten", and its template IDD_DRUCKSEITE.
#include <mutex>

#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using Page = TDruckDialog;

// The show flags and their check boxes.
struct FlagControl {
  int id;
  // Member pointers let one loop load and another store all the flags: nonzero shows as checked,
  // and storing writes exactly 1 or 0.
  uint8_t TPrintData::*field;
};
// A row here gives a flag its check box object, its loading and its storing. The control itself
// comes from RegisterTemplate, which needs an item with the same id.
constexpr FlagControl kFlags[] = {
    {Page::kShowTitle1Id, &TPrintData::ShowTitle1},
    {Page::kShowTitle2Id, &TPrintData::ShowTitle2},
    {Page::kShowPageNumberId, &TPrintData::ShowPageNumber},
    {Page::kShowDateId, &TPrintData::ShowDate},
    {Page::kSeparatorLinesId, &TPrintData::SeparatorLines},
    {Page::kLandscapeId, &TPrintData::Landscape},
};

// The alignment groups: three radio buttons from the first id on.
struct AlignmentGroup {
  int firstId;
  // Holds the offset of the checked button from firstId: 0 left, 1 right, 2 centred. The three ids
  // must therefore be consecutive.
  int16_t TPrintData::*field;
};
constexpr AlignmentGroup kAlignments[] = {
    {Page::kTitle1LeftId, &TPrintData::Title1Align},
    {Page::kTitle2LeftId, &TPrintData::Title2Align},
    {Page::kPageNumberLeftId, &TPrintData::PageNumberAlign},
    {Page::kDateLeftId, &TPrintData::DateAlign},
};

struct MarginControl {
  int id;
  double TPrintData::*field;
};
// The order matters: RegisterTemplate pairs these rows by index with the labels Links, Rechts,
// Oben, Unten.
constexpr MarginControl kMargins[] = {
    {Page::kLeftMarginId, &TPrintData::LeftMargin},
    {Page::kRightMarginId, &TPrintData::RightMargin},
    {Page::kTopMarginId, &TPrintData::TopMargin},
    {Page::kBottomMarginId, &TPrintData::BottomMargin},
};

void RegisterTemplate() {
  // Every TDruckDialog constructor comes through here, but the template is built and registered
  // once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    DialogTemplate t;
    t.name = "IDD_DRUCKSEITE";
    t.caption = "Seite einrichten";
    t.cx = 350;
    t.cy = 306;
    t.style = WS_CHILD | DS_CONTROL;
    const DWORD group = BS_GROUPBOX | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    const DWORD edit = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP | WS_VISIBLE;
    // WS_GROUP on the first button alone makes the three a group of their own, so checking one
    // clears just its two neighbours. With WS_GROUP on each, they would no longer exclude one
    // another.
    const DWORD firstRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
    // Ids run first, first + 1, first + 2 in the order Links, Rechts, Zentriert, which fixes the
    // meaning of the stored alignment numbers. Swapping captions would change how existing layouts
    // are shown.
    auto radios = [&](int first, short y) {
      t.items.push_back({first, "BUTTON", "Links", firstRadio, 110, y, 50, 10});
      t.items.push_back({first + 1, "BUTTON", "Rechts", radio, 165, y, 50, 10});
      t.items.push_back({first + 2, "BUTTON", "Zentriert", radio, 220, y, 55, 10});
    };
    // All positions hang on y, the top of the group box. The first box covers 7 to 59 and the
    // second starts at 63, which leaves a gap of 4 dialog units.
    auto title = [&](const char* caption, short y, int editId, int fontId, int showId, int leftId) {
      t.items.push_back({-1, "BUTTON", caption, group, 7, y, 336, 52});
      t.items.push_back({-1, "STATIC", "Titel:", label, 14, static_cast<short>(y + 15), 30, 8});
      t.items.push_back({editId, "EDIT", "", edit, 46, static_cast<short>(y + 13), 220, 12});
      t.items.push_back({fontId, "BUTTON", "Schrift...", button, 272, static_cast<short>(y + 12), 64, 14});
      t.items.push_back({showId, "BUTTON", "Titel zeigen", check, 14, static_cast<short>(y + 33), 90, 10});
      radios(leftId, static_cast<short>(y + 33));
    };
    title("1. Seitentitel", 7, Page::kTitle1Id, Page::kTitle1FontId, Page::kShowTitle1Id, Page::kTitle1LeftId);
    title("2. Seitentitel", 63, Page::kTitle2Id, Page::kTitle2FontId, Page::kShowTitle2Id, Page::kTitle2LeftId);
    t.items.push_back({-1, "BUTTON", "Datum/Seitenzahl", group, 7, 119, 336, 58});
    t.items.push_back({Page::kShowPageNumberId, "BUTTON", "Seitenzahl zeigen", check, 14, 134, 90, 10});
    radios(Page::kPageNumberLeftId, 134);
    t.items.push_back({Page::kPageInfoFontId, "BUTTON", "Schrift...", button, 279, 131, 57, 14});
    t.items.push_back({Page::kShowDateId, "BUTTON", "Datum anzeigen", check, 14, 156, 90, 10});
    radios(Page::kDateLeftId, 156);
    // The umlaut is a single Windows-1252 byte. A hex escape runs on over following hex digits, so
    // it works here only because n is none; before a letter from a to f the literal would have to
    // be split.
    t.items.push_back({-1, "BUTTON", "Seitenr\xE4nder (mm, zwei Nachkommastellen)", group, 7, 181, 336, 38});
    const char* marginLabels[] = {"Links:", "Rechts:", "Oben:", "Unten:"};
    for (int i = 0; i < 4; ++i) {
      // The columns start at 14, 96, 178 and 260. The last edit field thus covers 290 to 330,
      // inside the box that ends at 343.
      auto x = static_cast<short>(14 + 82 * i);
      t.items.push_back({-1, "STATIC", marginLabels[i], label, x, 198, 28, 8});
      t.items.push_back({kMargins[i].id, "EDIT", "", edit, static_cast<short>(x + 30), 196, 40, 12});
    }
    t.items.push_back({-1, "BUTTON", "Sonstiges", group, 7, 223, 336, 44});
    t.items.push_back({Page::kSeparatorLinesId, "BUTTON", "Trennlinie f\xFCr Titel und Seitenzahl", check, 14, 236, 200, 10});
    t.items.push_back({Page::kLandscapeId, "BUTTON", "Querformat", check, 14, 250, 100, 10});
    RegisterDialogTemplate(nullptr, t);
  });
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TDruckDialog, TPropertyPage)
  EV_BN_CLICKED(TDruckDialog::kTitle1FontId, CmTitle1Font),
  EV_BN_CLICKED(TDruckDialog::kTitle2FontId, CmTitle2Font),
  EV_BN_CLICKED(TDruckDialog::kPageInfoFontId, CmPageInfoFont),
END_RESPONSE_TABLE;

// Keeps the layout pointer without taking ownership, so the layout must outlive the page. A null
// layout is allowed: the page then loads and stores nothing, and the font buttons do nothing.
TDruckDialog::TDruckDialog(TPropertySheet* sheet, TPrintData* layout, TModule* module)
    : TPropertyPage(sheet, "IDD_DRUCKSEITE", "Seite einrichten", module), Layout(layout) {
  RegisterTemplate();
  // These objects are only created here; loading and storing go through the control ids and window
  // handles.
  controls_.emplace_back(new TEdit(this, kTitle1Id, 0, module));
  controls_.emplace_back(new TEdit(this, kTitle2Id, 0, module));
  // Five characters, as OWL counts the terminating null.
  for (const MarginControl& margin : kMargins) controls_.emplace_back(new TEdit(this, margin.id, 6, module));
  for (const FlagControl& flag : kFlags) controls_.emplace_back(new TCheckBox(this, flag.id, module));
  for (const AlignmentGroup& group : kAlignments)
    for (int i = 0; i < 3; ++i) controls_.emplace_back(new TRadioButton(this, group.firstId + i, module));
}

TDruckDialog::~TDruckDialog() = default;

// Loads the controls afresh on each activation, so changes made to the layout while another page
// was in front show up here.
int TDruckDialog::SetActive() {
  if (Layout) {
    for (const MarginControl& margin : kMargins) {
      // A short-lived wrapper around the existing control's handle, because SetEditNumber takes a
      // TWindow.
      TWindow edit(GetDlgItem(margin.id));
      // The 2 has to match the one given to GetEditNumber in KillActive and the two decimals named
      // in the box caption.
      SetEditNumber(Layout->*margin.field, 2, &edit);
    }
    SetDlgItemTextA(HWindow, kTitle1Id, Layout->Title1.c_str());
    SetDlgItemTextA(HWindow, kTitle2Id, Layout->Title2.c_str());
    for (const FlagControl& flag : kFlags)
      CheckDlgButton(HWindow, flag.id, Layout->*flag.field ? BST_CHECKED : BST_UNCHECKED);
    // All three buttons are set explicitly, which also clears the previous choice. A stored value
    // outside 0 to 2 leaves the group with none checked.
    for (const AlignmentGroup& group : kAlignments)
      for (int i = 0; i < 3; ++i)
        CheckDlgButton(HWindow, group.firstId + i, Layout->*group.field == i ? BST_CHECKED : BST_UNCHECKED);
  }
  return TPropertyPage::SetActive();
}

// Copies the controls into the layout whenever the page loses activation, also on a mere change of
// tab. It returns true whatever the base class answers, so the page can be left with any input.
bool TDruckDialog::KillActive() {
  if (Layout) {
    for (const MarginControl& margin : kMargins) {
      TWindow edit(GetDlgItem(margin.id));
      Layout->*margin.field = static_cast<double>(GetEditNumber(2, &edit));
    }
    Layout->Title1 = TWindow(GetDlgItem(kTitle1Id)).GetWindowText();
    Layout->Title2 = TWindow(GetDlgItem(kTitle2Id)).GetWindowText();
    for (const FlagControl& flag : kFlags)
      Layout->*flag.field = IsDlgButtonChecked(HWindow, flag.id) == BST_CHECKED ? 1 : 0;
    // With no button checked the field keeps its old value, so an alignment that SetActive could
    // not show survives unchanged.
    for (const AlignmentGroup& group : kAlignments)
      for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(HWindow, group.firstId + i) == BST_CHECKED) Layout->*group.field = static_cast<int16_t>(i);
  }
  TPropertyPage::KillActive();
  return true;
}

// Stores nothing itself: Windows deactivates the current page before applying, so KillActive has
// already filled the layout. As Cancel cannot take that back, the sheet is told to offer closing
// instead.
int TDruckDialog::Apply() {
  CancelToClose();
  return TPropertyPage::Apply();
}

void TDruckDialog::Help() { ShowSettingsHelp(HWindow, 50); }

// Works on the layout's own font at once; fonts take no part in SetActive and KillActive.
void TDruckDialog::CmTitle1Font() {
  if (Layout) PickFont(this, Layout->Title1Font);
}

void TDruckDialog::CmTitle2Font() {
  if (Layout) PickFont(this, Layout->Title2Font);
}

void TDruckDialog::CmPageInfoFont() {
  if (Layout) PickFont(this, Layout->PageInfoFont);
}
