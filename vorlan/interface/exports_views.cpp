// View, sort and list-column exports: named views, sorting the tree or
// listing its records sorted, and the columns of the list views and sort
// definitions a database keeps.
#include <string>
#include <utility>
#include <vector>

#include "vorlan/engine/sort.h"
#include "vorlan/interface/interface.h"
#include "vorlan/interface/tree_access.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/settings.h"
#include "vorlan/settings/sort_dialog.h"

using namespace vorlan_interface;

namespace {

// Every database the library makes keeps its list and sort definitions and
// settings sets; the entry-sort dialog is the settings module's.
struct TSettingsModule {
  // Runs when g_settingsModule is constructed, so both hooks are in place before an export is
  // called through the loaded library.
  TSettingsModule() {
    InstallSettingsHooks();
    InstallSortDialogHook();
  }
};

// Nothing reads this object; it exists so that its constructor runs during static initialization.
TSettingsModule g_settingsModule;

// The kind is part of every lookup by name, so a sort definition is not found when a list view is
// asked for, and the reverse.
constexpr int kListView = 0;
constexpr int kSortDefinition = 1;

// Null when the database has no settings sets, which callers must test. Otherwise it points into
// the settings object, so the database keeps ownership.
TListAndSortDisplayFieldInfoMananger* DefinitionsOf(TDBManager& database) {
  TDBSettingsSets* settings = SettingsOf(database);
  return settings ? &settings->ListAndSort : nullptr;
}

// The definition of that name and kind (ignoring case), or null.
TListAndSortDisplayFieldInfoData* FindDefinition(TDBManager& database, const char* name, int kind) {
  // A null name ends here as not found. The position from FindEntry goes unchecked to
  // EntryAtPosition, so callers rely on testing the returned pointer for null.
  TListAndSortDisplayFieldInfoMananger* definitions = DefinitionsOf(database);
  if (!definitions || !name) return nullptr;
  return definitions->EntryAtPosition(definitions->FindEntry(name, kind));
}

// Removes spaces only; tabs stay. "ab  " has its last other character at 1 and is cut from 2,
// giving "ab", while a text of nothing but spaces becomes empty. The text must not be null, since
// a std::string is built from it.
std::string WithoutTrailingBlanks(const char* text) {
  std::string name = text;
  const size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  return name;
}

// Columns store field names, not indexes, so each use resolves the name again. A name the database
// does not know gives -1.
int FieldIndexOf(TDBManager& database, const std::string& name) {
  int index = -1;
  return database.GetFieldByName(name.c_str(), &index) ? index : -1;
}

// The returned pointer belongs to the field's own string and holds only while that field exists
// unchanged.
const char* CaptionOf(const TDBFieldInfo& field) {
  return field.caption.empty() ? field.name.c_str() : field.caption.c_str();
}

}  // namespace

// An unknown handle gives -1; otherwise the name and kind are passed on unchecked and the result
// of CreateView is returned as it is.
VORLAN_EXPORT int VORLAN_CreateView(VORLAN_DB db, const char* name, int kind) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    return database ? database->CreateView(name, kind) : -1;
  });
}

// Results here are -1 for an unknown handle, -2 for an unknown definition, 0 when the start entry
// has no node and 1 for an unsorted listing. With sort columns, the result of GetSortedEntries is
// returned instead.
VORLAN_EXPORT int VORLAN_SortFlat(VORLAN_DB db, const char* name, int* count, int** ids) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    const TListAndSortDisplayFieldInfoData* definition =
        FindDefinition(*database, name, kSortDefinition);
    if (!definition) return -2;
    if (definition->Columns.empty()) {
      // Nothing to sort by: the records in tree order.
      TDBNode* node = database->GetNode(database->GetEntry(definition->StartEntry), 0);
      if (!node) return 0;
      std::vector<TDBCategoryData*> records;
      database->CollectEntries(node, records, 2, true, false, nullptr, false);
      std::vector<EntryId> found;
      found.reserve(records.size());
      for (const TDBCategoryData* entry : records) found.push_back(entry->entryId);
      // The ids are written only when a count is asked for too, as an id array without its length
      // could not be read.
      if (count) {
        *count = static_cast<int>(found.size());
        if (ids) *ids = NewIdArray(found);
      }
      return 1;
    }
    return database->GetSortedEntries(*definition, count, ids);
  });
}

