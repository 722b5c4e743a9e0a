// Link-field and reference exports: where a link field's chain ends, the
// candidate entries of the linked database with their display texts,
// rewriting references after an entry was replaced, testing a reference,
// and comparing the field sets of two databases.
//
// Following a chain opens the databases the field definitions name, under
// the engine's safe rules (links.h): no file is created, nothing imported.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/interface/interface.h"
#include "vorlan/query/query_cache.h"

using namespace vorlan_interface;

namespace {

void ClearInfo(CrossInfo* info) {
  if (!info) return;
  info->path[0] = '\0';
  info->fieldName[0] = '\0';
}

// Copies at most size - 1 characters and a zero; the last byte is zero.
void CopyBounded(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  out[size - 1] = '\0';
}

// The end of a link field's chain: the listed database and its display
// field. Code 7 (with the trace) when the chain does not resolve to one
// valid chain of at least two databases.
bool ResolveCross(TDBManager& database, int fieldIndex, TDBManager*& listed,
                  TDBFieldInfo*& display) {
  listed = nullptr;
  display = nullptr;
  TDBRecursCheckerList chains;
  CollectCrossTables(&database, chains, fieldIndex, nullptr, 0);
  if (chains.size() == 1 && chains[0] && !chains[0]->broken && chains[0]->databases.size() >= 2 &&
      chains[0]->fieldIndexes.size() == chains[0]->databases.size()) {
    listed = chains[0]->databases.back();
    display = listed->GetField(chains[0]->fieldIndexes.back());
    if (display) return true;
  }
  const TDBFieldInfo* field = database.GetField(fieldIndex);
  DebugTrace("Error in VORLAN_GetCrossData(): Invalid Crossdata in Table '%s-->%s', Field %d.",
             database.path.c_str(), field ? field->type.linkDatabase.c_str() : "", fieldIndex);
  listed = nullptr;
  display = nullptr;
  SetCode(7);
  return false;
}

void FillInfo(CrossInfo* info, const TDBManager& listed, const TDBFieldInfo& display) {
  if (!info) return;
  CopyBounded(info->path, sizeof info->path, listed.path);
  CopyBounded(info->fieldName, sizeof info->fieldName, display.name);
}

std::vector<EntryId> IdsOf(const std::vector<TDBCategoryData*>& entries) {
  std::vector<EntryId> ids;
  ids.reserve(entries.size());
  for (const TDBCategoryData* entry : entries) ids.push_back(entry->entryId);
  return ids;
}

// The candidates of the listed database from start (see VORLAN_GetCrossData);
// false with code 5 for a start that is no entry there. The query runs over
// ids collected first: a query that writes values calls the host, which may
// delete entries meanwhile.
bool CollectCandidates(TDBManager& listed, EntryId start, const char* queryText,
                       bool withCategories, std::vector<EntryId>& out) {
  std::vector<TDBCategoryData*> entries;
  if (start == kEntryRoot) {
    TDBNodeManagerItem* view = listed.GetView(0);
    if (!view) {
      SetCode(5);
      return false;
    }
    listed.CollectEntries(&view->root, entries, withCategories ? 3 : 2, true, false, nullptr,
                          false);
  } else {
    TDBCategoryData* entry = start >= 0 ? listed.GetEntry(start) : nullptr;
    if (!entry) {
      SetCode(5);
      return false;
    }
    if (!entry->isCategory) {
      out.push_back(start);  // a record alone, without the query
      return true;
    }
    TDBNode* node = listed.GetNode(entry, 0);
    if (!node) {
      SetCode(5);
      return false;
    }
    listed.CollectEntries(node, entries, 2, true, false, nullptr, false);
  }
  std::vector<EntryId> ids = IdsOf(entries);
  if (!queryText || !*queryText) {
    out = std::move(ids);
    return true;
  }
  // Bound to the listed database; an error makes it match nothing.
  QX_QueryCache query(&listed, queryText, false);
  for (EntryId id : ids) {
    const TDBCategoryData* entry = listed.GetEntry(id);
    if (!entry || entry->temporary) continue;
    if (query.Matches(id)) out.push_back(id);
  }
  return true;
}

}  // namespace

VORLAN_EXPORT int VORLAN_GetCrossInfo(VORLAN_DB db, int fieldIndex, CrossInfo* out) {
  const TExportLock lock;
  ClearInfo(out);
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) {
      SetCode(2);
      return 0;
    }
    if (field->type.dataType != kDataTypeLink) {
      SetCode(3);
      return 0;
    }
    TDBManager* listed = nullptr;
    TDBFieldInfo* display = nullptr;
    if (!ResolveCross(*database, fieldIndex, listed, display)) return 0;
    FillInfo(out, *listed, *display);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_GetCrossData(VORLAN_DB db, int fieldIndex, int* count, char*** texts,
                                      int** ids, CrossInfo* info, EntryId start,
                                      const char* query, int withCategories) {
  const TExportLock lock;
  ClearInfo(info);
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) {
      SetCode(2);
      return 0;
    }
    if (!count || !texts || !ids) {
      SetCode(11);
      return 0;
    }
    TDBManager* listed = database;
    TDBFieldInfo* display = field;
    if (field->type.dataType == kDataTypeLink) {
      if (!ResolveCross(*database, fieldIndex, listed, display)) return 0;
      FillInfo(info, *listed, *display);
    }
    std::vector<EntryId> found;
    if (!CollectCandidates(*listed, start, query, withCategories != 0, found)) {
      ClearInfo(info);
      return 0;
    }
    // A query's writes may have reached a host that closed a database
    // (closed databases live on until the outermost export returns; fields
    // stay at their address).
    if (!Find(db) || !DatabasePool().FindHandle(listed)) {
      ClearInfo(info);
      SetCode(1);
      return 0;
    }
    // Found again: a host called by the query may have emptied the fields.
    if (query && *query) {
      field = database->GetField(fieldIndex);
      TDBManager* again = field ? database : nullptr;
      display = field;
      if (field && field->type.dataType == kDataTypeLink &&
          !ResolveCross(*database, fieldIndex, again, display))
        again = nullptr;
      if (!field || again != listed) {
        ClearInfo(info);
        SetCode(field ? 7 : 2);
        return 0;
      }
      std::erase_if(found, [&](EntryId id) { return !listed->GetEntry(id); });
    }
    std::unique_ptr<int[]> idArray(new int[found.size() + 1]);
    std::unique_ptr<char*[]> textArray(new char*[found.size() + 1]());
    size_t made = 0;
    try {
      std::string shown;
      for (; made < found.size(); ++made) {
        listed->GetDisplayValue(found[made], display, false, shown, true, false);
        char* text = new char[shown.size() + 1];
        std::memcpy(text, shown.c_str(), shown.size() + 1);
        textArray[made] = text;
        idArray[made] = found[made];
      }
    } catch (...) {
      for (size_t i = 0; i < made; ++i) delete[] textArray[i];
      throw;
    }
    idArray[found.size()] = kEntryNone;
    textArray[found.size()] = nullptr;
    SetCode(0);
    *count = static_cast<int>(found.size());
    *texts = textArray.release();
    *ids = idArray.release();
    return 1;
  });
}

