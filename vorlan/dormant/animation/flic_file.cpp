/*
 * Reads and writes FLI/FLC animations, where a frame is stored as changes to the picture before
 * it, so one 256-colour bitmap, image, carries the state from frame to frame. Reading goes from
 * ReadHeader through Rewind to ReadFrame, which hands the chunks to DecodeFrame; NextFrame repeats
 * the last step and depends on image holding the preceding frame. A journal takes back a frame
 * that fails halfway. Writing must run Create or Start, then AddFrame for each further picture,
 * then Finish, which closes the loop and fills in the header. Frame offsets count from start, so
 * an animation may lie inside a larger file.
 */
#include "vorlan/dormant/animation/flic_file.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/crt.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/dormant/bitmaps/dib_bytes.h"
#include "vorlan/dormant/bitmaps/dib_paint.h"

using namespace dib_bytes;

namespace {

constexpr uint16_t kMagicFli = 0xAF11;
constexpr uint16_t kMagicFlc = 0xAF12;
constexpr uint16_t kFrameMagic = 0xF1FA;
constexpr int kHeaderRead = 128;
// The writer reserves four bytes more than the reader takes in. The two agree because an FLC
// header stores the offset of its first frame at byte 84, and ReadHeader goes there instead of
// assuming that frames follow the header.
constexpr int kHeaderWritten = 132;
constexpr int kFrameHeader = 16;
constexpr int kChunkHeader = 8;

enum ChunkType : uint16_t {
  kColor256 = 4,
  kWordDelta = 7,
  kColor64 = 11,
  kByteDelta = 12,
  kBlack = 13,
  kByteRun = 15,
  kCopy = 16,
  kStamp = 18,
};

// Reads over a chunk's data; every read is checked against its end.
class Cursor {
 public:
  Cursor(const uint8_t* data, int64_t size) : p(data), end(data + size) {}
  // Compares with the bytes left instead of forming p + n, so a large count from the file cannot
  // produce a pointer past the end.
  bool Has(int64_t n) const { return n >= 0 && end - p >= n; }
  bool Byte(uint8_t* v) {
    if (!Has(1)) return false;
    *v = *p++;
    return true;
  }
  bool Word(uint16_t* v) {
    if (!Has(2)) return false;
    *v = Get16(p);
    p += 2;
    return true;
  }
  const uint8_t* Take(int64_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* r = p;
    p += n;
    return r;
  }

 private:
  const uint8_t* p;
  const uint8_t* end;
};

// The word-oriented delta over its data. Every packet is read within
// [p, end); writes are clipped to lines and noted in the journal first.
template <typename Journal>
bool WordDelta(const uint8_t* p, const uint8_t* end, uint8_t* pixels, int width, int height, int stride,
               Journal& journal) {
  if (end - p < 2) return false;
  uint32_t entries = Get16(p);
  p += 2;
  int64_t y = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    if (end - p < 2) return false;
    uint16_t word = Get16(p);
    p += 2;
    while ((word & 0xC000) == 0xC000) {
      // A word with both top bits set is a negative line count: 0xFFFB is -5 and skips 5 lines.
      // Several may follow one another, and they do not use up an entry, as entries counts only
      // lines that carry packets.
      y += uint16_t(-word);
      if (end - p < 2) return false;
      word = Get16(p);
      p += 2;
    }
    uint8_t* line = y < height ? pixels + (height - 1 - y) * int64_t(stride) : nullptr;
    // Top bits 10 mark the last pixel of a line of odd width, which word packets cannot reach. Its
    // colour is the low byte, and the packet count follows in the next word.
    if ((word & 0xC000) == 0x8000) {
      if (line) {
        journal.Save(line + width - 1, 1);
        line[width - 1] = uint8_t(word);
      }
      if (end - p < 2) return false;
      word = Get16(p);
      p += 2;
    }
    int64_t x = 0;
    for (uint32_t k = 0; k < word; ++k) {
      if (end - p < 2) return false;
      x += p[0];
      // The sign picks the packet's form: n >= 0 is followed by n literal words, a negative n by
      // one word to be repeated -n times. The skip in p[0] counts bytes, not words. A packet that
      // would cross the right edge is dropped whole, yet x and p still move on.
      int n = int8_t(p[1]);
      p += 2;
      if (n >= 0) {
        int64_t bytes = 2 * int64_t(n);
        if (end - p < bytes) return false;
        if (line && x + bytes <= width) {
          journal.Save(line + x, bytes);
          if (bytes <= 8)  // short runs are the common case; no call for them
            for (int64_t i = 0; i < bytes; ++i) line[x + i] = p[i];
          else
            std::memcpy(line + x, p, size_t(bytes));
        }
        p += bytes;
        x += bytes;
      } else {
        if (end - p < 2) return false;
        int64_t bytes = -2 * int64_t(n);
        if (line && x + bytes <= width) {
          journal.Save(line + x, bytes);
          uint8_t a = p[0], b = p[1];
          for (int64_t i = 0; i < bytes; i += 2) line[x + i] = a, line[x + i + 1] = b;
        }
        p += 2;
        x += bytes;
      }
    }
    ++y;
  }
  return true;
}

}  // namespace

