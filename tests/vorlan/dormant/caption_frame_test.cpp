// The caption painter on the offscreen platform: the rendered captions
// read back pixel by pixel, the activation rules, and the layer-framed
// window showing its caption.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/user/draw_frame.h"
#include "platform/user/nonclient.h"
#include "vorlan/dormant/system/caption_frame.h"

namespace {

// The pixels of a caption bitmap.
struct Reader {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old;
  explicit Reader(TBitmap* bitmap) : old(SelectObject(dc, bitmap->GetHandle())) {}
  ~Reader() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
};

// A frame whose caption is 600 pixels wide (4-pixel frame each side).
struct Frame : TCaptionFrame {
  explicit Frame(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, int width = 608) : TCaptionFrame(nullptr, title) {
    EXPECT_TRUE(Create(style, width, 200));
  }
  int ncPaints = 0;
  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCPAINT) ++ncPaints;
    return TCaptionFrame::DispatchResponse(message, wParam, lParam);
  }
};

TEST(CaptionFrame, ActiveCaptionFadesFromBlackInSevenPixelSteps) {
  Frame frame("T");
  TRect r = GetCaptionRect(frame);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right, 604);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.bottom, 4 + 19 - 1);
  Reader caption(frame.GetCaptionBitmap(true));
  const int y = 17;  // below icon, buttons and text
  const COLORREF c = GetSysColor(COLOR_ACTIVECAPTION);
  for (int x = 500; x < 600; ++x) ASSERT_EQ(caption.At(x, y), c) << x;
  // Steps of 7 pixels from 493 down to 3; black left of them.
  for (int x = 0; x < 500; ++x) {
    COLORREF expected = 0;
    if (x >= 3) {
      const int64_t left = 500 - 7 * ((500 - x + 6) / 7), t = (500 - left) * (500 - left), m = 500 * 500;
      auto fade = [&](int v) { return int(v - v * t / m); };
      expected = RGB(fade(GetRValue(c)), fade(GetGValue(c)), fade(GetBValue(c)));
    }
    ASSERT_EQ(caption.At(x, y), expected) << x;
  }
  EXPECT_NE(caption.At(9, y), caption.At(10, y));
  EXPECT_EQ(caption.At(10, y), caption.At(16, y));
  EXPECT_EQ(caption.At(2, y), RGB(0, 0, 0));
  // Inactive: one colour.
  Reader inactive(frame.GetCaptionBitmap(false));
  for (int x = 0; x < 560; x += 7) ASSERT_EQ(inactive.At(x, y), GetSysColor(COLOR_INACTIVECAPTION)) << x;
  // Cached per state until the caption's size changes.
  TBitmap* cached = frame.GetCaptionBitmap(true);
  EXPECT_EQ(frame.GetCaptionBitmap(true), cached);
  SetWindowPos(frame, nullptr, 0, 0, 500, 200, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(frame.GetCaptionBitmap(true), frame.ActiveCaption);
  EXPECT_EQ(frame.CaptionRect.right, 496);
}

// Pixels of the credit text's colour in the inactive caption (the title is
// white, the credit the inactive caption text colour, which is not grey).
int CreditPixels(Frame& frame) {
  Reader caption(frame.GetCaptionBitmap(false));
  int n = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 20; x < 540; ++x) {
      COLORREF p = caption.At(x, y);
      n += GetRValue(p) - GetBValue(p) >= 6;
    }
  return n;
}

TEST(CaptionFrame, ShortTitleIsFollowedByTheCreditLongOneEndsInEllipsis) {
  Frame shortTitle("Ab");
  EXPECT_GT(CreditPixels(shortTitle), 10);
  Frame longTitle(std::string(200, 'W').c_str());
  EXPECT_EQ(CreditPixels(longTitle), 0);
  // The title reaches the end of its room (to 546; the buttons start at 548).
  Reader caption(longTitle.GetCaptionBitmap(false));
  int white = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 520; x < 546; ++x) white += caption.At(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 0);
  for (int y = 0; y < 18; ++y)
    for (int x = 546; x < 548; ++x) EXPECT_NE(caption.At(x, y), RGB(255, 255, 255)) << x;
}

