// The table print-out on a large table: 55,000 rows of four number
// columns with automatic widths (about 1,000 A4 pages).
//   first_page_ms: from constructing the print-out to page 1's metafile
//     closed, widths pass included (the preview waits for it);
//   pages/s of the whole pagination into metafiles and of printing to PDF;
//   ratio_vs_qtextdocument: our time for a 100-page PDF over the time of
//     QTextDocument printing the same rows as an HTML table through QPrinter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QPrinter>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/user/user.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures the table print-out in three ways: until the first page is done, as a full pagination
// into metafiles, and as a PDF written through the printer, the last also against QTextDocument.
// The benchmarks share one table and choose their row count through its marks, so each calls Mark
// before it starts. The print-out objects live for one run, while the table, its layout and its
// printer persist. main redirects TMPDIR to a private folder, which is where the PDF files go.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Database, layout and printer settings in one object. The constructor selects the "PDF" device
// once; PrintToPdf later adds the output file's name to the same setup.
struct Table {
  explicit Table(int rows) {
    for (const char* name : {"Brutto", "Lohnsteuer", "Soli", "Kirchensteuer"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      fields.push_back(db.InsertField(field, -1));
    }
    std::vector<TDBCategoryData*> entries;
    for (int i = 0; i < rows; ++i) {
      TDBRecordData* record = db.NewRecord("");
      double brutto = 1000 + i * 0.5;
      // Row 2 starts from 1001.00 and gives 180.18, 9.91 and 16.22 after rounding to two decimals.
      double values[4] = {brutto, brutto * 0.18, brutto * 0.18 * 0.055, brutto * 0.18 * 0.09};
      for (int f = 0; f < 4; ++f) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", values[f]);
        record->SetValue(fields[f]->valuePosition, text);
      }
      entries.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
      // Each entry starts out marked; Mark() changes that later.
      entries.back()->mark = 1;
    }
    db.AddEntriesToViews(entries, false);
    layout.Title1 = "Lohnsteuertabelle";
    layout.Title2 = "Monat";
    for (TDBFieldInfo* f : fields) {
      auto item = std::make_unique<TPrintItem>();
      item->FieldName = f->name;
      item->Title = f->name;
      layout.Items.push_back(std::move(item));
    }
    printer.GetSetup().DeviceName = "PDF";
  }
  // Leaves the first `rows` entries marked and unmarks the rest. Everything is marked first
  // because GetMarkedRecords would otherwise miss entries that an earlier, smaller call had
  // unmarked. With 5500, the entries counted 0 to 5499 get mark 1 and those from 5500 on get 0.
  void Mark(int rows) {
    int i = 0;
    std::vector<TDBCategoryData*> all;
    db.SetAllMarks(1);
    db.GetMarkedRecords(all);
    for (TDBCategoryData* e : all) e->mark = i++ < rows;
  }
  // Builds the table for QTextDocument from the marked entries, so Mark has to run first. The
  // cells hold the database's display texts rather than the stored values.
  std::string Html(int rows) {
    std::string html = "<h3>Lohnsteuertabelle</h3><table border=1 cellspacing=0><tr>";
    for (TDBFieldInfo* f : fields) html += "<th>" + f->name + "</th>";
    html += "</tr>";
    std::vector<TDBCategoryData*> all;
    db.GetMarkedRecords(all);
    // The second condition ends the loop when fewer entries are marked than were asked for.
    for (int r = 0; r < rows && r < static_cast<int>(all.size()); ++r) {
      html += "<tr>";
      for (TDBFieldInfo* f : fields) {
        std::string text;
        db.GetDisplayValue(all[r]->entryId, f, false, text, false, false);
        html += "<td align=right>" + text + "</td>";
      }
      html += "</tr>";
    }
    return html + "</table>";
  }

  TDBManager db;
  std::vector<TDBFieldInfo*> fields;
  TPrintData layout;
  TPrinter printer;
};

// A single instance for the whole process, so marks and printer settings left by one benchmark are
// still there in the next.
Table& BigTable() {
  static Table table(55000);
  return table;
}

// TMPDIR is read at each call. main has pointed it to the private folder by then, so a file left
// behind goes away with that folder.
std::string Output(const char* name) {
  return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name;
}

