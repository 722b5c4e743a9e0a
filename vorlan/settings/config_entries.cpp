// Entry records of the six settings kinds.
#include "vorlan/settings/config_entries.h"

#include "vorlan/BASE_SOURCE/record_io.h"
#include "vorlan/BASE_SOURCE/serialize.h"

// Converts settings entries to binary records and back. Each kind's reader starts with ReadHeader,
// which checks marker and version, then takes its own fields in the order in which AppendTo writes
// them. Nothing in a record labels a field, so a reader and its writer must change together.
// Fields are overwritten as they arrive: a refused version has already replaced Version, and a
// read that throws halfway leaves the entry partly filled. The file forms at the end wrap the
// record forms.
bool TConfigEntryHeader::ReadHeader(TRecordReader& record, int32_t highest) {
  if (record.UInt32() != kConfigEntryMarker) return false;
  Version = record.Int32();
  if (Version > highest) return false;
  HeaderVersion = record.Int32();
  // A header of a later version keeps its fields out of the record.
  if (HeaderVersion <= 2) {
    Tag = record.Int32();
    record.String(Name);
    record.String(Description);
    // A header of version 1 ends after Description; Extra then keeps the value the object had
    // before the read.
    if (HeaderVersion > 1) Extra = record.Int32();
  }
  return true;
}

// Writing upgrades an entry: one read with Version 1 and HeaderVersion 1 goes out with the kind's
// current version and header version 2. Extra is therefore written unconditionally, because a
// reader that sees 2 expects it. With both strings empty the header takes 16 + 4 + 4 + 4 = 28
// bytes.
void TConfigEntryHeader::AppendHeader(TRecordWriter& record, int32_t current) {
  Version = current;
  HeaderVersion = 2;
  record.UInt32(kConfigEntryMarker);
  record.Int32(Version);
  record.Int32(HeaderVersion);
  record.Int32(Tag);
  record.String(Name);
  record.String(Description);
  record.Int32(Extra);
}

void TExportDefinition::Assign(const void* data, int32_t size) {
  // A null pointer or a size of zero or less empties the definition instead of failing.
  if (data == nullptr || size <= 0) {
    Bytes.clear();
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  Bytes.assign(bytes, bytes + size);
}

bool TExportDefinition::ReadFrom(TBaseFile& file) {
  try {
    const int64_t size = BaseFileRemaining(file);
    if (size < 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // At the end of the file the size is 0: the read is skipped, the definition becomes empty and
    // the result is still true.
    if (size > 0) file.Read(bytes.data(), static_cast<int32_t>(size));
    Bytes = std::move(bytes);
    return true;
  } catch (...) {
    return false;
  }
}

bool TExportDefinition::WriteTo(TBaseFile& file) const {
  if (Bytes.empty()) return true;
  try {
    file.Write(Bytes.data(), GetSize());
    return true;
  } catch (...) {
    return false;
  }
}

void TExportDefinition::ReadRecord(TRecordReader& record) {
  const int32_t size = record.Int32();
  // Must come before the vector is sized: a negative size such as -1 would turn into a huge size_t
  // in the cast below.
  record.CheckCount(size, 1);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) record.Bytes(bytes.data(), size);
  Bytes = std::move(bytes);
}

void TExportDefinition::AppendRecord(TRecordWriter& record) const {
  record.Int32(GetSize());
  // An empty definition is stored as its four size bytes alone, which ReadRecord accepts.
  if (!Bytes.empty()) record.Bytes(Bytes.data(), Bytes.size());
}

bool TClipBoardData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  RecordSeparator = record.UInt8();
  FieldSeparator = record.UInt8();
  ReadStringList(Fields, record);
  return true;
}

void TClipBoardData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  record.UInt8(RecordSeparator);
  record.UInt8(FieldSeparator);
  AppendStringList(Fields, record);
}

bool TDBFieldConfigData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  ReadStringList(Fields, record);
  return true;
}

void TDBFieldConfigData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  AppendStringList(Fields, record);
}

bool TFileExpData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  Definition.ReadRecord(record);
  return true;
}

void TFileExpData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  Definition.AppendRecord(record);
}

// In a version 1 record Subject follows the header directly, and Fields keeps what the object
// held. Version 2 reads the list first, and version 3 is refused by ReadHeader.
bool TEmailData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  // Version 1 had no field list.
  if (Version > 1) ReadStringList(Fields, record);
  record.String(Subject);
  record.String(Message);
  record.String(Attachment);
  Flags = record.Int32();
  return true;
}

void TEmailData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  // Needs no version test, since AppendHeader has just set Version to 2.
  AppendStringList(Fields, record);
  record.String(Subject);
  record.String(Message);
  record.String(Attachment);
  record.Int32(Flags);
}

bool TReplaceData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  ReadStringList(Fields, record);
  record.String(ReplaceText);
  Flags = record.Int32();
  return true;
}

void TReplaceData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  AppendStringList(Fields, record);
  record.String(ReplaceText);
  record.Int32(Flags);
}

bool TCalcData::Read(TRecordReader& record) {
  if (!ReadHeader(record, kCurrentVersion)) return false;
  record.String(Script);
  Flags = record.Int32();
  return true;
}

void TCalcData::AppendTo(TRecordWriter& record) {
  AppendHeader(record, kCurrentVersion);
  record.String(Script);
  record.Int32(Flags);
}

// The file forms of each kind's reader and writer.
#define CONFIG_ENTRY_FILE_FORMS(T)          \
  bool T::Read(TBaseFile& file) {           \
    TRecordReader record(file);             \
    return Read(record);                    \
  }                                         \
  void T::Write(TBaseFile& file) {          \
    TRecordWriter record;                   \
    AppendTo(record);                       \
    record.WriteTo(file);                   \
  }
// Each use defines one kind's two file forms. The writer sees the file only after AppendTo has
// finished, so an exception while the record is built leaves the file untouched.
CONFIG_ENTRY_FILE_FORMS(TClipBoardData)
CONFIG_ENTRY_FILE_FORMS(TDBFieldConfigData)
CONFIG_ENTRY_FILE_FORMS(TFileExpData)
CONFIG_ENTRY_FILE_FORMS(TEmailData)
CONFIG_ENTRY_FILE_FORMS(TReplaceData)
CONFIG_ENTRY_FILE_FORMS(TCalcData)
#undef CONFIG_ENTRY_FILE_FORMS
