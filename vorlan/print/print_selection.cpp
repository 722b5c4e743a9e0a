// Record selection for a print-out: marks the data records of the main
// view that the filter selects, in tree order, and fills their row-number
// and running-total fields.
#include <memory>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/views.h"
#include "vorlan/print/print_out.h"
#include "vorlan/print/print_seams.h"
#include "vorlan/query/query_cache.h"

namespace {

long double ReadNumber(const std::string& text) {
  long double value = 0;
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (*begin == '+') ++begin;
  auto result = std::from_chars(begin, text.c_str() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

std::string* ValueAt(TDBRecordData* record, int position) {
  if (position < 0 || position >= static_cast<int>(record->values.size())) return nullptr;
  return &record->values[position];
}

}  // namespace

void SelectRecordsForPrint(TDBManager* database, const char* filter) {
  if (!database) return;
  database->SetAllMarks(0);
  std::string query = filter ? filter : "";
  // The records below the main view's root in tree order, without
  // temporary ones.
  std::vector<TDBCategoryData*> all;
  if (TDBNodeManagerItem* view = database->GetView(0))
    database->CollectEntries(&view->root, all, 2, true, false, nullptr, false);
  // A filter is compiled once; it reaches no file and no clipboard.
  std::unique_ptr<QX_QueryCache> compiled;
  if (!query.empty()) {
    compiled = std::make_unique<QX_QueryCache>(database, query, false);
    compiled->allowExternalAccess = false;
  }
  std::vector<TDBCategoryData*> selected;
  for (TDBCategoryData* entry : all)
    if (!entry->temporary && (!compiled || compiled->Matches(entry->entryId))) selected.push_back(entry);
  // One running total per field, however many fields there are.
  const int fields = database->GetFieldCount();
  std::vector<long double> totals(static_cast<size_t>(fields), 0);
  for (size_t i = 0; i < selected.size(); ++i) {
    TDBCategoryData* entry = selected[i];
    entry->mark = 1;
    TDBRecordData* record = database->GetRecord(entry->recordId);
    if (!record) continue;
    for (int f = 0; f < fields; ++f) {
      TDBFieldInfo* field = database->GetField(f);
      if (field->type.runningNumber) {
        if (std::string* value = ValueAt(record, field->valuePosition)) *value = std::to_string(i + 1);
      } else if (field->type.runningTotal && !field->type.runningTotalSource.empty()) {
        TDBFieldInfo* source = database->GetFieldByName(field->type.runningTotalSource.c_str());
        if (!source) continue;
        std::string* value = ValueAt(record, field->valuePosition);
        std::string* sourceValue = ValueAt(record, source->valuePosition);
        if (!value || !sourceValue) continue;
        totals[f] += ReadNumber(*sourceValue);
        char text[128];
        if (!FormatNumber(text, sizeof text, totals[f], source->type.decimals, false)) continue;
        std::string stored;
        field->type.ConvertToStorage(text, stored, false, nullptr);
        *value = stored;
        totals[f] = ReadNumber(stored);
      }
    }
  }
}
