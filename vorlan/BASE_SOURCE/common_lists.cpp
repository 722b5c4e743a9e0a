// common_utils: list-box, combo-box and list-view routines on the OWL
// controls.
#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

// Adds, reads, finds, selects, renames and moves items in list boxes, combo boxes and list views.
// Renaming and moving are built from delete and insert, because these controls have no call for
// either; each time the text, item data and selection state are read first and put back
// afterwards. CurrentItem decides which item an operation means, and ItemText does the reading for
// the list-box routines. The MoveSel and SetSel variants go by the selection index instead of
// CurrentItem.
bool IsMultipleSelection(TListBox* box) {
  // A combo box can arrive as a TListBox, but its style bits have other meanings at the same
  // positions, so the list-box masks must not be tested on it.
  if (dynamic_cast<TComboBox*>(box)) return false;
  return (box->GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int CurrentItem(TListBox* box) {
  // In a multiple-selection box several items may be selected, so the caret marks the one being
  // worked on.
  return IsMultipleSelection(box) ? box->GetCaretIndex() : box->GetSelIndex();
}

std::string ItemText(TListBox* box, int index) {
  int length = box->GetStringLen(index);
  // The control reports a bad index as a negative length; without this test the buffer size would
  // be wrong.
  if (length < 0) return "";
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  box->GetString(buffer.data(), index);
  return buffer.data();
}

// Takes the neighbour `other` out and puts it back on the far side of
// `current`, so that the current item moves to `other`'s place.
bool SwapWithNeighbour(TListBox* box, int current, int other, bool keepCaret) {
  // Text, data and selection must be read before the delete. With current 3 and other 2, deleting
  // 2 slides the current item to 2 and the neighbour goes in at 3. With other 4, inserting at 3
  // pushes the current item to 4. Inserting at current is therefore right in both directions, and
  // the current item itself is never deleted.
  std::string text = ItemText(box, other);
  LPARAM data = box->GetItemData(other);
  bool selected = IsMultipleSelection(box) && box->GetSel(other);
  box->DeleteString(other);
  int inserted = box->InsertString(text.c_str(), current);
  box->SetItemData(inserted, data);
  if (IsMultipleSelection(box)) {
    box->SetSel(inserted, selected);
    if (keepCaret) box->SetCaretIndex(other);
  } else {
    box->SetSelIndex(other);
  }
  return true;
}

// The old index is reported even when the move is refused, the new one only when the item can
// move. Item 0 and an index of -1 both fail the range test.
bool MoveUp(TListBox* box, int current, int* oldIndex, int* newIndex) {
  if (oldIndex) *oldIndex = current;
  if (current < 1 || current >= box->GetCount()) return false;
  if (newIndex) *newIndex = current - 1;
  return SwapWithNeighbour(box, current, current - 1, true);
}

bool MoveDown(TListBox* box, int current, int* oldIndex, int* newIndex) {
  if (oldIndex) *oldIndex = current;
  if (current < 0 || current + 1 >= box->GetCount()) return false;
  if (newIndex) *newIndex = current + 1;
  return SwapWithNeighbour(box, current, current + 1, true);
}

// With multiple selection the focused item stands for the current one; with single selection it is
// the selected item. Returns -1 when there is none.
int FirstSelectedOrFocused(TListWindow* list) {
  bool single = (list->GetStyle() & LVS_SINGLESEL) != 0;
  return list->GetNextItem(-1, single ? LVNI_SELECTED : LVNI_FOCUSED);
}

}  // namespace

void AddStringWithData(TListBox* control, int, const char* text, int data) {
  if (!control) return;
  int index = control->AddString(text ? text : "");
  // The index from AddString is used because a sorted box may place the text anywhere. A negative
  // index means the add failed, and there is no item to attach data to.
  if (index >= 0) control->SetItemData(index, data);
}

void AddStringWithDataCopy(TListBox* control, int reserved, const char* text, int data) {
  AddStringWithData(control, reserved, text, data);
}

bool GetListString(TListBox* control, int index, std::string& out) {
  out.clear();
  if (!control || index < 0 || index >= control->GetCount()) return false;
  out = ItemText(control, index);
  return true;
}

bool GetSelectedListString(TListBox* control, std::string& out) {
  // A null control is turned into index -1, which GetListString rejects after clearing out.
  return GetListString(control, control ? control->GetSelIndex() : -1, out);
}

bool GetSelectedString(TListBox* control, std::string& out) {
  out.clear();
  if (!control) return false;
  int index = control->GetSelIndex();
  if (index < 0) return false;
  out = ItemText(control, index);
  return true;
}

LPARAM GetListWindowItemData(TListWindow* control, int index) {
  if (!control) return 0;
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  // A failed read gives 0, which a caller cannot tell from an item whose data is 0.
  return control->GetItem(item) ? item.lParam : 0;
}

// Returns the first match, or -1 for no match, a null control or another kind of window.
int FindItemByData(TWindow* control, int data) {
  if (auto* box = dynamic_cast<TListBox*>(control)) {
    int count = box->GetCount();
    for (int i = 0; i < count; ++i)
      if (box->GetItemData(i) == data) return i;
    return -1;
  }
  if (auto* list = dynamic_cast<TListWindow*>(control)) {
    LVFINDINFOA info{};
    info.flags = LVFI_PARAM;
    info.lParam = data;
    return list->FindItem(-1, info);
  }
  return -1;
}

bool SelectItemByData(TWindow* control, int data, int* index) {
  if (auto* box = dynamic_cast<TListBox*>(control)) {
    int found = FindItemByData(control, data);
    // For a list box a failed search passes -1 on, which clears a single selection. A list view is
    // left as it was in that case.
    box->SetSelIndex(found);
    if (index) *index = found;
    return found >= 0;
  }
  auto* list = dynamic_cast<TListWindow*>(control);
  if (!list) return false;
  int current = FirstSelectedOrFocused(list);
  int found = current;
  // The search is skipped when the current item already carries the data, so among duplicates the
  // current one is kept.
  if (current < 0 || GetListWindowItemData(list, current) != data) {
    found = FindItemByData(control, data);
    if (found < 0) return false;
    if ((list->GetStyle() & LVS_SINGLESEL) == 0) {
      int selected = list->GetNextItem(-1, LVNI_SELECTED);
      if (selected >= 0) list->SetItemState(selected, 0, LVIS_SELECTED);
      // Focus is moved as well, because FirstSelectedOrFocused goes by focus in a
      // multiple-selection list.
      list->SetItemState(found, LVIS_FOCUSED, LVIS_FOCUSED);
    }
  }
  if ((list->GetItemState(found, LVIS_SELECTED) & LVIS_SELECTED) == 0)
    list->SetItemState(found, LVIS_SELECTED, LVIS_SELECTED);
  list->EnsureVisible(found, false);
  if (index) *index = found;
  return true;
}

void FitHorizontalExtent(TListBox* control, int margin) {
  if (!control || !control->HWindow) return;
  HDC dc = GetDC(control->HWindow);
  if (!dc) return;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(control->SendMessage(WM_GETFONT));
  // A fresh DC holds the system font, so the widths would be wrong without the control's own font.
  // WM_GETFONT gives null when the control uses the system font, and then nothing needs selecting.
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  int widest = 0;
  int count = control->GetCount();
  for (int i = 0; i < count; ++i) {
    std::string text = ItemText(control, i);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cx > widest) widest = size.cx;
  }
  // The old font must be back in the DC before the DC is released.
  if (previous) SelectObject(dc, previous);
  ReleaseDC(control->HWindow, dc);
  control->SetHorizontalExtent(widest + margin);
}

