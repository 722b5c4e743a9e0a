// Enhanced metafiles: a metafile DC records its drawing as EMF records
// (header, objects, state, drawing, EOF); the file is written when the DC
// is closed. Reading checks the whole file before anything uses it;
// playing maps the picture's frame onto a rectangle of the target DC, on
// top of the mapping the picture records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/gdi/metafile_internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/kernel/file.h"
#include "platform/kernel/text.h"

namespace gdi_internal {

namespace {

// Writes the low byte first, the order EMF files use, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads byte by byte, so the pointer needs no alignment.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t GetInt(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }

// One complete picture, header included. Player trusts the lengths and offsets inside, so the
// bytes must come from MetafileRecorder::Finish or have passed CheckEnhancedMetafile.
struct Metafile {
  std::vector<uint8_t> bytes;
};

std::unordered_map<uintptr_t, std::unique_ptr<Metafile>>& Metafiles() {
  static std::unordered_map<uintptr_t, std::unique_ptr<Metafile>> table;
  return table;
}

Metafile* FindMetafile(HENHMETAFILE handle) {
  auto& t = Metafiles();
  auto it = t.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.end() ? nullptr : it->second.get();
}

// Takes over the bytes without checking them and draws the handle from the counter that bitmaps
// also use.
HENHMETAFILE AddMetafile(std::vector<uint8_t> bytes) {
  Table& t = GetTable();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  uintptr_t id = t.next;
  t.next += 4;
  auto m = std::make_unique<Metafile>();
  m->bytes = std::move(bytes);
  Metafiles()[id] = std::move(m);
  return reinterpret_cast<HENHMETAFILE>(id);
}

// Finds a stock object by comparing handles, slot by slot, with slot 9 passed over. The -1 for
// other objects tells IndexOf that a create record may be needed.
int StockIndex(HGDIOBJ object) {
  for (int i = 0; i <= DEFAULT_GUI_FONT; ++i)
    if (i != 9 && GetStockObject(i) == object) return i;
  return -1;
}

// Writes all bytes to a temporary file beside the target and renames it
// into place; on any failure the target is untouched and the temporary
// file removed.
bool WriteWhole(const std::string& ansiPath, const std::vector<uint8_t>& bytes) {
  std::string path = NativeFileName(ansiPath.c_str());
  // The temporary name extends the target's path, so both lie in one directory and the rename can
  // replace the target in a single step.
  std::string pattern = path + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write broken off by a signal before any byte went out is simply tried again; a short write
    // goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner alone, so the mode is widened before the file
  // takes its final name.
  if (::fchmod(fd, 0644) != 0) ok = false;
  // close can report a write error that came late, so its result counts before the rename.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(pattern.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

// The smallest size each record type needs for what playback reads.
size_t MinimumSize(uint32_t type) {
  switch (type) {
    case kEmrHeader: return 88;
    case kEmrPolyline: return 28;
    case kEmrSetWindowExtEx: case kEmrSetWindowOrgEx: case kEmrSetViewportExtEx:
    case kEmrSetViewportOrgEx: case kEmrMoveToEx: case kEmrLineTo: return 16;
    case kEmrEof: return 20;
    case kEmrSetMapMode: case kEmrSetBkMode: case kEmrSetTextAlign: case kEmrSetTextColor:
    case kEmrSetBkColor: case kEmrRestoreDC: case kEmrSelectObject: case kEmrDeleteObject: return 12;
    case kEmrExcludeClipRect: case kEmrIntersectClipRect: case kEmrRectangle: return 24;
    case kEmrSaveDC: return 8;
    case kEmrCreatePen: return 28;
    case kEmrCreateBrushIndirect: return 24;
    case kEmrExtSelectClipRgn: return 16;
    case kEmrBitBlt: return 100;
    case kEmrExtCreateFontIndirectW: return 104;
    case kEmrExtTextOutW: return 76;
  }
  return 8;
}

// Checks the parts of a record that point inside it.
bool RecordSound(uint32_t type, const uint8_t* r, size_t size) {
  if (size < MinimumSize(type)) return false;
  switch (type) {
    case kEmrPolyline: {
      uint64_t count = Get32(r + 24);
      // Divides the room left instead of multiplying the count: a record of 44 bytes has room for
      // (44 - 28) / 8 = 2 points.
      return count <= (size - 28) / 8;
    }
    case kEmrExtTextOutW: {
      uint64_t chars = Get32(r + 44), offString = Get32(r + 48), offDx = Get32(r + 72);
      if (chars > size) return false;
      // Offsets count from the start of the record and must lie past its 76 fixed bytes. Three
      // characters at offset 76 take 6 bytes, so the record must be at least 82 long. An offDx of
      // 0 means that no spacing is given.
      if (chars && (offString < 76 || offString + chars * 2 > size)) return false;
      if (chars && offDx && (offDx < 76 || offDx + chars * 4 > size)) return false;
      return true;
    }
    case kEmrExtSelectClipRgn: {
      uint64_t bytes = Get32(r + 8);
      // The region data follows 16 fixed bytes: a 32 byte header and then 16 bytes for each
      // rectangle, so 64 bytes hold at most 2. Zero bytes is valid and stands for no region.
      if (bytes > size - 16) return false;
      if (bytes == 0) return true;
      if (bytes < 32) return false;
      uint64_t count = Get32(r + 16 + 8);
      return count <= (bytes - 32) / 16;
    }
    case kEmrBitBlt: {
      // Held in 64 bits so that the sum of two 32 bit fields cannot wrap round and pass the test.
      uint64_t offBmi = Get32(r + 84), cbBmi = Get32(r + 88), offBits = Get32(r + 92), cbBits = Get32(r + 96);
      return offBmi + cbBmi <= size && offBits + cbBits <= size;
    }
  }
  return true;
}

}  // namespace

// Returns an empty string for a sound file and otherwise the reason for refusing it. Header fields
// are checked first, then the records are walked one by one up to the end record.
std::string CheckEnhancedMetafile(const uint8_t* data, size_t size) {
  if (!data || size < 88) return "too short for a header";
  if (Get32(data) != kEmrHeader) return "first record is no header";
  uint32_t headerSize = Get32(data + 4);
  if (headerSize < 88 || headerSize % 4 || headerSize > size) return "header size out of range";
  if (Get32(data + 40) != kEmfSignature) return "wrong signature";
  uint32_t bytes = Get32(data + 48);
  uint32_t records = Get32(data + 52);
  if (bytes < headerSize || bytes > size || bytes % 4) return "file size field out of range";
  // Two is the least, a header and an end record, and as a record takes at least 8 bytes, bytes /
  // 8 is the most.
  if (records < 2 || records > bytes / 8) return "record count out of range";
  size_t offset = 0;
  uint32_t count = 0;
  bool ended = false;
  while (offset < bytes) {
    if (bytes - offset < 8) return "record cut short";
    uint32_t type = Get32(data + offset);
    uint32_t length = Get32(data + offset + 4);
    // A length of at least 8 also makes sure that this walk, and the one in Player::Play, moves
    // forward.
    if (length < 8 || length % 4 || length > bytes - offset) return "record length out of range";
    if (count > 0 && type == kEmrHeader) return "second header";
    if (!RecordSound(type, data + offset, length)) return "record contents out of range";
    ++count;
    offset += length;
    // The walk stops at the end record, so bytes behind it are neither checked nor counted;
    // playback stops at the same place.
    if (type == kEmrEof) {
      ended = true;
      break;
    }
  }
  if (!ended) return "no end record";
  if (count != records) return "record count does not match";
  return "";
}

// The reference and frame are kept for Finish, which writes them into the header. An empty file
// name means that the picture stays in memory only.
MetafileRecorder::MetafileRecorder(const DeviceCaps& reference, const RECT& frame, std::string file)
    : reference_(reference), frame_(frame), file_(std::move(file)) {}

// Appends type, total length and body, padded with zeros to 4 bytes. A body of 5 bytes is padded
// to 8, and the length field says 16. The count feeds the header's record count, which the checker
// compares with the records it finds.
void MetafileRecorder::Add(uint32_t type, const void* body, size_t size) {
  size_t padded = (size + 3) & ~size_t{3};
  Put32(records_, type);
  Put32(records_, static_cast<uint32_t>(padded + 8));
  const uint8_t* b = static_cast<const uint8_t*>(body);
  records_.insert(records_.end(), b, b + size);
  records_.resize(records_.size() + (padded - size), 0);
  ++count_;
}

void MetafileRecorder::AddInts(uint32_t type, std::initializer_list<int32_t> values) {
  std::vector<int32_t> v(values);
  Add(type, v.data(), v.size() * 4);
}

// Gives the number by which records refer to an object. Stock objects are numbered by a flag and
// their slot and need no record; others get a create record on first use and the same index
// afterwards. A handle that is not found is recorded as the stock black pen.
uint32_t MetafileRecorder::IndexOf(HGDIOBJ object) {
  int stock = StockIndex(object);
  if (stock >= 0) return kStockObjectFlag | static_cast<uint32_t>(stock);
  auto it = indexes_.find(object);
  if (it != indexes_.end()) return it->second;
  Object* o = FindObject(object);
  if (!o) return kStockObjectFlag | BLACK_PEN;
  uint32_t index = nextIndex_++;
  indexes_[object] = index;
  if (o->kind == Kind::kPen) {
    AddInts(kEmrCreatePen, {static_cast<int32_t>(index), static_cast<int32_t>(o->pen.lopnStyle),
                            o->pen.lopnWidth.x, 0, static_cast<int32_t>(o->pen.lopnColor)});
  } else if (o->kind == Kind::kBrush) {
    AddInts(kEmrCreateBrushIndirect, {static_cast<int32_t>(index), static_cast<int32_t>(o->brush.lbStyle),
                                      static_cast<int32_t>(o->brush.lbColor), 0});
  } else {
    // The index, then the 92 bytes of a wide LOGFONT: five integers, eight single bytes and 32
    // UTF-16 units, which makes the face name start at 4 + 20 + 8 = 32. The zeroed body ends a
    // shorter name.
    uint8_t body[4 + 92] = {};
    std::memcpy(body, &index, 4);
    const LOGFONTA& lf = o->font;
    int32_t ints[5] = {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight};
    std::memcpy(body + 4, ints, 20);
    uint8_t bytes[8] = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet,
                        lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
    std::memcpy(body + 24, bytes, 8);
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) {
      uint16_t c = static_cast<uint16_t>(UnicodeFromAnsiChar(static_cast<unsigned char>(lf.lfFaceName[i])));
      std::memcpy(body + 32 + 2 * i, &c, 2);
    }
    Add(kEmrExtCreateFontIndirectW, body, sizeof body);
  }
  return index;
}

void MetafileRecorder::Sync(DeviceContext& dc) {
  const ExtendedState& ext = *dc.ext;
  const Mapping& m = ext.mapping;
  bool first = !synced_;
  synced_ = true;
  // The mode goes first because GDI heeds the extents only in the isotropic and anisotropic modes,
  // and the window extent precedes the viewport extent because isotropic mode fits the second to
  // the first.
  if (first || m.mode != mapping_.mode) AddInts(kEmrSetMapMode, {m.mode});
  if (first || m.windowExtent.cx != mapping_.windowExtent.cx || m.windowExtent.cy != mapping_.windowExtent.cy)
    AddInts(kEmrSetWindowExtEx, {m.windowExtent.cx, m.windowExtent.cy});
  if (first || m.viewportExtent.cx != mapping_.viewportExtent.cx || m.viewportExtent.cy != mapping_.viewportExtent.cy)
    AddInts(kEmrSetViewportExtEx, {m.viewportExtent.cx, m.viewportExtent.cy});
  if (first || m.windowOrigin.x != mapping_.windowOrigin.x || m.windowOrigin.y != mapping_.windowOrigin.y)
    AddInts(kEmrSetWindowOrgEx, {m.windowOrigin.x, m.windowOrigin.y});
  if (first || m.viewportOrigin.x != mapping_.viewportOrigin.x || m.viewportOrigin.y != mapping_.viewportOrigin.y)
    AddInts(kEmrSetViewportOrgEx, {m.viewportOrigin.x, m.viewportOrigin.y});
  mapping_ = m;
  // IndexOf runs before AddInts appends, so a create record it adds stands ahead of the select
  // record that uses it.
  if (first || dc.pen != pen_) AddInts(kEmrSelectObject, {static_cast<int32_t>(IndexOf(dc.pen))});
  if (first || dc.brush != brush_) AddInts(kEmrSelectObject, {static_cast<int32_t>(IndexOf(dc.brush))});
  if (first || dc.font != font_) AddInts(kEmrSelectObject, {static_cast<int32_t>(IndexOf(dc.font))});
  pen_ = dc.pen, brush_ = dc.brush, font_ = dc.font;
  if (first || dc.text != text_) AddInts(kEmrSetTextColor, {static_cast<int32_t>(dc.text)});
  if (first || dc.background != background_) AddInts(kEmrSetBkColor, {static_cast<int32_t>(dc.background)});
  if (first || dc.backgroundMode != backgroundMode_) AddInts(kEmrSetBkMode, {dc.backgroundMode});
  if (first || dc.align != align_) AddInts(kEmrSetTextAlign, {static_cast<int32_t>(dc.align)});
  text_ = dc.text, background_ = dc.background, backgroundMode_ = dc.backgroundMode, align_ = dc.align;
  if (ext.clipped != clipped_ || (ext.clipped && ext.clip != clip_)) {
    std::vector<int32_t> body;
    if (!ext.clipped) {
      // Zero bytes of region data with RGN_COPY removes the clip; Player answers it by going back
      // to the clip the target had at the start.
      body = {0, RGN_COPY};
    } else {
      std::vector<QRect> rects(ext.clip.begin(), ext.clip.end());
      QRect b = ext.clip.boundingRect();
      int32_t bytes = 32 + 16 * static_cast<int32_t>(rects.size());
      // QRect's right and bottom are the last pixels inside, while the record holds the edge just
      // past them, hence the + 1: left 0 and width 10 give right() = 9, stored as 10. One
      // rectangle makes 32 + 16 = 48 bytes.
      body = {bytes, RGN_COPY, 32, 1, static_cast<int32_t>(rects.size()), 16 * static_cast<int32_t>(rects.size()),
              b.left(), b.top(), b.right() + 1, b.bottom() + 1};
      for (const QRect& r : rects) body.insert(body.end(), {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    Add(kEmrExtSelectClipRgn, body.data(), body.size() * 4);
    clipped_ = ext.clipped;
    clip_ = ext.clip;
  }
}

// Builds the file image: header first, then the collected records. Call it once per recorder,
// since it appends an end record each time.
std::vector<uint8_t> MetafileRecorder::Finish() {
  // Added before the header is written, so that the size and the count there include it.
  AddInts(kEmrEof, {0, 16, 20});
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + records_.size());
  // Device width in micrometres, from pixels and dots per inch: 1920 pixels at 96 dpi are 1920 *
  // 25400 / 96 = 508000. It is 0 when the capabilities do not tell.
  double micrometersX = reference_.horzRes > 0 && reference_.dpiX > 0 ? reference_.horzRes * 25400.0 / reference_.dpiX : 0;
  double micrometersY = reference_.vertRes > 0 && reference_.dpiY > 0 ? reference_.vertRes * 25400.0 / reference_.dpiY : 0;
  // Converts hundredths of a millimetre to pixels. One inch is 2540 hundredths, and 2540 * 10 *
  // 1920 / 508000 = 96 pixels. Without a known device size the number passes unchanged.
  auto toDevice = [](int hundredths, double pixels, double micrometers) {
    return micrometers > 0 ? static_cast<int32_t>(std::lround(hundredths * 10.0 * pixels / micrometers)) : hundredths;
  };
  // The order of these writes is the layout of the header; the checker and Player read it by fixed
  // offsets, such as the frame at 24 and the file size at 48. The fields add up to 108 bytes,
  // which kHeaderSize has to match.
  Put32(out, kEmrHeader);
  Put32(out, kHeaderSize);
  Put32(out, toDevice(frame_.left, reference_.horzRes, micrometersX));
  Put32(out, toDevice(frame_.top, reference_.vertRes, micrometersY));
  Put32(out, toDevice(frame_.right, reference_.horzRes, micrometersX));
  Put32(out, toDevice(frame_.bottom, reference_.vertRes, micrometersY));
  for (LONG v : {frame_.left, frame_.top, frame_.right, frame_.bottom}) Put32(out, static_cast<uint32_t>(v));
  Put32(out, kEmfSignature);
  Put32(out, 0x10000);
  Put32(out, static_cast<uint32_t>(kHeaderSize + records_.size()));
  // The recorder counts only what went through Add, so the header itself makes one more.
  Put32(out, count_ + 1);
  // Player sizes its object table by this number, so it must lie above every index handed out.
  Put32(out, nextIndex_ & 0xFFFF);  // handles (WORD) and a reserved WORD
  Put32(out, 0);                    // description: none
  Put32(out, 0);
  Put32(out, 0);                    // palette entries
  Put32(out, static_cast<uint32_t>(reference_.horzRes));
  Put32(out, static_cast<uint32_t>(reference_.vertRes));
  Put32(out, static_cast<uint32_t>(reference_.horzSize));
  Put32(out, static_cast<uint32_t>(reference_.vertSize));
  Put32(out, 0);  // pixel format
  Put32(out, 0);
  Put32(out, 0);  // no OpenGL
  Put32(out, static_cast<uint32_t>(std::lround(micrometersX)));
  Put32(out, static_cast<uint32_t>(std::lround(micrometersY)));
  out.insert(out.end(), records_.begin(), records_.end());
  return out;
}

bool IsRecording(DeviceContext* dc) { return RecorderOf(dc) != nullptr; }

// A null result marks an ordinary DC; the bitmap copies use this to leave out drawing on a
// metafile DC.
MetafileRecorder* RecorderOf(DeviceContext* dc) {
  return dc && dc->ext ? dc->ext->recorder.get() : nullptr;
}

namespace {

// Plays checked records onto a DC.
class Player {
 public:
  Player(HDC handle, DeviceContext* dc, const uint8_t* data) : handle_(handle), dc_(dc), data_(data) {}

  void Play(const RECT& rect);

 private:
  void Record(uint32_t type, const uint8_t* r, uint32_t size);
  // Turns a recorded number into a handle: with the flag bit it names a stock slot, otherwise an
  // entry of objects_. An empty or out of range entry gives null.
  HGDIOBJ Object(uint32_t index) {
    if (index & kStockObjectFlag) return GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
    return index < objects_.size() ? objects_[index] : nullptr;
  }

  HDC handle_;
  DeviceContext* dc_;
  const uint8_t* data_;
  // Objects made by the picture, by recorded index. Slot 0 stays empty, as the create records
  // refuse it.
  std::vector<HGDIOBJ> objects_;
  // The clip the target had when playback began; regions in the picture are cut to it and cannot
  // reach outside.
  bool startClipped_ = false;
  QRegion startClip_;
};

// Saves the target's state, plays the records through the ordinary GDI calls, and puts the state
// back. The scale is worked out first, so an unusable frame returns before anything has been
// changed.
void Player::Play(const RECT& rect) {
  ExtendedState* ext = Extend(dc_);
  uint32_t headerSize = Get32(data_ + 4);
  RECT frame{GetInt(data_ + 24), GetInt(data_ + 28), GetInt(data_ + 32), GetInt(data_ + 36)};
  double devX = Get32(data_ + 72), devY = Get32(data_ + 76);
  double umX = Get32(data_ + 80) * 1000.0, umY = Get32(data_ + 84) * 1000.0;
  // The longer header gives the device size in micrometres, finer than the whole millimetres used
  // otherwise.
  if (headerSize >= 108 && Get32(data_ + 100) && Get32(data_ + 104)) umX = Get32(data_ + 100), umY = Get32(data_ + 104);
  // Pixels of the recording device per 0.01 mm.
  double kx = umX > 0 ? devX * 10.0 / umX : 1, ky = umY > 0 ? devY * 10.0 / umY : 1;
  double fx0 = frame.left * kx, fy0 = frame.top * ky;
  double fw = (static_cast<double>(frame.right) - frame.left) * kx, fh = (static_cast<double>(frame.bottom) - frame.top) * ky;
  // An empty frame counts as one pixel, so the scale below does not divide by zero.
  if (fw == 0) fw = 1;
  if (fh == 0) fh = 1;
  double sx = (static_cast<double>(rect.right) - rect.left) / fw, sy = (static_cast<double>(rect.bottom) - rect.top) / fh;
  // A frame too small or too large for any real picture plays nothing.
  for (double v : {sx, sy, fx0, fy0})
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return;
  // Moves the frame's corner to the origin, scales, then moves to the target rectangle. A frame of
  // 96 pixels from 0, played into 10 to 202, has a scale of 2, so its right edge lands at 2 * 96 +
  // 10 = 202.
  QTransform fit = QTransform::fromTranslate(-fx0, -fy0) * QTransform::fromScale(sx, sy) *
                   QTransform::fromTranslate(rect.left, rect.top);

  // Keep the target's state; the picture starts from the defaults.
  Mapping savedMapping = ext->mapping;
  QTransform savedBase = ext->base;
  startClipped_ = ext->clipped;
  startClip_ = ext->clip;
  HGDIOBJ pen = dc_->pen, brush = dc_->brush, font = dc_->font;
  COLORREF text = dc_->text, background = dc_->background;
  int mode = dc_->backgroundMode;
  UINT align = dc_->align;
  POINT position = dc_->position;
  size_t savedDepth = ext->saved.size();
  size_t savedStates = dc_->saved.size();

  // In a QTransform product the left factor applies first: the picture is fitted to the rectangle,
  // then carried by the target's own mapping. This has to be done before that mapping is reset on
  // the next line.
  ext->base = fit * DeviceTransform(*ext);
  ext->mapping = Mapping();
  // Sized from the header's handle count, with at least one slot. Create records with an index
  // beyond it are ignored.
  objects_.assign(std::max<uint32_t>(Get32(data_ + 56) & 0xFFFF, 1), nullptr);
  ++ext->playDepth;

  uint32_t bytes = Get32(data_ + 48);
  for (size_t offset = 0; offset < bytes;) {
    uint32_t type = Get32(data_ + offset), size = Get32(data_ + offset + 4);
    if (type == kEmrEof) break;
    Record(type, data_ + offset, size);
    offset += size;
  }

  // Cleaning up goes in order: saves the picture left open are unwound first, so that RestoreDC
  // cannot overwrite the values put back below.
  --ext->playDepth;
  while (dc_->saved.size() > savedStates) RestoreDC(handle_, -1);
  ext->saved.resize(std::min(ext->saved.size(), savedDepth));
  // The target's own objects are selected back before the picture's are deleted, since GDI objects
  // should not be deleted while a DC uses them.
  SelectObject(handle_, pen);
  SelectObject(handle_, brush);
  SelectObject(handle_, font);
  for (HGDIOBJ o : objects_)
    if (o) DeleteObject(o);
  dc_->text = text, dc_->background = background, dc_->backgroundMode = mode, dc_->align = align;
  dc_->position = position;
  // Restored after the RestoreDC and SelectObject calls, so the target's mapping, base and clip
  // have the last word.
  ext->mapping = savedMapping;
  ext->base = savedBase;
  ext->clipped = startClipped_;
  ext->clip = startClip_;
}

// Replays one record. Fields are read by byte offset from the start of the record, so the first
// one after type and length is at 8.
void Player::Record(uint32_t type, const uint8_t* r, uint32_t size) {
  auto I = [&](size_t at) { return GetInt(r + at); };
  switch (type) {
    case kEmrSetMapMode: SetMapMode(handle_, I(8)); break;
    case kEmrSetWindowExtEx: SetWindowExtEx(handle_, I(8), I(12), nullptr); break;
    case kEmrSetViewportExtEx: SetViewportExtEx(handle_, I(8), I(12), nullptr); break;
    case kEmrSetWindowOrgEx: SetWindowOrgEx(handle_, I(8), I(12), nullptr); break;
    case kEmrSetViewportOrgEx: SetViewportOrgEx(handle_, I(8), I(12), nullptr); break;
    case kEmrSetBkMode: SetBkMode(handle_, I(8)); break;
    case kEmrSetTextAlign: SetTextAlign(handle_, static_cast<UINT>(I(8))); break;
    case kEmrSetTextColor: SetTextColor(handle_, Get32(r + 8)); break;
    case kEmrSetBkColor: SetBkColor(handle_, Get32(r + 8)); break;
    case kEmrMoveToEx: MoveToEx(handle_, I(8), I(12), nullptr); break;
    case kEmrLineTo: LineTo(handle_, I(8), I(12)); break;
    case kEmrRectangle: Rectangle(handle_, I(8), I(12), I(16), I(20)); break;
    case kEmrIntersectClipRect: IntersectClipRect(handle_, I(8), I(12), I(16), I(20)); break;
    case kEmrExcludeClipRect: ExcludeClipRect(handle_, I(8), I(12), I(16), I(20)); break;
    case kEmrSaveDC: SaveDC(handle_); break;
    case kEmrRestoreDC: RestoreDC(handle_, I(8)); break;
    case kEmrPolyline: {
      uint32_t count = Get32(r + 24);
      std::vector<POINT> points(count);
      for (uint32_t i = 0; i < count; ++i) points[i] = {I(28 + 8 * i), I(32 + 8 * i)};
      if (count >= 2) Polyline(handle_, points.data(), static_cast<int>(count));
      break;
    }
    case kEmrCreatePen: {
      uint32_t index = Get32(r + 8);
      // Index 0 and indexes past the table are skipped. A slot already in use has its old object
      // deleted before the new one takes its place.
      if (index == 0 || index >= objects_.size()) break;
      if (objects_[index]) DeleteObject(objects_[index]);
      objects_[index] = CreatePen(I(12), I(16), Get32(r + 24));
      break;
    }
    case kEmrCreateBrushIndirect: {
      uint32_t index = Get32(r + 8);
      if (index == 0 || index >= objects_.size()) break;
      if (objects_[index]) DeleteObject(objects_[index]);
      // A null brush leaves its slot empty, which the select record below reads as NULL_BRUSH.
      // Other styles become a solid brush of the recorded colour.
      objects_[index] = Get32(r + 12) == BS_NULL ? nullptr : CreateSolidBrush(Get32(r + 16));
      break;
    }
    case kEmrExtCreateFontIndirectW: {
      uint32_t index = Get32(r + 8);
      if (index == 0 || index >= objects_.size()) break;
      LOGFONTA lf{};
      lf.lfHeight = I(12), lf.lfWidth = I(16), lf.lfEscapement = I(20), lf.lfOrientation = I(24);
      lf.lfWeight = I(28);
      lf.lfItalic = r[32], lf.lfUnderline = r[33], lf.lfStrikeOut = r[34], lf.lfCharSet = r[35];
      lf.lfOutPrecision = r[36], lf.lfClipPrecision = r[37], lf.lfQuality = r[38], lf.lfPitchAndFamily = r[39];
      // Stops one short of the array, so the zeroed last byte always ends the name.
      for (int i = 0; i < LF_FACESIZE - 1; ++i) {
        uint16_t c = static_cast<uint16_t>(r[40 + 2 * i] | r[41 + 2 * i] << 8);
        if (!c) break;
        lf.lfFaceName[i] = static_cast<char>(AnsiCharFromUnicode(c));
      }
      if (objects_[index]) DeleteObject(objects_[index]);
      objects_[index] = CreateFontIndirectA(&lf);
      break;
    }
    case kEmrSelectObject: {
      uint32_t index = Get32(r + 8);
      HGDIOBJ o = Object(index);
      // An empty slot within the table stands for the null brush; an index outside it selects
      // nothing.
      if (!o && !(index & kStockObjectFlag) && index < objects_.size()) o = GetStockObject(NULL_BRUSH);
      if (o) SelectObject(handle_, o);
      break;
    }
    case kEmrDeleteObject: break;  // objects live until the end of the picture
    case kEmrBitBlt: {
      // Only a pattern fill without a source bitmap is drawn, as a rectangle in the current brush.
      if (Get32(r + 40) != PATCOPY || Get32(r + 88) != 0) break;
      // Corner plus size is added in 64 bits and then clamped, so large recorded values cannot
      // overflow.
      RECT box{Clamped(I(24)), Clamped(I(28)), Clamped(int64_t{I(24)} + I(32)), Clamped(int64_t{I(28)} + I(36))};
      if (dc_->brush) FillRect(handle_, &box, static_cast<HBRUSH>(dc_->brush));
      break;
    }
    case kEmrExtSelectClipRgn: {
      ExtendedState* ext = Extend(dc_);
      uint32_t bytes = Get32(r + 8);
      if (bytes == 0) {
        ext->clipped = startClipped_;
        ext->clip = startClip_;
        break;
      }
      uint32_t count = Get32(r + 16 + 8);
      QRegion region;
      for (uint32_t i = 0; i < count; ++i) {
        // Rectangles begin after the 16 fixed bytes and the 32 byte region header, so the first is
        // at 48. The 1 taken off right and bottom below turns edges back into QRect's last pixels.
        const uint8_t* q = r + 16 + 32 + 16 * i;
        region += QRect(QPoint(Clamped(GetInt(q)), Clamped(GetInt(q + 4))),
                        QPoint(Clamped(int64_t{GetInt(q + 8)} - 1), Clamped(int64_t{GetInt(q + 12)} - 1)));
      }
      // Recorded regions are in the recording device's coordinates, so they go through the base
      // and not through the picture's own mapping.
      QRegion mapped = ext->base.map(region);
      ext->clip = startClipped_ ? mapped.intersected(startClip_) : mapped;
      ext->clipped = true;
      break;
    }
    case kEmrExtTextOutW: {
      uint32_t chars = Get32(r + 44), offString = Get32(r + 48), options = Get32(r + 52), offDx = Get32(r + 72);
      // One byte is made for each UTF-16 unit, so the text keeps its length and the spacing values
      // still match their characters.
      std::string text(chars, '\0');
      for (uint32_t i = 0; i < chars; ++i)
        text[i] = static_cast<char>(AnsiCharFromUnicode(static_cast<uint16_t>(r[offString + 2 * i] | r[offString + 2 * i + 1] << 8)));
      std::vector<INT> dx;
      if (offDx)
        for (uint32_t i = 0; i < chars; ++i) dx.push_back(GetInt(r + offDx + 4 * i));
      RECT box{I(56), I(60), I(64), I(68)};
      // The box means something only when clipping or filling is asked for; otherwise null is
      // passed.
      bool hasRect = options & (ETO_CLIPPED | ETO_OPAQUE);
      ExtTextOutA(handle_, I(36), I(40), options, hasRect ? &box : nullptr, text.data(), chars,
                  dx.empty() ? nullptr : dx.data());
      break;
    }
    default: break;  // records this layer does not draw are skipped
  }
  (void)size;
}

}  // namespace

}  // namespace gdi_internal

using namespace gdi_internal;

// A null reference takes the default capabilities, but an unknown handle fails. The frame is in
// hundredths of a millimetre; without one it covers the whole device, so 508 mm of width becomes
// 50800.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR) {
  DeviceContext* ref = reference ? FindDC(reference) : nullptr;
  if (reference && !ref) return nullptr;
  DeviceCaps caps = CapsOf(ref);
  RECT f;
  if (frame) {
    f = *frame;
  } else {
    f = {0, 0, caps.horzSize * 100, caps.vertSize * 100};
  }
  // This DC gets neither painter nor device; the recorder attached below is what makes it a
  // metafile DC.
  HDC dc = gdi_bridge::CreatePainterDC(nullptr, nullptr);
  ExtendedState* ext = Extend(FindDC(dc));
  ext->hasCaps = true;
  ext->caps = caps;
  ext->recorder = std::make_unique<MetafileRecorder>(caps, f, file ? file : "");
  return dc;
}

// Ends the recording and releases the DC, even if writing the file then fails; in that case the
// picture is dropped and null returned.
HENHMETAFILE CloseEnhMetaFile(HDC handle) {
  DeviceContext* dc = FindDC(handle);
  MetafileRecorder* recorder = RecorderOf(dc);
  if (!recorder) return nullptr;
  // The bytes and the file name are copied out first, because the recorder belongs to the DC that
  // is about to be released.
  std::vector<uint8_t> bytes = recorder->Finish();
  std::string file = recorder->file();
  gdi_bridge::ReleasePainterDC(handle);
  if (!file.empty() && !WriteWhole(file, bytes)) return nullptr;
  return AddMetafile(std::move(bytes));
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!CheckEnhancedMetafile(data, size).empty()) return nullptr;
  uint32_t bytes = Get32(data + 48);
  // Keeps only the length the header declares, so data behind the picture is dropped.
  return AddMetafile(std::vector<uint8_t>(data, data + bytes));
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR file) {
  if (!file) return nullptr;
  std::ifstream in(NativeFileName(file), std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  // A picture of more than 1 GB is not taken.
  if (length < 88 || length > (std::streamoff{1} << 30)) return nullptr;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return nullptr;
  // Goes through the same check as bits from memory, so a damaged file gives null.
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// Without a buffer it returns the size needed. A buffer that is too small gets nothing and the
// result is 0.
UINT GetEnhMetaFileBits(HENHMETAFILE handle, UINT size, LPBYTE data) {
  Metafile* m = FindMetafile(handle);
  if (!m) return 0;
  if (!data) return static_cast<UINT>(m->bytes.size());
  if (size < m->bytes.size()) return 0;
  std::memcpy(data, m->bytes.data(), m->bytes.size());
  return static_cast<UINT>(m->bytes.size());
}

BOOL PlayEnhMetaFile(HDC handle, HENHMETAFILE metafile, const RECT* rect) {
  DeviceContext* dc = FindDC(handle);
  Metafile* m = FindMetafile(metafile);
  if (!dc || !m || !rect) return FALSE;
  // Limits how deeply playback may nest on one DC; Player::Play raises and lowers this depth.
  if (dc->ext && dc->ext->playDepth > 8) return FALSE;
  Player(handle, dc, m->bytes.data()).Play(*rect);
  return TRUE;
}

// Erasing the entry frees the picture's bytes. A handle that is unknown or already deleted gives
// FALSE.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  return Metafiles().erase(reinterpret_cast<uintptr_t>(metafile)) > 0;
}