// Where the writer's bytes go: the caller's file, or memory for a file
// that is replaced whole when the animation is finished.
struct TFlicFile::Output {
  TFile* file = nullptr;
  std::vector<uint8_t> bytes;
  int64_t at = 0;
  // Once set it stays set, and later writes do nothing. The frame writers can therefore ignore
  // single results and test this once at their end.
  bool failed = false;

  int64_t Position() { return file ? file->Position() : at; }
  bool Seek(int64_t p) {
    if (file) return file->Seek(static_cast<long>(p), TFile::beg) == p;
    at = p;
    return true;
  }
  bool Write(const void* data, size_t n) {
    if (failed) return false;
    if (file) {
      if (!file->Write(data, static_cast<int>(n))) failed = true;
      return !failed;
    }
    // In memory, Seek may go back to fill in a header, so the buffer grows only when the write
    // passes its present end and is otherwise overwritten in place.
    if (bytes.size() < size_t(at) + n) bytes.resize(size_t(at) + n);
    if (n) std::memcpy(bytes.data() + at, data, n);
    at += int64_t(n);
    return true;
  }
  bool Write(const std::vector<uint8_t>& v) { return Write(v.data(), v.size()); }
  // Writes v at p and comes back to the present position.
  bool Patch(int64_t p, const void* v, size_t n) {
    int64_t here = Position();
    if (here < 0 || !Seek(p) || !Write(v, n) || !Seek(here)) failed = true;
    return !failed;
  }
};

// What a frame overwrote: spans of old bytes, or (after a chunk that
// rewrites the whole image) a copy of all pixels; undone in reverse.
struct TFlicFile::Journal {
  uint8_t* pixels = nullptr;
  size_t pixelBytes = 0;
  // Old bytes and their spans, in buffers of the image's size made once;
  // when they would overflow, the whole image is copied instead.
  std::unique_ptr<uint8_t[]> old;
  std::unique_ptr<std::pair<int32_t, int32_t>[]> spans;
  size_t used = 0, count = 0, capacity = 0;
  std::vector<uint8_t> full;
  bool haveFull = false;

  void Reset(uint8_t* p, size_t n) {
    // The buffers are kept from frame to frame and made anew only when the image size changes.
    // Spans left from the frame before are forgotten by resetting used and count.
    if (n != capacity) {
      old = std::make_unique<uint8_t[]>(n);
      spans = std::make_unique<std::pair<int32_t, int32_t>[]>(n);
      capacity = n;
    }
    pixels = p;
    pixelBytes = n;
    used = count = 0;
    haveFull = false;
  }
  void Save(const uint8_t* p, int64_t n) {
    if (haveFull || n <= 0) return;
    // The copy made here already contains this frame's earlier changes. That is enough, because
    // the spans noted so far are kept and Restore applies them on top of it.
    if (used + size_t(n) > capacity || count == capacity) {
      SaveAll();
      return;
    }
    spans[count++] = {int32_t(p - pixels), int32_t(n)};
    uint8_t* d = old.get() + used;
    if (n <= 8)
      for (int64_t i = 0; i < n; ++i) d[i] = p[i];
    else
      std::memcpy(d, p, size_t(n));
    used += size_t(n);
  }
  void SaveAll() {
    if (haveFull) return;
    full.assign(pixels, pixels + pixelBytes);
    haveFull = true;
  }
  // The full copy goes back first and the older spans after it, newest to oldest. A pixel that
  // went from 3 to 5 to 9 has left the spans 3 and 5; undoing them in reverse writes 5 and then 3,
  // the value before the frame. In forward order it would end at 5.
  void Restore() {
    if (haveFull) std::memcpy(pixels, full.data(), pixelBytes);
    size_t end = used;
    for (size_t i = count; i-- > 0;) {
      end -= size_t(spans[i].second);
      std::memcpy(pixels + spans[i].first, old.get() + end, size_t(spans[i].second));
    }
  }
};

TFlicFile::TFlicFile() { Clear(); }

TFlicFile::TFlicFile(const char* fileName, bool memory) {
  Clear();
  inMemory = memory;
  closeAtEnd = true;
  if (!fileName) return;
  file = std::make_unique<TFile>(fileName, TFile::ReadOnly);
  if (file->IsOpen() && ReadHeader()) {
    // The result is not tested here: after a failed copy DataLength is 0 and ReadAt refuses every
    // read, so Rewind fails and valid stays false. There is no fall-back to reading from the file.
    if (inMemory) MakeMemoryCopy();
    valid = Rewind();
  }
}

TFlicFile::TFlicFile(TFile& caller, bool load, bool close, bool memory) {
  Clear();
  closeAtEnd = close;
  inMemory = memory;
  if (!caller.IsOpen()) return;
  long here = caller.Position();
  // The animation begins where the caller's file stands now, and later offsets are added to this
  // position. Without load nothing more is read, and the object only remembers the place.
  start = here < 0 ? 0 : static_cast<int32_t>(here);
  if (!load) {
    inMemory = false;
    return;
  }
  file = std::make_unique<TFile>(caller.GetHandle(), false);
  borrowed = true;
  if (ReadHeader()) {
    if (inMemory) MakeMemoryCopy();
    valid = Rewind();
  }
}

