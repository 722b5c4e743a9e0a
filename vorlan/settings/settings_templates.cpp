// The templates of the settings sets' pages and the separator texts.
#include <mutex>

#include "platform/user/user.h"
#include "vorlan/settings/settings_pages.h"

namespace {

// Builds the six page templates in memory and registers them together with the separator texts.
// Each builder gets an empty page with the common font and style from Page, then fills its item
// list with id, window class, text, style, position and size. The style constants here keep the
// same kind of control alike on all pages. RegisterSettingsPageTemplates runs the builders once
// per process, and it has to run before a page is created from one of these names.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kLine = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE;
// ES_WANTRETURN makes Enter start a new line in the edit instead of pressing the dialog's default
// button.
constexpr DWORD kText = WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VISIBLE;
// CBS_SORT orders the entries by text, so a position in the list does not tell which entry was
// added first or what number it has.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;

DialogTemplate Page(const char* name, const char* caption, short cx, short cy) {
  DialogTemplate t;
  t.name = name;
  t.caption = caption;
  t.fontName = "MS Sans Serif";
  t.fontPointSize = 8;
  t.cx = cx;
  t.cy = cy;
  // WS_CHILD embeds the page in its sheet, and DS_CONTROL lets Tab and the mnemonics work across
  // the page and the sheet around it.
  t.style = kPage;
  return t;
}

DialogTemplate FieldMap() {
  DialogTemplate t = Page("IDD_DBFIELD_MAP", "Datenfelder", 345, 226);
  // LBS_NOTIFY is needed for the parent to hear of selection changes and double clicks.
  // LBS_NOINTEGRALHEIGHT keeps the exact height given instead of shrinking it to whole rows.
  const DWORD list = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VISIBLE;
  // Only the available list gets LBS_SORT. The active list must keep the order the user gives it
  // with the two move buttons, since that order is the result. Both columns end at the same
  // height: 18 + 201 = 219 on the left, 205 + 14 = 219 on the right.
  t.items = {
      {-1, "STATIC", "Verf\xFCgbare Felder:", kLabel, 7, 7, 140, 8},
      {kFieldMapAvailableId, "LISTBOX", "", list | LBS_SORT, 7, 18, 140, 201},
      {kFieldMapAddId, "BUTTON", "--->", kButton, 153, 40, 40, 14},
      {kFieldMapRemoveId, "BUTTON", "<---", kButton, 153, 60, 40, 14},
      {kFieldMapAllId, "BUTTON", "&Alle", kButton, 153, 90, 40, 14},
      {kFieldMapClearId, "BUTTON", "&Leeren", kButton, 153, 110, 40, 14},
      {-1, "STATIC", "Aktive Felder:", kLabel, 199, 7, 139, 8},
      {kFieldMapActiveId, "LISTBOX", "", list, 199, 18, 139, 181},
      {kFieldMapUpId, "BUTTON", "Nach &Oben", kButton, 199, 205, 66, 14},
      {kFieldMapDownId, "BUTTON", "Nach &Unten", kButton, 272, 205, 66, 14},
  };
  return t;
}

DialogTemplate Separators() {
  DialogTemplate t = Page("IDD_SEP1", "Separatoren", 155, 61);
  // The height of 80 of a drop-down list includes its opened part, so 31 + 80 = 111 may exceed the
  // page height of 61.
  t.items = {
      {-1, "STATIC", "Feldendezeichen:", kLabel, 7, 9, 62, 8},
      {kSeparatorFieldId, "COMBOBOX", "", kDropList, 72, 7, 76, 80},
      {-1, "STATIC", "Satzendezeichen:", kLabel, 7, 33, 62, 8},
      {kSeparatorRecordId, "COMBOBOX", "", kDropList, 72, 31, 76, 80},
  };
  return t;
}

DialogTemplate FileExport() {
  DialogTemplate t = Page("IDD_FILEEXPORT", "Bearbeiten", 240, 120);
  t.items = {{kFileExportEditId, "BUTTON", "Bearbeiten...", kButton, 80, 50, 80, 14}};
  return t;
}

DialogTemplate Email() {
  DialogTemplate t = Page("IDD_EMAIL", "Email-Einstellungen", 338, 215);
  // The path is a sunken static, so it is shown but cannot be typed into. The "..." button ends at
  // 311 + 20 = 331, flush with the edits at 7 + 324.
  t.items = {
      {-1, "STATIC", "Betreff:", kLabel, 7, 7, 100, 8},
      {kEmailSubjectId, "EDIT", "", kLine, 7, 17, 324, 12},
      {-1, "STATIC", "Nachricht:", kLabel, 7, 34, 100, 8},
      {kEmailMessageId, "EDIT", "", kText, 7, 44, 324, 100},
      {kEmailSpoolId, "BUTTON", "Emails in den Spooler stellen", kCheck, 7, 150, 200, 10},
      {kEmailAttachmentId, "BUTTON", "Dateianhang", kCheck, 7, 164, 100, 10},
      {kEmailChooseId, "BUTTON", "...", kButton, 311, 162, 20, 14},
      {kEmailTemplateId, "BUTTON", "Es handelt sich um eine Templatedatei", kCheck, 7, 180, 200, 10},
      {kEmailPathId, "STATIC", "", SS_LEFT | SS_SUNKEN | WS_VISIBLE, 7, 196, 324, 12},
  };
  return t;
}

DialogTemplate Replace() {
  DialogTemplate t = Page("IDD_REPLACE", "Ersetzen-Einstellungen", 339, 146);
  t.items = {
      {-1, "STATIC", "Geben Sie hier den Ersetzungstext ein:", kLabel, 7, 7, 250, 8},
      {kReplaceTextId, "EDIT", "", kText, 7, 18, 325, 121},
  };
  return t;
}

DialogTemplate Calc() {
  DialogTemplate t = Page("IDD_CALC", "Bearbeiten", 387, 324);
  // These edits lack WS_VISIBLE and WS_TABSTOP, so they are neither drawn nor reached with Tab;
  // their x of 400 also lies beyond the page width of 387.
  const DWORD hidden = WS_BORDER | ES_AUTOHSCROLL;
  // The four function group boxes sit in the row of the function picker, 3 units apart, for
  // example 220 + 36 + 3 = 259. The script edit adds WS_HSCROLL to the common text style so that
  // long lines can be scrolled sideways.
  t.items = {
      {-1, "STATIC", "Datenfelder:", kLabel, 7, 7, 150, 8},
      {kCalcFieldPickerId, "COMBOBOX", "", kDropList, 7, 17, 150, 120},
      {kCalcFieldInsertId, "BUTTON", "Einf\xFCgen", kButton, 162, 16, 50, 14},
      {-1, "STATIC", "Funktionen:", kLabel, 7, 34, 150, 8},
      {kCalcFunctionPickerId, "COMBOBOX", "", kDropList, 7, 44, 150, 120},
      {kCalcFunctionInsertId, "BUTTON", "Einf\xFCgen", kButton, 162, 43, 50, 14},
      {kCalcMathId, "BUTTON", "Math.", kCheck, 220, 46, 36, 10},
      {kCalcDatabaseId, "BUTTON", "DB", kCheck, 259, 46, 28, 10},
      {kCalcStringId, "BUTTON", "ZK", kCheck, 290, 46, 28, 10},
      {kCalcDateId, "BUTTON", "Datum", kCheck, 321, 46, 40, 10},
      {-1, "STATIC", "Vergleichsoperatoren:", kLabel, 7, 61, 150, 8},
      {kCalcComparisonPickerId, "COMBOBOX", "", kDropList, 7, 71, 150, 100},
      {kCalcComparisonInsertId, "BUTTON", "Einf\xFCgen", kButton, 162, 70, 50, 14},
      {-1, "STATIC", "Logische Operatoren, Abfragen, Schleifen:", kLabel, 7, 88, 200, 8},
      {kCalcLogicPickerId, "COMBOBOX", "", kDropList, 7, 98, 150, 100},
      {kCalcLogicInsertId, "BUTTON", "Einf\xFCgen", kButton, 162, 97, 50, 14},
      {-1, "STATIC", "Arithmetische-, Umwandlungs-, und Zuweisungsoperatoren, Konstanten, Deklarationen:", kLabel, 7,
       115, 373, 8},
      {kCalcArithmeticPickerId, "COMBOBOX", "", kDropList, 7, 125, 150, 120},
      {kCalcArithmeticInsertId, "BUTTON", "Einf\xFCgen", kButton, 162, 124, 50, 14},
      {-1, "STATIC", "Abfragezeichenkette:", kLabel, 7, 143, 150, 8},
      {kCalcScriptId, "EDIT", "", kText | WS_HSCROLL, 7, 153, 373, 130},
      {kCalcTestId, "BUTTON", "&Testen", kButton, 330, 288, 50, 14},
      {kCalcAllRecordsId, "BUTTON", "Berechnung auf alle Datens\xE4tze anwenden", kCheck, 7, 290, 200, 10},
      // Unused edits outside the visible area.
      {104, "EDIT", "", hidden, 400, 0, 10, 10},
      {107, "EDIT", "", hidden, 400, 12, 10, 10},
      {110, "EDIT", "", hidden, 400, 24, 10, 10},
      {114, "EDIT", "", hidden, 400, 36, 10, 10},
  };
  return t;
}

}  // namespace

void RegisterSettingsPageTemplates() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one has finished. If a registration throws, the
  // flag stays unset and the next call starts again.
  std::call_once(once, [] {
    for (const DialogTemplate& t : {FieldMap(), Separators(), FileExport(), Email(), Replace(), Calc()})
      RegisterDialogTemplate(nullptr, t);
    // The ids must stay consecutive, as the text of separator n is looked up at kSeparatorTextId +
    // n: 2303 is "Semikolon".
    static const StringResource kStrings[] = {
        {kSeparatorTextId + 0, "Zeilenumbruch"}, {kSeparatorTextId + 1, "Tabulator"},
        {kSeparatorTextId + 2, "Leerzeichen"},   {kSeparatorTextId + 3, "Semikolon"},
        {kSeparatorTextId + 4, "Komma"},         {kSeparatorTextId + 5, "Kein Trennzeichen"},
    };
    RegisterStringResources(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
  });
}
