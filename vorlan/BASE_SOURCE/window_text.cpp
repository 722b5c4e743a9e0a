// Whole window texts into and out of strings.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/serialize.h"

void GetWindowString(std::string& text, HWND window) {
  text.clear();
  if (window == nullptr) return;
  // The reported length is only a first guess (a control may cap it): read
  // again with twice the room while the text fills the whole buffer.
  constexpr size_t kMaxRoom = size_t{1} << 30;
  const int length = GetWindowTextLengthA(window);
  size_t room = static_cast<size_t>(length > 0 ? length : 0) + 2;
  std::vector<char> buffer;
  for (;;) {
    buffer.assign(room, '\0');
    const int got = GetWindowTextA(window, buffer.data(), static_cast<int>(room));
    const size_t n = static_cast<size_t>(got > 0 ? got : 0);
    if (n + 1 < room || room >= kMaxRoom) {
      text.assign(buffer.data(), std::min(n, room - 1));
      return;
    }
    room *= 2;
  }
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
