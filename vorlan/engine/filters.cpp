// Stored form of filter rows, filters and the database's filter list.
#include "vorlan/engine/filters.h"

#include <memory>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/stored_form.h"

using namespace dbengine;

void TDBFilterParts::Read(TBaseFile& file) {
  Version = ReadUInt8(file);
  Connective = ReadInt16(file);
  Condition = ReadInt16(file);
  WholeWord = ReadUInt8(file);
  CaseSensitive = ReadUInt8(file);
  SpareOption = ReadUInt8(file);
  if (Version > 1) BeginsWith = ReadUInt8(file);
  if (Version > 2) Wildcard = ReadUInt8(file);
  OpenBracket = ReadString(file);
  CloseBracket = ReadString(file);
  FieldName = ReadString(file);
  Value = ReadString(file);
}

void TDBFilterParts::Write(TBaseFile& file) {
  Version = 3;
  WriteUInt8(file, Version);
  WriteInt16(file, Connective);
  WriteInt16(file, Condition);
  WriteUInt8(file, WholeWord);
  WriteUInt8(file, CaseSensitive);
  WriteUInt8(file, SpareOption);
  WriteUInt8(file, BeginsWith);
  WriteUInt8(file, Wildcard);
  WriteString(file, OpenBracket);
  WriteString(file, CloseBracket);
  WriteString(file, FieldName);
  WriteString(file, Value);
}

void TDBFilterPartsItem::Read(TBaseFile& file) {
  Rows.clear();
  Version = ReadUInt8(file);
  Name = ReadString(file);
  const uint32_t count = ReadUInt32(file);
  for (uint32_t i = 0; i < count; ++i) {
    TDBFilterParts row;
    row.Read(file);
    Rows.push_back(std::move(row));
  }
}

void TDBFilterPartsItem::Write(TBaseFile& file) {
  Version = 1;
  WriteUInt8(file, Version);
  WriteString(file, Name);
  WriteUInt32(file, static_cast<uint32_t>(Rows.size()));
  for (TDBFilterParts& row : Rows) row.Write(file);
}

void TDBManager::ReadFilters(TBaseFile& file) {
  filters.clear();
  filterListVersion = ReadUInt8(file);
  defaultFilter = ReadString(file);
  const uint32_t count = ReadUInt32(file);
  for (uint32_t i = 0; i < count; ++i) {
    auto filter = std::make_unique<TDBFilterPartsItem>();
    filter->Read(file);
    filters.push_back(std::move(filter));
  }
}

void TDBManager::WriteFilters(TBaseFile& file) {
  filterListVersion = 1;
  WriteUInt8(file, filterListVersion);
  WriteString(file, defaultFilter);
  WriteUInt32(file, static_cast<uint32_t>(filters.size()));
  for (auto& filter : filters) filter->Write(file);
}
