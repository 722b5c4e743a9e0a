// The print preview offscreen: the frame's run, the page grid and zoom, the
// keys, the host's callback, lazy pages against eager ones, and printing
// from the preview to PDF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/owl/window_host.h"
#include "platform/user/user.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"
#include "tests/vorlan/print/print_fixture.h"
#include "vorlan/engine/seams.h"
#include "vorlan/print/preview.h"
#include "vorlan/print/profi_scroller.h"

namespace {

// Opens the real preview window through RunPrintPreview and examines it from inside its modal run.
// RunPreview finds the window object with PreviewOf, hands it to the test's body and closes the
// window afterwards, so checks on the live window belong in the body and checks on the layout or
// the PDF after the call. Dialogs opened from the preview are answered by a second responder
// inside the body. The printer set-up and the host's g_log outlive a run, so tests put back or
// reset what they change. The scroller and lazy page tests work on their objects directly, with no
// preview around them.
TQLVPreviewWindow* PreviewOf(HWND window) { return dynamic_cast<TQLVPreviewWindow*>(WindowObjectOf(window)); }

std::string StatusText(TQLVPreviewWindow& preview) { return preview.StatusBar->GetWindowText(); }

// Runs the preview over the fixture's rows; body sees it set up and shown.
void RunPreview(PrintFixture& fixture, TPrintData& layout, const std::function<void(TQLVPreviewWindow&)>& body,
                PrintTableCallback callback = nullptr, int idCount = 0, int32_t* ids = nullptr) {
  // LibraryPrinter's set-up outlives the preview and may still name a queue picked in an earlier
  // run, so the device is set before each start.
  LibraryPrinter()->GetSetup().DeviceName = "PDF";
  // The expectations sit in body; without this flag a preview that never opened would let the test
  // pass.
  bool ran = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    // Dialogs and sheets started from body are left to the responder that body installs itself.
    if (context.kind != ModalKind::kWindow) return;
    TQLVPreviewWindow* preview = PreviewOf(context.window);
    ASSERT_NE(preview, nullptr);
    ran = true;
    body(*preview);
    // Ends the modal run so that RunPrintPreview returns; body may have closed the window already.
    if (IsWindow(context.window)) SendMessageA(context.window, WM_CLOSE, 0, 0);
  });
  RunPrintPreview(&fixture.db, &layout, callback, idCount, ids, -1);
  EXPECT_TRUE(ran);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The braces are the end-of-stream iterator. A file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Preview, OpensOnTheFirstPageAndClosesByItsCloseBox) {
  PrintFixture fixture;
  fixture.AddRows(300);
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    ASSERT_NE(preview.PrintOut, nullptr);
    int pages = preview.PrintOut->PageCount();
    EXPECT_GT(pages, 3);
    // Step 8 is 100 %, the zoom a preview starts with.
    EXPECT_EQ(preview.ZoomIndex, 8);
    EXPECT_EQ(preview.GetWindowText(), "Druckvoransicht");
    // Paints at once instead of waiting for the message loop; the status text is read after that
    // paint.
    UpdateWindow(*preview.Client);
    EXPECT_EQ(StatusText(preview), "Seite 1 von " + std::to_string(pages));
  });
}

// ------------------------------------------------------------ scroller

// A window with both scroll bars for the scroller.
struct ScrolledWindow : THostedWindow {
  // Style, size and scroller are set before Create, because the window is created with them. The
  // ranges start at 0 and each test sets its own.
  ScrolledWindow() : THostedWindow(nullptr) {
    Attr.Style = WS_POPUP | WS_HSCROLL | WS_VSCROLL;
    Attr.W = 300;
    Attr.H = 200;
    auto* scroller = new TProfiScroller(this, 1, 1, 0, 0);
    scroller->HasHScrollBar = scroller->HasVScrollBar = true;
    scroller->LinesFromClient = false;
    Scroller = scroller;
    Create();
  }
  // The cast holds because the constructor stores a TProfiScroller in Scroller.
  TProfiScroller& S() { return *static_cast<TProfiScroller*>(Scroller); }
  int BarMax(int bar) {
    int minimum = 0, maximum = 0;
    GetScrollRange(*this, bar, &minimum, &maximum);
    return maximum;
  }
};

