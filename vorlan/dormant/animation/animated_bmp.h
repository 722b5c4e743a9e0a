// Animated bitmap packs: the frames of a small animation with, per frame,
// a bitmap and the record that says how to draw it (transparent key
// colour, offset, caption, font).
//
// Pack file, little-endian: a 36-byte header (TAnimatedBmpHeader), then
// - "ABP": per frame a node-info record and a bitmap block (stream
//   helpers: int32 length, "BM" body);
// - "FLX": the node-info records of all frames, then an FLI/FLC animation
//   whose frame i is the bitmap of frame i.
// Node-info records come in versions 0 to 3 (the header's byte 4); they
// are written at version 3.
//
// ABP frames are held within the budget of a TABPCacheInterface (frames
// beyond it stay on file and are read again from filePos when selected);
// FLX packs are decoded in full at load. Every count and length read from
// a pack is checked against what the file holds before anything is made.
// Painting (SaveBackground, ShowFrame, Paint…) uses the window the list
// was made for. UI thread; the cache selection takes the cache's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/dib.h"
#include "platform/owl/file.h"
#include "platform/owl/owl.h"
#include "platform/owl/owl_dc.h"
#include "vorlan/dormant/animation/cache_interface.h"

class TFlicFile;
class TAnimatedBmpList;

struct TAnimatedBmpHeader {
  char tag[4] = {0, 0, 0, 0};  // "ABP" or "FLX"; the fourth byte is set to 0 on reading
  uint8_t version = 3;
  uint8_t reserved5 = 0;
  uint16_t reserved6 = 0;
  int32_t reserved8 = -1;
  int16_t frameCount = 0;
  uint16_t reserved14 = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t reserved20 = 0;
  uint8_t kind = 0;  // 0 "ABP", 1 "FLX"
  uint8_t reserved25[3] = {0, 0, 0};
  uint32_t reserved28 = 0;
  COLORREF color = 0xFFFFFF;

  static constexpr int kSize = 36;
  void Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
  // "ABP" with kind 0 or "FLX" with kind 1 (case-sensitive).
  bool IsValid() const;
  bool IsFlx() const { return tag[0] == 'F' && kind == 1; }
};

struct TAnimatedBmpNodeInfo {
  TAnimatedBmpNodeInfo();

  COLORREF keyColor = 0;
  SIZE size{0, 0};
  POINT offset{0, 0};
  uint32_t value1 = 50;
  uint8_t flag0 = 0;
  uint8_t useBackground = 1;
  uint8_t flag2 = 3;
  uint8_t flag3 = 0;
  uint8_t flag4 = 1;
  uint32_t value2 = 0;
  std::string name;
  uint8_t reserved7[7] = {0, 0, 0, 0, 0, 0, 0};
  std::string caption;
  POINT captionPos{0, 0};
  TChooseFontDialog::TData font;
  uint8_t extra2[2] = {0, 0};
  // Not stored: bytes of the frame's bitmap in memory, and the file
  // position of its bitmap block.
  uint32_t dataSize = 0;
  uint32_t filePos = 0;

  // The fewest bytes a record of the version takes.
  static int64_t MinimumSize(int version);
  // Reads one record of the version; fields a lower version lacks keep
  // their values. False when the file ended inside the record.
  bool Read(TFile& file, int version);
  // Writes the version-3 record; true when every byte was written.
  bool Write(TFile& file) const;

 private:
  bool Parse(const uint8_t* bytes, int n, int version, TFile& file, long start);
  bool ReadFields(TFile& file, int version);
};

class TAnimatedBmpNode {
 public:
  TAnimatedBmpNode(TBitmap** background, TWindow* window, TPoint position, TDib* bitmap,
                   const TAnimatedBmpNodeInfo& info, int width, int height);
  virtual ~TAnimatedBmpNode();
  TAnimatedBmpNode(const TAnimatedBmpNode&) = delete;
  TAnimatedBmpNode& operator=(const TAnimatedBmpNode&) = delete;

  void MarkFrame() {
    if (bitmap) frame = 1;
  }
  void Paint(TDC& dc) { PaintAt(dc, position); }
  // The frame and its caption with the area's top left corner at point.
  void PaintAt(TDC& dc, TPoint point);

