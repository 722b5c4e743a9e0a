// Drawing and measuring on extended DCs: every coordinate, pen width and
// font height goes through the DC's mapping, and text is measured and drawn
// from one table of device advances per font, so what was measured is what
// is drawn. On a metafile DC the calls become records instead.
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/metafile_internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/kernel/text.h"

namespace gdi_internal {

namespace {

// Each byte becomes exactly one QChar, so index i in the result is still byte i of the text.
// DrawText relies on this when it cuts runs out of the string by byte position.
QString Unicode(LPCSTR text, int length) {
  QString out;
  out.reserve(length);
  for (int i = 0; i < length; ++i)
    out.append(QChar(static_cast<char16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(text[i])))));
  return out;
}

// Device coordinates are kept within +-2^24, far outside any page, so
// that no picture coordinate can overflow what follows.
int Round(double v) {
  // The negated test also catches NaN, which fails every comparison, and sends it to the lower
  // limit; lround then only sees values that fit an int.
  if (!(v > -16777216.0)) return -16777216;
  if (v > 16777216.0) return 16777216;
  return static_cast<int>(std::lround(v));
}

// Gives the device point unrounded. Callers round as late as they can, since text placement needs
// the fractions.
QPointF Map(const ExtendedState& ext, double x, double y) {
  return DeviceTransform(ext).map(QPointF(x, y));
}

// Maps two opposite corners and sorts them, because a negative extent flips an axis. With a
// vertical scale of -1, top 0 and bottom 10 map to 0 and -10, giving y1 = -10 and a height of 10.
// The edges are rounded, not the sizes, so rectangles that share a logical edge share the device
// edge too.
QRect MapRect(const ExtendedState& ext, int left, int top, int right, int bottom) {
  QPointF a = Map(ext, left, top), b = Map(ext, right, bottom);
  int x1 = Round(std::min(a.x(), b.x())), x2 = Round(std::max(a.x(), b.x()));
  int y1 = Round(std::min(a.y(), b.y())), y2 = Round(std::max(a.y(), b.y()));
  return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Prepares the painter for device-space drawing: the transform it had
// before the DC was mapped, the DC's clip. Restored by the guard.
class DeviceSpace {
 public:
  // A DC without a painter makes an inert guard: nothing is saved or restored, and painter()
  // returns null, which the drawing functions test before use.
  explicit DeviceSpace(DeviceContext* dc) : painter_(dc->painter) {
    if (!painter_) return;
    painter_->save();
    // Coordinates reach the painter already mapped, so its own transform must be the base one, or
    // the mapping would apply twice. The clip is set after it because Qt reads a clip region in
    // the transform current at that moment.
    painter_->setWorldTransform(dc->ext->painterBase);
    if (dc->ext->clipped) painter_->setClipRegion(dc->ext->clip);
  }
  // Pairs with the save in the constructor and so also undoes the pen, brush, font and any
  // narrower clip set while the guard lived. The painter must outlive the guard.
  ~DeviceSpace() {
    if (!painter_) return;
    painter_->restore();
  }
  QPainter* painter() const { return painter_; }

 private:
  QPainter* painter_;
};

}  // namespace

// Anything that isn't a visible pen comes back as NoPen, and callers check the style before
// drawing with it.
QPen DevicePen(const ExtendedState& ext, const Object* pen) {
  if (!pen || pen->kind != Kind::kPen || pen->pen.lopnStyle == PS_NULL) return QPen(Qt::NoPen);
  QPen p(gdi_bridge::ColorOf(pen->pen.lopnColor));
  LONG w = pen->pen.lopnWidth.x;
  // A width of 0 or less means one device pixel at any scale. Other widths scale but never vanish:
  // 3 at scale 2.5 is 7.5 and becomes 8, while 1 at scale 0.2 rounds to 0 and is raised to 1.
  int width = w <= 0 ? 1 : std::max(1, Round(w * ScaleX(ext)));
  p.setWidth(width);
  p.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
  p.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  // Styles without a case, PS_SOLID among them, keep the solid line that QPen starts with.
  switch (pen->pen.lopnStyle) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
  }
  return p;
}

// NoBrush stands for a missing handle, an object of another kind and a null brush alike; callers
// take it as nothing to fill.
QBrush DeviceBrush(const Object* brush) {
  if (!brush || brush->kind != Kind::kBrush || brush->brush.lbStyle == BS_NULL) return Qt::NoBrush;
  return QBrush(gdi_bridge::ColorOf(brush->brush.lbColor));
}