TEST(ProfiScroller, ScalesLargeRangesOntoTheBar) {
  PrintFixture fixture;  // starts the window layer
  // Ranges above 32767 are divided by range / 32767, smaller ones keep the scale 1. For 65536 the
  // scale is about 2.000061: position 40000 gives 19999.39 and the thumb 19999, and a drag to
  // 16000 gives 32000.98 and the position 32000. Both are cut off, not rounded.
  struct Case {
    long range;
    double scale;
    int barMaximum;
    long position;
    int thumb;
    int dragTo;
    long dragged;
  } cases[] = {
      {65536, 65536 / 32767.0, 32767, 40000, 19999, 16000, 32000},
      {65534, 2.0, 32767, 40000, 20000, 16000, 32000},
      {32767, 1.0, 32767, 20000, 20000, 16000, 16000},
      {100, 1.0, 100, 50, 50, 20, 20},
  };
  for (const Case& c : cases) {
    ScrolledWindow window;
    TProfiScroller& s = window.S();
    s.SetRange(c.range, c.range);
    // 65536 / 32767.0 is above 2 by about 0.00006, so the tolerance still tells the first two
    // cases apart.
    EXPECT_NEAR(s.YScale, c.scale, 1e-9) << c.range;
    EXPECT_EQ(window.BarMax(SB_VERT), c.barMaximum) << c.range;
    s.ScrollTo(0, c.position);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.thumb) << c.range;
    // The position travels in the high word of wParam, in bar units, and the scroller has to
    // multiply it back. Tracking is tried on the vertical bar, the final thumb position on the
    // horizontal one.
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, c.dragTo), 0);
    EXPECT_EQ(s.YPos, c.dragged) << c.range;
    SendMessageA(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.dragTo), 0);
    EXPECT_EQ(s.XPos, c.dragged) << c.range;
  }
  // The quotient is exactly 2.0 as a double, so the second case's 40000 and 20000 convert without
  // a remainder.
  EXPECT_EQ(65534 / 32767.0, 2.0);
}

TEST(ProfiScroller, ClampsAndIgnoresWhatIsNoMove) {
  PrintFixture fixture;
  ScrolledWindow window;
  TProfiScroller& s = window.S();
  s.SetRange(100, 1000);
  s.ScrollTo(-5, 5000);
  EXPECT_EQ(s.XPos, 0);
  EXPECT_EQ(s.YPos, 1000);
  s.SetRange(100, 300);  // a smaller range moves the position to its end
  EXPECT_EQ(s.YPos, 300);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 300);
  s.YLine = 7;
  s.YPage = 50;
  // Each step starts where the one before ended, so their order matters: 300 - 7 = 293, - 50 =
  // 243, + 7 = 250, + 50 = 300. SB_ENDSCROLL and the unknown code 99 leave the position alone.
  struct Step {
    UINT code;
    long expected;
  } steps[] = {{SB_LINEUP, 293}, {SB_PAGEUP, 243}, {SB_LINEDOWN, 250}, {SB_PAGEDOWN, 300},
               {SB_TOP, 0},      {SB_ENDSCROLL, 0}, {SB_BOTTOM, 300},  {99, 300}};
  for (const Step& step : steps) {
    s.VScroll(step.code, 0);
    EXPECT_EQ(s.YPos, step.expected) << step.code;
  }
  // Without a window nothing moves.
  TProfiScroller alone(nullptr, 1, 1, 10, 10);
  // 5 lies inside the range of 10 given to the constructor, so clamping cannot be what keeps the
  // position at 0.
  alone.ScrollTo(5, 5);
  EXPECT_EQ(alone.YPos, 0);
}

// ------------------------------------------------------------ page view

struct GridCase {
  int zoom;
  bool vertOverflow;
  int rows;  // 0: more than one
  bool pagesCentred;
};