TFlicFile::~TFlicFile() {
  if (memoryCopy) {
    GlobalUnlock(memoryCopy);
    GlobalFree(memoryCopy);
  }
  // Reading: the descriptor is closed even when it is the caller's.
  if (closeAtEnd && borrowed && file && file->IsOpen() && !output) _close(file->GetHandle());
}

// Run first by each constructor, so that the fields have defined values before a header is read.
// An empty TFile takes the place of a null pointer, which lets other methods call file-> without a
// test.
void TFlicFile::Clear() {
  file = std::make_unique<TFile>();
  speed = 0;
  frameCount = current = width = height = 0;
  firstFrameOffset = secondFrameOffset = 0;
  start = 0;
  valid = 0;
  stride = 0;
  image.reset();
  memoryCopy = nullptr;
  memoryData = nullptr;
  memoryLength = 0;
  memoryValid = false;
  memoryMade = false;
  position = 0;
}

bool TFlicFile::MakeMemoryCopy() {
  long length = file->Length();
  int64_t n = length < 0 ? 0 : int64_t(length) - start;
  if (n < 0) n = 0;
  // Set before the allocation, so that even a failed copy switches DataLength and ReadAt over to
  // memory, where they then find nothing to read.
  memoryMade = true;
  memoryCopy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n));
  if (!memoryCopy) return false;
  memoryData = static_cast<uint8_t*>(GlobalLock(memoryCopy));
  memoryLength = n;
  memoryValid = file->Seek(start, TFile::beg) == start && n <= INT32_MAX &&
                file->Read(memoryData, static_cast<int>(n)) == n;
  if (!memoryValid) {
    GlobalUnlock(memoryCopy);
    GlobalFree(memoryCopy);
    memoryCopy = nullptr;
    memoryData = nullptr;
    memoryLength = 0;
  }
  return memoryValid;
}

int64_t TFlicFile::DataLength() {
  if (memoryMade) return memoryLength;
  long length = file->Length();
  return length < 0 ? 0 : std::max<int64_t>(0, int64_t(length) - start);
}

bool TFlicFile::ReadAt(int64_t at, void* buffer, int64_t n) {
  std::memset(buffer, 0, size_t(n));
  // The second test subtracts instead of adding, so at + n cannot overflow; at has already been
  // shown to lie within the data. A position from a damaged header, negative or past the end, is
  // refused here. The member position moves on only after a complete read.
  if (at < 0 || n < 0 || at > DataLength() || n > DataLength() - at) return false;
  if (memoryMade) {
    if (!memoryValid) return false;
    std::memcpy(buffer, memoryData + at, size_t(n));
  } else {
    if (file->Seek(static_cast<long>(start + at), TFile::beg) != start + at) return false;
    if (file->Read(buffer, static_cast<int>(n)) != n) return false;
  }
  position = at + n;
  return true;
}

bool TFlicFile::ReadHeader() {
  uint8_t h[kHeaderRead];
  long here = file->Position();
  if (here < 0) return false;
  position = here - start;
  if (!ReadAt(position, h, kHeaderRead)) return false;
  uint16_t magic = Get16(h + 4);
  frameCount = Get16(h + 6);
  width = Get16(h + 8);
  height = Get16(h + 10);
  if (magic == kMagicFli) {
    // FLI files give the delay in seventieths of a second, while FLC files give milliseconds: an
    // FLI value of 5 becomes 5 * 1000 / 70 = 71 ms. That is also the delay used when the file says
    // 0.
    speed = Get16(h + 16) * 1000 / 70;
    firstFrameOffset = static_cast<int32_t>(position);
  } else if (magic == kMagicFlc) {
    speed = GetS32(h + 16);
    firstFrameOffset = GetS32(h + 84);
  } else {
    return false;
  }
  if (speed == 0) speed = 71;
  // A frame needs pixels, and the reader keeps frames to a bounded size.
  if (width == 0 || height == 0 || int64_t(width) * height > kMaxPixels) return false;
  return true;
}

// Drops the picture and decodes the first frame into a new bitmap, because that frame must not be
// laid over the pixels of a later one.
bool TFlicFile::Rewind() {
  image.reset();
  position = firstFrameOffset;
  return ReadFrame(true);
}

// After the last picture comes one more frame that leads back to the first picture, and then
// reading goes on from the second frame. With frameCount 3, current runs 0, 1, 2, 3, 1, 2, 3,
// where 3 shows the first picture again. On failure position is put back, so a retry reads the
// same frame.
bool TFlicFile::NextFrame() {
  if (!image) return false;
  int64_t back = position;
  if (current >= frameCount) position = secondFrameOffset;
  if (!ReadFrame(false)) {
    position = back;
    return false;
  }
  return true;
}

