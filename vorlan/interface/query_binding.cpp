// The query language bound to the exports: named filters and value writes.
#include "vorlan/interface/query_binding.h"

#include <string>

#include "vorlan/interface/interface.h"
#include "vorlan/query/query_cache.h"

using namespace vorlan_interface;

namespace {

// Index of the entry's own text in a query's field writes.
constexpr int kEntryTextIndex = 4095;

// Installs the bindings at load: queries find named filters, and a query
// that writes a value writes it as VORLAN_SetData does (with check, with
// its notifications) when the database is in the pool.
struct TQueryBinding {
  TQueryBinding() {
    QueryHooks().filterQueryText = [](TDBManager& database, const char* name, std::string& text) {
      const char* found = BuildFilterQueryText(database, name);
      if (!found) return false;
      text = found;
      return true;
    };
    auto standIn = QueryHooks().setData;
    QueryHooks().setData = [standIn](TDBManager& database, int index, const char* text,
                                     EntryId entry) {
      VORLAN_DB handle = DatabasePool().FindHandle(&database);
      if (!handle || index == kEntryTextIndex)
        return standIn ? standIn(database, index, text, entry) : false;
      // The write must not change the code of the export running the query.
      const int code = State().lastErrorCode;
      const bool written = VORLAN_SetData(handle, index, text, entry, 1, nullptr, nullptr) == 1;
      State().lastErrorCode = code;
      return written;
    };
  }
};

TQueryBinding g_binding;

}  // namespace

const char* BuildFilterQueryText(TDBManager& database, const char* name, bool* refused) {
  static std::string buffer;
  buffer.clear();
  if (refused) *refused = false;
  if (!name) name = "";
  TDBFilterPartsItem* filter = nullptr;
  for (const auto& item : database.filters) {
    if (item && dbengine::CompareTextNoCase(item->Name.c_str(), name) == 0) {
      filter = item.get();
      break;
    }
  }
  if (!filter) return nullptr;
  std::string text;
  for (TDBFilterParts& row : filter->Rows) {
    if (!row.AppendQueryText(&database, text, true, false)) {
      buffer.clear();
      if (refused) *refused = true;
      return nullptr;
    }
    buffer += text;
  }
  return buffer.c_str();
}