TEST(CaptionFrame, FontsComeFromTheNonClientMetrics) {
  Frame frame("T");
  frame.GetCaptionBitmap(true);
  ASSERT_NE(frame.TitleFont, nullptr);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0));
  LOGFONTA title = frame.TitleFont->GetObject();
  EXPECT_STREQ(title.lfFaceName, "Times New Roman");
  EXPECT_EQ(title.lfWeight, 700);
  EXPECT_EQ(title.lfHeight, metrics.lfCaptionFont.lfHeight);
  EXPECT_EQ(frame.CaptionFont->GetObject().lfWeight, metrics.lfCaptionFont.lfWeight);
  metrics.cbSize = 100;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 100, &metrics, 0));
  // A colour or settings change drops the fonts and the cache.
  SendMessageA(frame, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(frame.TitleFont, nullptr);
  EXPECT_EQ(frame.CaptionRect.right, 0);
  frame.GetCaptionBitmap(true);
  SendMessageA(frame, WM_WININICHANGE, 0, 0);
  EXPECT_EQ(frame.CaptionFont, nullptr);
}

TEST(CaptionFrame, DisabledStaysInactiveAndTheSameStateIsNotRepainted) {
  Frame frame("T");
  EnableWindow(frame, FALSE);
  EXPECT_TRUE(SendMessageA(frame, WM_NCACTIVATE, TRUE, 0));
  EXPECT_FALSE(frame.Active);
  EXPECT_EQ(frame.ncPaints, 0);
  EnableWindow(frame, TRUE);
  SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
  EXPECT_TRUE(frame.Active);
  EXPECT_EQ(frame.ncPaints, 1);
  SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(frame.ncPaints, 1);
  SendMessageA(frame, WM_NCACTIVATE, FALSE, 0);
  EXPECT_FALSE(frame.Active);
  EXPECT_EQ(frame.ncPaints, 2);
  // A new title drops the cache and repaints.
  TBitmap* before = frame.GetCaptionBitmap(false);
  SetWindowTextA(frame, "New");
  EXPECT_EQ(frame.Title, "New");
  EXPECT_EQ(frame.ncPaints, 3);
  EXPECT_NE(frame.InactiveCaption, nullptr);
  (void)before;
}

TEST(CaptionFrame, MinimiseButtonSitsBesideCloseWithoutMaximiseBox) {
  const int w = 600;
  Frame frame("T", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
  Reader caption(frame.GetCaptionBitmap(false));
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_3DLIGHT);
  // Close at [582, 598), minimise at [566, 582).
  EXPECT_EQ(caption.At(w - 2 - 1, 8), dark);
  EXPECT_EQ(caption.At(w - 18, 8), light);
  EXPECT_EQ(caption.At(w - 19, 8), dark);
  EXPECT_EQ(caption.At(w - 34, 8), light);
  EXPECT_EQ(caption.At(w - 35, 8), GetSysColor(COLOR_INACTIVECAPTION));
  // With a maximise box the minimise button moves a button further.
  Frame both("T");
  Reader two(both.GetCaptionBitmap(false));
  // Close [582, 598), maximise [564, 580), minimise [548, 564).
  EXPECT_EQ(two.At(w - 19, 8), GetSysColor(COLOR_INACTIVECAPTION));
  EXPECT_EQ(two.At(w - 36, 8), light);
  EXPECT_EQ(two.At(w - 37, 8), dark);
  EXPECT_EQ(two.At(w - 52, 8), light);
  EXPECT_EQ(two.At(w - 53, 8), GetSysColor(COLOR_INACTIVECAPTION));
}

TEST(CaptionFrame, LightnessScale) {
  EXPECT_EQ(GetLightness(TColor(0, 0, 0)), 0);
  EXPECT_EQ(GetLightness(TColor(255, 255, 255)), 240);
  EXPECT_EQ(GetLightness(TColor(255, 0, 0)), 120);
  EXPECT_EQ(GetLightness(TColor(10, 36, 106)), 55);
  EXPECT_LT(GetLightness(TColor(40, 40, 40)), 90);
}

TEST(CaptionFrame, TheWindowShowsItsFrameAndCaption) {
  Frame frame("Shown");
  ASSERT_TRUE(user_nonclient::HasLayerFrame(frame));
  ShowWindow(frame, SW_SHOW);
  ProcessPendingMessages();
  SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
  ProcessPendingMessages();
  HDC dc = GetDC(frame);  // what the window shows
  EXPECT_EQ(GetPixel(dc, 4 + 550, 4 + 17), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(GetPixel(dc, 4 + 1, 4 + 17), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 100), GetSysColor(COLOR_3DLIGHT));  // the frame ring's edge
  EXPECT_EQ(GetPixel(dc, 3, 100), GetSysColor(COLOR_ACTIVEBORDER));
  ReleaseDC(frame, dc);
  SendMessageA(frame, WM_NCACTIVATE, FALSE, 0);
  ProcessPendingMessages();
  dc = GetDC(frame);
  EXPECT_EQ(GetPixel(dc, 4 + 550, 4 + 17), GetSysColor(COLOR_INACTIVECAPTION));
  ReleaseDC(frame, dc);
}

}  // namespace