  TBitmap** background;
  TWindow* window;
  TPoint position;
  TDib* bitmap;  // owned
  int frame = 0;
  TAnimatedBmpNodeInfo info;
  int width, height;
};

// The list's frame cache: items are the list's nodes, positions their
// frame indexes; the data is the node's bitmap, read from its filePos.
class TABPCacheInterface : public TCacheInterface {
 public:
  TABPCacheInterface(TFile* source, TAnimatedBmpList* owner);
  ~TABPCacheInterface() override = default;

  bool FreeItem(void* item, int32_t position, bool final) override;
  bool CreateItem(void* item, TCacheInfo& info, int32_t position) override;
  bool LoadItem(TFile& file, void* item, TCacheInfo& info, bool readOnly) override;
  bool SaveItem(TFile& swap, void* item) override;

  // The budget of caches made from now on (tests lower it); 0 restores
  // the default.
  static void SetBudgetForTests(uint32_t budget);

  TAnimatedBmpList* owner;
};

class TAnimatedBmpList {
 public:
  // Opens a pack by name (read-only) and loads it.
  TAnimatedBmpList(TWindow* window, const char* fileName, TPoint position, bool inMemory);
  // Loads a pack at the open file's position; the file stays the caller's.
  TAnimatedBmpList(TWindow* window, TFile& file, TPoint position, bool inMemory);
  // A list over a frame source (not owned) with the given header.
  TAnimatedBmpList(TWindow* window, TPoint position, const TAnimatedBmpHeader& header,
                   TCacheInterface* source);
  virtual ~TAnimatedBmpList();
  TAnimatedBmpList(const TAnimatedBmpList&) = delete;
  TAnimatedBmpList& operator=(const TAnimatedBmpList&) = delete;

  bool ReadHeader(TFile& file);
  int Load(TFile& file, bool inMemory);
  TAnimatedBmpNode* AddNode(TDib* bitmap, const TAnimatedBmpNodeInfo& info);
  TAnimatedBmpNodeInfo* GetNodeInfo(int index);
  TDib* GetFrame(int index);
  // A new TDib with frame index of an FLX pack, or null.
  TDib* GetFlicFrame(int index);
  void Clear();

  // Painting.
  void SaveBackground(TDC* dc, bool refresh);
  void ShowFrame(int index);
  void PaintFirst(TDC& dc) { Paint(dc, 0); }
  void Paint(TDC& dc, int index);
  void PaintAt(TDC& dc, int index, TPoint point);

  int GetCount() const { return static_cast<int>(nodes.size()); }
  TAnimatedBmpNode* GetNode(int index) { return index >= 0 && index < GetCount() ? nodes[size_t(index)] : nullptr; }

  TABPCacheInterface* cache = nullptr;
  TFile* file = nullptr;  // owned
  TAnimatedBmpHeader header;
  std::vector<TAnimatedBmpNode*> nodes;
  TCacheInterface* source = nullptr;
  TRect rect;
  TBitmap* background = nullptr;
  TWindow* window;
  TPoint position;
  bool backgroundSaved = false;
  TFlicFile* flic = nullptr;
  int loaded = 0;

 private:
  void Init(TWindow* owner, TPoint at);
  // Makes the frame's bitmap ready; false outside the list.
  bool PrepareFrame(int index);
};

// The first frame's bitmap of a pack (a new TDib), or null; header and info
// receive the pack's header and the first frame's record.
TDib* LoadPackFirstFrame(const char* fileName, TAnimatedBmpHeader& header, TAnimatedBmpNodeInfo& info);
TDib* LoadPackFirstFrame(TFile& file, TAnimatedBmpHeader& header, TAnimatedBmpNodeInfo& info);

// Writes a pack to a user's file, replacing it only when every byte is
// written (temp beside it, sync, rename). ABP: a record and a bitmap block
// per frame. FLX: the records, then the frames as an animation (256-colour
// bitmaps of one size). The header's count, kind and tag are set from the
// frames. False on a failure (the file is then unchanged).
bool WriteAnimatedBmpPack(const char* fileName, TAnimatedBmpHeader header,
                          const std::vector<TAnimatedBmpNodeInfo>& infos, const std::vector<TDib*>& frames,
                          bool flx);
