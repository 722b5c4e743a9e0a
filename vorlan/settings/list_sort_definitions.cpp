// List views and sort definitions: stored forms and the manager.
#include "vorlan/settings/list_sort_definitions.h"

#include "vorlan/settings/config_entries.h"

namespace {

// The smallest stored records: a column, and a version-1 definition with
// an empty name and no columns.
constexpr int64_t kSmallestColumn = 32;
constexpr int64_t kSmallestDefinition = 31;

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

bool ReadColumn(TListSortAndDisplayFieldInfo& column, TBaseFile& file) {
  if (static_cast<uint32_t>(GetInt32(file)) != kConfigEntryMarker) return false;
  column.Version = GetInt32(file);
  column.Extra = GetInt32(file);
  column.Alignment = GetUInt8(file);
  column.Ascending = GetUInt8(file);
  column.PunctuationAsSymbol = GetUInt8(file);
  column.ReadOnly = GetUInt8(file);
  column.Width = GetInt32(file);
  BaseFileReadString(column.FieldName, file);
  BaseFileReadString(column.Caption, file);
  GetInt32(file);
  return true;
}

void WriteColumn(TListSortAndDisplayFieldInfo& column, TBaseFile& file) {
  column.Version = 2;
  PutInt32(file, static_cast<int32_t>(kConfigEntryMarker));
  PutInt32(file, column.Version);
  PutInt32(file, column.Extra);
  PutUInt8(file, column.Alignment);
  PutUInt8(file, column.Ascending);
  PutUInt8(file, column.PunctuationAsSymbol);
  PutUInt8(file, column.ReadOnly);
  PutInt32(file, column.Width);
  BaseFileWriteString(column.FieldName, file);
  BaseFileWriteString(column.Caption, file);
  PutInt32(file, 0);
}

std::string WithoutTrailingBlanks(const char* text) {
  std::string name = text ? text : "";
  const size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  return name;
}

}  // namespace

TPropertyPage* TBaseConfigClass::CreatePage(int, TPropertySheet*, TDBManager*, const char*) {
  return nullptr;
}

bool ReadListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file) {
  if (static_cast<uint32_t>(GetInt32(file)) != kConfigEntryMarker) return false;
  def.Version = GetInt32(file);
  def.Extra = GetInt32(file);
  def.Kind = GetUInt8(file);
  def.StartEntry = GetInt32(file);
  def.SortCategories = GetUInt8(file);
  def.Recursive = GetUInt8(file);
  if (def.Version > 1) def.IgnoreCategories = GetUInt8(file);
  BaseFileReadString(def.Name, file);
  if (def.Version > 2) BaseFileReadString(def.Description, file);
  if (def.Version > 3) def.NotifyControls = GetUInt8(file);
  def.Columns.clear();
  const int32_t count = GetInt32(file);
  if (count > 0) BaseFileCheckCount(file, count, kSmallestColumn);
  for (int32_t i = 0; i < count; ++i) {
    TListSortAndDisplayFieldInfo column;
    if (!ReadColumn(column, file)) return false;
    def.Columns.push_back(std::move(column));
  }
  GetInt32(file);
  return true;
}

void WriteListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file) {
  def.Version = 4;
  PutInt32(file, static_cast<int32_t>(kConfigEntryMarker));
  PutInt32(file, def.Version);
  PutInt32(file, def.Extra);
  PutUInt8(file, def.Kind);
  PutInt32(file, def.StartEntry);
  PutUInt8(file, def.SortCategories);
  PutUInt8(file, def.Recursive);
  PutUInt8(file, def.IgnoreCategories);
  BaseFileWriteString(def.Name, file);
  BaseFileWriteString(def.Description, file);
  PutUInt8(file, def.NotifyControls);
  PutInt32(file, static_cast<int32_t>(def.Columns.size()));
  for (TListSortAndDisplayFieldInfo& column : def.Columns) WriteColumn(column, file);
  PutInt32(file, 0);
}

TListAndSortDisplayFieldInfoMananger& TListAndSortDisplayFieldInfoMananger::operator=(
    const TListAndSortDisplayFieldInfoMananger& other) {
  if (this == &other) return *this;
  std::vector<std::unique_ptr<TListAndSortDisplayFieldInfoData>> copies;
  copies.reserve(other.Entries.size());
  for (const auto& def : other.Entries) {
    copies.push_back(std::make_unique<TListAndSortDisplayFieldInfoData>(*def));
  }
  Entries = std::move(copies);
  Version = other.Version;
  CurrentName = other.CurrentName;
  return *this;
}

int TListAndSortDisplayFieldInfoMananger::CountOfKind(int kind) const {
  int count = 0;
  for (const auto& def : Entries) count += def->Kind == kind ? 1 : 0;
  return count;
}

