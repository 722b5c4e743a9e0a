// TTouchWindow: a modal dialog over the whole screen that shows a picture
// unscaled with a cross-hair cursor; the first left click inside the
// picture records the point and its colour (resolved against the
// picture's own colours) and ends the dialog with IDOK. The dialog comes
// from the template "IDD_TOUCH". GUI thread; the shared state is not
// synchronised.
#pragma once

#include "platform/owl/dib.h"
#include "platform/owl/owl.h"
#include "platform/owl/owl_dc.h"

class TTouchWindow : public TDialog {
 public:
  // dib: the picture (the caller's, may be null).
  TTouchWindow(TWindow* parent, TDib* dib);
  ~TTouchWindow() override;

  void SetupWindow() override;
  bool DispatchResponse(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void EvLButtonDown(UINT modKeys, const TPoint& point);
  void EvPaint();

  // The last pick (client coordinates = pixel coordinates from the top),
  // its colour, and whether a pick happened since the last construction.
  static TPoint PickedPoint;
  static TColor PickedColor;
  static bool PointPicked;

  TDib* dib;
};
