// The one-page print-outs: the settings record's stream form and damaged
// records, page metrics on the PDF printer, bitmap placement, header and
// footer on a printed page, and the text layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_escape.h"
#include "tests/platform/gdi/gdi_test_support.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/printout/base_printout.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Room for two hex digits and the terminating zero that snprintf adds.
  char two[3];
  for (uint8_t b : bytes) std::snprintf(two, sizeof two, "%02x", b), out += two;
  return out;
}

// A file holding `bytes`, opened for reading.
struct BytesFile {
  explicit BytesFile(const std::vector<uint8_t>& bytes) {
    path = vorlan_test::MakeTempDir("printinfo") + "/record.bin";
    vorlan_test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    // Binary mode keeps the record's bytes from being translated as line ends.
    file.Open(path.c_str(), TFile::ReadOnly | TFile::Binary);
  }
  std::string path;
  TFile file;
};

TEST(PrintOutInfo, DefaultsHaveTheirByteExactStreamForm) {
  TBasePrintOutInfo info;
  // The fixed part has 256 bytes: 6 up to and including the title length, 32 for four margins, 2 *
  // 82 for the fonts, 6 for two alignments and the flags, 16 for the bitmap size, 1 for the
  // orientation and 31 reserved. The title, empty here, would follow the first 6 bytes. Numbers
  // are stored low byte first, so the double 100 ends in 59 40.
  const std::string expected =
      "000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000"
      // footer font, then header font: flags, lfHeight -13, "Courier New",
      // 100 tenths, black, font type 0x6000, sizes 1 to 36
      "03210500f3ffffff000000000000000000000000000000000000000000000000436f7572696572204e6577"
      "000000000000000000000000000000000000000000640000000000000000600100000024000000"
      "03210500f3ffffff000000000000000000000000000000000000000000000000436f7572696572204e6577"
      "000000000000000000000000000000000000000000640000000000000000600100000024000000"
      "010001000500"
      "00000000000059400000000000005940"
      "00"
      "00000000000000000000000000000000000000000000000000000000000000";
  const std::vector<uint8_t> bytes = info.StreamBytes();
  EXPECT_EQ(bytes.size(), 256u);
  EXPECT_EQ(Hex(bytes), expected);
  // Font objects: 10 points high (PointSize / 10).
  ASSERT_NE(info.HeaderFontObject, nullptr);
  EXPECT_EQ(info.HeaderFontObject->GetObject().lfHeight, 10);
  EXPECT_STREQ(info.FooterFontObject->GetObject().lfFaceName, "Courier New");
  int32_t right = 0, bottom = 0;
  // The result is the right and bottom edge as they stand, not a width and height, which would be
  // 299 and 398.
  GetExtent(RECT{1, 2, 300, 400}, right, bottom);
  EXPECT_EQ(right, 300);
  EXPECT_EQ(bottom, 400);
}

// Gives the fields other values than their defaults, so that one forgotten by Write or Read shows
// up in a comparison.
TBasePrintOutInfo Sample() {
  TBasePrintOutInfo info;
  info.FooterOn = true;
  info.HeaderOn = true;
  // The escape stands for a single byte, which makes the title 17 bytes long and the whole record
  // 273.
  info.HeaderText = "Lohnsteuer M\xFCller";
  info.LeftMargin = 12.5, info.TopMargin = 7, info.RightMargin = 3.25, info.BottomMargin = 30;
  info.HeaderFont.PointSize = 240;
  info.HeaderFont.Color = RGB(200, 0, 0);
  std::snprintf(info.HeaderFont.LogFont.lfFaceName, 32, "%s", "Liberation Sans");
  info.HeaderAlignment = 0, info.FooterAlignment = 2;
  info.Flags = TBasePrintOutInfo::kExplicitSize | TBasePrintOutInfo::kHideBitmapControls;
  info.BitmapWidth = 50.5, info.BitmapHeight = 20;
  info.Landscape = 1;
  // The first and the last of the 31 reserved bytes, to show that the block is carried over in
  // full.
  info.Reserved[0] = 7, info.Reserved[30] = 9;
  // The font objects are made from the font records, so they have to be rebuilt after the records
  // were changed.
  info.RebuildFonts();
  return info;
}

