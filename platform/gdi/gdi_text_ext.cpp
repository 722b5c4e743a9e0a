// Text justification, tabbed extents and rotated text (a font's
// lfEscapement) on top of the mapped text path.
#include <QFontMetricsF>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_paths_internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/kernel/text.h"

using namespace gdi_internal;
using namespace gdi_paths;

namespace {

// Each character's advance in logical units, rounded as the mapped text
// path rounds it (cumulatively).
std::vector<INT> Advances(const ExtendedState& ext, const DeviceFont& f, LPCSTR text, int length) {
  // length must not be negative, as the cast would make it huge; TextOutHook settles that first.
  std::vector<INT> advances(static_cast<size_t>(length));
  double sx = ScaleX(ext), cumulative = 0;
  int previous = 0;
  for (int i = 0; i < length; ++i) {
    cumulative += f.advance[static_cast<unsigned char>(text[i])];
    // Rounding the running total keeps the error from growing: advances of 1.4 units reach 1.4,
    // 2.8 and 4.2, so the characters get 1, 2 and 1, in sum 4 rather than 3.
    int next = ClampedRound(cumulative / sx);
    advances[i] = next - previous;
    previous = next;
  }
  return advances;
}

BOOL RotatedTextOut(DeviceContext* dc, int x, int y, LPCSTR text, int length, int escapement) {
  ExtendedState& ext = *dc->ext;
  const DeviceFont& f = DeviceFontFor(DeviceLogFont(ext, dc));
  QPainter* painter = dc->painter;
  if (!painter || !painter->isActive()) return TRUE;
  double width = 0;
  for (int i = 0; i < length; ++i) width += f.advance[static_cast<unsigned char>(text[i])];
  double dx = 0;
  // TA_CENTER contains the TA_RIGHT bit, so it has to be tested as a whole and first; TA_BASELINE
  // and TA_BOTTOM below are related in the same way.
  if ((dc->align & TA_CENTER) == TA_CENTER) dx = -width / 2;
  else if (dc->align & TA_RIGHT) dx = -width;
  double ascent = std::round(f.ascent), descent = std::round(f.descent), dy = ascent;
  if ((dc->align & TA_BASELINE) == TA_BASELINE) dy = 0;
  else if (dc->align & TA_BOTTOM) dy = -descent;
  QPointF origin = DeviceTransform(ext).map(QPointF(x, y));
  QString s;
  for (int i = 0; i < length; ++i)
    s.append(QChar(static_cast<char16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(text[i])))));
  DeviceDrawing drawing(dc, R2_COPYPEN);
  QPainter* p = drawing.painter();
  // Moving before turning makes the reference point the pivot; the offsets dx and dy then apply
  // along the turned text. An escapement of 900 becomes rotate(-90), which runs upwards.
  p->translate(origin);
  // Escapement is counter-clockwise in tenths of a degree; y grows down.
  p->rotate(-escapement / 10.0);
  if (dc->backgroundMode == OPAQUE && length > 0)
    p->fillRect(QRectF(dx, dy - ascent, width, ascent + descent), gdi_bridge::ColorOf(dc->background));
  p->setFont(f.font);
  p->setPen(gdi_bridge::ColorOf(dc->text));
  p->drawText(QPointF(dx, dy), s);
  return TRUE;
}

}  // namespace

BOOL SetTextJustification(HDC handle, int extra, int breaks) {
  PathState* s = StateOf(handle);
  if (!s) return FALSE;
  // A break count of zero or less switches justification off.
  s->justifyExtra = breaks > 0 ? extra : 0;
  s->justifyBreaks = breaks > 0 ? breaks : 0;
  return TRUE;
}

