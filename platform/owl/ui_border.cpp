/*
 * Turns a border style into DrawEdge's edge bits and uses them both to paint the border and to
 * work out the client rectangle inside it.
 */
#include "platform/owl/ui_border.h"

TUIBorder::TUIBorder(const TRect& frame, TStyle style, unsigned flags)
    : Frame(frame), Style(style), Flags(flags) {
  if (!(Flags & BF_RECT)) Flags |= BF_RECT;
}

UINT TUIBorder::Edge() const {
  switch (Style) {
    case None: return 0;
    case Plain: return BDR_RAISEDOUTER;
    case Raised: return BDR_RAISEDINNER;
    case Recessed: return BDR_SUNKENOUTER;
    case Embossed: return EDGE_BUMP;
    case Grooved: return EDGE_ETCHED;
    case ButtonUp: case WndRaised: return EDGE_RAISED;
    case ButtonDn: case WndRecessed: case WellSet: return EDGE_SUNKEN;
  }
  return 0;
}

int TUIBorder::Width() const {
  UINT edge = Edge();
  if (!edge) return 0;
  if (Style == Plain || (Flags & (BF_MONO | BF_FLAT))) return 1;
  // Each edge bit group draws one ring: EDGE_RAISED has an outer and an inner bit and gives 2,
  // BDR_SUNKENOUTER gives 1.
  return ((edge & BDR_OUTER) ? 1 : 0) + ((edge & BDR_INNER) ? 1 : 0);
}

TRect TUIBorder::GetClientRect() const {
  const int w = Width();
  TRect r = Frame;
  if (Flags & BF_LEFT) r.left += w;
  if (Flags & BF_TOP) r.top += w;
  if (Flags & BF_RIGHT) r.right -= w;
  if (Flags & BF_BOTTOM) r.bottom -= w;
  return r;
}

void TUIBorder::Paint(TDC& dc) const {
  UINT edge = Edge();
  if (!edge) return;
  RECT r = Frame;
  // BF_ADJUST would only shrink the local copy; GetClientRect computes the inner rectangle itself.
  UINT flags = Flags & ~static_cast<unsigned>(BF_ADJUST);
  if (Style == Plain) flags |= BF_MONO;
  ::DrawEdge(dc, &r, edge, flags);
}
