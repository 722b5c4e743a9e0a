/*
 * Loads, paints and writes animation packs. A pack is a header and one record per frame; in an ABP
 * pack each record is followed by its bitmap block, in an FLX pack all records come first and one
 * FLIC stream follows. Load turns each record into a node. ABP bitmaps go through a cache that can
 * drop them and read them again at the file position kept in the record, FLX frames are all
 * decoded at load time, and a list over a frame source borrows its bitmaps. Painting by index
 * therefore calls PrepareFrame before the node paints.
 */
#include "vorlan/dormant/animation/animated_bmp.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/owl/scroller.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/dormant/animation/flic_file.h"
#include "vorlan/dormant/animation/stream_helpers.h"
#include "vorlan/dormant/bitmaps/dib_bytes.h"
#include "vorlan/dormant/bitmaps/dib_paint.h"

namespace {

constexpr uint16_t kPermission = 0x180;
constexpr int64_t kFlicHeaderMinimum = 128;
// A bitmap block needs at least its length field.
constexpr int64_t kBlockMinimum = 4;
// The decoded frames of an animation pack, all together.
constexpr int64_t kMaxDecodedBytes = int64_t(256) << 20;

// Zero means no override; a TABPCacheInterface reads it once, when constructed.
std::atomic<uint32_t> gBudgetForTests{0};

int64_t Remaining(TFile& file) {
  long here = file.Position();
  long length = file.Length();
  if (here < 0 || length < 0 || length < here) return 0;
  return int64_t(length) - here;
}

// Whether `count` records (and, for ABP, their bitmap blocks) can be in
// the rest of the file.
bool CountFits(TFile& file, const TAnimatedBmpHeader& header, int count) {
  if (count <= 0) return true;
  // Strings count as empty, so this is a lower bound. Ten version 3 records need 10 * (136 + 4) =
  // 1400 bytes in an ABP pack and 10 * 136 + 128 = 1488 in an FLX one.
  int64_t per = TAnimatedBmpNodeInfo::MinimumSize(header.version) + (header.IsFlx() ? 0 : kBlockMinimum);
  int64_t need = per * count + (header.IsFlx() ? kFlicHeaderMinimum : 0);
  return need <= Remaining(file);
}

bool ReadBytes(TFile& file, void* out, int n) { return file.Read(out, n) == n; }

// A TDib on the block, or null (the block is freed) when it is unusable.
TDib* DibOfBlock(HGLOBAL block) {
  if (!block) return nullptr;
  auto* dib = new TDib(block, AutoDelete);
  if (dib->IsOK()) return dib;
  delete dib;
  return nullptr;
}

}  // namespace

// ---- header ---------------------------------------------------------------------

void TAnimatedBmpHeader::Decode(const uint8_t* b) {
  using namespace dib_bytes;
  std::memcpy(tag, b, 4);
  version = b[4];
  reserved5 = b[5];
  reserved6 = Get16(b + 6);
  reserved8 = GetS32(b + 8);
  frameCount = static_cast<int16_t>(Get16(b + 12));
  reserved14 = Get16(b + 14);
  width = static_cast<int16_t>(Get16(b + 16));
  height = static_cast<int16_t>(Get16(b + 18));
  reserved20 = Get32(b + 20);
  kind = b[24];
  std::memcpy(reserved25, b + 25, 3);
  reserved28 = Get32(b + 28);
  color = Get32(b + 32);
}

// The reverse of Decode, field by field: both must change together, and b needs room for 36 bytes.
void TAnimatedBmpHeader::Encode(uint8_t* b) const {
  using namespace dib_bytes;
  std::memcpy(b, tag, 4);
  b[4] = version;
  b[5] = reserved5;
  Put16(b + 6, reserved6);
  Put32(b + 8, static_cast<uint32_t>(reserved8));
  Put16(b + 12, static_cast<uint16_t>(frameCount));
  Put16(b + 14, reserved14);
  Put16(b + 16, static_cast<uint16_t>(width));
  Put16(b + 18, static_cast<uint16_t>(height));
  Put32(b + 20, reserved20);
  b[24] = kind;
  std::memcpy(b + 25, reserved25, 3);
  Put32(b + 28, reserved28);
  Put32(b + 32, color);
}

