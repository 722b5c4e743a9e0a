/*
 * Converts exchange data to bytes and back. Writing collects small values in one block that goes
 * to the file when the next piece does not fit, so a caller has to flush at the end. Reading loads
 * the whole import file, walks it with a bounds-checked cursor and tests the counts against the
 * bytes left before it allocates the cells. Nothing in the format marks where a value starts, so
 * the import reader and writer must keep the same field order and widths.
 */
#include "vorlan/interface/exchange_files.h"

#include <cstring>
#include <limits>

#include "vorlan/BASE_SOURCE/fileex.h"

namespace {

constexpr size_t kBlock = 1 << 16;
constexpr int64_t kIdLimit = std::numeric_limits<int32_t>::max();

// A bounds-checked cursor over the bytes of a file read whole.
class TReader {
 public:
  // Keeps a reference only, so the string must outlive the reader.
  explicit TReader(const std::string& bytes) : bytes_(bytes) {}
  bool Int32(int32_t& value) { return Fixed(&value, 4); }
  bool Int16(int16_t& value) { return Fixed(&value, 2); }
  bool Text(std::string& text) {
    int32_t length = 0;
    // The negative test comes before the cast, which would turn -1 into a huge size.
    if (!Int32(length) || length < 0 || static_cast<size_t>(length) > Left()) return false;
    text.assign(bytes_.data() + at_, static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }
  // Cannot wrap below zero, because at_ moves only after a check against this value.
  size_t Left() const { return bytes_.size() - at_; }

 private:
  bool Fixed(void* value, size_t n) {
    if (Left() < n) return false;
    // Texts of any length come before the numbers, so a value may lie at an unaligned offset;
    // memcpy copes with that.
    std::memcpy(value, bytes_.data() + at_, n);  // little-endian host
    at_ += n;
    return true;
  }
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace

TExchangeWriter::TExchangeWriter(TBaseFile& file) : file_(file), buffer_(kBlock, '\0') {}

void TExchangeWriter::PutPastBlock(const void* data, size_t n) {
  // Flushing first keeps the bytes in order. With 65,530 bytes used and 10 to add, the 65,530 are
  // written and the 10 start the new block; a piece of 65,536 or more goes straight to the file.
  Flush();
  if (n >= buffer_.size()) {
    file_.Write(data, static_cast<int32_t>(n));
    return;
  }
  std::memcpy(buffer_.data(), data, n);
  used_ = n;
}

void TExchangeWriter::Flush() {
  if (used_ == 0) return;
  file_.Write(buffer_.data(), static_cast<int32_t>(used_));
  used_ = 0;
}

bool WriteExportExchangeFile(TExchangeWriter& writer, int32_t recordCount,
                             const std::vector<TExportColumn>& columns) {
  if (columns.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max())) return false;
  writer.Int32(recordCount);
  writer.Int16(static_cast<int16_t>(columns.size()));
  for (const TExportColumn& column : columns) {
    writer.Text(column.name);
    writer.Text(column.caption);
    writer.Int16(column.sqlType);
    writer.Int32(column.width);
  }
  // Not flushed here, as the rows follow through the same writer.
  return true;
}

bool ReadImportExchangeFile(TBaseFile& file, TImportExchangeFile& out) {
  const int32_t length = file.Length();
  if (length <= 0 || file.SeekToBegin() != 0) return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  file.Read(bytes.data(), length);
  TReader in(bytes);
  int16_t columnCount = 0;
  if (!in.Int32(out.recordCount) || !in.Int32(out.linkHandle) || !in.Int32(out.largestId) ||
      !in.Int32(out.importFlags) || !in.Int16(out.isMySql) || !in.Text(out.dataSource) ||
      !in.Text(out.tableName) || !in.Text(out.identField) || !in.Int16(columnCount) ||
      !in.Int16(out.categoryColumnCount) || !in.Int16(out.importType))
    return false;
  if (out.recordCount < 0 || columnCount < 0 || out.categoryColumnCount < 0 ||
      out.categoryColumnCount > columnCount || out.importType < 0 || out.importType > 3)
    return false;
  // Has to be filled before CellsPerRow is asked, which counts these columns.
  out.columns.assign(static_cast<size_t>(columnCount), TImportColumn{});
  for (TImportColumn& column : out.columns) {
    if (!in.Text(column.name) || !in.Int16(column.sqlType) || !in.Int16(column.precision))
      return false;
  }
  const int64_t perRow = out.CellsPerRow();
  // Every text takes at least its four length bytes; a row without texts
  // would let a short file ask for any number of entries.
  if (out.recordCount > 0 && perRow == 0) return false;
  // Done in 64 bits so the product cannot overflow: 10 rows of 3 texts need at least 120 bytes
  // left.
  if (int64_t{out.recordCount} * perRow * 4 > static_cast<int64_t>(in.Left())) return false;
  // Each row makes at most one entry per category column and one for
  // itself; every one of them needs an id below the limit.
  const int64_t firstId = out.largestId < 0 ? 0 : int64_t{out.largestId} + 1;
  // With largestId 99, 10 rows and 2 category columns, ids from 100 on are needed for up to 30
  // entries, and 130 is compared with the limit.
  if (firstId + int64_t{out.recordCount} * (out.categoryColumnCount + 1) >= kIdLimit) return false;
  out.cells.assign(static_cast<size_t>(int64_t{out.recordCount} * perRow), std::string());
  for (std::string& cell : out.cells) {
    if (!in.Text(cell)) return false;
  }
  return in.Left() == 0;
}

// recordCount is written as given and not derived from cells, so the two must agree, or the reader
// runs short or finds bytes left over.
void WriteImportExchangeFile(TBaseFile& file, const TImportExchangeFile& data) {
  TExchangeWriter out(file);
  out.Int32(data.recordCount);
  out.Int32(data.linkHandle);
  out.Int32(data.largestId);
  out.Int32(data.importFlags);
  out.Int16(data.isMySql);
  out.Text(data.dataSource);
  out.Text(data.tableName);
  out.Text(data.identField);
  out.Int16(static_cast<int16_t>(data.columns.size()));
  out.Int16(data.categoryColumnCount);
  out.Int16(data.importType);
  for (const TImportColumn& column : data.columns) {
    out.Text(column.name);
    out.Int16(column.sqlType);
    out.Int16(column.precision);
  }
  for (const std::string& cell : data.cells) out.Text(cell);
  // The writer has no destructor that would write the last, partly filled block.
  out.Flush();
}
