// The preview's page view: zoom steps, the page grid and its painting,
// scroll ranges per zoom, and the keys.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/print/preview.h"
#include "vorlan/print/print_units.h"

// Lays out and paints the preview's pages and keeps the scroll bars in step with the zoom. A
// choice in the zoom box, the plus and minus keys and a resize end in ApplyZoom, which runs
// PaintPages without painting to measure the grid and then derives scroll units and ranges from
// it. WM_PAINT runs the same PaintPages with painting on, so measuring and drawing share one
// calculation. FirstPage and the scroller's position and units carry the state between the two,
// and Busy holds both back while the print-out is being rebuilt.
const char* const kZoomTexts[kZoomStepCount] = {"2.5%", "4.0%", "6.3%", "10%",  "16%",  "25%",
                                                "40%",  "63%",  "100%", "120%", "160%", "250%"};
// Runs parallel to kZoomTexts: the index chosen in the box picks the factor, so both tables need
// the same order. Index 8 is 100%.
const float kZoomFactors[kZoomStepCount] = {0.025f, 0.04f, 0.063f, 0.1f, 0.16f, 0.25f,
                                            0.4f,   0.63f, 1.0f,   1.2f, 1.6f,  2.5f};

namespace {

// In the logical units of the tenth-millimetre mapping, not pixels. It is the margin of a page too
// large for the window and also part of the vertical scroll step, so PaintPages and ApplyZoom must
// use the same value.
constexpr int kOuterMargin = 50;
constexpr int kShadow = 4;
constexpr int kZoomBoxId = 300;

// Held only while one is set, so nothing of it outlives the library.
std::function<void(TQLVPreviewWindow&)>* g_paintObserver = nullptr;

// Integer division rounded up, for positive divisors.
long CeilDiv(long a, long b) { return a <= 0 ? a / b : (a + b - 1) / b; }

}  // namespace

// An empty observer leaves the pointer null, which is what EvPaint tests before calling it.
void SetPreviewPaintObserver(std::function<void(TQLVPreviewWindow&)> observer) {
  delete g_paintObserver;
  g_paintObserver = observer ? new std::function<void(TQLVPreviewWindow&)>(std::move(observer)) : nullptr;
}

// ------------------------------------------------------------- zoom box

DEFINE_RESPONSE_TABLE1(TZoomComboBox, TComboBox)
  EV_CBN_SELCHANGE(kZoomBoxId, CbnSelChange),
END_RESPONSE_TABLE;

TZoomComboBox::TZoomComboBox(TQLVPreviewWindow* preview) : TComboBox(nullptr, kZoomBoxId), preview_(preview) {}

// The object is unregistered before its window is destroyed, so messages sent during destruction
// are not meant for a half-destroyed object. The IsWindow test covers a box that already went down
// with its parent bar.
TZoomComboBox::~TZoomComboBox() {
  UnregisterWindowObject(HWindow);
  if (HWindow && ::IsWindow(HWindow)) ::DestroyWindow(HWindow);
}

// The height of 200 includes the opened list; the closed box is much lower, which is why the tool
// bar measures the window before centring it.
bool TZoomComboBox::Create(HWND parent) {
  // A drop-down list that keeps the steps in their order.
  HWindow = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 75, 200,
                              parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kZoomBoxId)), nullptr, nullptr);
  RegisterWindowObject(HWindow, this);
  if (HWindow) ::SendMessageA(HWindow, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return HWindow != nullptr;
}

// Also called directly during window set-up to apply the first zoom. With nothing selected the
// index is negative and ApplyZoom ignores it.
void TZoomComboBox::CbnSelChange() {
  preview_->ApplyZoom(GetSelIndex());
  // Away from the box, so the arrow keys scroll instead of zooming.
  HWND parent = GetParentH();
  if (parent) ::SetFocus(parent);
}

// ------------------------------------------------------------- client

