// The table print-out on a small database: cell texts, word wrap, column
// widths and column pages, pagination edge cases, metafile and direct mode,
// record selection, and printing to PDF read back with poppler's tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/user/user.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/faulty_filesystem.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/print/print_fixture.h"
#include "vorlan/engine/seams.h"
#include "vorlan/engine/sort.h"

namespace {

std::vector<std::string> Lines(const TUSStrings& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

// A DC in 0.1 mm with a 10-point font.
struct MeasuringDC {
  MeasuringDC() {
    dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    // The mapping comes before the measuring so that font height and text widths are both in 0.1
    // mm.
    SetTenthMmMapping(dc, 0, 0);
    LOGFONTA lf{};
    // 10 points are 10 * 25.4 / 72 = 3.53 mm, or 35 units. The negative sign asks for the height
    // of the characters without the cell's internal leading.
    lf.lfHeight = -35;
    strcpy(lf.lfFaceName, "Arial");
    font = CreateFontIndirectA(&lf);
    SelectObject(dc, font);
  }
  ~MeasuringDC() {
    // The DC goes first, as a GDI font must not be deleted while it is selected into a DC.
    DeleteDC(dc);
    DeleteObject(font);
  }
  int Width(const std::string& s) {
    SIZE size;
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  HDC dc;
  HFONT font;
};

TEST(WordWrap, LineFeedsCarriageReturnsBlanksAndLongWords) {
  PrintFixture f;
  MeasuringDC m;
  using V = std::vector<std::string>;
  // A carriage return is dropped without a break, so the two halves join.
  EXPECT_EQ(Lines(WrapText(m.dc, "ab\rcd", 1000)), V{"abcd"});
  // An empty line comes back as one blank, not as an empty string, while the single line feed at
  // the end of the next text adds no line.
  EXPECT_EQ(Lines(WrapText(m.dc, "a\n\nb", 1000)), (V{"a", " ", "b"}));
  EXPECT_EQ(Lines(WrapText(m.dc, "a\n", 1000)), V{"a"});
  EXPECT_EQ(Lines(WrapText(m.dc, "", 1000)), V{});
  EXPECT_EQ(Lines(WrapText(m.dc, "   lead  ", 1000)), V{"lead"});
  // Five units more than one word leave no room for a blank and a second word, so the width forces
  // a break after each Lohnsteuer.
  int oneWord = m.Width("Lohnsteuer");
  EXPECT_EQ(Lines(WrapText(m.dc, "Lohnsteuer Lohnsteuer Soli", oneWord + 5)),
            (V{"Lohnsteuer", "Lohnsteuer", "Soli"}));
  // A word longer than the width stays whole.
  EXPECT_EQ(Lines(WrapText(m.dc, "Einkommensteuer", oneWord / 2)), V{"Einkommensteuer"});
  // A negative limit never breaks.
  EXPECT_EQ(Lines(WrapText(m.dc, "a b c d e f", -1)), V{"a b c d e f"});
  // Every line fits its width.
  for (const std::string& line : Lines(WrapText(m.dc, "Die Zwischensumme der Spalte wird am Seitenende gedruckt", 400)))
    EXPECT_LE(m.Width(line), 400) << line;
}

TEST(CellTexts, GroupingIgnoredTextStylesAndTotals) {
  PrintFixture f;
  f.fields[1]->type.decimals = 2;
  f.fields[2]->type.decimals = 0;
  // The style string is a list of position,style pairs parted by semicolons; this one gives
  // position 2 style 1 and position 5 style 10.
  f.AddRow("x", 12345.5, 12345, 0, 0, "2,1;5,10");
  f.AddRow("y", 0, 1, 0, 0, "nocomma");
  TPrintData layout = f.Layout();
  layout.Items[3]->Sum = 1;
  // With the flag set, a cell is held against IgnoreText as printed, not by its value: a zero with
  // two decimals reads 0,00 and so isn't matched by 0.
  layout.Flags |= TPrintData::IgnoreTextOn;
  layout.IgnoreText = "0";
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, 0, nullptr, 5);
  // The first switch turns grouping on, the second exempts numbers without decimals. Both are
  // program-wide, so they are set again as the checks change.
  SetNumericTPoints(true, false);
  EXPECT_EQ(out.CellText(0, 1), "12.345,50");
  EXPECT_EQ(out.CellText(0, 2), "12.345");
  SetNumericTPoints(true, true);
  EXPECT_EQ(out.CellText(0, 2), "12345");  // no decimals: not grouped
  SetNumericTPoints(false, false);
  EXPECT_EQ(out.CellText(1, 2), "1");
  EXPECT_EQ(out.CellText(0, 3), "0,00");  // reads 0,00, not 0
  // Styles: field position 2 (column B) bold, position 5 none of ours.
  EXPECT_EQ(out.CellStyle(0, 2), 1);
  EXPECT_EQ(out.CellStyle(0, 1), 0);
  // Text without a comma is no pair and gives no style.
  EXPECT_EQ(out.CellStyle(1, 2), 0);
  // The sum row: last, labelled in the first column.
  ASSERT_EQ(out.Rows.size(), 3u);
  EXPECT_EQ(out.CellText(2, 0), "Summe");
  EXPECT_EQ(out.CellText(2, 3), "0,00");
  // Column 3 has Sum set and adds 0 + 0; column 1 has no Sum, so its cell in the sum row stays
  // empty.
  EXPECT_EQ(out.CellText(2, 1), "");
}

TEST(ColumnWidths, ThreeColumnsOf80mmOnA190mmBodyWithFitWidths) {
  PrintFixture f;
  // 200 wide letters need far more than the body's width, so the automatic width runs into the
  // limit that MaxWidth sets at the column's 80 mm.
  f.AddRow(std::string(200, 'W'), 1);
  TPrintData layout;
  for (int i = 0; i < 3; ++i) {
    TPrintItem* item = AddColumn(layout, "Name", "T", 80);
    item->MaxWidth = 1;
  }
  layout.Flags = TPrintData::FitWidths;
  layout.Title1 = layout.Title2 = "";
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  int minPage, maxPage, from, to;
  out.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_EQ(out.BodyWidth, 1900);
  // Two columns of 800 fit into 1900 and a third does not. FitWidths shares the 300 left over, 150
  // each, giving 950 and 950; the third column stands alone on the next column page and takes the
  // whole 1900.
  EXPECT_EQ(out.ColumnWidths, (std::vector<int32_t>{950, 950, 1900}));
  EXPECT_EQ(out.FirstColumns, (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(out.HasColumnPages);
  EXPECT_EQ(maxPage, 2);
  // Without automatic widths every column has its width.
  for (auto& item : layout.Items) item->AutoWidth = 0;
  layout.Flags = 0;
  TDBQelvarPrintOut fixed(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  fixed.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_EQ(fixed.ColumnWidths, (std::vector<int32_t>{800, 800, 800}));
  // A first column wider than the body stands alone.
  layout.Items[0]->Width = 250;
  TDBQelvarPrintOut wide(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  wide.GetDialogInfo(minPage, maxPage, from, to);
  // 250 mm exceed the 190 mm body, so column 0 gets a page of its own, and the other two share the
  // next with 160 mm.
  EXPECT_EQ(wide.FirstColumns, (std::vector<int32_t>{0, 1}));
}

TEST(Pagination, PageNumbersRunThroughEveryColumnPage) {
  PrintFixture f;
  f.AddRows(400);
  TPrintData layout = f.Layout(false);
  for (auto& item : layout.Items) item->Width = 80;  // five columns of 80 mm: three column pages
  TDBQelvarPrintOut probe(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  int minPage, maxPage, from, to;
  probe.GetDialogInfo(minPage, maxPage, from, to);
  ASSERT_EQ(probe.ColumnPageCount, 3);
  // The second page's first row is the number of rows the first page holds.
  int perPage = probe.Pages[1].FirstRow;
  ASSERT_GT(perPage, 5);
  // Exactly seven pages of rows.
  f.db.SetAllMarks(0);
  std::vector<int32_t> ids;
  // Six full pages and one row more make the seventh page.
  for (int i = 0; i < 6 * perPage + 1; ++i) ids.push_back(i);
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, static_cast<int>(ids.size()), ids.data(), -1);
  EXPECT_EQ(out.RowCount, 0);  // ids of unmarked entries are skipped
  f.db.SetAllMarks(1);
  TDBQelvarPrintOut marked(&f.printer, "Probe", &f.db, layout, static_cast<int>(ids.size()), ids.data(), -1);
  marked.GetDialogInfo(minPage, maxPage, from, to);
  ASSERT_EQ(maxPage, 21);
  for (int i = 0; i < 21; ++i) {
    // The rows run to their end before the next columns begin: i = 8 is page 2 of column page 2,
    // since 8 % 7 + 1 = 2 and 8 / 7 + 1 = 2.
    EXPECT_EQ(marked.Pages[i].PageNumber, i % 7 + 1) << i;
    EXPECT_EQ(marked.Pages[i].ColumnPage, i / 7 + 1) << i;
  }
  EXPECT_EQ(ids[3], 3);  // the host's array stays as it was
}

TEST(Pagination, EdgeCases) {
  PrintFixture f;
  int minPage, maxPage, from, to;
  // No columns, or no rows: no pages; no rows but a Sum column: one page.
  {
    TPrintData empty;
    f.AddRows(2);
    TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, empty, 0, nullptr, -1);
    out.GetDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(maxPage, 0);
    // Without handed-in ids the print-out takes the marked entries, so clearing the marks leaves
    // it no rows.
    f.db.SetAllMarks(0);
    TDBQelvarPrintOut none(&f.printer, "Probe", &f.db, f.Layout(), 0, nullptr, -1);
    none.GetDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(maxPage, 0);
    TPrintData sum = f.Layout();
    sum.Items[1]->Sum = 1;
    TDBQelvarPrintOut zeros(&f.printer, "Probe", &f.db, sum, 0, nullptr, -1);
    zeros.GetDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(maxPage, 1);
    EXPECT_EQ(zeros.CellText(0, 1), "0,00");
    f.db.SetAllMarks(1);
  }
  // Tall rows (a text of many lines) are cut to the body: every page takes
  // one row, and with subtotals on pagination still ends (no subtotal in
  // front of a page's first row).
  {
    PrintFixture g;
    std::string tall;
    for (int i = 0; i < 200; ++i) tall += "Zeile\n";
    for (int i = 0; i < 3; ++i) g.AddRow(tall, i);
    TPrintData layout = g.Layout();
    layout.Items[1]->Sum = 1;
    layout.Items[1]->Subtotals = 1;
    TDBQelvarPrintOut out(&g.printer, "Probe", &g.db, layout, 0, nullptr, -1);
    out.GetDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(maxPage, 4);  // three tall rows, then the sum row
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out.Pages[i].FirstRow, i);
  }
  // Subtotals: each page but the last ends with one showing the total of
  // all rows before it; the sum row closes the table.
  {
    PrintFixture g;
    g.AddRows(150);
    TPrintData layout = g.Layout();
    layout.Items[1]->Sum = 1;
    layout.Items[1]->Subtotals = 1;
    TDBQelvarPrintOut out(&g.printer, "Probe", &g.db, layout, 0, nullptr, -1);
    out.GetDialogInfo(minPage, maxPage, from, to);
    ASSERT_GE(maxPage, 2);
    int subtotals = 0;
    long double running = 0;
    for (size_t r = 0; r < out.Rows.size(); ++r) {
      if (out.Rows[r].entryId == kSubtotalRowId) {
        ++subtotals;
        char want[64];
        // The expected total is built with a decimal point, so the comma in the cell's text is
        // changed to one before the comparison.
        snprintf(want, sizeof want, "%.2Lf", running);
        std::string text = out.CellText(static_cast<int>(r), 1);
        for (char& c : text) c = c == ',' ? '.' : c;
        EXPECT_EQ(text, want);
        // The count has just been raised, so it is the index of the page after this subtotal,
        // whose first row has to follow the subtotal directly.
        EXPECT_EQ(out.Pages[subtotals].FirstRow, static_cast<int>(r) + 1);
      } else if (out.Rows[r].entryId >= 0) {
        // Stored values use a decimal point, which is why atof can read them. Subtotal and sum
        // rows have no entry id from 0 up and stay out of the running total.
        running += atof(g.db.GetFieldValue(out.Rows[r].entryId, g.fields[1])->c_str());
      }
    }
    EXPECT_EQ(subtotals, maxPage - 1);
    EXPECT_EQ(out.Rows.back().entryId, kSumRowId);
    // Paginating again for landscape paper puts the subtotals at the new
    // page ends only.
    g.printer.GetSetup().HasDevMode = true;
    g.printer.GetSetup().DevMode.dmOrientation = DMORIENT_LANDSCAPE;
    g.printer.GetSetup().DevMode.dmPaperSize = DMPAPER_A4;
    // The first run's subtotal rows are still in Rows here. They have to be taken out before new
    // ones go in, or the count would exceed maxPage - 1.
    out.GetDialogInfo(minPage, maxPage, from, to);
    int again = 0;
    for (const auto& row : out.Rows) again += row.entryId == kSubtotalRowId;
    EXPECT_EQ(again, maxPage - 1);
  }
}

TEST(Pagination, EscapeEndsIt) {
  PrintFixture f;
  f.AddRows(500);
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, f.Layout(false), 0, nullptr, -1);
  // The callback puts the key into the thread's queue after page 2. Pagination looks at the queue
  // as it goes and stops with page 3 counted, where 500 rows would fill more.
  out.OnPageDone = [](int page) {
    if (page == 2) PostThreadMessageA(GetCurrentWindowThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  int minPage, maxPage, from, to;
  out.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_EQ(maxPage, 3);
}

TEST(Metafiles, SameBreaksAsDirectOnlyTheLastPaginationsFilesAndSamePictures) {
  PrintFixture f;
  f.AddRows(120);
  TPrintData layout = f.Layout();
  layout.Items[1]->Sum = 1;
  layout.Items[1]->Subtotals = 1;
  int minPage, maxPage, from, to;
  TDBQelvarPrintOut direct(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  direct.GetDialogInfo(minPage, maxPage, from, to);
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  std::vector<std::string> first;
  {
    TDBQelvarPrintOut preview(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
    preview.MetafileMode = true;
    preview.DC = printer;
    preview.Paginate();
    // The names are copied first because the second Paginate replaces PageFiles along with the
    // files themselves.
    for (int32_t i = 0; i < preview.PageFiles.GetCount(); ++i) first.push_back(preview.PageFiles[i]);
    preview.Paginate();
    EXPECT_EQ(preview.PageCount(), maxPage);
    for (const std::string& name : first) EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (int32_t i = 0; i < preview.PageFiles.GetCount(); ++i) {
      EXPECT_TRUE(std::filesystem::exists(preview.PageFiles[i]));
      EXPECT_NE(std::filesystem::path(preview.PageFiles[i]).filename().string().find("qlv"), std::string::npos);
      first.push_back(preview.PageFiles[i]);
    }
    // Page 2 played into a 32-bit DIB matches the page drawn directly.
    int w = GetDeviceCaps(printer, HORZRES) / 4, h = GetDeviceCaps(printer, VERTRES) / 4;
    // Both surfaces are a quarter of the printer's size in each direction, and the 4 to 1 mapping
    // shrinks the page to match.
    gdi_test::DibSurface played(w, h, printer), drawn(w, h, printer);
    for (gdi_test::DibSurface* s : {&played, &drawn}) {
      SetMapMode(s->dc, MM_ANISOTROPIC);
      SetWindowExtEx(s->dc, 4, 4, nullptr);
      SetViewportExtEx(s->dc, 1, 1, nullptr);
    }
    TRect rect;
    preview.DC = played.dc;
    preview.PrintPage(2, rect, 0);
    direct.DC = drawn.dc;
    direct.PrintPage(2, rect, 0);
    // Makes sure there is a real picture before 2 percent of its inked pixels is taken as the
    // bound for differences.
    EXPECT_GT(drawn.CountNonWhite(), 1000);
    EXPECT_LT(played.CountDifferences(drawn, 60, 1), drawn.CountNonWhite() / 50);
    // played is destroyed before preview at the end of this block, so preview must not keep its
    // DC.
    preview.DC = printer;
  }
  for (const std::string& name : first) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  DeleteDC(printer);
}

TEST(Selection, RunningNumbersAndTotalsFollowTheTreeOrder) {
  PrintFixture f;
  TDBFieldInfo number, total;
  number.name = "Nr";
  number.type.dataType = kDataTypeNumber;
  number.type.decimals = 0;
  number.type.runningNumber = 1;
  total.name = "Laufend";
  total.type.dataType = kDataTypeNumber;
  total.type.runningTotal = 1;
  total.type.runningTotalSource = "A";
  TDBFieldInfo* nr = f.db.InsertField(number, -1);
  TDBFieldInfo* sum = f.db.InsertField(total, -1);
  f.fields[1]->type.decimals = 2;
  EntryId a = f.AddRow("a", 1), b = f.AddRow("b", 2), c = f.AddRow("c", 3);
  SelectRecordsForPrint(&f.db, nullptr);
  EXPECT_EQ(*f.db.GetFieldValue(a, nr), "1");
  EXPECT_EQ(*f.db.GetFieldValue(c, nr), "3");
  // b is the second row, so its running total of A is 1 + 2 = 3, and c's is 3 + 3 = 6.
  EXPECT_EQ(*f.db.GetFieldValue(b, sum), "3.00");
  EXPECT_EQ(*f.db.GetFieldValue(c, sum), "6.00");
  EXPECT_EQ(f.db.GetEntry(a)->mark, 1);
  // Selecting again numbers from 1 again.
  SelectRecordsForPrint(&f.db, "");
  EXPECT_EQ(*f.db.GetFieldValue(a, nr), "1");
}

TEST(Printing, ATablePrintedToPdfPutsTitlesPageNumbersAndCellsWhereTheLayoutSays) {
  PrintFixture f;
  // In the Windows-1252 code page FC is the u umlaut and 80 the euro sign. The PDF's text is read
  // back as UTF-8, where they must appear as C3 BC and E2 82 AC.
  f.AddRow("M\xFC" "ller \x80", 1.5, 2, 3, 4);
  f.AddRows(60);
  TPrintData layout = f.Layout();
  layout.ShowDate = 0;
  std::string pdf = f.PdfPath("table.pdf");
  f.printer.GetSetup().OutputName = pdf;
  TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, layout, 0, nullptr, -1);
  ASSERT_TRUE(f.printer.Print(nullptr, out, false));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // Printing has to succeed even where the poppler tools are absent; only the checks on the file's
  // contents are skipped then.
  if (!gdi_test::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  std::string info = gdi_test::RunProgram("pdfinfo '" + pdf + "'");
  int pages = 0;
  sscanf(info.c_str() + info.find("Pages:"), "Pages: %d", &pages);
  EXPECT_EQ(pages, out.PageCount());
  std::string text = gdi_test::RunProgram("pdftotext -bbox '" + pdf + "' -");
  auto word = [&](const std::string& w, double* x, double* y) { return gdi_test::WordBox(text, w, x, y); };
  // pdftotext gives its boxes in points, 72 to the inch, while the layout counts 0.1 mm.
  const double mm = 72 / 25.4;
  double x, y;
  // The first title, centred over the body from 10 mm; its top at 10 mm.
  ASSERT_TRUE(word("Lohnsteuertabelle", &x, &y)) << text;
  EXPECT_GT(x, 10 * mm);
  EXPECT_NEAR(y, 10 * mm, 1.5 * mm);
  // The first cell: at the body's left edge plus line width and inset.
  ASSERT_TRUE(word("M\xC3\xBCller", &x, &y)) << text;
  EXPECT_NEAR(x, (10 + 0.1 + 0.1) * mm, 0.3 * mm);
  // The first row lies below the header and three line widths; the sum is in 0.1 mm, hence the
  // division by 10.
  double rowTop = (out.BodyOrigin[1] + out.HeaderHeight + 3 * out.LineWidthTm) / 10.0;
  EXPECT_NEAR(y, rowTop * mm, 0.3 * mm);
  EXPECT_TRUE(word("\xE2\x82\xAC", &x, &y));
  // The page number line: centred, its top where the layout puts it.
  ASSERT_TRUE(word("Seite:", &x, &y));
  // The line's top is found from below: bottom margin and line height are taken off the usable
  // height.
  double top = (out.UsableHeight - (out.BottomMarginTm + out.PageInfoHeight)) / 10.0;
  EXPECT_NEAR(y, top * mm, 0.3 * mm) << "top " << top << " mm";
  // The first title's top at the top margin.
  ASSERT_TRUE(word("Lohnsteuertabelle", &x, &y));
  EXPECT_NEAR(y, out.TopMarginTm / 10.0 * mm, 0.3 * mm);
}

}  // namespace

namespace {

// One byte for each pixel, row by row. A width of 0 stands for a picture that could not be read.
struct Gray {
  int width = 0, height = 0;
  std::string pixels;
};

// A binary PGM as pdftoppm -gray writes it.
Gray ReadPgm(const std::string& path) {
  Gray g;
  std::string bytes = vorlan_test::ReadFile(path);
  int maxValue = 0, consumed = 0;
  // %n is not counted in sscanf's result, so 3 means both sizes and the maximum were read.
  // consumed is then the header's length, and one more byte of white space parts it from the
  // pixels.
  if (sscanf(bytes.c_str(), "P5 %d %d %d%n", &g.width, &g.height, &maxValue, &consumed) != 3) return {};
  g.pixels = bytes.substr(consumed + 1);
  // A file cut short or with extra bytes counts as unreadable, so later code may index pixels by
  // width and height.
  if (g.pixels.size() != static_cast<size_t>(g.width) * g.height) return {};
  return g;
}

// Pixels darker or lighter by more than 96 than every pixel of the other
// picture within one pixel.
int Differences(const Gray& a, const Gray& b) {
  // The search runs one way: a's pixels are looked up in b. An edge moved by one pixel finds its
  // match in the three by three square around it and isn't counted; a pixel with no neighbour
  // inside b is.
  int count = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      int v = static_cast<unsigned char>(a.pixels[y * a.width + x]);
      bool close = false;
      for (int dy = -1; dy <= 1 && !close; ++dy)
        for (int dx = -1; dx <= 1 && !close; ++dx) {
          int ox = x + dx, oy = y + dy;
          if (ox < 0 || oy < 0 || ox >= b.width || oy >= b.height) continue;
          close = std::abs(v - static_cast<unsigned char>(b.pixels[oy * b.width + ox])) <= 96;
        }
      count += !close;
    }
  return count;
}

// Prints the layout to a PDF and turns its first page into a gray picture at 50 dpi. -singlefile
// makes pdftoppm write base.pgm without a page number in the name, which is the name read back.
Gray PrintPicture(PrintFixture& f, const TPrintData& layout, bool metafiles, const std::string& name) {
  std::string pdf = f.PdfPath(name + ".pdf");
  f.printer.GetSetup().OutputName = pdf;
  TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, layout, 0, nullptr, -1);
  out.MetafileMode = metafiles;
  EXPECT_TRUE(f.printer.Print(nullptr, out, false));
  std::string base = f.PdfPath(name);
  gdi_test::RunProgram("pdftoppm -r 50 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'");
  return ReadPgm(base + ".pgm");
}

TEST(Printing, DirectAndMetafilePagesLookAlikeAndLikeTheReference) {
  if (!gdi_test::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  PrintFixture f;
  f.AddRow("M\xFC" "ller \x80", 1.5, 2, 3, 4, "");
  f.AddRows(80);
  TPrintData layout = f.Layout();
  layout.ShowDate = 0;
  layout.SeparatorLines = 1;
  layout.Items[1]->Sum = 1;
  layout.Items[1]->Subtotals = 1;
  layout.Items[2]->Heading = "Betr\xE4ge";
  Gray direct = PrintPicture(f, layout, false, "direct");
  Gray played = PrintPicture(f, layout, true, "played");
  ASSERT_GT(direct.width, 0);
  ASSERT_EQ(played.width, direct.width);
  int total = direct.width * direct.height;
  // An A4 page at 50 dpi has about 242,000 pixels, so some 480 may differ.
  EXPECT_LT(Differences(played, direct), total / 500);
  // The new picture is copied out before the comparison with the stored one, so a reference can be
  // made even while the old one is missing or different.
  if (const char* out = getenv("VORLAN_PRINT_REFERENCE_OUT")) {
    std::filesystem::copy_file(f.PdfPath("direct.pgm"), std::string(out) + "/table-page1.pgm",
                               std::filesystem::copy_options::overwrite_existing);
    if (getenv("VORLAN_PRINT_KEEP_PDF"))
      std::filesystem::copy_file(f.PdfPath("direct.pdf"), std::string(out) + "/table.pdf",
                                 std::filesystem::copy_options::overwrite_existing);
  }
  Gray reference = ReadPgm(vorlan_test::DataPath("print/table-page1.pgm"));
  // An unreadable reference has width 0 and ends the test here with the hint how to make it.
  ASSERT_EQ(reference.width, direct.width) << "make the picture with scripts/print-references";
  EXPECT_LT(Differences(direct, reference), total / 500);
}

}  // namespace

namespace {

std::string PdfText(const std::string& pdf) { return gdi_test::RunProgram("pdftotext '" + pdf + "' -"); }

TEST(Printing, TheDateComesFromTheKernelClock) {
  if (!gdi_test::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  PrintFixture f;
  f.AddRows(3);
  // A fixed time zone keeps the date the same on each machine, and tzset makes the C library take
  // the new value.
  setenv("TZ", "UTC", 1);
  tzset();
  // The third number is the day of the week, 5 for Friday; the day of the month comes after it.
  SYSTEMTIME noon{2027, 1, 5, 8, 12, 0, 0, 0};  // 8 January 2027
  SetTestClock(noon);
  std::string pdf = f.PdfPath("dated.pdf");
  f.printer.GetSetup().OutputName = pdf;
  TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, f.Layout(), 0, nullptr, -1);
  ASSERT_TRUE(f.printer.Print(nullptr, out, false));
  // The clock is given back before the check so that later tests see real time.
  ClearTestClock();
  EXPECT_NE(PdfText(pdf).find("Datum: 08.01.2027"), std::string::npos) << PdfText(pdf);
}

// The large table: about 1,000 pages to PDF, and through the test run's
// CUPS queue when there is one.
TEST(Printing, AThousandPageTablePrintsToPdfAndThroughCups) {
  PrintFixture f;
  int rows = getenv("VORLAN_PRINT_LARGE_ROWS") ? atoi(getenv("VORLAN_PRINT_LARGE_ROWS")) : 55000;
  f.BeginBatch();
  for (int i = 0; i < rows; ++i) {
    char name[32];
    snprintf(name, sizeof name, "%d", i);
    f.AddRow(name, 1000 + i * 0.5, i * 0.09, i * 0.005, i * 0.008);
  }
  f.EndBatch();
  TPrintData layout = f.Layout();
  layout.ShowDate = 0;
  std::string pdf = f.PdfPath("large.pdf");
  f.printer.GetSetup().OutputName = pdf;
  TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, layout, 0, nullptr, -1);
  ASSERT_TRUE(f.printer.Print(nullptr, out, false));
  // The bound allows about 61 rows on a page, so 55000 rows need at least 901 pages.
  EXPECT_GE(out.PageCount(), rows / 61);
  if (gdi_test::HaveProgram("pdfinfo")) {
    std::string info = gdi_test::RunProgram("pdfinfo '" + pdf + "'");
    int pages = 0;
    sscanf(info.c_str() + info.find("Pages:"), "Pages: %d", &pages);
    EXPECT_EQ(pages, out.PageCount());
  }
  const char* queue = getenv("VORLAN_TEST_CUPS_QUEUE");
  const char* folder = getenv("VORLAN_TEST_CUPS_OUTPUT");
  if (!queue || !folder) GTEST_SKIP() << "no CUPS queue (scripts/services starts one)";
  std::string output = std::string(folder) + "/Tabelle.prn";  // the queue names a job's file by its title
  // A file from an earlier run would end the wait below at once and be taken for this job's
  // output.
  std::filesystem::remove(output);
  f.printer.GetSetup().DeviceName = queue;
  // With a file name left here the job would go to that file and not to the queue.
  f.printer.GetSetup().OutputName.clear();
  TDBQelvarPrintOut queued(&f.printer, "Tabelle", &f.db, layout, 0, nullptr, -1);
  ASSERT_TRUE(f.printer.Print(nullptr, queued, false));
  std::string bytes;
  // The queue writes on its own time: up to 600 waits of 0.1 s, a minute in all, until the five
  // bytes of the PDF mark are there.
  for (int i = 0; i < 600 && bytes.size() < 5; ++i) {
    usleep(100000);
    bytes = vorlan_test::ReadFile(output);
  }
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  std::string copy = f.PdfPath("queued.pdf");
  ASSERT_TRUE(vorlan_test::WriteFile(copy, bytes));
  if (gdi_test::HaveProgram("pdfinfo")) {
    std::string info = gdi_test::RunProgram("pdfinfo '" + copy + "'");
    int pages = 0;
    if (info.find("Pages:") != std::string::npos) sscanf(info.c_str() + info.find("Pages:"), "Pages: %d", &pages);
    EXPECT_EQ(pages, queued.PageCount());
  }
}

}  // namespace

namespace {

// Every step of putting a PDF in place fails in turn, and a crash stops
// every step from the k-th on: the target holds the old file or the whole
// new one, and nothing is left beside it.
TEST(Printing, APdfReplacesItsFileSafely) {
  PrintFixture f;
  f.AddRows(5);
  std::string folder = vorlan_test::MakeTempDir("pdf");
  std::string pdf = folder + "/out.pdf";
  f.printer.GetSetup().OutputName = pdf;
  int steps = 0;
  {
    // No fault is set in this first run; it counts the file system calls of one print, which gives
    // the range for k.
    vorlan_test::TFaultyFileSystem counting;
    TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, f.Layout(), 0, nullptr, -1);
    ASSERT_TRUE(f.printer.Print(nullptr, out, false));
    steps = counting.Count();
    EXPECT_GE(counting.IndexOf("Rename"), 0);
  }
  ASSERT_GE(steps, 4);
  for (bool crash : {false, true}) {
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE(std::to_string(k) + (crash ? " crash" : " fail"));
      ASSERT_TRUE(vorlan_test::WriteFile(pdf, "old"));
      // printed outlives the block because the target is read only after the faulty file system is
      // gone.
      bool printed;
      {
        vorlan_test::TFaultyFileSystem faulty;
        if (crash) faulty.CrashFromCall(k);
        else faulty.FailCall(k);
        TDBQelvarPrintOut out(&f.printer, "Tabelle", &f.db, f.Layout(), 0, nullptr, -1);
        printed = f.printer.Print(nullptr, out, false);
      }
      std::string bytes = vorlan_test::ReadFile(pdf);
      // The mark at the start and the one for the end of file together show that the PDF was not
      // cut short.
      bool whole = bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos;
      EXPECT_TRUE(bytes == "old" || whole);
      // The old file is acceptable only when Print reported failure.
      if (printed) {
        EXPECT_TRUE(whole);
      }
      // In a crash the clean-up calls fail as well, so an extra file is ruled out only for a
      // single failed call.
      if (!crash) {
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
        EXPECT_EQ(files, 1);
      }
    }
  }
}

}  // namespace

namespace {

TEST(Metafiles, APreviewPagePlaysAtItsOffsetAndZoom) {
  PrintFixture f;
  f.AddRows(10);
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  TDBQelvarPrintOut preview(&f.printer, "Probe", &f.db, f.Layout(), 0, nullptr, -1);
  preview.MetafileMode = true;
  preview.DC = printer;
  preview.Paginate();
  ASSERT_EQ(preview.PageCount(), 1);
  // A 96-dpi surface: the page at half size, 10 mm from the left.
  gdi_test::DibSurface screen(500, 600);
  SetTenthMmMapping(screen.dc, 0, 0);
  preview.Zoom = 0.5f;
  // There is only page 1, so asking for page 2 has to be refused.
  EXPECT_FALSE(preview.PlayPreviewPage(screen.dc, {100, 0}, 2));
  ASSERT_TRUE(preview.PlayPreviewPage(screen.dc, {100, 0}, 1));
  int left = screen.width, right = -1;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      if (screen.Pixel(x, y) != RGB(255, 255, 255)) left = std::min(left, x), right = std::max(right, x);
  // The body starts 10 mm into the half-size page: 5 mm after the offset.
  EXPECT_NEAR(left, (100 + 50) * 96 / 254.0, 3);
  // At half size the 210 mm page is 1050 units wide, so with the offset it ends at 1150 * 96 / 254
  // = 434.6 pixels, inside the 500 of the surface.
  EXPECT_LT(right, (100 + 1050) * 96 / 254.0 + 3);
  DeleteDC(printer);
}

}  // namespace

namespace {

TEST(Pagination, WithoutPageNumberAndDateTheBodyGrowsByTheInfoLine) {
  PrintFixture f;
  f.AddRows(3);
  TPrintData layout = f.Layout();
  int minPage, maxPage, from, to;
  TDBQelvarPrintOut with(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  with.GetDialogInfo(minPage, maxPage, from, to);
  // Page number and date share the info line, so both have to be off before its height goes.
  layout.ShowPageNumber = layout.ShowDate = 0;
  TDBQelvarPrintOut without(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  without.GetDialogInfo(minPage, maxPage, from, to);
  EXPECT_GT(with.PageInfoHeight, 0);
  EXPECT_EQ(without.PageInfoHeight, 0);
  EXPECT_NEAR(without.BodyHeight, with.BodyHeight + with.PageInfoHeight, 1);
}

TEST(Selection, RunningTotalsWithoutASourceStayAsTheyAre) {
  PrintFixture f;
  TDBFieldInfo empty, unknown;
  empty.name = "OhneQuelle";
  empty.type.dataType = kDataTypeNumber;
  empty.type.runningTotal = 1;
  unknown.name = "FalscheQuelle";
  unknown.type.dataType = kDataTypeNumber;
  unknown.type.runningTotal = 1;
  unknown.type.runningTotalSource = "gibt es nicht";
  TDBFieldInfo* a = f.db.InsertField(empty, -1);
  TDBFieldInfo* b = f.db.InsertField(unknown, -1);
  EntryId row = f.AddRow("x", 5);
  TDBRecordData* record = f.db.GetRecord(f.db.GetEntry(row)->recordId);
  // These values come from no calculation, so a total that was rewritten would show.
  record->SetValue(a->valuePosition, "7");
  record->SetValue(b->valuePosition, "8");
  SelectRecordsForPrint(&f.db, nullptr);
  EXPECT_EQ(*f.db.GetFieldValue(row, a), "7");
  EXPECT_EQ(*f.db.GetFieldValue(row, b), "8");
}

}  // namespace

namespace {

// Headings on columns 1 and 3 of four: the lines between columns 1 and 2
// and between 3 and 4 cover only the lower half of the title row. Read
// from the page's metafile records (vertical MOVETOEX/LINETO pairs).
TEST(TitleRow, HeadingsHalveTheLinesBelowThem) {
  PrintFixture f;
  f.AddRows(2);
  TPrintData layout;
  for (const char* field : {"A", "B", "C", "D"}) AddColumn(layout, field, field, 30, false);
  layout.Items[0]->Heading = "Erste";
  layout.Items[2]->Heading = "Dritte";
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
  out.MetafileMode = true;
  out.DC = printer;
  out.Paginate();
  ASSERT_EQ(out.PageCount(), 1);
  ASSERT_TRUE(out.TwoLineTitles);
  std::string emf = vorlan_test::ReadFile(out.PageFiles[0]);
  auto get = [&](size_t at) {
    int32_t v;
    memcpy(&v, emf.data() + at, 4);
    return v;
  };
  std::map<int, int> topOfLineAt;  // x -> smallest start y of a vertical line
  int moveX = 0, moveY = 0;
  int bottom = out.HeaderHeight + 2 * out.LineWidthTm;
  // Each metafile record begins with its type and its size in bytes, and the size leads to the
  // next one.
  for (size_t at = 0; at + 8 <= emf.size(); at += static_cast<uint32_t>(get(at + 4))) {
    int type = get(at);
    if (type == 27) moveX = get(at + 8), moveY = get(at + 12);
    // Takes a line when it starts where the last move went, runs straight down and ends at the
    // bottom of the title row; lines further down are left out.
    if (type == 54 && get(at + 8) == moveX && get(at + 12) == bottom && moveY < bottom) {
      auto it = topOfLineAt.find(moveX);
      // Two lines may lie on one boundary; the one that starts higher decides.
      topOfLineAt[moveX] = it == topOfLineAt.end() ? moveY : std::min(it->second, moveY);
    }
    // A size of 0 would leave at where it is and loop for ever.
    if (get(at + 4) <= 0) break;
  }
  int middle = bottom / 2;
  int x = 0;
  std::vector<int> tops;
  for (int c = 0; c <= 4; ++c) {
    tops.push_back(topOfLineAt.count(x) ? topOfLineAt[x] : -1);
    if (c < 4) x += out.ColumnWidths[c];
  }
  // Left edge, 1|2, 2|3, 3|4, right edge. A boundary is full when either
  // of its two lines is.
  EXPECT_EQ(tops, (std::vector<int>{0, middle, 0, middle, 0}));
  DeleteDC(printer);
}

}  // namespace

namespace {

// Separator lines run from 0 to the body width: two with both titles and
// the page number, one (above the page number) with only one title.
TEST(TitleRow, SeparatorLinesNeedBothTitlesBetweenThem) {
  PrintFixture f;
  f.AddRows(2);
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  // Separators are told by their coordinates, a move to 0,0 followed by a line to BodyWidth,0. The
  // result is how many there are, not where on the page they lie.
  auto separators = [&](const TPrintData& layout) {
    TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, 0, nullptr, -1);
    out.MetafileMode = true;
    out.DC = printer;
    out.Paginate();
    std::string emf = vorlan_test::ReadFile(out.PageFiles[0]);
    auto get = [&](size_t at) {
      int32_t v;
      memcpy(&v, emf.data() + at, 4);
      return v;
    };
    int count = 0, moveX = -1, moveY = -1;
    for (size_t at = 0; at + 8 <= emf.size() && get(at + 4) > 0; at += static_cast<uint32_t>(get(at + 4))) {
      if (get(at) == 27) moveX = get(at + 8), moveY = get(at + 12);
      if (get(at) == 54 && moveX == 0 && moveY == 0 && get(at + 8) == out.BodyWidth && get(at + 12) == 0) ++count;
    }
    return count;
  };
  TPrintData layout = f.Layout();
  layout.SeparatorLines = 1;
  EXPECT_EQ(separators(layout), 2);
  layout.Title2.clear();
  EXPECT_EQ(separators(layout), 1);
  layout.ShowPageNumber = 0;
  EXPECT_EQ(separators(layout), 0);
  layout.SeparatorLines = 0;
  // Both titles and the page number are back, so the 0 is due to the switch alone.
  layout.Title2 = "Monat";
  layout.ShowPageNumber = 1;
  EXPECT_EQ(separators(layout), 0);
  DeleteDC(printer);
}

}  // namespace

namespace {

// Style lines read from the page's metafile: bit 4 draws a line above the
// text only without grid lines, bit 2 one line under it, bit 8 two.
TEST(CellStyles, LinesAboveAndUnderTheText) {
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  auto lines = [&](const std::string& format, double lineWidth) {
    PrintFixture f;
    f.AddRow("a", 1, 2, 3, 4, format);
    f.AddRow("b", 1, 2, 3, 4, format);
    TPrintData layout = f.Layout();
    layout.LineWidth = lineWidth;
    TDBQelvarPrintOut out(&f.printer, "Probe", &f.db, layout, 0, nullptr, 5);
    out.MetafileMode = true;
    out.DC = printer;
    out.Paginate();
    std::string emf = vorlan_test::ReadFile(out.PageFiles[0]);
    int count = 0;
    for (size_t at = 0; at + 8 <= emf.size();) {
      uint32_t type, size;
      memcpy(&type, emf.data() + at, 4);
      memcpy(&size, emf.data() + at + 4, 4);
      count += type == 54;
      if (size == 0) break;
      at += size;
    }
    return count;
  };
  EXPECT_EQ(lines("", 0), 0);
  EXPECT_EQ(lines("2,4", 0), 2);    // above, both rows
  EXPECT_EQ(lines("2,4", 0.1), 0);  // grid lines: none
  EXPECT_EQ(lines("2,2", 0.1), 2);
  EXPECT_EQ(lines("2,8", 0.1), 4);
  DeleteDC(printer);
}

}  // namespace

namespace {

class OneSortDefinition : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char* name, int kind) const override {
    // Kind must match as well as the name; -1 means not found, and the one definition has index 0.
    return kind == definition.Kind && strcasecmp(name, definition.Name.c_str()) == 0 ? 0 : -1;
  }
  const TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int index) const override {
    return index == 0 ? &definition : nullptr;
  }
  TListAndSortDisplayFieldInfoData definition;
};

// The layout's sort definition orders the rows, found without regard to
// case; handed-in ids are sorted as a copy.
TEST(RowOrder, TheLayoutsSortDefinitionOrdersTheRows) {
  FakeEnvironment environment;
  GetCurrentWindowThreadId();
  auto saved = EngineHooks().makeSettings;
  // The database owns the object made by the hook; this pointer lets the test fill it in and is
  // good as long as db lives.
  OneSortDefinition* settings = nullptr;
  EngineHooks().makeSettings = [&](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
    auto made = std::make_unique<OneSortDefinition>();
    settings = made.get();
    return made;
  };
  TDBManager db;
  // The hook is needed just while db is constructed. It goes back at once, since the lambda refers
  // to a local variable.
  EngineHooks().makeSettings = saved;
  TDBFieldInfo name;
  name.name = "Name";
  TDBFieldInfo* field = db.InsertField(name, -1);
  settings->definition.Name = "Nach Name";
  settings->definition.Kind = 1;
  settings->definition.StartEntry = 4711;  // the print-out sorts from the root
  settings->definition.Columns.emplace_back();
  settings->definition.Columns[0].FieldName = "Name";
  settings->definition.Columns[0].Ascending = 0;
  std::vector<TDBCategoryData*> entries;
  for (const char* text : {"b", "c", "a"}) {
    TDBRecordData* record = db.NewRecord(text);
    record->SetValue(field->valuePosition, text);
    entries.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
    entries.back()->mark = 1;
  }
  db.AddEntriesToViews(entries, false);
  TPrintData layout;
  AddColumn(layout, "Name", "Name");
  layout.SortName = "nach name";
  TPrinter printer;
  TDBQelvarPrintOut sorted(&printer, "Probe", &db, layout, 0, nullptr, -1);
  ASSERT_EQ(sorted.Rows.size(), 3u);
  EXPECT_EQ(sorted.CellText(0, 0), "c");
  EXPECT_EQ(sorted.CellText(2, 0), "a");
  EXPECT_TRUE(sorted.OwnsIds);
  // The ids are handed in as a, b, c; the print-out has to show c first while the array keeps a in
  // front.
  int32_t ids[3] = {entries[2]->entryId, entries[0]->entryId, entries[1]->entryId};
  TDBQelvarPrintOut handed(&printer, "Probe", &db, layout, 3, ids, -1);
  EXPECT_EQ(handed.CellText(0, 0), "c");
  EXPECT_EQ(ids[0], entries[2]->entryId);  // the host's array is untouched
  // An unknown name means no sorting, and the rows keep the order b, c, a in which they were
  // added.
  layout.SortName = "keine";
  TDBQelvarPrintOut tree(&printer, "Probe", &db, layout, 0, nullptr, -1);
  EXPECT_EQ(tree.CellText(0, 0), "b");
}

}  // namespace
