// Pens, brushes and fonts: the object table, stock objects, and the font
// mapping to the Liberation fonts.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/gdi_dib_section.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/qt_bridge.h"

namespace gdi_internal {
namespace {

// Creates, finds and deletes pens, brushes and fonts, and turns logical fonts into QFonts. Objects
// live in the shared table under an integer id cast to a handle; ids grow by 4 and are not reused,
// so a stale handle finds nothing. The creation calls end in AddObject, and later calls get at the
// object through FindObject. For fonts, FamilyFor picks a Liberation family from the face name and
// FontFromLogFont adds size, weight and style. Stock objects are built together on the first valid
// GetStockObject call and outlast DeleteObject.
std::string Lower(const char* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(static_cast<char>(tolower(static_cast<unsigned char>(*s))));
  return out;
}

QString FamilyFor(const LOGFONTA& lf) {
  std::string face = Lower(lf.lfFaceName);
  if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos ||
      face == "fixedsys" || face == "terminal" || face == "lucida console")
    return "Liberation Mono";
  // The sans test keeps MS Sans Serif, which also contains serif, out of this branch; it ends up
  // as Liberation Sans.
  if (face.find("times") != std::string::npos || face.find("serif") != std::string::npos ||
      face == "roman" || face == "georgia")
    if (face.find("sans") == std::string::npos) return "Liberation Serif";
  // Without a face name, the low two bits (pitch) and the high four (family) of lfPitchAndFamily
  // decide.
  if (face.empty()) {
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
      return "Liberation Mono";
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
  }
  return "Liberation Sans";
}

HGDIOBJ MakeStock(Kind kind, COLORREF color, UINT style, int fontKind = -1) {
  auto o = std::make_unique<Object>();
  o->kind = kind;
  // Lets DeleteObject report success without erasing the shared object.
  o->stock = true;
  if (kind == Kind::kPen) o->pen = {style, {1, 0}, color};
  if (kind == Kind::kBrush) o->brush = {style, color, 0};
  if (kind == Kind::kFont) {
    o->font.lfHeight = -11;
    o->font.lfWeight = FW_NORMAL;
    const char* face = fontKind == 1 ? "Courier New" : "MS Sans Serif";
    std::strncpy(o->font.lfFaceName, face, LF_FACESIZE - 1);
  }
  return AddObject(std::move(o));
}

}  // namespace

Table& GetTable() {
  // Allocated once and not freed, so the table is still there for code that runs during static
  // destruction.
  static Table* table = [] {
    auto* t = new Table();
    return t;
  }();
  return *table;
}

HGDIOBJ AddObject(std::unique_ptr<Object> object) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  t.objects[id] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(id);
}

// The pointer outlives the lock and holds until DeleteObject erases the entry; growth of the map
// does not move the object, as the map holds it by unique_ptr.
Object* FindObject(HGDIOBJ handle) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second.get();
}

QFont FontOfObject(const Object* object) {
  if (!object || object->kind != Kind::kFont) return gdi_bridge::FontOf(nullptr);
  return gdi_bridge::FontFromLogFont(object->font);
}

}  // namespace gdi_internal

using namespace gdi_internal;

namespace gdi_bridge {

QFont FontFromLogFont(const LOGFONTA& lf) {
  QFont font(FamilyFor(lf));
  font.setStyleStrategy(QFont::PreferDefault);
  font.setHintingPreference(QFont::PreferNoHinting);
  // The text code adds up the advances of single characters, which would not match the drawn width
  // with pair kerning.
  font.setKerning(false);
  // 700 gives bold, 300 light and 400 normal; 0, the don't-care weight, is also normal.
  font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : lf.lfWeight > 0 && lf.lfWeight < 350 ? QFont::Light : QFont::Normal);
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  LONG h = lf.lfHeight;
  if (h == 0) h = -12;
  if (h < 0) {
    font.setPixelSize(static_cast<int>(-h));
  } else {
    // A positive height is the cell height (ascent + descent).
    font.setPixelSize(static_cast<int>(h));
    QFontMetricsF metrics(font);
    // The font was set to h as its em size just to be measured: if 20 px gives a cell of 23, then
    // 20 * 20 / 23 = 17.4 and the size becomes 17. The max below keeps a tiny result valid for
    // setPixelSize.
    double scale = metrics.height() > 0 ? h / metrics.height() : 1.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(h * scale))));
  }
  return font;
}

// A null handle, or one that is not a font, gives the default font of 11 px.
QFont FontOf(HFONT handle) {
  Object* o = FindObject(handle);
  if (o && o->kind == Kind::kFont) return FontFromLogFont(o->font);
  LOGFONTA lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  return FontFromLogFont(lf);
}

