// For the platform layer only (user, comdlg, owl): the Qt objects behind
// the drawing layer's handles.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>

#include "platform/gdi/gdi.h"

namespace gdi_bridge {

// The Qt font of a font handle (a copy); the default GUI font for null or
// an unknown handle.
QFont FontOf(HFONT font);
// The LOGFONT of a Qt font, for handing fonts back as handles.
HFONT HandleForFont(const QFont& font);
// The pixel height of a LOGFONT's lfHeight as Win32 reads it.
QFont FontFromLogFont(const LOGFONTA& logFont);

QColor ColorOf(COLORREF color);
COLORREF ColorRefOf(const QColor& color);

// A device context that draws with `painter` (not owned) on a device of
// `size` pixels. Free with ReleasePainterDC. `painter` may be null for a
// context that only measures.
HDC CreatePainterDC(QPainter* painter, QPaintDevice* device);
void ReleasePainterDC(HDC dc);
// The painter of a device context, null for an unknown one.
QPainter* PainterOf(HDC dc);

}  // namespace gdi_bridge
