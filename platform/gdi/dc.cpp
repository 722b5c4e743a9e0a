// Device contexts over QPainter: selected objects, colours, modes, saved
// states and the screen's capabilities.
#include <QGuiApplication>
#include <QScreen>

#include "platform/gdi/gdi_palette.h"
#include "platform/gdi/ext_internal.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/qt_bridge.h"

namespace gdi_internal {

// The lock covers only the lookup. The pointer returned stays valid until ReleasePainterDC erases
// the entry, so don't keep it past that call.
DeviceContext* FindDC(HDC dc) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(dc));
  return it == t.dcs.end() ? nullptr : it->second.get();
}

// Rebuilds the painter's pen, brush and font from the selected handles. A DC without a painter is
// left alone, and its handles still record the selection.
void ApplyToPainter(DeviceContext& dc) {
  if (!dc.painter) return;
  Object* pen = FindObject(dc.pen);
  if (pen && pen->pen.lopnStyle != PS_NULL) {
    QPen p(gdi_bridge::ColorOf(pen->pen.lopnColor));
    // A width of 0 or less is drawn one unit wide.
    p.setWidth(std::max<LONG>(1, pen->pen.lopnWidth.x));
    // Styles without a case, such as PS_SOLID and PS_INSIDEFRAME, keep the solid line a new QPen
    // starts with.
    switch (pen->pen.lopnStyle) {
      case PS_DASH: p.setStyle(Qt::DashLine); break;
      case PS_DOT: p.setStyle(Qt::DotLine); break;
      case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
      case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    }
    dc.painter->setPen(p);
  } else {
    dc.painter->setPen(Qt::NoPen);
  }
  Object* brush = FindObject(dc.brush);
  if (brush && brush->brush.lbStyle != BS_NULL)
    dc.painter->setBrush(gdi_bridge::ColorOf(brush->brush.lbColor));
  else
    dc.painter->setBrush(Qt::NoBrush);
  dc.painter->setFont(FontOfObject(FindObject(dc.font)));
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace gdi_bridge {

HDC CreatePainterDC(QPainter* painter, QPaintDevice* device) {
  auto dc = std::make_unique<DeviceContext>();
  dc->painter = painter;
  dc->device = device;
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  // Each selection is counted on the object, and ReleasePainterDC takes these counts back.
  for (HGDIOBJ o : {dc->font, dc->pen, dc->brush})
    if (Object* obj = FindObject(o)) ++obj->selected;
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // The handle is a table key, not a pointer; keys advance by 4.
  uintptr_t id = t.next;
  t.next += 4;
  t.dcs[id] = std::move(dc);
  return reinterpret_cast<HDC>(id);
}

void ReleasePainterDC(HDC handle) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.dcs.end()) return;
  DeviceContext& dc = *it->second;
  ReleaseExtended(&dc);
  for (HGDIOBJ o : {dc.font, dc.pen, dc.brush})
    if (Object* obj = FindObject(o)) --obj->selected;
  // A painter passed in by a caller is left running. An owned one must end before the erase below,
  // which destroys the scratch image it paints on.
  if (dc.ownsPainter && dc.painter) {
    dc.painter->end();
    delete dc.painter;
  }
  t.dcs.erase(it);
}

QPainter* PainterOf(HDC dc) {
  DeviceContext* d = FindDC(dc);
  return d ? d->painter : nullptr;
}

}  // namespace gdi_bridge

