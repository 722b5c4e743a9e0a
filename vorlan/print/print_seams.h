// What the print-out needs of sort definitions and of the query language,
// behind small functions until those parts of the library exist.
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
// Whether the record entry matches the compiled filter text. Stand-in:
// every record matches until the query language is built.
bool FilterMatches(TDBManager* database, const std::string& filter, int32_t entryId);
