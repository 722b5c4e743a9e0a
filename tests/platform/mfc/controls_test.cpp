// The control classes through their messages: CListCtrl in report view,
// CComboBox, CProgressCtrl, CToolTipCtrl, CMenu and the drawing objects,
// on a modeless dialog.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_dialog.h"

namespace {

using namespace mfc_test;

// Drives real control windows through their wrapper classes and reads the result back through the
// same wrappers. Every test gets its own dialog, created and shown in SetUp and destroyed in
// TearDown, so contents and selections don't leak from one test to the next. The controls are
// reached either as members of the dialog or through GetDlgItem.
class Controls : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(static_cast<UINT>(kTemplateId)));
    dialog.ShowWindow(SW_SHOW);
  }
  void TearDown() override { dialog.DestroyWindow(); }
  TestDialog dialog;
};

TEST_F(Controls, ListInReportView) {
  CListCtrl& list = dialog.m_list;
  // The dialog already has columns 0 and 1, so the new ones get the indexes 2 to 4.
  for (int column = 2; column <= 4; ++column)
    EXPECT_EQ(list.InsertColumn(column, "Lohnsteuer", LVCFMT_RIGHT, 100), column);
  EXPECT_EQ(list.GetColumnWidth(1), 100);
  DWORD old = list.GetExtendedStyle();
  // Setting the style returns the previous one, which is why the old value is expected here and
  // the new one only from the next read.
  EXPECT_EQ(list.SetExtendedStyle(old | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), old);
  EXPECT_EQ(list.GetExtendedStyle(), old | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list.InsertItem(row, ""), row);
    CString text;
    text.Format("%d.000,00", row + 1);
    EXPECT_TRUE(list.SetItemText(row, 1, text));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_STREQ(list.GetItemText(2, 1), "3.000,00");
  EXPECT_STREQ(list.GetItemText(2, 3), "");
  // Row 7 does not exist; the result is an empty text, the same as for a cell that was never
  // filled.
  EXPECT_STREQ(list.GetItemText(7, 1), "");
  const std::string longText(1000, '\xFC');
  EXPECT_TRUE(list.SetItemText(1, 4, longText.c_str()));
  EXPECT_EQ(list.GetItemText(1, 4).str(), longText);
  char small[5];
  // Five bytes hold four characters and the terminator, so "1.000,00" is cut to "1.00" and the
  // returned length is 4.
  EXPECT_EQ(list.GetItemText(0, 1, small, sizeof small), 4);
  EXPECT_STREQ(small, "1.00");

  EXPECT_TRUE(list.SetItemData(1, 77));
  EXPECT_EQ(list.GetItemData(1), 77u);
  EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  POSITION position = list.GetFirstSelectedItemPosition();
  ASSERT_NE(position, nullptr);
  // The position is passed by reference and moves on to the next selected row; it turns null after
  // the last one, which ends an iteration.
  EXPECT_EQ(list.GetNextSelectedItem(position), 2);
  EXPECT_EQ(position, nullptr);
  EXPECT_TRUE(list.EnsureVisible(2, FALSE));
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(Controls, ComboBoxes) {
  // The cast succeeds only if the dialog hands out an object of the control's real class instead
  // of a plain CWnd.
  auto* classes = dynamic_cast<CComboBox*>(dialog.GetDlgItem(kClassCombo));
  ASSERT_NE(classes, nullptr);
  for (const char* name : {"III", "I", "VI", "II"}) classes->AddString(name);
  CString text;
  // Sorting turns the insertion order III, I, VI, II into I, II, III, VI.
  classes->GetLBText(0, text);
  EXPECT_STREQ(text, "I");  // sorted
  classes->GetLBText(3, text);
  EXPECT_STREQ(text, "VI");
  // An index past the end has to clear the text; otherwise "VI" from the previous call would
  // remain.
  classes->GetLBText(9, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(classes->InsertString(0, "Z"), 0);  // never sorted
  // The list is now Z, I, II, III, VI. The search ignores case but wants the whole string, so "ii"
  // is found at 2 and not at III.
  EXPECT_EQ(classes->FindStringExact(-1, "ii"), 2);
  EXPECT_EQ(classes->GetCurSel(), CB_ERR);
  EXPECT_EQ(classes->SetCurSel(9), CB_ERR);

  auto* years = dynamic_cast<CComboBox*>(dialog.GetDlgItem(kYearCombo));
  ASSERT_NE(years, nullptr);
  EXPECT_EQ(years->GetCount(), 4);
  EXPECT_EQ(years->SetCurSel(3), 3);
  EXPECT_EQ(years->SelectString(-1, "2005"), 1);
  EXPECT_EQ(years->GetCurSel(), 1);
  EXPECT_EQ(dialog.yearChanges, 0);  // no CBN_SELCHANGE from the program
  // The return value is the number of entries left, 3 of 4.
  EXPECT_EQ(years->DeleteString(0), 3);
  years->ResetContent();
  EXPECT_EQ(years->GetCount(), 0);
}

TEST_F(Controls, ProgressBar) {
  CProgressCtrl& progress = dialog.m_progress;
  progress.SetRange(0, 100);
  // SetPos returns the position before the change: first 0, then 30.
  EXPECT_EQ(progress.SetPos(30), 0);
  EXPECT_EQ(progress.SetPos(40), 30);
  EXPECT_EQ(progress.GetPos(), 40);
  int low = -1, high = -1;
  progress.GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  // 200000 does not fit the 16-bit limits of the older range message, so this checks that the wide
  // form keeps both range and position.
  progress.SetRange32(0, 200000);
  progress.SetPos(150000);
  EXPECT_EQ(progress.GetPos(), 150000);
  progress.ShowWindow(SW_SHOW);
  EXPECT_TRUE(progress.IsWindowVisible());
  progress.ShowWindow(SW_HIDE);
  EXPECT_FALSE(progress.IsWindowVisible());
}

TEST_F(Controls, SystemMenuToolTipAndFonts) {
  // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
  // reset it.
  CMenu* menu = dialog.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  int count = menu->GetMenuItemCount();
  EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
  // The split keeps the b and e of "ber" out of the hex escape, as both are hex digits.
  EXPECT_TRUE(menu->AppendMenu(MF_STRING, 16, "Inf&o \xFC" "ber Tarvenko..."));
  EXPECT_EQ(menu->GetMenuItemCount(), count + 2);
  // The separator took position count, so the text item sits at count + 1.
  EXPECT_EQ(menu->GetMenuItemID(count + 1), 16u);
  CString item;
  menu->GetMenuString(16, item, MF_BYCOMMAND);
  EXPECT_STREQ(item, "Inf&o \xFC" "ber Tarvenko...");

  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&dialog));
  CWnd* button = dialog.GetDlgItem(kCalculate);
  EXPECT_TRUE(tip.AddTool(button, "Brennvik Gmbh"));
  EXPECT_EQ(tip.GetToolCount(), 1);
  // The button is the key of the tool: the same window replaces its text and adds no second tool.
  tip.UpdateTipText("Steuer \xE4", button);
  CString tipText;
  tip.GetText(tipText, button);
  EXPECT_STREQ(tipText, "Steuer \xE4");
  tip.Activate(TRUE);
  tip.DestroyWindow();

  CFont* font = button->GetFont();
  ASSERT_NE(font, nullptr);
  LOGFONTA logFont{};
  ASSERT_GT(font->GetLogFont(&logFont), 0);
  // Changing one field of the button's own font data gives an underlined font that otherwise
  // matches.
  logFont.lfUnderline = TRUE;
  CFont underlined;
  ASSERT_TRUE(underlined.CreateFontIndirect(&logFont));
  CClientDC dc(button);
  CFont* previous = dc.SelectObject(&underlined);
  EXPECT_NE(previous, nullptr);
  CSize extent = dc.GetTextExtent(CString("Berechnen"));
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
  // A font must not be deleted while it is selected into a device context, so the earlier one goes
  // back before both objects are destroyed.
  dc.SelectObject(previous);
}

}  // namespace
