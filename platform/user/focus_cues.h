// The keyboard cues the system draws on controls: the dotted focus
// rectangle and the default push button's heavier frame.
#pragma once

#include <QPainter>
#include <QRect>

namespace user_internal {

// Inverts every other pixel of the frame of `rect`, as DrawFocusRect does:
// dark on a light face, light on a highlighted row.
void PaintFocusRect(QPainter& painter, const QRect& rect);

// The default push button's frame: one ring in the window-frame colour
// around the button's edge.
void PaintDefaultButtonFrame(QPainter& painter, const QRect& rect);

}  // namespace user_internal
