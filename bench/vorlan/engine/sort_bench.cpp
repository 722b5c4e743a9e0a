// Speed of sorting and rebuilding views on a million entries: the engine's
// flat sort against std::stable_sort of {key, entry id} over the same
// records with the same comparison, and rebuilding every view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vorlan/engine/engine.h"

namespace {

// Sorts shared records through the engine and, for comparison, through std::stable_sort over small
// key arrays, then times the rebuilding of views on a separate tree. The sort data are made on
// first use and only read by the benchmarks. Both sides build their keys inside the timed region,
// so reading the stored values counts for each. Fixed random seeds give the same data in every
// run.
constexpr int kRecords = 1000000;

// A million top-level records with a random number and a random word.
struct SortData {
  SortData() : db(3) {
    TDBFieldInfo number;
    number.name = "Zahl";
    number.type.dataType = kDataTypeNumber;
    db.InsertField(number, -1);
    TDBFieldInfo text;
    text.name = "Name";
    db.InsertField(text, -1);
    std::mt19937 random(7);
    const char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xE4\xF6\xFC\xC4-' ";
    std::vector<TDBCategoryData*> entries;
    entries.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      TDBRecordData* record = db.NewRecord("r");
      // Gives a number such as "4711.37": a whole part from 0 to 99999 and decimals from 10 to 99.
      // That is 9,000,000 possible values for a million records, so some will be equal.
      std::string number = std::to_string(random() % 100000);
      number += '.';
      number += std::to_string(10 + random() % 90);
      // Writes straight into the value list; 0 and 1 are the fields in the order in which they
      // were inserted.
      record->values[0] = number;
      std::string word;
      const int length = 4 + static_cast<int>(random() % 8);
      // Words have 4 to 11 characters. The size less one leaves out the closing zero byte, which
      // would otherwise end up inside a word.
      for (int k = 0; k < length; ++k) word += letters[random() % (sizeof letters - 1)];
      record->values[1] = word;
      entries.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
      // Ids are kept in the order of creation, which is the starting order for the stable sorts.
      ids.push_back(entries.back()->entryId);
    }
    db.AddEntriesToViews(entries, false);
    db.RefreshViews();
  }
  TDBManager db;
  std::vector<EntryId> ids;  // tree order
};

SortData& Data() {
  // Made on first use and kept until the process ends, so no time goes into destroying a million
  // records at exit.
  static SortData* data = new SortData();
  return *data;
}

// Describes a sort by one field. The choice between word and string sort lies only in
// PunctuationAsSymbol, 0 or 1.
TListAndSortDisplayFieldInfoData By(const char* field, bool stringSort) {
  TListAndSortDisplayFieldInfoData definition;
  definition.Kind = 1;
  TListSortAndDisplayFieldInfo column;
  column.FieldName = field;
  column.PunctuationAsSymbol = stringSort ? 1 : 0;
  definition.Columns.push_back(column);
  return definition;
}

void BM_GetSortedEntries(benchmark::State& state, const char* field, bool stringSort) {
  SortData& data = Data();
  const TListAndSortDisplayFieldInfoData definition = By(field, stringSort);
  for (auto _ : state) {
    int count = 0;
    int* ids = nullptr;
    // The call returns a new array through the pointer; the caller owns it and must free it with
    // delete[] in each pass.
    data.db.GetSortedEntries(definition, &count, &ids);
    benchmark::DoNotOptimize(ids);
    delete[] ids;
  }
}
BENCHMARK_CAPTURE(BM_GetSortedEntries, number, "Zahl", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetSortedEntries, text_word_sort, "Name", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetSortedEntries, text_string_sort, "Name", true)
    ->Unit(benchmark::kMillisecond);

// The same records as {number, entry id}, parsed alike, built and sorted in
// the timed region.
void BM_StableSortNumbers(benchmark::State& state) {
  SortData& data = Data();
  const TDBFieldInfo* field = data.db.GetField(0);
  struct Key {
    long double number;
    EntryId id;
  };
  for (auto _ : state) {
    std::vector<Key> keys;
    keys.reserve(data.ids.size());
    for (EntryId id : data.ids) {
      long double number = 0;
      const std::string* stored = data.db.GetFieldValue(id, field);
      // Called for its parsing, not its result: the number read from the stored text comes back
      // through the pointer, and the comparison with the empty text is ignored.
      TDataTypeInfo::CompareValues(field, stored->c_str(), "", false, false, false, &number,
                                   &data.db);
      keys.push_back({number, id});
    }
    // Equal numbers stay in the order of the id list, which makes the outcome definite despite
    // duplicates.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.number < b.number; });
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_StableSortNumbers)->Unit(benchmark::kMillisecond);

// {pointer to the stored text, entry id} with CompareSortText.
void BM_StableSortTexts(benchmark::State& state, bool stringSort) {
  SortData& data = Data();
  const TDBFieldInfo* field = data.db.GetField(1);
  struct Key {
    const char* text;
    EntryId id;
  };
  for (auto _ : state) {
    std::vector<Key> keys;
    keys.reserve(data.ids.size());
    // Only pointers into the stored strings are kept, so the records must not change until the
    // sort is done.
    for (EntryId id : data.ids) keys.push_back({data.db.GetFieldValue(id, field)->c_str(), id});
    std::stable_sort(keys.begin(), keys.end(), [stringSort](const Key& a, const Key& b) {
      return CompareSortText(a.text, b.text, stringSort) < 0;
    });
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK_CAPTURE(BM_StableSortTexts, word_sort, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortTexts, string_sort, true)->Unit(benchmark::kMillisecond);

// A million entries: 100,000 categories in three levels (100, 1,000 and
// 98,900) and 900,000 records spread over them.
void BM_RebuildViews(benchmark::State& state) {
  TDBManager db(3);
  std::mt19937 random(11);
  std::vector<TDBCategoryData*> entries;
  std::vector<int32_t> categories;
  auto category = [&](int32_t parent) {
    auto info = std::make_unique<TDBCategoryInfo>();
    info->categoryId = db.nextCategoryId++;
    info->parentCategoryId = parent;
    info->name = "k";
    info->expanded = 1;
    // The id is read before RegisterCategory gets the pointer, so nothing below depends on what
    // the call does with it.
    const int32_t id = info->categoryId;
    db.RegisterCategory(info);
    // These category entries carry the record id -1 instead of a record of their own.
    entries.push_back(db.NewEntry(id, -1, true, -1, -1));
    categories.push_back(id);
    return id;
  };
  std::vector<int32_t> top, middle;
  for (int i = 0; i < 100; ++i) top.push_back(category(-2));
  // Deals ten to each top category: number 205 goes under top[5].
  for (int i = 0; i < 1000; ++i) middle.push_back(category(top[i % 100]));
  for (int i = 0; i < 98900; ++i) category(middle[random() % middle.size()]);
  for (int i = 0; i < 900000; ++i) {
    TDBRecordData* record = db.NewRecord("r");
    // Draws from the categories of all three levels, so records also sit beside subcategories.
    entries.push_back(
        db.NewEntry(categories[random() % categories.size()], record->recordId, false, -1, -1));
  }
  // Adding is done once, outside the loop; the passes then rebuild views over the same unchanged
  // entries.
  db.AddEntriesToViews(entries, false);
  for (auto _ : state) {
    db.RebuildViews();
    benchmark::DoNotOptimize(db.GetView(0)->root.GetChildCount());
  }
}
BENCHMARK(BM_RebuildViews)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
