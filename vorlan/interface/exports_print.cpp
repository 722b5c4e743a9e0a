// VORLAN_PrintTable: the table print-out with preview over a named layout.
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/sort.h"
#include "vorlan/interface/interface.h"
#include "vorlan/print/preview.h"
#include "vorlan/print/print_seams.h"

using namespace vorlan_interface;

namespace {

constexpr int kSortDefinition = 1;

}  // namespace

// The order is fixed: mark or select records, take a working copy of the layout, settle the print
// order, run the preview, then write the copy back.
VORLAN_EXPORT int VORLAN_PrintTable(VORLAN_DB db, const char* layoutName, const char* filter,
                                    PrintTableCallback callback, int count, int* ids, int field) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) {
      DebugTrace("Error in VORLAN_PrintTable: ID=%d", State().lastErrorCode);
      return 0;
    }
    // An id array takes precedence: the filter is read only when ids is null.
    if (ids) database->SetAllMarks(1);
    else SelectRecordsForPrint(database, filter);

    const std::string name = layoutName ? layoutName : "";
    TPrintData working;
    working.Name = name;
    working.PrintType = kPrintTypeTable;
    TPrintLayoutList* layouts = PrintLayoutsOf(*database);
    if (layouts) {
      int index = layouts->IndexOfName(name.c_str());
      // An unknown name is added to the list first, so the write-back after the preview finds a
      // slot. An empty name is not stored.
      if (index < 0 && !name.empty()) layouts->Append(working);
      else if (index >= 0) working = *layouts->At(index);
    }

    // The order of the layout's sort definition: the host's array in place,
    // else every record below the root.
    std::vector<int32_t> sorted;
    TListAndSortDisplayFieldInfoData definition;
    if (!working.SortName.empty() &&
        database->FindListAndSortDefinition(working.SortName.c_str(), kSortDefinition, definition)) {
      if (ids) {
        database->SortIds(definition, count, ids);
      } else if (IdsOfSortDefinition(database, working.SortName, sorted)) {
        count = static_cast<int>(sorted.size());
        // ids now points into sorted, which must outlive the preview call below.
        ids = sorted.data();
      }
    }
    int32_t* printed = reinterpret_cast<int32_t*>(ids);
    // With neither ids nor a usable sort definition the count passed is 0, whatever the host gave.
    RunPrintPreview(database, &working, callback, ids ? count : 0, printed, field);

    // The preview works on a copy, so its changes reach the stored layout only here.
    if (layouts && !name.empty()) {
      int index = layouts->IndexOfName(name.c_str());
      if (index >= 0) *layouts->At(index) = working;
    }
    database->modified = 1;
    return 1;
  });
}