TPrevClient::TPrevClient(TQLVPreviewWindow* preview) : THostedWindow(nullptr), Preview(preview) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL;
  Attr.ExStyle = WS_EX_CLIENTEDGE;
  // Units of 1 and empty ranges are placeholders until ApplyZoom works out the real values.
  auto* scroller = new TProfiScroller(this, 1, 1, 0, 0);
  scroller->HasHScrollBar = scroller->HasVScrollBar = true;
  scroller->LinesFromClient = false;
  scroller->EraseOnScroll = false;
  Scroller = scroller;
}

LRESULT TPrevClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      EvPaint();
      return 0;
    // Reports the background as erased, because EvPaint fills the whole client area itself; a
    // separate erase would flicker.
    case WM_ERASEBKGND:
      return 1;
    // A new size changes how many pages fit, so the grid and ranges are worked out again for the
    // same zoom step. Preview can still be null here, as the client is made before the frame.
    case WM_SIZE:
      if (Preview) Preview->ApplyZoom(Preview->ZoomIndex);
      return 0;
    case WM_KEYDOWN:
      EvKeyDown(static_cast<UINT>(wParam));
      return 0;
    default:
      return THostedWindow::WindowProc(message, wParam, lParam);
  }
}

void TPrevClient::EvPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(*this, &paint);
  RECT client{};
  GetClientRect(client);
  HBRUSH grey = ::CreateSolidBrush(RGB(128, 128, 128));
  ::FillRect(dc, &client, grey);
  ::DeleteObject(grey);
  bool played = false;
  // While Busy is set the area stays plain grey, since the print-out's pages are being replaced.
  if (Preview && !Preview->Busy && Preview->PrintOut) {
    // The paint DC is the print-out's only for this paint.
    HDC kept = Preview->PrintOut->DC;
    Preview->PrintOut->DC = dc;
    PageGrid grid;
    Preview->PaintPages(dc, grid, true);
    Preview->PrintOut->DC = kept;
    played = true;
  }
  ::EndPaint(*this, &paint);
  // Runs after EndPaint and just for paints that went through the page code, not for the grey
  // ones.
  if (played && g_paintObserver) (*g_paintObserver)(*Preview);
}

// Control switches the axis, but not the same way for both pairs: Page Up and Page Down move
// vertically and with Control sideways, while Home and End move sideways and with Control
// vertically.
void TPrevClient::EvKeyDown(UINT key) {
  TProfiScroller& s = GetScroller();
  bool control = ::GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_PRIOR:
      if (control) s.ScrollTo(s.XPos - s.XPage, s.YPos);
      else s.ScrollTo(s.XPos, s.YPos - s.YPage);
      break;
    case VK_NEXT:
      if (control) s.ScrollTo(s.XPos + s.XPage, s.YPos);
      else s.ScrollTo(s.XPos, s.YPos + s.YPage);
      break;
    case VK_END:
      if (control) s.ScrollTo(s.XPos, s.YRange);
      else s.ScrollTo(s.XRange, s.YPos);
      break;
    case VK_HOME:
      if (control) s.ScrollTo(s.XPos, 0);
      else s.ScrollTo(0, s.YPos);
      break;
    case VK_LEFT: s.ScrollTo(s.XPos - s.XLine, s.YPos); break;
    case VK_UP: s.ScrollTo(s.XPos, s.YPos - s.YLine); break;
    case VK_RIGHT: s.ScrollTo(s.XPos + s.XLine, s.YPos); break;
    case VK_DOWN: s.ScrollTo(s.XPos, s.YPos + s.YLine); break;
    case VK_ADD:
    case VK_SUBTRACT: {
      if (!Preview || !Preview->ZoomBox) break;
      int selected = Preview->ZoomBox->GetSelIndex();
      int next = key == VK_ADD ? selected + 1 : selected - 1;
      // At either end of the steps the key does nothing instead of wrapping round.
      if (next < 0 || next >= kZoomStepCount) break;
      Preview->ZoomBox->SetSelIndex(next);
      // Selecting an entry from code raises no CBN_SELCHANGE in Windows, so the zoom has to be
      // applied explicitly.
      Preview->ApplyZoom(next);
      break;
    }
    default:
      break;
  }
}