bool TAnimatedBmpHeader::IsValid() const {
  if (std::memcmp(tag, "ABP", 3) == 0) return kind == 0;
  if (std::memcmp(tag, "FLX", 3) == 0) return kind == 1;
  return false;
}

// ---- node info ------------------------------------------------------------------

TAnimatedBmpNodeInfo::TAnimatedBmpNodeInfo() { InitChooseFontData(font, 10, false, "Arial"); }

int64_t TAnimatedBmpNodeInfo::MinimumSize(int version) {
  // key, size, offset, value, five flags, value, name, seven bytes
  int64_t fixed = 4 + 8 + 8 + 4 + 5 + 4 + 7;
  // The result is 72 below version 2, where the name is a fixed 32-byte field, 42 for version 2,
  // where an empty name is just its 2-byte length, and 136 above.
  if (version < 2) return fixed + 32;
  fixed += 2;
  if (version > 2) fixed += 2 + 8 + 82 + 2;
  return fixed;
}

bool TAnimatedBmpNodeInfo::Read(TFile& file, int version) {
  // The record's fixed part must be in the file; a string's length is
  // checked by the string reader.
  const int64_t remaining = Remaining(file);
  if (remaining < MinimumSize(version)) {
    // With the file at its end the following records fail here as well, instead of being read from
    // the middle of this one.
    file.SeekToEnd();
    return false;
  }
  // A record is parsed from one read when it lies within it (the usual
  // case); otherwise field by field from the file.
  const long start = file.Position();
  // A version 3 record takes 136 bytes plus its strings, so it fits the buffer while name and
  // caption together have at most 376 bytes.
  uint8_t buffer[512];
  const int want = static_cast<int>(std::min<int64_t>(remaining, sizeof buffer));
  if (start >= 0 && file.Read(buffer, want) == want && Parse(buffer, want, version, file, start)) return true;
  file.Seek(start);
  return ReadFields(file, version);
}

bool TAnimatedBmpNodeInfo::Parse(const uint8_t* b, int n, int version, TFile& file, long start) {
  using namespace dib_bytes;
  // Filled in as a copy, so a failed parse leaves this record as it was for ReadFields.
  TAnimatedBmpNodeInfo out = *this;
  int at = 0;
  // Hands out the next k bytes, or null when they would pass the end of the buffer, so each result
  // is tested before use.
  auto take = [&](int k) {
    const uint8_t* p = at + k <= n ? b + at : nullptr;
    at += k;
    return p;
  };
  auto text = [&](std::string& into) {
    const uint8_t* p = take(2);
    if (!p) return false;
    const int length = Get16(p);
    const uint8_t* q = take(length);
    if (!q) return false;
    // The text ends at its first zero byte, but take has passed the full stored length, so the
    // next field still starts in the right place.
    into.assign(reinterpret_cast<const char*>(q), strnlen(reinterpret_cast<const char*>(q), size_t(length)));
    return true;
  };
  const uint8_t* head = take(33);
  if (!head) return false;
  out.keyColor = Get32(head);
  out.size = {GetS32(head + 4), GetS32(head + 8)};
  out.offset = {GetS32(head + 12), GetS32(head + 16)};
  out.value1 = Get32(head + 20);
  out.flag0 = head[24], out.useBackground = head[25], out.flag2 = head[26], out.flag3 = head[27], out.flag4 = head[28];
  out.value2 = Get32(head + 29);
  if (version < 2) {
    const uint8_t* p = take(32);
    if (!p) return false;
    out.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 32));
  } else if (!text(out.name)) {
    return false;
  }
  if (version > 2) {
    if (!text(out.caption)) return false;
    const uint8_t* p = take(8 + int(kFontRecordSize) + 2);
    if (!p) return false;
    out.captionPos = {GetS32(p), GetS32(p + 4)};
    uint8_t font[kFontRecordSize];
    std::memcpy(font, p + 8, kFontRecordSize);
    DecodeFontRecord(font, out.font);
    out.extra2[0] = p[8 + kFontRecordSize];
    out.extra2[1] = p[9 + kFontRecordSize];
  }
  const uint8_t* tail = take(7);
  if (!tail) return false;
  std::memcpy(out.reserved7, tail, 7);
  // The buffer read usually ran past this record. The file goes back to the record's real end,
  // start + 141 for version 3 with a 5-letter name and no caption, because the bitmap block or the
  // next record is read from there.
  if (file.Seek(start + at) != start + at) return false;
  *this = out;
  return true;
}

