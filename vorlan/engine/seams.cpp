// The hooks and the stand-ins that apply until their components install
// their own.
#include "vorlan/engine/seams.h"

#include "vorlan/engine/dbmanager.h"

TDBViewSet::~TDBViewSet() = default;
TDBEmbeddedSettings::~TDBEmbeddedSettings() = default;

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

class TNoSettings : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char*, int) const override { return -1; }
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
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return hooks;
}
