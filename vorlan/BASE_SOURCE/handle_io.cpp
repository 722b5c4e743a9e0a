// The fixed forms on a run-time descriptor, and the file form of TUSStrings.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// Bytes between the position and the end, -1 when the descriptor cannot say.
int64_t Remaining(int handle) {
  const long long position = _tell(handle);
  const long long length = _filelength(handle);
  // A position beyond the end also counts as unknown, so the result is never a negative distance
  // other than -1.
  if (position < 0 || length < 0 || position > length) return -1;
  return length - position;
}

void WriteBytes(int handle, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    // Each call is capped at 1 MiB, which fits the unsigned count; a partial write continues from
    // where it stopped.
    const int put = _write(handle, p, static_cast<unsigned>(std::min<size_t>(n, 1 << 20)));
    if (put <= 0) return;
    p += put;
    n -= static_cast<size_t>(put);
  }
}

// Reads exactly n bytes into out; false on a short read. Memory grows only
// with bytes that really arrived when the file's size is unknown.
bool ReadBytes(int handle, std::string& out, int64_t n) {
  out.clear();
  if (n < 0) return false;
  const int64_t remaining = Remaining(handle);
  // A length that exceeds the rest of the file is refused before any memory is taken or the
  // position moves, so a damaged length field costs nothing.
  if (remaining >= 0 && n > remaining) return false;
  while (static_cast<int64_t>(out.size()) < n) {
    // Chunks are at most 65,536 bytes: 100,000 are read as 65,536 and 34,464.
    const size_t chunk =
        static_cast<size_t>(std::min<int64_t>(n - static_cast<int64_t>(out.size()), 1 << 16));
    const size_t at = out.size();
    out.resize(at + chunk);
    const int got = _read(handle, out.data() + at, static_cast<unsigned>(chunk));
    if (got <= 0) return false;
    // Cut back to what arrived, so the size of out is the true progress and the next round asks
    // for the rest. After a failure out may hold partial data, which callers must not use.
    out.resize(at + static_cast<size_t>(got));
  }
  return true;
}

bool ReadLength16(int handle, uint16_t& n) {
  std::string bytes;
  if (!ReadBytes(handle, bytes, 2)) return false;
  n = GetLE16(reinterpret_cast<const uint8_t*>(bytes.data()));
  return true;
}

void WriteShort(int handle, const char* text) {
  // A null text is written as length 0. The length field has 16 bits, so a text of 70,000 bytes is
  // cut to 65,535, and length and data stay in step.
  const size_t n = std::min<size_t>(text == nullptr ? 0 : std::strlen(text), 0xFFFF);
  uint8_t length[2];
  PutLE16(length, static_cast<uint16_t>(n));
  WriteBytes(handle, length, 2);
  if (n != 0) WriteBytes(handle, text, n);
}

// The short string's text, empty after a short read.
std::string ReadShort(int handle) {
  uint16_t n = 0;
  std::string bytes;
  if (!ReadLength16(handle, n) || (n != 0 && !ReadBytes(handle, bytes, n))) return std::string();
  // Going through c_str ends the text at its first zero byte, though all n bytes have been
  // consumed from the file.
  return std::string(bytes.c_str());
}

}  // namespace

void FileWriteString(const std::string& text, int handle) {
  // Counts only up to the first zero byte, which matches the reader: it cuts there too. "abc"
  // takes 7 bytes, 4 for the length and 3 for the text.
  const size_t n = std::strlen(text.c_str());
  uint8_t length[4];
  // The reader takes the length as signed, so it is capped at INT32_MAX; a larger one would come
  // back negative and be read as empty.
  PutLE32(length, static_cast<uint32_t>(std::min<size_t>(n, INT32_MAX)));
  WriteBytes(handle, length, 4);
  if (n != 0) WriteBytes(handle, text.data(), std::min<size_t>(n, INT32_MAX));
}

void FileReadString(std::string& text, int handle) {
  std::string bytes;
  text.clear();
  if (!ReadBytes(handle, bytes, 4)) return;
  const int32_t n = static_cast<int32_t>(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data())));
  if (n <= 0 || !ReadBytes(handle, bytes, n)) return;
  text.assign(bytes.c_str());
}

void FileWriteShortCStr(const char* buffer, int handle) { WriteShort(handle, buffer); }

void FileReadShortCStr(char*& buffer, int handle) {
  const std::string text = ReadShort(handle);
  // The buffer's real capacity isn't known, so the text it holds now is the measure: "abc" proves
  // room for 4 bytes, and "hello", needing 6, gets a new buffer. A non-null buffer must therefore
  // be zero-terminated and come from new[], and pointers to the old one become invalid.
  const size_t room = buffer == nullptr ? 0 : std::strlen(buffer) + 1;
  if (room < text.size() + 1) {
    delete[] buffer;
    buffer = new char[text.size() + 1];
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void FileWriteShortString(const std::string& text, int handle) { WriteShort(handle, text.c_str()); }

void FileReadShortString(std::string& text, int handle) { text = ReadShort(handle); }

void FileWriteRect(const RECT& rect, int handle) {
  uint8_t bytes[16];
  PutLE32(bytes, static_cast<uint32_t>(rect.left));
  PutLE32(bytes + 4, static_cast<uint32_t>(rect.top));
  PutLE32(bytes + 8, static_cast<uint32_t>(rect.right));
  PutLE32(bytes + 12, static_cast<uint32_t>(rect.bottom));
  WriteBytes(handle, bytes, 16);
}

void FileReadRect(RECT& rect, int handle) {
  std::string bytes;
  // All 16 bytes are read before any field is set, so a short read leaves rect unchanged.
  if (!ReadBytes(handle, bytes, 16)) return;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  rect.left = static_cast<LONG>(GetLE32(b));
  rect.top = static_cast<LONG>(GetLE32(b + 4));
  rect.right = static_cast<LONG>(GetLE32(b + 8));
  rect.bottom = static_cast<LONG>(GetLE32(b + 12));
}

int32_t TUSStrings::WriteToFile(int handle) const {
  // The count is stored in 16 bits; strings beyond 65,535 are left out, and the result is the
  // number stored.
  const int32_t count = std::min<int32_t>(GetCount(), 0xFFFF);
  uint8_t bytes[2];
  PutLE16(bytes, static_cast<uint16_t>(count));
  WriteBytes(handle, bytes, 2);
  for (int32_t i = 0; i < count; ++i) FileWriteShortString(Items[static_cast<size_t>(i)], handle);
  return count;
}

void TUSStrings::ReadFromFile(int handle) {
  Clear();
  uint16_t count = 0;
  if (!ReadLength16(handle, count)) return;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t n = 0;
    std::string bytes;
    // The length is read here and not through ReadShort, which returns an empty string both for
    // length 0 and for a failed read. A failure ends the loop and keeps the strings already
    // appended.
    if (!ReadLength16(handle, n) || (n != 0 && !ReadBytes(handle, bytes, n))) return;
    Append(std::string(bytes.c_str()));
  }
}
