// Gadgets, gadget windows, the status bar and the gauge.
#include "platform/owl/gadgets.h"

#include <algorithm>

#include "platform/owl/decorated_frame.h"
#include "platform/user/draw_frame.h"

namespace {

// Used both as the gap around the row of gadgets and as padding inside a text gadget.
// DesiredHeight and LayoutSession must both count it, or gadgets would get less height than they
// asked for.
constexpr int kMargin = 2;

HINSTANCE ModuleHandle(const TWindow* window) {
  return window && window->GetModule() ? window->GetModule()->GetHandle() : nullptr;
}

// The part of a resource string before "\n" is the hint, after it the
// tooltip (the whole text when there is no "\n").
std::string StringPart(HINSTANCE module, int id, bool tooltip) {
  char buffer[512] = "";
  // An id of 0 or less means no string, so a gadget without a hint never reaches the resource
  // lookup. "Open a file\nOpen" gives the hint "Open a file" and the tooltip "Open".
  if (id <= 0 || LoadStringA(module, static_cast<UINT>(id), buffer, sizeof buffer) <= 0) return "";
  std::string text = buffer;
  size_t at = text.find('\n');
  if (at == std::string::npos) return text;
  return tooltip ? text.substr(at + 1) : text.substr(0, at);
}

// Measures on the screen DC, so sizes can be asked for before any window exists. The font must be
// the one PaintGadgets selects, or text would not fit the measured width.
SIZE TextExtent(HFONT font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

}  // namespace

// ------------------------------------------------------------------ gadgets

void TGadget::Paint(HDC dc) {
  RECT r = Bounds;
  if (Border == TGadgetBorder::Raised) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  else if (Border == TGadgetBorder::Recessed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (Border == TGadgetBorder::Plain) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_MONO);
}

// Does nothing until the gadget is inserted and its window exists; the first paint then shows the
// current state anyway.
void TGadget::Invalidate() {
  if (Window && Window->GetHandle()) InvalidateRect(*Window, &Bounds, TRUE);
}

TTextGadget::TTextGadget(int id, TGadgetBorder border, TAlign align, int numChars, const char* text)
    : TGadget(id, border), align_(align), numChars_(numChars), text_(text ? text : "") {}

void TTextGadget::SetText(const char* text) {
  std::string value = text ? text : "";
  // An unchanged text causes no repaint, so callers may set it repeatedly without flicker.
  if (value == text_) return;
  text_ = value;
  Invalidate();
}

// The width comes from numChars_, not from the text, so SetText never needs a new layout. With an
// "M" of 10 by 13 pixels, 10 characters ask for 108 by 19. A longer text is clipped when drawn.
SIZE TTextGadget::GetDesiredSize() {
  SIZE one = TextExtent(Window ? Window->GadgetFont() : nullptr, "M");
  return {numChars_ * one.cx + 2 * kMargin + 4, one.cy + 2 * kMargin + 2};
}

void TTextGadget::Paint(HDC dc) {
  TGadget::Paint(dc);
  RECT r = Bounds;
  InflateRect(&r, -kMargin - 1, -1);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  format |= align_ == Right ? DT_RIGHT : align_ == Center ? DT_CENTER : DT_LEFT;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &r, format);
}

TModeGadget::TModeGadget(int virtualKey, const char* text)
    : TTextGadget(0, TGadgetBorder::Recessed, Center, 4, text), key_(virtualKey) {}

