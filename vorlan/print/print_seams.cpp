// Stand-ins for sort definitions and filters: no database has sort
// definitions yet, and every record matches a filter.
#include "vorlan/print/print_seams.h"

#include <cstdint>

bool IdsOfSortDefinition(TDBManager*, const std::string&, std::vector<int32_t>&) { return false; }

bool SortIdsByDefinition(TDBManager*, const std::string&, std::vector<int32_t>&) { return false; }

bool FilterMatches(TDBManager*, const std::string&, int32_t) { return true; }