TEST(Preview, ZoomStepsLayOutTheGrid) {
  PrintFixture fixture;
  fixture.AddRows(1200);
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    const int pages = preview.PrintOut->PageCount();
    // Enough pages for the jump to page 5 and one more screen at 25 %.
    ASSERT_GE(pages, 20);
    // 100 %: a page is taller than the view, two rows in scroll mode.
    PageGrid grid;
    preview.ApplyZoom(8);
    HDC dc = GetDC(*preview.Client);
    // PaintPages fills in grid and brings FirstPage and the status text up to date, so the test
    // paints after a scroll or zoom before it looks at them.
    preview.PaintPages(dc, grid, false);
    EXPECT_TRUE(grid.VertOverflow);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_TRUE(preview.PageMode);
    EXPECT_EQ(preview.FirstPage, 1);
    // Past the first page's height plus 5 mm the status names page 2.
    TProfiScroller& s = preview.Client->GetScroller();
    // Heights are in tenths of a millimetre, 50 being the 5 mm gap. Dividing by YUnit turns them
    // into scroll lines; the division drops the remainder, and the added 1 gets past the edge.
    long below = (grid.PageHeight + 50) / s.YUnit + 1;
    s.ScrollTo(0, below);
    preview.PaintPages(dc, grid, false);
    EXPECT_EQ(preview.FirstPage, 2);
    EXPECT_EQ(StatusText(preview), "Seite 2 von " + std::to_string(pages));
    // Page 5 at the top, then 25 %: the screen holding page 5; back at
    // 100 % that screen's first page is at the top.
    s.ScrollTo(0, 4L * (grid.PageHeight + 50) / s.YUnit + 1);
    preview.PaintPages(dc, grid, false);
    ASSERT_EQ(preview.FirstPage, 5);
    preview.ApplyZoom(5);
    preview.PaintPages(dc, grid, false);
    EXPECT_FALSE(grid.VertOverflow);
    EXPECT_FALSE(preview.PageMode);
    const int perScreen = grid.Rows * grid.Columns;
    ASSERT_GT(perScreen, 1);
    // Leaves room for the Page Down below: the screen starts at page 5 at the latest, so the next
    // one still starts on an existing page.
    ASSERT_GT(pages, 5 + perScreen);
    // Page 5 has index 4, and the division finds its screen. With 3 pages a screen, 4 / 3 = 1 and
    // the screen starts at page 4; with 8 it is 0 and page 1.
    const int screenFirst = (4 / perScreen) * perScreen + 1;
    EXPECT_EQ(preview.FirstPage, screenFirst);
    EXPECT_GE(grid.TopMargin, 0);
    // Page Down moves by one screen of pages.
    preview.Client->EvKeyDown(VK_NEXT);
    preview.PaintPages(dc, grid, false);
    EXPECT_EQ(preview.FirstPage, screenFirst + perScreen);
    preview.Client->EvKeyDown(VK_PRIOR);
    // The test does not paint between Page Up and this zoom, so the zoom has to start from the
    // page the key reached.
    preview.ApplyZoom(8);
    preview.PaintPages(dc, grid, false);
    EXPECT_TRUE(preview.PageMode);
    EXPECT_EQ(preview.FirstPage, screenFirst);
    ReleaseDC(*preview.Client, dc);
  });
}

TEST(Preview, KeysMoveAndZoomWithinBounds) {
  PrintFixture fixture;
  fixture.AddRows(400);
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    TProfiScroller& s = preview.Client->GetScroller();
    // 250 %: wider and taller than the view.
    preview.ZoomBox->SetSelIndex(11);
    preview.ApplyZoom(11);
    // With no horizontal range End and Home would have nothing to move and the checks would prove
    // nothing.
    ASSERT_GT(s.XRange, 0);
    // Starts away from both edges, so that End and Home are seen to move sideways and leave the
    // vertical position as it is.
    s.ScrollTo(3, 4);
    preview.Client->EvKeyDown(VK_END);  // horizontal end, same page
    EXPECT_EQ(s.XPos, s.XRange);
    EXPECT_EQ(s.YPos, 4);
    preview.Client->EvKeyDown(VK_HOME);
    EXPECT_EQ(s.XPos, 0);
    EXPECT_EQ(s.YPos, 4);
    // + at 250 % changes nothing; - steps down.
    preview.Client->EvKeyDown(VK_ADD);
    EXPECT_EQ(preview.ZoomIndex, 11);
    preview.Client->EvKeyDown(VK_SUBTRACT);
    EXPECT_EQ(preview.ZoomIndex, 10);
    EXPECT_EQ(preview.ZoomBox->GetSelIndex(), 10);
    // - at 2.5 % changes nothing.
    preview.ZoomBox->SetSelIndex(0);
    preview.ApplyZoom(0);
    preview.Client->EvKeyDown(VK_SUBTRACT);
    // Step 0 is the lower bound as 11 is the upper one. The next key is tried here because an
    // increase would have room and would show.
    EXPECT_EQ(preview.ZoomIndex, 0);
    // The main keyboard's + is not the pad's.
    preview.Client->EvKeyDown(0xBB);
    EXPECT_EQ(preview.ZoomIndex, 0);
  });
}

