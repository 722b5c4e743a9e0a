// List and combo-box routines on real controls of the window layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/owl/owl.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Moves, renames and finds entries in real list and combo boxes. Each test lets Make create a
// native control below a common parent window and wrap it in an object, then Fill gives it entries
// whose data is 100 plus their first index. That number shows which entry stands where after a
// move, whatever its text. The checks read the control itself, so text, data and selection must
// all have reached it. TearDown destroys the parent, and the controls go with it.
class ListsTest : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    owner_ = std::make_unique<TWindow>(parent_);
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND MakeControl(const char* cls, DWORD style, int id) {
    // For a child window the menu parameter carries the control's id, by which the wrapper finds
    // it.
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 150, 100, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  template <class T>
  std::unique_ptr<T> Make(const char* cls, DWORD style, int id) {
    // The native control must exist first, as the object is made from the owner and the id alone.
    MakeControl(cls, style, id);
    return std::make_unique<T>(owner_.get(), id);
  }
  static void Fill(TListBox& box, int count) {
    for (int i = 0; i < count; ++i)
      AddStringWithData(&box, 0, ("Feld " + std::to_string(i)).c_str(), 100 + i);
  }
  static std::vector<std::string> Texts(TListBox& box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box.GetCount(); ++i) {
      std::string text;
      GetListString(&box, i, text);
      texts.push_back(text);
    }
    return texts;
  }

  HWND parent_ = nullptr;
  // Declared as a member, so it outlives the window: TearDown destroys the handle and the object
  // is released afterwards.
  std::unique_ptr<TWindow> owner_;
};

TEST_F(ListsTest, MoveItemsUpAndDownKeepDataAndSelection) {
  auto box = Make<TListBox>("LISTBOX", LBS_NOTIFY, 10);
  Fill(*box, 5);
  int oldIndex = -1, newIndex = -1;
  box->SetSelIndex(0);
  EXPECT_FALSE(MoveListItemUp(box.get(), &oldIndex, &newIndex));
  // The old index is reported even though the first entry cannot move up.
  EXPECT_EQ(oldIndex, 0);
  box->SetSelIndex(2);
  EXPECT_TRUE(MoveListItemUp(box.get(), &oldIndex, &newIndex));
  EXPECT_EQ(oldIndex, 2);
  EXPECT_EQ(newIndex, 1);
  EXPECT_EQ(Texts(*box),
            (std::vector<std::string>{"Feld 0", "Feld 2", "Feld 1", "Feld 3", "Feld 4"}));
  // The data travels with its text: 102 was at index 2 and is now at 1, and the selection follows
  // it.
  EXPECT_EQ(box->GetItemData(1), 102);
  EXPECT_EQ(box->GetSelIndex(), 1);
  box->SetSelIndex(4);
  // Index 4 is the last of five entries, so there is no place below it.
  EXPECT_FALSE(MoveListItemDown(box.get(), &oldIndex, &newIndex));
  box->SetSelIndex(3);
  EXPECT_TRUE(MoveSelItemDown(box.get(), &oldIndex, &newIndex));
  EXPECT_EQ(newIndex, 4);
  EXPECT_EQ(box->GetItemData(4), 103);
  EXPECT_EQ(box->GetSelIndex(), 4);
}

