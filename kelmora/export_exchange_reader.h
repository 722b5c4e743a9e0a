// The reader of the export exchange file that the host writes for an
// export: its column head, then its records one at a time.
//
// Layout (little-endian): int32 record count; int16 column count; per
// column a serialised name and caption, int16 SQL type, int32 width; per
// record and column two serialised strings, the exchange value and the
// display text. A damaged file (short, a negative count, a length past its
// end) throws CDBException "Die Austauschdatei ist beschädigt."; nothing is
// allocated beyond the file's size. One thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mfc/mfc_database.h"
#include "platform/mfc/mfc_file.h"

namespace kelmora {

class ExchangeReader {
 public:
  // Opens the file and reads the head; throws CFileException when it
  // cannot be opened, CDBException when the head is damaged.
  explicit ExchangeReader(const CString& path);
  // The exchange values and display texts of the next record.
  void ReadRecord(std::vector<CString>& values, std::vector<CString>& texts);
  // The exchange values alone of the next record; its texts are passed over.
  void ReadValues(std::vector<CString>& values);

  int32_t records_ = 0;
  std::vector<CString> names_, captions_;
  std::vector<int> types_, widths_;

 private:
  int32_t ReadInt(int bytes);
  void ReadText(CString& text);
  void SkipText();
  // Makes `count` bytes available at buffer_[at_]; throws when the file
  // has fewer left.
  void Need(size_t count);

  CFile file_;
  ULONGLONG left_ = 0;  // bytes of the file not yet in the buffer
  std::vector<char> buffer_;
  size_t at_ = 0;
};

}  // namespace kelmora