int TListAndSortDisplayFieldInfoMananger::IndexOfKind(int n, int kind) const {
  if (n < 0) return -1;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (Entries[i]->Kind == kind && n-- == 0) return static_cast<int>(i);
  }
  return -1;
}

int TListAndSortDisplayFieldInfoMananger::FindEntry(const char* name, int kind) const {
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (Entries[i]->Kind == kind && lstrcmpiA(Entries[i]->Name.c_str(), name ? name : "") == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TListAndSortDisplayFieldInfoData* TListAndSortDisplayFieldInfoMananger::EntryAtPosition(
    int position) const {
  if (position < 0 || position >= GetEntryCount()) return nullptr;
  return Entries[static_cast<size_t>(position)].get();
}

TListAndSortDisplayFieldInfoData& TListAndSortDisplayFieldInfoMananger::AppendEntry(
    const TListAndSortDisplayFieldInfoData& def) {
  Entries.push_back(std::make_unique<TListAndSortDisplayFieldInfoData>(def));
  return *Entries.back();
}

TListAndSortDisplayFieldInfoData* TListAndSortDisplayFieldInfoMananger::DefinitionOfKind(
    int n) const {
  return EntryAtPosition(IndexOfKind(n, SelectedKind()));
}

const char* TListAndSortDisplayFieldInfoMananger::GetName(int n) const {
  const auto* def = DefinitionOfKind(n);
  return def ? def->Name.c_str() : nullptr;
}

bool TListAndSortDisplayFieldInfoMananger::SetName(int n, const char* text) {
  auto* def = DefinitionOfKind(n);
  if (!def) return false;
  def->Name = text ? text : "";
  return true;
}

const char* TListAndSortDisplayFieldInfoMananger::GetDescription(int n) const {
  const auto* def = DefinitionOfKind(n);
  return def ? def->Description.c_str() : nullptr;
}

bool TListAndSortDisplayFieldInfoMananger::SetDescription(int n, const char* text) {
  auto* def = DefinitionOfKind(n);
  if (!def) return false;
  def->Description = text ? text : "";
  return true;
}

bool TListAndSortDisplayFieldInfoMananger::Read(TBaseFile& file) {
  Entries.clear();
  const uint32_t marker = static_cast<uint32_t>(GetInt32(file));
  if (marker == kConfigSetMarker) {
    Version = GetInt32(file);
    BaseFileReadString(CurrentName, file);
  } else if (marker != kConfigEntryMarker) {
    return false;
  }
  const int32_t count = GetInt32(file);
  if (count > 0) BaseFileCheckCount(file, count, kSmallestDefinition);
  for (int32_t i = 0; i < count; ++i) {
    auto def = std::make_unique<TListAndSortDisplayFieldInfoData>();
    if (!ReadListAndSortDefinition(*def, file)) return false;
    Entries.push_back(std::move(def));
  }
  return true;
}

bool TListAndSortDisplayFieldInfoMananger::Write(TBaseFile& file) {
  Version = kConfigSetVersion;
  PutInt32(file, static_cast<int32_t>(kConfigSetMarker));
  PutInt32(file, Version);
  BaseFileWriteString(CurrentName, file);
  PutInt32(file, static_cast<int32_t>(Entries.size()));
  for (auto& def : Entries) WriteListAndSortDefinition(*def, file);
  return true;
}

int TListAndSortDisplayFieldInfoMananger::Add(const char* name) {
  const std::string stripped = WithoutTrailingBlanks(name);
  const int kind = SelectedKind();
  if (!stripped.empty() && FindEntry(stripped.c_str(), kind) == -1) {
    auto def = std::make_unique<TListAndSortDisplayFieldInfoData>();
    def->Name = stripped;
    def->Kind = static_cast<uint8_t>(kind);
    Entries.push_back(std::move(def));
  }
  return IndexOfName(stripped.c_str());
}

int TListAndSortDisplayFieldInfoMananger::Copy(int n, const char* name) {
  const auto* source = DefinitionOfKind(n);
  if (!source) return -1;
  auto def = std::make_unique<TListAndSortDisplayFieldInfoData>(*source);
  const std::string stripped = WithoutTrailingBlanks(name ? name : def->Name.c_str());
  def->Name = stripped;
  const int kind = SelectedKind();
  if (!stripped.empty() && FindEntry(stripped.c_str(), kind) == -1) {
    def->Kind = static_cast<uint8_t>(kind);
    Entries.push_back(std::move(def));
  }
  return IndexOfName(stripped.c_str());
}

bool TListAndSortDisplayFieldInfoMananger::Delete(int n) {
  const int position = IndexOfKind(n, SelectedKind());
  if (position < 0) return false;
  Entries.erase(Entries.begin() + position);
  return true;
}

const char* TListAndSortDisplayFieldInfoMananger::GetFileFilter() const {
  return Selector != 0 ? "Sortier-Einstellung (*.sort)|*.sort|"
                       : "Ansichts-Einstellung (*.view)|*.view|";
}
