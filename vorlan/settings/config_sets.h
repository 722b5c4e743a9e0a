// Settings-set containers: TBaseConfigClass, the interface through which
// the settings pages and the option functions reach a database's named
// settings sets, and TBaseConfigClassContainer<T>, its implementation for
// one entry kind. Stored form, the ConfigSetStream (little-endian):
//   int32 marker 0x0427EEF3, int32 container version (1), CurrentName
//   (int32 length + bytes), int32 count, count entry records.
// Every index the interface takes or returns counts only the visible
// entries: those whose Tag is -1 or equals Selector. Entries stay at their
// address until deleted or the container is read or assigned. Not
// thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/BASE_SOURCE/record_io.h"

class TDBManager;
class TPropertyPage;
class TPropertySheet;
struct TClipBoardData;
struct TDBFieldConfigData;
struct TFileExpData;
struct TEmailData;
struct TReplaceData;
struct TCalcData;

// The k-th settings page of an entry of each kind, bound to the entry's
// fields (the settings pages); null when the kind has no page k.
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TClipBoardData& entry);
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TDBFieldConfigData& entry);
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TFileExpData& entry);
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TEmailData& entry);
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TReplaceData& entry);
TPropertyPage* CreateEntryPage(int k, TPropertySheet* sheet, TDBManager* database, TCalcData& entry);

constexpr uint32_t kConfigSetMarker = 0x0427EEF3;
constexpr int32_t kConfigSetVersion = 1;

class TBaseConfigClass {
 public:
  virtual ~TBaseConfigClass() = default;

  int32_t Selector = 0;
  int32_t Version = kConfigSetVersion;
  std::string CurrentName;

  // 1. The number of visible entries.
  virtual int GetCount() const = 0;
  // 2. The n-th visible entry's Name; null when n is out of range. Valid
  // until the entry changes.
  virtual const char* GetName(int n) const = 0;
  // 3. Replaces the Name as given; false when n is out of range.
  virtual bool SetName(int n, const char* text) = 0;
  // 4. / 5. The same for the Description.
  virtual const char* GetDescription(int n) const = 0;
  virtual bool SetDescription(int n, const char* text) = 0;
  // 6. Replaces the whole container by a stream; false when the stream or
  // an entry record is refused (the entries read before stay). Short reads
  // throw the file's exception; the entry being read is dropped.
  virtual bool Read(TBaseFile& file) = 0;
  // 7. Writes the whole container; true. Short writes throw.
  virtual bool Write(TBaseFile& file) = 0;
  // 8. Appends a new entry of that name; its visible index, or -1 when the
  // name is refused.
  virtual int Add(const char* name) = 0;
  // 9. Appends a copy of the n-th visible entry, renamed when name is
  // given; a visible index, -1 when n is out of range.
  virtual int Copy(int n, const char* name) = 0;
  // 10. Destroys the n-th visible entry; false when out of range.
  virtual bool Delete(int n) = 0;
  // 11. The k-th settings page for the named entry (the first visible
  // entry of that name); null when there is none or no page k.
  virtual TPropertyPage* CreatePage(int k, TPropertySheet* sheet, TDBManager* database,
                                    const char* entryName);
  // 12. / 13. CurrentName; never checked against the entries.
  virtual const char* GetCurrentName() const { return CurrentName.c_str(); }
  virtual void SetCurrentName(const char* text) { CurrentName = text ? text : ""; }
  // 14. The file-dialog filter of the kind's settings files.
  virtual const char* GetFileFilter() const = 0;

  // The visible index of the first visible entry whose name equals text
  // ignoring case (lstrcmpiA); -1 when none.
  int IndexOfName(const char* text) const {
    for (int i = 0; i < GetCount(); ++i) {
      if (lstrcmpiA(GetName(i), text ? text : "") == 0) return i;
    }
    return -1;
  }
};

template <class T>
class TBaseConfigClassContainer : public TBaseConfigClass {
 public:
  static constexpr int kOptionKind = T::kOptionKind;

  TBaseConfigClassContainer() = default;
  // Assignment: every entry of every tag is copied, with Version and
  // CurrentName; the target keeps its own Selector.
  TBaseConfigClassContainer(const TBaseConfigClassContainer& other) { *this = other; }
  TBaseConfigClassContainer& operator=(const TBaseConfigClassContainer& other) {
    if (this == &other) return *this;
    std::vector<std::unique_ptr<T>> copies;
    copies.reserve(other.Entries.size());
    for (const auto& entry : other.Entries) copies.push_back(std::make_unique<T>(*entry));
    Entries = std::move(copies);
    Version = other.Version;
    CurrentName = other.CurrentName;
    return *this;
  }

