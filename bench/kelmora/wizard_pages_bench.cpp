// The import wizard's field page and its coloured list, each against the
// least that does the same work, in one run:
// - activating the field page (source lists and row count) on a
//   1,000,000-row, 10-column SQLite table, against a bare SQLExecDirect
//   and SQLFetch loop over the same statement;
// - 10,000 coloured entries and one paint, against QListWidget::addItem of
//   the same texts and one paint.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelmora/connection.h"
#include "kelmora/field_page.h"
#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/xlistbox.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/odbc_includes.h"

namespace {

// Times two parts of the wizard's user interface against plain counterparts. For the field page,
// Data() creates a large SQLite table once; the page is then activated repeatedly inside a running
// property sheet, while the counterpart steps through the rows over its own ODBC connection. For
// the list, both sides receive the same texts and are made to paint at once, so drawing falls
// inside the measured time. main() prepares the window layer before a benchmark runs, since the
// widgets depend on it.
constexpr int kRows = 1000000;
constexpr int kEntries = 10000;
const char kStatement[] = "SELECT * FROM \"gross\"";

struct Fixture {
  std::string folder, database;
};

// The SQLite file and an odbcinst.ini that names the SQLite driver
// "SQLite3"; both removed at exit.
const Fixture& Data() {
  static const Fixture fixture = [] {
    Fixture f;
    const char* tmp = getenv("TMPDIR");
    f.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pages-bench-XXXXXX";
    if (!mkdtemp(f.folder.data())) abort();
    static const std::string folder = f.folder;
    atexit([] { std::filesystem::remove_all(folder); });
    std::string driver;
    // The loop does not stop at a match, so the last readable path wins. Without a driver the
    // process ends, as no benchmark of the page could connect.
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                             "/usr/lib64/libsqlite3odbc.so"})
      if (access(path, R_OK) == 0) driver = path;
    if (driver.empty()) abort();
    std::ofstream(f.folder + "/odbcinst.ini") << "[SQLite3]\nDriver=" << driver << "\n";
    std::ofstream(f.folder + "/odbc.ini") << "";
    // Must be set before the first ODBC connection, which happens only after Data() has returned.
    setenv("ODBCSYSINI", f.folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    f.database = f.folder + "/quelle.db";
    sqlite3* db = nullptr;
    if (sqlite3_open(f.database.c_str(), &db) != SQLITE_OK) abort();
    // The table is created first and BEGIN follows in the same string, so the million inserts run
    // in one transaction, closed by COMMIT below.
    sqlite3_exec(db,
                 "CREATE TABLE gross (id INTEGER, name TEXT, vorname TEXT, ort TEXT, plz TEXT, betrag REAL, "
                 "tag TEXT, gruppe INTEGER, code TEXT, bemerkung TEXT); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO gross VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "Name " + std::to_string(i % 9973), city = "Stadt " + std::to_string(i % 101);
      sqlite3_bind_int(insert, 1, i);
      // SQLITE_TRANSIENT makes SQLite take its own copy, because these strings end with the loop
      // pass while the binding stays until it is replaced. The literals further down live for the
      // whole program and are bound without a copy.
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, "Vorname", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, city.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, "12345", -1, SQLITE_STATIC);
      // Gives amounts from 0 to 999.99; row 12345 gets 123.45.
      sqlite3_bind_double(insert, 6, (i % 100000) / 100.0);
      sqlite3_bind_text(insert, 7, "2005-12-24", -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 8, i % 17);
      sqlite3_bind_text(insert, 9, "X", -1, SQLITE_STATIC);
      sqlite3_bind_null(insert, 10);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return f;
  }();
  return fixture;
}

void FieldPageActivation(benchmark::State& state) {
  const Fixture& f = Data();
  CGlobalInfo& g = GlobalInfo();
  g.CloseDatabase();
  g.Reset();
  ImportMode() = true;
  CallContext() = KelmoraCallContext();
  // Set after the context has been replaced by a fresh one, which would discard flags set earlier.
  CallContext().m_Flags = kOfferNewDatabase | kInsertMode | kCategoryDialog;
  g.m_Driver = "SQLite3";
  g.m_DataSource = f.database.c_str();
  if (!OpenDataSource("")) {
    state.SkipWithError("the source does not open");
    return;
  }
  g.m_TableName = "gross";
  // Declared before the sheet, which receives its address. Locals are destroyed in reverse order,
  // so the page outlives the sheet.
  kelmora::CFieldSelect page;
  CPropertySheet sheet("");
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  std::string count;
  // Called when a modal window appears. Windows other than the property sheet are answered with
  // OK, so that an unexpected message cannot stall the run. For the sheet itself the whole
  // measurement takes place in here, while the page's controls exist.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind != ModalKind::kPropertySheet) {
      EndDialog(context.window, IDOK);
      return;
    }
    for (auto _ : state) page.OnSetActive();
    CString text;
    page.m_RowCount.GetWindowText(text);
    count = text.str();
    // Ends DoModal() below; without it the sheet would stay open after the measurement.
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  g.CloseDatabase();
  // Compares the text shown on the page, with \xE4 as the Latin-1 umlaut. The number is spelled
  // out, so it has to be changed together with kRows.
  if (count != "(1000000 Datens\xE4tze)") state.SkipWithError(("wrong count " + count).c_str());
}
BENCHMARK(FieldPageActivation)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

