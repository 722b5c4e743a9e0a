// The layout check of dialog templates.
#include "tests/support/template_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace vorlan_test {

namespace {

// Creates a dialog from its template and reports controls that leave the client area, overlap or
// are too small for their text. TemplateLayoutProblems first collects the rectangles of the
// visible controls in client coordinates, then makes three passes over them: bounds, pairs, texts.
// The text pass measures with the font each control reports and also tries the entries of
// otherTexts that carry its id. An empty result means that no pass found anything.
INT_PTR CALLBACK NoProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string Name(const DialogItemTemplate& item) {
  return "control " + std::to_string(item.id) + " (" + item.className + " \"" + item.text + "\")";
}

// "&OK" becomes "OK" and "A && B" becomes "A & B"; a single "&" at the very end stays.
std::string WithoutMnemonics(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

// Window class names ignore case, so "Button" and "BUTTON" must both match.
bool IsClass(const DialogItemTemplate& item, const char* name) { return strcasecmp(item.className.c_str(), name) == 0; }

}  // namespace

std::vector<std::string> TemplateLayoutProblems(const DialogTemplate& dialog,
                                                const std::vector<LayoutText>& otherTexts) {
  std::vector<std::string> problems;
  DialogTemplate shown = dialog;
  // A child dialog would need a parent window, and there is none here, so it is shown as a popup.
  shown.style = (dialog.style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP;
  HWND window = CreateDialogIndirectParamA(nullptr, &shown, nullptr, NoProc, 0);
  if (!window) return {"the dialog cannot be made"};
  RECT client{};
  GetClientRect(window, &client);
  struct Placed {
    const DialogItemTemplate* item;
    RECT rect;
    HWND control;
  };
  std::vector<Placed> placed;
  std::vector<HWND> controls;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) controls.push_back(child);
  // The controls are made in template order.
  for (size_t i = 0; i < dialog.items.size() && i < controls.size(); ++i) {
    const DialogItemTemplate& item = dialog.items[i];
    // Skipped only here, after the pairing by index; leaving hidden items out of one list earlier
    // would match controls with the wrong templates.
    if (!(item.style & WS_VISIBLE)) continue;
    RECT r{};
    GetWindowRect(controls[i], &r);
    // GetWindowRect gives screen coordinates, while the client rectangle starts at 0,0, so both
    // corners are mapped into the window before they are compared.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, window, corners, 2);
    placed.push_back({&item, {corners[0].x, corners[0].y, corners[1].x, corners[1].y}, controls[i]});
  }
  for (const Placed& p : placed) {
    if (p.rect.left < 0 || p.rect.top < 0 || p.rect.right > client.right || p.rect.bottom > client.bottom)
      problems.push_back(Name(*p.item) + " lies outside the dialog");
  }
  auto isGroup = [](const DialogItemTemplate& item) {
    return IsClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
  };
  for (size_t a = 0; a < placed.size(); ++a)
    for (size_t b = a + 1; b < placed.size(); ++b) {
      // A group box is meant to enclose other controls, so its overlaps are no problem.
      if (isGroup(*placed[a].item) || isGroup(*placed[b].item)) continue;
      RECT both{};
      // Rectangles that only touch do not intersect: one ending at x = 50 and one starting at 50
      // pass.
      if (IntersectRect(&both, &placed[a].rect, &placed[b].rect))
        problems.push_back(Name(*placed[a].item) + " overlaps " + Name(*placed[b].item));
    }
  HDC dc = GetDC(window);
  for (const Placed& p : placed) {
    const DialogItemTemplate& item = *p.item;
    std::vector<std::string> texts = {item.text};
    for (const LayoutText& other : otherTexts)
      if (other.id == item.id) texts.push_back(other.text);
    const bool isStatic = IsClass(item, "STATIC");
    const bool isButton = IsClass(item, "BUTTON");
    if (!isStatic && !isButton) continue;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(p.control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const int width = p.rect.right - p.rect.left;
    // A line fits when its characters do: the leading above them may be cut.
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // With a control 12 high and a leading of 3, a text 15 high still passes.
    const int height = p.rect.bottom - p.rect.top + metrics.tmInternalLeading;
    for (const std::string& raw : texts) {
      const std::string text = WithoutMnemonics(raw);
      if (text.empty()) continue;
      SIZE size{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
      int room = width;
      // The low style bits hold a number, not separate flags, so they are masked out before the
      // comparison.
      const DWORD type = item.style & (isStatic ? SS_TYPEMASK : BS_TYPEMASK);
      if (isButton) {
        const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
        // Of a width of 60 this leaves 42 for the check and radio types, 48 for a group box and 54
        // for other buttons.
        room -= box ? 18 : type == BS_GROUPBOX ? 12 : 6;
      }
      // SS_LEFT is 0, so a static control without an explicit type counts as wrapping.
      const bool wraps = isStatic && (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
      if (wraps) {
        RECT measure{0, 0, width, 0};
        // DT_CALCRECT draws nothing and sets the rectangle to the size needed. A single word wider
        // than the control cannot be broken and widens it, hence the check of right as well as
        // bottom.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_WORDBREAK);
        if (measure.bottom > height || measure.right > width)
          problems.push_back(Name(item) + ": \"" + raw + "\" needs " + std::to_string(measure.right) + "x" +
                             std::to_string(measure.bottom) + " of " + std::to_string(width) + "x" +
                             std::to_string(height));
      } else if (size.cx > room || size.cy > height) {
        problems.push_back(Name(item) + ": \"" + raw + "\" needs " + std::to_string(size.cx) + "x" +
                           std::to_string(size.cy) + " of " + std::to_string(room) + "x" + std::to_string(height));
      }
    }
    // The earlier font goes back in before the next control and before the release of the device
    // context.
    if (old) SelectObject(dc, old);
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return problems;
}

}  // namespace vorlan_test