HFONT HandleForFont(const QFont& font) {
  LOGFONTA lf{};
  // pixelSize is -1 for a font sized in points, which then becomes 11. The minus sign marks an em
  // height, so FontFromLogFont restores the same size.
  lf.lfHeight = -(font.pixelSize() > 0 ? font.pixelSize() : 11);
  lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.italic();
  lf.lfUnderline = font.underline();
  std::string family = font.family().toStdString();
  std::strncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF ColorRefOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace gdi_bridge

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (!logFont) return nullptr;
  auto o = std::make_unique<Object>();
  o->kind = Kind::kFont;
  o->font = *logFont;
  // The caller's array may be full without a terminator, and Lower reads up to a null.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(o)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kPen;
  // LOGPEN keeps its width in the x of a POINT; y is unused.
  o->pen = {static_cast<UINT>(style), {width, 0}, color};
  return static_cast<HPEN>(AddObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kBrush;
  o->brush = {BS_SOLID, color, 0};
  return static_cast<HBRUSH>(AddObject(std::move(o)));
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  Table& t = GetTable();
  // Held for the whole build, so that another thread calling here waits for the full set.
  // MakeStock locks again through AddObject, which is why the mutex must be recursive.
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // WHITE_BRUSH is index 0, so its slot also tells whether the set has been built.
  if (!t.stock[0]) {
    t.stock[WHITE_BRUSH] = MakeStock(Kind::kBrush, RGB(255, 255, 255), BS_SOLID);
    t.stock[LTGRAY_BRUSH] = MakeStock(Kind::kBrush, RGB(192, 192, 192), BS_SOLID);
    t.stock[GRAY_BRUSH] = MakeStock(Kind::kBrush, RGB(128, 128, 128), BS_SOLID);
    t.stock[DKGRAY_BRUSH] = MakeStock(Kind::kBrush, RGB(64, 64, 64), BS_SOLID);
    t.stock[BLACK_BRUSH] = MakeStock(Kind::kBrush, RGB(0, 0, 0), BS_SOLID);
    t.stock[NULL_BRUSH] = MakeStock(Kind::kBrush, 0, BS_NULL);
    t.stock[WHITE_PEN] = MakeStock(Kind::kPen, RGB(255, 255, 255), PS_SOLID);
    t.stock[BLACK_PEN] = MakeStock(Kind::kPen, 0, PS_SOLID);
    t.stock[NULL_PEN] = MakeStock(Kind::kPen, 0, PS_NULL);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT})
      t.stock[i] = MakeStock(Kind::kFont, 0, 0, 1);
    for (int i : {ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_GUI_FONT})
      t.stock[i] = MakeStock(Kind::kFont, 0, 0, 0);
  }
  // An index in range without an entry, such as DEFAULT_PALETTE, gives null.
  return t.stock[index];
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
  if (int bitmap; gdi_dib_section::GetBitmapObject(handle, size, buffer, &bitmap)) return bitmap;
  Object* o = FindObject(handle);
  if (!o) return 0;
  const void* source = nullptr;
  int bytes = 0;
  switch (o->kind) {
    case Kind::kFont: source = &o->font, bytes = sizeof(LOGFONTA); break;
    case Kind::kPen: source = &o->pen, bytes = sizeof(LOGPEN); break;
    case Kind::kBrush: source = &o->brush, bytes = sizeof(LOGBRUSH); break;
  }
  // Without a buffer the answer is the size needed; otherwise a short buffer gets the leading
  // bytes and their count is returned.
  if (!buffer) return bytes;
  int n = std::min(size, bytes);
  if (n <= 0) return 0;
  std::memcpy(buffer, source, static_cast<size_t>(n));
  return n;
}

DWORD GetObjectType(HGDIOBJ handle) {
  if (FindDC(static_cast<HDC>(handle))) return OBJ_DC;
  if (DWORD extended; ExtendedObjectType(handle, &extended)) return extended;
  Object* o = FindObject(handle);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::kFont: return OBJ_FONT;
    case Kind::kPen: return OBJ_PEN;
    case Kind::kBrush: return OBJ_BRUSH;
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ handle) {
  if (BOOL extended; ExtendedDeleteObject(handle, &extended)) return extended;
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return FALSE;
  if (it->second->stock) return TRUE;
  // A selected object stays, since a DC still refers to it by handle.
  if (it->second->selected > 0) return FALSE;
  t.objects.erase(it);
  return TRUE;
}