bool TFlicFile::ReadFrame(bool first) {
  uint8_t h[kFrameHeader];
  int64_t frameStart = position;
  if (!ReadAt(frameStart, h, kFrameHeader) || Get16(h + 4) != kFrameMagic) return false;
  int64_t size = GetS32(h);
  uint16_t chunks = Get16(h + 6);
  if (first) {
    image = std::make_unique<TDib>(width, height, 256);
    if (!image->IsOK()) {
      image.reset();
      return false;
    }
    stride = (image->Width() + 3) / 4 * 4;
  }
  // The ReadAt above has moved position past the frame header, so the rest of the frame is
  // measured from there. A size of exactly 16 is valid: such a frame has no chunks and repeats the
  // picture.
  if (size < kFrameHeader || size - kFrameHeader > DataLength() - position) return false;
  int64_t dataSize = size - kFrameHeader;
  if (dataSize > 0) {
    // Decoded over the image; a frame that fails is taken back, so a
    // damaged frame leaves the image as it was.
    const uint8_t* data = nullptr;
    HGLOBAL buffer = nullptr;
    if (memoryMade) {
      if (!memoryValid) return false;
      data = memoryData + position;  // inside the copy: DataLength was checked
    } else {
      buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(dataSize));
      if (!buffer) return false;
      auto* bytes = static_cast<uint8_t*>(GlobalLock(buffer));
      if (ReadAt(position, bytes, dataSize)) data = bytes;
    }
    if (!journal) journal = std::make_unique<Journal>();
    journal->Reset(image->GetBits(), size_t(stride) * height);
    RGBQUAD colors[256];
    // The journal covers pixels only, so the colour table is saved separately and put back
    // together with them.
    std::memcpy(colors, image->GetColors(), sizeof colors);
    bool ok = data && DecodeFrame(data, dataSize, chunks, image->GetBits(), image->GetColors(), *journal);
    if (!ok) {
      journal->Restore();
      std::memcpy(image->GetColors(), colors, sizeof colors);
    }
    if (buffer) {
      GlobalUnlock(buffer);
      GlobalFree(buffer);
    }
    if (!ok) return false;
  }
  // The next frame starts where this frame's size says, whatever the chunks used, so bytes after
  // the last chunk are passed over.
  position = frameStart + size;
  if (first) {
    current = 0;
    secondFrameOffset = static_cast<int32_t>(position);
  } else {
    if (current >= frameCount) current = 0;
    ++current;
  }
  return true;
}

void TFlicFile::Paint(TDC& dc, TPoint at) {
  if (!image) return;
  PaintDib(dc, image.get(), TRect(0, 0, width, height), TRect(at.x, at.y, at.x + width, at.y + height), false,
           true);
}

bool TFlicFile::ShowFirst(TDC& dc, TPoint at) {
  bool ok = current == 0 ? image != nullptr : Rewind();
  Paint(dc, at);
  return ok;
}

bool TFlicFile::ShowLast(TDC& dc, TPoint at) {
  // Beyond the last picture the image shows the first one again, and frames can only be decoded
  // forwards, so it starts over. If a frame fails on the way, the loop ends and the last good
  // picture is painted.
  if (current > frameCount - 1) Rewind();
  while (current < frameCount - 1 && NextFrame()) {
  }
  Paint(dc, at);
  return image != nullptr;
}

bool TFlicFile::ShowNext(TDC& dc, TPoint at) {
  NextFrame();
  Paint(dc, at);
  // False tells the caller that the last picture is on show: with 3 frames this happens when
  // current is 2.
  return current != frameCount - 1;
}

void TFlicFile::PutBytes(int y, int x, const uint8_t* bytes, int n) {
  if (x < 0 || x >= width || y < 0 || y >= height || n < 0 || x + n > width || !image) return;
  std::memcpy(image->GetBits() + int64_t(height - 1 - y) * stride + x, bytes, size_t(n));
}

void TFlicFile::FillBytes(int y, int x, uint8_t value, int n) {
  if (x < 0 || x >= width || y < 0 || y >= height || n < 0 || x + n > width || !image) return;
  std::memset(image->GetBits() + int64_t(height - 1 - y) * stride + x, value, size_t(n));
}

void TFlicFile::FillWords(int y, int x, uint16_t value, int n) {
  // The product is formed in 64 bits so that a large word count cannot wrap round and pass the
  // test. The low byte of value goes to the left pixel.
  if (x < 0 || x >= width || y < 0 || y >= height || n < 0 || int64_t(x) + 2 * int64_t(n) > width ||
      !image)
    return;
  uint8_t* p = image->GetBits() + int64_t(height - 1 - y) * stride + x;
  for (int i = 0; i < n; ++i) p[2 * i] = uint8_t(value), p[2 * i + 1] = uint8_t(value >> 8);
}

