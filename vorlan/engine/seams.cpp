// The hooks and the stand-ins that apply until their components install
// their own.
#include "vorlan/engine/seams.h"

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/links.h"
#include "vorlan/engine/views.h"

TDBViewSet::~TDBViewSet() = default;
TDBEmbeddedSettings::~TDBEmbeddedSettings() = default;

namespace {

class TNoSettings : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char*, int) const override { return -1; }
};

}  // namespace

TDBEngineHooks& EngineHooks() {
  static TDBEngineHooks hooks{
      [](TDBManager& database) -> std::unique_ptr<TDBViewSet> {
        return std::make_unique<TDBNodeViewSet>(database);
      },
      [](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
        return std::make_unique<TNoSettings>();
      },
      nullptr,
      nullptr,
      nullptr,
      DisplayLinkValue,
      GetLinkValueClass,
      nullptr,
      nullptr,
      nullptr,
  };
  return hooks;
}
