// SetEditNumber and GetEditNumber over a window's text.
#include "tarvenko/edit_number.h"

// Moves numbers between a window's text and a double through fixed stack buffers, leaving
// formatting and parsing to FormatNumber and ReadEditNumber.
void SetEditNumber(double value, int decimals, HWND window, bool group_thousands) {
  char buffer[kNumberBufferSize];
  ::SetWindowTextA(window, FormatNumber(buffer, value, decimals, true, group_thousands));
}

double GetEditNumber(int decimals, HWND window, bool remove_points) {
  // Zero-filled, so a failed read leaves an empty text.
  char text[128] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return ReadEditNumber(text, decimals, remove_points).value;
}
