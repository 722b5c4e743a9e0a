// List views and sort definitions: stored forms and the manager.
#include "vorlan/settings/list_sort_definitions.h"

#include "vorlan/BASE_SOURCE/record_io.h"
#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/view_sort_page.h"

namespace {

// The smallest stored records: a column, and a version-1 definition with
// an empty name and no columns.
constexpr int64_t kSmallestColumn = 32;
// Sum of the fixed fields: marker, version, Extra, StartEntry, column count and closing int32 take
// 6 * 4 = 24 bytes, Kind and two flags 3, and the empty name 4 for its length, together 31. A
// column comes to 32 the same way: 6 * 4, four single bytes and two empty strings. A change to the
// stored form must keep these as lower bounds.
constexpr int64_t kSmallestDefinition = 31;

// Reads in exactly the order in which AppendColumn writes. The version is kept but selects nothing
// here: the layout is the same for each value.
bool ReadColumn(TListSortAndDisplayFieldInfo& column, TRecordReader& record) {
  if (record.UInt32() != kConfigEntryMarker) return false;
  column.Version = record.Int32();
  column.Extra = record.Int32();
  column.Alignment = record.UInt8();
  column.Ascending = record.UInt8();
  column.PunctuationAsSymbol = record.UInt8();
  column.ReadOnly = record.UInt8();
  column.Width = record.Int32();
  record.String(column.FieldName);
  record.String(column.Caption);
  // The closing int32 is read and dropped; otherwise the next column's marker check would see
  // these four bytes and fail.
  record.Int32();
  return true;
}

void AppendColumn(TListSortAndDisplayFieldInfo& column, TRecordWriter& record) {
  // Sets the version in the caller's column too, which is why the parameter isn't const.
  column.Version = 2;
  record.UInt32(kConfigEntryMarker);
  record.Int32(column.Version);
  record.Int32(column.Extra);
  record.UInt8(column.Alignment);
  record.UInt8(column.Ascending);
  record.UInt8(column.PunctuationAsSymbol);
  record.UInt8(column.ReadOnly);
  record.Int32(column.Width);
  record.String(column.FieldName);
  record.String(column.Caption);
  record.Int32(0);
}

std::string WithoutTrailingBlanks(const char* text) {
  std::string name = text ? text : "";
  // For "Plan  " end is 3 and the erase starts at 4, leaving "Plan"; a name of blanks alone gives
  // npos and is erased from 0. Tabs and leading blanks stay.
  const size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  return name;
}

}  // namespace

TPropertyPage* TBaseConfigClass::CreatePage(int, TPropertySheet*, TDBManager*, const char*) {
  return nullptr;
}

TPropertyPage* TListAndSortDisplayFieldInfoMananger::CreatePage(int k, TPropertySheet* sheet,
                                                                TDBManager* database,
                                                                const char* entryName) {
  // Selector must be set before the call, as it decides which of its two modes the page gets.
  if (k != 0) return nullptr;
  return new TListSortAndDisplayDialog(sheet, database, entryName, Selector == 0);
}

bool ReadListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TRecordReader& record) {
  if (record.UInt32() != kConfigEntryMarker) return false;
  def.Version = record.Int32();
  def.Extra = record.Int32();
  def.Kind = record.UInt8();
  def.StartEntry = record.Int32();
  def.SortCategories = record.UInt8();
  def.Recursive = record.UInt8();
  // Fields that came with later versions are read only when the record has them. A version 2
  // record has IgnoreCategories but neither Description nor NotifyControls, so def keeps the
  // values it had for those two.
  if (def.Version > 1) def.IgnoreCategories = record.UInt8();
  record.String(def.Name);
  if (def.Version > 2) record.String(def.Description);
  if (def.Version > 3) def.NotifyControls = record.UInt8();
  def.Columns.clear();
  const int32_t count = record.Int32();
  // The count is checked against the smallest column size before the loop relies on it. A count of
  // zero or less skips both and leaves the definition without columns.
  if (count > 0) record.CheckCount(count, kSmallestColumn);
  for (int32_t i = 0; i < count; ++i) {
    TListSortAndDisplayFieldInfo column;
    if (!ReadColumn(column, record)) return false;
    def.Columns.push_back(std::move(column));
  }
  record.Int32();
  return true;
}

void AppendListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TRecordWriter& record) {
  // The fields below are written without version tests, so the number must be raised first: a
  // definition read as version 1 and written under that number would be misread at the next load.
  def.Version = 4;
  record.UInt32(kConfigEntryMarker);
  record.Int32(def.Version);
  record.Int32(def.Extra);
  record.UInt8(def.Kind);
  record.Int32(def.StartEntry);
  record.UInt8(def.SortCategories);
  record.UInt8(def.Recursive);
  record.UInt8(def.IgnoreCategories);
  record.String(def.Name);
  record.String(def.Description);
  record.UInt8(def.NotifyControls);
  record.Int32(static_cast<int32_t>(def.Columns.size()));
  for (TListSortAndDisplayFieldInfo& column : def.Columns) AppendColumn(column, record);
  record.Int32(0);
}