DWORD GetTabbedTextExtentA(HDC handle, LPCSTR text, int length, int tabCount, const INT* tabStops) {
  if (!FindDC(handle) || (!text && length > 0)) return 0;
  if (length < 0) length = text ? static_cast<int>(strlen(text)) : 0;
  TEXTMETRICA tm{};
  GetTextMetricsA(handle, &tm);
  int interval = tm.tmAveCharWidth * 8;
  // A single stop is a spacing, not a position: 50 means stops at 50, 100, 150 and so on.
  if (tabCount == 1 && tabStops && tabStops[0] > 0) interval = tabStops[0];
  int x = 0, start = 0;
  SIZE piece{};
  auto measure = [&](int from, int to) {
    if (to > from && GetTextExtentPoint32A(handle, text + from, to - from, &piece)) x += piece.cx;
  };
  // Runs one step past the text so that the piece after the last tab is measured too.
  for (int i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\t') continue;
    measure(start, i);
    start = i + 1;
    if (i == length) break;
    int next = -1;
    if (tabCount > 1 && tabStops) {
      for (int k = 0; k < tabCount; ++k)
        if (tabStops[k] > x) {
          next = tabStops[k];
          break;
        }
      if (next < 0) {
        // Beyond the last stop a tab is one blank wide.
        SIZE blank{};
        GetTextExtentPoint32A(handle, " ", 1, &blank);
        next = x + blank.cx;
      }
    } else if (interval > 0) {
      // Moves strictly forward: with an interval of 50, x = 64 goes to 100 and x = 50 also goes to
      // 100.
      next = (x / interval + 1) * interval;
    } else {
      next = x;
    }
    x = next;
  }
  SIZE line{};
  GetTextExtentPoint32A(handle, "", 0, &line);
  int height = line.cy > 0 ? line.cy : tm.tmHeight;
  // Width in the low word, height in the high word; the masks keep a wide line from spilling into
  // the height.
  return static_cast<DWORD>((x & 0xFFFF) | ((height & 0xFFFF) << 16));
}

namespace gdi_paths {

// False means that nothing was drawn and result is untouched; true means the call was dealt with
// here and result is set.
bool TextOutHook(HDC handle, int x, int y, LPCSTR text, int length, BOOL* result) {
  PathState* s = FindState(handle);
  DeviceContext* dc = FindDC(handle);
  if (!dc) return false;
  Object* font = FindObject(dc->font);
  int escapement = font && font->kind == Kind::kFont ? font->font.lfEscapement : 0;
  bool justify = s && s->justifyBreaks > 0 && s->justifyExtra != 0;
  if (!justify && escapement % 3600 == 0) return false;
  if (length < 0) length = text ? static_cast<int>(strlen(text)) : 0;
  if (length > 0 && !text) {
    *result = FALSE;
    return true;
  }
  ExtendedState* ext = Extend(dc);
  int extra = justify ? s->justifyExtra : 0, breaks = justify ? s->justifyBreaks : 0;
  // The setting is used up by this call; the copies above carry it on.
  if (s) s->justifyExtra = s->justifyBreaks = 0;
  if (escapement % 3600 != 0 && !IsRecording(dc)) {
    *result = RotatedTextOut(dc, x, y, text, length, escapement);
    return true;
  }
  const DeviceFont& f = DeviceFontFor(DeviceLogFont(*ext, dc));
  std::vector<INT> dx = Advances(*ext, f, text, length);
  // The extra width goes to the first `breaks` blanks, the remainder one
  // unit each to the first of them.
  int share = extra / breaks, rest = extra % breaks, seen = 0;
  for (int i = 0; i < length && seen < breaks; ++i) {
    if (text[i] != ' ') continue;
    // 10 extra units over 3 blanks give 4, 3 and 3; -10 gives -4, -3 and -3, since division
    // truncates towards zero and the remainder keeps its sign.
    dx[i] += share + (seen < std::abs(rest) ? (rest > 0 ? 1 : -1) : 0);
    ++seen;
  }
  *result = ExtTextOutA(handle, x, y, 0, nullptr, text, static_cast<UINT>(length), dx.data());
  return true;
}

}  // namespace gdi_paths
