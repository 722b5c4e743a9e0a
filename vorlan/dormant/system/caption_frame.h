// TCaptionFrame: a frame window that draws its own caption bar: a
// gradient from black to the active caption colour, the small icon, the
// close, maximise/restore and minimise buttons, the title in a bold serif
// font and after it the credit text where room is left. The captions of
// both states are kept as bitmaps until the caption's size, the title,
// the colours or the settings change. The window is layer-framed: its
// frame and caption are painted through WM_NCPAINT. UI thread.
#pragma once

#include "platform/owl/frame_window.h"
#include "platform/owl/owl_dc.h"

class TCaptionFrame : public TFrameWindow {
 public:
  TCaptionFrame(TWindow* parent, const char* title, TModule* module = nullptr);
  ~TCaptionFrame() override;

  // Makes the window (hidden), with WS_OVERLAPPEDWINDOW unless another
  // style is given; true when it exists.
  bool Create(DWORD style = WS_OVERLAPPEDWINDOW, int width = 400, int height = 300);

  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override;
  void EvNCPaint();
  bool EvNCActivate(bool active);
  void EvSetText(const char* text);
  void EvWinIniChange(const char* section);
  void FreeCaptionObjects();
  void PaintNonClient(HRGN region);
  void DrawCaption(bool active);
  TBitmap* GetCaptionBitmap(bool active);
  void CreateFonts();

  TFont* CaptionFont = nullptr;
  TFont* TitleFont = nullptr;
  bool Active = false;
  TRect CaptionRect;
  TBitmap* InactiveCaption = nullptr;
  TBitmap* ActiveCaption = nullptr;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Result = 0;
  bool made_ = false;
};

// The caption rectangle of a window, in window coordinates.
TRect GetCaptionRect(TWindow& window);
void FillSolid(TMemoryDC& dc, int x, int y, int w, int h, TColor color);
// Lightness on a scale of 0 to 240.
int GetLightness(TColor color);