TEST(PrintOutInfo, WriteAndReadRoundTripAndRebuildTheFonts) {
  const TBasePrintOutInfo written = Sample();
  const std::string path = vorlan_test::MakeTempDir("printinfo") + "/record.bin";
  {
    // The inner block ends the writer's life before the size is taken and the file is opened
    // again.
    TFile file(path.c_str(), TFile::WriteOnly | TFile::Create | TFile::Truncate | TFile::Binary);
    ASSERT_TRUE(written.Write(file));
  }
  EXPECT_EQ(std::filesystem::file_size(path), 256u + written.HeaderText.size());
  TFile file(path.c_str(), TFile::ReadOnly | TFile::Binary);
  TBasePrintOutInfo read;
  ASSERT_TRUE(read.Read(file));
  // Comparing the stream forms covers all stored fields at once.
  EXPECT_EQ(Hex(read.StreamBytes()), Hex(written.StreamBytes()));
  EXPECT_EQ(read.HeaderText, written.HeaderText);
  EXPECT_EQ(read.HeaderFontObject->GetObject().lfHeight, 24);
  EXPECT_STREQ(read.HeaderFontObject->GetObject().lfFaceName, "Liberation Sans");
  // Assignment copies the record and makes its own font objects.
  TBasePrintOutInfo copy;
  copy = read;
  EXPECT_EQ(Hex(copy.StreamBytes()), Hex(written.StreamBytes()));
  // Each record has font objects of its own, so replacing them in one leaves the other alone.
  EXPECT_NE(copy.HeaderFontObject, read.HeaderFontObject);
}