// ------------------------------------------------------------- the grid

void TQLVPreviewWindow::PaintPages(HDC dc, PageGrid& grid, bool paint) {
  // Even a call with paint off sets FirstPage and the status text; it skips just the drawing.
  if (Busy || !PrintOut) return;
  SetTenthMmMapping(dc, 0, 0);
  const float factor = PrintOut->Zoom;
  // The gap shrinks with the zoom down to 5: 40 at 100%, but at 10% the computed 4 is raised to 5.
  const int gap = std::max(5, RoundToInt(40 * factor));
  const int pw = RoundToInt(PrintOut->PageSize[0] * factor);
  const int ph = RoundToInt(PrintOut->PageSize[1] * factor);
  RECT client{};
  Client->GetClientRect(client);
  POINT size[2] = {{0, 0}, {client.right, client.bottom}};
  ::DPtoLP(dc, size, 2);
  // Absolute differences of the two converted corners, so neither the origin nor the direction of
  // the y axis matters.
  const int cw = std::abs(size[1].x - size[0].x), ch = std::abs(size[1].y - size[0].y);
  TProfiScroller& s = Client->GetScroller();
  long xo = s.XPos * s.XUnit, yo = s.YPos * s.YUnit;
  // With cw 3000, pw 525 and gap 10 this gives 3000 / 535 = 5 columns; the centring below then
  // leaves (3000 - 40 - 2625) / 2 = 167 on the left.
  int columns = std::max(1, cw / std::max(1, pw + gap));
  int rows = std::max(1, ch / std::max(1, ph + gap));
  int left = kOuterMargin, top = kOuterMargin;
  if (pw < cw) {
    xo = 0;
    left = static_cast<int>((cw - (columns - 1) * gap - columns * pw) * 0.5);
    grid.HorzOverflow = false;
  } else {
    grid.HorzOverflow = true;
  }
  if (ph < ch) {
    yo = 0;
    top = static_cast<int>((ch - (rows - 1) * gap - rows * ph) * 0.5);
    grid.VertOverflow = false;
    // Here the scroll position counts screens and YUnit is the number of pages on one: position 1
    // with 6 pages a screen starts at page 7.
    FirstPage = static_cast<int>(s.YPos * s.YUnit + 1);
  } else {
    grid.VertOverflow = true;
    long step = ph + kOuterMargin;
    // Now the position is a distance. With ph 2970 the step is 3020, so an offset of 3500 starts
    // at page 2 with 480 of it scrolled out at the top.
    FirstPage = static_cast<int>(yo / step + 1);
    yo %= step;
    // One page cut off at the top and the next one below it.
    rows = 2;
  }
  grid.Columns = columns;
  grid.Rows = rows;
  grid.TopMargin = top;
  grid.PageWidth = pw;
  grid.PageHeight = ph;
  const int pages = PrintOut->PageCount();
  char status[64];
  std::snprintf(status, sizeof status, "Seite %d von %d", FirstPage, pages);
  if (StatusBar) StatusBar->SetText(status);
  int n = FirstPage;
  HPEN pen = paint ? ::CreatePen(PS_SOLID, 3, RGB(0, 0, 0)) : nullptr;
  HBRUSH white = paint ? ::CreateSolidBrush(RGB(255, 255, 255)) : nullptr;
  for (int j = 0; j < rows && n <= pages; ++j) {
    for (int k = 0; k < columns && n <= pages; ++k, ++n) {
      if (!paint) continue;
      RECT page{static_cast<int>((pw + gap) * k - xo + left), static_cast<int>((ph + gap) * j - yo + top), 0, 0};
      page.right = page.left + pw;
      page.bottom = page.top + ph;
      ::FillRect(dc, &page, white);
      // The outline is drawn with a null brush so that it leaves the white fill alone.
      HGDIOBJ oldPen = ::SelectObject(dc, pen);
      HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
      ::Rectangle(dc, page.left, page.top, page.right, page.bottom);
      ::MoveToEx(dc, page.right + kShadow, page.top + kShadow, nullptr);
      ::LineTo(dc, page.right + kShadow, page.bottom + kShadow);
      ::LineTo(dc, page.left + kShadow, page.bottom + kShadow);
      ::SelectObject(dc, oldBrush);
      ::SelectObject(dc, oldPen);
      // The page was drawn from its printable area's corner: play it there.
      TFloatPoint origin{page.left + PrintOut->Unprintable[0] * factor, page.top + PrintOut->Unprintable[1] * factor};
      PrintOut->PlayPreviewPage(dc, origin, n);
      // The next page's rectangle is computed from origin 0, 0, so the mapping returns there after
      // each played page.
      SetTenthMmOrigin(dc, 0, 0);
    }
  }
  if (pen) ::DeleteObject(pen);
  if (white) ::DeleteObject(white);
}