TEST(Preview, CtrlKeysReachTheViewThroughTheFramesLoop) {
  PrintFixture fixture;
  fixture.AddRows(400);
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    TProfiScroller& s = preview.Client->GetScroller();
    ASSERT_TRUE(preview.PageMode);
    // The keys go to the control bar and not to the view, so they can reach the view only by being
    // redirected in the loop.
    HWND bar = preview.ControlBar->GetHandle();
    // What the frame's loop does with each message.
    auto pump = [&] {
      MSG msg;
      // PeekMessageA returns 0 on an empty queue, so the pump ends by itself where GetMessageA
      // would wait.
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Comes before translating and dispatching: a message that the frame has handled must not
        // go on to the control bar as well.
        if (preview.PreProcessMsg(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    };
    SimulateKey(bar, VK_END, true);
    pump();
    // With Ctrl, End goes to the bottom of the document; in the test above, without it, End went
    // to the right edge.
    EXPECT_EQ(s.YPos, s.YRange);
    SimulateKey(bar, VK_HOME, true);
    pump();
    EXPECT_EQ(s.YPos, 0);
    SimulateKey(bar, VK_NEXT);
    pump();
    EXPECT_EQ(s.YPos, s.YPage);
    SimulateKey(bar, VK_ADD);
    pump();
    // One step up from 8, the zoom the preview opened with.
    EXPECT_EQ(preview.ZoomIndex, 9);
    SimulateKey(bar, 0xBB);  // the main keyboard's +
    pump();
    EXPECT_EQ(preview.ZoomIndex, 9);
  });
}

TEST(Preview, NoRowsGiveNoPagesAndBusyPaintsOnlyTheBackground) {
  PrintFixture fixture;
  TPrintData layout = fixture.Layout();
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    UpdateWindow(*preview.Client);
    // With no rows the page count is 0, yet the status still names page 1.
    EXPECT_EQ(StatusText(preview), "Seite 1 von 0");
  });
  fixture.AddRows(300);
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    // Throws away what was recorded when the preview opened, so that the checks below see just the
    // paints made here.
    preview.PrintOut->Paginate();  // nothing recorded yet
    preview.Busy = true;
    // UpdateWindow paints only if part of the window is marked invalid, so this is needed before
    // each of the two paints.
    InvalidateRect(*preview.Client, nullptr, TRUE);
    UpdateWindow(*preview.Client);
    EXPECT_FALSE(preview.PrintOut->PageRecorded(1));
    preview.Busy = false;
    InvalidateRect(*preview.Client, nullptr, TRUE);
    UpdateWindow(*preview.Client);
    EXPECT_TRUE(preview.PrintOut->PageRecorded(1));
    // The last page is out of view, and a paint records no more than the pages it shows.
    EXPECT_FALSE(preview.PrintOut->PageRecorded(preview.PrintOut->PageCount()));
  });
}

// ------------------------------------------------------------ callback

struct CallbackLog {
  std::vector<int> codes;
  std::vector<TPrintCallbackData> seen;  // the block as each call found it
  const char* title1 = nullptr;
  const char* filter = nullptr;
  std::vector<int32_t> ids;
  bool giveIds = false;
  PropertySheetPage* page = nullptr;
} g_log;