TEST(PrintOutInfo, DamagedRecordsAreRefusedOrReadSafely) {
  gdi_test::StartQt();
  const std::vector<uint8_t> good = Sample().StreamBytes();
  const size_t title = Sample().HeaderText.size();
  // Bytes 4 and 5 hold the title length, low byte first. The data stays as it is, so the length
  // now disagrees with it.
  auto withLength = [&](uint16_t n) {
    std::vector<uint8_t> b = good;
    b[4] = static_cast<uint8_t>(n), b[5] = static_cast<uint8_t>(n >> 8);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // With a 17-byte title the cuts fall at byte 5 (inside the length), 22 (one short of the title's
  // end), 117 (inside the first font, which spans 55 to 136) and 272. In the last row a length of
  // 18 moves every later field by one, and the data runs out at the very end.
  const Case refused[] = {
      {"empty", {}},
      {"inside the first fields", {good.begin(), good.begin() + 5}},
      {"inside the title", {good.begin(), good.begin() + 6 + static_cast<long>(title) - 1}},
      {"inside a font record", {good.begin(), good.begin() + 100 + static_cast<long>(title)}},
      {"one byte short", {good.begin(), good.end() - 1}},
      {"title length beyond the data", withLength(0xFFFF)},
      {"title length one beyond", withLength(static_cast<uint16_t>(title + 1))},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    BytesFile f(c.bytes);
    TBasePrintOutInfo info;
    // A refused read must leave the record as it was, including the fields that came before the
    // damage.
    const std::string before = Hex(info.StreamBytes());
    EXPECT_FALSE(info.Read(f.file));
    EXPECT_EQ(Hex(info.StreamBytes()), before);
  }

  // Values that read but make no sense: negative and huge numbers, 2^31 as
  // a font size, NaN margins. Printing a page with them draws what fits.
  auto put16 = [](std::vector<uint8_t>& b, size_t at, int16_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  // The offsets are not aligned, 23 for the first margin, so the values are copied bytewise and
  // not stored through a cast pointer.
  auto putDouble = [](std::vector<uint8_t>& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  // For the 17-byte title the margins start at 23, the fonts at 55 and the alignments at 219.
  const size_t margins = 6 + title, fonts = margins + 32, tail = fonts + 164;
  std::vector<std::vector<uint8_t>> odd;
  for (double v : {2147483648.0, -2147483648.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) putDouble(b, margins + 8 * i, v);
    // After two alignments and the flags, 6 bytes in all, come the bitmap's width and height.
    putDouble(b, tail + 6, v), putDouble(b, tail + 14, v);
    put16(b, tail, -1), put16(b, tail + 2, -32768);
    // The two negative values set every flag bit. NaN compares false with 0 and so goes with the
    // positive ones.
    put16(b, tail + 4, static_cast<int16_t>(v < 0 ? -1 : 0));  // flags: every bit, or explicit size
    put32(b, fonts + 64, 0x80000000u);       // footer point size -2^31
    // A font record takes 82 bytes and has its point size at offset 64; the header's record
    // follows the footer's.
    put32(b, fonts + 82 + 64, 0x7FFFFFFFu);  // header point size 2^31 - 1
    odd.push_back(b);
  }
  const std::string dir = vorlan_test::MakeTempDir("printodd");
  int n = 0;
  for (const auto& bytes : odd) {
    SCOPED_TRACE(n);
    BytesFile f(bytes);
    TBasePrintOutInfo info;
    ASSERT_TRUE(info.Read(f.file));
    EXPECT_EQ(info.HeaderAlignment, -1);
    EXPECT_EQ(info.FooterAlignment, -32768);
    TDib dib(8, 4, 0);
    TBmpPrintOut out("odd", &dib);
    out.Info = info;
    TPrinter printer;
    printer.GetSetup().DeviceName = "PDF";
    // The counter gives each record an output file of its own.
    printer.GetSetup().OutputName = dir + "/odd" + std::to_string(n++) + ".pdf";
    EXPECT_TRUE(printer.Print(nullptr, out, false));
    // A comparison with NaN is false, so these two checks also show that a NaN margin did not
    // reach the page.
    EXPECT_GE(out.LeftMargin, 0);
    EXPECT_GE(out.TopMargin, 0);
  }
}

// ---- page metrics and placement on the PDF printer ----------------------------------

struct PdfPrinter {
  PdfPrinter() { gdi_test::StartQt(); }
  // The strips are a setting outside this object, so they are cleared for the tests that come
  // later.
  ~PdfPrinter() { gdi_printing::SetPdfPrinterStrips(0, 0, 0, 0); }
  TPrintDC dc{nullptr, "PDF", nullptr, nullptr};
};

TEST(PrintOutMetrics, CalcPageMetricsOnThePdfPrinter) {
  PdfPrinter p;
  TBasePrintOut out("metrics");
  // At 2.849 points per millimetre, 10 mm become 28.49 points and the 210 mm page is 598.29 wide,
  // which leaves a body of 569.8.
  out.Info.LeftMargin = 10, out.Info.TopMargin = 20, out.Info.RightMargin = 0, out.Info.BottomMargin = 5;
  out.SetPrintParams(&p.dc, TSize(100, 100));
  // A point is 0.013837 inch here, that is 72.27 to the inch, so 600 dots per inch give 8.3022
  // pixels per point.
  EXPECT_DOUBLE_EQ(out.PixelsPerPointX, 600 * 0.013837);
  EXPECT_DOUBLE_EQ(out.PixelsPerPointY, 600 * 0.013837);
  EXPECT_EQ(out.OffsetX, 0);
  EXPECT_DOUBLE_EQ(out.PageWidth, 210 * 2.849);
  EXPECT_DOUBLE_EQ(out.PageHeight, 297 * 2.849);
  EXPECT_DOUBLE_EQ(out.LeftMargin, 10 * 2.849);
  EXPECT_DOUBLE_EQ(out.TopMargin, 20 * 2.849);
  EXPECT_EQ(out.RightMargin, 0);
  EXPECT_DOUBLE_EQ(out.BodyWidth, 210 * 2.849 - 10 * 2.849);
  EXPECT_DOUBLE_EQ(out.BodyHeight, 297 * 2.849 - 20 * 2.849 - 5 * 2.849);

  // A printing offset of 100 x 50 pixels: margins shrink by it, never below 0.
  gdi_printing::SetPdfPrinterStrips(100, 50, 100, 50);
  // A new DC is opened after the strips were set, and the metrics are taken again from it.
  TPrintDC stripped(nullptr, "PDF", nullptr, nullptr);
  out.SetPrintParams(&stripped, TSize(100, 100));
  const double ppp = 600 * 0.013837;
  // 100 pixels / 8.3022 are about 12.05 points, so the left margin shrinks from 28.49 to about
  // 16.45. The right margin was 0 and stays there.
  EXPECT_DOUBLE_EQ(out.OffsetX, 100 / ppp);
  EXPECT_DOUBLE_EQ(out.OffsetY, 50 / ppp);
  EXPECT_DOUBLE_EQ(out.LeftMargin, 10 * 2.849 - 100 / ppp);
  EXPECT_EQ(out.RightMargin, 0);
  EXPECT_DOUBLE_EQ(out.TopMargin, 20 * 2.849 - 50 / ppp);
  EXPECT_DOUBLE_EQ(out.BottomMargin, 5 * 2.849 - 50 / ppp);
  EXPECT_DOUBLE_EQ(out.PageWidth, 2.849 * GetDeviceCaps(stripped, HORZSIZE));

  // The start values show whether the call wrote anything: a printer fills the point, while the
  // screen DC below leaves it at -1.
  POINT offset{-1, -1};
  EXPECT_EQ(Escape(stripped, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(offset.x, 100);
  EXPECT_EQ(offset.y, 50);
  // A DC that is no printer has no printing offset: the metrics take 0.
  gdi_test::DibSurface screen(8, 8);
  offset = {-1, -1};
  EXPECT_EQ(Escape(screen.dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
  EXPECT_EQ(offset.x, -1);
  const int asked = GETPRINTINGOFFSET;
  // The screen DC says that it knows the escape although the call itself gave 0, so this query
  // alone does not tell that there is an offset.
  EXPECT_EQ(Escape(screen.dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<const char*>(&asked), nullptr), 1);

  // The tab stops: 5, 10 and 15 mm.
  EXPECT_EQ(out.TabStops[0], 14);
  EXPECT_EQ(out.TabStops[1], 28);
  EXPECT_EQ(out.TabStops[2], 43);
}

TEST(PrintOutMetrics, BitmapPlacementTable) {
  struct Case {
    int32_t flags;
    int bw, bh;
    double bodyW, bodyH, mmW, mmH;
    int x0, y0, w, h;
  };
  const int32_t fitKeep = TBasePrintOutInfo::kFitBitmap | TBasePrintOutInfo::kKeepProportions;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the first row 400 x 100 is scaled by 500 / 400 to 500 x 125 and centred: half the body,
  // 350, minus half the height, 62 after cutting off the fraction, gives 288. Without the
  // proportions flag the bitmap fills the body from 0, 0. With flags 0 the size in millimetres
  // counts: 50 x 20 mm are 142.45 x 56.98 points, rounded to 142 x 57, and 300 mm are reduced
  // until they fit.
  const Case cases[] = {
      {fitKeep, 400, 100, 500, 700, 0, 0, 0, 288, 500, 125},  // 350 - 62
      {fitKeep, 100, 400, 500, 700, 0, 0, 163, 0, 175, 700},
      {fitKeep, 400, 100, 500, 100, 0, 0, 50, 0, 400, 100},   // width fits, height not
      {fitKeep, 100, 400, 100, 700, 0, 0, 0, 150, 100, 400},
      {fitKeep, 300, 300, 500, 700, 0, 0, 0, 100, 500, 500},
      {TBasePrintOutInfo::kFitBitmap, 400, 100, 500, 700, 0, 0, 0, 0, 500, 700},
      {0, 400, 100, 500, 700, 300, 300, 0, 100, 500, 500},     // 300 mm scaled to the width
      {0, 400, 100, 500, 400, 300, 300, 50, 0, 400, 400},      // then to the height
      {0, 400, 100, 500, 700, 50, 20, 179, 322, 142, 57},      // 142.45 x 56.98
      {0, 400, 100, 500, 700, nan, 20, 0, 0, 0, 0},            // nothing drawn
      {0, 400, 100, 500, 700, -10, 20, 0, 0, 0, 0},
      {fitKeep, 0, 100, 500, 700, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.bw << "x" << c.bh << " on " << c.bodyW
                                    << "x" << c.bodyH << " mm " << c.mmW << "x" << c.mmH);
    // No bitmap and no printer are needed, because CalcPlacement works from the size passed in,
    // the record and the body.
    TBmpPrintOut out("place", nullptr);
    out.Info.Flags = c.flags;
    out.Info.BitmapWidth = c.mmW, out.Info.BitmapHeight = c.mmH;
    // Set by hand here, where a print run would take them from SetPrintParams.
    out.BodyWidth = c.bodyW, out.BodyHeight = c.bodyH;
    const TBmpPrintOut::TPlacement p = out.CalcPlacement(c.bw, c.bh);
    EXPECT_EQ(p.x0, c.x0);
    EXPECT_EQ(p.y0, c.y0);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
  }
}

// ---- printed pages -----------------------------------------------------------------

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
  // Plain char may be signed. Without the cast a white pixel could read as -1 and count as dark.
  int At(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<size_t>(y * width + x)]); }
};

// Page 1 of a PDF as gray pixels at 72.27 dpi (one pixel per point).
Gray Render(const std::string& pdf) {
  const std::string base = pdf + "-page";
  // With -singlefile the output is named after the base alone, without a page number, which is the
  // name read below.
  gdi_test::RunProgram("pdftoppm -gray -singlefile -r 72.27 '" + pdf + "' '" + base + "'");
  Gray g;
  std::string bytes = vorlan_test::ReadFile(base + ".pgm");
  int maxValue = 0, consumed = 0;
  // The %n conversion does not count in sscanf's result, so 3 means that both sizes and the
  // maximum were read.
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &g.width, &g.height, &maxValue, &consumed) != 3) return {};
  // One whitespace byte separates the header from the pixels, and it is skipped here.
  g.pixels = bytes.substr(static_cast<size_t>(consumed) + 1);
  // An incomplete picture comes back as an empty Gray, which the callers notice by its width of 0.
  if (g.pixels.size() != static_cast<size_t>(g.width) * g.height) return {};
  return g;
}

// The box of pixels darker than 160: left, top, right, bottom (exclusive).
RECT DarkBox(const Gray& g) {
  // The box starts inside out. With no dark pixel right stays 0, and the tests for blank pages
  // look for exactly that.
  RECT r{g.width, g.height, 0, 0};
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.At(x, y) < 160) {
        r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r;
}

TDib RedDib(int w, int h) {
  TDib dib(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows lie RowBytes apart, which can be more than 3 * w because of padding. A pixel is
      // stored as blue, green, red, so the 200 gives a red that DarkBox counts as dark.
      uint8_t* p = dib.GetBits() + y * dib.RowBytes() + 3 * x;
      p[0] = 0, p[1] = 0, p[2] = 200;
    }
  return dib;
}

TEST(PrintedPage, ABitmapFitsIntoTheBodyAndASecondRunPrintsItAgain) {
  gdi_test::StartQt();
  if (!gdi_test::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string dir = vorlan_test::MakeTempDir("bmpprint");
  TDib dib = RedDib(400, 100);
  TBmpPrintOut out("Grafik", &dib);
  // A body of 500 x 700 points on A4 (210 x 297 mm).
  out.Info.LeftMargin = out.Info.RightMargin = (210 - 500 / 2.849) / 2;
  out.Info.TopMargin = out.Info.BottomMargin = (297 - 700 / 2.849) / 2;
  TPrinter printer;
  printer.GetSetup().DeviceName = "PDF";
  // The same print-out object is used for both runs, so the second works only if a run resets what
  // the first one left.
  for (const char* name : {"first.pdf", "second.pdf"}) {
    SCOPED_TRACE(name);
    printer.GetSetup().OutputName = dir + "/" + name;
    ASSERT_TRUE(printer.Print(nullptr, out, false));
    EXPECT_NEAR(out.BodyWidth, 500, 1e-9);
    EXPECT_NEAR(out.BodyHeight, 700, 1e-9);
    const Gray page = Render(dir + "/" + name);
    ASSERT_GT(page.width, 0);
    const RECT box = DarkBox(page);
    // The picture has one pixel per point, so the tolerance of 1.5 allows for rounding and soft
    // edges.
    EXPECT_NEAR(box.left, out.LeftMargin, 1.5);
    // The first row of the placement table: 288 points down within the body, 500 x 125 in size.
    EXPECT_NEAR(box.top, out.TopMargin + 288, 1.5);
    EXPECT_NEAR(box.right - box.left, 500, 1.5);
    EXPECT_NEAR(box.bottom - box.top, 125, 1.5);
  }
  EXPECT_FALSE(out.HasPage(1));
  out.BeginPrinting();
  // The answer depends on the object's own progress and not on the number asked for: after
  // BeginPrinting even 7 is accepted.
  EXPECT_TRUE(out.HasPage(7));
  EXPECT_EQ(out.PageNumber, 1);
}

TEST(PrintedPage, HeaderAndFooterSitInTheMiddleOfTheirMargins) {
  gdi_test::StartQt();
  if (!gdi_test::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string dir = vorlan_test::MakeTempDir("hfprint");
  TBasePrintOut out("Seite");
  out.Info.HeaderOn = out.Info.FooterOn = true;
  out.Info.HeaderText = "Kopfzeile";
  out.Info.HeaderAlignment = 0;
  out.Info.FooterAlignment = 2;
  out.Info.LeftMargin = 20, out.Info.RightMargin = 15, out.Info.TopMargin = 25, out.Info.BottomMargin = 20;
  std::snprintf(out.Info.FooterFont.LogFont.lfFaceName, 32, "%s", "Liberation Sans");
  // The face name was changed in the record alone; the font object has to follow before printing.
  out.Info.RebuildFonts();
  TPrinter printer;
  printer.GetSetup().DeviceName = "PDF";
  printer.GetSetup().OutputName = dir + "/page.pdf";
  ASSERT_TRUE(printer.Print(nullptr, out, false));
  // The number has moved on from 1 to 2, so one page was printed.
  EXPECT_EQ(out.PageNumber, 2);

  // The same measures on a DC mapped as the page was.
  TPrintDC dc(nullptr, "PDF", nullptr, nullptr);
  TBasePrintOut probe("probe");
  probe.Info = out.Info;
  probe.SetPrintParams(&dc, TSize());
  // The text measures come out in page points only under the mapping used for printing, so it is
  // set up before anything is measured.
  probe.InitPageMapping(0, 0);
  // Text is measured with the font selected in the DC, so header and footer each select their own
  // first.
  SelectObject(dc, probe.Info.HeaderFontObject->GetHandle());
  const double headerHeight = probe.GetTextHeight(false);
  SelectObject(dc, probe.Info.FooterFontObject->GetHandle());
  const double footerHeight = probe.GetTextHeight(false);
  const double footerWidth = probe.GetTextWidth("-1-");

  const std::string text = gdi_test::RunProgram("pdftotext -bbox '" + dir + "/page.pdf' -");
  // PDF coordinates count 72 points to the inch, the print-out 72.27.
  const double toPdf = 72 / 72.27;
  double x, y;
  ASSERT_TRUE(gdi_test::WordBox(text, "Kopfzeile", &x, &y)) << text;
  EXPECT_NEAR(x, out.LeftMargin * toPdf, 1.0);
  // The space left over in the top margin is split evenly above and below the line.
  EXPECT_NEAR(y, (out.TopMargin - headerHeight) * 0.5 * toPdf, 2.0);
  ASSERT_TRUE(gdi_test::WordBox(text, "-1-", &x, &y)) << text;
  // Alignment 2 ends the line at the right edge of the body, so its start lies one text width to
  // the left of that edge.
  EXPECT_NEAR(x, (out.LeftMargin + out.BodyWidth - footerWidth) * toPdf, 1.0);
  // The bottom margin begins at PageHeight - BottomMargin, and the line is centred within it like
  // the header.
  EXPECT_NEAR(y, (out.PageHeight - out.BottomMargin + (out.BottomMargin - footerHeight) * 0.5) * toPdf, 2.0);
}

TEST(PrintedPage, LinesTallerThanTheirMarginAndDefaultsPrintNothing) {
  gdi_test::StartQt();
  if (!gdi_test::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string dir = vorlan_test::MakeTempDir("hfnone");
  TPrinter printer;
  printer.GetSetup().DeviceName = "PDF";
  {
    TBasePrintOut out("leer");
    printer.GetSetup().OutputName = dir + "/defaults.pdf";
    ASSERT_TRUE(printer.Print(nullptr, out, false));
    // Rendering needs a second program, so this check is left out without it while the rest of the
    // test still runs.
    if (gdi_test::HaveProgram("pdftoppm")) {
      const Gray page = Render(dir + "/defaults.pdf");
      ASSERT_GT(page.width, 0);
      EXPECT_EQ(DarkBox(page).right, 0) << "the default page is blank";
    }
  }
  TBasePrintOut out("eng");
  out.Info.HeaderOn = out.Info.FooterOn = true;
  out.Info.HeaderText = "Kopfzeile";
  out.Info.TopMargin = out.Info.BottomMargin = 3;  // 8.5 points, the font is 10
  printer.GetSetup().OutputName = dir + "/tight.pdf";
  ASSERT_TRUE(printer.Print(nullptr, out, false));
  // Leaving out both lines does not stop the page itself from being printed and counted.
  EXPECT_EQ(out.PageNumber, 2);
  const std::string text = gdi_test::RunProgram("pdftotext '" + dir + "/tight.pdf' -");
  EXPECT_EQ(text.find("Kopfzeile"), std::string::npos) << text;
  EXPECT_EQ(text.find("-1-"), std::string::npos) << text;
}

TEST(PrintedPage, ANegativeBodyLeavesThePageEmptyButPrinted) {
  gdi_test::StartQt();
  const std::string dir = vorlan_test::MakeTempDir("negbody");
  TDib dib = RedDib(40, 10);
  TBmpPrintOut out("leer", &dib);
  out.Info.HeaderOn = true;
  out.Info.HeaderText = "Kopfzeile";
  out.Info.LeftMargin = out.Info.RightMargin = 150;  // 300 mm on a 210-mm page
  TPrinter printer;
  printer.GetSetup().DeviceName = "PDF";
  printer.GetSetup().OutputName = dir + "/negative.pdf";
  // Print still reports success, and the rendering below finds one blank page in the file.
  ASSERT_TRUE(printer.Print(nullptr, out, false));
  EXPECT_LT(out.BodyWidth, 0);
  EXPECT_FALSE(out.HasPage(1));
  EXPECT_EQ(out.PageNumber, 1);  // no page was started
  // The skip comes this late so that the checks above run even without the renderer.
  if (!gdi_test::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  const Gray page = Render(dir + "/negative.pdf");
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(DarkBox(page).right, 0);
}

// ---- text layout ------------------------------------------------------------------

// A memory DC with Liberation Mono: every character has the same advance.
struct MonoDc {
  // The surface is declared first because dc is built from its handle. A negative font height asks
  // for the character height, 20 pixels, and not the height of the whole cell.
  MonoDc() : surface(16, 16), font("Liberation Mono", -20) {
    SelectObject(surface.dc, font.GetHandle());
    SIZE one{}, ten{};
    GetTextExtentPoint32A(surface.dc, "x", 1, &one);
    GetTextExtentPoint32A(surface.dc, "xxxxxxxxxx", 10, &ten);
    advance = one.cx;
    tenChars = static_cast<unsigned>(ten.cx);
  }
  gdi_test::DibSurface surface;
  TFont font;
  TDC dc{surface.dc};
  int advance = 0;
  unsigned tenChars = 0;  // a width that holds ten characters, not eleven
};

using Lines = std::vector<std::string>;

TEST(PrintOutLayout, EdgeCases) {
  gdi_test::StartQt();
  MonoDc m;
  ASSERT_GT(m.advance, 0);
  TBasePrintOut out("layout");
  struct Case {
    const char* text;
    Lines lines;
  };
  // Ten characters fit on a line. In "aaaa bbbb cccc" the character at index 10 no longer fits, so
  // the line ends at the last blank before it, index 9. A word longer than the line offers no such
  // blank, and the rest of the text then stays on one line. An empty line becomes a single blank,
  // while an empty text gives no line at all.
  const Case cases[] = {
      {"", {}},
      {"      ", {" "}},
      {"aaa bbb\r\nccc", {"aaa bbb", "ccc"}},
      {"aaa bbb\nccc", {"aaa bbb", "ccc"}},
      {"aaa bbb\nccc\n", {"aaa bbb", "ccc"}},
      {"\n\nx", {" ", " ", "x"}},
      {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
      {"aaaaaaaaaa", {"aaaaaaaaaa"}},              // exactly the width
      {"aaaa bbbbbb", {"aaaa", "bbbbbb"}},         // the eleventh character overflows
      {"abcdefghijklmno pq rs", {"abcdefghijklmno pq rs"}},  // a long word takes the rest
      {"aaaa bbbb      ", {"aaaa bbbb", " "}},     // blanks past the end give a line
      {"   aaaa   ", {"aaaa"}},
      {"ab\rcd", {"abcd"}},                        // a lone carriage return is dropped
      {"ab\tcd", {"ab cd"}},                       // a tab is a blank
      {"aaaa\tbbbb\tcccc", {"aaaa bbbb", "cccc"}},
      {"one two three four five six", {"one two", "three four", "five six"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(out.LayoutText(m.dc, c.text, m.tenChars), c.lines);
  }
  // A null line adds nothing.
  Lines list;
  out.WrapLine(list, m.dc, nullptr, m.tenChars);
  EXPECT_TRUE(list.empty());
  // The list belongs to the layout and is released with the library.
  EXPECT_TRUE(TBasePrintOut::LayoutListsExist());
  TBasePrintOut::ReleaseLayoutLists();
  EXPECT_FALSE(TBasePrintOut::LayoutListsExist());
  // A layout after the release makes its list anew.
  EXPECT_EQ(out.LayoutText(m.dc, "x", m.tenChars), Lines{"x"});
}

TEST(PrintOutLayout, FindLineBreakAndTabStops) {
  gdi_test::StartQt();
  MonoDc m;
  TBasePrintOut out("breaks");
  int lastBlank = 0, length = 0;
  // The result is the index of the first character that no longer fits, or -1 when the text fits.
  // lastBlank is the index of the last blank passed on the way, and length that of the whole text:
  // 10, 4 and 11 here.
  EXPECT_EQ(out.FindLineBreak(m.dc, "aaaa bbbbbb", m.tenChars, lastBlank, length), 10);
  EXPECT_EQ(lastBlank, 4);
  EXPECT_EQ(length, 11);
  EXPECT_EQ(out.FindLineBreak(m.dc, "aa bb cc", m.tenChars, lastBlank, length), -1);
  EXPECT_EQ(lastBlank, 5);
  // With no width at all the first character already overflows, before any blank was seen, hence
  // -1 for lastBlank.
  EXPECT_EQ(out.FindLineBreak(m.dc, "abc", 0, lastBlank, length), 0);
  EXPECT_EQ(lastBlank, -1);
  // An empty text has no character that could overflow, so it fits even into width 0.
  EXPECT_EQ(out.FindLineBreak(m.dc, "", 0, lastBlank, length), -1);
  EXPECT_EQ(length, 0);
  // A long text without a blank: the break is exactly after ten characters.
  const std::string longWord(5000, 'w');
  EXPECT_EQ(out.FindLineBreak(m.dc, longWord, m.tenChars, lastBlank, length), 10);

  // Tabs kept: "a\tb" is 'a', the tab to the stop at 14, then 'b'.
  out.BlankTabs = false;
  // This is exactly the room needed: b starts at the stop and takes one advance. One pixel less,
  // tried below, makes b at index 2 the first character that does not fit.
  const unsigned upToB = static_cast<unsigned>(14 + m.advance);
  EXPECT_EQ(out.FindLineBreak(m.dc, "a\tb", upToB, lastBlank, length), -1);
  EXPECT_EQ(out.FindLineBreak(m.dc, "a\tb", upToB - 1, lastBlank, length), 2);
  EXPECT_EQ(out.LayoutText(m.dc, "a\tb", upToB), Lines{"a\tb"});
  // Two tabs: past 28; three: past 43.
  EXPECT_EQ(out.FindLineBreak(m.dc, "a\t\tb", static_cast<unsigned>(28 + m.advance), lastBlank, length), -1);
  // Three tabs put b at index 4 and at the stop at 43, and the width is again one pixel too small
  // for it.
  EXPECT_EQ(out.FindLineBreak(m.dc, "a\t\t\tb", static_cast<unsigned>(43 + m.advance) - 1, lastBlank, length), 4);
  std::string trimmed = "ab  ";
  TBasePrintOut::TrimRight(trimmed);
  EXPECT_EQ(trimmed, "ab");
}

}  // namespace