bool TAnimatedBmpNodeInfo::ReadFields(TFile& file, int version) {
  int32_t key = static_cast<int32_t>(keyColor);
  FileReadInt(&key, file);
  keyColor = static_cast<COLORREF>(key);
  FileReadSize(size, file);
  FileReadPoint(offset, file);
  bool ok = ReadBytes(file, &value1, 4);
  // The read stands before && ok so that it happens even after a failure, which keeps fields and
  // file position in step.
  for (uint8_t* flag : {&flag0, &useBackground, &flag2, &flag3, &flag4}) ok = ReadBytes(file, flag, 1) && ok;
  ok = ReadBytes(file, &value2, 4) && ok;
  if (version < 2) {
    char text[32];
    if (ReadBytes(file, text, 32)) name.assign(text, strnlen(text, 32));
    else ok = false;
  } else {
    FileReadShortString(name, file);
  }
  if (version > 2) {
    FileReadShortString(caption, file);
    FileReadPoint(captionPos, file);
    FileReadFont(font, file);
    ok = ReadBytes(file, &extra2[0], 1) && ok;
    ok = ReadBytes(file, &extra2[1], 1) && ok;
  }
  ok = ReadBytes(file, reserved7, 7) && ok;
  return ok;
}

// Writes the version 3 layout whatever version the record was read from, so the pack's header must
// say version 3.
bool TAnimatedBmpNodeInfo::Write(TFile& file) const {
  long start = file.Position();
  if (start < 0) return false;
  // Length of a string as stored: up to its first zero byte and at most 65535, the limit of a
  // 2-byte length. The position check at the end relies on it.
  auto stored = [](const std::string& text) {
    size_t n = strnlen(text.c_str(), text.size());
    return int64_t(n > 65535 ? 65535 : n);
  };
  int32_t key = static_cast<int32_t>(keyColor);
  FileWriteInt(&key, file);
  FileWriteSize(size, file);
  FileWritePoint(offset, file);
  bool ok = file.Write(&value1, 4);
  for (uint8_t flag : {flag0, useBackground, flag2, flag3, flag4}) ok = file.Write(&flag, 1) && ok;
  ok = file.Write(&value2, 4) && ok;
  FileWriteShortString(name, file);
  FileWriteShortString(caption, file);
  FileWritePoint(captionPos, file);
  FileWriteFont(font, file);
  ok = file.Write(&extra2[0], 1) && ok;
  ok = file.Write(&extra2[1], 1) && ok;
  ok = file.Write(reserved7, 7) && ok;
  // The helpers report nothing: the position tells whether all was written.
  return ok && file.Position() == start + MinimumSize(3) + stored(name) + stored(caption);
}

// ---- node -----------------------------------------------------------------------

TAnimatedBmpNode::TAnimatedBmpNode(TBitmap** bg, TWindow* w, TPoint at, TDib* dib,
                                   const TAnimatedBmpNodeInfo& nodeInfo, int areaWidth, int areaHeight)
    : background(bg), window(w), position(at), bitmap(dib), info(nodeInfo), width(areaWidth), height(areaHeight) {}

// The node owns its bitmap; where it belongs to a frame source, Clear sets the pointer to null
// first.
TAnimatedBmpNode::~TAnimatedBmpNode() { delete bitmap; }

