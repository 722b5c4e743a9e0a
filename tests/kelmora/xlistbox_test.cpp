// The coloured list box on an owner-drawn list of the window layer: the
// entry encoding, the search order, copying, the out-of-space rule, the
// drawing by pixels, the horizontal extent, and the owner-draw requests the
// list sends to its dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelmora/xlistbox.h"
#include "platform/gdi/gdi_dib_ext.h"

namespace {

using kelmora::CXListBox;
using enum CXListBox::Colour;

constexpr int kTemplate = 4901, kList = 2001;
// Filled by ListDialog while record is set. These are copies: the positions and states stay valid,
// but the device contexts in them must not be used later.
std::vector<DRAWITEMSTRUCT> g_draws;

// Hosts the list under test. The constructor registers the template that Create later looks up by
// id, so no resource is needed. Without WS_VISIBLE the dialog stays hidden, and nothing is drawn
// until a test shows it.
class ListDialog : public CDialog {
 public:
  ListDialog() : CDialog(static_cast<UINT>(kTemplate)) {
    DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Felder";
    t.cx = 200;
    t.cy = 120;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // LBS_HASSTRINGS makes the owner-drawn list keep the texts itself, so they can be read back
    // and searched. LBS_EXTENDEDSEL allows several selected entries, which SetSel and GetSelCount
    // need.
    t.items = {{kList, "LISTBOX", "",
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                    WS_VISIBLE | WS_TABSTOP,
                5, 5, 190, 110, 0}};
    RegisterDialogTemplate(nullptr, t);
  }
  CXListBox m_list;
  bool record = false;

 protected:
  // Ties m_list to the control while the dialog is created; before that it has no window.
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kList, m_list); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Copied because the structure belongs to the sender and is valid during this message alone.
    // The message still goes on to CDialog, so recording does not replace the drawing.
    if (message == WM_DRAWITEM && record) g_draws.push_back(*reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// The text on the clipboard, empty when there is none.
std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return {};
  HANDLE data = GetClipboardData(CF_TEXT);
  // Copied into the string before unlocking and closing, after which the clipboard's memory may no
  // longer be read.
  std::string text = data ? static_cast<const char*>(GlobalLock(data)) : "";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  return text;
}

struct XListBoxTest : ::testing::Test {
  ListDialog dialog;
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(kTemplate));
  }
  void TearDown() override {
    // The capacity is set outside the dialog and would otherwise carry over into the next test.
    user_test::SetListBoxCapacity(0);
    dialog.DestroyWindow();
  }
  // The qualified call goes past CXListBox::GetText to the base class and so returns the stored
  // bytes, colour prefix included. Visible reads the same entry without the prefix.
  std::string Raw(int index) {
    char buffer[256] = "";
    dialog.m_list.CListBox::GetText(index, buffer);
    return buffer;
  }
  std::string Visible(int index) {
    CString text;
    dialog.m_list.GetText(index, text);
    return static_cast<const char*>(text);
  }
};

TEST_F(XListBoxTest, EntriesCarryTheirColoursAsPrefixBytes) {
  CXListBox& list = dialog.m_list;
  // Each colour is stored as its number plus one: 9 becomes 0x0A and 12 becomes 0x0D. Black,
  // number 0, thus becomes 0x01 and not a zero byte, which would end the string. CR and LF turn
  // into one space each.
  EXPECT_EQ(list.AddColouredEntry(9, 12, "Name\r\nVorname"), 0);
  EXPECT_EQ(Raw(0), std::string("\x0A\x0D") + "Name  Vorname");
  EXPECT_EQ(Visible(0), "Name  Vorname");
  // The literal is split because "e" is a hex digit and would be read as part of the \xDF escape.
  list.AddColouredEntry(-1, 16, "au\xDF" "en");  // out of range: black on white
  EXPECT_EQ(Raw(1), std::string("\x01\x02") + "au\xDF" "en");
  list.AddString("x");
  // The last argument is the position. Inserting at 0 moves the three earlier entries down, so the
  // next one added lands at index 4.
  list.AddColouredEntry(Navy, Silver, "vorn", 0);
  EXPECT_EQ(Raw(0), std::string("\x06\x09") + "vorn");
  list.EnableColours(false);
  // With colours off the given ones are ignored and the default prefix is stored; the two bytes
  // are still there, so reading needs no second format.
  list.AddColouredEntry(Red, Navy, "grau");
  EXPECT_EQ(Raw(4), std::string("\x01\x02") + "grau");
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  EXPECT_EQ(Visible(99), "");
  // A list without a window reports failure by a negative value.
  CXListBox detached;
  EXPECT_LT(detached.AddString("nichts"), 0);
  EXPECT_EQ(detached.FindString(-1, "n"), -1);
}