bool TFlicFile::DecodeFrame(const uint8_t* data, int64_t size, uint16_t chunks, uint8_t* pixels,
                            RGBQUAD* colors, Journal& journal) {
  // The clipped writes, each noted in the journal first.
  auto line = [&](int y) { return pixels + int64_t(height - 1 - y) * stride; };
  auto inside = [&](int y, int x, int64_t bytes) {
    return x >= 0 && x < width && y >= 0 && y < height && bytes >= 0 && x + bytes <= width;
  };
  auto put = [&](int y, int x, const uint8_t* b, int n) {
    if (!inside(y, x, n)) return;
    journal.Save(line(y) + x, n);
    std::memcpy(line(y) + x, b, size_t(n));
  };
  auto fill = [&](int y, int x, uint8_t v, int n) {
    if (!inside(y, x, n)) return;
    journal.Save(line(y) + x, n);
    std::memset(line(y) + x, v, size_t(n));
  };


  int64_t at = 0;
  for (uint16_t c = 0; c < chunks; ++c) {
    if (size - at < kChunkHeader) return false;
    int64_t chunkSize = GetS32(data + at);
    uint16_t type = Get16(data + at + 4);
    // The lower bound makes at grow by 8 or more in each round; the upper bound keeps the chunk
    // inside the frame. The cursor then sees this chunk alone, so a damaged one cannot read into
    // its neighbour.
    if (chunkSize < kChunkHeader || chunkSize > size - at) return false;
    Cursor in(data + at + kChunkHeader, chunkSize - kChunkHeader);
    switch (type) {
      case kColor256:
      case kColor64: {
        uint16_t packets;
        if (!in.Word(&packets)) return false;
        int index = 0;
        for (uint16_t p = 0; p < packets; ++p) {
          uint8_t skip, count;
          if (!in.Byte(&skip) || !in.Byte(&count)) return false;
          // The index carries on from packet to packet, so skip counts the unchanged colours since
          // the end of the previous one. A count of 0 stands for 256, which a byte cannot hold.
          // Entries past 255 are dropped, though their bytes are still taken.
          index += skip;
          int n = count == 0 ? 256 : count;
          const uint8_t* rgb = in.Take(3 * n);
          if (!rgb) return false;
          for (int i = 0; i < n; ++i, ++index) {
            if (index < 0 || index > 255) continue;
            uint8_t r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
            // This chunk type has 6-bit colour parts, so they are scaled to 8 bits: 63 becomes
            // 252.
            if (type == kColor64) r = uint8_t(r << 2), g = uint8_t(g << 2), b = uint8_t(b << 2);
            colors[index] = {b, g, r, 0};
          }
        }
        break;
      }
      case kByteDelta: {
        uint16_t firstLine, lines;
        if (!in.Word(&firstLine) || !in.Word(&lines)) return false;
        for (int y = firstLine; y < int(firstLine) + lines; ++y) {
          uint8_t packets;
          if (!in.Byte(&packets)) return false;
          int x = 0;
          for (int p = 0; p < packets; ++p) {
            uint8_t skip, count;
            if (!in.Byte(&skip) || !in.Byte(&count)) return false;
            x += skip;
            // Here a positive count brings literal bytes and a negative one repeats a single byte.
            // The byte-run chunk below uses the opposite signs, so the two branches must not be
            // merged as they stand.
            int n = int8_t(count);
            if (n >= 0) {
              const uint8_t* b = in.Take(n);
              if (!b) return false;
              put(y, x, b, n);
              x += n;
            } else {
              uint8_t v;
              if (!in.Byte(&v)) return false;
              fill(y, x, v, -n);
              x += -n;
            }
          }
        }
        break;
      }
      case kWordDelta: {
        const uint8_t* p = data + at + kChunkHeader;
        const uint8_t* end = data + at + chunkSize;
        if (!WordDelta(p, end, pixels, width, height, stride, journal)) return false;
        break;
      }
      case kBlack:
        journal.SaveAll();
        std::memset(pixels, 0, size_t(stride) * height);
        break;
      case kByteRun:
        journal.SaveAll();  // rewrites every line
        for (int y = 0; y < height; ++y) {
          uint8_t packets;
          if (!in.Byte(&packets)) return false;
          int x = 0;
          for (int p = 0; p < packets; ++p) {
            uint8_t count;
            if (!in.Byte(&count)) return false;
            int n = int8_t(count);
            if (n >= 0) {
              uint8_t v;
              if (!in.Byte(&v)) return false;
              fill(y, x, v, n);
              x += n;
            } else {
              const uint8_t* b = in.Take(-n);
              if (!b) return false;
              put(y, x, b, -n);
              x += -n;
            }
          }
        }
        break;
      case kCopy: {
        const uint8_t* b = in.Take(int64_t(width) * height);
        if (!b) return false;
        // Copied only after Take has succeeded, so a chunk that is too short costs no full copy.
        // The later Save calls inside put then return at once. The rows in the chunk run from top
        // to bottom without padding.
        journal.SaveAll();
        for (int y = 0; y < height; ++y) put(y, 0, b + int64_t(y) * width, width);
        break;
      }
      default:  // the postage stamp and unknown chunks are skipped
        break;
    }
    at += chunkSize;
  }
  return true;
}

// ---------------------------------------------------------------- writing

bool TFlicFile::Create(const char* fileName, int frameSpeed, TDib* first) {
  // The colour chunks compare and store 256 entries, so a smaller colour table is refused. Output
  // is collected in memory, and the named file is not touched until Finish.
  if (!fileName || !first || !first->IsOK() || first->NumColors() != 256) return false;
  file = std::make_unique<TFile>();
  targetName = fileName;
  output = std::make_unique<Output>();
  closeAtEnd = true;
  start = 0;
  return StartWriting(frameSpeed, first);
}

