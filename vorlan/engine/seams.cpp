// The hooks and the stand-ins that apply until their components install
// their own.
#include "vorlan/engine/seams.h"

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/links.h"
#include "vorlan/engine/stored_form.h"
#include "vorlan/engine/views.h"

TDBViewSet::~TDBViewSet() = default;
TDBEmbeddedSettings::~TDBEmbeddedSettings() = default;
TDBPrintLayoutList::~TDBPrintLayoutList() = default;

// The base class keeps no record of the loaded entries; HasMainViewNode asks the tree on each call
// instead.
void TDBViewSet::InsertLoadedEntries(const std::vector<TDBCategoryData*>&) {}

bool TDBViewSet::HasMainViewNode(int32_t categoryId) const {
  std::vector<TDBCategoryData*> all;
  // The cast is needed because CollectAllEntries is not const. Each call gathers the whole tree,
  // so the cost grows with the number of entries.
  const_cast<TDBViewSet*>(this)->CollectAllEntries(all);
  for (const TDBCategoryData* entry : all)
    if (entry->isCategory != 0 && entry->categoryId == categoryId) return true;
  return false;
}

int32_t TDBViewSet::FirstRootChild() const {
  std::vector<TDBCategoryData*> all;
  const_cast<TDBViewSet*>(this)->CollectAllEntries(all);
  // Tree order puts the root's first child ahead of everything else, so the front entry is the
  // answer.
  return all.empty() ? kEntryNone : all.front()->entryId;
}

void TDBViewSet::Refresh() {}

namespace {

constexpr uint32_t kStreamMarker = 0x0427EEF3;
constexpr uint32_t kOldStreamMarker = 0x41524D59;

// The empty container stream: marker, version 1, empty current name, no
// entries.
void WriteEmptyStream(TBaseFile& file) {
  // The order must match what ReadListAndSort and ReadSettingsSet expect: marker, version, name,
  // count.
  dbengine::WriteUInt32(file, kStreamMarker);
  dbengine::WriteInt32(file, 1);
  dbengine::WriteString(file, "");
  dbengine::WriteInt32(file, 0);
}

}  // namespace

// The list and sort stream: the current form, or the old one ("YMRA" and
// the count at once). Only a stream without definitions is taken.
bool TDBEmbeddedSettings::ReadListAndSort(TBaseFile& file) {
  const uint32_t marker = dbengine::ReadUInt32(file);
  if (marker == kStreamMarker) {
    // Version and name are read only to move past them, so that the count comes next, as it does
    // right after the old marker.
    dbengine::ReadInt32(file);
    dbengine::ReadString(file);
  } else if (marker != kOldStreamMarker) {
    return false;
  }
  // The count 0 that WriteEmptyStream writes is accepted; a count of 3 is refused, since nothing
  // here could hold the entries that follow.
  return dbengine::ReadInt32(file) <= 0;
}

void TDBEmbeddedSettings::WriteListAndSort(TBaseFile& file) { WriteEmptyStream(file); }

bool TDBEmbeddedSettings::ReadSettingsSet(int, TBaseFile& file) {
  if (dbengine::ReadUInt32(file) != kStreamMarker) return false;
  // Version 1, as written above, passes; version 2 is refused before the rest is read.
  if (dbengine::ReadInt32(file) > 1) return false;
  dbengine::ReadString(file);
  return dbengine::ReadInt32(file) <= 0;
}

// The index is ignored: each settings set gets the same empty stream.
void TDBEmbeddedSettings::WriteSettingsSet(int, TBaseFile& file) { WriteEmptyStream(file); }

void TDBEmbeddedSettings::CopyFrom(const TDBEmbeddedSettings&) {}

namespace {

// Supplies only the pure virtual functions; reading and writing the empty streams is inherited
// from the base class.
class TNoSettings : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char*, int) const override { return -1; }
};

// Without the print module a database holds no layouts.
class TNoPrintLayouts : public TDBPrintLayoutList {
 public:
  int GetLayoutCount() const override { return 0; }
  void Clear() override {}
  // Takes exactly the single zero that WriteLayouts writes. Any other count fails, because the
  // layout records after it could not be read.
  bool ReadLayouts(TBaseFile& file) override { return dbengine::ReadUInt32(file) == 0; }
  void WriteLayouts(TBaseFile& file) override { dbengine::WriteUInt32(file, 0); }
  void CopyFrom(const TDBPrintLayoutList&) override {}
};

}  // namespace

// The password prompt (dbd_prompt.cpp).
bool AskDatabasePassword(TDBManager& database, std::string& password);

// Built by the lambda on the first call, then returned by reference so that components can
// overwrite members. Members not set here stay empty, and calling an empty std::function throws,
// so a caller must test them first, as SetEngineErrorCode does.
TDBEngineHooks& EngineHooks() {
  static TDBEngineHooks hooks = [] {
    TDBEngineHooks standIns;
    standIns.makeViews = [](TDBManager& database) -> std::unique_ptr<TDBViewSet> {
      return std::make_unique<TDBNodeViewSet>(database);
    };
    standIns.makeSettings = [](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
      return std::make_unique<TNoSettings>();
    };
    standIns.makePrintLayouts = [](TDBManager&) -> std::unique_ptr<TDBPrintLayoutList> {
      return std::make_unique<TNoPrintLayouts>();
    };
    // Assigned as a plain function, not wrapped in a lambda: SortOrder in sort.cpp looks for this
    // very function pointer in the hook to choose its faster link resolver.
    standIns.displayLinkValue = DisplayLinkValue;
    standIns.linkValueClass = GetLinkValueClass;
    standIns.askPassword = AskDatabasePassword;
    standIns.close = [](TDBManager& database) { database.Close(); };
    standIns.deleteExternalRow = [](TDBManager& database, TDBCategoryData& entry) {
      database.ExternalDeleteRecord(nullptr, entry.entryId);
    };
    // Only the true or false result is used; the source string is a local that is dropped.
    standIns.checkTextSource = [](TDBManager& database, const std::string& definition) {
      std::string source;
      return database.WriteBackTextSource(definition, source, true);
    };
    return standIns;
  }();
  return hooks;
}

namespace {
// Written only while no setLastErrorCode hook is installed. Once there is one, EngineLastErrorCode
// keeps giving the last code from before, or 0.
int g_lastErrorCode = 0;
}  // namespace

int EngineLastErrorCode() { return g_lastErrorCode; }

void SetEngineErrorCode(int code) {
  if (EngineHooks().setLastErrorCode) {
    EngineHooks().setLastErrorCode(code);
  } else {
    g_lastErrorCode = code;
  }
}

std::string EngineProductCaption() {
  if (EngineHooks().productCaption) return EngineHooks().productCaption();
  return "Vorlan Version 1.0";
}
