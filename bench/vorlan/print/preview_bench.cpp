// The print preview on the calculator's table: 55,000 rows of four number
// columns (about 900 A4 pages), "PDF" printer, offscreen.
//   preview_first_page_ms: RunPrintPreview to the end of the first paint
//     that played page 1 (pagination without metafiles, page 1 recorded
//     when it is first played);
//   page_turn_ms: Ctrl+End's move to the last page to its painted end;
//   ratio_vs_qprintpreviewwidget: our first page over QPrintPreviewWidget's
//     construction to first paint, its paintRequested drawing the same rows
//     with QPainter on a 600-dpi A4 QPrinter (qt_pages: its page count).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/owl/window_host.h"
#include "platform/user/user.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/preview.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times the modal print preview against QPrintPreviewWidget on one table that is built once and
// shared. TimePreview installs a paint observer and a modal responder before it enters the
// preview's modal loop: the observer notes the first paint that has page 1 recorded, and the
// responder then turns to the end and closes the window so that the call returns. TimeQtPreview
// draws the same cell texts through a paintRequested handler. The benchmarks copy the times into
// counters, and main prepares private folders and the environment before the first window starts
// Qt.
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Holds the rows twice: in db for the preview and as plain text in cells for the Qt drawing, so
// both sides show identical strings. fields keeps the pointers InsertField returned, which belong
// with this db.
struct Table {
  explicit Table(int rows) {
    // The names are Latin-1 bytes. The escape \xE4 ends before the "t" because that is no hex
    // digit; a following letter from a to f would be swallowed into it.
    for (const char* name : {"Bruttolohn bis", "Lohnsteuer", "Solidarit\xE4tszuschlag", "Kirchensteuer"}) {
      TDBFieldInfo field;
      field.name = name;
      field.type.dataType = kDataTypeNumber;
      field.type.decimals = 2;
      fields.push_back(db.InsertField(field, -1));
    }
    std::vector<TDBCategoryData*> entries;
    for (int i = 0; i < rows; ++i) {
      TDBRecordData* record = db.NewRecord("");
      double brutto = 1000 + i * 0.5;
      // Row 0 gives 1000.00, 180.00, 9.90 and 16.20; row 1 starts from 1000.50.
      double values[4] = {brutto, brutto * 0.18, brutto * 0.18 * 0.055, brutto * 0.18 * 0.09};
      std::vector<std::string> row;
      for (int f = 0; f < 4; ++f) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", values[f]);
        // Values are stored under the field's valuePosition, not under the loop index f.
        record->SetValue(fields[f]->valuePosition, text);
        row.push_back(text);
      }
      cells.push_back(row);
      entries.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
      entries.back()->mark = 1;
    }
    // The entries are collected first and handed to the views in one call rather than row by row.
    db.AddEntriesToViews(entries, false);
    layout.Title1 = "Lohnsteuertabelle";
    for (TDBFieldInfo* f : fields) {
      auto item = std::make_unique<TPrintItem>();
      item->FieldName = f->name;
      item->Title = f->name;
      layout.Items.push_back(std::move(item));
    }
  }
  TDBManager db;
  std::vector<TDBFieldInfo*> fields;
  std::vector<std::vector<std::string>> cells;
  TPrintData layout;
};

// The 55,000 rows are built on the first call and reused afterwards. The benchmarks call this
// before their timing loops, so the build stays out of the measurements.
Table& BigTable() {
  static Table table(55000);
  return table;
}

struct PreviewTimes {
  double firstPage = 0, pageTurn = 0;
  int pages = 0;
};

// The lambdas hold references to locals of this function, so the observer has to be removed before
// it returns. A time that was not taken stays 0.
PreviewTimes TimePreview(Table& t) {
  LibraryPrinter()->GetSetup().DeviceName = "PDF";
  PreviewTimes times;
  bool painted = false;
  auto start = Clock::now();
  SetPreviewPaintObserver([&](TQLVPreviewWindow& preview) {
    // The observer can run for several paints. The painted flag keeps the first one with page 1
    // recorded, so the repaint after the scroll does not overwrite firstPage.
    if (!painted && preview.PrintOut->PageRecorded(1)) {
      painted = true;
      times.firstPage = Ms(start);
    }
  });
  ScopedModalResponder responder([&](const ModalContext& context) {
    // A modal window of another kind gives null here and is left alone.
    auto* preview = dynamic_cast<TQLVPreviewWindow*>(WindowObjectOf(context.window));
    if (!preview) return;
    // Without a paint of page 1 so far, this forces the pending one now, so that the first page is
    // timed before the page turn starts.
    if (!painted) UpdateWindow(*preview->Client);
    times.pages = preview->PrintOut->PageCount();
    TProfiScroller& s = preview->Client->GetScroller();
    auto turn = Clock::now();
    s.ScrollTo(s.XPos, s.YRange);  // Ctrl+End; the scroller repaints at once
    times.pageTurn = Ms(turn);
    // Ends the modal loop; without it RunPrintPreview would not return.
    SendMessageA(context.window, WM_CLOSE, 0, 0);
  });
  // The preview gets a pointer to a copy, so changes made through it do not reach the shared
  // table's layout.
  TPrintData layout = t.layout;
  RunPrintPreview(&t.db, &layout, nullptr, 0, nullptr, -1);
  SetPreviewPaintObserver(nullptr);
  return times;
}

