// The settings record with its stream form, the print-out base (page
// metrics, mapping in points, header and footer, bitmaps) and the bitmap
// print-out.
#include "vorlan/dormant/printout/base_printout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/gdi/gdi_dib_ext.h"
#include "platform/gdi/gdi_escape.h"
#include "vorlan/BASE_SOURCE/serialize.h"

using namespace printout_units;

namespace {

// Plus 0.5, truncated toward zero; saturated to int32, NaN gives 0.
int32_t Rounded(double x) {
  // NaN is tested by itself because every comparison with it is false, and the two limits come
  // before the cast because converting an out-of-range double to int32 is undefined. 2.4 becomes
  // 2.9 and gives 2; -2.4 becomes -1.9 and gives -1.
  const double v = x + 0.5;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Shifting the bit pattern out byte by byte fixes the stream order as little-endian whatever the
// host's order; GetDouble reverses it exactly, NaN patterns included.
void PutDouble(uint8_t* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double GetDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int16_t GetInt16(const uint8_t* p) { return static_cast<int16_t>(GetLE16(p)); }

// Reads exactly n bytes; false when the file ends (or fails) before.
bool ReadExact(TFile& file, uint8_t* bytes, int n) {
  // A read may deliver less than asked, so the loop goes on from what has arrived. With n = 0, as
  // for an empty title, it succeeds without touching the file.
  int done = 0;
  while (done < n) {
    int got = file.Read(bytes + done, n - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// Works on a copy, so the record keeps its own lfHeight. PointSize counts tenths of a point: 100
// gives height 10, which is 10 points once InitPageMapping has made a logical unit one point. The
// caller owns the result.
TFont* MakeFont(const TChooseFontDialog::TData& record) {
  LOGFONTA logFont = record.LogFont;
  logFont.lfHeight = record.PointSize / 10;
  return new TFont(&logFont);
}

}  // namespace

// ---- settings record ------------------------------------------------------------

void TBasePrintOutInfo::DefaultFont(TChooseFontDialog::TData& font) {
  font = TChooseFontDialog::TData{};
  font.Flags = 0x50103 | 0x2000;
  font.LogFont = LOGFONTA{};
  font.LogFont.lfHeight = -13;
  std::snprintf(font.LogFont.lfFaceName, sizeof font.LogFont.lfFaceName, "%s", "Courier New");
  font.PointSize = 100;
  font.Color = 0;
  font.FontType = 0x6000;
  font.SizeMin = 1;
  font.SizeMax = 36;
}

// Both records must be filled before RebuildFonts, which makes the font objects from them.
TBasePrintOutInfo::TBasePrintOutInfo() {
  DefaultFont(FooterFont);
  DefaultFont(HeaderFont);
  RebuildFonts();
}

// The font objects are owned, so a copy makes its own from the copied records; sharing the
// pointers would delete them twice. The members start as null, which makes the deletes in
// RebuildFonts harmless here.
TBasePrintOutInfo::TBasePrintOutInfo(const TBasePrintOutInfo& other) {
  CopyFields(other);
  RebuildFonts();
}

TBasePrintOutInfo& TBasePrintOutInfo::operator=(const TBasePrintOutInfo& other) {
  if (this != &other) CopyFields(other);
  RebuildFonts();
  return *this;
}

TBasePrintOutInfo::~TBasePrintOutInfo() {
  delete HeaderFontObject;
  delete FooterFontObject;
}

// Leaves out the two font object pointers; each caller runs RebuildFonts afterwards. A new setting
// has to be added here as well as in StreamBytes and Read, or copies lose it.
void TBasePrintOutInfo::CopyFields(const TBasePrintOutInfo& other) {
  FooterOn = other.FooterOn;
  HeaderOn = other.HeaderOn;
  HeaderText = other.HeaderText;
  LeftMargin = other.LeftMargin;
  TopMargin = other.TopMargin;
  RightMargin = other.RightMargin;
  BottomMargin = other.BottomMargin;
  FooterFont = other.FooterFont;
  HeaderFont = other.HeaderFont;
  HeaderAlignment = other.HeaderAlignment;
  FooterAlignment = other.FooterAlignment;
  Flags = other.Flags;
  BitmapWidth = other.BitmapWidth;
  BitmapHeight = other.BitmapHeight;
  Landscape = other.Landscape;
  std::memcpy(Reserved, other.Reserved, sizeof Reserved);
}

// Replaces both objects, so a TFont pointer taken from this record earlier is invalid after the
// call, and neither font may still be selected into a DC.
void TBasePrintOutInfo::RebuildFonts() {
  delete HeaderFontObject;
  delete FooterFontObject;
  HeaderFontObject = MakeFont(HeaderFont);
  FooterFontObject = MakeFont(FooterFont);
}

std::vector<uint8_t> TBasePrintOutInfo::StreamBytes() const {
  // The title as a short string: up to its first NUL, at most 65,535 bytes.
  std::string title = HeaderText.substr(0, HeaderText.find('\0'));
  if (title.size() > 65535) title.resize(65535);
  // The fixed part adds up to 6 bytes of switches and title length, 32 of margins, 164 of fonts, 6
  // of alignments and flags, 16 of bitmap size, 1 for landscape and 31 reserved: 256. A title of 4
  // bytes makes 260. The writes below have no bounds check, so a changed field must change the
  // constant too.
  std::vector<uint8_t> out(kStreamSizeWithoutTitle + title.size());
  uint8_t* p = out.data();
  PutLE16(p, FooterOn ? 1 : 0), p += 2;
  PutLE16(p, HeaderOn ? 1 : 0), p += 2;
  PutLE16(p, static_cast<uint16_t>(title.size())), p += 2;
  std::memcpy(p, title.data(), title.size()), p += title.size();
  for (double margin : {LeftMargin, TopMargin, RightMargin, BottomMargin}) PutDouble(p, margin), p += 8;
  uint8_t font[kFontRecordSize];
  EncodeFontRecord(FooterFont, font);
  std::memcpy(p, font, kFontRecordSize), p += kFontRecordSize;
  EncodeFontRecord(HeaderFont, font);
  std::memcpy(p, font, kFontRecordSize), p += kFontRecordSize;
  PutLE16(p, static_cast<uint16_t>(HeaderAlignment)), p += 2;
  PutLE16(p, static_cast<uint16_t>(FooterAlignment)), p += 2;
  PutLE16(p, static_cast<uint16_t>(Flags)), p += 2;
  PutDouble(p, BitmapWidth), p += 8;
  PutDouble(p, BitmapHeight), p += 8;
  *p++ = Landscape;
  std::memcpy(p, Reserved, sizeof Reserved);
  return out;
}

bool TBasePrintOutInfo::Write(TFile& file) const {
  std::vector<uint8_t> bytes = StreamBytes();
  return file.Write(bytes.data(), static_cast<int>(bytes.size()));
}

bool TBasePrintOutInfo::Read(TFile& file) {
  uint8_t head[6];
  if (!ReadExact(file, head, sizeof head)) return false;
  const uint16_t titleLength = GetLE16(head + 4);
  // A title longer than what the file still holds is refused before
  // anything is allocated for it.
  const long position = file.Position(), size = file.Length();
  // The 6 head bytes are already read, so the title and 250 more bytes must follow. A negative
  // position or length means the size is unknown; the check is then skipped and ReadExact finds a
  // short file.
  if (position >= 0 && size >= 0 &&
      size - position < static_cast<long>(titleLength) + kStreamSizeWithoutTitle - 6)
    return false;
  std::string title(titleLength, '\0');
  if (!ReadExact(file, reinterpret_cast<uint8_t*>(title.data()), titleLength)) return false;
  uint8_t rest[kStreamSizeWithoutTitle - 6];
  if (!ReadExact(file, rest, sizeof rest)) return false;

  const uint8_t* p = rest;
  // Fields are assigned only from here on, after all three reads have succeeded; that is what
  // keeps the old settings intact when the file is too short. The order below has to match
  // StreamBytes, with the footer font before the header font.
  FooterOn = GetInt16(head) != 0;
  HeaderOn = GetInt16(head + 2) != 0;
  HeaderText = title.substr(0, title.find('\0'));
  LeftMargin = GetDouble(p), p += 8;
  TopMargin = GetDouble(p), p += 8;
  RightMargin = GetDouble(p), p += 8;
  BottomMargin = GetDouble(p), p += 8;
  uint8_t font[kFontRecordSize];
  std::memcpy(font, p, kFontRecordSize), p += kFontRecordSize;
  DecodeFontRecord(font, FooterFont);
  std::memcpy(font, p, kFontRecordSize), p += kFontRecordSize;
  DecodeFontRecord(font, HeaderFont);
  HeaderAlignment = GetInt16(p), p += 2;
  FooterAlignment = GetInt16(p), p += 2;
  Flags = GetInt16(p), p += 2;
  BitmapWidth = GetDouble(p), p += 8;
  BitmapHeight = GetDouble(p), p += 8;
  Landscape = *p++;
  std::memcpy(Reserved, p, sizeof Reserved);
  RebuildFonts();
  return true;
}

// ---- print-out base ---------------------------------------------------------------

TBasePrintOut::TBasePrintOut(const char* title) : TPrintout(title) {
  // Tab stops at 5, 10 and 15 mm, rounded to whole points: 14.23, 28.45 and 42.68 become 14, 28
  // and 43.
  for (int i = 0; i < 3; ++i) TabStops[i] = static_cast<int32_t>(MmToPoints(5.0 * (i + 1)) + 0.5);
}

TBasePrintOut::~TBasePrintOut() = default;

void TBasePrintOut::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  // The base goes first because CalcPageMetrics reads DC. Info has to be filled in before this
  // call; margins changed later take effect only when CalcPageMetrics runs again.
  TPrintout::SetPrintParams(dc, pageSize);
  CalcPageMetrics();
}

void TBasePrintOut::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

void TBasePrintOut::BeginPrinting() {
  PageNumber = 1;
  // A second run of the same print-out (printing after a preview) prints
  // its page again.
  PagePrinted = false;
}

// Ignores the page number and answers true until PagePrinted is set. An override of PrintPage must
// therefore set it on every path, or the printing loop keeps finding another page.
bool TBasePrintOut::HasPage(int) { return !PagePrinted; }

// Margins larger than the page make the body negative; nothing is drawn then, but the page still
// counts as printed.
void TBasePrintOut::PrintPage(int, TRect&, unsigned) {
  if (BodyWidth >= 0 && BodyHeight >= 0) StartPage();
  PagePrinted = true;
}

// Without a DC the earlier metrics stay. The resolution falls back to 1 pixel per point when it is
// not positive, since later code divides by it.
void TBasePrintOut::CalcPageMetrics() {
  HDC dc = DC ? DC->GetHDC() : nullptr;
  if (!dc) return;
  PixelsPerPointX = PointsToInch(GetDeviceCaps(dc, LOGPIXELSX));
  PixelsPerPointY = PointsToInch(GetDeviceCaps(dc, LOGPIXELSY));
  if (!(PixelsPerPointX > 0)) PixelsPerPointX = 1.0;
  if (!(PixelsPerPointY > 0)) PixelsPerPointY = 1.0;
  POINT offset{0, 0};
  // Settings measure margins from the paper's edge, while the DC's origin is the corner of the
  // printable area, so the offset is subtracted from each margin. At 600 dpi an offset of 100
  // pixels is 12.05 points, and a margin of 25.4 mm (72.27 points) becomes 60.22. If the escape
  // fails, the offset stays 0.
  Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
  OffsetX = offset.x / PixelsPerPointX;
  OffsetY = offset.y / PixelsPerPointY;
  PageWidth = MmToPoints(GetDeviceCaps(dc, HORZSIZE));
  PageHeight = MmToPoints(GetDeviceCaps(dc, VERTSIZE));
  LeftMargin = MmToPoints(Info.LeftMargin) - OffsetX;
  RightMargin = MmToPoints(Info.RightMargin) - OffsetX;
  TopMargin = MmToPoints(Info.TopMargin) - OffsetY;
  BottomMargin = MmToPoints(Info.BottomMargin) - OffsetY;
  // The negated test also catches a NaN margin from a damaged record, which would otherwise spread
  // into the body size.
  for (double* margin : {&LeftMargin, &RightMargin, &TopMargin, &BottomMargin})
    if (!(*margin > 0)) *margin = 0;
  BodyWidth = PageWidth - LeftMargin - RightMargin;
  BodyHeight = PageHeight - TopMargin - BottomMargin;
}

// The extents set the scale: 32767 pixels stand for 32767 / PixelsPerPoint logical units, so one
// unit is one point. At 600 dpi the window extent is 3947. The map mode comes first because fixed
// modes ignore extents. The viewport origin is in pixels, hence the multiplication.
void TBasePrintOut::InitPageMapping(double x, double y) {
  HDC dc = DC ? DC->GetHDC() : nullptr;
  if (!dc) return;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrgEx(dc, Rounded(x * PixelsPerPointX), Rounded(y * PixelsPerPointY), nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  MoveToEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, Rounded(32767 / PixelsPerPointX), Rounded(32767 / PixelsPerPointY), nullptr);
  SetViewportExtEx(dc, 32767, 32767, nullptr);
}

// Moves the origin only; the scale must already have been set by InitPageMapping on the same DC.
void TBasePrintOut::SetOrigin(double x, double y) {
  HDC dc = DC ? DC->GetHDC() : nullptr;
  if (!dc) return;
  SetViewportOrgEx(dc, Rounded(x * PixelsPerPointX), Rounded(y * PixelsPerPointY), nullptr);
  MoveToEx(dc, 0, 0, nullptr);
}

// The mapping comes first because header and footer are placed in points, and the number advances
// last so that the first page shows -1-.
void TBasePrintOut::StartPage() {
  InitPageMapping(0, 0);
  PrintHeaderFooter();
  ++PageNumber;
}

// Measures the font currently selected into the DC, in logical units, which are points under the
// page mapping. No DC or a failed query gives 0.
double TBasePrintOut::GetTextHeight(bool withLeading) const {
  TEXTMETRICA metrics{};
  if (!DC || !GetTextMetricsA(DC->GetHDC(), &metrics)) return 0;
  return metrics.tmHeight + (withLeading ? metrics.tmExternalLeading : 0);
}

double TBasePrintOut::GetTextWidth(const std::string& text) const {
  SIZE size{0, 0};
  if (!DC) return 0;
  GetTextExtentPoint32A(DC->GetHDC(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The x position counts from the current origin, so the origin must be at the body's left edge.
// Any alignment other than 0 or 2 is centred.
void TBasePrintOut::TextOutAligned(const std::string& text, int32_t alignment) {
  if (!DC) return;
  UINT align = TA_CENTER;
  double x = BodyWidth * 0.5;
  if (alignment == 0) align = TA_LEFT, x = 0;
  else if (alignment == 2) align = TA_RIGHT, x = BodyWidth;
  HDC dc = DC->GetHDC();
  SetTextAlign(dc, align);
  TextOutA(dc, Rounded(x), 0, text.c_str(), static_cast<int>(text.size()));
}

void TBasePrintOut::PrintHeaderFooter() {
  if (!DC || (!Info.HeaderOn && !Info.FooterOn)) return;
  HDC dc = DC->GetHDC();
  // Selects the font before measuring, then centres the line vertically in its margin. With a
  // margin of 60 and text 12 high, 48 are left: the header starts at 24, the footer 24 below the
  // body's end. A margin no higher than the text prints nothing. The old font goes back into the
  // DC so that the TFont can be deleted later. The origin stays moved, so body drawing has to set
  // its own.
  auto line = [&](TFont* font, COLORREF color, const std::string& text, int32_t alignment,
                  bool header) {
    HGDIOBJ previousFont = font ? SelectObject(dc, font->GetHandle()) : nullptr;
    COLORREF previousColor = SetTextColor(dc, color);
    const double margin = header ? TopMargin : BottomMargin;
    const double space = margin - GetTextHeight(false);
    if (space > 0) {
      SetOrigin(LeftMargin, header ? space * 0.5 : PageHeight - BottomMargin + space * 0.5);
      TextOutAligned(text, alignment);
    }
    if (previousFont) SelectObject(dc, previousFont);
    SetTextColor(dc, previousColor);
  };
  if (Info.HeaderOn)
    line(Info.HeaderFontObject, Info.HeaderFont.Color, Info.HeaderText, Info.HeaderAlignment, true);
  if (Info.FooterOn) {
    char number[16];
    std::snprintf(number, sizeof number, "-%d-", PageNumber);
    line(Info.FooterFontObject, Info.FooterFont.Color, number, Info.FooterAlignment, false);
  }
}

// Both GDI calls return a count of scan lines, so 0 is a failure. Without stretching, the size
// comes from the destination rectangle. The height's absolute value is used because a top-down
// bitmap stores it as negative.
bool TBasePrintOut::DrawDib(const TDib& dib, int srcLeft, int srcTop, int srcRight, int srcBottom,
                            int dstLeft, int dstTop, int dstRight, int dstBottom, bool stretch) {
  if (!DC || !dib.IsOK()) return false;
  HDC dc = DC->GetHDC();
  SetStretchBltMode(dc, COLORONCOLOR);
  const BITMAPINFO* info = dib.GetInfo();
  if (stretch)
    return StretchDIBits(dc, dstLeft, dstTop, dstRight - dstLeft, dstBottom - dstTop, srcLeft, srcTop,
                         srcRight - srcLeft, srcBottom - srcTop, dib.GetBits(), info, dib.Usage(),
                         SRCCOPY) > 0;
  return SetDIBitsToDevice(dc, dstLeft, dstTop, static_cast<DWORD>(dstRight - dstLeft),
                           static_cast<DWORD>(dstBottom - dstTop), srcLeft, srcTop, 0,
                           static_cast<UINT>(std::abs(dib.Height())), dib.GetBits(), info,
                           dib.Usage()) > 0;
}

// ---- bitmap print-out ----------------------------------------------------------------

TBmpPrintOut::TBmpPrintOut(const char* title, const TDib* bitmap)
    : TBasePrintOut(title), Bitmap(bitmap) {}

// With both flags set, the longer side fills the body first and the result shrinks if the other
// side overflows. A 200 x 100 bitmap in a body of 400 x 600 becomes 400 x 200 at (0, 200); in a
// body of 400 x 100 it first gets height 200, then shrinks to 200 x 100 at (100, 0).
TBmpPrintOut::TPlacement TBmpPrintOut::CalcPlacement(int bw, int bh) const {
  TPlacement place;
  if (bw <= 0 || bh <= 0) return place;
  double w, h;
  if ((Info.Flags & TBasePrintOutInfo::kFitBitmap) && (Info.Flags & TBasePrintOutInfo::kKeepProportions)) {
    if (bw > bh) {
      w = BodyWidth, h = bh * BodyWidth / bw;
      if (h > BodyHeight) w = w / (h / BodyHeight), h = BodyHeight;
    } else {
      h = BodyHeight, w = bw * BodyHeight / bh;
      if (w > BodyWidth) h = h / (w / BodyWidth), w = BodyWidth;
    }
  } else if (Info.Flags & TBasePrintOutInfo::kFitBitmap) {
    w = BodyWidth, h = BodyHeight;
  } else {
    // The explicit size ignores the bitmap's own ratio and may distort it. If it exceeds the body,
    // both sides shrink by one factor: 800 x 400 in a body 400 wide becomes 400 x 200.
    w = MmToPoints(Info.BitmapWidth), h = MmToPoints(Info.BitmapHeight);
    if (w >= BodyWidth) h = h / (w / BodyWidth), w = BodyWidth;
    if (h > BodyHeight) w = w / (h / BodyHeight), h = BodyHeight;
  }
  place.width = Rounded(w);
  place.height = Rounded(h);
  // A size of no area (or a damaged record's NaN) draws nothing.
  if (place.width <= 0 || place.height <= 0) return TPlacement{};
  const int areaWidth = Rounded(BodyWidth), areaHeight = Rounded(BodyHeight);
  place.x0 = areaWidth / 2 - place.width / 2;
  place.y0 = areaHeight / 2 - place.height / 2;
  return place;
}

void TBmpPrintOut::PrintPage(int, TRect&, unsigned) {
  if (BodyWidth < 0 || BodyHeight < 0) {
    PagePrinted = true;
    return;
  }
  StartPage();
  if (!Bitmap || !Bitmap->IsOK()) {
    PagePrinted = true;
    return;
  }
  // StartPage leaves the origin wherever the header or footer needed it, and CalcPlacement counts
  // from the body's corner, so the origin is set again before drawing.
  SetOrigin(LeftMargin, TopMargin);
  const int bw = Bitmap->Width(), bh = std::abs(Bitmap->Height());
  const TPlacement place = CalcPlacement(bw, bh);
  if (place.width > 0)
    DrawDib(*Bitmap, 0, 0, bw, bh, place.x0, place.y0, place.x0 + place.width,
            place.y0 + place.height, true);
  PagePrinted = true;
}
