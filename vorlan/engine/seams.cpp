// The hooks and the stand-ins that apply until their components install
// their own.
#include "vorlan/engine/seams.h"

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/stored_form.h"

TDBViewSet::~TDBViewSet() = default;
TDBEmbeddedSettings::~TDBEmbeddedSettings() = default;
TDBPrintLayoutList::~TDBPrintLayoutList() = default;

namespace {

// The main view alone, with no nodes: its tree order is the entry index's
// listing order.
class TPlainViewSet : public TDBViewSet {
 public:
  explicit TPlainViewSet(TDBManager& database) : database_(database) {}
  int GetViewCount() const override { return 1; }
  void ClearNodes() override {}
  void CollectAllEntries(std::vector<TDBCategoryData*>& out) override {
    for (TDBCategoryData* entry : database_.EntryIndex().GetAll()) out.push_back(entry);
  }
  bool IsMainRootExpanded() const override { return expanded_; }
  void SetRootsExpanded(bool expanded) override { expanded_ = expanded; }

 private:
  TDBManager& database_;
  bool expanded_ = false;
};

// Without the settings module a database holds no settings: it writes
// empty streams and reads only empty ones.
constexpr uint32_t kSettingsStreamMarker = 0x0427EEF3;

void WriteEmptySettingsStream(TBaseFile& file) {
  dbengine::WriteUInt32(file, kSettingsStreamMarker);
  dbengine::WriteInt32(file, 1);
  dbengine::WriteString(file, "");
  dbengine::WriteInt32(file, 0);
}

bool ReadEmptySettingsStream(TBaseFile& file) {
  if (dbengine::ReadUInt32(file) != kSettingsStreamMarker) return false;
  dbengine::ReadInt32(file);
  dbengine::ReadString(file);
  return dbengine::ReadInt32(file) <= 0;
}

class TNoSettings : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char*, int) const override { return -1; }
  TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int) override { return nullptr; }
  bool ReadListAndSort(TBaseFile& file) override { return ReadEmptySettingsStream(file); }
  void WriteListAndSort(TBaseFile& file) override { WriteEmptySettingsStream(file); }
  bool ReadSettingsSet(int index, TBaseFile& file) override {
    return index >= 0 && index < kSettingsSetCount && ReadEmptySettingsStream(file);
  }
  void WriteSettingsSet(int index, TBaseFile& file) override {
    if (index >= 0 && index < kSettingsSetCount) WriteEmptySettingsStream(file);
  }
  void CopyFrom(const TDBEmbeddedSettings&) override {}
};

class TNoPrintLayouts : public TDBPrintLayoutList {
 public:
  int GetLayoutCount() const override { return 0; }
  void Clear() override {}
  void ReadLayouts(TBaseFile& file) override {
    if (dbengine::ReadUInt32(file) != 0) throw TReadWriteException();
  }
  void WriteLayouts(TBaseFile& file) override { dbengine::WriteUInt32(file, 0); }
  void CopyFrom(const TDBPrintLayoutList&) override {}
};

}  // namespace

TDBEngineHooks& EngineHooks() {
  static TDBEngineHooks hooks{
      [](TDBManager& database) -> std::unique_ptr<TDBViewSet> {
        return std::make_unique<TPlainViewSet>(database);
      },
      [](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
        return std::make_unique<TNoSettings>();
      },
      [](TDBManager&) -> std::unique_ptr<TDBPrintLayoutList> {
        return std::make_unique<TNoPrintLayouts>();
      },
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return hooks;
}
