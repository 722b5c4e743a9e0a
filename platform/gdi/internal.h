// Internal state of the drawing layer: the object table and device contexts.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_internal {

enum class Kind { kFont, kPen, kBrush };

struct Object {
  Kind kind;
  bool stock = false;
  LOGFONTA font{};
  LOGPEN pen{};
  LOGBRUSH brush{};
  int selected = 0;  // DCs it is selected into
};

struct SavedState {
  HGDIOBJ font, pen, brush;
  COLORREF text, background;
  int backgroundMode;
  UINT align;
};

struct ExtendedState;

struct DeviceContext {
  QPainter* painter = nullptr;
  bool ownsPainter = false;
  QPaintDevice* device = nullptr;
  std::unique_ptr<QImage> scratch;
  HGDIOBJ font = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF text = 0;
  COLORREF background = 0xFFFFFF;
  int backgroundMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  std::vector<SavedState> saved;
  // Mapping, clipping, printer, metafile and memory-DC state (ext_internal.h).
  std::shared_ptr<ExtendedState> ext;
};

struct Table {
  std::recursive_mutex mutex;
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
  std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  uintptr_t next = 0x20000;
  HGDIOBJ stock[18] = {};
};

Table& GetTable();
Object* FindObject(HGDIOBJ handle);
DeviceContext* FindDC(HDC dc);
HGDIOBJ AddObject(std::unique_ptr<Object> object);
QFont FontOfObject(const Object* object);
// Applies the DC's pen, brush and font to its painter.
void ApplyToPainter(DeviceContext& dc);

}  // namespace gdi_internal
