// Entry records of the six settings kinds.
#include "vorlan/settings/config_entries.h"

#include "vorlan/BASE_SOURCE/serialize.h"

namespace {

int32_t GetInt32(TBaseFile& file) {
  uint8_t bytes[4];
  file.Read(bytes, 4);
  return static_cast<int32_t>(GetLE32(bytes));
}
void PutInt32(TBaseFile& file, int32_t value) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(value));
  file.Write(bytes, 4);
}
uint8_t GetUInt8(TBaseFile& file) {
  uint8_t value;
  file.Read(&value, 1);
  return value;
}
void PutUInt8(TBaseFile& file, uint8_t value) { file.Write(&value, 1); }

}  // namespace

bool TConfigEntryHeader::ReadHeader(TBaseFile& file, int32_t highest) {
  if (static_cast<uint32_t>(GetInt32(file)) != kConfigEntryMarker) return false;
  Version = GetInt32(file);
  if (Version > highest) return false;
  HeaderVersion = GetInt32(file);
  // A header of a later version keeps its fields out of the record.
  if (HeaderVersion <= 2) {
    Tag = GetInt32(file);
    BaseFileReadString(Name, file);
    BaseFileReadString(Description, file);
    if (HeaderVersion > 1) Extra = GetInt32(file);
  }
  return true;
}

void TConfigEntryHeader::WriteHeader(TBaseFile& file, int32_t current) {
  Version = current;
  HeaderVersion = 2;
  PutInt32(file, static_cast<int32_t>(kConfigEntryMarker));
  PutInt32(file, Version);
  PutInt32(file, HeaderVersion);
  PutInt32(file, Tag);
  BaseFileWriteString(Name, file);
  BaseFileWriteString(Description, file);
  PutInt32(file, Extra);
}

void TExportDefinition::Assign(const void* data, int32_t size) {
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

void TExportDefinition::ReadRecord(TBaseFile& file) {
  const int32_t size = GetInt32(file);
  BaseFileCheckCount(file, size, 1);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) file.Read(bytes.data(), size);
  Bytes = std::move(bytes);
}

void TExportDefinition::WriteRecord(TBaseFile& file) const {
  PutInt32(file, GetSize());
  if (!Bytes.empty()) file.Write(Bytes.data(), GetSize());
}

bool TClipBoardData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  RecordSeparator = GetUInt8(file);
  FieldSeparator = GetUInt8(file);
  BaseFileReadStringList(Fields, file);
  return true;
}

void TClipBoardData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  PutUInt8(file, RecordSeparator);
  PutUInt8(file, FieldSeparator);
  BaseFileWriteStringList(Fields, file);
}

bool TDBFieldConfigData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  BaseFileReadStringList(Fields, file);
  return true;
}

void TDBFieldConfigData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  BaseFileWriteStringList(Fields, file);
}

bool TFileExpData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  Definition.ReadRecord(file);
  return true;
}

void TFileExpData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  Definition.WriteRecord(file);
}

bool TEmailData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  // Version 1 had no field list.
  if (Version > 1) BaseFileReadStringList(Fields, file);
  BaseFileReadString(Subject, file);
  BaseFileReadString(Message, file);
  BaseFileReadString(Attachment, file);
  Flags = GetInt32(file);
  return true;
}

void TEmailData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  BaseFileWriteStringList(Fields, file);
  BaseFileWriteString(Subject, file);
  BaseFileWriteString(Message, file);
  BaseFileWriteString(Attachment, file);
  PutInt32(file, Flags);
}

bool TReplaceData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  BaseFileReadStringList(Fields, file);
  BaseFileReadString(ReplaceText, file);
  Flags = GetInt32(file);
  return true;
}

void TReplaceData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  BaseFileWriteStringList(Fields, file);
  BaseFileWriteString(ReplaceText, file);
  PutInt32(file, Flags);
}

bool TCalcData::Read(TBaseFile& file) {
  if (!ReadHeader(file, kCurrentVersion)) return false;
  BaseFileReadString(Script, file);
  Flags = GetInt32(file);
  return true;
}

void TCalcData::Write(TBaseFile& file) {
  WriteHeader(file, kCurrentVersion);
  BaseFileWriteString(Script, file);
  PutInt32(file, Flags);
}