// QPrintPreviewWidget drawing the same table: cell text and frame, title,
// page line, Liberation Sans 10 pt.
double TimeQtPreview(const Table& t, int* pages) {
  // Starts ahead of the printer's construction, so setting up QPrinter counts for the Qt side.
  auto start = Clock::now();
  QPrinter printer(QPrinter::HighResolution);
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The widget keeps a pointer to the printer. Being declared later it is destroyed first, so the
  // pointer stays valid for its whole life.
  QPrintPreviewWidget widget(&printer);
  QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) {
    QPainter painter(p);
    QFont font("Liberation Sans", 10);
    painter.setFont(font);
    QFontMetricsF metrics(font, p);
    const QRectF page = p->pageLayout().paintRectPixels(p->resolution());
    // Ten millimetres in device pixels: 600 * 10 / 25.4 is about 236.
    const double margin = p->resolution() * 10 / 25.4;
    const double row = metrics.height() * 1.1;
    const double width = (page.width() - 2 * margin) / 4;
    // Three row heights are kept free: two above the first table row for the title, and at least
    // one between the last row and the page line. The cast rounds down so that no partial row is
    // drawn. The result must be at least 1, or the loop below would not advance.
    const int perPage = static_cast<int>((page.height() - 2 * margin - 3 * row) / row);
    int number = 1;
    for (size_t first = 0; first < t.cells.size(); first += perPage, ++number) {
      // A painter begins on the first page already, so a new page is requested from the second one
      // on.
      if (first) p->newPage();
      painter.drawText(QPointF(margin, margin + row), "Lohnsteuertabelle");
      for (size_t r = first; r < std::min(t.cells.size(), first + perPage); ++r) {
        // r - first is the row within the page; the first one sits two row heights below the
        // margin, under the title.
        double y = margin + row * (2 + (r - first));
        for (int c = 0; c < 4; ++c) {
          QRectF cell(margin + c * width, y, width, row);
          painter.drawRect(cell);
          painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                           QString::fromLatin1(t.cells[r][c].c_str()));
        }
      }
      painter.drawText(QPointF(margin, page.height() - margin), QString("Seite: %1").arg(number));
    }
  });
  widget.resize(800, 800);
  widget.show();
  widget.updatePreview();
  QApplication::processEvents();
  // grab() renders the widget synchronously, so the painting is finished when the clock is read.
  widget.grab();
  *pages = widget.pageCount();
  return Ms(start);
}

// times is overwritten in each iteration, so the counters show the last one.
void BM_Preview(benchmark::State& state) {
  Table& t = BigTable();
  PreviewTimes times;
  for (auto _ : state) times = TimePreview(t);
  state.counters["preview_first_page_ms"] = times.firstPage;
  state.counters["page_turn_ms"] = times.pageTurn;
  state.counters["pages"] = times.pages;
}

// Both previews run in the same iteration and on the same rows. A ratio below 1 means our first
// page came sooner: 300 ms against 600 ms gives 0.5.
void BM_VersusQPrintPreviewWidget(benchmark::State& state) {
  Table& t = BigTable();
  double ours = 0, theirs = 0;
  int qtPages = 0, pages = 0;
  for (auto _ : state) {
    PreviewTimes times = TimePreview(t);
    ours = times.firstPage;
    pages = times.pages;
    theirs = TimeQtPreview(t, &qtPages);
  }
  state.counters["pages"] = pages;
  state.counters["qt_pages"] = qtPages;
  state.counters["ratio_vs_qprintpreviewwidget"] = ours / theirs;
}

BENCHMARK(BM_Preview)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VersusQPrintPreviewWidget)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string base = (getenv("TMPDIR") && *getenv("TMPDIR")) ? getenv("TMPDIR") : "/tmp";
  std::string folder = base + "/preview-bench-XXXXXX";
  // mkdtemp replaces the X characters in place, so folder holds the real path from here on.
  if (!mkdtemp(folder.data())) return 2;
  std::filesystem::create_directories(folder + "/config");
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  // base was read above, before TMPDIR is redirected. Both variables must be set before Qt starts,
  // so that it sees the private folders.
  setenv("TMPDIR", folder.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);  // starts Qt
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing and changing the exit code.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