// A font the program created is returned as it is. A stock font is used only if it names a face;
// otherwise, and when the handle isn't a font, the default built here applies. The structure
// starts zeroed and the name copy stops one short of the array, so the name stays terminated.
LOGFONTA LogFontOf(DeviceContext* dc) {
  Object* o = FindObject(dc->font);
  if (o && o->kind == Kind::kFont && !o->stock) return o->font;
  LOGFONTA lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  if (o && o->kind == Kind::kFont) lf = o->font.lfFaceName[0] ? o->font : lf;
  return lf;
}

LOGFONTA DeviceLogFont(const ExtendedState& ext, DeviceContext* dc) {
  LOGFONTA lf = LogFontOf(dc);
  // Heights beyond 20,000 pixels (over 80 cm at 600 dpi) are taken as that.
  if (lf.lfHeight != 0) {
    // A nonzero height stays at least 1 in size, because rounding to 0 would turn it into a
    // request for the default height. At scale 0.25, -1 rounds to 0 and comes out as -1.
    LONG h = std::min(20000, Round(std::fabs(static_cast<double>(lf.lfHeight)) * ScaleY(ext)));
    lf.lfHeight = lf.lfHeight < 0 ? -std::max<LONG>(1, h) : std::max<LONG>(1, h);
  }
  // Zero is left alone, as it asks for the font's natural width rather than a measured one.
  if (lf.lfWidth != 0)
    lf.lfWidth = std::clamp<LONG>(Round(std::fabs(static_cast<double>(lf.lfWidth)) * ScaleX(ext)), 1, 20000);
  return lf;
}

// Builds the font and its advance table once per distinct LOGFONTA and returns a reference into
// the cache. That reference lasts until a miss finds 256 entries stored and empties the cache, so
// don't hold it across a lookup for a different font.
const DeviceFont& DeviceFontFor(const LOGFONTA& lf) {
  static std::map<std::string, std::unique_ptr<DeviceFont>> cache;
  LOGFONTA key = lf;
  // The key is the raw bytes of the structure. Whatever follows the end of the name is zeroed, or
  // equal fonts with different leftovers there would get separate entries.
  size_t n = strnlen(key.lfFaceName, LF_FACESIZE);
  std::memset(key.lfFaceName + n, 0, LF_FACESIZE - n);
  std::string k(reinterpret_cast<const char*>(&key), sizeof key);
  auto it = cache.find(k);
  if (it != cache.end()) return *it->second;
  // Fonts come and go with the pictures played; the table stays small.
  if (cache.size() >= 256) cache.clear();
  auto f = std::make_unique<DeviceFont>();
  f->font = gdi_bridge::FontFromLogFont(lf);
  // Without kerning and hinting, a character's advance doesn't depend on its neighbours or on the
  // pixel grid, so the sum of table entries is the width of the string.
  f->font.setKerning(false);
  f->font.setHintingPreference(QFont::PreferNoHinting);
  QFontMetricsF m(f->font);
  // The table is indexed by the ANSI byte, which is why lookups cast to unsigned char first: a
  // plain char of 0xE9 can be negative.
  for (int c = 0; c < 256; ++c)
    f->advance[c] = m.horizontalAdvance(QChar(static_cast<char16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(c)))));
  f->ascent = m.ascent();
  f->descent = m.descent();
  f->leading = m.leading();
  f->maxWidth = m.maxWidth();
  f->average = m.horizontalAdvance(QChar('x'));
  return *cache.emplace(k, std::move(f)).first->second;
}

// False means the DC has no extended state and size was left untouched. Advances are summed in
// device pixels and divided once, so rounding doesn't build up: three advances of 5.4 at scale 2
// give 16.2 / 2 = 8.1, hence 8, where rounding each 2.7 would give 9.
bool ExtendedTextExtent(DeviceContext* dc, LPCSTR text, int length, LPSIZE size) {
  if (!dc->ext) return false;
  const ExtendedState& ext = *dc->ext;
  const DeviceFont& f = DeviceFontFor(DeviceLogFont(ext, dc));
  // A negative length asks for a count up to the terminator, and null text then counts as empty.
  if (length < 0) length = text ? static_cast<int>(strlen(text)) : 0;
  double width = 0;
  for (int i = 0; i < length; ++i) width += f.advance[static_cast<unsigned char>(text[i])];
  double sx = ScaleX(ext), sy = ScaleY(ext);
  size->cx = Round(width / sx);
  size->cy = Round(std::round(f.ascent + f.descent) / sy);
  return true;
}

