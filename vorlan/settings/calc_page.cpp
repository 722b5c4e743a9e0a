// TCalcMapPage, the script of a calculation set with its pickers, function
// groups and test run, and TTabEdit, the editor that takes Tab as text.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/views.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/settings_pages.h"

// ---- TTabEdit -------------------------------------------------------------

namespace {

// The edit class's procedure, the same for every subclassed editor.
WNDPROC g_editProcedure = nullptr;

}  // namespace

TTabEdit::~TTabEdit() {
  // Gives the window its former procedure back, but only when SetupWindow replaced it and the
  // window still exists.
  if (previous_ && HWindow && ::IsWindow(HWindow))
    SetWindowLongPtrA(HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
}

void TTabEdit::SetupWindow() {
  TEdit::SetupWindow();
  // A second pass would store Procedure itself as the previous one, and each forwarded message
  // would then call itself without end.
  if (!HWindow || previous_) return;
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTabEdit::Procedure)));
  // Procedure is static and has no object to ask, so the address is also kept in the shared
  // variable.
  g_editProcedure = previous_;
}

LRESULT CALLBACK TTabEdit::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog manager asks this before it handles a key. Claiming all keys brings Tab into the
  // text instead of moving the focus; Enter and Escape reach the editor as well. The other
  // messages go on to the edit class's procedure.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  return g_editProcedure ? CallWindowProcA(g_editProcedure, window, message, wParam, lParam)
                         : DefWindowProcA(window, message, wParam, lParam);
}

// ---- picker tables --------------------------------------------------------