bool MoveListItemUp(TListBox* control, int* oldIndex, int* newIndex) {
  return control && MoveUp(control, CurrentItem(control), oldIndex, newIndex);
}

bool MoveListItemDown(TListBox* control, int* oldIndex, int* newIndex) {
  return control && MoveDown(control, CurrentItem(control), oldIndex, newIndex);
}

bool MoveSelItemUp(TListBox* control, int* oldIndex, int* newIndex) {
  return control && MoveUp(control, control->GetSelIndex(), oldIndex, newIndex);
}

bool MoveSelItemDown(TListBox* control, int* oldIndex, int* newIndex) {
  return control && MoveDown(control, control->GetSelIndex(), oldIndex, newIndex);
}

bool SetListItemText(TListBox* control, const std::string& text, int index) {
  if (!control) return false;
  const int current = CurrentItem(control);
  if (index == -1) index = current;
  if (index < 0 || index >= control->GetCount()) return false;
  // Unchanged text returns early, which avoids the delete and insert.
  if (lstrcmpA(ItemText(control, index).c_str(), text.c_str()) == 0 &&
      ItemText(control, index) == text)
    return true;
  LPARAM data = control->GetItemData(index);
  bool selected = IsMultipleSelection(control) && control->GetSel(index);
  control->DeleteString(index);
  control->InsertString(text.c_str(), index);
  control->SetItemData(index, data);
  if (IsMultipleSelection(control)) {
    control->SetSel(index, selected);
    // Deleting the string disturbs the caret, so it returns to the item that was current before,
    // which need not be the one renamed.
    control->SetCaretIndex(current);
  } else {
    control->SetSelIndex(current);
  }
  return true;
}

