// 3D edges, caption buttons and scaled icons.
#include "platform/user/draw_frame.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/icon_info.h"
#include "platform/user/internal.h"

namespace {

// Draws 3D edges, caption buttons and scaled icons. Edges and glyphs are built from solid
// rectangles whose right and bottom are exclusive; empty ones are skipped. DrawEdge lays a
// one-pixel ring, shrinks its copy of the rectangle and goes on inside, and DrawFrameControl
// centres its glyph in what that leaves. DrawIconEx instead paints an image of the icon's pixels
// through the device context's Qt painter.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  if (r <= l || b <= t) return;
  HBRUSH brush = CreateSolidBrush(color);
  RECT rect{l, t, r, b};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// One ring: top and left in `topLeft`, bottom and right in `bottomRight`.
void Ring(HDC dc, const RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  // The order settles the corners: bottom and right come last, so they own the bottom-left and
  // top-right pixels.
  if (flags & BF_TOP) Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
  if (flags & BF_LEFT) Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
  if (flags & BF_BOTTOM) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  if (flags & BF_RIGHT) Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// Moves in only the sides that were drawn, so the next ring and the middle fill reach the outer
// edge where a side is left out.
void Shrink(RECT& r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  RECT r = *rect;
  const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & (BF_MONO | BF_FLAT)) {
    // One ring: black for mono, the shadow colour for flat.
    if (outer || inner) {
      COLORREF c = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
      Ring(dc, r, flags, c, c);
      Shrink(r, flags);
    }
  } else {
    // BF_SOFT swaps the top-left colours of the two rings and leaves the bottom-right ones alone:
    // EDGE_RAISED goes from light, highlight to highlight, light, counted from outside.
    const bool soft = (flags & BF_SOFT) != 0;
    // A soft edge has its brightest colour outside.
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), high = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    if (outer) {
      if (outer & BDR_RAISEDOUTER)
        Ring(dc, r, flags, soft ? high : light, dark);
      else
        Ring(dc, r, flags, soft ? dark : shadow, high);
      Shrink(r, flags);
    }
    if (inner) {
      if (inner & BDR_RAISEDINNER)
        Ring(dc, r, flags, soft ? light : high, shadow);
      else
        Ring(dc, r, flags, soft ? shadow : dark, light);
      Shrink(r, flags);
    }
  }
  if (flags & BF_MIDDLE) Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!rect || type != DFC_CAPTION) return FALSE;
  RECT r = *rect;
  DrawEdge(dc, &r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  const COLORREF ink = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A 16 x 14 button has 12 x 10 left inside the edge, so s = 6 and the glyph starts 3 right and 2
  // down from there.
  const int s = std::max(1, std::min(w, h) - 4);  // glyph square
  const int x = r.left + (w - s) / 2, y = r.top + (h - s) / 2;
  // The low byte picks the glyph; the inactive and pushed bits lie above it. An unknown glyph
  // gives FALSE with the button face already drawn.
  switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      for (int i = 0; i < s; ++i) {
        Fill(dc, x + i, y + i, x + i + 2, y + i + 1, ink);
        Fill(dc, x + s - 1 - i - 1, y + i, x + s - i, y + i + 1, ink);
      }
      break;
    case DFCS_CAPTIONMIN:
      Fill(dc, x + 1, y + s - 2, x + s - 2, y + s, ink);
      break;
    case DFCS_CAPTIONMAX:
      Fill(dc, x, y, x + s, y + 2, ink);
      Fill(dc, x, y, x + 1, y + s, ink);
      Fill(dc, x + s - 1, y, x + s, y + s, ink);
      Fill(dc, x, y + s - 1, x + s, y + s, ink);
      break;
    case DFCS_CAPTIONRESTORE: {
      const int t = std::max(2, s * 2 / 3);
      // With s = 6, t is 4: the back window sits 2 to the right at the top, the front one 2 down
      // at the left. Filling the front face hides the back window's lines under it.
      for (int d : {s - t, 0}) {  // the back window, then the front one
        const int bx = x + d, by = y + (s - t) - d;
        Fill(dc, bx, by, bx + t, by + t, GetSysColor(COLOR_BTNFACE));
        Fill(dc, bx, by, bx + t, by + 2, ink);
        Fill(dc, bx, by, bx + 1, by + t, ink);
        Fill(dc, bx + t - 1, by, bx + t, by + t, ink);
        Fill(dc, bx, by + t - 1, bx + t, by + t, ink);
      }
      break;
    }
    default:
      return FALSE;
  }
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT flags) {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  if (!user_icons::IconPixels(icon, &w, &h, &argb)) return FALSE;
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  // The background goes first, so that it shows through the icon's transparent pixels.
  if (background) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(dc, &r, background);
  }
  QPainter* painter = gdi_bridge::PainterOf(dc);
  if (!painter) return FALSE;
  // The QImage uses argb's memory without copying it, so argb must outlive the drawing.
  QImage image(reinterpret_cast<const uchar*>(argb.data()), w, h, w * 4, QImage::Format_ARGB32);
  // Comparing both bits at once lets DI_NORMAL, and flags with neither bit, keep the icon's alpha.
  if ((flags & DI_NORMAL) == DI_MASK) {
    // The mask alone: black where the icon is opaque, white elsewhere.
    QImage mask(w, h, QImage::Format_ARGB32);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) mask.setPixel(i, j, qAlpha(image.pixel(i, j)) ? 0xFF000000u : 0xFFFFFFFFu);
    image = mask;
  } else if ((flags & DI_NORMAL) == DI_IMAGE) {
    // RGB32 has no alpha, so transparent pixels are painted as solid ones too.
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  painter->drawImage(QRect(x, y, cx, cy), image);
  return TRUE;
}