TEST_F(XListBoxTest, SearchRunsAfterTheStartWrapsRoundAndFoldsWindows1252) {
  CXListBox& list = dialog.m_list;
  for (const char* t : {"Kunde", "\xC4nderung", "Ort", "Stra\xDF" "e", "\xE4nderung", "Kundennummer"}) list.AddString(t);
  // The search begins at the entry after start and tries start itself last. From 4, "\xE4NDERUNG"
  // passes 5, wraps and finds 1; from 3, the exact search for entry 3 comes full circle to 3. From
  // 0, "kunde" as a prefix skips 0 and finds 5. "Ortschaft" finds nothing, as "Ort" is shorter
  // than the text sought, and an empty text matches the next entry.
  struct Case {
    int start;
    const char* text;
    bool exact;
    int found;
  } cases[] = {
      {3, "\xE4nderung", true, 4},  {4, "\xE4NDERUNG", true, 1}, {-1, "kunde", true, 0},
      {0, "kunde", false, 5},       {5, "KUNDE", false, 0},      {3, "stra\xDF" "e", true, 3},
      {-1, "Ortschaft", false, -1}, {2, "", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start));
    EXPECT_EQ(c.exact ? list.FindStringExact(c.start, c.text) : list.FindString(c.start, c.text), c.found);
  }
}

TEST_F(XListBoxTest, CopyTakesTheSelectedVisibleTextsAndClearResets) {
  CXListBox& list = dialog.m_list;
  list.AddColouredEntry(Green, White, "Name\tText");
  list.AddColouredEntry(Red, White, "nicht");
  list.AddColouredEntry(Navy, Silver, "PLZ");
  list.SetSel(0, TRUE);
  list.SetSel(2, TRUE);
  list.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
  const std::string copied = ClipboardText();
  // The tab has become a space, the unselected entry 1 is missing, each line ends in a newline and
  // no prefix bytes are left.
  EXPECT_EQ(copied, "Name Text\nPLZ\n");
  list.SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
  EXPECT_EQ(list.GetSelCount(), 3);
  list.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
  EXPECT_EQ(list.GetCount(), 0);
}

// No page sets a context menu: a test menu with the three edit commands.
constexpr int kMenu = 4902;
// The commands sit in a popup below the bar, so the menu to show is submenu 0 and not the loaded
// menu itself.
void RegisterEditMenu() {
  RegisterMenuResource(nullptr, {kMenu, {{0, 0, "Liste",
                                          {{MF_STRING, ID_EDIT_COPY, "&Kopieren", {}},
                                           {MF_STRING, ID_EDIT_SELECT_ALL, "&Alles markieren", {}},
                                           {MF_SEPARATOR, 0, "", {}},
                                           {MF_STRING | MF_GRAYED, 4711, "Gesperrt", {}},
                                           {MF_STRING, ID_EDIT_CLEAR, "&Leeren", {}}}}}});
}

TEST_F(XListBoxTest, TheContextMenuRunsTheEditCommands) {
  RegisterEditMenu();
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu));
  ASSERT_NE(bar, nullptr);
  HMENU popup = GetSubMenu(bar, 0);
  ASSERT_NE(popup, nullptr);
  // The separator counts as an item.
  EXPECT_EQ(GetMenuItemCount(popup), 5);
  EXPECT_EQ(GetMenuItemID(popup, 1), static_cast<UINT>(ID_EDIT_SELECT_ALL));
  EXPECT_EQ(GetSubMenu(popup, 0), nullptr);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(DestroyMenu(popup));  // went with its menu
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu + 1)), nullptr);

  CXListBox& list = dialog.m_list;
  list.AddColouredEntry(Navy, Silver, "Name");
  list.AddString("Ort");
  // One answer for each menu that opens, taken in this order. The order matters: select all comes
  // first so that copy has a selection, and clear comes last.
  std::vector<UINT> answers = {ID_EDIT_SELECT_ALL, ID_EDIT_COPY, 4711, ID_EDIT_CLEAR};
  std::vector<std::string> menus;
  size_t next = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ASSERT_EQ(context.kind, ModalKind::kMenu);
    EXPECT_EQ(context.window, list.m_hWnd);
    menus.push_back(context.text);
    ChooseMenuItem(answers[next++]);
  });
  // Without a menu id the click goes on to the dialog: no menu.
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), 0);
  EXPECT_TRUE(menus.empty());
  list.SetContextMenuId(kMenu);
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), 0);
  EXPECT_EQ(list.GetSelCount(), 2);
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), 0);
  const std::string copied = ClipboardText();
  EXPECT_EQ(copied, "Name\nOrt\n");
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), 0);  // a greyed item does nothing
  EXPECT_EQ(list.GetCount(), 2);
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), 0);
  EXPECT_EQ(list.GetCount(), 0);
  ASSERT_EQ(menus.size(), 4u);
  // The separator shows up as an empty line.
  EXPECT_EQ(menus[0], "&Kopieren\n&Alles markieren\n\nGesperrt\n&Leeren\n");
  // TPM_RETURNCMD answers the command instead of sending it.
  HMENU again = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenu));
  answers = {ID_EDIT_COPY};
  // The responder is still in place and reads both variables by reference, so a new round needs a
  // new answer and the index back at 0.
  next = 0;
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(again, 0), TPM_RETURNCMD, 0, 0, 0, list.m_hWnd, nullptr), ID_EDIT_COPY);
  DestroyMenu(again);
}