bool ExtendedTextMetrics(DeviceContext* dc, LPTEXTMETRICA tm) {
  if (!dc->ext) return false;
  const ExtendedState& ext = *dc->ext;
  LOGFONTA lf = DeviceLogFont(ext, dc);
  const DeviceFont& f = DeviceFontFor(lf);
  double sx = ScaleX(ext), sy = ScaleY(ext);
  *tm = {};
  // Rounded to whole pixels before the division, exactly as in ExtendedTextExtent, so tmHeight and
  // the measured cy agree.
  double height = std::round(f.ascent + f.descent);
  tm->tmHeight = Round(height / sy);
  tm->tmAscent = Round(std::round(f.ascent) / sy);
  // Taken as the difference so that ascent and descent add up to the height exactly. With a cell
  // of 13, an ascent of 10 and scale 4, the height is 3 and the ascent 3, leaving 0; rounding the
  // descent of 3 / 4 by itself would give 1 and a sum of 4.
  tm->tmDescent = tm->tmHeight - tm->tmAscent;
  double em = f.font.pixelSize();
  // The part of the cell beyond the em, held at 0 when the em is the taller: a cell of 16 and an
  // em of 13 at scale 1 leave 3.
  tm->tmInternalLeading = std::max(0, Round((height - em) / sy));
  tm->tmExternalLeading = std::max(0, Round(f.leading / sy));
  tm->tmAveCharWidth = Round(f.average / sx);
  tm->tmMaxCharWidth = Round(f.maxWidth / sx);
  tm->tmWeight = f.font.bold() ? FW_BOLD : FW_NORMAL;
  tm->tmDigitizedAspectX = CapsOf(dc).dpiX;
  tm->tmDigitizedAspectY = CapsOf(dc).dpiY;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.font.italic();
  tm->tmUnderlined = f.font.underline();
  tm->tmStruckOut = f.font.strikeOut();
  tm->tmPitchAndFamily = f.font.family() == "Liberation Mono" ? FF_MODERN : (FF_SWISS | 0x06);
  tm->tmCharSet = ANSI_CHARSET;
  return true;
}