bool TFlicFile::Start(TFile& target, int frameSpeed, TDib* first) {
  if (!target.IsOpen() || !first || !first->IsOK()) return false;
  closeAtEnd = false;
  targetName.clear();
  output = std::make_unique<Output>();
  output->file = &target;
  long here = target.Position();
  if (here < 0) return false;
  start = static_cast<int32_t>(here);
  return StartWriting(frameSpeed, first);
}

bool TFlicFile::StartWriting(int frameSpeed, TDib* first) {
  inMemory = false;
  frameCount = 0;
  uint8_t zero[kHeaderWritten] = {};
  // Holds the header's place until Finish knows the counts and offsets. Until then the magic is 0,
  // which ReadHeader refuses.
  if (!output->Write(zero, sizeof zero)) return false;
  // The picture is held by the writer itself, as the base that the next frame is compared with.
  image = std::make_unique<TDib>(*first);
  if (!image->IsOK() || image->BitsPixel() != 8 || image->Height() <= 0) return false;
  width = static_cast<uint16_t>(image->Width());
  height = static_cast<uint16_t>(image->Height());
  speed = frameSpeed == 0 ? 71 : frameSpeed;
  stride = (width + 3) / 4 * 4;
  return WriteFirstFrame();
}

bool TFlicFile::WriteFirstFrame() {
  int64_t frameStart = output->Position();
  firstFrameOffset = static_cast<int32_t>(frameStart - start);
  uint8_t header[kFrameHeader] = {};
  output->Write(header, sizeof header);
  bool wrote;
  WriteColorChunk(nullptr, true, &wrote);
  // A line that needs more than 255 byte-run packets cannot be counted in
  // its one count byte: such a first frame is stored uncompressed.
  bool fits = true;
  int64_t chunkStart = output->Position();
  WriteByteRunChunk(*image, &fits);
  if (!fits) {
    output->Seek(chunkStart);
    if (!output->file) output->bytes.resize(size_t(chunkStart));
    WriteCopyChunk(*image);
  }
  int64_t end = output->Position();
  secondFrameOffset = static_cast<int32_t>(end - start);
  Put32(header, uint32_t(end - frameStart));
  Put16(header + 4, kFrameMagic);
  // The first frame has two chunks, the whole colour table and the pixels, in byte-run or plain
  // form.
  Put16(header + 6, 2);
  output->Patch(frameStart, header, sizeof header);
  ++frameCount;
  return !output->failed;
}

bool TFlicFile::AddFrame(TDib* next) {
  if (!next || !output) return false;
  if (!next->IsOK() || next->Width() != width || next->Height() != height || next->BitsPixel() != 8)
    return false;
  if (!WriteDeltaFrame(next)) return false;
  // The new picture becomes the base for the next delta, just as the reader lays each frame over
  // the one before.
  image = std::make_unique<TDib>(*next);
  return image->IsOK();
}

// The colour and pixel chunks are left out when nothing changed. A picture equal to the previous
// one thus becomes a bare 16-byte frame with 0 chunks, which ReadFrame accepts. The frame header
// goes out as zeros first and is patched once the size is known.
bool TFlicFile::WriteDeltaFrame(TDib* next) {
  int64_t frameStart = output->Position();
  uint8_t header[kFrameHeader] = {};
  output->Write(header, sizeof header);
  int chunks = 0;
  bool wrote = false;
  WriteColorChunk(next, false, &wrote);
  chunks += wrote;
  WriteWordDeltaChunk(next, &wrote);
  chunks += wrote;
  int64_t end = output->Position();
  Put32(header, uint32_t(end - frameStart));
  Put16(header + 4, kFrameMagic);
  Put16(header + 6, uint16_t(chunks));
  output->Patch(frameStart, header, sizeof header);
  ++frameCount;
  return !output->failed;
}

// Expects the first picture again and appends the change from the last picture back to it, which
// lets a player loop without decoding from the start. This extra frame is not counted in the
// header: with 3 pictures frameCount reaches 4 and 3 is stored.
bool TFlicFile::Finish(TDib* first) {
  if (!output || !AddFrame(first)) return false;
  int64_t size = output->Position() - start;
  uint8_t h[kHeaderWritten] = {};
  Put32(h, uint32_t(size));
  Put16(h + 4, kMagicFlc);
  Put16(h + 6, uint16_t(frameCount - 1));
  Put16(h + 8, width);
  Put16(h + 10, height);
  Put16(h + 12, 8);
  Put16(h + 14, 3);
  Put32(h + 16, uint32_t(speed));
  Put32(h + 36, kUpdaterTag);
  Put16(h + 40, 1);
  Put16(h + 42, 1);
  Put32(h + 84, uint32_t(firstFrameOffset));
  Put32(h + 88, uint32_t(secondFrameOffset));
  // Patch returns to the end of the data, so a caller's file is left standing just behind the
  // animation.
  if (!output->Patch(start, h, sizeof h)) return false;
  if (!output->file) {
    output->bytes.resize(size_t(size));
    return WriteFileReplacing(targetName, output->bytes.data(), output->bytes.size());
  }
  return !output->failed;
}