// Enter clears the last error code, so after a result of 0 the caller can tell an unknown handle
// (code 1) from an unknown definition (code 11).
VORLAN_EXPORT int VORLAN_Sort(VORLAN_DB db, const char* name) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    // The lookup fills this local definition, and both the sort and the notification test below
    // work from it.
    TListAndSortDisplayFieldInfoData definition;
    if (!database->FindListAndSortDefinition(name, kSortDefinition, definition)) {
      SetCode(11);
      return 0;
    }
    const int result = database->SortTree(definition);
    // Listeners hear of the sort only when it succeeded and the definition asks for it.
    if (result && definition.NotifyControls)
      Notify(db, database->cursor, kEventListChanged, 0, 0, 1);
    return result;
  });
}

VORLAN_EXPORT int VORLAN_SortCategories(VORLAN_DB db, int ascending, int withSubCategories,
                                        int stringSort, EntryId start, int dialog, int) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    // A dialog request takes over completely: the direction, sub-category and string sort
    // arguments are not used.
    if (dialog) return database->RunSortDialog(start);
    // Builds a definition for this one call and does not add it to the stored ones. Its single
    // column names no field and carries just the direction and the punctuation rule.
    TListAndSortDisplayFieldInfoData definition;
    definition.Kind = 0;
    definition.StartEntry = start;
    definition.SortCategories = 1;
    definition.Recursive = withSubCategories ? 1 : 0;
    // SortTree gets a definition without control notification, and unlike VORLAN_Sort this export
    // does not call Notify itself.
    definition.NotifyControls = 0;
    TListSortAndDisplayFieldInfo column;
    column.Ascending = ascending ? 1 : 0;
    column.PunctuationAsSymbol = stringSort ? 1 : 0;
    definition.Columns.push_back(column);
    return database->SortTree(definition);
  });
}

VORLAN_EXPORT int VORLAN_GetListDisplayFieldSize(VORLAN_DB db, const char* listView) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    // Without a list view the database's fields themselves count as the columns, matching the null
    // case of VORLAN_GetListDisplayFieldInfo.
    if (!listView) return database->GetFieldCount();
    const TListAndSortDisplayFieldInfoData* definition =
        FindDefinition(*database, listView, kListView);
    // An existing list view without columns gives 0, which differs from -2 for one that does not
    // exist.
    return definition ? static_cast<int>(definition->Columns.size()) : -2;
  });
}

VORLAN_EXPORT int VORLAN_GetListDisplayFieldInfo(VORLAN_DB db, const char* listView, int column,
                                                 ColumnInfo* out) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    // Without a list view, column is a field index. The width is not written in this branch, so
    // the caller's value stays in place.
    if (!listView) {
      const TDBFieldInfo* field = database->GetField(column);
      if (!field) return -5;
      if (!out) return -3;
      out->alignment = static_cast<uint8_t>(TDataTypeInfo::GetValueClass(field, database));
      out->fieldName = field->name.c_str();
      out->caption = CaptionOf(*field);
      out->fieldIndex = column;
      out->readOnly = field->type.readOnly;
      return 1;
    }
    const TListAndSortDisplayFieldInfoData* definition =
        FindDefinition(*database, listView, kListView);
    if (!definition) return -2;
    // A column out of range and a null out share the result -3. The sign is tested first because a
    // negative column cast to size_t would become a huge number.
    if (column < 0 || static_cast<size_t>(column) >= definition->Columns.size() || !out) return -3;
    const TListSortAndDisplayFieldInfo& info = definition->Columns[static_cast<size_t>(column)];
    // The column may name a field the database no longer has; the -5 below reports that.
    const int fieldIndex = FieldIndexOf(*database, info.FieldName);
    const TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) return -5;
    // 255 marks a column without an alignment of its own, which then takes the value class of its
    // field's type.
    out->alignment = info.Alignment != 255
                         ? info.Alignment
                         : static_cast<uint8_t>(TDataTypeInfo::GetValueClass(field, database));
    out->fieldName = info.FieldName.c_str();
    out->caption = info.Caption.empty() ? info.FieldName.c_str() : info.Caption.c_str();
    out->fieldIndex = fieldIndex;
    out->width = info.Width;
    // Either side can lock the column: a writable column over a read-only field still reports 1.
    out->readOnly = (info.ReadOnly != 0 || field->type.readOnly != 0) ? 1 : 0;
    return 1;
  });
}

