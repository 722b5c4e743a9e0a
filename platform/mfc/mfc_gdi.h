// MFC's drawing and geometry classes: CPoint, CSize, CRect, the GDI
// objects (CFont, CPen, CBrush), device contexts (CDC, CPaintDC,
// CClientDC) and CMenu.
#pragma once

#include "platform/mfc/mfc_string.h"
#include "platform/user/user.h"

// Gives user and GDI calls an object form: geometry structs with arithmetic, plus wrappers that
// each hold one font, pen, brush, device context or menu handle. The geometry classes add no
// fields, so they go wherever the plain structs are wanted. Drawing runs from an object's Create
// call, through SelectObject on a CDC, to the drawing calls, which use whatever is selected at
// that moment. Select the earlier object back before the drawing object goes away, because GDI
// does not expect a selected object to be deleted.
class CWnd;

// An opaque position in a list (GetFirstSelectedItemPosition ...); null is
// the end.
struct __POSITION {};
typedef __POSITION* POSITION;

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  // Splits a mouse message's lParam into signed 16-bit halves, so 0x0005FFFF gives x = -1, y = 5;
  // a captured mouse left of the window reports such negatives.
  explicit CPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
  // The casts to short keep the sign: 0xFFFE0003 becomes x = 3, y = -2, where the bare high word
  // would read 65534.
  CPoint(DWORD packed) : POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))} {}
  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const { return !(*this == p); }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
  CSize(SIZE s) : SIZE(s) {}
};

// Right and bottom lie just outside the rectangle, so a width is a plain difference. Constructors
// and SetRect store the sides as given; with left > right the width comes out negative.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // Turns a corner and a size into edges: (10, 20) with 30 by 40 becomes {10, 20, 40, 60}.
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half: sides 0 and 5 give 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty: {5, 5, 5, 5} has no area and is empty, yet is not null.
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Negated distances pull the sides inwards, so the width shrinks by twice dx: {0, 0, 10, 10}
  // deflated by 2, 3 becomes {2, 3, 8, 7}.
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void NormalizeRect();
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& r) const { return ::EqualRect(this, &r); }
};

// Copying is disabled so that one handle cannot land in two wrappers that both count themselves
// its owner.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  // Frees the object; FALSE when there is none.
  BOOL DeleteObject();
  int GetObject(int size, LPVOID buffer) const { return ::GetObjectA(m_hObject, size, buffer); }

 protected:
  bool owned_ = true;  // false for the wrappers FromHandle gives out
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR face);
  // A font of `tenthsOfPoint` / 10 points on the screen.
  BOOL CreatePointFont(int tenthsOfPoint, LPCTSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) { return ::GetObjectA(m_hObject, sizeof(LOGFONT), logFont); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  // A CFont for a handle the caller does not own (kept by the layer, never deleted).
  static CFont* FromHandle(HFONT font);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // The BOOL of CreatePen is dropped here; a caller that must know whether it worked
  // default-constructs the pen and calls CreatePen itself.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  // owned_ is protected, so this is how outside code marks the handle as belonging to someone
  // else. The handle itself stays in place and usable.
  void Disown() { owned_ = false; }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush);
};

class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  // A CDC for a handle the caller does not own.
  static CDC* FromHandle(HDC dc);

  CFont* SelectObject(CFont* font);
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  // Returns the handle that was selected before; keep it and pass it back here to restore the
  // device context.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  CSize GetTextExtent(LPCTSTR text, int length) const;
  // Passes the stored length, so characters after an embedded NUL are measured too.
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
  BOOL TextOut(int x, int y, LPCTSTR text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  int DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, length, rect, format); }
  int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
  // A null brush is passed on as a null handle instead of being dereferenced.
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes the number SaveDC returned, and also drops states saved after it; -1 means the latest
  // one.
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
};

// The device context of WM_PAINT (BeginPaint/EndPaint).
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  // Kept because EndPaint needs the window again, together with m_ps.
  HWND window_;
};

// A window's device context outside WM_PAINT (GetDC/ReleaseDC).
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  HWND window_;
};

// Has no destructor, so a menu outlives its CMenu: call DestroyMenu, or give the menu to a window
// or parent menu that will own it.
class CMenu {
 public:
  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);
  // Replaces the stored handle without destroying the earlier one. The result is FALSE for null,
  // which is how CreateMenu and CreatePopupMenu report failure.
  BOOL Attach(HMENU menu) { m_hMenu = menu; return menu != nullptr; }
  HMENU Detach() { HMENU m = m_hMenu; m_hMenu = nullptr; return m; }
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL DestroyMenu() { BOOL ok = ::DestroyMenu(m_hMenu); m_hMenu = nullptr; return ok; }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) { return ::AppendMenuA(m_hMenu, flags, id, text); }
  // An unknown item yields -1 from the API, which arrives here as 0xFFFFFFFF.
  UINT EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
  UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  int GetMenuString(UINT item, CString& text, UINT flags) const;
};
