// The list box's owner-drawn view (owner_draw.cpp).
#pragma once

#include <QListWidget>

#include "platform/user/hosted_widget.h"
#include "platform/user/user.h"

namespace user_internal {

// A list view whose items the parent draws (WM_DRAWITEM).
Hosted<QListWidget>* MakeOwnerDrawList(HWND handle);
// Asks the parent for the item height (WM_MEASUREITEM); `fallbackHeight`
// stands when it answers nothing.
void MeasureOwnerDrawItems(HWND list, const CREATESTRUCTA& cs, int fallbackHeight, int* height);
// Measures the owner-drawn list boxes of a dialog just made, once its
// procedure is set.
void MeasureDialogOwnerDrawItems(HWND dialog);
// The test capacity of list boxes (0: none).
int ListBoxCapacity();

}  // namespace user_internal