// Returns false also when the colours are equal and nothing is written, so callers use wrote to
// count chunks and output->failed to detect errors.
bool TFlicFile::WriteColorChunk(TDib* next, bool full, bool* wrote) {
  *wrote = false;
  const RGBQUAD* old = image->GetColors();
  const RGBQUAD* now = full ? old : next->GetColors();
  if (!full && std::memcmp(old, now, 1024) == 0) return false;
  int64_t chunkStart = output->Position();
  std::vector<uint8_t> out(kChunkHeader + 2, 0);
  Put16(out.data() + 4, kColor256);
  int packets = 0;
  auto same = [&](int i) {
    return old[i].rgbRed == now[i].rgbRed && old[i].rgbGreen == now[i].rgbGreen && old[i].rgbBlue == now[i].rgbBlue;
  };
  auto rgb = [&](int i) {
    out.push_back(now[i].rgbRed);
    out.push_back(now[i].rgbGreen);
    out.push_back(now[i].rgbBlue);
  };
  if (full) {
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 256; ++i) rgb(i);
    packets = 1;
  } else {
    int i = 0;
    while (i < 256) {
      int s = i;
      while (i < 256 && same(i)) ++i;
      int c = i;
      while (i < 256 && !same(i)) ++i;
      if (i > c) {
        // A packet is the number of unchanged entries, the number of changed ones, then their
        // colours. If entries 10 to 12 and 20 differ, the packets start with 10, 3 and with 7, 1,
        // as the second skip counts from entry 13.
        out.push_back(uint8_t(c - s));
        out.push_back(uint8_t(i - c));  // 256 is written as 0
        for (int k = c; k < i; ++k) rgb(k);
        ++packets;
      }
    }
  }
  Put32(out.data(), uint32_t(out.size()));
  Put16(out.data() + 8, uint16_t(packets));
  (void)chunkStart;
  *wrote = true;
  return output->Write(out);
}

// The output is written only after each line has been found to fit, so a line with too many
// packets leaves it as it was.
bool TFlicFile::WriteByteRunChunk(const TDib& dib, bool* fits) {
  std::vector<uint8_t> out(kChunkHeader, 0);
  Put16(out.data() + 4, kByteRun);
  *fits = true;
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = dib.GetBits() + int64_t(height - 1 - y) * dib.RowBytes();
    std::vector<uint8_t> line;
    int packets = 0;
    for (int x = 0; x < width;) {
      // Keeps a run to 127 pixels and a literal stretch to 126, so that both counts fit a signed
      // byte. The row 7 7 7 2 3 becomes a run of 3 (value 7), a literal of 1 (value 2) and a run
      // of 1 (value 3). A literal stops before the pixel that may begin a run, and the last pixel
      // of a line is a packet of its own unless a run has taken it in.
      int limit = std::min(x + 126, width - 1);
      if (x == width - 1) {
        line.push_back(1);
        line.push_back(p[x]);
        x += 1;
      } else if (p[x] == p[x + 1]) {
        int j = x + 1;
        while (j < limit && p[j] == p[j + 1]) ++j;
        int n = j - x + 1;
        line.push_back(uint8_t(n));
        line.push_back(p[x]);
        x += n;
      } else {
        int j = x + 1;
        while (j < limit && p[j] != p[j + 1]) ++j;
        int n = j - x;
        line.push_back(uint8_t(-n));
        line.insert(line.end(), p + x, p + x + n);
        x += n;
      }
      ++packets;
    }
    if (packets > 255) {
      *fits = false;
      return false;
    }
    out.push_back(uint8_t(packets));
    out.insert(out.end(), line.begin(), line.end());
  }
  Put32(out.data(), uint32_t(out.size()));
  return output->Write(out);
}

int TFlicFile::CountEqualLines(TDib* next, int y) const {
  int n = 0;
  for (; y + n < height; ++n) {
    int row = height - 1 - (y + n);
    // Compares width bytes only, so differences in the padding at a row's end do not count as a
    // change.
    if (std::memcmp(image->GetBits() + int64_t(row) * image->RowBytes(),
                    next->GetBits() + int64_t(row) * next->RowBytes(), width) != 0)
      break;
  }
  return n;
}

void TFlicFile::EncodeWordPackets(const uint16_t* w, int a, int end, std::vector<uint8_t>& out, int* packets) {
  bool first = true;
  auto word = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  while (a < end) {
    // The caller has already written the skip byte of the first packet; the packets after it
    // follow without a gap and so get a skip of 0. The words A A B give -2 A, then 0, 1 B.
    if (!first) out.push_back(0);
    first = false;
    int limit = std::min(a + 126, end - 1);
    if (a == end - 1) {
      out.push_back(1);
      word(w[a]);
      a += 1;
    } else if (w[a] == w[a + 1]) {
      int j = a + 1;
      while (j < limit && w[j] == w[j + 1]) ++j;
      int n = j - a + 1;
      out.push_back(uint8_t(-n));
      word(w[a]);
      a += n;
    } else {
      int j = a + 1;
      while (j < limit && w[j] != w[j + 1]) ++j;
      int n = j - a;
      out.push_back(uint8_t(n));
      for (int k = a; k < a + n; ++k) word(w[k]);
      a += n;
    }
    ++*packets;
  }
}