// Needs a DC that already has its extended state, like the other drawing functions here. On a
// metafile DC the logical coordinates are recorded unmapped; otherwise the box is mapped, filled
// and then outlined, so the border lies over the fill.
BOOL DrawRectangle(HDC, DeviceContext* dc, int left, int top, int right, int bottom) {
  ExtendedState& ext = *dc->ext;
  if (MetafileRecorder* r = RecorderOf(dc)) {
    // The recorder is given the DC ahead of the record, so that the pen and brush selected now are
    // the ones that go with it.
    r->Sync(*dc);
    r->AddInts(kEmrRectangle, {left, top, right, bottom});
    return TRUE;
  }
  DeviceSpace space(dc);
  if (QPainter* p = space.painter()) {
    QRect box = MapRect(ext, left, top, right, bottom);
    QBrush brush = DeviceBrush(FindObject(dc->brush));
    if (brush.style() != Qt::NoBrush) p->fillRect(box, brush);
    QPen pen = DevicePen(ext, FindObject(dc->pen));
    if (pen.style() != Qt::NoPen && box.width() > 0 && box.height() > 0) {
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      // A one-pixel pen in Qt covers one column and row more than the rectangle's size. Taking 1
      // off keeps the border inside the box: for 0 to 10 it lies on pixels 0 and 9. An empty box
      // is excluded above because its size would turn negative.
      p->drawRect(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
    }
  }
  return TRUE;
}

// Draws from the DC's current position and then moves it to the end point. The move happens on
// every path, even with a null pen or no painter, because the next line continues from there.
BOOL DrawLine(HDC, DeviceContext* dc, int x, int y) {
  ExtendedState& ext = *dc->ext;
  if (MetafileRecorder* r = RecorderOf(dc)) {
    r->Sync(*dc);
    // A line record holds only its end point. Writing the start before each one makes the pair
    // independent of the position earlier records left behind.
    r->AddInts(kEmrMoveToEx, {dc->position.x, dc->position.y});
    r->AddInts(kEmrLineTo, {x, y});
    dc->position = {x, y};
    return TRUE;
  }
  {
    DeviceSpace space(dc);
    if (QPainter* p = space.painter()) {
      QPen pen = DevicePen(ext, FindObject(dc->pen));
      if (pen.style() != Qt::NoPen) {
        p->setPen(pen);
        QPointF a = Map(ext, dc->position.x, dc->position.y), b = Map(ext, x, y);
        p->drawLine(QPoint(Round(a.x()), Round(a.y())), QPoint(Round(b.x()), Round(b.y())));
      }
    }
  }
  dc->position = {x, y};
  return TRUE;
}

// Fills with the brush passed in, not the one selected in the DC; with frame set it paints only a
// border one logical unit thick, inside the rectangle. A handle that isn't a brush gives FALSE,
// while a null brush succeeds and paints nothing.
BOOL DrawFill(HDC, DeviceContext* dc, const RECT* rect, HBRUSH brush, bool frame) {
  ExtendedState& ext = *dc->ext;
  Object* o = FindObject(brush);
  if (!o || o->kind != Kind::kBrush) return FALSE;
  if (MetafileRecorder* r = RecorderOf(dc)) {
    // A fill is recorded as a pattern blit with the brush selected.
    HGDIOBJ previous = dc->brush;
    // The brush is selected only while the records are written, so that Sync sees it. The DC's own
    // brush must be back before returning, or later drawing would use this one.
    dc->brush = brush;
    r->Sync(*dc);
    auto blit = [&](int l, int t, int w, int h) {
      int32_t body[92 / 4] = {};
      // Bounds include their last pixel, unlike width and height: l = 10 with w = 5 ends at 14.
      body[0] = l, body[1] = t, body[2] = l + w - 1, body[3] = t + h - 1;  // bounds
      body[4] = l, body[5] = t, body[6] = w, body[7] = h;
      body[8] = static_cast<int32_t>(PATCOPY);
      // The source transform is stored as float bits within the integer array. The source bitmap's
      // offsets and sizes stay zero, as a pattern blit has no source.
      float identity[6] = {1, 0, 0, 1, 0, 0};
      std::memcpy(&body[11], identity, sizeof identity);
      r->Add(kEmrBitBlt, body, sizeof body);
    };
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (!frame) {
      blit(rect->left, rect->top, w, h);
    } else {
      blit(rect->left, rect->top, w, 1);
      blit(rect->left, rect->bottom - 1, w, 1);
      blit(rect->left, rect->top, 1, h);
      blit(rect->right - 1, rect->top, 1, h);
    }
    dc->brush = previous;
    return TRUE;
  }
  DeviceSpace space(dc);
  if (QPainter* p = space.painter()) {
    QBrush b = DeviceBrush(o);
    if (b.style() == Qt::NoBrush) return TRUE;
    QRect box = MapRect(ext, rect->left, rect->top, rect->right, rect->bottom);
    if (!frame) {
      p->fillRect(box, b);
    } else {
      // One logical unit in device pixels, but at least one: scale 2.5 gives 3, and scale 0.3
      // would round to 0 and gives 1.
      int tx = std::max(1, Round(ScaleX(ext))), ty = std::max(1, Round(ScaleY(ext)));
      p->fillRect(QRect(box.left(), box.top(), box.width(), ty), b);
      // QRect's bottom() is the last row inside, so the strip needs the extra 1 to end flush with
      // the box. With top 0, height 10 and ty 3 it starts at 9 + 1 - 3 = 7 and covers rows 7 to 9.
      // The right strip works the same way.
      p->fillRect(QRect(box.left(), box.bottom() + 1 - ty, box.width(), ty), b);
      p->fillRect(QRect(box.left(), box.top(), tx, box.height()), b);
      p->fillRect(QRect(box.right() + 1 - tx, box.top(), tx, box.height()), b);
    }
  }
  return TRUE;
}

// Reads the first point without checking count, so callers must pass at least one; Polyline
// insists on two. The DC's current position is neither used nor moved.
BOOL DrawPolyline(DeviceContext* dc, const POINT* points, int count) {
  ExtendedState& ext = *dc->ext;
  if (MetafileRecorder* r = RecorderOf(dc)) {
    r->Sync(*dc);
    // Four bounds and the count take the first five integers, then come the x, y pairs: point 0 at
    // 5 and 6, point 1 at 7 and 8.
    std::vector<int32_t> body(5 + 2 * static_cast<size_t>(count));
    LONG minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
    for (int i = 0; i < count; ++i) {
      minX = std::min(minX, points[i].x), maxX = std::max(maxX, points[i].x);
      minY = std::min(minY, points[i].y), maxY = std::max(maxY, points[i].y);
      body[5 + 2 * i] = points[i].x;
      body[6 + 2 * i] = points[i].y;
    }
    body[0] = minX, body[1] = minY, body[2] = maxX, body[3] = maxY, body[4] = count;
    r->Add(kEmrPolyline, body.data(), body.size() * 4);
    return TRUE;
  }
  DeviceSpace space(dc);
  if (QPainter* p = space.painter()) {
    QPen pen = DevicePen(ext, FindObject(dc->pen));
    if (pen.style() == Qt::NoPen) return TRUE;
    p->setPen(pen);
    std::vector<QPoint> device;
    for (int i = 0; i < count; ++i) {
      QPointF d = Map(ext, points[i].x, points[i].y);
      device.emplace_back(Round(d.x()), Round(d.y()));
    }
    p->drawPolyline(device.data(), count);
  }
  return TRUE;
}

// Works out one logical advance per character first, since recording and painting both use it. A
// recorder gets the string with those advances; a painter gets the backgrounds and then the
// glyphs, split into runs where the advances depart from the font's own.
BOOL DrawText(HDC, DeviceContext* dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
              int length, const INT* dx) {
  ExtendedState& ext = *dc->ext;
  if (length < 0) length = text ? static_cast<int>(strlen(text)) : 0;
  if (length > 0 && !text) return FALSE;
  LOGFONTA deviceLf = DeviceLogFont(ext, dc);
  const DeviceFont& f = DeviceFontFor(deviceLf);
  double sx = ScaleX(ext);
  // Character positions in logical units from the start point.
  std::vector<int32_t> advances(static_cast<size_t>(length));
  if (dx) {
    for (int i = 0; i < length; ++i) advances[i] = dx[i];
  } else {
    double cumulative = 0;
    int previous = 0;
    for (int i = 0; i < length; ++i) {
      cumulative += f.advance[static_cast<unsigned char>(text[i])];
      // The running total is rounded, not each advance, so the error never exceeds half a unit.
      // Advances of 5.4 at scale 2 reach 2.7, 5.4 and 8.1, rounded 3, 5 and 8, which gives 3, 2
      // and 3. Their sum of 8 is what ExtendedTextExtent reports.
      int next = Round(cumulative / sx);
      advances[i] = next - previous;
      previous = next;
    }
  }
  if (MetafileRecorder* r = RecorderOf(dc)) {
    r->Sync(*dc);
    size_t chars = static_cast<size_t>(length);
    // Two bytes a character, padded to a multiple of four so that the advances after the string
    // are aligned: 3 characters take 6 bytes and are padded to 8.
    size_t stringBytes = (chars * 2 + 3) & ~size_t{3};
    // The fixed part without the record's 8-byte type and size header, which isn't in this buffer.
    // Offsets stored in the record count from its start, so the 8 is added back to them below.
    size_t fixed = 76 - 8;
    std::vector<uint8_t> body(fixed + stringBytes + chars * 4);
    int32_t* head = reinterpret_cast<int32_t*>(body.data());
    head[0] = 0, head[1] = 0, head[2] = -1, head[3] = -1;  // bounds not computed
    head[4] = 1;                                           // GM_COMPATIBLE
    // The start point goes in as given. The shifts for the DC's text alignment further down apply
    // to painting only.
    head[7] = x, head[8] = y;
    head[9] = static_cast<int32_t>(chars);
    head[10] = static_cast<int32_t>(fixed + 8);
    head[11] = static_cast<int32_t>(options & (ETO_CLIPPED | ETO_OPAQUE));
    if (rect) head[12] = rect->left, head[13] = rect->top, head[14] = rect->right, head[15] = rect->bottom;
    head[16] = static_cast<int32_t>(fixed + 8 + stringBytes);
    uint16_t* string = reinterpret_cast<uint16_t*>(body.data() + fixed);
    for (size_t i = 0; i < chars; ++i)
      string[i] = static_cast<uint16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(text[i])));
    std::memcpy(body.data() + fixed + stringBytes, advances.data(), chars * 4);
    r->Add(kEmrExtTextOutW, body.data(), body.size());
    return TRUE;
  }
  DeviceSpace space(dc);
  QPainter* p = space.painter();
  if (!p) return TRUE;
  QTransform t = DeviceTransform(ext);
  QPointF origin = t.map(QPointF(x, y));
  double total = 0;
  for (int a : advances) total += a;
  // Mapping both ends, rather than scaling the total, includes the DC's whole transform: a total
  // of 40 at scale 2 is 80 pixels wide.
  double width = t.map(QPointF(x + total, y)).x() - origin.x();
  double left = origin.x();
  UINT align = dc->align;
  // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it is compared as a whole and tested first;
  // otherwise centred text would be set flush right. TA_BASELINE (24) and TA_BOTTOM (8) below need
  // the same care.
  if ((align & TA_CENTER) == TA_CENTER) left -= width / 2;
  else if (align & TA_RIGHT) left -= width;
  double baseline = origin.y() + std::round(f.ascent);
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = origin.y();
  else if (align & TA_BOTTOM) baseline = origin.y() - std::round(f.descent);
  QRect box;
  if (rect) box = MapRect(ext, rect->left, rect->top, rect->right, rect->bottom);
  // The order counts: the opaque rectangle is filled before the clip and the text cell, and the
  // glyphs come last, or a fill would cover them. The clip narrows the DC's own and ends with the
  // guard.
  if ((options & ETO_OPAQUE) && rect) p->fillRect(box, gdi_bridge::ColorOf(dc->background));
  if ((options & ETO_CLIPPED) && rect) p->setClipRect(box, Qt::IntersectClip);
  if (dc->backgroundMode == OPAQUE && length > 0) {
    QRectF cell(left, baseline - std::round(f.ascent), width, std::round(f.ascent + f.descent));
    p->fillRect(cell, gdi_bridge::ColorOf(dc->background));
  }
  p->setFont(f.font);
  p->setPen(gdi_bridge::ColorOf(dc->text));
  // Runs whose given positions agree with the font's own advances are
  // drawn whole; a character that moves starts a new run.
  QString all = Unicode(text, length);
  int start = 0;
  double runX = left, naturalX = left;
  double logicalPos = 0;
  for (int i = 0; i < length; ++i) {
    // This is where the given advances put the character, while naturalX is where the font would
    // put it within the current run. The 0.75 pixel tolerance absorbs rounded advances: at scale
    // 1, advances of 5.4 place characters at 5, 11 and 16 against 5.4, 10.8 and 16.2, all one run.
    // A dx of 8 puts the second at 8 against 5.4 and starts a new one.
    double wanted = t.map(QPointF(x + logicalPos, y)).x() - origin.x() + left;
    if (std::fabs(wanted - naturalX) > 0.75) {
      if (i > start) p->drawText(QPointF(runX, baseline), all.mid(start, i - start));
      start = i;
      runX = wanted;
      // Restarting from the wanted position keeps one run's drift from carrying into the next.
      naturalX = wanted;
    }
    naturalX += f.advance[static_cast<unsigned char>(text[i])];
    logicalPos += advances[i];
  }
  // The loop draws a run only when the next one begins, so the last is still pending here.
  if (length > start) p->drawText(QPointF(runX, baseline), all.mid(start, length - start));
  return TRUE;
}

}  // namespace gdi_internal