HDC CreateCompatibleDC(HDC reference) {
  // A memory DC: draws into a 1 x 1 image until a bitmap is selected.
  auto image = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
  image->fill(Qt::white);
  auto* painter = new QPainter(image.get());
  HDC dc = gdi_bridge::CreatePainterDC(painter, image.get());
  DeviceContext* d = FindDC(dc);
  d->ownsPainter = true;
  // Moving the unique_ptr leaves the QImage at the same address, so the painter and dc->device
  // still point at it.
  d->scratch = std::move(image);
  InheritCaps(dc, reference);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  // ReleasePainterDC returns nothing for an unknown handle, so the failure has to be detected
  // here.
  if (!FindDC(dc)) return FALSE;
  gdi_bridge::ReleasePainterDC(dc);
  return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  // The extended state gets the first chance; once it handles the call, its result is final and
  // the slots below stay untouched.
  if (HGDIOBJ extended; ExtendedSelect(handle, object, &extended)) return extended;
  DeviceContext* dc = FindDC(handle);
  Object* o = FindObject(object);
  if (!dc || !o) return nullptr;
  // The object's kind picks the slot; whatever is neither font nor pen goes to the brush slot.
  HGDIOBJ* slot = o->kind == Kind::kFont ? &dc->font : o->kind == Kind::kPen ? &dc->pen : &dc->brush;
  HGDIOBJ old = *slot;
  // Dropping the old count before adding the new one leaves the total unchanged when the same
  // object is selected again.
  if (Object* previous = FindObject(old)) --previous->selected;
  ++o->selected;
  *slot = object;
  ApplyToPainter(*dc);
  return old;
}

int GetDeviceCaps(HDC handle, int index) {
  if (int extended; ExtendedCaps(handle, index, &extended)) return extended;
  QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  // Without a QGuiApplication or a primary screen, the size falls back to 1024 x 768.
  QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZRES: return r.width();
    case VERTRES: return r.height();
    // Millimetres at the fixed 96 dpi: 25.4 / 96 equals 254 / 960, so 960 pixels give 254 mm.
    case HORZSIZE: return MulDiv(r.width(), 254, 960);
    case VERTSIZE: return MulDiv(r.height(), 254, 960);
    case BITSPIXEL: return gdi_palette::ScreenDepth();
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case VREFRESH: return screen ? qRound(screen->refreshRate()) : 60;
  }
  return 0;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->text;
  // The colour is only stored in the DC; the painter isn't touched here.
  dc->text = color;
  return old;
}

COLORREF GetTextColor(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->text : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->background;
  dc->background = color;
  return old;
}

COLORREF GetBkColor(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->background : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode) {
  DeviceContext* dc = FindDC(handle);
  // An unknown mode leaves the current one in place. The 0 returned can't be mistaken for a
  // previous mode, since TRANSPARENT is 1 and OPAQUE is 2.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->backgroundMode;
  dc->backgroundMode = mode;
  return old;
}

int GetBkMode(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  return dc ? dc->backgroundMode : 0;
}

UINT SetTextAlign(HDC handle, UINT align) {
  DeviceContext* dc = FindDC(handle);
  // Failure can't be 0 here, because 0 is the valid alignment TA_LEFT.
  if (!dc) return 0xFFFFFFFF;
  UINT old = dc->align;
  dc->align = align;
  return old;
}

int SaveDC(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return 0;
  // The DC's own stack, the extended state and the painter are saved together, and RestoreDC
  // unwinds them together.
  dc->saved.push_back({dc->font, dc->pen, dc->brush, dc->text, dc->background, dc->backgroundMode, dc->align});
  ExtendedSave(dc);
  if (dc->painter) dc->painter->save();
  // The new depth, counted from 1, is the number RestoreDC accepts to return to this state.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  DeviceContext* dc = FindDC(handle);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest state. With 3 saved, -1 gives 3 and pops one
  // state, while -3 gives 1 and pops all three; 0 and -4 both fail the range check.
  int target = saved < 0 ? count + saved + 1 : saved;
  if (target < 1 || target > count) return FALSE;
  while (static_cast<int>(dc->saved.size()) >= target) {
    // Copied, because pop_back destroys the stored entry.
    SavedState s = dc->saved.back();
    dc->saved.pop_back();
    if (dc->painter) dc->painter->restore();
    // Going through SelectObject keeps the selection counts balanced and reapplies the handles to
    // the painter after its own restore.
    SelectObject(handle, s.font);
    SelectObject(handle, s.pen);
    SelectObject(handle, s.brush);
    dc->text = s.text;
    dc->background = s.background;
    dc->backgroundMode = s.backgroundMode;
    dc->align = s.align;
    ExtendedRestore(dc, 1);
  }
  return TRUE;
}
