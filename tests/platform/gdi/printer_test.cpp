// Printer DCs: capabilities by paper and orientation, the "PDF" printer's
// outputs (DOCINFO path, WIN.INI [PRINT] FILE, the documents folder), no
// output outside a document, and no file after an abort or a failed job.
// PDFs are read back with poppler's tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"

namespace {

// True for folders as well as files, and false for whatever reason stat fails.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// All four field flags are set each time, so for the named sizes the width and length are passed
// along as 0. Width and length are in 0.1 mm.
DEVMODEA Paper(short size, short orientation, short width = 0, short length = 0) {
  DEVMODEA m{};
  m.dmSize = sizeof m;
  m.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
  m.dmPaperSize = size;
  m.dmOrientation = orientation;
  m.dmPaperWidth = width;
  m.dmPaperLength = length;
  return m;
}

TEST(PdfPrinter, CapabilitiesFollowPaperAndOrientation) {
  gdi_test::StartQt();
  struct Case {
    const char* name;
    DEVMODEA mode;
    // A4 is 210 x 297 mm: 210 / 25.4 * 600 = 4960.6 gives 4961, and 297 mm give 7016. Landscape
    // swaps the two.
    int width, height;  // PHYSICALWIDTH/HEIGHT at 600 dpi
  } cases[] = {
      {"A4 portrait", Paper(DMPAPER_A4, DMORIENT_PORTRAIT), 4961, 7016},
      {"A4 landscape", Paper(DMPAPER_A4, DMORIENT_LANDSCAPE), 7016, 4961},
      {"Letter", Paper(DMPAPER_LETTER, DMORIENT_PORTRAIT), 5100, 6600},
      {"user 100 x 4000 mm", Paper(DMPAPER_USER, DMORIENT_PORTRAIT, 1000, static_cast<short>(40000)), 2362, 94488},
  };
  // The 4000 mm length is 40000 tenths, which a 16-bit short holds as -25536. The expected 94488
  // pixels (4000 / 25.4 * 600) show that the printer has to read the field as unsigned.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, &c.mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height);
    EXPECT_NEAR(GetDeviceCaps(dc, HORZSIZE), c.width * 25.4 / 600, 1);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    DeleteDC(dc);
  }
  // Without a DEVMODE: A4 portrait. Strips (a test hook) shrink the
  // printable area and move its origin.
  gdi_printing::SetPdfPrinterStrips(100, 200, 50, 60);
  HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 100);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 200);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4961 - 150);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016 - 260);
  DeleteDC(dc);
  // The strips are not tied to one DC, so they are set back before other tests create printers.
  gdi_printing::SetPdfPrinterStrips(0, 0, 0, 0);
  EXPECT_EQ(CreateDCA("WINSPOOL", "no such printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA("DISPLAY-X", "PDF", nullptr, nullptr), nullptr);
  auto names = gdi_printing::PrinterNames();
  // The built-in printer closes the list, after any others.
  EXPECT_EQ(names.back(), "PDF");
}

class PdfJobs : public ::testing::Test {
 protected:
  void SetUp() override { gdi_test::StartQt(); }

  // Prints two pages with a text at 10 mm / 20 mm on page 1.
  int PrintTwoPages(const char* job, const char* output, bool abort = false) {
    HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), job, output, nullptr, 0};
    int started = StartDocA(dc, &info);
    int result = started;
    if (started > 0) {
      StartPage(dc);
      SetMapMode(dc, MM_ANISOTROPIC);
      // Units of about 0.1 mm at 600 dpi, so the text at (100, 200) lands 10 mm from the left and
      // 20 mm from the top.
      SetWindowExtEx(dc, 13871, 13871, nullptr);
      SetViewportExtEx(dc, 32767, 32767, nullptr);
      LOGFONTA lf{};
      lf.lfHeight = -35;
      std::strcpy(lf.lfFaceName, "Arial");
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      // The literal is split because the hex escape would otherwise take in the following "e" as
      // another digit. The text has ten bytes in Windows-1252, the last being the euro sign.
      TextOutA(dc, 100, 200, "Gr\xFC\xDF" "e 12 \x80", 10);
      SelectObject(dc, old);
      DeleteObject(font);
      EndPage(dc);
      // The second page stays empty but still has to count as a page of the PDF.
      StartPage(dc);
      EndPage(dc);
      result = abort ? AbortDoc(dc) : EndDoc(dc);
    } else {
      result = EndDoc(dc);
    }
    DeleteDC(dc);
    return result;
  }
};