void TAnimatedBmpNode::PaintAt(TDC& dc, TPoint point) {
  if (!bitmap) return;
  // background points to the list's own pointer, so a node also sees a background saved or
  // replaced after the node was made.
  TBitmap* saved = background ? *background : nullptr;
  // Without a saved background such a frame is not painted at all, caption included.
  if (info.useBackground && !saved) return;
  // The background is made of the area's size; without one the frame is
  // stretched over the area.
  const int w = width, h = height;
  if (w <= 0 || h <= 0) return;
  if (info.useBackground) {
    // Composed off screen: the saved background, then the frame at its offset in its own size,
    // then one copy to the dc.
    TBitmap composed(dc, w, h);
    TMemoryDC target(dc);
    target.SelectObject(composed);
    {
      TMemoryDC from(dc);
      from.SelectObject(*saved);
      ::BitBlt(target, 0, 0, w, h, from, 0, 0, SRCCOPY);
    }
    PaintDibMasked(target,
                   TRect(info.offset.x, info.offset.y, info.offset.x + bitmap->Width(),
                         info.offset.y + bitmap->Height()),
                   bitmap, TColor(info.keyColor));
    ::BitBlt(dc, point.x, point.y, w, h, target, 0, 0, SRCCOPY);
  } else {
    TDibPaintOptions options;
    options.stretch = true;
    options.usePalette = true;
    options.keepAspect = false;
    options.source = TRect(0, 0, bitmap->Width(), bitmap->Height());
    options.destination = TRect(point.x, point.y, point.x + w, point.y + h);
    PaintDibWithOptions(dc, bitmap, options);
  }
  if (info.caption.empty()) return;
  info.font.LogFont.lfOutPrecision = 11;
  info.font.LogFont.lfQuality = ANTIALIASED_QUALITY;
  TFont font(&info.font.LogFont);
  // The dc is the caller's, so its font, mode and colour are put back; the font must also be out
  // of the dc before the TFont is destroyed.
  HGDIOBJ oldFont = ::SelectObject(dc, font.GetHandle());
  int oldMode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = ::SetTextColor(dc, info.font.Color);
  ::TextOutA(dc, point.x + info.captionPos.x, point.y + info.captionPos.y, info.caption.c_str(),
             static_cast<int>(info.caption.size()));
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColor);
  ::SelectObject(dc, oldFont);
}

// ---- cache ----------------------------------------------------------------------

TABPCacheInterface::TABPCacheInterface(TFile* sourceFile, TAnimatedBmpList* list)
    : TCacheInterface(sourceFile, "abp"), owner(list) {
  uint32_t budget = gBudgetForTests.load();
  if (budget) Budget = budget;
}

void TABPCacheInterface::SetBudgetForTests(uint32_t budget) { gBudgetForTests = budget; }

bool TABPCacheInterface::FreeItem(void* item, int32_t position, bool) {
  // Only the bitmap is freed. The node stays, with the filePos from which LoadItem can bring the
  // bitmap back.
  if (!owner || position < 0 || position >= owner->GetCount()) return false;
  auto* node = static_cast<TAnimatedBmpNode*>(item);
  delete node->bitmap;
  node->bitmap = nullptr;
  return true;
}

bool TABPCacheInterface::CreateItem(void*, TCacheInfo&, int32_t) { return false; }

bool TABPCacheInterface::LoadItem(TFile& file, void* item, TCacheInfo& entry, bool) {
  auto* node = static_cast<TAnimatedBmpNode*>(item);
  delete node->bitmap;
  node->bitmap = nullptr;
  // A failed seek or read still returns true, with size 0 and no bitmap, and PaintAt then draws
  // nothing.
  entry.Size = 0;
  if (file.Seek(static_cast<long>(node->info.filePos), TFile::beg) != static_cast<long>(node->info.filePos))
    return true;
  int32_t length = 0;
  HGLOBAL block = FileReadDibBlock(file, length, false);
  if (!block) return true;
  // Taken before DibOfBlock, which may free the block.
  SIZE_T size = GlobalSize(block);
  node->bitmap = DibOfBlock(block);
  if (node->bitmap) entry.Size = static_cast<uint32_t>(size);
  return true;
}

bool TABPCacheInterface::SaveItem(TFile&, void*) { return false; }

// ---- list -----------------------------------------------------------------------

void TAnimatedBmpList::Init(TWindow* owner, TPoint at) {
  header = TAnimatedBmpHeader();
  nodes.reserve(6);
  window = owner;
  position = at;
}

TAnimatedBmpList::TAnimatedBmpList(TWindow* owner, const char* fileName, TPoint at, bool inMemory) {
  Init(owner, at);
  if (!fileName) return;
  file = new TFile(fileName, TFile::ReadOnly, kPermission);
  if (!file->IsOpen()) return;
  loaded = ReadHeader(*file) ? 1 : 0;
  if (loaded) {
    // ReadHeader was only a test; Load reads the header again and so needs the start of the file.
    file->SeekToBegin();
    cache = new TABPCacheInterface(file, this);
    loaded = Load(*file, inMemory);
  } else if (EndsWithNoCase(fileName, ".gif")) {
    cache = new TABPCacheInterface(nullptr, this);
  }
}