using namespace gdi_internal;

// Extends the DC first, as DrawText uses the extended state unchecked. A length of 0xFFFFFFFF
// turns into -1, which DrawText counts up to the terminator.
BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  Extend(dc);
  return DrawText(handle, dc, x, y, options, rect, text, static_cast<int>(length), dx);
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !points || count < 2) return FALSE;
  Extend(dc);
  return DrawPolyline(dc, points, count);
}

// The range includes both ends, so widths must hold last - first + 1 floats: 65 to 67 fills
// entries 0 to 2. The limit of 255 is the end of the advance table. Widths are logical units and
// keep their fractions, unlike those of ExtendedTextExtent.
BOOL GetCharWidthFloatA(HDC handle, UINT first, UINT last, float* widths) {
  DeviceContext* dc = FindDC(handle);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  ExtendedState* ext = Extend(dc);
  const DeviceFont& f = DeviceFontFor(DeviceLogFont(*ext, dc));
  double sx = ScaleX(*ext);
  for (UINT c = first; c <= last; ++c) widths[c - first] = static_cast<float>(f.advance[c] / sx);
  return TRUE;
}

// A bitmap is reported only for an extended DC, since its handle is kept in that state. Types
// without a case give null.
HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_FONT: return dc->font;
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_BITMAP: return dc->ext ? static_cast<HGDIOBJ>(dc->ext->bitmap) : nullptr;
  }
  return nullptr;
}

