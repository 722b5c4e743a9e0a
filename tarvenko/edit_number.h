// Number fields of the dialog: reading and writing a window's text.
#pragma once

#include "platform/user/user.h"
#include "tarvenko/number_text.h"

// Sets the window's text to FormatNumber(value, decimals, localized,
// group_thousands). UI thread, or any thread through the window layer.
void SetEditNumber(double value, int decimals, HWND window, bool group_thousands);

// The window's text (at most 127 characters) read by ReadEditNumber; 0
// when it holds no number or one too large to show.
double GetEditNumber(int decimals, HWND window, bool remove_points);
