// Writing and reading one database's embedded settings through a memory
// file (100 layouts of 20 columns, 100 sort definitions of 10 columns, six
// sets of 100 entries with 20 field names each), beside unpacking the same
// bytes with bzip2, which every load of a packed database does.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/print/print_layout.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

// Times writing, reading and bzip2 unpacking over one shared data set. The constructor fills
// settings and layouts, writes them once in plain form into body and compresses body into packed.
// The write benchmark repeats that Write on an empty file, the read benchmark parses body, and the
// unpack benchmark expands packed and checks the resulting length. The sections lie one after
// another in the file, so readers must follow the order of Write. The last benchmark writes a
// single section and times reading just that.
struct TSettingsFixture {
  TDBSettingsSets settings;
  TPrintLayoutList layouts;
  std::vector<char> body;
  std::vector<char> packed;

  TSettingsFixture() {
    for (int i = 0; i < 100; ++i) {
      TPrintData layout;
      layout.Name = "Layout " + std::to_string(i);
      layout.Title1 = "Adressliste";
      layout.SortName = "Sortierung " + std::to_string(i);
      for (int c = 0; c < 20; ++c) {
        auto item = std::make_unique<TPrintItem>();
        item->FieldName = "Feld " + std::to_string(c);
        item->Title = "Spalte " + std::to_string(c);
        layout.Items.push_back(std::move(item));
      }
      layouts.Append(layout);
      TListAndSortDisplayFieldInfoData def;
      def.Name = "Sortierung " + std::to_string(i);
      def.Kind = 1;
      for (int c = 0; c < 10; ++c) {
        TListSortAndDisplayFieldInfo column;
        column.FieldName = "Feld " + std::to_string(c);
        def.Columns.push_back(column);
      }
      settings.ListAndSort.AppendEntry(def);
    }
    // These entries must exist before the loop further down, which dereferences EntryAt(0) to
    // EntryAt(99) to fill in their contents.
    for (int s = 0; s < TDBEmbeddedSettings::kSettingsSetCount; ++s) {
      TBaseConfigClass& set = *settings.SetAt(s);
      for (int i = 0; i < 100; ++i) set.Add(("Satz " + std::to_string(i)).c_str());
    }
    auto addFields = [](TUSStrings& fields) {
      for (int f = 0; f < 20; ++f) fields.Add("Datenfeld " + std::to_string(f));
    };
    for (int i = 0; i < 100; ++i) {
      addFields(settings.ClipBoard.EntryAt(i)->Fields);
      addFields(settings.FieldConfig.EntryAt(i)->Fields);
      settings.FileExport.EntryAt(i)->Definition.Assign(std::string(400, 'x').data(), 400);
      addFields(settings.Email.EntryAt(i)->Fields);
      addFields(settings.Replace.EntryAt(i)->Fields);
      settings.Calc.EntryAt(i)->Script = "Summe := Summe + Betrag;";
    }
    TMemFile file(1 << 20);
    Write(file);
    body.assign(file.GetData(), file.GetData() + file.Length());
    // bzip2 guarantees a fit when the output buffer is one percent larger than the input plus 600
    // bytes: a body of 500,000 bytes gets 505,600. The call then overwrites size with the packed
    // length, and the second resize cuts the vector to it.
    unsigned int size = static_cast<unsigned int>(body.size() + body.size() / 100 + 600);
    packed.resize(size);
    BZ2_bzBuffToBuffCompress(packed.data(), &size, body.data(), static_cast<unsigned int>(body.size()),
                             9, 0, 30);
    packed.resize(size);
  }

  // BM_SettingsRead reads in this same order without seeking between sections, so a change of
  // order here has to be made there too.
  void Write(TBaseFile& file) {
    settings.WriteListAndSort(file);
    layouts.WriteLayouts(file);
    for (int s = 0; s < TDBEmbeddedSettings::kSettingsSetCount; ++s) settings.WriteSettingsSet(s, file);
  }
};

// Built on the first call. The benchmarks call this ahead of their timed loops, so the cost of
// filling and compressing stays out of the results.
TSettingsFixture& Fixture() {
  static TSettingsFixture fixture;
  return fixture;
}

void BM_SettingsWrite(benchmark::State& state) {
  TSettingsFixture& fixture = Fixture();
  for (auto _ : state) {
    // A new file per pass makes each write start from nothing; creating and destroying it is part
    // of the measured time.
    TMemFile file(1 << 20);
    fixture.Write(file);
    benchmark::DoNotOptimize(file.Length());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.body.size()));
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State& state) {
  TSettingsFixture& fixture = Fixture();
  TMemFile file(static_cast<int32_t>(fixture.body.size()));
  file.Write(fixture.body.data(), static_cast<int32_t>(fixture.body.size()));
  for (auto _ : state) {
    // Without the rewind, the second pass would start behind the last section.
    file.SeekToBegin();
    // Fresh receivers keep one pass from adding to the entries of the one before.
    TDBSettingsSets settings;
    TPrintLayoutList layouts;
    bool ok = settings.ReadListAndSort(file);
    layouts.ReadLayouts(file);
    for (int s = 0; s < TDBEmbeddedSettings::kSettingsSetCount; ++s) {
      // The read stands left of && so that it runs even after a refused set. With ok first, a
      // failure would skip the remaining sets and shorten the measured work.
      ok = settings.ReadSettingsSet(s, file) && ok;
    }
    if (!ok) state.SkipWithError("read refused");
    benchmark::DoNotOptimize(layouts.GetLayoutCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.body.size()));
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMicrosecond);

void BM_UnpackSameBytes(benchmark::State& state) {
  TSettingsFixture& fixture = Fixture();
  std::vector<char> out(fixture.body.size());
  for (auto _ : state) {
    // Capacity on entry, unpacked length on return, so it is set again in each pass.
    unsigned int size = static_cast<unsigned int>(out.size());
    const int result = BZ2_bzBuffToBuffDecompress(out.data(), &size, fixture.packed.data(),
                                                  static_cast<unsigned int>(fixture.packed.size()), 0, 0);
    if (result != BZ_OK || size != fixture.body.size()) state.SkipWithError("unpack failed");
  }
  // Counted in plain bytes, not packed ones, so that the rate compares directly with
  // BM_SettingsRead.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.body.size()));
  state.counters["plain_bytes"] = static_cast<double>(fixture.body.size());
  state.counters["packed_bytes"] = static_cast<double>(fixture.packed.size());
}
BENCHMARK(BM_UnpackSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Each part alone: 0 list and sort definitions, 1 layouts, 2 to 7 the six
// settings sets.
void BM_SettingsReadPart(benchmark::State& state) {
  TSettingsFixture& fixture = Fixture();
  TMemFile file(1 << 20);
  const int part = static_cast<int>(state.range(0));
  if (part == 0) fixture.settings.WriteListAndSort(file);
  if (part == 1) fixture.layouts.WriteLayouts(file);
  // The two numbers are offset by two: part 2 is set 0 and part 7 is set 5.
  if (part >= 2) fixture.settings.WriteSettingsSet(part - 2, file);
  for (auto _ : state) {
    file.SeekToBegin();
    TDBSettingsSets settings;
    TPrintLayoutList layouts;
    if (part == 0) settings.ReadListAndSort(file);
    if (part == 1) layouts.ReadLayouts(file);
    if (part >= 2) settings.ReadSettingsSet(part - 2, file);
  }
  state.SetLabel(part == 0 ? "list and sort" : part == 1 ? "layouts" : "settings set");
}
// DenseRange includes both ends, which gives eight runs.
BENCHMARK(BM_SettingsReadPart)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
}  // namespace
