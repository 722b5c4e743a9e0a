// Reading and writing .prn print layout files.
#include "vorlan/print/prn_file.h"

#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/record_io.h"
#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

// The smallest stored layout (version 1, empty texts, no columns).
constexpr int64_t kSmallestLayout = 586;

// Collects borrowed pointers, which hold only as long as the list keeps its layouts.
std::vector<TPrintData*> ListOf(TPrintLayoutList& layouts) {
  std::vector<TPrintData*> list;
  for (int i = 0; i < layouts.GetLayoutCount(); ++i) list.push_back(layouts.At(i));
  return list;
}

// Goes through PutLE32 so that the file is little-endian whatever the host's byte order.
void WriteInt32(TBaseFile& file, uint32_t value) {
  uint8_t bytes[4];
  PutLE32(bytes, value);
  file.Write(bytes, 4);
}

}  // namespace

const char* PrintLayoutFileMessage(TPrintLayoutFileResult result, bool german) {
  switch (result) {
    case TPrintLayoutFileResult::Ok:
      return "";
    case TPrintLayoutFileResult::WrongTypeOrDamaged:
      return german ? "Falscher Dateityp oder Datei defekt!" : "Wrong file type or invalid file!";
    case TPrintLayoutFileResult::ForeignPrintType:
      return german ? "Dieser Einstellungstyp kann nicht an dieser Stelle eingefügt werden!"
                    : "This type of configuration cannot be inserted here!";
    case TPrintLayoutFileResult::WriteFailed:
      return german ? "Fehler beim Schreiben!" : "Error writing file!";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

TPrintLayoutFileResult ReadPrintLayoutFile(TBaseFile& file, int printType,
                                           std::vector<TPrintData>& layouts) {
  // Layouts gather here first, so a failure at the last record still leaves the caller's list
  // untouched.
  std::vector<TPrintData> read;
  try {
    TRecordReader record(file);
    if (record.UInt32() != kPrintLayoutFileMagic) {
      return TPrintLayoutFileResult::WrongTypeOrDamaged;
    }
    const int32_t count = record.Int32();
    // Has to come before the loop: a negative count would run it zero times and end in Ok. At 586
    // bytes or more per layout, a count of 10 needs at least 5,860 further bytes.
    record.CheckCount(count, kSmallestLayout);
    for (int32_t i = 0; i < count; ++i) {
      TPrintData layout;
      layout.Read(record);
      // One foreign layout rejects the whole file, even after several matching ones.
      if (layout.PrintType != printType) return TPrintLayoutFileResult::ForeignPrintType;
      read.push_back(std::move(layout));
    }
  } catch (...) {
    // The file's exception of a short or damaged record (TReadWriteException,
    // TMemFileReadWriteException) and a failed allocation alike.
    return TPrintLayoutFileResult::WrongTypeOrDamaged;
  }
  // Appends, so entries the caller already had stay in front.
  for (TPrintData& layout : read) layouts.push_back(std::move(layout));
  return TPrintLayoutFileResult::Ok;
}

// The order must mirror ReadPrintLayoutFile: with three layouts, 4 bytes of magic, 4 bytes holding
// 3, then the records. The pointers must not be null, as each is dereferenced.
void WritePrintLayoutFile(TBaseFile& file, const std::vector<TPrintData*>& layouts) {
  WriteInt32(file, kPrintLayoutFileMagic);
  WriteInt32(file, static_cast<uint32_t>(layouts.size()));
  for (TPrintData* layout : layouts) layout->Write(file);
}

void WritePrintLayoutFile(TBaseFile& file, TPrintLayoutList& layouts) {
  WritePrintLayoutFile(file, ListOf(layouts));
}

TPrintLayoutFileResult ImportPrintLayoutFile(const std::string& path, int printType,
                                             std::vector<TPrintData>& layouts) {
  TFileEx file;
  if (!file.Open(path.c_str(), FILEEX_READ | FILEEX_BINARY)) {
    return TPrintLayoutFileResult::WrongTypeOrDamaged;
  }
  // Read whole, then decoded from memory: the records are read field by
  // field, which would be a system call each on the file.
  try {
    const int32_t length = file.Length();
    // Checked before the length becomes a size_t, where a negative value would turn into a huge
    // allocation.
    if (length < 0) return TPrintLayoutFileResult::WrongTypeOrDamaged;
    // An empty file still gets a one-byte buffer size. It then fails in ReadPrintLayoutFile for
    // lack of a magic and counts as damaged.
    TMemFile bytes(length > 0 ? length : 1);
    if (!bytes.IsValid()) return TPrintLayoutFileResult::WrongTypeOrDamaged;
    std::vector<char> data(static_cast<size_t>(length));
    if (length > 0) {
      file.Read(data.data(), length);
      bytes.Write(data.data(), length);
    }
    file.Close();
    // Writing left the position at the end, and ReadPrintLayoutFile starts at the current
    // position; without the rewind it would find no data.
    bytes.SeekToBegin();
    return ReadPrintLayoutFile(bytes, printType, layouts);
  } catch (...) {
    // Covers failed reads of the file and failed allocations, so callers deal with a result code
    // only.
    return TPrintLayoutFileResult::WrongTypeOrDamaged;
  }
}

TPrintLayoutFileResult ExportPrintLayoutFile(const std::string& path,
                                             const std::vector<TPrintData*>& layouts) {
  try {
    TMemFile bytes(64 * 1024);
    if (!bytes.IsValid()) return TPrintLayoutFileResult::WriteFailed;
    // Encodes everything in memory first, so an exception from a layout's Write comes before the
    // target path is touched.
    WritePrintLayoutFile(bytes, layouts);
    // Length gives the bytes actually encoded, not the 64 KB asked for at the start.
    if (!WriteFileReplacing(path, bytes.GetData(), static_cast<size_t>(bytes.Length()))) {
      return TPrintLayoutFileResult::WriteFailed;
    }
  } catch (...) {
    return TPrintLayoutFileResult::WriteFailed;
  }
  return TPrintLayoutFileResult::Ok;
}

TPrintLayoutFileResult ExportPrintLayoutFile(const std::string& path, TPrintLayoutList& layouts) {
  // The temporary pointer list lives until the inner call returns, which is as long as it is
  // needed.
  return ExportPrintLayoutFile(path, ListOf(layouts));
}
