// Helpers of the drawing layer's tests: Qt started offscreen, 32-bit DIB
// surfaces and reading their pixels.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"

namespace gdi_test {

void StartQt();

// A memory DC drawing into a top-down 32-bit DIB of width x height, white.
struct DibSurface {
  DibSurface(int width, int height, HDC reference = nullptr, bool bottomUp = false);
  ~DibSurface();
  COLORREF Pixel(int x, int y) const;  // (x, y) from the top
  // Pixels differing by more than tolerance in any channel from every
  // pixel of other within shift pixels.
  int CountDifferences(const DibSurface& other, int tolerance, int shift = 0) const;
  int CountNonWhite() const;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  unsigned char* bits = nullptr;
  int width, height;
  bool bottomUp;
};

// Runs a program and returns its standard output; empty when it fails.
std::string RunProgram(const std::string& command);
bool HaveProgram(const std::string& name);
// The top-left corner (points) of a word in pdftotext -bbox output; false
// when the word is not there. Independent of the C locale.
bool WordBox(const std::string& html, const std::string& word, double* x, double* y);

}  // namespace gdi_test
