// Whole window texts into and out of strings.
#include <cstring>
#include <vector>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/serialize.h"

void GetWindowString(std::string& text, HWND window) {
  text.clear();
  if (window == nullptr) return;
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return;
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, buffer.data(), length + 1);
  text.assign(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

void GetWindowString(char*& buffer, HWND window) {
  std::string text;
  GetWindowString(text, window);
  const size_t room = buffer == nullptr ? 0 : std::strlen(buffer) + 1;
  if (room < text.size() + 1) {
    delete[] buffer;
    buffer = new char[text.size() + 1];
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void SetWindowString(const std::string& text, HWND window) {
  SetWindowString(text.c_str(), window);
}

void SetWindowString(const char* text, HWND window) {
  if (window == nullptr) return;
  SetWindowTextA(window, text == nullptr ? "" : text);
}