VORLAN_EXPORT void VORLAN_DeleteGetCrossData(int count, char** texts, int* ids) {
  const TExportLock lock;
  if (texts) {
    for (int i = 0; i < count; ++i) delete[] texts[i];
    delete[] texts;
  }
  delete[] ids;
}

VORLAN_EXPORT int VORLAN_UpdateCrossValue(VORLAN_DB db, VORLAN_DB referencingHandle,
                                          int displayField, EntryId oldEntry, EntryId newEntry) {
  return Guarded(0, true, 21, [&] {
    // The code is set on failure only.
    TDBManager* database = Find(db);
    TDBManager* referencing = Find(referencingHandle);
    if (!database || !referencing) {
      SetCode(1);
      return 0;
    }
    if (oldEntry < 0 || newEntry < 0 || !database->GetEntry(oldEntry) ||
        !database->GetEntry(newEntry)) {
      SetCode(5);
      return 0;
    }
    const TDBFieldInfo* shown = database->GetField(displayField);
    if (!shown) {
      SetCode(2);
      return 0;
    }
    const std::string oldText = std::to_string(oldEntry);
    const std::string newText = std::to_string(newEntry);
    for (int i = 0; i < referencing->GetFieldCount(); ++i) {
      const TDBFieldInfo* field = referencing->GetField(i);
      if (field->type.dataType != kDataTypeLink ||
          dbengine::CompareTextNoCase(field->type.linkDatabase.c_str(), database->path.c_str()) != 0 ||
          dbengine::CompareTextNoCase(field->type.linkDisplayField.c_str(), shown->name.c_str()) != 0)
        continue;
      const EntryId holder = referencing->FindEntriesByValue(i, oldText.c_str(), true, false, -1);
      if (holder < 0) continue;
      const TDBCategoryData* entry = referencing->GetEntry(holder);
      TDBRecordData* record = entry ? referencing->GetRecord(entry->recordId) : nullptr;
      if (!record || field->valuePosition < 0 ||
          static_cast<size_t>(field->valuePosition) >= record->values.size())
        continue;
      record->values[static_cast<size_t>(field->valuePosition)] = newText;
      referencing->modified = 1;
      Notify(referencingHandle, holder, kEventValueChanged, i);
      break;
    }
    if (!Find(db)) {
      SetCode(1);
      return 0;
    }
    Notify(db, newEntry, kEventCursorMoved);
    if (!Find(db)) {
      SetCode(1);
      return 0;
    }
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_ExistsReferenceEntry(VORLAN_DB db, VORLAN_DB linkedHandle, EntryId entryId,
                                              int linkField) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBManager* linked = Find(linkedHandle);
    if (!linked) {
      SetCode(1);
      return 0;
    }
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    if (entryId < 0 || !database->GetEntry(entryId)) {
      SetCode(5);
      return 0;
    }
    const TDBFieldInfo* field = database->GetField(linkField);
    if (!field) {
      SetCode(2);
      return 0;
    }
    if (field->type.dataType != kDataTypeLink) return 0;
    const std::string* value = database->GetFieldValue(entryId, field);
    if (!value) {
      SetCode(5);
      return 0;
    }
    // An empty or non-numeric value references nothing.
    const std::string text = dbengine::TrimBlanks(*value);
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (at >= text.size()) return 0;
    for (; at < text.size(); ++at)
      if (text[at] < '0' || text[at] > '9') return 0;
    const EntryId target = dbengine::ParseInteger(text.c_str());
    return target >= 0 && linked->GetEntry(target) ? 1 : 0;
  });
}

VORLAN_EXPORT int VORLAN_HasSameDataFields(VORLAN_DB db, VORLAN_DB otherHandle, int samePositions) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBManager* other = Find(otherHandle);
    if (!other) {
      SetCode(1);
      return 0;
    }
    if (database->GetFieldCount() != other->GetFieldCount()) return 0;
    for (int i = 0; i < database->GetFieldCount(); ++i) {
      const TDBFieldInfo* field = database->GetField(i);
      int index = -1;
      const TDBFieldInfo* match = other->GetFieldByName(field->name.c_str(), &index);
      if (!match || match->type.dataType != field->type.dataType) return 0;
      if (samePositions && index != i) return 0;
    }
    return 1;
  });
}