TAnimatedBmpList::TAnimatedBmpList(TWindow* owner, TFile& caller, TPoint at, bool inMemory) {
  Init(owner, at);
  // The file stays the caller's and Clear does not close it. It must stand at the pack's header
  // now and stay open while the cache can still load frames from it.
  cache = new TABPCacheInterface(&caller, this);
  loaded = Load(caller, inMemory);
}

TAnimatedBmpList::TAnimatedBmpList(TWindow* owner, TPoint at, const TAnimatedBmpHeader& given,
                                   TCacheInterface* frameSource) {
  Init(owner, at);
  source = frameSource;
  header = given;
  rect = TRect(0, 0, header.width, header.height);
  int count = source ? source->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    auto* info = static_cast<TAnimatedBmpNodeInfo*>(source->GetFrameData(i, 0));
    // A missing record still makes a node, so node indexes and the source's indexes stay equal.
    AddNode(nullptr, info ? *info : TAnimatedBmpNodeInfo());
  }
}

TAnimatedBmpList::~TAnimatedBmpList() { Clear(); }

bool TAnimatedBmpList::ReadHeader(TFile& from) {
  uint8_t bytes[TAnimatedBmpHeader::kSize];
  if (!ReadBytes(from, bytes, sizeof bytes)) return false;
  header.Decode(bytes);
  header.tag[3] = 0;
  return header.IsValid();
}

int TAnimatedBmpList::Load(TFile& from, bool inMemory) {
  if (!ReadHeader(from)) return 0;
  rect = TRect(0, 0, header.width, header.height);
  const int count = header.frameCount;
  // A count the rest of the file cannot hold is a damaged pack.
  if (!CountFits(from, header, count)) return 0;
  uint8_t freed = 0;
  const bool flx = header.IsFlx();
  for (int i = 0; i < count; ++i) {
    TAnimatedBmpNodeInfo info;
    // Even a record that fails to read gets a node, so the FLX loop below can index nodes by frame
    // number up to count.
    info.Read(from, header.version);
    if (flx) {
      AddNode(nullptr, info);
      continue;
    }
    long here = from.Position();
    // Noted between the record and its block, because LoadItem seeks straight to the block.
    info.filePos = here < 0 ? 0 : static_cast<uint32_t>(here);
    int32_t length = 0;
    HGLOBAL block = FileReadDibBlock(from, length, freed != 0);
    SIZE_T size = block ? GlobalSize(block) : 0;
    TDib* dib = DibOfBlock(block);
    info.dataSize = dib ? static_cast<uint32_t>(size) : 0;
    TAnimatedBmpNode* node = AddNode(dib, info);
    if (cache) {
      cache->Add(info.dataSize, node, false, i);
      if (!freed) cache->Select(i, &freed);
    }
  }
  if (!flx) return 1;
  // The reader borrows the descriptor and never closes it: the file is
  // the caller's or the list's own, which closes it once.
  flic = new TFlicFile(from, true, false, inMemory);
  if (!flic->valid) {
    delete flic;
    flic = nullptr;
    return 0;
  }
  // Every frame is kept decoded: the whole must stay within a bound.
  const int64_t frameBytes = int64_t(flic->stride) * flic->height + 40 + 1024;
  // frameBytes adds 1064 bytes to the pixels: at stride 640 and height 480 it is 308264, so 870
  // frames stay within 256 MiB and 871 do not.
  if (frameBytes * count > kMaxDecodedBytes) {
    delete flic;
    flic = nullptr;
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    // Asking in rising order lets GetFlicFrame step forward without rewinding. A frame that cannot
    // be decoded leaves a null bitmap.
    nodes[size_t(i)]->bitmap = GetFlicFrame(i);
    nodes[size_t(i)]->MarkFrame();
  }
  return 1;
}

TAnimatedBmpNode* TAnimatedBmpList::AddNode(TDib* bitmap, const TAnimatedBmpNodeInfo& info) {
  // The node keeps the address of background, so the list must not move while it has nodes. header
  // must be filled in by now, as its width and height become the node's area.
  auto* node = new TAnimatedBmpNode(&background, window, position, bitmap, info, header.width, header.height);
  if (nodes.size() == nodes.capacity()) nodes.reserve(nodes.size() + 5);
  nodes.push_back(node);
  return node;
}

TAnimatedBmpNodeInfo* TAnimatedBmpList::GetNodeInfo(int index) {
  if (source) return static_cast<TAnimatedBmpNodeInfo*>(source->GetFrameData(index, 0));
  TAnimatedBmpNode* node = GetNode(index);
  return node ? &node->info : nullptr;
}

