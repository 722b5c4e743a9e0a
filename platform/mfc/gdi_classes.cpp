// CGdiObject, CFont, CPen, CBrush, CDC, CPaintDC, CClientDC, CMenu and CRect.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/mfc/mfc.h"

namespace {

// Wrappers for handles the caller does not own, kept for the process.
template <class T, class H>
T* Temporary(H handle) {
  static std::mutex mutex;
  // Each pair of T and H has its own map and mutex. The map is never deleted, so wrappers stay
  // valid even while static objects are being destroyed.
  static auto* objects = new std::map<H, std::unique_ptr<T>>();
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = (*objects)[handle];
  // Asking again for a handle returns the same wrapper, whose address stays stable as the map
  // grows. Callers fill in the handle themselves.
  if (!slot) slot = std::make_unique<T>();
  return slot.get();
}

}  // namespace

CGdiObject::~CGdiObject() {
  if (owned_) DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ object) {
  // Creation functions pass their result straight in, so a failed creation returns FALSE and
  // leaves the current member unchanged.
  if (!object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ o = m_hObject;
  m_hObject = nullptr;
  return o;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detaching first leaves the member null, so the destructor cannot delete the object again.
  HGDIOBJ o = Detach();
  return ::DeleteObject(o);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) { return Attach(::CreateFontIndirectA(logFont)); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face) {
  return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                              charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCTSTR face, CDC* dc) {
  LOGFONT lf{};
  int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  // There are 720 tenths of a point to an inch: 100 (10 pt) at 96 dpi gives 13.33, rounded to -13.
  // The minus sign asks for character height rather than cell height.
  lf.lfHeight = -MulDiv(tenthsOfPoint, dpi, 720);
  lf.lfWeight = FW_NORMAL;
  // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

CFont* CFont::FromHandle(HFONT font) {
  CFont* f = Temporary<CFont>(font);
  // The wrapper does not own the font, so destroying it leaves the handle alone.
  if (f) f->m_hObject = font, f->owned_ = false;
  return f;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

CBrush* CBrush::FromHandle(HBRUSH brush) {
  CBrush* b = Temporary<CBrush>(brush);
  if (b) b->m_hObject = brush, b->owned_ = false;
  return b;
}

// Releases nothing; CPaintDC and CClientDC give their handles back themselves, each with its
// matching call.
CDC::~CDC() = default;

BOOL CDC::Attach(HDC dc) {
  m_hDC = dc;
  return dc != nullptr;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

CDC* CDC::FromHandle(HDC dc) {
  CDC* d = Temporary<CDC>(dc);
  if (d) d->m_hDC = dc;
  return d;
}

CFont* CDC::SelectObject(CFont* font) {
  if (!font) return nullptr;
  // Returns the font selected before, so the caller can select it back before deleting its own.
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)));
}

CPen* CDC::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  HGDIOBJ old = ::SelectObject(m_hDC, pen->m_hObject);
  CPen* previous = Temporary<CPen>(static_cast<HPEN>(old));
  if (previous) previous->m_hObject = old, previous->Disown();
  return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush) return nullptr;
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)));
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hDC, text, length, &size);
  return CSize(size);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  // A temporary brush does the filling, so the brush selected in the DC stays as it was.
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // FillRect leaves out the right and bottom edges: x = 10 with cx = 5 gives right = 15 and paints
  // columns 10 to 14.
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return CPoint(previous);
}

CPaintDC::CPaintDC(CWnd* window) : window_(window ? window->m_hWnd : nullptr) {
  // BeginPaint also validates the update region; EndPaint needs the same window and m_ps, so both
  // are kept until destruction.
  Attach(::BeginPaint(window_, &m_ps));
}

CPaintDC::~CPaintDC() {
  ::EndPaint(window_, &m_ps);
  Detach();
}

// A null window yields the DC of the whole screen.
CClientDC::CClientDC(CWnd* window) : window_(window ? window->m_hWnd : nullptr) { Attach(::GetDC(window_)); }

CClientDC::~CClientDC() { ::ReleaseDC(window_, Detach()); }

CMenu* CMenu::FromHandle(HMENU menu) {
  CMenu* m = Temporary<CMenu>(menu);
  if (m) m->m_hMenu = menu;
  return m;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  char buffer[512];
  // The buffer holds 511 characters and a terminator, so longer texts are cut; n excludes the
  // terminator.
  int n = ::GetMenuStringA(m_hMenu, item, buffer, sizeof buffer, flags);
  text = CString(buffer, n);
  return n;
}

void CRect::NormalizeRect() {
  // Left 30 and right 10 become 10 and 30; edges already in order stay.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}