void TModeGadget::Paint(HDC dc) {
  TGadget::Paint(dc);
  // The low bit of GetKeyState is the toggle state, not whether the key is held down. It is read
  // while painting, so a change shows at the next repaint; the border is drawn in both states.
  if (!(GetKeyState(key_) & 1)) return;
  RECT r = Bounds;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

TButtonGadget::TButtonGadget(int bitmapId, int command)
    : TGadget(command, TGadgetBorder::None), bitmapId_(bitmapId), command_(command) {}

TButtonGadget::~TButtonGadget() {
  if (bitmap_) DeleteObject(bitmap_);
}

// Room for a 32 by 32 image with 3 pixels on each side, 38 by 38 in all, whatever the size of the
// bitmap resource.
SIZE TButtonGadget::GetDesiredSize() { return {32 + 2 * 3, 32 + 2 * 3}; }

void TButtonGadget::Paint(HDC dc) {
  // Loaded at the first paint, because the module is known only through Window, which Insert sets.
  // The handle is kept until the destructor; a failed load is tried again at the next paint and
  // leaves just the edge.
  if (!bitmap_) bitmap_ = LoadBitmapA(ModuleHandle(Window), MAKEINTRESOURCEA(bitmapId_));
  RECT r = Bounds;
  DrawEdge(dc, &r, Pressed ? EDGE_SUNKEN : BDR_RAISEDINNER, BF_RECT);
  if (!bitmap_) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap_);
  // A pressed button's image moves one pixel right and down, still inside the 3-pixel border.
  int shift = Pressed ? 1 : 0;
  BitBlt(dc, Bounds.left + 3 + shift, Bounds.top + 3 + shift, 32, 32, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void TButtonGadget::Activate() {
  if (!Window || !Window->GetHandle()) return;
  // The command goes to the frame's response table.
  HWND target = GetParent(*Window);
  // SendMessageA returns only after the command's handler has run. Without a parent window the
  // command goes to the gadget window itself.
  SendMessageA(target ? target : Window->GetHandle(), WM_COMMAND, MAKEWPARAM(command_, 0), 0);
}

TControlGadget::TControlGadget(TWindow& control, TGadgetBorder border) : TGadget(0, border), control_(control) {}

SIZE TControlGadget::GetDesiredSize() {
  RECT r{};
  // A living window reports its present size; before creation the size comes from the creation
  // attributes. A control with neither asks for 0 by 0.
  if (control_.GetHandle()) control_.GetWindowRect(r);
  else if (auto* hosted = dynamic_cast<THostedWindow*>(&control_)) r = {0, 0, hosted->Attr.W, hosted->Attr.H};
  return {r.right - r.left, r.bottom - r.top};
}

void TControlGadget::SetBounds(const RECT& bounds) {
  TGadget::SetBounds(bounds);
  if (!control_.GetHandle()) return;
  SIZE size = GetDesiredSize();
  // The control keeps its own size and is centred vertically: bounds from 2 to 40 and a height of
  // 21 give y = 2 + 17 / 2 = 10. One taller than the bounds starts at their top.
  int y = bounds.top + std::max(0, static_cast<int>((bounds.bottom - bounds.top - size.cy) / 2));
  control_.SetWindowPos(nullptr, bounds.left, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControlGadget::Created() {
  if (control_.GetHandle() || !Window) return;
  if (auto* hosted = dynamic_cast<THostedWindow*>(&control_)) {
    // The parent must be set before Create so that the control becomes a child of the gadget
    // window; SetBounds passes coordinates relative to that window.
    hosted->Parent = Window;
    hosted->Create();
  }
}

// ----------------------------------------------------------- gadget windows

TGadgetWindow::TGadgetWindow(TWindow* parent, TModule* module) : THostedWindow(parent, nullptr, module) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  SetGadgetFont(8);
}

TGadgetWindow::~TGadgetWindow() {
  // The window is taken down while the gadgets and the font still exist, since messages arriving
  // meanwhile may still use them in WindowProc.
  DestroyHostedWindow();
  gadgets_.clear();
  if (font_) DeleteObject(font_);
}

// The gadget must come from new, as a unique_ptr will delete it. Before the window exists it is
// only stored; Create later calls Created and lays it out.
void TGadgetWindow::Insert(TGadget& gadget) {
  gadget.Window = this;
  gadgets_.emplace_back(&gadget);
  if (GetHandle()) {
    gadget.Created();
    LayoutSession();
  }
}

// Returns the first match in layout order. Separators, controls and mode indicators all have id 0,
// so 0 does not single one out.
TGadget* TGadgetWindow::GadgetWithId(int id) const {
  for (const auto& gadget : gadgets_)
    if (gadget->GetId() == id) return gadget.get();
  return nullptr;
}

// The negative height asks for character height rather than cell height: 8 points give -MulDiv(8,
// 96, 72) = -11 pixels. Gadget sizes follow the new font at the next LayoutSession.
void TGadgetWindow::SetGadgetFont(int pointSize) {
  if (font_) DeleteObject(font_);
  // Points at 96 dpi.
  font_ = CreateFontA(-MulDiv(pointSize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

// The tallest gadget decides. A 38-pixel button gives 42, or 44 with a border, and LayoutSession
// takes the same amounts off again.
int TGadgetWindow::DesiredHeight() {
  int height = 0;
  for (const auto& gadget : gadgets_) height = std::max(height, static_cast<int>(gadget->GetDesiredSize().cy));
  return height + 2 * kMargin + (HasBorder ? 2 : 0);
}

// Two passes: the first adds up the fixed widths and counts the wide gadgets, the second places
// them all from left to right. A client width of 200 with 80 fixed leaves 200 - 4 - 80 = 116, so
// two wide gadgets get 58 each. When the fixed widths exceed the room, wide gadgets shrink to 0
// and the rest run past the right edge.
void TGadgetWindow::LayoutSession() {
  if (!GetHandle()) return;
  RECT client{};
  GetClientRect(client);
  int top = kMargin + (HasBorder ? 1 : 0), bottom = client.bottom - kMargin - (HasBorder ? 1 : 0);
  int fixed = 0, wide = 0;
  for (const auto& gadget : gadgets_) {
    if (gadget->WideAsPossible) ++wide;
    else fixed += gadget->GetDesiredSize().cx;
  }
  int spare = std::max(0, static_cast<int>(client.right - 2 * kMargin - fixed));
  int x = kMargin;
  for (const auto& gadget : gadgets_) {
    int width = gadget->WideAsPossible ? spare / std::max(1, wide) : gadget->GetDesiredSize().cx;
    gadget->SetBounds({x, top, x + width, bottom});
    x += width;
  }
  InvalidateRect(*this, nullptr, TRUE);
}

bool TGadgetWindow::Create() {
  if (!THostedWindow::Create()) return false;
  // Hosted controls need their windows before the layout below, because TControlGadget::SetBounds
  // does not move a control that has no handle.
  for (const auto& gadget : gadgets_) gadget->Created();
  if (ShowTooltips) {
    tooltip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, GetHandle(), nullptr, nullptr, nullptr);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // One tool covers the whole window instead of one per gadget; WM_MOUSEMOVE swaps its text as
    // the mouse passes between gadgets. TTF_SUBCLASS lets the tooltip see the window's mouse
    // messages by itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetHandle();
    tool.uId = reinterpret_cast<UINT_PTR>(GetHandle());
    tool.lpszText = const_cast<char*>("");
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
  LayoutSession();
  return true;
}

void TGadgetWindow::PaintGadgets(HDC dc) {
  // Gadgets draw text with whatever font the DC holds, so it is selected once here for all of them
  // and put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, font_);
  for (const auto& gadget : gadgets_) gadget->Paint(dc);
  SelectObject(dc, old);
}

LRESULT TGadgetWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto hit = [&](LPARAM point) -> TGadget* {
    // The coordinates are signed: with the mouse captured, a point left of or above the window is
    // negative, and 0xFFFB must read as -5. PtInRect leaves out the right and bottom edges, so
    // neighbouring gadgets do not both match.
    POINT p{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    for (const auto& gadget : gadgets_)
      if (PtInRect(&gadget->Bounds, p)) return gadget.get();
    return nullptr;
  };
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(*this, &paint);
      RECT client{};
      GetClientRect(client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      if (HasBorder) DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
      PaintGadgets(dc);
      EndPaint(*this, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // WM_PAINT fills the entire client area itself, so erasing first would only add flicker.
      return 1;
    case WM_SIZE:
      LayoutSession();
      return 0;
    case WM_LBUTTONDOWN: {
      pressed_ = hit(lParam);
      if (auto* button = dynamic_cast<TButtonGadget*>(pressed_)) {
        button->Pressed = true;
        button->Invalidate();
        // Capture brings the button-up message here even when the mouse is released outside the
        // window; otherwise the button would stay drawn as pressed.
        SetCapture(*this);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      TGadget* pressed = pressed_;
      pressed_ = nullptr;
      if (auto* button = dynamic_cast<TButtonGadget*>(pressed)) {
        button->Pressed = false;
        button->Invalidate();
        ReleaseCapture();
        // Releasing elsewhere cancels the click. Activate comes last, after the state and the
        // capture are cleared, because the command's handler runs inside it and may open a dialog.
        if (hit(lParam) == pressed) pressed->Activate();
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      TGadget* over = hit(lParam);
      // Tooltip and hint change only when the mouse enters another gadget or a gap, not at each
      // move.
      if (over == hovered_) return 0;
      hovered_ = over;
      int id = over ? over->HintId() : 0;
      HINSTANCE module = GetModule() ? GetModule()->GetHandle() : nullptr;
      if (tooltip_) {
        std::string tip = StringPart(module, id, true);
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = GetHandle();
        tool.uId = reinterpret_cast<UINT_PTR>(GetHandle());
        tool.lpszText = tip.data();
        SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
      }
      if (auto* frame = dynamic_cast<TDecoratedFrame*>(WindowObjectOf(GetParentH()))) {
        std::string hint = StringPart(module, id, false);
        // Null, unlike a blank text, means there is no hint, and TMessageBar::SetHintText then
        // shows its own text again.
        frame->SetHintText(id ? hint.c_str() : nullptr);
      }
      if (over) {
        // Leave tracking ends once WM_MOUSELEAVE is delivered, so it is requested again on
        // entering a gadget.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, GetHandle(), 0};
        TrackMouseEvent(&track);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      // Without this, coming back to the same gadget would look like no change and show no hint.
      hovered_ = nullptr;
      if (auto* frame = dynamic_cast<TDecoratedFrame*>(WindowObjectOf(GetParentH()))) frame->SetHintText(nullptr);
      return 0;
    default:
      return THostedWindow::WindowProc(message, wParam, lParam);
  }
}

TMessageBar::TMessageBar(TWindow* parent, TModule* module) : TGadgetWindow(parent, module) {
  auto* text = new TTextGadget(0, TGadgetBorder::Recessed, TTextGadget::Left, 10);
  text->WideAsPossible = true;
  // This must remain the first gadget: SetText, SetHintText and the TStatusBar constructor reach
  // it through gadgets_.front().
  Insert(*text);
}

void TMessageBar::SetText(const char* text) {
  // Kept apart from what the gadget shows, so that a hint can cover the text and a null hint can
  // restore it.
  text_ = text ? text : "";
  if (auto* gadget = dynamic_cast<TTextGadget*>(gadgets_.front().get())) gadget->SetText(text_.c_str());
  if (GetHandle()) SetWindowText(text_.c_str());
}

void TMessageBar::SetHintText(const char* hint) {
  if (auto* gadget = dynamic_cast<TTextGadget*>(gadgets_.front().get())) gadget->SetText(hint ? hint : text_.c_str());
}

TStatusBar::TStatusBar(TWindow* parent, TGadgetBorder border, unsigned modeIndicators, TModule* module)
    : TMessageBar(parent, module) {
  gadgets_.front()->Border = border;
  if (modeIndicators & CapsLock) Insert(*new TModeGadget(VK_CAPITAL, "CAPS"));
  if (modeIndicators & NumLock) Insert(*new TModeGadget(VK_NUMLOCK, "NUM"));
  if (modeIndicators & ScrollLock) Insert(*new TModeGadget(VK_SCROLL, "SCRL"));
  // Everything but the text gadget is an indicator at this point. With CAPS and NUM the count is
  // 2, and InsertBeforeIndicators puts a new gadget at index 1; later ones follow it in order.
  indicators_ = gadgets_.size() - 1;
}

void TStatusBar::InsertBeforeIndicators(TGadget& gadget) {
  gadget.Window = this;
  gadgets_.emplace(gadgets_.end() - static_cast<long>(indicators_), &gadget);
  if (GetHandle()) {
    gadget.Created();
    LayoutSession();
  }
}

// -------------------------------------------------------------------- gauge

TGauge::TGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool horizontal, int margin,
               TModule* module)
    : THostedWindow(parent, title, module), horizontal_(horizontal), margin_(margin) {
  Attr.Id = id;
  Attr.X = x, Attr.Y = y, Attr.W = w, Attr.H = h;
}

void TGauge::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  // std::clamp in SetValue needs a minimum no greater than the maximum. SetRange(50, 20) becomes
  // 50 to 50, and the value is pulled to 50.
  maximum_ = std::max(minimum, maximum);
  SetValue(value_);
}

void TGauge::SetValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  if (GetHandle()) InvalidateRect(*this, nullptr, TRUE);
}

// A spacing of 0 or less draws a solid bar. The thickness is a percentage of the spacing, and the
// change shows at the next paint.
void TGauge::SetLed(int spacing, int thickPercent) {
  ledSpacing_ = spacing;
  ledThick_ = thickPercent;
}

void TGauge::SetColor(COLORREF color) { color_ = color; }

LRESULT TGauge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return THostedWindow::WindowProc(message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(*this, &paint);
  RECT client{};
  GetClientRect(client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&client, -margin_, -margin_);
  int length = horizontal_ ? client.right - client.left : client.bottom - client.top;
  int span = maximum_ > minimum_ ? maximum_ - minimum_ : 1;
  // The product is formed in 64 bits so that a large range cannot overflow it. A length of 200
  // with value 25 in 0 to 100 fills 50 pixels; an empty range fills none.
  int filled = static_cast<int>(static_cast<long long>(length) * (value_ - minimum_) / span);
  HBRUSH brush = CreateSolidBrush(color_);
  if (ledSpacing_ > 0) {
    int thick = std::max(1, ledSpacing_ * ledThick_ / 100);
    // Only whole segments are drawn. With 50 pixels filled, spacing 10 and thickness 5, they start
    // at 0, 10, 20, 30 and 40. A vertical gauge grows from the bottom.
    for (int at = 0; at + thick <= filled; at += ledSpacing_) {
      RECT led = horizontal_ ? RECT{client.left + at, client.top, client.left + at + thick, client.bottom}
                             : RECT{client.left, client.bottom - at - thick, client.right, client.bottom - at};
      FillRect(dc, &led, brush);
    }
  } else if (filled > 0) {
    RECT bar = horizontal_ ? RECT{client.left, client.top, client.left + filled, client.bottom}
                           : RECT{client.left, client.bottom - filled, client.right, client.bottom};
    FillRect(dc, &bar, brush);
  }
  DeleteObject(brush);
  EndPaint(*this, &paint);
  return 0;
}