TEST_F(XListBoxTest, OutOfSpaceDropsTheOldestTwenty) {
  CXListBox& list = dialog.m_list;
  user_test::SetListBoxCapacity(25);
  for (int i = 0; i < 25; ++i) list.AddString(("Zeile " + std::to_string(i)).c_str());
  // The list is full at 25. Dropping "Zeile 0" to "Zeile 19" leaves five entries, so the new one
  // gets index 5 and the count is 6.
  EXPECT_EQ(list.AddString("neu"), 5);
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_EQ(Visible(0), "Zeile 20");
  EXPECT_EQ(Visible(5), "neu");
  // With one entry there is nothing to drop.
  list.ResetContent();
  user_test::SetListBoxCapacity(1);
  list.AddString("eins");
  // The error is passed on and the existing entry stays.
  EXPECT_EQ(list.AddString("zwei"), LB_ERRSPACE);
  EXPECT_EQ(list.GetCount(), 1);
}

// An off-screen 200 by 20 surface with 24 bits per pixel, so colours read back exactly, whatever
// the display's depth.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {40, 200, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, section);
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
};

TEST_F(XListBoxTest, DrawsNavyOnSilverOrHighlightedAndWidensTheExtent) {
  CXListBox& list = dialog.m_list;
  list.AddColouredEntry(Navy, Silver, "WWWWWWWW");
  for (bool selected : {false, true}) {
    Canvas c;
    // A hand-made request calls DrawItem directly, with no paint message and no visible dialog.
    DRAWITEMSTRUCT dis{ODT_LISTBOX, kList, 0, ODA_DRAWENTIRE, selected ? UINT(ODS_SELECTED) : 0u, list.m_hWnd,
                       c.dc, {0, 0, 200, 20}, 0};
    list.DrawItem(&dis);
    COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(192, 192, 192);
    COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 128);
    // Far to the right of the text: the background has to fill the whole item, not just the part
    // behind the letters.
    EXPECT_EQ(GetPixel(c.dc, 190, 10), back);
    // inked counts pixels that differ from the background, exact those in the pure text colour.
    // Smoothed edges may have colours in between, so exact need only be above zero.
    int inked = 0, exact = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x) inked += GetPixel(c.dc, x, y) != back, exact += GetPixel(c.dc, x, y) == fore;
    EXPECT_GT(inked, 20) << selected;
    EXPECT_GT(exact, 0) << selected;
  }
  // Read after drawing, because drawing is what widens the extent.
  int extent = list.GetHorizontalExtent();
  EXPECT_GT(extent, GetSystemMetrics(SM_CXVSCROLL));
  list.ResetContent();
  EXPECT_EQ(list.GetHorizontalExtent(), 0);
  list.AddString("WWWW");
  Canvas c;
  DRAWITEMSTRUCT dis{ODT_LISTBOX, kList, 0, ODA_DRAWENTIRE, 0, list.m_hWnd, c.dc, {0, 0, 200, 20}, 0};
  list.DrawItem(&dis);
  EXPECT_GT(list.GetHorizontalExtent(), 0);
  // Half the letters give a smaller extent, which shows that the earlier maximum was forgotten
  // with the content.
  EXPECT_LT(list.GetHorizontalExtent(), extent);
}

TEST_F(XListBoxTest, TheListAsksItsDialogToDrawEachVisibleItem) {
  CXListBox& list = dialog.m_list;
  CFont font;
  font.CreatePointFont(80, "MS Sans Serif");
  list.SetFont(&font);
  int height = list.GetItemHeight(0);
  EXPECT_GT(height, 4);
  for (const char* t : {"eins", "zwei", "drei"}) list.AddString(t);
  list.SetSel(1, TRUE);
  dialog.record = true;
  g_draws.clear();
  dialog.ShowWindow(SW_SHOW);
  // At least three, as an item may be drawn more than once; hence the seen flags below instead of
  // a fixed count or order.
  ASSERT_TRUE(PumpMessagesUntil([] { return g_draws.size() >= 3; }, 5000));
  dialog.record = false;
  bool seen[3] = {};
  for (const DRAWITEMSTRUCT& d : g_draws) {
    // Must come before the index into seen. The id is unsigned, so a request for no item (-1)
    // fails here too.
    ASSERT_LT(d.itemID, 3u);
    seen[d.itemID] = true;
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(d.hwndItem, list.m_hWnd);
    EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, height);
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 1);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  // Drawing must not change the height that the font gave the items.
  EXPECT_EQ(list.GetItemHeight(0), height);
}

}  // namespace