  // The number of visible entries.
  int CountVisible() const {
    int count = 0;
    for (const auto& entry : Entries) count += IsVisible(*entry) ? 1 : 0;
    return count;
  }
  // The position in Entries of the n-th visible entry, -1 when none.
  int IndexOfVisible(int n) const {
    if (n < 0) return -1;
    for (size_t i = 0; i < Entries.size(); ++i) {
      if (IsVisible(*Entries[i]) && n-- == 0) return static_cast<int>(i);
    }
    return -1;
  }
  // The n-th visible entry, null when none.
  T* EntryAt(int n) const {
    const int index = IndexOfVisible(n);
    return index < 0 ? nullptr : Entries[static_cast<size_t>(index)].get();
  }
  // All entries of every tag, in insertion order.
  const std::vector<std::unique_ptr<T>>& AllEntries() const { return Entries; }
  // Appends an entry as it is (its tag kept); returns it.
  T& AppendEntry(const T& entry) {
    Entries.push_back(std::make_unique<T>(entry));
    return *Entries.back();
  }

  int GetCount() const override { return CountVisible(); }
  const char* GetName(int n) const override {
    const T* entry = EntryAt(n);
    return entry ? entry->Name.c_str() : nullptr;
  }
  bool SetName(int n, const char* text) override {
    T* entry = EntryAt(n);
    if (!entry) return false;
    entry->Name = text ? text : "";
    return true;
  }
  const char* GetDescription(int n) const override {
    const T* entry = EntryAt(n);
    return entry ? entry->Description.c_str() : nullptr;
  }
  bool SetDescription(int n, const char* text) override {
    T* entry = EntryAt(n);
    if (!entry) return false;
    entry->Description = text ? text : "";
    return true;
  }

  bool Read(TBaseFile& file) override {
    Entries.clear();
    TRecordReader record(file);
    if (record.UInt32() != kConfigSetMarker) return false;
    Version = record.Int32();
    if (Version > kConfigSetVersion) return false;
    record.String(CurrentName);
    const int32_t count = record.Int32();
    // Each record holds at least its marker and two versions.
    if (count > 0) record.CheckCount(count, 12);
    for (int32_t i = 0; i < count; ++i) {
      auto entry = std::make_unique<T>();
      if (!entry->Read(record)) return false;
      Entries.push_back(std::move(entry));
    }
    return true;
  }

  bool Write(TBaseFile& file) override {
    Version = kConfigSetVersion;
    TRecordWriter record;
    record.UInt32(kConfigSetMarker);
    record.Int32(Version);
    record.String(CurrentName);
    record.Int32(static_cast<int32_t>(Entries.size()));
    for (auto& entry : Entries) entry->AppendTo(record);
    record.WriteTo(file);
    return true;
  }

  int Add(const char* name) override {
    auto entry = std::make_unique<T>();
    entry->Name = name ? name : "";
    entry->Tag = Selector;
    if (IndexOfName(entry->Name.c_str()) != -1) return -1;
    const std::string added = entry->Name;
    Entries.push_back(std::move(entry));
    return IndexOfName(added.c_str());
  }

  int Copy(int n, const char* name) override {
    const T* source = EntryAt(n);
    if (!source) return -1;
    auto entry = std::make_unique<T>(*source);
    entry->Tag = Selector;
    if (name) entry->Name = name;
    const std::string copied = entry->Name;
    Entries.push_back(std::move(entry));
    return IndexOfName(copied.c_str());
  }

  bool Delete(int n) override {
    const int index = IndexOfVisible(n);
    if (index < 0) return false;
    Entries.erase(Entries.begin() + index);
    return true;
  }

  const char* GetFileFilter() const override { return T::kFileFilter; }

  TPropertyPage* CreatePage(int k, TPropertySheet* sheet, TDBManager* database,
                            const char* entryName) override {
    const int n = IndexOfName(entryName);
    if (n < 0 || n >= GetCount()) return nullptr;
    T* entry = EntryAt(n);
    return entry ? CreateEntryPage(k, sheet, database, *entry) : nullptr;
  }

 private:
  bool IsVisible(const T& entry) const { return entry.Tag == -1 || entry.Tag == Selector; }

  std::vector<std::unique_ptr<T>> Entries;
};
