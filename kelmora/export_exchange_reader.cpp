// The export exchange file, read through a buffer of its own.
#include "kelmora/export_exchange_reader.h"

#include <algorithm>
#include <cstring>

namespace kelmora {

namespace {

// Reads the exchange file front to back through one buffer that is refilled in steps of up to 64
// KiB. The constructor takes the head; after that each ReadRecord or ReadValues call consumes
// exactly one record, so the caller must stop after records_ calls. All reads pass through Need,
// which checks the length against what the file still holds before it makes room.
constexpr size_t kChunk = 1 << 16;

[[noreturn]] void Damaged() { AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Die Austauschdatei ist beschädigt."); }

}  // namespace

ExchangeReader::ExchangeReader(const CString& path) {
  CFileException error;
  if (!file_.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) throw error;
  left_ = file_.GetLength();
  records_ = ReadInt(4);
  const int32_t columns = ReadInt(2);
  if (records_ < 0 || columns < 0) Damaged();
  for (int32_t i = 0; i < columns; ++i) {
    CString name, caption;
    ReadText(name);
    ReadText(caption);
    names_.push_back(name);
    captions_.push_back(caption);
    types_.push_back(ReadInt(2));
    widths_.push_back(ReadInt(4));
  }
  // Every record holds two lengths per column: a count the rest of the
  // file cannot hold is damaged; without columns there is nothing to read.
  const ULONGLONG rest = left_ + (buffer_.size() - at_);
  if (columns == 0) records_ = 0;
  else if (static_cast<ULONGLONG>(records_) > rest / (8ull * static_cast<ULONGLONG>(columns))) Damaged();
}

void ExchangeReader::ReadRecord(std::vector<CString>& values, std::vector<CString>& texts) {
  values.resize(names_.size());
  texts.resize(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    ReadText(values[i]);
    ReadText(texts[i]);
  }
}

// Moves the buffer and resets at_, so pointers into buffer_ must be formed after the call.
void ExchangeReader::Need(size_t count) {
  const size_t held = buffer_.size() - at_;
  if (held >= count) return;
  // Checked before the resize, so a false length cannot ask for memory beyond the file.
  if (count - held > left_) Damaged();
  // Keep what is left, then read at least the missing bytes.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at_));
  at_ = 0;
  const size_t wanted = static_cast<size_t>(std::min<ULONGLONG>(left_, std::max(count - held, kChunk)));
  const size_t old = buffer_.size();
  buffer_.resize(old + wanted);
  const UINT got = file_.Read(buffer_.data() + old, static_cast<UINT>(wanted));
  buffer_.resize(old + got);
  left_ -= got;
  if (buffer_.size() < count) Damaged();
}

int32_t ExchangeReader::ReadInt(int bytes) {
  Need(static_cast<size_t>(bytes));
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(buffer_[at_ + static_cast<size_t>(i)]);
  at_ += static_cast<size_t>(bytes);
  // Two-byte values keep their sign: FF FF gives -1, not 65535, which matters for negative SQL
  // types.
  return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

void ExchangeReader::ReadText(CString& text) {
  const int32_t length = ReadInt(4);
  // A negative length would turn into a huge size_t in the cast below.
  if (length < 0) Damaged();
  Need(static_cast<size_t>(length));
  text = CString(buffer_.data() + at_, length);
  at_ += static_cast<size_t>(length);
}

void ExchangeReader::SkipText() {
  const int32_t length = ReadInt(4);
  if (length < 0) Damaged();
  Need(static_cast<size_t>(length));
  at_ += static_cast<size_t>(length);
}

// The texts must still be stepped over, or the next value would be read from the wrong place.
void ExchangeReader::ReadValues(std::vector<CString>& values) {
  values.resize(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    ReadText(values[i]);
    SkipText();
  }
}

}  // namespace kelmora
