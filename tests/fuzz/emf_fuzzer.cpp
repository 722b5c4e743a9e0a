// Reads arbitrary bytes as an enhanced metafile: a damaged file is refused
// without reading past the data; a sound one plays into a small bitmap.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/gdi.h"

namespace {

// Qt and the font caches start once, before the first input, so that what
// they keep until exit is not taken for a leak of an input.
void Start() {
  static bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "emf_fuzzer";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    HDC dc = CreateCompatibleDC(nullptr);
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Symbol"}) {
      HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, face);
      HGDIOBJ old = SelectObject(dc, font);
      TextOutA(dc, 0, 0, "Ag", 2);
      ExtTextOutA(dc, 0, 0, 0, nullptr, "Ag", 2, nullptr);
      SelectObject(dc, old);
      DeleteObject(font);
    }
    DeleteDC(dc);
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Start();
  if (size > (1 << 20)) return 0;
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!metafile) return 0;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT target{0, 0, 64, 64};
  PlayEnhMetaFile(dc, metafile, &target);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteEnhMetaFile(metafile);
  return 0;
}
