// Stored form of filter rows, filters and the database's filter list.
#include "vorlan/engine/filters.h"

#include <memory>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/stream.h"

void TDBFilterParts::Read(dbengine::TDBStream& stream) {
  Version = stream.ReadUInt8();
  Connective = stream.ReadInt16();
  Condition = stream.ReadInt16();
  WholeWord = stream.ReadUInt8();
  CaseSensitive = stream.ReadUInt8();
  SpareOption = stream.ReadUInt8();
  if (Version > 1) BeginsWith = stream.ReadUInt8();
  if (Version > 2) Wildcard = stream.ReadUInt8();
  OpenBracket = stream.ReadString();
  CloseBracket = stream.ReadString();
  FieldName = stream.ReadString();
  Value = stream.ReadString();
}

void TDBFilterParts::Write(dbengine::TDBStream& stream) {
  Version = 3;
  stream.WriteUInt8(Version);
  stream.WriteInt16(Connective);
  stream.WriteInt16(Condition);
  stream.WriteUInt8(WholeWord);
  stream.WriteUInt8(CaseSensitive);
  stream.WriteUInt8(SpareOption);
  stream.WriteUInt8(BeginsWith);
  stream.WriteUInt8(Wildcard);
  stream.WriteString(OpenBracket);
  stream.WriteString(CloseBracket);
  stream.WriteString(FieldName);
  stream.WriteString(Value);
}

void TDBFilterPartsItem::Read(dbengine::TDBStream& stream) {
  Rows.clear();
  Version = stream.ReadUInt8();
  Name = stream.ReadString();
  const uint32_t count = stream.ReadUInt32();
  for (uint32_t i = 0; i < count; ++i) {
    TDBFilterParts row;
    row.Read(stream);
    Rows.push_back(std::move(row));
  }
}

void TDBFilterPartsItem::Write(dbengine::TDBStream& stream) {
  Version = 1;
  stream.WriteUInt8(Version);
  stream.WriteString(Name);
  stream.WriteUInt32(static_cast<uint32_t>(Rows.size()));
  for (TDBFilterParts& row : Rows) row.Write(stream);
}

void TDBManager::ReadFilters(dbengine::TDBStream& stream) {
  filters.clear();
  filterListVersion = stream.ReadUInt8();
  defaultFilter = stream.ReadString();
  const uint32_t count = stream.ReadUInt32();
  for (uint32_t i = 0; i < count; ++i) {
    auto filter = std::make_unique<TDBFilterPartsItem>();
    filter->Read(stream);
    filters.push_back(std::move(filter));
  }
}

void TDBManager::WriteFilters(dbengine::TDBStream& stream) {
  filterListVersion = 1;
  stream.WriteUInt8(filterListVersion);
  stream.WriteString(defaultFilter);
  stream.WriteUInt32(static_cast<uint32_t>(filters.size()));
  for (auto& filter : filters) filter->Write(stream);
}
