// Focus rectangle and default-button frame.
#include "platform/user/focus_cues.h"

#include "platform/gdi/qt_bridge.h"
#include "platform/user/internal.h"

namespace user_internal {

// Paints focus rectangles and default-button frames on a QPainter, restoring its state afterwards.
// The focus rectangle is walked clockwise from the top left, XORing every second pixel with white,
// so painting it again removes it. The loops visit no pixel twice, since a second XOR would undo
// the first.
void PaintFocusRect(QPainter& painter, const QRect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const QColor white(Qt::white);
  // Every other pixel along the frame, the pattern running on round the
  // corners.
  int step = 0;
  auto dot = [&](int x, int y) {
    if (step++ % 2 == 0) painter.fillRect(x, y, 1, 1, white);
  };
  const int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
  for (int x = left; x <= right; ++x) dot(x, top);
  for (int y = top + 1; y <= bottom; ++y) dot(right, y);
  // In a rectangle one pixel high the bottom row is the top row, already walked.
  if (bottom > top)
    for (int x = right - 1; x >= left; --x) dot(x, bottom);
  if (right > left)
    for (int y = bottom - 1; y > top; --y) dot(left, y);
  painter.restore();
}

void PaintDefaultButtonFrame(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(gdi_bridge::ColorOf(GetSysColor(COLOR_WINDOWFRAME)));
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect covers one pixel more each way, so a 50 x 14 button passes 49 x
  // 13 to keep the ring inside.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

}  // namespace user_internal
