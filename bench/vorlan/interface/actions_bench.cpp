// Merged documents: a 64 KB rich-text template with 40 fields and 400
// placeholders for 1,000 records, beside a case-insensitive QString::replace
// per field. The calculation action over 100,000 records, beside a loop of
// QX_QueryCache::Matches with the same script.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vorlan/engine/engine.h"
#include "vorlan/interface/merge_document.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

// Compares two interface operations with simpler loops that do the same work. One fixture fills a
// database and a rich-text template for merging, the other a database and a stored script for
// calculating. Each benchmark makes its own fixture before the timed loop, so it starts from fresh
// data, and the fixture closes the databases when it ends. The direct loops reach the engine's
// object by looking up the interface handle in the database pool.
constexpr int kFields = 40, kMergeRecords = 1000, kCalcRecords = 100000;

FieldDescription Field(const std::string& name, int16_t type) {
  // The description holds only a pointer to its name, so the text is kept here beyond the life of
  // the argument. Callers pass the description on before they ask for the next one.
  static std::vector<std::string> names;
  names.push_back(name);
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.decimals = 2;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = names.back().c_str();
  return d;
}

// Adding 10 gives the 40 fields two digits each, Feld10 to Feld49. No name is then the beginning
// of another, as Feld1 would be of Feld10, so replacing one placeholder cannot hit part of a
// longer one.
std::string FieldName(int f) { return "Feld" + std::to_string(10 + f); }

struct MergeFixture {
  VORLAN_DB db = nullptr;
  std::vector<EntryId> entries;
  std::string templateText;
  std::string folder;
  MergeFixture() {
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 3, 0, 1);
    for (int f = 0; f < kFields; ++f) {
      FieldDescription d = Field(FieldName(f), 0);
      VORLAN_AddField(db, &d, -1, 1);
    }
    for (int r = 0; r < kMergeRecords; ++r) {
      const EntryId entry = VORLAN_AddRecord(db, -2, ("Satz " + std::to_string(r)).c_str(), 0,
                                             nullptr, -1, 1, nullptr);
      // Record 3 gets "Wert 15" and a second line "zwei" in field 5. The line break makes each
      // merge translate one per value.
      for (int f = 0; f < kFields; ++f)
        VORLAN_SetData(db, f, ("Wert " + std::to_string(r * f) + "\nzwei").c_str(), entry, 0,
                       nullptr, nullptr);
      entries.push_back(entry);
    }
    // 400 placeholders, each field ten times, in 64 KB of rich text.
    templateText = "{\\rtf1\\ansi ";
    const std::string filler(150, 'x');
    for (int p = 0; p < 400; ++p)
      templateText += filler + " \\par $" + FieldName(p % kFields) + " ";
    templateText.resize(64 * 1024 - 1, ' ');
    templateText += "}";
    char name[] = "/tmp/actions_benchXXXXXX";
    // mkdtemp writes the unique name over the X characters, so it needs a writable array and not a
    // literal. The slash added next lets callers append a file name directly.
    folder = mkdtemp(name);
    folder += "/";
  }
  // Closes every open database and not just its own, so two fixtures must not be alive at once.
  ~MergeFixture() {
    std::system(("rm -rf '" + folder + "'").c_str());
    VORLAN_CloseAllDBs();
  }
};

void BM_MergeDocument(benchmark::State& state) {
  MergeFixture fixture;
  TDBManager* database = DatabasePool().Find(fixture.db);
  const std::string output = fixture.folder + "out.rtf";
  for (auto _ : state) {
    // One pass merges all 1,000 records into the same output path, so the reported time is for
    // 1,000 documents.
    for (EntryId entry : fixture.entries)
      benchmark::DoNotOptimize(vorlan_interface::MergeDocument(
          database, entry, "vorlage.rtf", fixture.templateText, output.c_str()));
  }
}
BENCHMARK(BM_MergeDocument)->Unit(benchmark::kMillisecond);

