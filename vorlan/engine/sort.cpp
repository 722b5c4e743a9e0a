// The order of sort keys: the container's two callbacks, and the engine's
// fast path that gives the same order with a stable sort of the keys in
// reverse offer order (equal keys then come out last offered first, as the
// container inserts them in front of equal elements).
#include "vorlan/engine/sort.h"

#include <algorithm>

#include "vorlan/engine/datatype.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/links.h"

namespace {

// PrepareSortKey, CompareColumn and SortOrder must all agree on this set: the first fills a number
// slot for these types, the second reads it, and the third picks the number array by it. A type
// added in one place only would compare as 0.
bool IsNumberType(int16_t type) {
  return type == kDataTypeNumber || type == kDataTypeYesNo || type == kDataTypeDateTime ||
         type == kDataTypeDate || type == kDataTypeTime;
}

// In this mode the entry text is the whole key, and Columns[0] supplies just the direction and the
// punctuation flag. Hence the test for at least one column.
bool TextMode(const TListAndSortDisplayFieldInfoData& definition) {
  return definition.SortCategories != 0 && !definition.Columns.empty();
}

// Reducing results to -1, 0 or 1 lets callers reverse the direction by negation, which could
// overflow for the smallest int.
int SignOf(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The number a stored value gives a column, as the comparison computes it.
long double CachedNumber(TDBManager& database, const TDBFieldInfo* field, EntryId entry,
                         bool localeSort) {
  const std::string* stored = database.GetFieldValue(entry, field);
  // An entry without a stored value counts as 0 and so sorts between negative and positive
  // numbers.
  if (stored == nullptr) return 0;
  long double number = 0;
  // The comparison with an empty text is made only for the number it hands back through the
  // pointer; its result is ignored.
  TDataTypeInfo::CompareValues(field, stored->c_str(), "", false, localeSort, false, &number,
                               &database);
  return number;
}

// -1, 0 or 1: how the key's column compares with the element's, direction
// applied, or 0 when the column plays no part.
int CompareColumn(const SortKey& key, const SortKey& element, size_t column) {
  // Definition and database are taken from key alone, so both keys must belong to the same sort.
  const TListSortAndDisplayFieldInfo& info = key.definition->Columns[column];
  TDBManager& database = *key.database;
  const TDBFieldInfo* field = database.GetField(info.FieldIndex);
  if (field == nullptr) return 0;
  if (IsNumberType(field->type.dataType)) {
    // A key that never went through PrepareSortKey has no number array and counts as 0 in each
    // number column.
    const long double a = key.numbers != nullptr ? key.numbers[column] : 0;
    const long double b = element.numbers != nullptr ? element.numbers[column] : 0;
    if (a == b) return 0;
    const int order = a < b ? -1 : 1;
    // With 3 against 7, order is -1. Ascending returns -1, so key goes first; descending returns
    // 1, so element does.
    return info.Ascending != 0 ? order : -order;
  }
  const std::string* first = database.GetFieldValue(key.entryId, field);
  const std::string* second = database.GetFieldValue(element.entryId, field);
  const int order = SignOf(TDataTypeInfo::CompareValues(
      field, first != nullptr ? first->c_str() : "", second != nullptr ? second->c_str() : "",
      false, info.PunctuationAsSymbol != 0, false, nullptr, &database));
  return info.Ascending != 0 ? order : -order;
}

// The direction is not applied here: SortKeyLess does that itself, and SortKeyEqual does not need
// it.
int CompareTexts(const SortKey& key, const SortKey& element) {
  const TListSortAndDisplayFieldInfo& info = key.definition->Columns[0];
  return SignOf(CompareSortText(key.database->GetEntryText(key.entryId, false),
                                element.database->GetEntryText(element.entryId, false),
                                info.PunctuationAsSymbol != 0));
}

// --- the fast path ---

struct Column {
  // Tells which array is filled: numbers when true, texts when false.
  bool number;
  bool ascending;
  bool localeSort;
  std::vector<long double> numbers;  // per offered key
  // Borrowed pointers, into the database's own strings or into shown, so the database must not
  // change while the sort runs.
  std::vector<const char*> texts;    // per offered key
  std::vector<std::string> shown;    // link display texts, owned here
};

// Settles ties on the first column by comparing the later ones through key indexes. It refers to
// the caller's columns and must not outlive them.
class Order {
 public:
  explicit Order(std::vector<Column>& columns) : columns_(columns) {}

  // Sign of key a against key b from column `from` on.
  int Compare(uint32_t a, uint32_t b, size_t from) const {
    for (size_t c = from; c < columns_.size(); ++c) {
      const Column& column = columns_[c];
      int order;
      if (column.number) {
        const long double x = column.numbers[a];
        const long double y = column.numbers[b];
        order = x < y ? -1 : (y < x ? 1 : 0);
      } else {
        order = SignOf(CompareSortText(column.texts[a], column.texts[b], column.localeSort));
      }
      // The first column that differs decides. The direction is applied per column, so ascending
      // and descending columns can be mixed.
      if (order != 0) return column.ascending ? order : -order;
    }
    return 0;
  }

 private:
  std::vector<Column>& columns_;
};

// Keeps the first column's value beside the key's index, so that a comparison goes to the column
// arrays only on a tie.
template <class Primary>
struct Element {
  Primary primary;
  uint32_t index;
};

template <class Primary, class Less>
std::vector<uint32_t> SortBy(const std::vector<Primary>& primaries, Less less) {
  const size_t count = primaries.size();
  std::vector<Element<Primary>> elements;
  elements.reserve(count);
  // Fills from the last key to the first. For keys 5, 3, 5 the elements start as indexes 2, 1, 0,
  // and an ascending sort gives 1, 2, 0: of the two fives, the one offered last comes first. The
  // test before the decrement keeps the unsigned counter right for an empty list.
  for (size_t i = count; i-- > 0;) {
    // Indexes are 32 bits wide, which limits one sort to 2^32 keys.
    elements.push_back({primaries[i], static_cast<uint32_t>(i)});
  }
  // The sort must be stable; otherwise equal keys would lose the reverse offer order set up by the
  // loop above.
  std::stable_sort(elements.begin(), elements.end(), less);
  std::vector<uint32_t> order;
  order.reserve(count);
  for (const auto& element : elements) order.push_back(element.index);
  return order;
}

// The offered keys' order as indexes into offered.
std::vector<uint32_t> SortOrder(TDBManager& database,
                                const TListAndSortDisplayFieldInfoData& definition,
                                const std::vector<EntryId>& offered) {
  const size_t count = offered.size();
  std::vector<Column> columns;
  if (TextMode(definition)) {
    const TListSortAndDisplayFieldInfo& info = definition.Columns[0];
    // A single column stands for the whole definition; further columns are not consulted, just as
    // in SortKeyLess.
    Column& column = columns.emplace_back();
    column.number = false;
    column.ascending = info.Ascending != 0;
    column.localeSort = info.PunctuationAsSymbol != 0;
    column.texts.reserve(count);
    for (EntryId id : offered) column.texts.push_back(database.GetEntryText(id, false));
  } else {
    for (const TListSortAndDisplayFieldInfo& info : definition.Columns) {
      const TDBFieldInfo* field = database.GetField(info.FieldIndex);
      // A skipped column leaves no gap, so columns[0] below is the first column that takes part,
      // not necessarily the definition's first.
      if (field == nullptr || field->type.dataType == kDataTypeBinary) continue;
      // Adding a column may move the earlier ones. Their vectors hand over their buffers whole, so
      // pointers in texts to strings in shown stay valid; copying a Column would break them.
      Column& column = columns.emplace_back();
      column.ascending = info.Ascending != 0;
      column.localeSort = info.PunctuationAsSymbol != 0;
      column.number = IsNumberType(field->type.dataType);
      if (column.number) {
        column.numbers.reserve(count);
        for (EntryId id : offered) {
          // Each number is worked out once per key here, not again at every comparison.
          column.numbers.push_back(CachedNumber(database, field, id, column.localeSort));
        }
      } else if (field->type.dataType == kDataTypeLink) {
        // The linked display text, resolved once per key; the engine's own
        // link display follows the chain once for the whole column.
        column.shown.reserve(count);
        using Display = std::string (*)(const TDBFieldInfo&, const std::string&, TDBManager&);
        // target gives null unless the hook holds a plain function of exactly this type, so a
        // lambda installed there is never taken for the engine's own display.
        const Display* hook = EngineHooks().displayLinkValue.target<Display>();
        std::unique_ptr<TDBLinkResolver> resolver;
        if (hook != nullptr && *hook == &DisplayLinkValue) {
          resolver = std::make_unique<TDBLinkResolver>(database, *field);
        }
        std::string text;
        for (EntryId id : offered) {
          const std::string* stored = database.GetFieldValue(id, field);
          const char* value = stored != nullptr ? stored->c_str() : "";
          if (resolver != nullptr) {
            text = resolver->Display(value);
          } else {
            // With another display hook installed, the text is made key by key through the general
            // display function, so that the hook's result can count.
            TDataTypeInfo::CreateDisplayString(field, value, text, true, false, &database);
          }
          column.shown.push_back(text);
        }
        column.texts.reserve(count);
        // Pointers are taken only once shown is complete. Short strings may keep their characters
        // inside the string object, so a reallocation while filling would leave earlier pointers
        // dangling.
        for (const std::string& shown : column.shown) column.texts.push_back(shown.c_str());
      } else {
        column.texts.reserve(count);
        for (EntryId id : offered) {
          const std::string* stored = database.GetFieldValue(id, field);
          column.texts.push_back(stored != nullptr ? stored->c_str() : "");
        }
      }
    }
  }
  // With no column left all keys are equal, so the result is the plain reverse offer order: three
  // keys give 2, 1, 0. Returning here also keeps columns[0] below from reading an empty vector.
  if (columns.empty()) {
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(count - 1 - i);
    return order;
  }
  Order rest(columns);
  const Column& first = columns[0];
  if (first.number) {
    const bool ascending = first.ascending;
    return SortBy(first.numbers, [&](const Element<long double>& a, const Element<long double>& b) {
      // Differing first values decide at once. Equal ones go on to column 1, as column 0 has
      // nothing more to say.
      if (a.primary != b.primary) return ascending ? a.primary < b.primary : b.primary < a.primary;
      return rest.Compare(a.index, b.index, 1) < 0;
    });
  }
  const bool ascending = first.ascending;
  const bool localeSort = first.localeSort;
  return SortBy(first.texts, [&](const Element<const char*>& a, const Element<const char*>& b) {
    const int order = SignOf(CompareSortText(a.primary, b.primary, localeSort));
    // Descending order turns the test around instead of reversing the finished list, which would
    // also reverse equal keys and put the first offered in front.
    if (order != 0) return ascending ? order < 0 : order > 0;
    return rest.Compare(a.index, b.index, 1) < 0;
  });
}

}  // namespace

// The array starts zeroed and belongs to the store, so it must not be used after the store is
// gone. Later calls do not move it, because only the owning pointers are relocated.
long double* TSortNumberStore::Allocate(size_t count) {
  arrays_.push_back(std::make_unique<long double[]>(count));
  return arrays_.back().get();
}

// Gives 1 when key belongs before element and 0 otherwise, also when they are equal. Keys need
// their definition, database and numbers set beforehand.
int SortKeyLess(const SortKey& key, const SortKey& element) {
  const TListAndSortDisplayFieldInfoData& definition = *key.definition;
  if (TextMode(definition)) {
    const int order = CompareTexts(key, element);
    return definition.Columns[0].Ascending != 0 ? order < 0 : order > 0;
  }
  for (size_t c = 0; c < definition.Columns.size(); ++c) {
    const int order = CompareColumn(key, element, c);
    // CompareColumn has already applied the direction, so a negative result means key goes first
    // whichever way the column sorts.
    if (order != 0) return order < 0 ? 1 : 0;
  }
  return 0;
}

int SortKeyEqual(const SortKey& key, const SortKey& element) {
  const TListAndSortDisplayFieldInfoData& definition = *key.definition;
  if (TextMode(definition)) return CompareTexts(key, element) == 0 ? 1 : 0;
  for (size_t c = 0; c < definition.Columns.size(); ++c) {
    if (CompareColumn(key, element, c) != 0) return 0;
  }
  // Reached when no column tells the keys apart, which includes a definition without columns:
  // there all keys are equal.
  return 1;
}

void ResolveSortColumns(TDBManager& database, TListAndSortDisplayFieldInfoData& definition) {
  for (TListSortAndDisplayFieldInfo& column : definition.Columns) {
    // Comparisons find fields by FieldIndex alone, so names must be resolved before keys are
    // prepared or sorted.
    column.FieldIndex = database.GetFieldIndex(column.FieldName.c_str(), false);
  }
}

uint8_t* SortDialogChoices() {
  // One array shared by all callers: what is written through the pointer lasts until the process
  // ends. It starts with the first three choices on and the others off.
  static uint8_t choices[6] = {1, 1, 1, 0, 0, 0};
  return choices;
}

std::vector<uint32_t> SortEntryOrder(TDBManager& database,
                                     const TListAndSortDisplayFieldInfoData& definition,
                                     const std::vector<EntryId>& offered) {
  return SortOrder(database, definition, offered);
}

std::vector<EntryId> SortEntryIds(TDBManager& database,
                                  const TListAndSortDisplayFieldInfoData& definition,
                                  const std::vector<EntryId>& offered) {
  const std::vector<uint32_t> order = SortOrder(database, definition, offered);
  std::vector<EntryId> ids;
  ids.reserve(order.size());
  // Turns positions back into ids: offered ids 40, 10, 30 with order 1, 2, 0 give 10, 30, 40.
  for (uint32_t index : order) ids.push_back(offered[index]);
  return ids;
}

void TDBManager::PrepareSortKey(SortKey& key, TSortNumberStore& store) {
  // Cleared first, so that a text sort or a definition without columns leaves no stale array from
  // an earlier use of the key.
  key.numbers = nullptr;
  const TListAndSortDisplayFieldInfoData& definition = *key.definition;
  if (TextMode(definition) || definition.Columns.empty()) return;
  // One slot per definition column, text columns included, so that CompareColumn can use the same
  // column number as index. Slots skipped below keep their 0 and are not read.
  key.numbers = store.Allocate(definition.Columns.size());
  for (size_t c = 0; c < definition.Columns.size(); ++c) {
    const TListSortAndDisplayFieldInfo& info = definition.Columns[c];
    const TDBFieldInfo* field = GetField(info.FieldIndex);
    if (field == nullptr || !IsNumberType(field->type.dataType)) continue;
    key.numbers[c] = CachedNumber(*this, field, key.entryId, info.PunctuationAsSymbol != 0);
  }
}