// Acts as the host by a script in g_log, which is global because the callback gets nothing but the
// block and the code. Code 0 offers the extra page and returns true if there is one; code 1 fills
// in title, filter and perhaps ids; other codes are logged and answered with false.
bool Host(TPrintCallbackData* data, int code) {
  g_log.codes.push_back(code);
  // Copied before anything is written, so the log shows what the preview passed in and not the
  // host's answer.
  g_log.seen.push_back(*data);
  if (code == 0) {
    data->ExtraPage = g_log.page;
    data->FilterText = "kept";  // still there for code 1 of the sheet
    return g_log.page != nullptr;
  }
  if (code != 1) return false;
  data->Title1Text = g_log.title1;
  data->FilterText = g_log.filter;
  if (g_log.giveIds) {
    data->IdCount = static_cast<int32_t>(g_log.ids.size());
    // The block just points into g_log.ids, so the vector must stay unchanged until the run is
    // over.
    data->Ids = g_log.ids.data();
  }
  return true;
}

bool Zero(const TPrintCallbackData& d) {
  return !d.FilterText && !d.Title1Text && !d.Title2Text && !d.ExtraPage && !d.Reserved && !d.IdCount && !d.Ids;
}

TEST(PreviewCallback, CodesAndTheirBlock) {
  struct Case {
    const char* what;
    bool giveIds;
    bool hostPage;
    std::vector<int> codes;  // set-up, then one settings command
    int startPage;
  } cases[] = {
      {"titles only", false, false, {1, 0, 1, 2}, 0},
      {"an id list", true, false, {1, 3, 0, 1, 2, 3}, 0},
      {"a host page", false, true, {1, 0, 1, 2}, 2},
  };
  for (const Case& c : cases) {
    PrintFixture fixture;
    std::vector<EntryId> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(fixture.AddRow("r" + std::to_string(i), i));
    // Clears the marks, so that 5 rows in the preview can come only from marking the records
    // again.
    fixture.db.SetAllMarks(0);
    g_log = {};
    g_log.title1 = "Kopf vom Host";
    g_log.giveIds = c.giveIds;
    g_log.ids = {rows[3], rows[1]};
    // Its address merely serves as a recognisable page pointer. The sheet is replaced below and
    // nothing in it reads the page.
    static int pageToken;
    g_log.page = c.hostPage ? reinterpret_cast<PropertySheetPage*>(&pageToken) : nullptr;
    PropertySheetPage* sheetPage = nullptr;
    int sheetStart = -1;
    // Stands in for the real settings sheet: CmSettings calls it with the host's page and the
    // start page, and no dialog opens.
    SetPrintSettingsSheet([&](TQLVPreviewWindow&, PropertySheetPage* page, int start) {
      sheetPage = page;
      sheetStart = start;
    });
    TPrintData layout = fixture.Layout();
    int rowsShown = 0;
    RunPreview(fixture, layout, [&](TQLVPreviewWindow& preview) {
      preview.CmSettings();
      rowsShown = preview.PrintOut->RowCount;
    }, Host);
    // The function refers to local variables of this loop pass, so it must be gone before they
    // are. The next test relies on the real sheet being back.
    SetPrintSettingsSheet(nullptr);
    EXPECT_EQ(g_log.codes, c.codes) << c.what;
    // The host's title goes into the caller's layout, which the preview works on through a
    // pointer.
    EXPECT_EQ(layout.Title1, "Kopf vom Host") << c.what;
    // Without a filter every record is marked again; an id list prints its rows.
    EXPECT_EQ(rowsShown, c.giveIds ? 2 : 5) << c.what;
    EXPECT_EQ(sheetPage, g_log.page) << c.what;
    EXPECT_EQ(sheetStart, c.startPage) << c.what;
    // Zeroed before the set-up's code 1 and before code 0; before the
    // sheet's code 1 only the ids.
    ASSERT_GE(g_log.seen.size(), 4u);
    EXPECT_TRUE(Zero(g_log.seen[0])) << c.what;
    // Index of the sheet's code 0 in the log. With an id list the set-up logs 1 and 3 before it,
    // which makes it 2; without one only the 1 comes first, which makes it 1.
    size_t zero = c.giveIds ? 2 : 1;
    EXPECT_TRUE(Zero(g_log.seen[zero])) << c.what;
    EXPECT_STREQ(g_log.seen[zero + 1].FilterText, "kept") << c.what;
    EXPECT_EQ(g_log.seen[zero + 1].Ids, nullptr) << c.what;
  }
}