TDib* TAnimatedBmpList::GetFrame(int index) {
  if (source) return static_cast<TDib*>(source->GetFrameData(index, 1));
  TAnimatedBmpNode* node = GetNode(index);
  if (!node) return nullptr;
  // Select comes before bitmap is read, since it can load it through LoadItem. The caller does not
  // own the result, and the cache may free it when another frame is selected.
  if (cache) cache->Select(index);
  return node->bitmap;
}

TDib* TAnimatedBmpList::GetFlicFrame(int index) {
  if (index < 0 || index >= GetCount() || !flic) return nullptr;
  // Decoding only goes forward. From frame 5, frame 8 takes 3 steps, while frame 2 gives n = -3,
  // so the reader rewinds and takes 2 steps. With n = 0 the current image is copied again.
  int n = index - flic->current;
  if (n < 0) {
    if (!flic->Rewind()) return nullptr;
    n = index;
  }
  for (int k = 0; k < n; ++k)
    if (!flic->NextFrame()) return nullptr;  // not the frame asked for
  if (!flic->image) return nullptr;
  auto* copy = new TDib(*flic->image);
  if (copy->IsOK()) return copy;
  delete copy;
  return nullptr;
}

void TAnimatedBmpList::Clear() {
  if (cache) {
    // The cache goes first, because FreeItem needs the nodes and the list's count.
    cache->Flush();
    delete cache;
    cache = nullptr;
  }
  // These bitmaps belong to the source, and the node destructor would delete them.
  if (source)
    for (TAnimatedBmpNode* node : nodes) node->bitmap = nullptr;
  for (TAnimatedBmpNode* node : nodes) delete node;
  nodes.clear();
  nodes.shrink_to_fit();
  delete background;
  background = nullptr;
  // The FLIC reader borrows the descriptor, so it goes before the file. file is null here when the
  // caller supplied the file.
  delete flic;
  flic = nullptr;
  delete file;
  file = nullptr;
}

// ---- painting -------------------------------------------------------------------

void TAnimatedBmpList::SaveBackground(TDC* dc, bool refresh) {
  // The copy is of what the dc shows at this moment, so it has to be made before a frame is
  // painted there. refresh drops the old copy and moves the nodes to the list's current position.
  if (backgroundSaved && !refresh) return;
  if (refresh) {
    delete background;
    background = nullptr;
    for (TAnimatedBmpNode* node : nodes) node->position = position;
  }
  if (!background) {
    // Declared outside the block so that the DC lives until the copy is done.
    std::unique_ptr<TClientDC> client;
    if (!dc) {
      client = std::make_unique<TClientDC>(window ? window->GetHandle() : nullptr);
      dc = client.get();
    }
    background = new TBitmap(*dc, header.width, header.height);
    TMemoryDC memory(*dc);
    memory.SelectObject(*background);
    ::BitBlt(memory, 0, 0, header.width, header.height, *dc, position.x, position.y, SRCCOPY);
  }
  backgroundSaved = true;
}

bool TAnimatedBmpList::PrepareFrame(int index) {
  TAnimatedBmpNode* node = GetNode(index);
  if (!node) return false;
  // A source's bitmap is only lent to the node. A frame whose bitmap is missing still gives true,
  // and PaintAt then returns early.
  if (source) node->bitmap = GetFrame(index);
  else if (cache) cache->Select(index);
  return true;
}

void TAnimatedBmpList::ShowFrame(int index) {
  if (!PrepareFrame(index)) return;
  TClientDC dc(window ? window->GetHandle() : nullptr);
  if (window && window->Scroller) {
    // The origin moves by the scrolled distance: 3 units of 8 pixels give -24, so position counts
    // from the start of the scrolled content.
    const TScroller& s = *window->Scroller;
    ::SetViewportOrgEx(dc, -static_cast<int>(s.XPos * s.XUnit), -static_cast<int>(s.YPos * s.YUnit), nullptr);
  }
  nodes[size_t(index)]->Paint(dc);
}

void TAnimatedBmpList::Paint(TDC& dc, int index) {
  if (!PrepareFrame(index)) return;
  nodes[size_t(index)]->Paint(dc);
}