// The counter is taken inside the page callback. The benchmark's own time runs on until Paginate
// has returned, so it also holds the winding down after page 1.
void BM_FirstPage(benchmark::State& state) {
  Table& t = BigTable();
  t.Mark(55000);
  // Created once ahead of the loop, so opening the device is not timed. Each print-out borrows the
  // handle and is gone before DeleteDC.
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  double ms = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    TDBQelvarPrintOut out(&t.printer, "Tabelle", &t.db, t.layout, 0, nullptr, -1);
    out.MetafileMode = true;
    out.DC = printer;
    // The callback must be in place before Paginate runs. Further pages may still arrive before
    // the key message is handled; they return early and leave ms as it is.
    out.OnPageDone = [&](int page) {
      if (page != 1) return;
      // The clock is read before the message is posted, so stopping the pagination costs the
      // result nothing.
      ms = Seconds(start) * 1000;
      // Ends the pagination after this page, as Esc would.
      PostThreadMessageA(GetCurrentWindowThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    };
    out.Paginate();
  }
  state.counters["first_page_ms"] = ms;
  DeleteDC(printer);
}

// The row count comes from the registered argument. The rate uses the last iteration: 1,000 pages
// in 4 seconds would give 250.
void BM_Paginate(benchmark::State& state) {
  Table& t = BigTable();
  t.Mark(static_cast<int>(state.range(0)));
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    TDBQelvarPrintOut out(&t.printer, "Tabelle", &t.db, t.layout, 0, nullptr, -1);
    out.MetafileMode = true;
    out.DC = printer;
    out.Paginate();
    pages = out.PageCount();
    // Read while the print-out still exists, so freeing its metafiles is not part of the time.
    seconds = Seconds(start);
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages / seconds;
  DeleteDC(printer);
}

// Prints the marked rows to a file and returns the seconds, with the page count in *pages. The
// time covers the print-out's construction and the printing, but not the removal of the file.
double PrintToPdf(Table& t, int* pages) {
  std::string pdf = Output("print_bench.pdf");
  // The name goes into the shared printer's setup and has to be set before Print is called.
  t.printer.GetSetup().OutputName = pdf;
  auto start = Clock::now();
  TDBQelvarPrintOut out(&t.printer, "Tabelle", &t.db, t.layout, 0, nullptr, -1);
  t.printer.Print(nullptr, out, false);
  double s = Seconds(start);
  *pages = out.PageCount();
  std::filesystem::remove(pdf);
  return s;
}

void BM_DirectToPdf(benchmark::State& state) {
  Table& t = BigTable();
  t.Mark(static_cast<int>(state.range(0)));
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) seconds = PrintToPdf(t, &pages);
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages / seconds;
}

// Both sides get the same number of rows: ours through the marks, Qt's through the HTML made from
// those marked entries.
void BM_VersusQTextDocument(benchmark::State& state) {
  Table& t = BigTable();
  int rows = static_cast<int>(state.range(0));
  t.Mark(rows);
  double ours = 0, theirs = 0;
  int pages = 0, theirPages = 0;
  for (auto _ : state) {
    ours = PrintToPdf(t, &pages);
    // The string is assembled before the clock starts, so Qt is charged for parsing and layout but
    // not for our preparation.
    std::string html = t.Html(rows);
    auto start = Clock::now();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The same resolution the preview benchmark sets for its QPrinter.
    printer.setResolution(600);
    printer.setOutputFileName(QString::fromStdString(Output("qtd_bench.pdf")));
    QTextDocument document;
    document.setHtml(QString::fromLatin1(html.c_str()));
    document.print(&printer);
    // The pages print() made: the document laid out on the printer's page.
    document.setPageSize(printer.pageLayout().paintRectPoints().size());
    theirPages = document.pageCount();
    theirs = Seconds(start);
    std::filesystem::remove(Output("qtd_bench.pdf"));
  }
  state.counters["pages"] = pages;
  state.counters["qtextdocument_pages"] = theirPages;
  // Below 1 means our PDF was done sooner; 2 seconds against 8 would give 0.25.
  state.counters["ratio_vs_qtextdocument"] = ours / theirs;
}

BENCHMARK(BM_FirstPage)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paginate)->Arg(55000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectToPdf)->Arg(55000)->Iterations(1)->Unit(benchmark::kMillisecond);
// A tenth of the table, which at about 1,000 pages for 55,000 rows comes to roughly 100.
BENCHMARK(BM_VersusQTextDocument)->Arg(5500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string base = (getenv("TMPDIR") && *getenv("TMPDIR")) ? getenv("TMPDIR") : "/tmp";
  std::string folder = base + "/print-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 2;
  std::filesystem::create_directories(folder + "/config");
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  // Output() depends on this, so it has to precede the benchmarks.
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);  // starts Qt
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
