// The pick-a-pixel dialog on the offscreen platform: clicks given while the
// dialog runs, and the colour resolved against the picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/gdi/gdi_palette.h"
#include "vorlan/dormant/bitmaps/touch_window.h"

namespace {

COLORREF Colour(int x, int y) { return RGB(40 * x + 10, 50 * y + 5, 200 - 30 * x); }

std::unique_ptr<TDib> Picture24(int w, int h) {
  auto d = std::make_unique<TDib>(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d->GetBits() + (h - 1 - y) * d->RowBytes() + 3 * x;
      COLORREF c = Colour(x, y);
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return d;
}

// An indexed picture of one index everywhere, with the given table.
std::unique_ptr<TDib> Indexed(int colours, uint8_t index, const std::vector<COLORREF>& table) {
  auto d = std::make_unique<TDib>(6, 4, uint32_t(colours));
  for (size_t i = 0; i < table.size(); ++i)
    d->GetColors()[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
  const int bits = d->BitsPixel();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t* row = d->GetBits() + y * d->RowBytes();
      if (bits == 8) row[x] = index;
      else row[x / 2] = uint8_t(index << 4 | index);
    }
  return d;
}

// The dialog with a window that shows one colour instead of the picture.
class TSolidTouch : public TTouchWindow {
 public:
  TSolidTouch(TDib* dib, COLORREF shown) : TTouchWindow(nullptr, dib), shown_(shown) {}
  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PAINT) return TTouchWindow::DispatchResponse(message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(HWindow, &paint);
    HBRUSH brush = CreateSolidBrush(shown_);
    RECT all{0, 0, 4000, 4000};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(HWindow, &paint);
    return true;
  }

 private:
  COLORREF shown_;
};

// Runs the dialog: the ignored clicks first, then the pick; ends it with
// IDCANCEL when it is still open afterwards.
int RunPicking(TTouchWindow& dialog, std::vector<POINT> ignored, POINT pick, bool* openAfterIgnored = nullptr) {
  ScopedModalResponder responder([&](const ModalContext& context) {
    EXPECT_EQ(context.templateName, "IDD_TOUCH");
    for (POINT p : ignored) SimulateClick(context.window, p.x, p.y);
    ProcessPendingMessages();
    if (openAfterIgnored) *openAfterIgnored = IsWindow(context.window) && !TTouchWindow::PointPicked;
    SimulateClick(context.window, pick.x, pick.y);
    ProcessPendingMessages();
    if (CurrentModalWindow() == context.window) EndDialog(context.window, IDCANCEL);
  });
  return dialog.Execute();
}

TEST(TouchWindow, PicksTheBottomRightPixelAndIgnoresClicksBeside) {
  auto picture = Picture24(5, 4);
  TTouchWindow dialog(nullptr, picture.get());
  bool open = false;
  EXPECT_EQ(RunPicking(dialog, {{5, 0}, {0, 4}, {30, 30}}, {4, 3}, &open), IDOK);
  EXPECT_TRUE(open);
  EXPECT_TRUE(TTouchWindow::PointPicked);
  EXPECT_EQ(TTouchWindow::PickedPoint.x, 4);
  EXPECT_EQ(TTouchWindow::PickedPoint.y, 3);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(4, 3));
  // What the window shows is the picture: the screen colour agrees.
  TTouchWindow second(nullptr, picture.get());
  EXPECT_FALSE(TTouchWindow::PointPicked);
  EXPECT_EQ(TTouchWindow::PickedPoint.x, 4);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(4, 3));
  EXPECT_EQ(RunPicking(second, {}, {0, 0}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(0, 0));
}

TEST(TouchWindow, TrueColourPictureGivesItsOwnPixelOnAPaletteScreen) {
  auto picture = Picture24(5, 4);
  gdi_palette::SetScreenDepthForTests(8);
  TTouchWindow dialog(nullptr, picture.get());
  int result = RunPicking(dialog, {}, {2, 1});
  gdi_palette::SetScreenDepthForTests(0);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(2, 1));
  // The window showed another colour there.
  TSolidTouch solid(picture.get(), RGB(9, 9, 9));
  EXPECT_EQ(RunPicking(solid, {}, {1, 1}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), Colour(1, 1));
}

TEST(TouchWindow, ColourTablesResolveByIndexOrNearestEntry) {
  const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 0, 240), RGB(0, 250, 0)};
  // 256 entries: the entry the pixel names, whatever the screen shows.
  auto eight = Indexed(256, 1, table);
  TSolidTouch a(eight.get(), RGB(0, 0, 255));
  EXPECT_EQ(RunPicking(a, {}, {3, 2}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), RGB(250, 0, 0));
  // 16 entries: the entry nearest to the screen colour.
  auto four = Indexed(16, 1, table);
  TSolidTouch b(four.get(), RGB(10, 10, 255));
  EXPECT_EQ(RunPicking(b, {}, {3, 2}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), RGB(0, 0, 240));
  // Shown as painted: the pixel's own entry is the nearest.
  TTouchWindow c(nullptr, four.get());
  EXPECT_EQ(RunPicking(c, {}, {5, 3}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), RGB(250, 0, 0));
}

TEST(TouchWindow, SixteenBitPictureWithoutTableKeepsTheScreenColour) {
  auto d = std::make_unique<TDib>(4, 4, 0);
  HGLOBAL block = GlobalAlloc(GHND, 40 + 8 * 4);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  *h = {40, 4, 4, 1, 16, BI_RGB, 32, 0, 0, 0, 0};
  GlobalUnlock(block);
  TDib sixteen(block);
  ASSERT_TRUE(sixteen.IsOK());
  TSolidTouch dialog(&sixteen, RGB(16, 200, 96));
  EXPECT_EQ(RunPicking(dialog, {}, {3, 3}), IDOK);
  EXPECT_EQ(COLORREF(TTouchWindow::PickedColor), RGB(16, 200, 96));
}

TEST(TouchWindow, WithoutPictureClicksAreIgnored) {
  TTouchWindow dialog(nullptr, nullptr);
  TTouchWindow::PickedPoint = TPoint(7, 7);
  EXPECT_EQ(RunPicking(dialog, {}, {0, 0}), IDCANCEL);
  EXPECT_FALSE(TTouchWindow::PointPicked);
  EXPECT_EQ(TTouchWindow::PickedPoint.x, 7);
}

}  // namespace
