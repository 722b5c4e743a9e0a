/*
 * Provides the GDI tests with a white 32-bit surface whose pixels are read straight from memory,
 * and with helpers that run programs and find word positions in markup. Constructing a surface
 * starts Qt, selects a new DIB section into a memory DC and paints it white, so whatever is not
 * white afterwards was drawn by the test. Both counting methods read through Pixel, which hides
 * the row order. The text helpers are independent of the surfaces.
 */
#include "tests/platform/gdi/gdi_test_support.h"

#include <QGuiApplication>
#include <array>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gdi_test {

void StartQt() {
  if (QCoreApplication::instance()) return;
  // QGuiApplication keeps references to argc and argv, so they have to live as long as it does.
  // The application is never destroyed, and an instance that already exists is used as it is.
  static int argc = 1;
  static char name[] = "gdi_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  (void)app;
}

DibSurface::DibSurface(int w, int h, HDC reference, bool up) : width(w), height(h), bottomUp(up) {
  StartQt();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = up ? h : -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* data = nullptr;
  dc = CreateCompatibleDC(reference);
  bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  bits = static_cast<unsigned char*>(data);
  // The DC's original bitmap is kept because the destructor has to put it back before it can
  // delete this one.
  previous = SelectObject(dc, bitmap);
  RECT all{0, 0, w, h};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
}

DibSurface::~DibSurface() {
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

COLORREF DibSurface::Pixel(int x, int y) const {
  // Pixels of 4 bytes need no row padding, so a row is exactly width * 4 bytes, stored blue,
  // green, red. Coordinates are not checked and must lie on the surface.
  int row = bottomUp ? height - 1 - y : y;
  const unsigned char* p = bits + (static_cast<size_t>(row) * width + x) * 4;
  return RGB(p[2], p[1], p[0]);
}

// Counts pixels of this surface with no match in `other` within `shift` pixels in both directions;
// a shift of 1 tries up to 9 places. Places outside `other` are skipped, so a pixel with none left
// counts as different. The search runs one way only, so swapping the surfaces can change the
// count.
int DibSurface::CountDifferences(const DibSurface& other, int tolerance, int shift) const {
  auto close = [&](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
  };
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF a = Pixel(x, y);
      bool found = false;
      for (int dy = -shift; dy <= shift && !found; ++dy)
        for (int dx = -shift; dx <= shift && !found; ++dx) {
          int ox = x + dx, oy = y + dy;
          if (ox >= 0 && oy >= 0 && ox < other.width && oy < other.height) found = close(a, other.Pixel(ox, oy));
        }
      count += !found;
    }
  return count;
}

int DibSurface::CountNonWhite() const {
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Pixel(x, y) != RGB(255, 255, 255)) ++count;
  return count;
}

std::string RunProgram(const std::string& command) {
  // pclose runs as the deleter and its status is dropped, so a failed command looks like one with
  // little or no output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

bool WordBox(const std::string& html, const std::string& word, double* x, double* y) {
  // Finds the first element whose whole text is the word, then goes back to its opening tag.
  // Attributes are accepted only before the text, so a later word's numbers are not taken. *x may
  // already be set when yMin is missing and the result is false.
  size_t at = html.find(">" + word + "<");
  if (at == std::string::npos) return false;
  size_t open = html.rfind("<word", at);
  if (open == std::string::npos) return false;
  auto number = [&](const char* key, double* out) {
    size_t k = html.find(key, open);
    if (k == std::string::npos || k > at) return false;
    k += strlen(key);
    auto result = std::from_chars(html.data() + k, html.data() + html.size(), *out);
    return result.ec == std::errc();
  };
  return number("xMin=\"", x) && number("yMin=\"", y);
}

bool HaveProgram(const std::string& name) {
  return system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace gdi_test