namespace gdi_internal {

// Lays the text out in device pixels, then maps each line's corner back to logical units, because
// DrawText takes those and maps them again. Returns the text height in logical units.
int ExtendedDrawText(HDC handle, DeviceContext* dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  ExtendedState& ext = *dc->ext;
  if (length < 0) length = text ? static_cast<int>(strlen(text)) : 0;
  std::string s;
  for (int i = 0; i < length; ++i) {
    // "&x" shows x (the underline is left out); "&&" is one ampersand.
    if (!(format & DT_NOPREFIX) && text[i] == '&' && i + 1 < length) ++i;
    // Carriage returns are dropped, so a CR LF pair breaks the line once, at the line feed.
    if (text[i] != '\r') s += text[i];
  }
  const DeviceFont& f = DeviceFontFor(DeviceLogFont(ext, dc));
  QTransform t = DeviceTransform(ext);
  bool invertible = false;
  QTransform back = t.inverted(&invertible);
  // With a scale of zero on an axis, no line position could be mapped back, so nothing is measured
  // or drawn.
  if (!invertible) return 0;
  QRect box = MapRect(ext, rect->left, rect->top, rect->right, rect->bottom);
  auto width = [&](const std::string& line) {
    double w = 0;
    for (char c : line) w += f.advance[static_cast<unsigned char>(c)];
    return w;
  };
  // The lines: one with DT_SINGLELINE, else one per line feed, and with
  // DT_WORDBREAK broken at blanks to the box width.
  std::vector<std::string> lines;
  auto wrap = [&](const std::string& paragraph) {
    if (!(format & DT_WORDBREAK) || box.width() <= 0) {
      lines.push_back(paragraph);
      return;
    }
    std::string line;
    size_t at = 0;
    // The test includes the end of the paragraph, so an empty one still passes through once and
    // adds an empty line that keeps its height.
    while (at <= paragraph.size()) {
      size_t end = paragraph.find(' ', at);
      if (end == std::string::npos) end = paragraph.size();
      std::string word = paragraph.substr(at, end - at);
      std::string candidate = line.empty() ? word : line + " " + word;
      // A break needs something on the line already. A word wider than the box therefore gets a
      // line to itself and is never cut.
      if (!line.empty() && width(candidate) > box.width()) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      at = end + 1;
    }
    lines.push_back(line);
  };
  if (format & DT_SINGLELINE) {
    std::string one = s;
    for (char& c : one) c = c == '\n' ? ' ' : c;
    lines.push_back(one);
  } else {
    size_t start = 0;
    // Text ending in a line feed yields one more, empty line: "a\n" gives "a" and "".
    while (true) {
      size_t end = s.find('\n', start);
      wrap(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  double lineHeight = std::round(f.ascent + f.descent);
  double widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, width(line));
  double total = lineHeight * static_cast<double>(lines.size());
  double sx = ScaleX(ext), sy = ScaleY(ext);
  // Measuring draws nothing and changes only the right and bottom edges; the width is that of the
  // widest line.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + Round(widest / sx);
    rect->bottom = rect->top + Round(total / sy);
    return Round(total / sy);
  }
  double y = box.top();
  // Vertical placement applies to single-line text only; other text starts at the top. In a box 40
  // high, a line of 16 is centred at an offset of 12.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = box.top() + (box.height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = box.bottom() + 1 - lineHeight;
  }
  UINT align = dc->align;
  // The positions below are already the top left corner of each line, and DrawText applies the
  // DC's alignment to whatever it gets. Left as it was, it would shift the lines a second time, so
  // it is set aside until the loop is done.
  dc->align = TA_LEFT | TA_TOP;
  for (const std::string& line : lines) {
    double w = width(line);
    double x = box.left();
    if (format & DT_CENTER) x = box.left() + (box.width() - w) / 2;
    else if (format & DT_RIGHT) x = box.left() + box.width() - w;
    QPointF logical = back.map(QPointF(x, y));
    DrawText(handle, dc, Round(logical.x()), Round(logical.y()), (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, rect,
             line.data(), static_cast<int>(line.size()), nullptr);
    y += lineHeight;
  }
  dc->align = align;
  return Round(total / sy);
}

}  // namespace gdi_internal
