// What the print-out needs of the database's sort definitions.
#pragma once

#include <string>
#include <vector>

class TDBManager;

// The ids of all rows below the root in the order of the sort definition
// named name (compared without regard to case); false when there is none.
bool IdsOfSortDefinition(TDBManager* database, const std::string& name, std::vector<int32_t>& ids);
// Sorts ids by the sort definition named name; false (ids unchanged) when
// there is none.
bool SortIdsByDefinition(TDBManager* database, const std::string& name, std::vector<int32_t>& ids);