// Makes the field the first sort column and sets its direction, creating the definition when it is
// missing and mustExist is 0. Results are -1 for the handle, -2 for the name or definition, -3 for
// the field and 1 when done.
VORLAN_EXPORT int VORLAN_SetListSortTopInfo(VORLAN_DB db, const char* name, int fieldIndex,
                                            int ascending, int mustExist) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    if (!name) return -2;
    const TDBFieldInfo* field = database->GetField(fieldIndex);
    if (!field) return -3;
    TListAndSortDisplayFieldInfoMananger* definitions = DefinitionsOf(*database);
    if (!definitions) return -2;
    const uint8_t direction = ascending ? 1 : 0;
    // Looked up by the name as it is stored: without trailing blanks.
    const std::string trimmed = WithoutTrailingBlanks(name);
    TListAndSortDisplayFieldInfoData* definition =
        definitions->EntryAtPosition(definitions->FindEntry(trimmed.c_str(), kSortDefinition));
    if (!definition) {
      // A name of blanks alone is empty after trimming and never creates a definition.
      if (mustExist || trimmed.empty()) return -2;
      TListAndSortDisplayFieldInfoData made;
      made.Kind = kSortDefinition;
      made.Name = trimmed;
      made.StartEntry = kEntryRoot;
      made.SortCategories = 0;
      made.Recursive = 1;
      made.NotifyControls = 0;
      TListSortAndDisplayFieldInfo first;
      first.FieldName = field->name;
      first.Caption = CaptionOf(*field);
      first.Ascending = direction;
      made.Columns.push_back(first);
      // Work continues on the stored entry, not on the local one. Its only column is the wanted
      // field, so the search below stops at 0 and nothing is swapped.
      definition = &definitions->AppendEntry(made);
    }
    std::vector<TListSortAndDisplayFieldInfo>& columns = definition->Columns;
    size_t at = 0;
    // Compares resolved indexes rather than names, so the match follows the lookup rules of
    // GetFieldByName.
    while (at < columns.size() && FieldIndexOf(*database, columns[at].FieldName) != fieldIndex)
      ++at;
    if (at < columns.size()) {
      columns[at].Ascending = direction;
      // A swap, not a shift: with columns A, B, C, choosing C gives C, B, A.
      if (at != 0) std::swap(columns[0], columns[at]);
    } else {
      TListSortAndDisplayFieldInfo added;
      added.FieldName = field->name;
      added.Ascending = direction;
      // A field not yet among the columns goes in front and the others keep their order: A, B
      // becomes D, A, B.
      columns.insert(columns.begin(), added);
    }
    database->modified = 1;
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_GetListSortTopInfo(VORLAN_DB db, const char* name, int* fieldIndex,
                                            int* ascending) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    const TListAndSortDisplayFieldInfoData* definition =
        FindDefinition(*database, name, kSortDefinition);
    if (!definition) return -2;
    // These defaults are the answer for a definition without columns: field -1, ascending, and
    // still the result 1.
    int index = -1;
    int direction = 1;
    if (!definition->Columns.empty()) {
      const TListSortAndDisplayFieldInfo& first = definition->Columns.front();
      index = FieldIndexOf(*database, first.FieldName);
      if (index < 0) index = -1;
      direction = first.Ascending != 0 ? 1 : 0;
    }
    if (fieldIndex) *fieldIndex = index;
    if (ascending) *ascending = direction;
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_SetListDisplayFieldInfoColWidth(VORLAN_DB db, const char* listView,
                                                         int column, int width) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    // A null list view finds no definition and gives -2, unlike the two getters, where null means
    // the plain fields.
    TListAndSortDisplayFieldInfoData* definition = FindDefinition(*database, listView, kListView);
    if (!definition) return -2;
    if (column < 0 || static_cast<size_t>(column) >= definition->Columns.size()) return -3;
    TListSortAndDisplayFieldInfo& info = definition->Columns[static_cast<size_t>(column)];
    if (FieldIndexOf(*database, info.FieldName) < 0) return -5;
    // The width is stored as given, with no range check, and the database is marked modified so
    // that the change counts as unsaved.
    info.Width = width;
    database->modified = 1;
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_GetItemCount(VORLAN_DB db) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    TDBNodeManagerItem* main = database->GetView(0);
    int count = 0;
    // Walks the main view with its own stack instead of recursion, so a deep tree does not use up
    // the call stack. The root starts the walk but is not counted.
    std::vector<const TDBNode*> pending{&main->root};
    while (!pending.empty()) {
      const TDBNode* node = pending.back();
      pending.pop_back();
      if (!node->children) continue;
      for (const TDBNode* child : *node->children) {
        // Only categories are counted and entered. A root holding categories A and B and a record,
        // with category C inside A, gives 3.
        if (!child || !child->isCategory) continue;
        ++count;
        pending.push_back(child);
      }
    }
    return count;
  });
}