TEST(PreviewCallback, TheSettingsSheetRebuildsWithTheLayoutItLeft) {
  PrintFixture fixture;
  fixture.AddRows(40);
  TPrintData layout = fixture.Layout();
  int sheets = 0;
  RunPreview(fixture, layout, [&](TQLVPreviewWindow& preview) {
    ScopedModalResponder sheet([&](const ModalContext& context) {
      ++sheets;
      EXPECT_EQ(context.kind, ModalKind::kPropertySheet);
      EXPECT_EQ(context.caption, "Druckeinstellungen");
      preview.Layout->Landscape = 1;  // as "Querformat" ticked on the page
      SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    // Returns after the responder has pressed OK, so the checks below see the rebuilt pages.
    preview.CmSettings();
    EXPECT_FALSE(preview.Busy);
    EXPECT_GT(preview.PrintOut->PageSize[0], preview.PrintOut->PageSize[1]);
  });
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(LibraryPrinter()->GetSetup().DevMode.dmOrientation, DMORIENT_LANDSCAPE);
  // The set-up outlives this test; without the reset a later preview would start with this one's
  // landscape mode.
  LibraryPrinter()->GetSetup().HasDevMode = false;
}

TEST(PreviewCallback, OrientationFollowsTheLayoutBothWays) {
  PrintFixture fixture;
  fixture.AddRows(10);
  TPrintData layout = fixture.Layout();
  layout.Landscape = 1;
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    EXPECT_GT(preview.PrintOut->PageSize[0], preview.PrintOut->PageSize[1]);
  });
  const DEVMODEA& mode = LibraryPrinter()->GetSetup().DevMode;
  // dmOrientation counts only if this bit in dmFields is set.
  EXPECT_TRUE(mode.dmFields & DM_ORIENTATION);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
  // The printer set-up still holds landscape from the first run, so the second has to switch it
  // back to portrait itself.
  layout.Landscape = 0;
  RunPreview(fixture, layout, [](TQLVPreviewWindow& preview) {
    EXPECT_LT(preview.PrintOut->PageSize[0], preview.PrintOut->PageSize[1]);
    // Landscape chosen in the printer set-up goes into the layout.
    ScopedModalResponder setup([](const ModalContext& context) {
      EXPECT_EQ(context.templateName, "COMDLG_PRINTSETUP");
      // Picks the second of the two orientation buttons, landscape.
      CheckRadioButton(context.window, rad1, rad2, rad2);
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    });
    preview.CmPrinterSetup();
    EXPECT_EQ(preview.Layout->Landscape, 1);
    EXPECT_GT(preview.PrintOut->PageSize[0], preview.PrintOut->PageSize[1]);
  });
  EXPECT_EQ(layout.Landscape, 1);
  LibraryPrinter()->GetSetup().HasDevMode = false;
}

// ------------------------------------------------------------ lazy pages

TPrintData WideLayoutWithSums(PrintFixture& fixture) {
  // Makes pages that are hard to record singly: the table is wider than the paper, and a sum takes
  // in rows from other pages. At 80 mm each, two of the five columns fit on A4's 210 mm and three
  // do not, which gives 2 + 2 + 1.
  TPrintData layout = fixture.Layout(false);
  for (auto& item : layout.Items) item->Width = 80;  // 400 mm: three column pages
  layout.Items[1]->Sum = 1;
  layout.Items[1]->Subtotals = 1;
  // A printed date could differ between two recordings, which are compared byte for byte.
  layout.ShowDate = 0;
  return layout;
}

