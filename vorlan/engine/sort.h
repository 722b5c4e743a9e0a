// Sort definitions and the keys the sorts order. A definition is a named
// list of columns (a data field with a direction); the settings component
// keeps the database's definitions and their stored form. The sorts
// themselves are TDBManager's (SortTree, GetSortedEntries, SortIds).
//
// Order: by the columns in turn; keys equal in every column come out in the
// reverse of the order in which they were offered (the order-statistic
// tree's insertion order with SortKeyEqual and SortKeyLess). Numbers, yes/no
// and dates compare as numbers cached once per key; other fields compare
// their stored texts with CompareSortText. Caller's thread only; each sort
// owns its cached numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/engine/items.h"

class TDBManager;
class TDBNode;

// One column of a list view or sort definition.
struct TListSortAndDisplayFieldInfo {
  int32_t Version = 2;
  uint8_t Alignment = 255;
  uint8_t Ascending = 1;
  uint8_t PunctuationAsSymbol = 0;  // string sort: 1 the locale's, 0 lstrcmpA
  uint8_t ReadOnly = 0;
  int32_t Width = 100;
  std::string FieldName;
  std::string Caption;
  int32_t Extra = 0;
  int32_t FieldIndex = -1;  // resolved from FieldName before every sort
};

// A list view (kind 0) or sort definition (kind 1).
struct TListAndSortDisplayFieldInfoData {
  std::vector<TListSortAndDisplayFieldInfo> Columns;
  int32_t Version = 4;
  std::string Name;
  uint8_t Kind = 0;
  EntryId StartEntry = kEntryRoot;
  uint8_t SortCategories = 0;  // 1: categories by their texts, records stay
  uint8_t Recursive = 1;       // 1: every level below the start node
  int32_t Extra = 0;
  uint8_t IgnoreCategories = 0;
  uint8_t NotifyControls = 0;
  std::string Description;
};

// The cached numbers of one sort, one array per key; freed with the store.
class TSortNumberStore {
 public:
  long double* Allocate(size_t count);

 private:
  std::vector<std::unique_ptr<long double[]>> arrays_;
};

// The element of the ordered container.
struct SortKey {
  const TListAndSortDisplayFieldInfoData* definition;
  TDBManager* database;
  TDBNode* node;  // the node being placed in a tree sort, else null
  EntryId entryId;
  long double* numbers;  // one per column in column mode, else null
};

// The container's two callbacks: 1 or 0.
int SortKeyEqual(const SortKey& key, const SortKey& element);
int SortKeyLess(const SortKey& key, const SortKey& element);

// Sets every column's field index from its field name (-1 when unknown).
void ResolveSortColumns(TDBManager& database, TListAndSortDisplayFieldInfoData& definition);

// The six choices the sort dialog remembers while the library is loaded:
// ascending, strings, whole database, children, children and subgroups,
// punctuation; 1, 1, 1, 0, 0, 0 before the first use.
uint8_t* SortDialogChoices();

// Sorts the entries by the definition (columns resolved) and returns them
// in container order. The engine's fast path behind the three sorts.
// The same order as indexes into offered.
std::vector<uint32_t> SortEntryOrder(TDBManager& database,
                                     const TListAndSortDisplayFieldInfoData& definition,
                                     const std::vector<EntryId>& offered);
std::vector<EntryId> SortEntryIds(TDBManager& database,
                                  const TListAndSortDisplayFieldInfoData& definition,
                                  const std::vector<EntryId>& offered);