void TFlicFile::EncodeDeltaLine(const uint8_t* previous, const uint8_t* line, std::vector<uint8_t>& out) const {
  // Word packets cover an even number of pixels, so the last pixel of an odd line goes ahead of
  // them in a word marked 0x8000. If it is the line's only change, the packet count behind it
  // stays 0.
  if ((width & 1) && previous[width - 1] != line[width - 1]) {
    uint16_t v = uint16_t(0x8000 + line[width - 1]);
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  size_t countAt = out.size();
  out.push_back(0);
  out.push_back(0);
  int words = width / 2;
  std::vector<uint16_t> a(static_cast<size_t>(words)), b(static_cast<size_t>(words));
  for (int i = 0; i < words; ++i) {
    a[i] = uint16_t(previous[2 * i] | (previous[2 * i + 1] << 8));
    b[i] = uint16_t(line[2 * i] | (line[2 * i + 1] << 8));
  }
  int packets = 0;
  int i = 0;
  while (i < words) {
    int s = i;
    while (i < words && a[i] == b[i]) ++i;
    if (i >= words) break;
    // The skip byte counts bytes, so 254 (127 words) is the most it can hold for whole words. A
    // longer gap is bridged by packets without data: 200 equal words give the skip 254 with count
    // 0, then 73 words remain and are written as 146.
    if (i - s >= 128) {
      out.push_back(254);
      out.push_back(0);
      ++packets;
      i = s + 127;
      continue;
    }
    out.push_back(uint8_t(2 * (i - s)));
    int c = i;
    while (i < words && a[i] != b[i]) ++i;
    EncodeWordPackets(b.data(), c, i, out, &packets);
  }
  Put16(out.data() + countAt, uint16_t(packets));
}

bool TFlicFile::WriteWordDeltaChunk(TDib* next, bool* wrote) {
  *wrote = false;
  std::vector<uint8_t> out(kChunkHeader + 2, 0);
  Put16(out.data() + 4, kWordDelta);
  int entries = 0;
  for (int y = 0; y < height;) {
    int n = CountEqualLines(next, y);
    if (n > 0) {
      // Equal lines at the bottom need no skip word and simply end the chunk. Otherwise the skip
      // goes before the next changed line as a negative word, so 5 lines give 0xFFFB. The entry
      // count ignores skip words, as the decoder expects.
      y += n;
      if (y >= height) break;
      // A skip word holds at most 16384 lines (its two top bits are set).
      while (n > 0) {
        int part = std::min(n, 16384);
        uint16_t v = uint16_t(-part);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
        n -= part;
      }
    }
    int row = height - 1 - y;
    EncodeDeltaLine(image->GetBits() + int64_t(row) * image->RowBytes(),
                    next->GetBits() + int64_t(row) * next->RowBytes(), out);
    ++entries;
    ++y;
  }
  // The pictures have equal pixels, so no chunk is written. The false result is not an error;
  // wrote tells the caller the same.
  if (entries == 0) return false;
  Put32(out.data(), uint32_t(out.size()));
  Put16(out.data() + 8, uint16_t(entries));
  *wrote = true;
  return output->Write(out);
}

bool TFlicFile::WriteCopyChunk(const TDib& dib) {
  if (!output) return false;
  std::vector<uint8_t> out(kChunkHeader, 0);
  Put32(out.data(), uint32_t(int64_t(width) * height + kChunkHeader));
  Put16(out.data() + 4, kCopy);
  for (int y = 0; y < height; ++y) {
    // Rows are taken from the top line down and cut to width, which leaves out the padding that
    // the bitmap keeps at each row's end.
    const uint8_t* p = dib.GetBits() + int64_t(height - 1 - y) * dib.RowBytes();
    out.insert(out.end(), p, p + width);
  }
  return output->Write(out);
}

// Fills in name, file length, playing time in ms, dimensions, frame count and frames per second,
// in this order. With 30 frames at 71 ms that is 2130 ms and, rounded down, 14 frames per second.
// It goes by the header alone and decodes nothing. Entries set before a failure keep their new
// values.
bool GetFlicInfo(std::array<std::string, 6>& info, const char* fileName) {
  if (!fileName) return false;
  info[0] = fileName;
  TFile f(fileName, TFile::ReadOnly);
  if (!f.IsOpen()) return false;
  long length = f.Length();
  info[1] = std::to_string(length);
  uint8_t h[kHeaderRead] = {};
  if (f.Read(h, kHeaderRead) != kHeaderRead) return false;
  uint16_t magic = Get16(h + 4);
  int32_t delay;
  if (magic == kMagicFli)
    delay = Get16(h + 16) * 1000 / 70;
  else if (magic == kMagicFlc)
    delay = GetS32(h + 16);
  else
    return false;
  if (delay == 0) delay = 71;
  uint16_t frames = Get16(h + 6);
  info[2] = std::to_string(int64_t(frames) * delay);
  info[3] = std::to_string(Get16(h + 8)) + " x " + std::to_string(Get16(h + 10));
  info[4] = std::to_string(frames);
  info[5] = std::to_string(1000u / static_cast<uint32_t>(delay));
  return true;
}