bool SetSelListItemText(TListBox* control, const std::string& text, int index) {
  if (!control) return false;
  if (index == -1) index = control->GetSelIndex();
  if (index < 0 || index >= control->GetCount()) return false;
  if (ItemText(control, index) == text) return true;
  LPARAM data = control->GetItemData(index);
  control->DeleteString(index);
  control->InsertString(text.c_str(), index);
  control->SetItemData(index, data);
  // The renamed item comes back unselected, whereas SetListItemText restores the selection.
  if (IsMultipleSelection(control)) control->SetSel(index, false);
  return true;
}

namespace {

bool MoveBetweenLists(TListBox* source, TListBox* target, int index, bool keepData, int data,
                      std::string& text, bool targetBySelection) {
  if (!source || !target) return false;
  if (index == -1) index = CurrentItem(source);
  int count = source->GetCount();
  if (index < 0 || index >= count) return false;
  text = ItemText(source, index);
  LPARAM itemData = keepData ? source->GetItemData(index) : data;
  source->DeleteString(index);
  int remaining = count - 1;
  if (remaining > 0) {
    // The follower slides into the freed place and is selected next. With 5 items, removing index
    // 1 selects 1 again, while removing index 4 leaves 4 items and selects 3.
    int next = index < remaining ? index : remaining - 1;
    if (IsMultipleSelection(source)) {
      source->SetSel(next, true);
      source->SetCaretIndex(next);
    } else {
      source->SetSelIndex(next);
    }
  }
  int current = targetBySelection ? target->GetSelIndex() : CurrentItem(target);
  // The item goes in behind the target's current one; -1 makes InsertString append when there is
  // none.
  int position = current >= 0 ? current + 1 : -1;
  int inserted = target->InsertString(text.c_str(), position);
  target->SetItemData(inserted, itemData);
  if (IsMultipleSelection(target)) {
    // Index -1 addresses all items, so the moved item ends up as the only selected one.
    target->SetSel(-1, false);
    target->SetSel(inserted, true);
    target->SetCaretIndex(inserted);
  } else {
    target->SetSelIndex(inserted);
  }
  return true;
}

}  // namespace

bool MoveItemToList(TListBox* source, TListBox* target, int index, int data, std::string& text) {
  return MoveBetweenLists(source, target, index, false, data, text, false);
}

bool MoveItemToListKeepData(TListBox* source, TListBox* target, int index) {
  std::string text;
  // An index of -1 is refused here, whereas MoveItemToList takes it as the current item.
  if (!source || index < 0 || index >= source->GetCount()) return false;
  return MoveBetweenLists(source, target, index, true, 0, text, true);
}
