// The enhanced-metafile recorder behind a metafile DC, and the record
// types of the EMF format that it writes and the player reads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/ext_internal.h"

namespace gdi_internal {

enum EmfRecord : uint32_t {
  kEmrHeader = 1,
  kEmrPolyline = 4,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrSetViewportOrgEx = 12,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetTextAlign = 22,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrMoveToEx = 27,
  kEmrExcludeClipRect = 29,
  kEmrIntersectClipRect = 30,
  kEmrSaveDC = 33,
  kEmrRestoreDC = 34,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrRectangle = 43,
  kEmrLineTo = 54,
  kEmrExtSelectClipRgn = 75,
  kEmrBitBlt = 76,
  kEmrStretchDIBits = 81,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84,
};

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kStockObjectFlag = 0x80000000;
constexpr size_t kHeaderSize = 108;

class MetafileRecorder {
 public:
  MetafileRecorder(const DeviceCaps& reference, const RECT& frame, std::string file);

  // Records whatever of the DC's state (mapping, objects, colours, modes,
  // clip) differs from what was recorded last.
  void Sync(DeviceContext& dc);
  void Add(uint32_t type, const void* body, size_t size);
  void AddInts(uint32_t type, std::initializer_list<int32_t> values);
  // The finished file: header, records, EOF.
  std::vector<uint8_t> Finish();

  const std::string& file() const { return file_; }
  bool failed = false;

 private:
  uint32_t IndexOf(HGDIOBJ object);

  DeviceCaps reference_;
  RECT frame_;
  std::string file_;
  std::vector<uint8_t> records_;
  uint32_t count_ = 0;
  std::map<HGDIOBJ, uint32_t> indexes_;
  uint32_t nextIndex_ = 1;
  bool synced_ = false;
  Mapping mapping_;
  HGDIOBJ pen_ = nullptr, brush_ = nullptr, font_ = nullptr;
  COLORREF text_ = 0, background_ = 0;
  int backgroundMode_ = 0;
  UINT align_ = 0;
  bool clipped_ = false;
  QRegion clip_;
};

// Checks an EMF image: header, signature, sizes and every record's length
// against the bytes present. Empty message when it is sound.
std::string CheckEnhancedMetafile(const uint8_t* data, size_t size);

}  // namespace gdi_internal