void TQLVPreviewWindow::ApplyZoom(int index) {
  // A negative index means no selection. The step is stored below even when there is no window
  // yet, so a later resize can use it.
  if (index < 0) return;
  ZoomIndex = index;
  if (!PrintOut || !Client || !Client->GetHandle()) return;
  // Saved first because the measuring call overwrites FirstPage.
  const int oldFirstPage = FirstPage;
  TProfiScroller& s = Client->GetScroller();
  s.XUnit = s.YUnit = s.XLine = s.YLine = s.XPage = s.YPage = 1;
  PrintOut->Zoom = kZoomFactors[std::min(index, kZoomStepCount - 1)];
  HDC screen = ::GetDC(*Client);
  PageGrid grid;
  PaintPages(screen, grid, false);
  RECT client{};
  Client->GetClientRect(client);
  POINT size[2] = {{0, 0}, {client.right, client.bottom}};
  ::DPtoLP(screen, size, 2);
  ::ReleaseDC(*Client, screen);
  const long cw = std::abs(size[1].x - size[0].x), ch = std::abs(size[1].y - size[0].y);
  const long pages = PrintOut->PageCount();
  long xRange = 0;
  if (grid.HorzOverflow) {
    // A scroll unit is a tenth of the window and a page half of it. With cw 1900 and a page 2100
    // wide: unit 190, XPage 5, and a range of 200 / 190 rounded up to 2.
    s.XUnit = std::max(1, static_cast<int>(cw / 10));
    s.XPage = std::max(1, static_cast<int>(cw / (s.XUnit * 2)));
    xRange = CeilDiv(grid.PageWidth - cw, s.XUnit);
  }
  if (grid.VertOverflow) {
    s.YUnit = std::max(1, static_cast<int>(ch / 10));
    long yRange = CeilDiv(pages * (grid.PageHeight + kOuterMargin) - ch, s.YUnit);
    s.YPage = std::max(1, static_cast<int>(ch / (s.YUnit * 2)));
    s.SetRange(xRange, std::max(0L, yRange));
    // Coming from whole-page mode the old position counted screens, so the distance is worked out
    // anew from the old first page. Otherwise the position is left as it is.
    if (!PageMode) s.ScrollTo(0, static_cast<long>(oldFirstPage - 1) * (grid.PageHeight + kOuterMargin) / s.YUnit);
  } else {
    long perScreen = std::max(1, grid.Rows * grid.Columns);
    // Ten pages at 6 a screen need 2 screens, so the positions run from 0 to 1.
    long yRange = std::max(0L, CeilDiv(pages, perScreen) - 1);
    s.SetRange(xRange, yRange);
    s.YUnit = static_cast<int>(perScreen);
    // Back from distance mode, the old first page picks its screen: page 8 at 6 a screen gives 7 /
    // 6 = 1, the screen that starts with page 7.
    if (PageMode) s.ScrollTo(0, (oldFirstPage - 1) / perScreen);
  }
  // True while a page is higher than the window; the next call compares against it to see whether
  // the meaning of the scroll position has changed.
  PageMode = grid.VertOverflow;
  ::InvalidateRect(*Client, nullptr, TRUE);
}
