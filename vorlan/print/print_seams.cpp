// Sort definitions through the engine's sorts.
#include "vorlan/print/print_seams.h"

#include <cstdint>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/sort.h"

namespace {

// Sort definitions are kind 1 of the database's list-and-sort entries.
constexpr int kSortDefinition = 1;

}  // namespace

bool IdsOfSortDefinition(TDBManager* database, const std::string& name, std::vector<int32_t>& ids) {
  TListAndSortDisplayFieldInfoData definition;
  if (!database || !database->FindListAndSortDefinition(name.c_str(), kSortDefinition, definition)) return false;
  // Every row below the root; the stored definition keeps its own start.
  definition.StartEntry = kEntryRoot;
  int count = 0;
  int* array = nullptr;
  if (!database->GetSortedEntries(definition, &count, &array) || !array) return false;
  ids.assign(array, array + count);
  delete[] array;
  return true;
}

bool SortIdsByDefinition(TDBManager* database, const std::string& name, std::vector<int32_t>& ids) {
  TListAndSortDisplayFieldInfoData definition;
  if (!database || !database->FindListAndSortDefinition(name.c_str(), kSortDefinition, definition)) return false;
  database->SortIds(definition, static_cast<int>(ids.size()), ids.data());
  return true;
}