// Binds and reads no columns, so the figure covers executing the statement and stepping through
// its rows. The connection is set up once, outside the timing.
void BareFetchLoop(benchmark::State& state) {
  const Fixture& f = Data();
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  const std::string connect = "DRIVER={SQLite3};DATABASE=" + f.database;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT))) {
    state.SkipWithError("no connection");
    return;
  }
  long rows = 0;
  for (auto _ : state) {
    SQLHSTMT statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLExecDirect(statement, (SQLCHAR*)kStatement, SQL_NTS);
    // Starts again for each pass, so the check after the loop applies to the last one.
    rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) ++rows;
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    benchmark::DoNotOptimize(rows);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (rows != kRows) state.SkipWithError("wrong count");
}
BENCHMARK(BareFetchLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

std::vector<std::string> EntryTexts() {
  std::vector<std::string> texts;
  // Entry 40 reads "Feld 40+Spalte 3". The texts are built before the timing starts, on both
  // sides.
  for (int i = 0; i < kEntries; ++i) texts.push_back("Feld " + std::to_string(i) + "+Spalte " + std::to_string(i % 37));
  return texts;
}

// A dialog with a single list box, described in code. The constructor registers the template under
// 4951, the number that Create() is later called with, so the template is known before the window
// is made.
class ListDialog : public CDialog {
 public:
  ListDialog() : CDialog(static_cast<UINT>(4951)) {
    DialogTemplate t;
    t.id = 4951;
    t.caption = "Felder";
    t.cx = 200;
    t.cy = 160;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.items = {{2001, "LISTBOX", "",
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_VISIBLE,
                5, 5, 190, 150}};
    RegisterDialogTemplate(nullptr, t);
  }
  kelmora::CXListBox m_list;

 protected:
  // Ties m_list to control 2001 of the template; the two numbers must stay equal.
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 2001, m_list); }
};

void ColouredEntries(benchmark::State& state) {
  const std::vector<std::string> texts = EntryTexts();
  ListDialog dialog;
  if (!dialog.Create(4951)) {
    state.SkipWithError("no dialog");
    return;
  }
  for (auto _ : state) {
    // Empties the list so that each pass starts from nothing and the entries do not pile up.
    dialog.m_list.ResetContent();
    // Mixes the colour pairs: entry 3 is added with Navy and Silver, entry 4 with Black and White.
    for (int i = 0; i < kEntries; ++i)
      dialog.m_list.AddColouredEntry(i % 2 ? kelmora::CXListBox::Navy : kelmora::CXListBox::Black,
                                     i % 3 ? kelmora::CXListBox::White : kelmora::CXListBox::Silver,
                                     texts[static_cast<size_t>(i)].c_str());
    dialog.m_list.Invalidate();
    // Paints immediately. Invalidate alone only marks the area, and the drawing would wait for a
    // message loop outside the measurement.
    dialog.m_list.UpdateWindow();
  }
  dialog.DestroyWindow();
}
BENCHMARK(ColouredEntries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void QListWidgetItems(benchmark::State& state) {
  const std::vector<std::string> texts = EntryTexts();
  QListWidget list;
  list.resize(285, 245);
  // A hidden widget is not painted, so repaint() below would have nothing to do without this.
  list.show();
  for (auto _ : state) {
    list.clear();
    for (int i = 0; i < kEntries; ++i) list.addItem(QString::fromLatin1(texts[static_cast<size_t>(i)].c_str()));
    // Draws before it returns, whereas update() would only schedule the drawing.
    list.repaint();
  }
}
BENCHMARK(QListWidgetItems)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window layer makes the application object that QListWidget needs.
  DestroyWindow(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