namespace {

// One entry of a picker. The text is shown and, unless InsertText has a template for the number,
// inserted; places is the number of arguments to leave room for.
struct TPickerItem {
  const char* text;
  int number;
  int places;  // functions only
};

constexpr TPickerItem kComparisons[] = {{"=", 36, 0},  {"<>", 37, 0}, {"<", 38, 0},
                                        {"<=", 39, 0}, {">", 40, 0},  {">=", 41, 0}};
// Numbers 45 to 48 must agree with the cases in InsertText, which inserts whole statement
// skeletons for them. The other entries go in as their own text.
constexpr TPickerItem kLogic[] = {{"and", 42, 0},      {"or", 43, 0},           {"not", 44, 0},
                                  {"if then", 45, 0},  {"else", 46, 0},         {"while do", 47, 0},
                                  {"repeat until", 48, 0}, {"? :", 49, 0},      {"{ }", 57, 0}};
// Only number 66, "var", has a template in InsertText; the rest are inserted as shown, between
// blanks.
constexpr TPickerItem kArithmetic[] = {{"*=", 50, 0}, {"^", 51, 0},  {"()", 54, 0}, {";", 56, 0},  {":=", 59, 0},
                                       {"&", 60, 0},  {"+", 61, 0},  {"-", 62, 0},  {"*", 63, 0},  {"/", 64, 0},
                                       {"@", 65, 0},  {"var", 66, 0}, {"PI", 68, 0}, {"CR", 69, 0}, {"TAB", 70, 0}};
// Marks an item that takes "[]" instead of an argument list. It is the largest value that fits the
// one byte InsertText reads for places, so it can't be used as a real argument count.
constexpr int kBrackets = 255;
constexpr TPickerItem kMathFunctions[] = {
    {"abs", 0, 1},   {"acos", 1, 1},  {"asin", 2, 1},  {"atan", 3, 1},  {"ceil", 4, 1},
    {"cos", 17, 1},  {"cosh", 5, 1},  {"exp", 6, 1},   {"floor", 7, 1}, {"log10", 8, 1},
    {"log", 9, 2},   {"mod", 10, 2},  {"pow", 11, 1},  {"sinh", 12, 1}, {"sin", 13, 1},
    {"sqrt", 14, 1}, {"tanh", 15, 1}, {"tan", 16, 1},  {"round", 17, 1}};
// Zero places means no parentheses at all: DBRecordCount is inserted as a bare name, while Field
// gets "[]".
constexpr TPickerItem kDatabaseFunctions[] = {{"Field", 18, kBrackets},  {"DBInitResult", 19, 1},
                                              {"DBRecordCount", 20, 0},  {"DBSelectRecord", 21, 1},
                                              {"DBInclude", 22, 2},      {"DBDisplayText", 23, 1}};
constexpr TPickerItem kDateFunctions[] = {{"Date", 30, 1}, {"DayDiff", 31, 1}};
// The places become commas: strpos with 4 is inserted as " strpos(, , , ); ".
constexpr TPickerItem kStringFunctions[] = {
    {"char_at", 40, 2}, {"strlen", 41, 1}, {"strpos", 42, 4}, {"str_replace", 43, 5}};
// These have no switch on the page and are offered whatever groups are chosen.
constexpr TPickerItem kOtherFunctions[] = {{"MessageBox", 50, 1},    {"BreakOnEscape", 51, 0},
                                           {"ReadTextFile", 52, 1},  {"WriteTextFile", 53, 3},
                                           {"WriteTextClipboard", 54, 1}};

// Ties a check box to its key in the options file and to its items. The count is stored because
// the tables differ in length.
struct TFunctionGroup {
  int switchId;
  const char* key;
  const TPickerItem* items;
  size_t count;
};
// Takes the table by reference so that its length is deduced and can't drift from the items.
template <size_t N>
constexpr TFunctionGroup Group(int id, const char* key, const TPickerItem (&items)[N]) {
  return {id, key, items, N};
}
constexpr TFunctionGroup kFunctionGroups[] = {
    Group(kCalcMathId, "USE_MATH_FNC", kMathFunctions),
    Group(kCalcDatabaseId, "USE_DB_FNC", kDatabaseFunctions),
    Group(kCalcDateId, "USE_DATE_FNC", kDateFunctions),
    Group(kCalcStringId, "USE_STRING_FNC", kStringFunctions),
};

template <size_t N>
void FillPicker(TComboBox* picker, char category, const TPickerItem (&items)[N]) {
  // The code is attached at the index AddString returns, so it stays with its text even if the
  // list places the entry elsewhere.
  for (const TPickerItem& item : items)
    picker->SetItemData(picker->AddString(item.text), MakePickerCode(category, item.places, item.number));
}

// Shows the wait cursor and captures the mouse for window until the end of
// the scope.
class TBusyScope {
 public:
  explicit TBusyScope(HWND window) {
    // While the mouse is captured, Windows sends no cursor requests for mouse moves, so the wait
    // cursor isn't replaced during the run.
    SetCapture(window);
    previous_ = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  }
  ~TBusyScope() {
    SetCursor(previous_);
    ReleaseCapture();
  }
  // A copy would restore the cursor and release the mouse a second time.
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace

// ---- TCalcMapPage ---------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TCalcMapPage, TPropertyPage)
  EV_BN_CLICKED(kCalcFieldInsertId, InsertField),
  EV_BN_CLICKED(kCalcFunctionInsertId, InsertFunction),
  EV_BN_CLICKED(kCalcComparisonInsertId, InsertComparison),
  EV_BN_CLICKED(kCalcLogicInsertId, InsertLogic),
  EV_BN_CLICKED(kCalcArithmeticInsertId, InsertArithmetic),
  EV_BN_CLICKED(kCalcMathId, FillFunctions),
  EV_BN_CLICKED(kCalcDatabaseId, FillFunctions),
  EV_BN_CLICKED(kCalcDateId, FillFunctions),
  EV_BN_CLICKED(kCalcStringId, FillFunctions),
  EV_BN_CLICKED(kCalcTestId, Test),
END_RESPONSE_TABLE;

TCalcMapPage::TCalcMapPage(TPropertySheet* sheet, TCalcData& entry, TDBManager* database, TModule* module)
    : TPropertyPage(sheet, "IDD_CALC", "Bearbeiten", module),
      Entry(entry),
      Database(database),
      FieldPicker(new TComboBox(this, kCalcFieldPickerId, module)),
      FunctionPicker(new TComboBox(this, kCalcFunctionPickerId, module)),
      ComparisonPicker(new TComboBox(this, kCalcComparisonPickerId, module)),
      LogicPicker(new TComboBox(this, kCalcLogicPickerId, module)),
      ArithmeticPicker(new TComboBox(this, kCalcArithmeticPickerId, module)),
      Script(new TTabEdit(this, kCalcScriptId, module)) {
  RegisterSettingsPageTemplates();
  // The list holds the controls until the destructor clears it; the named pointers are only
  // shortcuts into it and are valid just as long.
  for (TControl* control : std::initializer_list<TControl*>{FieldPicker, FunctionPicker, ComparisonPicker,
                                                           LogicPicker, ArithmeticPicker, Script})
    controls_.emplace_back(control);
  TChooseFontData font;
  InitChooseFontData(font, 10, false, "Courier New");
  // May be null on failure; SetupWindow and the destructor both test for that.
  EditorFont = CreateFontIndirectA(&font.LogFont);
}

TCalcMapPage::~TCalcMapPage() {
  // The editor goes before its font.
  controls_.clear();
  if (EditorFont) DeleteObject(EditorFont);
}

// The file name is appended directly, so the folder must end with a separator. A full path matters
// because the profile functions look for a bare name in the Windows directory.
std::string TCalcMapPage::OptionsFile() { return TSystemInfo().GetProgramFolder() + "vorlan.ini"; }

void TCalcMapPage::SetupWindow() {
  TPropertyPage::SetupWindow();
  // WM_SETFONT doesn't hand over ownership: the page still has to delete the font.
  if (EditorFont) Script->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(EditorFont), TRUE);
  const int fieldCount = Database ? Database->GetFieldCount() : 0;
  for (int i = 0; i < fieldCount; ++i) {
    // The picker offers the name in the form used in scripts, not the raw field name.
    const std::string identifier = MakeQueryIdentifier(Database->GetField(i)->name);
    FieldPicker->SetItemData(FieldPicker->AddString(identifier.c_str()), i);
  }
  FieldPicker->SetSelIndex(0);
  FillPicker(ComparisonPicker, 'b', kComparisons);
  FillPicker(LogicPicker, 'c', kLogic);
  FillPicker(ArithmeticPicker, 'd', kArithmetic);
  for (TComboBox* picker : {ComparisonPicker, LogicPicker, ArithmeticPicker}) picker->SetSelIndex(0);
  const std::string options = OptionsFile();
  for (const TFunctionGroup& group : kFunctionGroups) {
    // The default of 1 switches a group on when its key is not yet in the file.
    const UINT on = GetPrivateProfileIntA("CALC", group.key, 1, options.c_str());
    CheckDlgButton(HWindow, group.switchId, on ? BST_CHECKED : BST_UNCHECKED);
  }
  // Must follow the loop above, because it reads the check boxes and not the options file.
  FillFunctions();
}

// Rebuilds the list from the current state of the switches. It runs at setup and again on each
// click on a group's box, so the former selection is lost and the first entry is chosen.
void TCalcMapPage::FillFunctions() {
  FunctionPicker->ClearList();
  for (const TFunctionGroup& group : kFunctionGroups) {
    if (IsDlgButtonChecked(HWindow, group.switchId) != BST_CHECKED) continue;
    for (size_t i = 0; i < group.count; ++i) {
      const TPickerItem& item = group.items[i];
      FunctionPicker->SetItemData(FunctionPicker->AddString(item.text), MakePickerCode('a', item.places, item.number));
    }
  }
  FillPicker(FunctionPicker, 'a', kOtherFunctions);
  FunctionPicker->SetSelIndex(0);
}

// Loads the script and the all-records switch from Entry each time the page is shown; KillActive
// is the counterpart that writes them back.
int TCalcMapPage::SetActive() {
  SetWindowString(Entry.Script, *Script);
  CheckDlgButton(HWindow, kCalcAllRecordsId, (Entry.Flags & kCalcAllRecords) ? BST_CHECKED : BST_UNCHECKED);
  return TPropertyPage::SetActive();
}

// Leaving the page saves the group switches to the options file and the script and all-records
// flag to Entry. Controls that should survive a page change must be handled both here and in
// SetActive or SetupWindow.
bool TCalcMapPage::KillActive() {
  const std::string options = OptionsFile();
  for (const TFunctionGroup& group : kFunctionGroups) {
    const bool on = IsDlgButtonChecked(HWindow, group.switchId) == BST_CHECKED;
    WritePrivateProfileStringA("CALC", group.key, on ? "1" : "0", options.c_str());
  }
  GetWindowString(Entry.Script, *Script);
  // Only this one bit is changed, so other flags in the entry are kept.
  if (IsDlgButtonChecked(HWindow, kCalcAllRecordsId) == BST_CHECKED) Entry.Flags |= kCalcAllRecords;
  else Entry.Flags &= ~kCalcAllRecords;
  // The text now equals the stored script, so the editor no longer counts as modified.
  Script->SendMessage(EM_SETMODIFY, FALSE);
  TPropertyPage::KillActive();
  // The base class's answer is ignored: this page never refuses to be left.
  return true;
}

int TCalcMapPage::Apply() {
  // Applied changes can't be taken back by Cancel, so the sheet's button is turned into Close. The
  // transfer to Entry itself happens in KillActive.
  CancelToClose();
  return TPropertyPage::Apply();
}

void TCalcMapPage::Help() { ShowSettingsHelp(HWindow, 8200); }

// Takes the code apart: category in the low byte, places in the next, number in the 16 bits above.
// For strpos, 0x2A0461 gives 'a' (0x61), 4 places and number 42. MakePickerCode must pack the
// parts in the same layout.
std::string TCalcMapPage::InsertText(const std::string& itemText, LPARAM code, bool closingFollows) {
  const char category = static_cast<char>(code & 0xFF);
  const int places = static_cast<int>((code >> 8) & 0xFF);
  const int number = static_cast<int>((code >> 16) & 0xFFFF);
  switch (category) {
    case 'a': {
      std::string text = " " + itemText;
      // Tested before the general case, which would otherwise write 254 commas.
      if (places == 255) {
        text += "[]";
      } else if (places > 0) {
        text += "(";
        // Starts at 1 because n arguments need n - 1 commas: two places give "(, )".
        for (int i = 1; i < places; ++i) text += ", ";
        text += ")";
      }
      // A function on its own ends a statement; inside an argument list the semicolon would break
      // the call.
      if (!closingFollows) text += ";";
      return text + " ";
    }
    case 'c':
      // Numbers without a template leave the switch and are inserted as plain text, like category
      // 'b', which has no case of its own.
      switch (number) {
        case 45: return " if() then { } ";
        case 46: return " else { } ";
        case 47: return " while() do { } ";
        case 48: return " repeat {} until() ";
      }
      break;
    case 'd':
      if (number == 66) return "var := ;";
      break;
  }
  return " " + itemText + " ";
}

void TCalcMapPage::Insert(TComboBox* picker, bool fieldPicker) {
  const int current = picker->GetSelIndex();
  // A negative index means that nothing is selected, as in an empty field list.
  if (current < 0) return;
  std::string itemText;
  GetListString(picker, current, itemText);
  const LPARAM code = picker->GetItemData(current);
  DWORD start = 0, end = 0;
  Script->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::string text;
  GetWindowString(text, *Script);
  // A closing bracket or comma next (after white space) takes the
  // function's arguments: no ";".
  bool closingFollows = false;
  // Looks for the first character from the selection start that is not white space. With the caret
  // between the parentheses of "abs()", choosing sqrt inserts " sqrt() " without a semicolon; at
  // the end of the text the flag stays false.
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\r' || c == '\n' || c == ' ') continue;
    closingFollows = c == ')' || c == ',';
    break;
  }
  // Field items carry a plain index instead of a packed code. Index 97 would read as category 'a',
  // so fields must not go through InsertText.
  const std::string insert = fieldPicker ? " " + itemText + " " : InsertText(itemText, code, closingFollows);
  // Replaces the selection, or inserts at the caret when nothing is selected. FALSE means the edit
  // control can't undo the step.
  Script->SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
}