bool ReadListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file) {
  TRecordReader record(file);
  return ReadListAndSortDefinition(def, record);
}

void WriteListAndSortDefinition(TListAndSortDisplayFieldInfoData& def, TBaseFile& file) {
  TRecordWriter record;
  // The record is assembled in memory and goes to the file in one step at the end.
  AppendListAndSortDefinition(def, record);
  record.WriteTo(file);
}

TListAndSortDisplayFieldInfoMananger& TListAndSortDisplayFieldInfoMananger::operator=(
    const TListAndSortDisplayFieldInfoMananger& other) {
  if (this == &other) return *this;
  // The copies are built aside, so a failed allocation leaves this manager as it was. The move
  // then destroys the old definitions, and pointers to them become invalid.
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
    // n counts down only at entries of the right kind, because && skips the decrement for the
    // others. With kinds 1, 0, 1 and n = 1, kind = 1: position 0 lowers n to 0, position 1 is
    // passed over, position 2 is returned.
    if (Entries[i]->Kind == kind && n-- == 0) return static_cast<int>(i);
  }
  return -1;
}

// The result counts all definitions, so it fits EntryAtPosition but not GetName, whose n counts
// within the selected kind.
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
  // Also takes the -1 of IndexOfKind, which lets DefinitionOfKind chain the two calls without a
  // test.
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

// The pointer leads into the stored string and holds until the definition is renamed, replaced or
// deleted.
const char* TListAndSortDisplayFieldInfoMananger::GetName(int n) const {
  const auto* def = DefinitionOfKind(n);
  return def ? def->Name.c_str() : nullptr;
}

bool TListAndSortDisplayFieldInfoMananger::SetName(int n, const char* text) {
  auto* def = DefinitionOfKind(n);
  if (!def) return false;
  // Stores the text as given: blanks are stripped and names compared only in Add and Copy, so a
  // caller has to do both beforehand.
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
  // The old definitions go before the first read, so a failed read doesn't bring them back; those
  // read up to the failure stay in the list.
  Entries.clear();
  TRecordReader record(file);
  const uint32_t marker = record.UInt32();
  // In the older form the entry marker is followed by the count at once, so Version and
  // CurrentName keep their previous values.
  if (marker == kConfigSetMarker) {
    Version = record.Int32();
    record.String(CurrentName);
  } else if (marker != kConfigEntryMarker) {
    return false;
  }
  const int32_t count = record.Int32();
  if (count > 0) record.CheckCount(count, kSmallestDefinition);
  for (int32_t i = 0; i < count; ++i) {
    auto def = std::make_unique<TListAndSortDisplayFieldInfoData>();
    if (!ReadListAndSortDefinition(*def, record)) return false;
    Entries.push_back(std::move(def));
  }
  return true;
}

bool TListAndSortDisplayFieldInfoMananger::Write(TBaseFile& file) {
  Version = kConfigSetVersion;
  TRecordWriter record;
  record.UInt32(kConfigSetMarker);
  record.Int32(Version);
  record.String(CurrentName);
  // Counts and writes both kinds, whatever Selector says; a count of the selected kind would not
  // match the records that follow.
  record.Int32(static_cast<int32_t>(Entries.size()));
  for (auto& def : Entries) AppendListAndSortDefinition(*def, record);
  record.WriteTo(file);
  return true;
}

int TListAndSortDisplayFieldInfoMananger::Add(const char* name) {
  const std::string stripped = WithoutTrailingBlanks(name);
  const int kind = SelectedKind();
  // Only the selected kind is searched: "PLAN" among the sort definitions blocks "Plan" there, but
  // a list view may still take it.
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
  // Clones the whole definition with its columns; it joins the list only if its name passes the
  // same test as in Add.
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
  // n has to be translated first: with kinds 0, 1, 0 and Selector 0, n = 1 means position 2. The
  // erase moves only the pointers, so the other definitions keep their addresses.
  const int position = IndexOfKind(n, SelectedKind());
  if (position < 0) return false;
  Entries.erase(Entries.begin() + position);
  return true;
}

const char* TListAndSortDisplayFieldInfoMananger::GetFileFilter() const {
  return Selector != 0 ? "Sortier-Einstellung (*.sort)|*.sort|"
                       : "Ansichts-Einstellung (*.view)|*.view|";
}
