// Text: extents, metrics, TextOutA and DrawTextA in the DC's font.
#include <QFontMetrics>
#include <QString>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_paths.h"
#include "platform/gdi/internal.h"
#include "platform/kernel/kernel.h"
#include "platform/gdi/qt_bridge.h"

using namespace gdi_internal;

namespace {

// Measures and draws ANSI text with Qt in the font selected into the device context. Bytes are
// first turned into a QString one by one through the kernel layer's ANSI table, with a negative
// length meaning zero-terminated text. The public calls offer extended contexts to their own
// routines first and use QFontMetrics only for the rest. Measuring and drawing build the same font
// through FontOfDC, so extents agree with what is painted. Painter changes are bracketed by save
// and restore, so one call's font, pen and clip do not leak into the next.
QString Text(LPCSTR text, int length) {
  QString out;
  if (!text) return out;
  if (length < 0) length = static_cast<int>(strlen(text));
  for (int i = 0; i < length; ++i)
    out.append(QChar(static_cast<char16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(text[i])))));
  return out;
}

QFont FontOfDC(DeviceContext* dc) { return FontOfObject(FindObject(dc->font)); }

}  // namespace

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size) {
  DeviceContext* dc = FindDC(handle);
  // Null text is accepted with a length of zero or less. On the Qt path it measures as width 0
  // with the full font height.
  if (!dc || !size || (!text && length > 0)) return FALSE;
  if (ExtendedTextExtent(dc, text, length, size)) return TRUE;
  QFontMetrics metrics(FontOfDC(dc));
  QString s = Text(text, length);
  *size = {metrics.horizontalAdvance(s), metrics.height()};
  return TRUE;
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int length, LPSIZE size) {
  return GetTextExtentPoint32A(dc, text, length, size);
}

BOOL GetTextMetricsA(HDC handle, LPTEXTMETRICA tm) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !tm) return FALSE;
  if (ExtendedTextMetrics(dc, tm)) return TRUE;
  QFont font = FontOfDC(dc);
  QFontMetrics m(font);
  *tm = {};
  tm->tmHeight = m.height();
  tm->tmAscent = m.ascent();
  tm->tmDescent = m.descent();
  // Internal leading is the part of the line height beyond the em size: height 19 with pixel size
  // 16 gives 3. It is clamped so that it cannot go negative.
  tm->tmInternalLeading = std::max(0, m.height() - font.pixelSize());
  tm->tmExternalLeading = std::max(0, m.leading());
  tm->tmAveCharWidth = m.horizontalAdvance(QChar('x'));
  tm->tmMaxCharWidth = m.maxWidth();
  tm->tmWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = font.italic();
  tm->tmUnderlined = font.underline();
  tm->tmStruckOut = font.strikeOut();
  tm->tmPitchAndFamily = font.family() == "Liberation Mono" ? FF_MODERN : (FF_SWISS | 0x06);
  tm->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  // An active hook may take over the call entirely; its own result is then returned and nothing is
  // drawn here.
  if (BOOL handled; gdi_paths::TextOutHook(handle, x, y, text, length, &handled)) return handled;
  if (dc->ext) return gdi_internal::DrawText(handle, dc, x, y, 0, nullptr, text, length, nullptr);
  QString s = Text(text, length);
  QFont font = FontOfDC(dc);
  QFontMetrics m(font);
  int width = m.horizontalAdvance(s);
  int left = x;
  // TA_CENTER contains the TA_RIGHT bit, so it needs the full comparison and must be tested first.
  // With x 100 and width 40, centred text starts at 80 and right-aligned text at 60. TA_BASELINE
  // and TA_BOTTOM overlap in the same way below.
  if ((dc->align & TA_CENTER) == TA_CENTER) left = x - width / 2;
  else if (dc->align & TA_RIGHT) left = x - width;
  int top = y;
  if ((dc->align & TA_BASELINE) == TA_BASELINE) top = y - m.ascent();
  else if (dc->align & TA_BOTTOM) top = y - m.height();
  if (!dc->painter) return TRUE;
  QRect box(left, top, width, m.height());
  if (dc->backgroundMode == OPAQUE) dc->painter->fillRect(box, gdi_bridge::ColorOf(dc->background));
  dc->painter->save();
  dc->painter->setFont(font);
  dc->painter->setPen(gdi_bridge::ColorOf(dc->text));
  // Qt places text by its baseline, while top is the upper edge of the box, so the ascent is
  // added.
  dc->painter->drawText(left, top + m.ascent(), s);
  dc->painter->restore();
  return TRUE;
}

int DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !rect) return 0;
  if (dc->ext) return ExtendedDrawText(handle, dc, text, length, rect, format);
  QString s = Text(text, length);
  bool prefix = !(format & DT_NOPREFIX);
  QString shown = s;
  if (prefix) {
    // "&x" underlines x; "&&" is one ampersand.
    shown.clear();
    for (int i = 0; i < s.size(); ++i) {
      // The character after an ampersand is copied without being examined, which turns "A&&B" into
      // "A&B". An ampersand at the very end has no partner and is kept.
      if (s[i] == '&' && i + 1 < s.size()) ++i;
      shown.append(s[i]);
    }
  }
  QFont font = FontOfDC(dc);
  QFontMetrics m(font);
  QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  int flags = 0;
  if (format & DT_CENTER) flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  // Shortening happens before measuring, so the bounds and the returned height describe the text
  // that is shown.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    shown = m.elidedText(shown, mode, box.width());
  }
  // A calculation on an empty box needs room to measure in. A positive width is kept so that
  // wrapping still applies: {0, 0, 200, 0} is measured in 200 by 100000, and a zero width also
  // becomes 100000.
  QRect bounds = m.boundingRect(box.isEmpty() && (format & DT_CALCRECT) ? QRect(box.topLeft(), QSize(box.width() > 0 ? box.width() : 100000, 100000)) : box, flags, shown);
  if (format & DT_CALCRECT) {
    // With word breaking the width never grows past the caller's: bounds of 230 in a box of 200
    // give 200. Left and top stay fixed, and the call returns before any drawing.
    int width = (format & DT_WORDBREAK) && box.width() > 0 ? std::min(bounds.width(), box.width()) : bounds.width();
    rect->right = rect->left + width;
    rect->bottom = rect->top + bounds.height();
    return bounds.height();
  }
  if (!dc->painter) return bounds.height();
  dc->painter->save();
  // Intersecting keeps a clip that the painter already has instead of widening it to the box.
  if (!(format & DT_NOCLIP)) dc->painter->setClipRect(box, Qt::IntersectClip);
  if (dc->backgroundMode == OPAQUE) dc->painter->fillRect(bounds, gdi_bridge::ColorOf(dc->background));
  dc->painter->setFont(font);
  dc->painter->setPen(gdi_bridge::ColorOf(dc->text));
  dc->painter->drawText(box, flags, shown);
  dc->painter->restore();
  return bounds.height();
}
