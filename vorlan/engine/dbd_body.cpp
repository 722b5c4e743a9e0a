// The body of a .dbd file: id counters, fields, embedded settings, filters,
// categories, data records and tree entries, then the end marker. Readers
// check every id and marker; counts only bound loops, they never size an
// allocation, so a damaged count ends in a short read.
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"
#include "vorlan/engine/stored_form.h"

using namespace dbengine;

namespace {

constexpr uint32_t kRecordMarker = 0x0427EEF3;
// Lowest file version that holds each of the six settings sets.
constexpr int kSettingsSetVersion[6] = {6, 7, 8, 9, 10, 14};

void WriteTime(TBaseFile& file, const SYSTEMTIME& time) {
  uint8_t bytes[16];
  const WORD parts[8] = {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                         time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(parts[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(parts[i] >> 8);
  }
  file.Write(bytes, 16);
}

SYSTEMTIME ReadTime(TBaseFile& file) {
  uint8_t bytes[16];
  file.Read(bytes, 16);
  WORD parts[8];
  for (int i = 0; i < 8; ++i) parts[i] = static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  SYSTEMTIME time{};
  time.wYear = parts[0];
  time.wMonth = parts[1];
  time.wDayOfWeek = parts[2];
  time.wDay = parts[3];
  time.wHour = parts[4];
  time.wMinute = parts[5];
  time.wSecond = parts[6];
  time.wMilliseconds = parts[7];
  return time;
}

// Writes a uint32 0 to be patched; returns its position.
int32_t BeginCount(TBaseFile& file) {
  const int32_t position = file.Position();
  WriteUInt32(file, 0);
  return position;
}

// Back to the count and on to where the writing stopped (not the stream's
// end, which an older, longer content may still hold).
void PatchCount(TBaseFile& file, int32_t position, uint32_t count) {
  const int32_t end = file.Position();
  file.Seek(position);
  WriteUInt32(file, count);
  file.Seek(end);
}

void WriteCategory(TBaseFile& file, const TDBCategoryInfo& category) {
  WriteUInt32(file, kStoredMarker);
  WriteInt32(file, category.categoryId);
  WriteInt32(file, category.parentCategoryId);
  WriteUInt32(file, category.reserved);
  WriteUInt8(file, category.expanded);
  WriteString(file, category.displayText);
  WriteString(file, category.name);
}

bool ReadCategory(TBaseFile& file, TDBCategoryInfo& category) {
  if (ReadUInt32(file) != kStoredMarker) return false;
  category.categoryId = ReadInt32(file);
  category.parentCategoryId = ReadInt32(file);
  category.reserved = ReadUInt32(file);
  category.expanded = ReadUInt8(file);
  category.displayText = ReadString(file);
  category.name = ReadString(file);
  return true;
}

void WriteValues(TBaseFile& file, const std::vector<std::string>& values) {
  WriteUInt32(file, static_cast<uint32_t>(values.size()));
  for (const std::string& value : values) WriteString(file, value);
}

void ReadValues(TBaseFile& file, std::vector<std::string>& values) {
  const uint32_t count = ReadUInt32(file);
  values.clear();
  // Room for every value at once, as many as the bytes left can hold (each
  // takes at least its 4-byte length).
  const int64_t left = int64_t{file.Length()} - file.Position();
  if (left > 0) values.reserve(static_cast<size_t>(std::min<int64_t>(count, left / 4)));
  for (uint32_t i = 0; i < count; ++i) values.push_back(ReadString(file));
}

// The current record form, after its marker: the record version, the
// length (this field to the record's end), then the record.
void WriteRecord(TBaseFile& file, TDBRecordData& record) {
  WriteUInt32(file, kRecordMarker);
  record.recordVersion = 2;
  WriteUInt8(file, record.recordVersion);
  const int32_t lengthPosition = file.Position();
  WriteUInt32(file, 0);
  WriteInt32(file, record.recordId);
  WriteUInt32(file, record.reserved);
  WriteTime(file, record.modifiedTime);
  WriteTime(file, record.createdTime);
  WriteUInt8(file, record.changed);
  WriteString(file, record.identifier);
  WriteString(file, record.title);
  WriteValues(file, record.values);
  const int32_t end = file.Position();
  record.storedLength = static_cast<uint32_t>(end - lengthPosition);
  file.Seek(lengthPosition);
  WriteUInt32(file, record.storedLength);
  file.Seek(end);
}

// A record in either form; false for an unknown marker. Old-form records
// get a fresh identifier and record version 0.
bool ReadRecord(TBaseFile& file, TDBRecordData& record) {
  const uint32_t marker = ReadUInt32(file);
  if (marker == kRecordMarker) {
    record.recordVersion = ReadUInt8(file);
    record.storedLength = ReadUInt32(file);
    record.recordId = ReadInt32(file);
    record.reserved = ReadUInt32(file);
    record.modifiedTime = ReadTime(file);
    record.createdTime = ReadTime(file);
    record.changed = ReadUInt8(file);
    record.identifier = ReadString(file);
    record.title = ReadString(file);
    ReadValues(file, record.values);
    return true;
  }
  if (marker != kStoredMarker) return false;
  ReadUInt32(file);
  record.recordId = ReadInt32(file);
  record.reserved = ReadUInt32(file);
  record.modifiedTime = ReadTime(file);
  record.createdTime = ReadTime(file);
  ReadUInt32(file);
  ReadUInt32(file);
  record.changed = ReadUInt8(file);
  record.title = ReadString(file);
  ReadValues(file, record.values);
  record.identifier = MakeGuidText();
  record.recordVersion = 0;
  return true;
}

void WriteEntry(TBaseFile& file, const TDBCategoryData& entry) {
  WriteUInt32(file, kStoredMarker);
  WriteInt32(file, entry.entryId);
  WriteInt32(file, entry.categoryId);
  WriteInt32(file, entry.recordId);
  WriteUInt8(file, entry.isCategory);
  WriteInt32(file, entry.childPosition);
  WriteUInt16(file, 3);
  for (int32_t value : entry.userValues) WriteInt32(file, value);
}

bool ReadEntry(TBaseFile& file, TDBCategoryData& entry) {
  if (ReadUInt32(file) != kStoredMarker) return false;
  entry.entryId = ReadInt32(file);
  entry.categoryId = ReadInt32(file);
  entry.recordId = ReadInt32(file);
  entry.isCategory = ReadUInt8(file);
  entry.childPosition = ReadInt32(file);
  ReadUInt16(file);
  for (int32_t& value : entry.userValues) value = ReadInt32(file);
  return true;
}

// The counter after a load: raised above the largest id in use, at most
// INT32_MAX. A counter of 0 (files converted from version 1 carry them) is
// kept: new items skip the ids in use anyway.
int32_t RaisedCounter(int32_t counter, int64_t largestId) {
  if (counter == 0 || largestId < 0 || counter > largestId) return counter;
  return static_cast<int32_t>(std::min<int64_t>(largestId + 1, INT32_MAX));
}

}  // namespace

bool TDBManager::WriteBody(TBaseFile& stream) {
  try {
    if (fields_.size() > 0xFFFF) return false;
    WriteInt32(stream, nextCategoryId);
    WriteInt32(stream, nextRecordId);
    WriteInt32(stream, nextEntryId);
    WriteUInt16(stream, static_cast<uint16_t>(fields_.size()));
    for (const auto& field : fields_) field->Write(stream);
    TDBEmbeddedSettings& settings = Settings();
    settings.WriteListAndSort(stream);
    WriteString(stream, defaultPrintLayout);
    PrintLayouts().WriteLayouts(stream);
    WriteFilters(stream);
    for (int set = 0; set < 6; ++set) settings.WriteSettingsSet(set, stream);

    int32_t position = BeginCount(stream);
    uint32_t count = 0;
    for (const TDBCategoryInfo* category : categories_.GetAll()) {
      if (!HasValidMarker(category)) continue;
      WriteCategory(stream, *category);
      ++count;
    }
    PatchCount(stream, position, count);

    position = BeginCount(stream);
    count = 0;
    for (TDBRecordData* record : records_.GetAll()) {
      if (!HasValidMarker(record) || record->temporary != 0) continue;
      WriteRecord(stream, *record);
      ++count;
    }
    PatchCount(stream, position, count);

    position = BeginCount(stream);
    count = 0;
    for (const TDBCategoryData* entry : entries_.GetAll()) {
      if (!HasValidMarker(entry) || entry->temporary != 0) continue;
      WriteEntry(stream, *entry);
      ++count;
    }
    PatchCount(stream, position, count);

    WriteUInt32(stream, kStoredMarker);
    return true;
  } catch (...) {
    return false;
  }
}

bool TDBManager::ReadBody(TBaseFile& file) {
  const int32_t counters[3] = {nextCategoryId, nextRecordId, nextEntryId};
  int32_t stored[3] = {counters[0], counters[1], counters[2]};
  if (version > 1) {
    for (int32_t& counter : stored) {
      counter = ReadInt32(file);
      if (counter < 0) return false;
    }
  }

  // Fields, then their value positions made unique: a position outside
  // 0..count-1 or taken by an earlier field gets the lowest free one.
  const uint16_t fieldCount = ReadUInt16(file);
  std::vector<uint8_t> taken(fieldCount, 0);
  std::vector<TDBFieldInfo*> misplaced;
  for (uint16_t i = 0; i < fieldCount; ++i) {
    auto field = std::make_unique<TDBFieldInfo>();
    if (!field->Read(file)) return false;
    const int position = field->valuePosition;
    if (position >= 0 && position < fieldCount && taken[static_cast<size_t>(position)] == 0) {
      taken[static_cast<size_t>(position)] = 1;
    } else {
      misplaced.push_back(field.get());
    }
    fields_.push_back(std::move(field));
  }
  size_t nextFree = 0;
  for (TDBFieldInfo* field : misplaced) {
    while (nextFree < taken.size() && taken[nextFree] != 0) ++nextFree;
    if (nextFree == taken.size()) break;  // cannot happen: one slot per field
    taken[nextFree] = 1;
    field->valuePosition = static_cast<int16_t>(nextFree);
  }

  TDBEmbeddedSettings& settings = Settings();
  if (!settings.ReadListAndSort(file)) return false;
  if (version > 3) defaultPrintLayout = ReadString(file);
  if (version > 2 && !PrintLayouts().ReadLayouts(file)) return false;
  if (version > 4) ReadFilters(file);
  for (int set = 0; set < 6; ++set) {
    if (version >= kSettingsSetVersion[set] && !settings.ReadSettingsSet(set, file)) return false;
  }

  // Items are listed in the order of the index (buckets, newest first in
  // each) and stored so. Registering them in reverse order of the file
  // gives the same listing again, so a saved file reads and writes back
  // unchanged. The checks below walk the categories in listing order.
  std::vector<std::unique_ptr<TDBCategoryInfo>> readCategories;
  const uint32_t categoryCount = ReadUInt32(file);
  for (uint32_t i = 0; i < categoryCount; ++i) {
    auto category = std::make_unique<TDBCategoryInfo>();
    if (!ReadCategory(file, *category)) return false;
    readCategories.push_back(std::move(category));
  }
  int64_t largestCategory = -1;
  for (size_t i = readCategories.size(); i-- > 0;) {
    const int32_t id = readCategories[i]->categoryId;
    if (!RegisterCategory(readCategories[i])) return false;  // negative or repeated id
    largestCategory = std::max<int64_t>(largestCategory, id);
  }
  readCategories.clear();
  std::vector<TDBCategoryInfo*> categoryOrder = categories_.GetAll();

  std::vector<std::unique_ptr<TDBRecordData>> readRecords;
  const uint32_t recordCount = ReadUInt32(file);
  for (uint32_t i = 0; i < recordCount; ++i) {
    auto record = std::make_unique<TDBRecordData>(TUnstampedRecord{});
    if (!ReadRecord(file, *record)) return false;
    readRecords.push_back(std::move(record));
  }
  int64_t largestRecord = -1;
  records_.ExpectCount(static_cast<int>(readRecords.size()));
  for (size_t i = readRecords.size(); i-- > 0;) {
    const int32_t id = readRecords[i]->recordId;
    if (id < 0 || records_.Find(id) != nullptr) return false;
    if (RegisterRecord(readRecords[i]) == nullptr) return false;
    largestRecord = std::max<int64_t>(largestRecord, id);
  }
  readRecords.clear();

  std::vector<std::unique_ptr<TDBCategoryData>> readEntries;
  const uint32_t entryCount = ReadUInt32(file);
  for (uint32_t i = 0; i < entryCount; ++i) {
    auto entry = std::make_unique<TDBCategoryData>();
    if (!ReadEntry(file, *entry)) return false;
    readEntries.push_back(std::move(entry));
  }
  // The views take the entries in the order of the file.
  std::vector<TDBCategoryData*> loaded(readEntries.size());
  int64_t largestEntry = -1;
  entries_.ExpectCount(static_cast<int>(readEntries.size()));
  for (size_t i = readEntries.size(); i-- > 0;) {
    TDBCategoryData* read = readEntries[i].get();
    if (!RegisterEntry(readEntries[i])) return false;  // negative or repeated id
    largestEntry = std::max<int64_t>(largestEntry, read->entryId);
    loaded[i] = read;
  }
  readEntries.clear();

  // Parents that name no category make a category top-level; so does a
  // parent chain that returns to the category itself (of a cycle, the
  // member listed first is cut).
  std::unordered_map<int32_t, size_t> orderOf;
  orderOf.reserve(categoryOrder.size());
  for (size_t i = 0; i < categoryOrder.size(); ++i) orderOf[categoryOrder[i]->categoryId] = i;
  for (TDBCategoryInfo* category : categoryOrder) {
    if (category->parentCategoryId != -1 && orderOf.count(category->parentCategoryId) == 0)
      category->parentCategoryId = -1;
  }
  enum : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<uint8_t> state(categoryOrder.size(), kUnseen);
  std::vector<size_t> path;
  for (size_t start = 0; start < categoryOrder.size(); ++start) {
    if (state[start] != kUnseen) continue;
    path.clear();
    size_t at = start;
    for (;;) {
      state[at] = kOnPath;
      path.push_back(at);
      const int32_t parent = categoryOrder[at]->parentCategoryId;
      if (parent == -1) break;
      const size_t next = orderOf[parent];
      if (state[next] == kDone) break;
      if (state[next] == kOnPath) {
        // The cycle is path[from..]; cut it at its first member read.
        size_t from = path.size() - 1;
        while (path[from] != next) --from;
        size_t first = next;
        for (size_t k = from; k < path.size(); ++k) first = std::min(first, path[k]);
        categoryOrder[first]->parentCategoryId = -1;
        break;
      }
      at = next;
    }
    for (size_t k : path) state[k] = kDone;
  }

  if (ReadUInt32(file) != kStoredMarker) return false;

  if (version > 1) {
    nextCategoryId = RaisedCounter(stored[0], largestCategory);
    nextRecordId = RaisedCounter(stored[1], largestRecord);
    nextEntryId = RaisedCounter(stored[2], largestEntry);
  } else {
    nextCategoryId = counters[0];
    nextRecordId = counters[1];
    nextEntryId = counters[2];
  }

  TDBViewSet& views = Views();
  views.SetRootsExpanded(mainViewExpanded != 0);
  views.InsertLoadedEntries(loaded);
  views.Refresh();

  for (TDBCategoryInfo* category : categoryOrder) {
    if (!views.HasMainViewNode(category->categoryId)) DeleteCategoryInfo(category->categoryId);
  }

  if (GetEntry(cursor) == nullptr || (cursor == kEntryRoot && !HasCategories()))
    cursor = views.FirstRootChild();
  return true;
}