TEST_F(PdfJobs, ADocinfoOutputGetsTheWholeJobAsPdf) {
  std::string folder = vorlan_test::MakeTempDir("job");
  std::string out = folder + "/job.pdf";
  ASSERT_GT(PrintTwoPages("Probe", out.c_str()), 0);
  ASSERT_TRUE(Exists(out));
  EXPECT_EQ(gdi_printing::LastJobOutput(), out);
  // No temporary file is left beside it.
  int files = 0;
  // The folder was made for this test, so the job's PDF has to be the only regular file in it.
  for (auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // The checks above need no tools and have already run; only reading the PDF back is skipped.
  if (!gdi_test::HaveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  std::string info = gdi_test::RunProgram("pdfinfo '" + out + "'");
  int pages = 0;
  std::sscanf(info.c_str() + info.find("Pages:"), "Pages: %d", &pages);  // an integer: no locale
  EXPECT_EQ(pages, 2) << info;
  // A4 in points: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72 = 841.9.
  EXPECT_NE(info.find("Page size:       595 x 842 pts"), std::string::npos) << info;
  std::string text = gdi_test::RunProgram("pdftotext -bbox '" + out + "' -");
  // The word at 10 mm from the left (28.35 pt), its top near 20 mm.
  double xMin = 0, yMin = 0;
  // Printed as Windows-1252 bytes, the word has to come back as UTF-8, so the PDF must carry a
  // usable mapping to Unicode.
  ASSERT_TRUE(gdi_test::WordBox(text, "Gr\xC3\xBC\xC3\x9F" "e", &xMin, &yMin)) << text;
  // 10 mm are 28.35 pt; the tolerance is 0.3 mm plus half a point, about 1.35 pt.
  EXPECT_NEAR(xMin, 28.35, 0.3 / 25.4 * 72 + 0.5);
  EXPECT_NEAR(yMin, 56.7, 2.5);
  EXPECT_NE(text.find(">\xE2\x82\xAC<"), std::string::npos) << text;  // the euro sign
}

TEST_F(PdfJobs, AbortAndFailedOutputLeaveNoFile) {
  std::string out = vorlan_test::ScratchDir() + "/aborted.pdf";
  // Aborting counts as success for the caller, yet no file may remain.
  EXPECT_GT(PrintTwoPages("Probe", out.c_str(), true), 0);
  EXPECT_FALSE(Exists(out));
  std::string missing = vorlan_test::ScratchDir() + "/no/folder/x.pdf";
  EXPECT_LE(PrintTwoPages("Probe", missing.c_str()), 0);
  EXPECT_FALSE(Exists(missing));
}

TEST_F(PdfJobs, DrawingOutsideADocumentOutputsNothing) {
  HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  // A page needs a started document, so this fails, while drawing and measuring on the same DC go
  // on working.
  EXPECT_EQ(StartPage(dc), -1);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 100, 100));
  SIZE size;
  EXPECT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_LE(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string documents = std::string(getenv("HOME")) + "/Documents";
  // The folder may be missing or empty. The next test prints into it, so with the same HOME this
  // check depends on running first.
  EXPECT_FALSE(Exists(documents) && !std::filesystem::is_empty(documents));
}

TEST_F(PdfJobs, WinIniFileTakesEveryJobAndWithoutItThePdfGoesToDocuments) {
  std::string file = vorlan_test::ScratchDir() + "/all.pdf";
  WriteProfileStringA("PRINT", "FILE", file.c_str());
  ASSERT_GT(PrintTwoPages("Probe", nullptr), 0);
  EXPECT_TRUE(Exists(file));
  // A null value removes the entry; otherwise the following jobs would go to the same file.
  WriteProfileStringA("PRINT", "FILE", nullptr);
  ASSERT_GT(PrintTwoPages("Tabelle", nullptr), 0);
  ASSERT_GT(PrintTwoPages("Tabelle", nullptr), 0);
  std::string documents = std::string(getenv("HOME")) + "/Documents";
  // Jobs with the same title are numbered, so the second does not overwrite the first.
  EXPECT_TRUE(Exists(documents + "/Tabelle-1.pdf"));
  EXPECT_TRUE(Exists(documents + "/Tabelle-2.pdf"));
}

}  // namespace

namespace {

// A job on a CUPS queue (the raw queue of scripts/services) arrives as PDF.
TEST(CupsPrinter, AJobArrivesAtTheQueueAsPdf) {
  const char* queue = getenv("VORLAN_TEST_CUPS_QUEUE");
  const char* folder = getenv("VORLAN_TEST_CUPS_OUTPUT");
  if (!queue || !folder) GTEST_SKIP() << "no CUPS queue (scripts/services starts one)";
  std::string output = std::string(folder) + "/Queue.prn";  // the queue names a job's file by its title
  gdi_test::StartQt();
  auto names = gdi_printing::PrinterNames();
  ASSERT_NE(std::find(names.begin(), names.end(), queue), names.end());
  // Removes the result of an earlier run, which the wait below would otherwise take for this
  // job's.
  std::filesystem::remove(output);
  HDC dc = CreateDCA("WINSPOOL", queue, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The queue's own resolution and paper, as CUPS gives them.
  EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSX), 0);
  // More than seven inches of paper width, whatever resolution the queue reports.
  EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, LOGPIXELSX) * 7);
  EXPECT_LE(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, PHYSICALWIDTH));
  // The title has to stay "Queue", since the output path above is built from it.
  DOCINFOA info{sizeof(DOCINFOA), "Queue", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  StartPage(dc);
  TextOutA(dc, 100, 100, "Lohnsteuer", 10);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The scheduler hands the job on in its own time.
  std::string bytes;
  // Polls every 50 ms for at most 10 seconds and stops once the five bytes of the signature are
  // there.
  for (int i = 0; i < 200 && bytes.size() < 5; ++i) {
    usleep(50000);
    bytes = vorlan_test::ReadFile(output);
  }
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
}

}  // namespace