// The same merge as a case-insensitive replace per field over the whole
// text, with the same line-break translation and file write.
void BM_MergeByQStringReplaceBeside(benchmark::State& state) {
  MergeFixture fixture;
  TDBManager* database = DatabasePool().Find(fixture.db);
  const QString text = QString::fromLatin1(fixture.templateText.c_str());
  const QString output = QString::fromLatin1((fixture.folder + "out.rtf").c_str());
  std::string shown;
  for (auto _ : state) {
    for (EntryId entry : fixture.entries) {
      // Starts each record from the unfilled template; the copy shares its text until the first
      // change.
      QString result = text;
      for (int f = 0; f < database->GetFieldCount(); ++f) {
        const TDBFieldInfo* field = database->GetField(f);
        shown.clear();
        database->GetDisplayValue(entry, field, false, shown, true, true);
        QString value = QString::fromLatin1(shown.c_str());
        // Carriage returns go first, so a break of two characters becomes one \par and not a \par
        // with a stray character beside it.
        value.remove(QChar('\r'));
        value.replace(QChar('\n'), QStringLiteral("\\par "));
        result.replace(QStringLiteral("$") + QString::fromLatin1(field->name.c_str()), value,
                       Qt::CaseInsensitive);
      }
      // The template has no such placeholder, so this costs one more search through the whole
      // text.
      result.replace(QStringLiteral("$DATE"), QStringLiteral("01.01.2026"), Qt::CaseInsensitive);
      QFile file(output);
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(result.toLatin1());
    }
  }
}
BENCHMARK(BM_MergeByQStringReplaceBeside)->Unit(benchmark::kMillisecond);

// Computes Summe from the other two fields: record 7 has Betrag 7 and Menge 3 and gets 22. Both
// calculation benchmarks use this one text, so they do the same arithmetic.
constexpr const char* kScript = "Summe := Betrag * Menge + 1; 1;";

struct CalcFixture {
  VORLAN_DB db = nullptr;
  std::vector<EntryId> entries;
  CalcFixture() {
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 3, 0, 1);
    const char* names[] = {"Betrag", "Menge", "Summe"};
    for (const char* name : names) {
      FieldDescription d = Field(name, 1);
      VORLAN_AddField(db, &d, -1, 1);
    }
    for (int r = 0; r < kCalcRecords; ++r) {
      const EntryId entry =
          VORLAN_AddRecord(db, -2, ("Satz " + std::to_string(r)).c_str(), 0, nullptr, -1, 1, nullptr);
      // Betrag repeats from 0 to 999, so record 1007 has the value 7 again.
      VORLAN_SetData(db, 0, std::to_string(r % 1000).c_str(), entry, 0, nullptr, nullptr);
      VORLAN_SetData(db, 1, "3", entry, 0, nullptr, nullptr);
      entries.push_back(entry);
    }
    TDBSettingsSets* sets = SettingsOf(*DatabasePool().Find(db));
    // Add returns the position at which EntryAt finds the new set. BM_CalculationAction asks for
    // it by the same name, so the two strings must agree.
    sets->Calc.EntryAt(sets->Calc.Add("Rechnen"))->Script = kScript;
  }
  ~CalcFixture() { VORLAN_CloseAllDBs(); }
};

void BM_CalculationAction(benchmark::State& state) {
  CalcFixture fixture;
  for (auto _ : state) {
    // One call handles all 100,000 records, passed as a count and a pointer to the ids.
    benchmark::DoNotOptimize(VORLAN_ExecAction(fixture.db, 0, 0, 12, "Rechnen",
                                               static_cast<int>(fixture.entries.size()),
                                               fixture.entries.data()));
  }
}
BENCHMARK(BM_CalculationAction)->Unit(benchmark::kMillisecond);

void BM_MatchesLoopBeside(benchmark::State& state) {
  CalcFixture fixture;
  TDBManager* database = DatabasePool().Find(fixture.db);
  for (auto _ : state) {
    // The query is built and compiled once per pass inside the timed region, and its cost is
    // spread over 100,000 calls of Matches.
    QX_QueryCache query(database, kScript, true);
    // A copy is needed because StripQueryComments changes the string in place, and the script is
    // constant.
    std::string stripped = kScript;
    StripQueryComments(stripped, nullptr);
    query.Compile(stripped.c_str());
    for (EntryId entry : fixture.entries) benchmark::DoNotOptimize(query.Matches(entry));
  }
}
BENCHMARK(BM_MatchesLoopBeside)->Unit(benchmark::kMillisecond);

}  // namespace
