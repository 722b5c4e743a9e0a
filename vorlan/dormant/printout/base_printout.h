// One-page print-outs: the settings record (margins, title and page-number
// lines with their fonts, bitmap placement, orientation) with its stream
// form, the print-out base on TPrintout with its page mapping in points
// (1/72.27 inch), header and footer, text layout, and a print-out of one
// bitmap. UI thread only; the text layout's lists are shared (one caller
// at a time).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/dib.h"
#include "platform/owl/file.h"
#include "platform/owl/owl.h"
#include "vorlan/dormant/printout/printout_units.h"

// Settings of a one-page print-out.
//
// Stream form (little-endian, 256 bytes + title length): footer on, header
// on (int16 each), title (uint16 length, bytes), left, top, right, bottom
// margin (double, mm), footer font, header font (82-byte font records),
// header alignment, footer alignment, flags (int16 each), bitmap width and
// height (double, mm), landscape (byte), 31 reserved bytes.
class TBasePrintOutInfo {
 public:
  enum : int32_t {
    kFitBitmap = 1,       // fit the bitmap into the body
    kExplicitSize = 2,    // complement of kFitBitmap, kept by the dialog
    kKeepProportions = 4,
    kHideBitmapControls = 8,
  };
  static constexpr int kStreamSizeWithoutTitle = 256;

  TBasePrintOutInfo();
  TBasePrintOutInfo(const TBasePrintOutInfo& other);
  TBasePrintOutInfo& operator=(const TBasePrintOutInfo& other);
  virtual ~TBasePrintOutInfo();

  // Reads the stream form. False, with every field as it was, when the
  // file ends before the record does; the read position is then
  // undefined. Rebuilds the font objects.
  bool Read(TFile& file);
  // Writes the stream form; true when every byte was written.
  bool Write(TFile& file) const;
  // The stream form as bytes (what Write writes).
  std::vector<uint8_t> StreamBytes() const;

  // Makes both font objects anew from the records: LOGFONT with lfHeight
  // = PointSize / 10 (points).
  void RebuildFonts();

  static void DefaultFont(TChooseFontDialog::TData& font);

  bool FooterOn = false;
  bool HeaderOn = false;
  std::string HeaderText;
  double LeftMargin = 0.0;
  double TopMargin = 0.0;
  double RightMargin = 0.0;
  double BottomMargin = 0.0;
  TChooseFontDialog::TData FooterFont;
  TChooseFontDialog::TData HeaderFont;
  TFont* HeaderFontObject = nullptr;  // owned
  TFont* FooterFontObject = nullptr;  // owned
  int32_t HeaderAlignment = 1;  // 0 left, 1 centred, 2 right
  int32_t FooterAlignment = 1;
  int32_t Flags = kFitBitmap | kKeepProportions;
  double BitmapWidth = 100.0;   // mm
  double BitmapHeight = 100.0;  // mm
  uint8_t Landscape = 0;
  uint8_t Reserved[31] = {};

 private:
  void CopyFields(const TBasePrintOutInfo& other);
};

// The third and fourth 32-bit members of a record (RECT: right, bottom;
// any record of at least four int32 members).
template <class Record>
void GetExtent(const Record& record, int32_t& first, int32_t& second) {
  static_assert(sizeof(Record) >= 4 * sizeof(int32_t), "a record of four 32-bit members");
  std::memcpy(&first, reinterpret_cast<const char*>(&record) + 2 * sizeof(int32_t), sizeof first);
  std::memcpy(&second, reinterpret_cast<const char*>(&record) + 3 * sizeof(int32_t), sizeof second);
}

class TBasePrintOut : public TPrintout {
 public:
  explicit TBasePrintOut(const char* title);
  ~TBasePrintOut() override;

  void SetPrintParams(TPrintDC* dc, TSize pageSize) override;
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  void BeginPrinting() override;
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, unsigned flags) override;

  // Effective margins, page and body from the DC and the settings.
  void CalcPageMetrics();
  // Maps the DC so that one logical unit is one point, origin at (x, y)
  // points of the printable area.
  void InitPageMapping(double x, double y);
  void SetOrigin(double x, double y);
  // Mapping, header and footer, then the page number advances.
  void StartPage();
  void PrintHeaderFooter();
  void TextOutAligned(const std::string& text, int32_t alignment);
  double GetTextHeight(bool withLeading) const;
  double GetTextWidth(const std::string& text) const;
  bool DrawDib(const TDib& dib, int srcLeft, int srcTop, int srcRight, int srcBottom, int dstLeft,
               int dstTop, int dstRight, int dstBottom, bool stretch);

  // Text layout in the font selected into dc: the lines of text no wider
  // than width logical units. The list is shared and replaced by the next
  // call.
  const std::vector<std::string>& LayoutText(TDC& dc, const std::string& text, unsigned width);
  void WrapLine(std::vector<std::string>& list, TDC& dc, const char* line, unsigned width);
  // The first position whose prefix up to and including it is wider than
  // width, or -1 when the whole text fits.
  int FindLineBreak(TDC& dc, const std::string& text, unsigned width, int& lastBlank,
                    int& length);
  static void TrimRight(std::string& text);
  // Frees the layout's two lists (done when the library unloads).
  static void ReleaseLayoutLists();
  static bool LayoutListsExist();

  TPrintDC* GetDC() const { return DC; }

  double LeftMargin = 20.0;  // points
  double TopMargin = 20.0;
  double RightMargin = 20.0;
  double BottomMargin = 20.0;
  int16_t PageNumber = 1;
  double PageWidth = 1.0;
  double PageHeight = 1.0;
  double BodyWidth = 1.0;
  double BodyHeight = 1.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
  double PixelsPerPointX = 1.0;
  double PixelsPerPointY = 1.0;
  bool PagePrinted = false;
  bool BlankTabs = true;
  int32_t TabStops[3];
  int32_t TabStopCount = 3;
  TBasePrintOutInfo Info;

 protected:
  int MeasureText(TDC& dc, const char* text, int length) const;
  int FindBreak(TDC& dc, const char* text, int length, unsigned width, int& lastBlank) const;
};

// Prints one bitmap into the body of the page, placed by the settings. The
// bitmap belongs to the caller and must outlive the print-out's printing.
class TBmpPrintOut : public TBasePrintOut {
 public:
  TBmpPrintOut(const char* title, const TDib* bitmap);
  void PrintPage(int page, TRect& rect, unsigned flags) override;

  struct TPlacement {
    int x0 = 0, y0 = 0, width = 0, height = 0;  // points, from the body's corner
  };
  // Where a bw x bh pixel bitmap goes in the body, by the settings' flags.
  TPlacement CalcPlacement(int bw, int bh) const;

  const TDib* Bitmap;
};