TEST_F(ListsTest, MultipleSelectionUsesTheCaret) {
  auto box = Make<TListBox>("LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL, 11);
  Fill(*box, 4);
  box->SetSel(2, true);
  // A box with multiple selection has no single selected index, so the caret names the entry to
  // move. Selection and caret are separate and both have to be set.
  box->SetCaretIndex(2);
  int oldIndex = -1, newIndex = -1;
  EXPECT_TRUE(MoveListItemUp(box.get(), &oldIndex, &newIndex));
  EXPECT_EQ(newIndex, 1);
  EXPECT_EQ(box->GetCaretIndex(), 1);
  EXPECT_TRUE(box->GetSel(1));
  // The mark must move with the entry and not stay at the old place, where "Feld 1" now stands.
  EXPECT_FALSE(box->GetSel(2));
}

TEST_F(ListsTest, SetListItemTextKeepsDataAndCurrentItem) {
  auto box = Make<TListBox>("LISTBOX", LBS_NOTIFY, 12);
  Fill(*box, 3);
  box->SetSelIndex(1);
  // Writing the text that is already there counts as success. The index -1 stands for the selected
  // entry.
  EXPECT_TRUE(SetListItemText(box.get(), "Feld 1", -1));
  EXPECT_TRUE(SetListItemText(box.get(), "Neu", -1));
  EXPECT_EQ(Texts(*box)[1], "Neu");
  EXPECT_EQ(box->GetItemData(1), 101);
  EXPECT_EQ(box->GetSelIndex(), 1);
  // Without a selection -1 names no entry, and 7 lies behind the three that exist; both are
  // refused.
  box->SetSelIndex(-1);
  EXPECT_FALSE(SetListItemText(box.get(), "x", -1));
  EXPECT_FALSE(SetListItemText(box.get(), "x", 7));

  auto combo = Make<TComboBox>("COMBOBOX", CBS_DROPDOWNLIST, 13);
  Fill(*combo, 3);
  combo->SetSelIndex(2);
  EXPECT_TRUE(SetSelListItemText(combo.get(), "Umbenannt", -1));
  EXPECT_EQ(Texts(*combo)[2], "Umbenannt");
  EXPECT_EQ(combo->GetItemData(2), 102);
  // A combo box ends up without a selection here, while the list box above keeps its own.
  EXPECT_EQ(combo->GetSelIndex(), -1);
}

TEST_F(ListsTest, MoveItemToListAndFindByData) {
  auto source = Make<TListBox>("LISTBOX", LBS_NOTIFY, 14);
  auto target = Make<TListBox>("LISTBOX", LBS_NOTIFY, 15);
  Fill(*source, 3);
  std::string text;
  source->SetSelIndex(2);
  // The selected entry is taken, and 77 replaces its data of 102 in the target.
  EXPECT_TRUE(MoveItemToList(source.get(), target.get(), -1, 77, text));
  EXPECT_EQ(text, "Feld 2");
  EXPECT_EQ(source->GetSelIndex(), 1);  // the new last item
  EXPECT_EQ(target->GetItemData(0), 77);
  EXPECT_EQ(target->GetSelIndex(), 0);
  EXPECT_TRUE(MoveItemToListKeepData(source.get(), target.get(), 0));
  EXPECT_EQ(Texts(*target), (std::vector<std::string>{"Feld 2", "Feld 0"}));
  EXPECT_EQ(target->GetItemData(1), 100);
  // One entry is left in the source, so index 5 names nothing and the lists stay as they are.
  EXPECT_FALSE(MoveItemToListKeepData(source.get(), target.get(), 5));

  // Neither an index nor the -1 for "not found", so an output left unset is noticed.
  int index = -2;
  EXPECT_TRUE(SelectItemByData(target.get(), 100, &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(target->GetSelIndex(), 1);
  EXPECT_FALSE(SelectItemByData(target.get(), 999, &index));
  EXPECT_EQ(target->GetSelIndex(), -1);            // cleared
  EXPECT_EQ(FindItemByData(owner_.get(), 1), -1);  // not a list
  std::string selected;
  // Relies on the failed search above, which took the selection away.
  EXPECT_FALSE(GetSelectedString(target.get(), selected));
  EXPECT_FALSE(GetListString(target.get(), 9, selected));
  EXPECT_EQ(selected, "");
}

TEST_F(ListsTest, FitHorizontalExtent) {
  auto box = Make<TListBox>("LISTBOX", LBS_NOTIFY | WS_HSCROLL, 16);
  AddStringWithData(box.get(), 0, "kurz", 1);
  AddStringWithData(box.get(), 0, "ein deutlich l\xE4ngerer Eintrag in der Liste", 2);
  FitHorizontalExtent(box.get(), 8);
  int extent = box->GetHorizontalExtent();
  EXPECT_GT(extent, GetTextWidth(box.get(), "kurz") + 8);
  // The widest entry decides, not the last one measured or the sum: its text width plus the margin
  // of 8.
  EXPECT_EQ(extent, GetTextWidth(box.get(), "ein deutlich l\xE4ngerer Eintrag in der Liste") + 8);
}

}  // namespace