TEST(LazyPages, RecordTheSameMetafilesAsEagerPagination) {
  PrintFixture fixture;
  fixture.AddRows(150);
  TPrintData layout = WideLayoutWithSums(fixture);
  HDC printer = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  TDBQelvarPrintOut eager(&fixture.printer, "t", &fixture.db, layout, 0, nullptr, -1);
  eager.MetafileMode = true;
  // Both print-outs measure against the same printer DC, so differences in the pages cannot come
  // from the device.
  eager.DC = printer;
  eager.Paginate();
  TDBQelvarPrintOut lazy(&fixture.printer, "t", &fixture.db, layout, 0, nullptr, -1);
  lazy.MetafileMode = true;
  lazy.LazyPages = true;
  lazy.DC = printer;
  lazy.Paginate();
  // Has to hold before the loops below, which use one page number for the files of both
  // print-outs.
  ASSERT_EQ(lazy.PageCount(), eager.PageCount());
  ASSERT_GE(eager.PageCount(), 6);
  EXPECT_TRUE(eager.HasColumnPages);
  for (int page = 1; page <= lazy.PageCount(); ++page) EXPECT_FALSE(lazy.PageRecorded(page));
  // Only the pages played are recorded.
  ASSERT_TRUE(lazy.PlayPreviewPage(printer, {0, 0}, 2));
  EXPECT_TRUE(lazy.PageRecorded(2));
  EXPECT_FALSE(lazy.PageRecorded(1));
  // Runs backwards, so no page can profit from the one before it having just been recorded. Page 2
  // is in its file already and is played a second time.
  for (int page = lazy.PageCount(); page >= 1; --page) {
    ASSERT_TRUE(lazy.PlayPreviewPage(printer, {0, 0}, page));
    EXPECT_EQ(FileBytes(lazy.PageFiles[page - 1]), FileBytes(eager.PageFiles[page - 1])) << "page " << page;
  }
  // A new pagination removes the old files and records afresh.
  std::string first = lazy.PageFiles[0];
  lazy.Paginate();
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(lazy.PageRecorded(1));
  ASSERT_TRUE(lazy.PlayPreviewPage(printer, {0, 0}, 1));
  EXPECT_EQ(FileBytes(lazy.PageFiles[0]), FileBytes(eager.PageFiles[0]));
  DeleteDC(printer);
}

// ------------------------------------------------------------ printing

int PdfPages(const std::string& pdf, std::string* size = nullptr) {
  // Reads the page count from the "Pages:" line that pdfinfo prints, and on request the whole
  // "Page size:" line. Without a "Pages:" line the result stays 0, which no printed job matches.
  std::string info = gdi_test::RunProgram("pdfinfo '" + pdf + "'");
  int pages = 0;
  size_t at = info.find("Pages:");
  if (at != std::string::npos) sscanf(info.c_str() + at, "Pages: %d", &pages);
  at = info.find("Page size:");
  if (size && at != std::string::npos) *size = info.substr(at, info.find('\n', at) - at);
  return pages;
}

