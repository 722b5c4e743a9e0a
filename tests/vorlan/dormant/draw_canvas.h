// A white 32-bit memory DC for the drawing library's tests, its pixels
// read back, and fonts of the Liberation faces.
#pragma once

#include <QGuiApplication>
#include <algorithm>
#include <cstring>

#include "platform/owl/owl.h"

namespace draw_test {

// Gives a drawing test a DIB selected into a memory DC and wrapped in a TDC. Tests draw through dc
// or hdc, and the readers take colours straight from the DIB's memory at bits.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

inline void StartQt() {
  if (QCoreApplication::instance()) return;
  // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "draw_test";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    StartQt();
    BITMAPINFO info{};
    // The negative height stores the top row first, and 32-bit rows need no padding, so Pixel can
    // index by y * width + x.
    info.bmiHeader = {40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* data = nullptr;
    hdc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    bits = static_cast<unsigned char*>(data);
    previous = SelectObject(hdc, bitmap);
    dc = new TDC(hdc);
    Clear();
  }
  ~Canvas() {
    delete dc;
    // A bitmap must be out of the DC before it is deleted.
    SelectObject(hdc, previous);
    DeleteObject(bitmap);
    DeleteDC(hdc);
  }
  void Clear() { std::memset(bits, 0xFF, static_cast<size_t>(width) * height * 4); }
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    const unsigned char* p = bits + (static_cast<size_t>(y) * width + x) * 4;
    // The DIB stores blue, green, red, then a byte ignored here.
    return RGB(p[2], p[1], p[0]);
  }
  bool Ink(int x, int y) const { return Pixel(x, y) != kWhite; }
  int CountInk() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += Ink(x, y);
    return n;
  }
  // Bounds of the ink (right and bottom inclusive); left > right when none.
  RECT InkBox() const {
    // Starts inside out, so the first ink pixel sets all four sides; a blank 4 x 4 canvas returns
    // {4, 4, -1, -1}.
    RECT r{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Ink(x, y)) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x), r.bottom = std::max<LONG>(r.bottom, y);
        }
    return r;
  }
  int width, height;
  HDC hdc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  unsigned char* bits = nullptr;
  TDC* dc = nullptr;
};

inline LOGFONTA Face(const char* face, int height) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  // lf is zeroed, so stopping one short of LF_FACESIZE keeps the terminator.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

}  // namespace draw_test