void TAnimatedBmpList::PaintAt(TDC& dc, int index, TPoint point) {
  if (!PrepareFrame(index)) return;
  nodes[size_t(index)]->PaintAt(dc, point);
}

// ---- first frame ----------------------------------------------------------------

TDib* LoadPackFirstFrame(const char* fileName, TAnimatedBmpHeader& header, TAnimatedBmpNodeInfo& info) {
  if (!fileName) return nullptr;
  TFile file(fileName, TFile::ReadOnly, kPermission);
  if (!file.IsOpen()) return nullptr;
  return LoadPackFirstFrame(file, header, info);
}

TDib* LoadPackFirstFrame(TFile& file, TAnimatedBmpHeader& header, TAnimatedBmpNodeInfo& info) {
  uint8_t bytes[TAnimatedBmpHeader::kSize];
  if (!ReadBytes(file, bytes, sizeof bytes)) return nullptr;
  header.Decode(bytes);
  header.tag[3] = 0;
  if (!header.IsValid() || header.frameCount <= 0) return nullptr;
  if (!CountFits(file, header, header.frameCount)) return nullptr;
  if (header.IsFlx()) {
    // The records come first; the caller gets the first frame's.
    info.Read(file, header.version);
    // The other records are read only to bring the file to the FLIC stream behind them.
    for (int i = 1; i < header.frameCount; ++i) {
      TAnimatedBmpNodeInfo skipped;
      skipped.Read(file, header.version);
    }
    TFlicFile reader(file, true, false, false);
    if (!reader.valid || !reader.image) return nullptr;
    // The reader ends with this function, so the caller gets a copy to own.
    auto* copy = new TDib(*reader.image);
    if (copy->IsOK()) return copy;
    delete copy;
    return nullptr;
  }
  info.Read(file, header.version);
  long here = file.Position();
  info.filePos = here < 0 ? 0 : static_cast<uint32_t>(here);
  int32_t length = 0;
  HGLOBAL block = FileReadDibBlock(file, length, false);
  info.dataSize = static_cast<uint32_t>(length);
  return DibOfBlock(block);
}

// ---- writing --------------------------------------------------------------------

bool WriteAnimatedBmpPack(const char* fileName, TAnimatedBmpHeader header,
                          const std::vector<TAnimatedBmpNodeInfo>& infos, const std::vector<TDib*>& frames, bool flx) {
  // frameCount is a signed 16-bit field, hence at most 32767 frames. The frames are all checked
  // before anything is written.
  if (!fileName || infos.size() != frames.size() || frames.size() > 32767) return false;
  for (TDib* dib : frames)
    if (!dib || !dib->IsOK()) return false;
  // An FLX pack needs a first frame, which both Start and Finish take.
  if (flx && frames.empty()) return false;
  std::memcpy(header.tag, flx ? "FLX" : "ABP", 4);
  header.kind = flx ? 1 : 0;
  // Fixed at 3 because the records' Write knows no other layout.
  header.version = 3;
  header.frameCount = static_cast<int16_t>(frames.size());
  // The pack is made in an anonymous memory file, then replaces the
  // user's file in one step.
  int fd = memfd_create("pack", MFD_CLOEXEC);
  if (fd < 0) return false;
  TFile file(fd, true);
  uint8_t bytes[TAnimatedBmpHeader::kSize];
  header.Encode(bytes);
  bool ok = file.Write(bytes, sizeof bytes);
  for (size_t i = 0; ok && i < frames.size(); ++i) {
    ok = infos[i].Write(file);
    // ABP puts each block right behind its record; FLX writes only records here, as its stream
    // must follow the last one.
    if (ok && !flx) {
      HGLOBAL block = frames[i]->GetHandle();
      ok = FileWriteDibBlock(file, block);
    }
  }
  if (ok && flx) {
    TFlicFile writer;
    ok = writer.Start(file, 50, frames[0]);
    for (size_t i = 1; ok && i < frames.size(); ++i) ok = writer.AddFrame(frames[i]);
    ok = ok && writer.Finish(frames[0]);
  }
  long length = ok ? file.Length() : -1;
  if (length < 0) return false;
  std::string data(size_t(length), '\0');
  ok = file.SeekToBegin() == 0 && (length == 0 || file.Read(data.data(), static_cast<int>(length)) == length);
  // The user's file is replaced only after the whole pack has been built and read back.
  return ok && WriteFileReplacing(fileName, data);
}
