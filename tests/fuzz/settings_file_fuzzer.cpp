// Reads settings files of each kind from arbitrary bytes (the first byte
// picks the container: the six settings kinds and the sort definitions)
// into a container that already holds a set: a file that is refused or
// damaged must leave the container exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/config_sets.h"
#include "vorlan/settings/list_sort_definitions.h"
#include "vorlan/settings/settings_file.h"

namespace {

void ReadInto(TBaseConfigClass& container, const uint8_t* data, size_t size) {
  container.Add("Vorher");
  container.SetCurrentName("Vorher");
  const std::string before = SettingsFileBytes(container);
  if (ReadSettingsFile(container, data, size) != TSettingsFileResult::Ok && SettingsFileBytes(container) != before)
    std::abort();
  SettingsFileBytes(container);
}

template <class T>
void ReadKind(const uint8_t* data, size_t size) {
  TBaseConfigClassContainer<T> container;
  ReadInto(container, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 7) {
    case 0: ReadKind<TClipBoardData>(rest, n); break;
    case 1: ReadKind<TDBFieldConfigData>(rest, n); break;
    case 2: ReadKind<TFileExpData>(rest, n); break;
    case 3: ReadKind<TEmailData>(rest, n); break;
    case 4: ReadKind<TReplaceData>(rest, n); break;
    case 5: ReadKind<TCalcData>(rest, n); break;
    case 6: {
      TListAndSortDisplayFieldInfoMananger definitions;
      definitions.Selector = 1;
      ReadInto(definitions, rest, n);
      break;
    }
  }
  return 0;
}
