// Print units and the printer DC.
#include "vorlan/print/print_units.h"

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/basefunc.h"

namespace {

// An inch has 254 tenths of a millimetre, and 1/254 is about 0.003937. Applied to pixels per inch
// it gives pixels per 0.1 mm: 600 dpi become 2.3622.
constexpr float kTenthMmToInch = 0.003937f;

// Device pixels per 0.1 mm along one axis.
float Factor(HDC dc, int index) { return TenthMmToInch(static_cast<float>(GetDeviceCaps(dc, index))); }

}  // namespace

float TenthMmToInch(float x) { return x * kTenthMmToInch; }
float MmToTenthMm(float x) { return x * 10.0f; }
// The same ratio holds for points to mm: 120 tenths of a point give 42.12, that is 4.212 mm.
float PointsToMm(float x) { return x * 0.351f; }

POINT RoundPoint(TFloatPoint p) { return {RoundToInt(p.x), RoundToInt(p.y)}; }

// Rounds each edge by itself rather than the size, so rectangles sharing an edge still share it
// afterwards.
RECT RoundRect(TFloatRect r) {
  return {RoundToInt(r.left), RoundToInt(r.top), RoundToInt(r.right), RoundToInt(r.bottom)};
}

// Returns a reference to one process-wide value, so callers switch the mode by assigning to the
// result, and for all DCs at once.
int& TenthMmPlainMode() {
  static int mode = 0;
  return mode;
}

void SetTenthMmMapping(HDC dc, float x, float y) {
  if (!dc) return;
  if (TenthMmPlainMode() == 1) {
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, static_cast<int>(x), static_cast<int>(y), nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    return;
  }
  float fy = Factor(dc, LOGPIXELSY);
  float fx = Factor(dc, LOGPIXELSX);
  // Viewport origins are in device pixels: at 600 dpi x = 100 becomes 236.22 and is cut to 236.
  SetViewportOrgEx(dc, static_cast<int>(x * fx), static_cast<int>(y * fy), nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  // Must precede the extent calls, which Windows ignores in the fixed mapping modes.
  SetMapMode(dc, MM_ANISOTROPIC);
  // Viewport divided by window extent must equal f. The larger one is pinned to 32767 to lose
  // little in the integer cut: f = 2.3622 gives 13871 to 32767, f = 0.377952 (96 dpi) gives 32767
  // to 12384.
  auto extents = [](float f, int& window, int& viewport) {
    if (f > 1) {
      window = static_cast<int>(32767 / f);
      viewport = 32767;
    } else {
      window = 32767;
      viewport = static_cast<int>(f * 32767);
    }
  };
  int wx, vx, wy, vy;
  extents(fx, wx, vx);
  extents(fy, wy, vy);
  SetWindowExtEx(dc, wx, wy, nullptr);
  SetViewportExtEx(dc, vx, vy, nullptr);
}

void SetTenthMmOrigin(HDC dc, float x, float y) {
  if (!dc) return;
  float fx = Factor(dc, LOGPIXELSX), fy = Factor(dc, LOGPIXELSY);
  POINT p = RoundPoint({x * fx, y * fy});
  SetViewportOrgEx(dc, p.x, p.y, nullptr);
}

TPrintDC* CreatePrinterDC(TPrinter* printer, int& owned) {
  // A static initializer, so the installation happens once, on the first call, even if that call
  // has no printer.
  static const bool installed = (InstallPrintOutputThroughFileSystem(), true);
  (void)installed;
  owned = 0;
  if (!printer) return nullptr;
  TPrintDialog::TData& data = printer->GetSetup();
  if (data.GetDC()) return data.GetDC();
  const char* device = data.DeviceName.empty() ? nullptr : data.DeviceName.c_str();
  const char* output = data.OutputName.empty() ? nullptr : data.OutputName.c_str();
  auto* dc = new TPrintDC(data.DriverName.c_str(), device, output, data.GetDevMode());
  if (!dc->GetHDC()) {
    delete dc;
    MessageBoxA(GetActiveWindow(), "Fehler beim Ermitteln der Druckereinstellungen!", "", MB_ICONINFORMATION);
    return nullptr;
  }
  owned = 1;
  return dc;
}

int GetPrintableArea(TPrinter* printer, float pageSize[2], float unprintable[4]) {
  int owned = 0;
  TPrintDC* dc = CreatePrinterDC(printer, owned);
  if (!dc) return 0;
  float fx = Factor(*dc, LOGPIXELSX), fy = Factor(*dc, LOGPIXELSY);
  // Pixels divided by pixels per 0.1 mm: 4960 pixels at 600 dpi give about 2099.7, nearly 210 mm.
  float width = GetDeviceCaps(*dc, PHYSICALWIDTH) / fx;
  float height = GetDeviceCaps(*dc, PHYSICALHEIGHT) / fy;
  // HORZSIZE is in whole millimetres, hence the 10; 1 / fx is the width of one pixel.
  float printableWidth = GetDeviceCaps(*dc, HORZSIZE) * 10 - 1 / fx;
  float printableHeight = GetDeviceCaps(*dc, VERTSIZE) * 10 - 1 / fy;
  if (printableWidth >= 32750) printableWidth = 32750;
  if (printableHeight >= 32750) printableHeight = 32750;
  float left = GetDeviceCaps(*dc, PHYSICALOFFSETX) / fx;
  float top = GetDeviceCaps(*dc, PHYSICALOFFSETY) / fy;
  pageSize[0] = width;
  pageSize[1] = height;
  unprintable[0] = left;
  unprintable[1] = top;
  // The remainder of the page: width 2100, printable 2000 and left 42 leave 58.
  unprintable[2] = width - printableWidth - left;
  unprintable[3] = height - printableHeight - top;
  // A DC left by a print dialog belongs to the printer's settings and must survive this call.
  if (owned) delete dc;
  return 1;
}
