// The two binary files through which records travel to and from the
// exchange library: the export file (written here, read by the library)
// and the import file (written by the library or by the directory import,
// read here). Little-endian, no magic, no padding; a text is an int32
// length and that many Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TBaseFile;

// Collects the bytes of an exchange file and hands them to the file in
// large blocks. Write failures throw the file's exception.
class TExchangeWriter {
 public:
  explicit TExchangeWriter(TBaseFile& file);
  void Int32(int32_t value) { Put(&value, 4); }  // little-endian host
  void Int16(int16_t value) { Put(&value, 2); }
  void Text(const std::string& text) { Text(text.data(), text.size()); }
  void Text(const char* text, size_t length) {
    Int32(static_cast<int32_t>(length));
    Put(text, length);
  }
  // Writes what is collected; also done whenever a block is full.
  void Flush();

 private:
  void Put(const void* data, size_t n) {
    if (n > buffer_.size() - used_) return PutPastBlock(data, n);
    // Most texts are short: fixed-size copies of their ends (overlapping
    // where the length is between) stay inline.
    char* to = buffer_.data() + used_;
    const char* from = static_cast<const char*>(data);
    if (n > 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {  // an empty text may come without bytes
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
    used_ += n;
  }
  void PutPastBlock(const void* data, size_t n);

  TBaseFile& file_;
  std::string buffer_;
  size_t used_ = 0;
};

struct TExportColumn {
  std::string name;
  std::string caption;
  int16_t sqlType = 0;
  int32_t width = 1;
};

// Record count, column count and the column descriptors of an export file;
// the rows follow through the same writer (two texts per column). False,
// with nothing written, when the columns do not fit the int16 count.
bool WriteExportExchangeFile(TExchangeWriter& writer, int32_t recordCount,
                             const std::vector<TExportColumn>& columns);

struct TImportColumn {
  std::string name;
  int16_t sqlType = 0;
  int16_t precision = -1;
};

struct TImportExchangeFile {
  int32_t recordCount = 0;
  int32_t linkHandle = 0;
  int32_t largestId = -1;
  int32_t importFlags = 0;
  int16_t isMySql = 0;
  std::string dataSource;
  std::string tableName;
  std::string identField;
  int16_t categoryColumnCount = 0;
  int16_t importType = 0;
  std::vector<TImportColumn> columns;
  // recordCount rows of CellsPerRow() texts: the columns in order, then for
  // import type 3 the row's key.
  std::vector<std::string> cells;

  int CellsPerRow() const { return static_cast<int>(columns.size()) + (importType == 3 ? 1 : 0); }
  const std::string& Cell(int64_t row, int column) const {
    return cells[static_cast<size_t>(row * CellsPerRow() + column)];
  }
};

// Reads and checks a whole import file from the file's start; false (out
// unspecified) when it ends early, a length or count is negative or past
// the bytes left, the category column count exceeds the column count, the
// import type is not 0..3, bytes follow the last row, the rows would need
// entry ids past the limit, or rows carry no texts at all. Nothing of the
// file is trusted before this returns true.
bool ReadImportExchangeFile(TBaseFile& file, TImportExchangeFile& out);

// Writes an import file as ReadImportExchangeFile reads it.
void WriteImportExchangeFile(TBaseFile& file, const TImportExchangeFile& data);
