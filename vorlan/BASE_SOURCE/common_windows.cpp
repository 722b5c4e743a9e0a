// common_utils: window texts and geometry, the font-dialog defaults, key
// states and the numbers of edit controls.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/number_text.h"

namespace {

// The shortened text of FitTextToWindow; made on first use.
std::string* g_fitted_text = nullptr;

// Holds a window's device context with the window's own font selected, so text is measured as the
// control draws it. Without a context, Width gives 0 and callers need no check of their own.
class WindowFontDC {
 public:
  explicit WindowFontDC(HWND window) : window_(window), dc_(GetDC(window)) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
    // A fresh context starts with the system font. A null reply to WM_GETFONT means the control
    // uses that font, so nothing is selected and previous_ stays null.
    if (dc_ && font) previous_ = SelectObject(dc_, font);
  }
  ~WindowFontDC() {
    // The font belongs to the window, so it is taken out of the context before the context goes
    // back.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (dc_) ReleaseDC(window_, dc_);
  }
  // A copy would release the same context twice.
  WindowFontDC(const WindowFontDC&) = delete;
  WindowFontDC& operator=(const WindowFontDC&) = delete;
  HDC Get() const { return dc_; }
  int Width(const char* text, int length) const {
    SIZE size{0, 0};
    if (dc_) GetTextExtentPoint32A(dc_, text, length, &size);
    return size.cx;
  }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

// Fills every field set here from scratch, so old contents of data don't matter. With convert,
// points are scaled to pixels; without it the number goes into lfHeight as it stands.
void InitFont(TChooseFontData& data, int points, bool scalableOnly, const char* face,
              bool convert) {
  data.Flags = scalableOnly ? 0x30103 : 0x10103;
  data.Error = 0;
  data.DC = nullptr;
  data.Color = RGB(0, 0, 0);
  data.Style = nullptr;
  data.FontType = 0x6000;
  data.SizeMin = 0;
  data.SizeMax = 0;
  data.LogFont = LOGFONTA{};
  if (convert) {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // A negative height asks for character height rather than cell height. 10 points at 96 dpi
    // give MulDiv(10, 96, 72) = 13, stored as -13.
    data.LogFont.lfHeight = -MulDiv(points, dpi, 72);
  } else {
    data.LogFont.lfHeight = points;
  }
  data.LogFont.lfOutPrecision = 11;
  data.LogFont.lfQuality = 6;
  // Copies at most LF_FACESIZE - 1 characters and ends the name with a zero; a null or empty face
  // becomes Arial.
  lstrcpynA(data.LogFont.lfFaceName, face && *face ? face : "Arial", LF_FACESIZE);
  // PointSize counts tenths of a point: 10 points are stored as 100.
  data.PointSize = points * 10;
}

}  // namespace

// Cuts text from the front, so the end of a path stays readable behind the dots. The result points
// either into the caller's string or into the shared buffer. It is therefore valid only while that
// string lives unchanged, or until the next shortening or ReleaseFittedText.
const char* FitTextToWindow(TWindow* window, const std::string& text, bool setText) {
  if (!window || !window->HWindow || text.empty()) {
    // Empty text still reaches the window, so old contents are cleared.
    if (window && window->HWindow && setText) window->SetWindowText(text.c_str());
    return text.c_str();
  }
  RECT client{0, 0, 0, 0};
  window->GetClientRect(client);
  int available = client.right - client.left;
  WindowFontDC dc(window->HWindow);
  if (dc.Width(text.c_str(), static_cast<int>(text.size())) <= available) {
    if (setText) window->SetWindowText(text.c_str());
    return text.c_str();
  }
  // If the dots alone are too wide, this goes negative, no ending fits, kept stays 0 and the
  // result is just "...".
  available -= dc.Width("...", 3);
  size_t kept = 0;
  // Tries endings from longest to shortest, so the first that fits is the longest.
  for (size_t n = text.size(); n >= 1; --n) {
    if (dc.Width(text.c_str() + text.size() - n, static_cast<int>(n)) <= available) {
      kept = n;
      break;
    }
  }
  if (!g_fitted_text) g_fitted_text = new std::string;
  *g_fitted_text = "..." + text.substr(text.size() - kept);
  if (setText) window->SetWindowText(g_fitted_text->c_str());
  return g_fitted_text->c_str();
}

// Ends the life of any pointer FitTextToWindow returned into the buffer; a later shortening makes
// a new one.
void ReleaseFittedText() {
  delete g_fitted_text;
  g_fitted_text = nullptr;
}

// Uses the parent's rectangle, or the primary screen when there is no parent window. A window 400
// wide on a screen 1920 wide gets x = (1920 - 400) / 2 = 760.
void CenterWindowOnParent(TWindow* window, TWindow* parent) {
  if (!window || !window->HWindow) return;
  RECT own;
  window->GetWindowRect(own);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (parent && parent->HWindow) parent->GetWindowRect(area);
  int width = own.right - own.left;
  int height = own.bottom - own.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  window->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Starts from the active window when the given one is null or gone, so the result can be null if
// none is active. GetParent also gives the owner of a popup, so the climb leads out of a dialog to
// its owner.
HWND GetTopLevelOwner(HWND window) {
  if (!window || !IsWindow(window)) window = GetActiveWindow();
  while (window) {
    HWND parent = GetParent(window);
    if (!parent) break;
    window = parent;
  }
  return window;
}

void InitChooseFontData(TChooseFontData& data, int points, bool scalableOnly, const char* face) {
  InitFont(data, points, scalableOnly, face, true);
}

void InitChooseFontDataRaw(TChooseFontData& data, int points, bool scalableOnly, const char* face) {
  InitFont(data, points, scalableOnly, face, false);
}

// The high bit of the state marks a pressed key, which makes the signed result negative. The state
// belongs to the message being handled, not to this instant.
bool IsCtrlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }
bool IsShiftKeyDown() { return GetKeyState(VK_SHIFT) < 0; }

