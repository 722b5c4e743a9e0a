// Print units: the 0.1-mm mapping at several resolutions, the printer DC
// of the library's printer and the printable area.
#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "tests/vorlan/print/print_fixture.h"

namespace {

TEST(PrintUnits, TenthMmMappingExtentsAtEveryResolution) {
  PrintFixture f;
  // The ratio of viewport to window is device pixels per 0.1 mm, dpi * 0.003937. The larger side
  // is set to 32767 and the other cut to a whole number: at 72 dpi 32767 * 0.283464 = 9288.3 gives
  // viewport 9288, at 300 dpi 32767 / 1.1811 = 27742.8 gives window 27742.
  struct Case {
    int dpi;
    int window, viewport;
  } cases[] = {{72, 32767, 9288}, {96, 32767, 12384}, {300, 27742, 32767}, {600, 13871, 32767}, {1200, 6935, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // The resolution is shared state that the next created DC picks up, so it is set before
    // CreateDCA and put back to 600 after the loop.
    gdi_printing::SetPdfPrinterResolution(c.dpi);
    HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    SetTenthMmMapping(dc, 100, 50);
    SIZE window, viewport;
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
    EXPECT_EQ(window.cx, c.window);
    EXPECT_EQ(window.cy, c.window);
    EXPECT_EQ(viewport.cx, c.viewport);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, static_cast<int>(100 * (c.dpi * 0.003937f)));
    // 10 mm is 10 / 25.4 inch on the device.
    POINT p{100, 0};
    // With the origin at 0 the converted point shows the scale alone.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    LPtoDP(dc, &p, 1);
    EXPECT_NEAR(p.x, c.dpi * 10 / 25.4, 1);
    SetTenthMmOrigin(dc, 10, 20);
    GetViewportOrgEx(dc, &origin);
    // This call rounds where SetTenthMmMapping cuts off: at 72 dpi 20 units are 5.67 pixels, so y
    // is 6.
    EXPECT_EQ(origin.y, static_cast<int>(20 * (c.dpi * 0.003937f) + 0.5f));
    DeleteDC(dc);
  }
  gdi_printing::SetPdfPrinterResolution(600);
  // The plain mode puts the DC into device units with the origin as given.
  HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  // The switch is global, so it is turned off again right after the one call it is meant for.
  TenthMmPlainMode() = 1;
  SetTenthMmMapping(dc, 7, 9);
  TenthMmPlainMode() = 0;
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  POINT origin;
  GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 7);
  // A null DC has to be accepted; the test passes by getting through the calls.
  SetTenthMmMapping(nullptr, 0, 0);
  SetTenthMmOrigin(nullptr, 0, 0);
  DeleteDC(dc);
  EXPECT_FLOAT_EQ(TenthMmToInch(1000), 3.937f);
  EXPECT_FLOAT_EQ(PointsToMm(100), 35.1f);
  // Halves go up: 2.5 becomes 3 and -0.5 becomes 0.
  RECT r = RoundRect({0.5f, 1.49f, 2.5f, -0.5f});
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 0);
}

TEST(PrintUnits, PrintableAreaByPaperAndStrips) {
  PrintFixture f;
  auto mode = [](short paper, short orientation, short width = 0, short length = 0) {
    DEVMODEA m{};
    m.dmSize = sizeof m;
    m.dmPaperSize = paper;
    m.dmOrientation = orientation;
    m.dmPaperWidth = width;
    m.dmPaperLength = length;
    return m;
  };
  struct Case {
    const char* name;
    DEVMODEA mode;
    float width, height, right, bottom;
  } cases[] = {
      {"A4", mode(DMPAPER_A4, DMORIENT_PORTRAIT), 2100.2f, 2970.1f, 0.42f, 0.33f},
      {"A4 landscape", mode(DMPAPER_A4, DMORIENT_LANDSCAPE), 2970.1f, 2100.2f, 0.33f, 0.42f},
      {"Letter", mode(DMPAPER_LETTER, DMORIENT_PORTRAIT), 2159.0f, 2794.0f, 9.4f, 4.4f},
      // 4 m long: the printable height is capped at 32,750.
      {"4 m", mode(DMPAPER_USER, DMORIENT_PORTRAIT, 2000, static_cast<short>(40000)), 2000.0f, 40000.0f, 10.25f, 7250.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.printer.GetSetup().HasDevMode = true;
    f.printer.GetSetup().DevMode = c.mode;
    float page[2], strips[4];
    ASSERT_EQ(GetPrintableArea(&f.printer, page, strips), 1);
    EXPECT_NEAR(page[0], c.width, 0.5);
    // In the 4 m case the length of 40000 wraps to -25536 in the 16-bit field and has to be read
    // back as 40000.
    EXPECT_NEAR(page[1], c.height, 0.5);
    EXPECT_NEAR(strips[0], 0, 0.01);
    EXPECT_NEAR(strips[1], 0, 0.01);
    EXPECT_NEAR(strips[2], c.right, 1);
    // For that paper 40000 - 32750 leaves a bottom strip of 7250.
    EXPECT_NEAR(strips[3], c.bottom, 1);
  }
  // Strips of the printer (here 300 pixels = 12.7 mm left) wider than a
  // 10-mm margin make that margin 0.
  f.printer.GetSetup().HasDevMode = false;
  gdi_printing::SetPdfPrinterStrips(300, 0, 0, 0);
  float page[2], strips[4];
  ASSERT_EQ(GetPrintableArea(&f.printer, page, strips), 1);
  EXPECT_NEAR(strips[0], 127.0f, 0.1);
  f.AddRows(3);
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, f.Layout(), 0, nullptr, -1);
  int minPage, maxPage, from, to;
  // GetDialogInfo paginates, and the margins checked below are read after it.
  out.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_EQ(maxPage, 1);
  EXPECT_EQ(out.LeftMarginTm, 0);
  EXPECT_NEAR(out.RightMarginTm, 100, 5);
  gdi_printing::SetPdfPrinterStrips(0, 0, 0, 0);
}

TEST(PrintUnits, WithoutAPrinterNothingIsMeasuredAndTheUserIsTold) {
  PrintFixture f;
  // The -1 marks let the check below show that a failed call leaves page unwritten.
  float page[2] = {-1, -1}, strips[4] = {-1, -1, -1, -1};
  EXPECT_EQ(GetPrintableArea(nullptr, page, strips), 0);
  f.printer.GetSetup().DeviceName = "no printer of this name";
  std::string shown;
  {
    ScopedModalResponder responder([&](const ModalContext& box) {
      shown = box.text;
      EndDialog(box.window, IDOK);
    });
    EXPECT_EQ(GetPrintableArea(&f.printer, page, strips), 0);
  }
  EXPECT_EQ(shown, "Fehler beim Ermitteln der Druckereinstellungen!");
  EXPECT_EQ(page[0], -1);
  // A DC the settings hold is handed out, not owned.
  f.printer.GetSetup().SetDC(std::make_unique<TPrintDC>("WINSPOOL", "PDF", nullptr, nullptr));
  // 7 is neither yes nor no, so a 0 afterwards was written by the call.
  int owned = 7;
  TPrintDC* dc = CreatePrinterDC(&f.printer, owned);
  EXPECT_EQ(dc, f.printer.GetSetup().GetDC());
  EXPECT_EQ(owned, 0);
}

}  // namespace