void TCalcMapPage::InsertField() { Insert(FieldPicker, true); }
void TCalcMapPage::InsertFunction() { Insert(FunctionPicker, false); }
void TCalcMapPage::InsertComparison() { Insert(ComparisonPicker, false); }
void TCalcMapPage::InsertLogic() { Insert(LogicPicker, false); }
void TCalcMapPage::InsertArithmetic() { Insert(ArithmeticPicker, false); }

// Compiles and runs the text now in the editor, not the one stored in Entry, so changes can be
// tried before the page is left. Without a database it does nothing.
void TCalcMapPage::Test() {
  if (!Database) return;
  // Lives to the end of the method, so each of the returns below restores the cursor and releases
  // the mouse.
  TBusyScope busy(HWindow);
  std::string text;
  GetWindowString(text, *Script);
  std::vector<int> map;
  StripQueryComments(text, &map);
  QX_QueryCache query(Database, text, true);
  query.testMode = true;
  // The user runs the script: its output functions act as in a real run.
  query.allowExternalAccess = true;
  const std::string caption = EngineProductCaption();
  if (QX_Message error = query.Compile(text.c_str())) {
    const std::string message = std::string("Parserfehler: ") + error;
    // The token may be null, which must not reach the string constructor.
    const char* token = query.GetErrorToken();
    const std::string title = std::string("Zeichenkette: '") + (token ? token : "") + "'";
    MessageBoxA(HWindow, message.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
    int position = query.GetErrorPos();
    // The range check guards the index into the map; positions outside it are used unchanged.
    if (position >= 0 && position < static_cast<int>(map.size())) position = map[static_cast<size_t>(position)];
    // Selects the one character at the error, and the focus that follows lets the user correct it
    // at once.
    Script->SendMessage(EM_SETSEL, static_cast<WPARAM>(position), position + 1);
    Script->SetFocus();
    return;
  }
  // Reads the box itself, since Entry gets its state only when the page is left.
  if (IsDlgButtonChecked(HWindow, kCalcAllRecordsId) == BST_CHECKED) {
    std::vector<TDBCategoryData*> entries;
    // Without a first view the list stays empty and the loop below does nothing.
    if (TDBNodeManagerItem* view = Database->GetView(0))
      Database->CollectEntries(&view->root, entries, 3, true, false, nullptr, false);
    for (TDBCategoryData* entry : entries) {
      // The return value is not needed: the call is made to run the script on the entry. An
      // evaluation error shows in compileError and ends the test at the first entry that fails.
      query.Matches(entry->entryId);
      if (query.compileError) {
        const std::string message = std::string("Auswertungsfehler: ") + query.compileError;
        MessageBoxA(HWindow, message.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        return;
      }
    }
    char message[96];
    // The umlauts are written as single Windows-1252 bytes for the ANSI message box. A hexadecimal
    // escape takes in every hex digit after it, so the letter that follows must not be one; "r"
    // and "g" are not.
    std::snprintf(message, sizeof message, "Es w\xE4ren %d Eintr\xE4ge betroffen.", query.setCount);
    MessageBoxA(HWindow, message, caption.c_str(), MB_OK | MB_ICONINFORMATION);
    Script->SetFocus();
    return;
  }
  // With the box off, the script runs once, for the record at the database's cursor.
  query.Matches(Database->cursor);
  if (query.compileError) {
    const std::string message = std::string("Auswertungsfehler: ") + query.compileError;
    MessageBoxA(HWindow, message.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
  } else {
    MessageBoxA(HWindow, "Es ist kein Fehler aufgetreten.", caption.c_str(), MB_OK | MB_ICONINFORMATION);
  }
}