// Gives the control's place in the dialog's client coordinates, ready for creating another window
// there. On failure rect is left untouched. The control is destroyed only after it has been
// measured.
bool GetDlgItemRectRaw(HWND dialog, int id, RECT& rect, bool destroy) {
  HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (!control) return false;
  GetWindowRect(control, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  if (destroy) DestroyWindow(control);
  return true;
}

bool GetDlgItemRectEx(TWindow* dialog, int id, RECT& rect, bool destroy) {
  return dialog && GetDlgItemRectRaw(dialog->HWindow, id, rect, destroy);
}

// Treats a static control as a placeholder: success always destroys it and leaves just its
// rectangle. A control of another kind is refused and kept.
bool GetStaticItemRect(TWindow* dialog, int id, RECT& rect) {
  if (!dialog || !dialog->HWindow) return false;
  HWND control = GetDlgItem(dialog->HWindow, id);
  if (!control || (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) == 0) return false;
  return GetDlgItemRectRaw(dialog->HWindow, id, rect, true);
}

int GetTextWidth(TWindow* window, const char* text) {
  if (!window || !window->HWindow || !text) return 0;
  WindowFontDC dc(window->HWindow);
  return dc.Width(text, static_cast<int>(strlen(text)));
}

// Returns 0 when the font can't be measured; HeightToLines checks for this before it divides.
int GetLineHeight(TWindow* window) {
  if (!window || !window->HWindow) return 0;
  WindowFontDC dc(window->HWindow);
  TEXTMETRICA metrics{};
  if (!dc.Get() || !GetTextMetricsA(dc.Get(), &metrics)) return 0;
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// The margin counts above and below: 3 lines of 16 with a margin of 12 give 48 + 24 = 72.
int LinesToHeight(TWindow* window, int lines, int margin) {
  return std::max(1, lines * GetLineHeight(window) + 2 * margin);
}

int HeightToLines(TWindow* window, int height, int margin) {
  int line = GetLineHeight(window);
  if (line <= 0) return 1;
  // Both divisions drop their remainders separately: 72 / 16 = 4 less 24 / 16 = 1 gives 3 lines.
  // The result is at least 1.
  return std::max(1, std::max(height, 1) / line - 2 * margin / line);
}

int PointsToFontHeight(int tenthsOfPoint) {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // The screen's mapping is MM_TEXT: device and logical units are the same.
  return -std::abs(MulDiv(tenthsOfPoint, dpi, 720));
}

// Scales to the box with the proportions kept and centres the result. 400 x 200 in a 100 x 100 box
// becomes 100 x 50 at top 25. Without enlarge, a picture that already fits keeps its size. A zero
// measure returns false with out empty.
bool FitRectToBox(double width, double height, double boxWidth, double boxHeight, bool enlarge,
                  RECT& out) {
  out = {0, 0, 0, 0};
  if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) return false;
  double w = width, h = height;
  if (enlarge || width > boxWidth || height > boxHeight) {
    if (width > height) {
      w = boxWidth;
      h = height * boxWidth / width;
      // Fitting the longer side may overflow the other: 300 x 200 in 150 x 50 first gives 150 x
      // 100, then 75 x 50.
      if (h > boxHeight) {
        h = boxHeight;
        w = width * boxHeight / height;
      }
    } else {
      h = boxHeight;
      w = width * boxHeight / height;
      if (w > boxWidth) {
        w = boxWidth;
        h = height * boxWidth / width;
      }
    }
  }
  // Sizes are rounded before the edges are derived, so right - left is exactly the rounded width.
  LONG sizeX = static_cast<LONG>(lround(w));
  LONG sizeY = static_cast<LONG>(lround(h));
  out.left = static_cast<LONG>((boxWidth - sizeX) / 2);
  out.top = static_cast<LONG>((boxHeight - sizeY) / 2);
  out.right = out.left + sizeX;
  out.bottom = out.top + sizeY;
  return true;
}

// If the number can't be formatted, the control keeps its old text.
void SetEditNumber(long double value, int decimals, TWindow* control) {
  if (!control) return;
  char text[128];
  if (FormatNumber(text, sizeof text, value, decimals, true)) control->SetWindowText(text);
}

long double GetEditNumber(int decimals, TWindow* control) {
  if (!control) return 0;
  // Starts empty so that parsing meets a terminated string even if nothing is fetched.
  char text[128] = "";
  control->GetWindowText(text, sizeof text);
  for (char* c = text; *c; ++c)
    if (*c == ',') *c = '.';
  long double value = vorlan_number::ParseInCLocale(text);
  // Rounds by formatting to the wanted decimals and parsing again, so the result matches the
  // number as text.
  char rounded[128];
  if (!FormatNumber(rounded, sizeof rounded, value, decimals, false)) return 0;
  return vorlan_number::ParseInCLocale(rounded);
}
