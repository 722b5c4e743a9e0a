// The OWL device contexts over a window, the screen and memory, and
// TBitmap. TDC itself is in owl_print.h.
#pragma once

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/owl/dib.h"
#include "platform/owl/owl_print.h"
#include "platform/user/user.h"

struct TPoint : POINT {
  TPoint(int x0 = 0, int y0 = 0) : POINT{x0, y0} {}
};

class TBitmap {
 public:
  // A bitmap compatible with the DC.
  TBitmap(const TDC& dc, int width, int height)
      : Handle(::CreateCompatibleBitmap(dc, width, height)), Owned(true) {}
  TBitmap(HBITMAP handle, TAutoDelete autoDelete) : Handle(handle), Owned(autoDelete == AutoDelete) {}
  ~TBitmap() {
    if (Handle && Owned) ::DeleteObject(Handle);
  }
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  HBITMAP GetHandle() const { return Handle; }
  operator HBITMAP() const { return Handle; }

 private:
  HBITMAP Handle;
  bool Owned;
};

// The DC of a window's client area (GetDC/ReleaseDC).
class TClientDC : public TDC {
 public:
  explicit TClientDC(HWND window) : TDC(::GetDC(window)), Window(window) {}
  ~TClientDC() override {
    if (handle_) ::ReleaseDC(Window, handle_);
    handle_ = nullptr;
  }

 private:
  HWND Window;
};

// The screen's DC.
class TScreenDC : public TClientDC {
 public:
  TScreenDC() : TClientDC(nullptr) {}
};

// A memory DC; the objects it selected are deselected when it goes.
class TMemoryDC : public TDC {
 public:
  explicit TMemoryDC(const TDC& compatible) : TDC(::CreateCompatibleDC(compatible), true) {}
  TMemoryDC() : TDC(::CreateCompatibleDC(nullptr), true) {}
  ~TMemoryDC() override { RestoreBitmap(); }
  void SelectObject(const TBitmap& bitmap) { SelectObject(bitmap.GetHandle()); }
  void SelectObject(HBITMAP bitmap) {
    HGDIOBJ old = ::SelectObject(handle_, bitmap);
    if (!OldBitmap) OldBitmap = old;
  }
  void RestoreBitmap() {
    if (OldBitmap) ::SelectObject(handle_, OldBitmap);
    OldBitmap = nullptr;
  }

 private:
  HGDIOBJ OldBitmap = nullptr;
};