TEST(PreviewPrinting, PrintsTheRangeOrAllPagesToPdf) {
  if (!gdi_test::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  PrintFixture fixture;
  fixture.AddRows(300);
  TPrintData layout = fixture.Layout();
  const std::string pdf = fixture.PdfPath("job.pdf");
  // Sends the PDF printer's output to this file. The setting is outside the fixture, so the end of
  // the test deletes the key again by writing a null value.
  WriteProfileStringA("PRINT", "FILE", pdf.c_str());
  struct Case {
    bool range;
    int expected;  // 0: all of the preview's pages
  } cases[] = {{false, 0}, {true, 2}};
  for (const Case& c : cases) {
    // Removes the previous case's output, so that the count below belongs to this job.
    std::filesystem::remove(pdf);
    int previewPages = 0;
    RunPreview(fixture, layout, [&](TQLVPreviewWindow& preview) {
      previewPages = preview.PrintOut->PageCount();
      ScopedModalResponder print([&](const ModalContext& context) {
        EXPECT_EQ(context.templateName, "COMDLG_PRINT");
        EXPECT_EQ(GetDlgItemInt(context.window, edt2, nullptr, FALSE), static_cast<UINT>(previewPages));
        // Chooses the page range and enters 2 to 3, both included, which makes the 2 pages
        // expected.
        if (c.range) {
          CheckRadioButton(context.window, rad1, rad3, rad3);
          SetDlgItemInt(context.window, edt1, 2, FALSE);
          SetDlgItemInt(context.window, edt2, 3, FALSE);
        }
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
      });
      preview.CmPrint();
    });
    std::string size;
    EXPECT_EQ(PdfPages(pdf, &size), c.expected ? c.expected : previewPages) << c.range;
    EXPECT_NE(size.find("(A4)"), std::string::npos) << size;
  }
  WriteProfileStringA("PRINT", "FILE", nullptr);
}

TEST(PreviewPrinting, PrintToFileAsksForTheFile) {
  if (!gdi_test::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  PrintFixture fixture;
  fixture.AddRows(100);
  TPrintData layout = fixture.Layout();
  const std::string folder = vorlan_test::MakeTempDir("ptf");
  const std::string other = fixture.PdfPath("setting.pdf");
  // Names a second file on purpose: the one chosen in the dialog must win, and this one must not
  // be created.
  WriteProfileStringA("PRINT", "FILE", other.c_str());
  int pages = 0;
  RunPreview(fixture, layout, [&](TQLVPreviewWindow& preview) {
    pages = preview.PrintOut->PageCount();
    ScopedModalResponder print([&](const ModalContext& context) {
      // Both dialogs come through here, first the print dialog, where "print to file" is ticked,
      // then the file dialog that its OK brings up.
      if (context.templateName == "COMDLG_PRINT") {
        CheckDlgButton(context.window, chx1, BST_CHECKED);
      } else {
        EXPECT_EQ(context.templateName, "COMDLG_FILE");
        SetDlgItemTextA(context.window, edt1, (folder + "/chosen.pdf").c_str());
      }
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    });
    preview.CmPrint();
  });
  WriteProfileStringA("PRINT", "FILE", nullptr);
  EXPECT_EQ(PdfPages(folder + "/chosen.pdf"), pages);
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST(PreviewPrinting, ThePrintDialogsQueueGetsTheJob) {
  const char* queue = getenv("VORLAN_TEST_CUPS_QUEUE");
  const char* folder = getenv("VORLAN_TEST_CUPS_OUTPUT");
  if (!queue || !folder) GTEST_SKIP() << "no CUPS queue (scripts/services starts one)";
  PrintFixture fixture;
  fixture.AddRows(200);
  TPrintData layout = fixture.Layout();
  // The hook is shared by the whole program, so the old one is kept and put back after the run.
  auto caption = EngineHooks().productCaption;
  EngineHooks().productCaption = [] { return std::string("Vorschau"); };
  const std::string output = std::string(folder) + "/Vorschau.prn";  // the queue names the file by the job
  // A file left from an earlier run would satisfy the wait below before the new job arrives.
  std::filesystem::remove(output);
  int pages = 0;
  RunPreview(fixture, layout, [&](TQLVPreviewWindow& preview) {
    pages = preview.PrintOut->PageCount();
    ScopedModalResponder print([&](const ModalContext& context) {
      LRESULT index = SendDlgItemMessageA(context.window, cmb4, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(queue));
      ASSERT_GE(index, 0) << queue;
      SendDlgItemMessageA(context.window, cmb4, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    });
    preview.CmPrint();
  });
  EngineHooks().productCaption = caption;
  EXPECT_EQ(LibraryPrinter()->GetSetup().DeviceName, queue);
  // Undoes the choice made in the dialog, which stays in the shared set-up, mode included.
  LibraryPrinter()->GetSetup().DeviceName = "PDF";
  LibraryPrinter()->GetSetup().HasDevMode = false;
  std::string bytes;
  // The queue writes its file some time after the preview has closed. The loop looks every 0.1 s,
  // for 60 s at most, and stops once the 5 bytes of the PDF signature can be read.
  for (int i = 0; i < 600 && bytes.size() < 5; ++i) {
    usleep(100000);
    bytes = vorlan_test::ReadFile(output);
  }
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
  // The signature has been checked by now, so without pdfinfo just the page count is left out.
  if (!gdi_test::HaveProgram("pdfinfo")) return;
  std::string copy = fixture.PdfPath("queued.pdf");
  ASSERT_TRUE(vorlan_test::WriteFile(copy, bytes));
  EXPECT_EQ(PdfPages(copy), pages);
}

}  // namespace
