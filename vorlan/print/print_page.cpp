// One page of the table print-out: titles, separator lines, page number
// and date, and the table body with its title row, rows, grid, styled
// cells, sum row and subtotal rows. Drawing runs on DC in 0.1 mm.
#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/print/print_out.h"

namespace {

constexpr int32_t kPictureTextKind = 128;

int TextHeight(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cy;
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The leading is included here but not in TextHeight, so a row at its minimum height keeps the
// font's own line spacing.
int LineHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight + tm.tmExternalLeading;
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Sum and subtotal rows stand in Rows among the data rows and are told apart only by these
// reserved entry ids.
bool IsTotalRow(const TDBCategoryData& row) { return row.entryId == kSumRowId || row.entryId == kSubtotalRowId; }

bool IsPictureField(const TDBFieldInfo* field) {
  return field && field->type.dataType == kDataTypeText && field->type.extendedDataType == kPictureTextKind;
}

}  // namespace

// A part that is switched off or has an empty text keeps height 0, and print type 4 leaves them
// all at 0. The factor 1.3 adds a gap below the text: a title 40 high gives Title1TextHeight 40
// and Title1Height 52.
void TDBQelvarPrintOut::MeasureTitles() {
  PageInfoHeight = Title1Height = Title2Height = Title1TextHeight = 0;
  if (Layout.PrintType == 4) return;
  if (Layout.ShowTitle1 && !Layout.Title1.empty()) {
    HGDIOBJ old = SelectObject(DC, *title1Font_);
    float h = static_cast<float>(TextHeight(DC, Layout.Title1));
    Title1Height = static_cast<float>(RoundToInt(h * 1.3f));
    Title1TextHeight = static_cast<float>(RoundToInt(h));
    SelectObject(DC, old);
  }
  if (Layout.ShowTitle2 && !Layout.Title2.empty()) {
    HGDIOBJ old = SelectObject(DC, *title2Font_);
    Title2Height = static_cast<float>(RoundToInt(TextHeight(DC, Layout.Title2) * 1.3f));
    SelectObject(DC, old);
  }
  if (Layout.ShowPageNumber || Layout.ShowDate) {
    HGDIOBJ old = SelectObject(DC, *pageInfoFont_);
    PageInfoHeight = static_cast<float>(RoundToInt(TextHeight(DC, "1234567890.-:,MG") * 1.3f));
    SelectObject(DC, old);
  }
}

// Draws the frame of the page first and the body last, because both move the origin. It also
// advances the paging state: PageNumber here, FirstRow and ColumnPage in DrawBody, and Finished
// once no page follows. Calling it again therefore draws the next page, not the same one.
void TDBQelvarPrintOut::DrawPage() {
  HPEN pen = CreatePen(PS_SOLID, LineWidthTm, Layout.LineColor);
  HGDIOBJ oldPen = SelectObject(DC, pen);
  int oldMode = SetBkMode(DC, TRANSPARENT);
  UINT oldAlign = SetTextAlign(DC, TA_LEFT | TA_TOP);
  COLORREF oldColor = GetTextColor(DC);
  // Alignment codes are 0 left, 1 right and otherwise centred. With BodyWidth 1900 and a text 300
  // wide, x becomes 0, 1600 or 800. The width must be measured after the font is selected.
  auto textLine = [&](const std::string& text, TFont& font, COLORREF color, int align, float y) {
    HGDIOBJ old = SelectObject(DC, font);
    SetTextColor(DC, color);
    int width = TextWidth(DC, text);
    int x = align == 0 ? 0 : align == 1 ? BodyWidth - width : RoundToInt(BodyWidth * 0.5f - width * 0.5f);
    SetTenthMmOrigin(DC, LeftMarginTm, y);
    TextOutA(DC, x, 0, text.c_str(), static_cast<int>(text.size()));
    SelectObject(DC, old);
  };
  auto separator = [&](float y) {
    SetTenthMmOrigin(DC, LeftMarginTm, y);
    Line(DC, 0, 0, BodyWidth, 0);
  };
  if (Layout.PrintType != 4) {
    if (Layout.ShowTitle1 && !Layout.Title1.empty())
      textLine(Layout.Title1, *title1Font_, Layout.Title1Font.Color, Layout.Title1Align, TopMarginTm);
    // The line lies in the gap that the factor 1.3 leaves under the first title. With a text
    // height of 40 and a line width of 2 it is drawn 42 below the top margin, and the second title
    // starts at 52.
    if (Layout.SeparatorLines && Title1Height > 0 && Title2Height > 0)
      separator(TopMarginTm + Title1TextHeight + LineWidthTm);
    if (Layout.ShowTitle2 && !Layout.Title2.empty())
      textLine(Layout.Title2, *title2Font_, Layout.Title2Font.Color, Layout.Title2Align, TopMarginTm + Title1Height);
    if (Layout.SeparatorLines && Layout.ShowPageNumber)
      separator(UsableHeight - (BottomMarginTm + PageInfoHeight + LineWidthTm));
    // The number and the date share one line, placed from the bottom up: usable height 2700,
    // bottom margin 100 and info height 52 give 2548.
    float infoY = UsableHeight - (BottomMarginTm + PageInfoHeight);
    if (Layout.ShowPageNumber) {
      char text[64];
      if (HasColumnPages) snprintf(text, sizeof text, "Seite: %d.%d", PageNumber, ColumnPage);
      else snprintf(text, sizeof text, "Seite: %d", PageNumber);
      textLine(text, *pageInfoFont_, Layout.PageInfoFont.Color, Layout.PageNumberAlign, infoY);
      ++PageNumber;
    }
    if (Layout.ShowDate) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      char text[64];
      snprintf(text, sizeof text, "Datum: %02d.%02d.%0d", now.wDay, now.wMonth, now.wYear);
      textLine(text, *pageInfoFont_, Layout.PageInfoFont.Color, Layout.DateAlign, infoY);
    }
  }
  // textLine and separator have moved the origin, so it must be set again here; DrawBody counts
  // its coordinates from the body's top left corner.
  SetTenthMmOrigin(DC, BodyOrigin[0], BodyOrigin[1]);
  if (Layout.PrintType == 2) {
    DrawBody();
  } else {
    // Layouts without a body give one page.
    if (!MetafileMode && !Paginated) Pages.push_back({PageNumber - 1, FirstRow, ColumnPage});
    Finished = true;
  }
  SetTextColor(DC, oldColor);
  SetTextAlign(DC, oldAlign);
  SetBkMode(DC, oldMode);
  // The pen has to be out of the DC before it can be deleted.
  SelectObject(DC, oldPen);
  DeleteObject(pen);
}

// Draws the title row and then rows from FirstRow on until one no longer fits. Each row is
// measured first, then drawn, and FirstRow is left at the row the next page starts with. Without
// usable column widths, or after an abort, it ends the job by setting Finished.
void TDBQelvarPrintOut::DrawBody() {
  if (!ComputeColumnWidths() || aborted_ || FirstColumns.empty()) {
    Finished = true;
    return;
  }
  // This must come before the row loop, which moves FirstRow on and may change ColumnPage.
  if (!Paginated && !MetafileMode) Pages.push_back({PageNumber - 1, FirstRow, ColumnPage});
  // ColumnPage counts from 1: with FirstColumns {0, 4}, column page 2 starts at column 4.
  const int first = FirstColumns[std::min<size_t>(ColumnPage - 1, FirstColumns.size() - 1)];
  const int columns = static_cast<int>(Layout.Items.size());
  const int lw = LineWidthTm, cs = CellSpaceTm;
  const bool singleLine = Layout.Flags & TPrintData::SingleLine;
  // Cell frames are drawn with Rectangle after their text; a filling brush would paint over the
  // text.
  HGDIOBJ oldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldFont = SelectObject(DC, *FieldFont);
  HGDIOBJ pagePen = GetCurrentObject(DC, OBJ_PEN);
  HPEN thick = CreatePen(PS_SOLID, ThickLineWidth, Layout.LineColor);
  HPEN thin = CreatePen(PS_SOLID, ThinLineWidth, Layout.LineColor);
  // Advances and text heights of the two cell fonts, for the whole page.
  std::array<float, 256> plainAdvance{}, boldAdvance{};
  GetCharWidthFloatA(DC, 0, 255, plainAdvance.data());
  int plainHeight = TextHeight(DC, "");
  SelectObject(DC, *BoldFieldFont);
  GetCharWidthFloatA(DC, 0, 255, boldAdvance.data());
  int boldHeight = TextHeight(DC, "");
  SelectObject(DC, *FieldFont);

  // Alignment code and indent of a column (title row: with CenterTitle).
  auto alignment = [&](int c, bool title) {
    const TPrintItem& item = *Layout.Items[c];
    int a = item.Alignment;
    // 255 stands for automatic: the field's value class serves as the alignment code, and a column
    // whose field is missing is set left.
    if (a == 255) a = fields_[c] ? TDataTypeInfo::GetValueClass(fields_[c], Database) : 0;
    if (title && item.CenterTitle) a = 2;
    return a;
  };
  // In a box 300 wide, a text of 100 with indent 10 starts at 100 when centred, 190 when
  // right-aligned and 10 when left-aligned.
  auto offsetFor = [&](int a, int indent, int boxWidth, int textWidth) {
    if (a == 2) return (boxWidth - textWidth) / 2;
    if (a == 1) return boxWidth - textWidth - indent;
    return indent;
  };
  // The placed columns of this page: index and left edge; a cell that would
  // end beyond the body ends the row.
  std::vector<std::pair<int, int>> placed;
  for (int c = first, x = 0; c < columns; ++c) {
    // Capping the width at the body lets an oversized column still be placed at x 0. With a body
    // of 1000 and widths 400, 500 and 300, the first two are placed and the third, ending at 1200,
    // stops the row.
    int width = std::min(ColumnWidths[c], BodyWidth);
    if (x + width > BodyWidth) break;
    placed.push_back({c, x});
    x += width;
  }
  auto widthOf = [&](int c) { return std::min(ColumnWidths[c], BodyWidth); };

  if (FirstRow < static_cast<int>(Rows.size())) {
    SelectObject(DC, *ColumnTitleFont);
    SetTextColor(DC, Layout.ColumnTitleFont.Color);
    int bottom = HeaderHeight + 2 * lw;
    for (auto [c, x] : placed) {
      const TPrintItem& item = *Layout.Items[c];
      RECT cell{x, 0, x + widthOf(c), bottom};
      RECT box{cell.left + lw, cell.top + lw, cell.right - lw, cell.bottom - lw};
      int a = alignment(c, true);
      int indent = item.AutoWidth ? cs : 0;
      int textWidth = TextWidth(DC, item.Title);
      // With two-line titles the column's own title takes the lower line and the heading the upper
      // one.
      int y = TwoLineTitles ? box.bottom - TitleTextHeight : box.top;
      ExtTextOutA(DC, box.left + offsetFor(a, indent, box.right - box.left, textWidth), y, ETO_CLIPPED, &cell,
                  item.Title.c_str(), static_cast<UINT>(item.Title.size()), nullptr);
      if (lw > 0) {
        if (!TwoLineTitles) {
          Rectangle(DC, cell.left, cell.top, cell.right, cell.bottom);
        } else {
          int middle = (cell.top + cell.bottom) / 2;
          Line(DC, cell.left, cell.top, cell.right, cell.top);
          Line(DC, cell.left, cell.bottom, cell.right, cell.bottom);
          // A heading spans its own column and the next, so the divider between those two starts
          // only at half height and does not cut through the heading.
          bool leftHalf = c > 0 && !Layout.Items[c - 1]->Heading.empty();
          bool rightHalf = c < columns - 1 && !item.Heading.empty();
          Line(DC, cell.left, leftHalf ? middle : cell.top, cell.left, cell.bottom);
          Line(DC, cell.right, rightHalf ? middle : cell.top, cell.right, cell.bottom);
        }
      }
      if (TwoLineTitles && !item.Heading.empty()) {
        RECT wide = cell;
        RECT wideBox = box;
        if (c + 1 < columns) wide.right += widthOf(c + 1), wideBox.right += widthOf(c + 1);
        int headingWidth = TextWidth(DC, item.Heading);
        ExtTextOutA(DC, wideBox.left + offsetFor(a, indent, wideBox.right - wideBox.left, headingWidth), wideBox.top,
                    ETO_CLIPPED, &wide, item.Heading.c_str(), static_cast<UINT>(item.Heading.size()), nullptr);
      }
    }
  }

  int y = HeaderHeight + 2 * lw;
  // FirstRow moves on with each row drawn, so the page's start is kept for the abort poll and the
  // subtotal check.
  const int pageFirstRow = FirstRow;
  std::vector<int> lineWidths;
  bool escape = false;
  int r = FirstRow;
  for (; r < static_cast<int>(Rows.size()); ++r) {
    if (PollAbort(r - pageFirstRow)) escape = true;
    bool total = IsTotalRow(Rows[r]);
    TFont& rowFont = total ? *BoldFieldFont : *FieldFont;
    SelectObject(DC, rowFont);
    int lineHeight = LineHeight(DC);
    int h = lineHeight;
    // Measures all columns, not just the placed ones, so that a row is equally high on each column
    // page.
    for (int c = 0; c < columns; ++c) {
      const TPrintItem& item = *Layout.Items[c];
      int available = ColumnWidths[c] - 2 * lw - 2 * cs;
      if (IsPictureField(fields_[c])) {
        if (!item.AutoHeight) h = RoundToInt(static_cast<float>(item.Height * 10));
        continue;
      }
      std::string text = CellText(r, c);
      bool bold = total || (CellStyle(r, c) & 1);
      // The list returned is reused by the next wrap call, so its count is taken at once.
      const TUSStrings& lines = WrapTextWithAdvances(bold ? boldAdvance.data() : plainAdvance.data(), text, available, nullptr);
      int count = singleLine ? std::min<int>(1, lines.GetCount()) : lines.GetCount();
      h = std::max(h, count * (bold ? boldHeight : plainHeight));
    }
    // A row higher than the page is cut so that it still fits directly below the title row;
    // otherwise no page could take it and paging would not advance. Body 2000, header 60 and line
    // width 2 give at most 1931, and 64 + 1931 + 4 = 1999.
    h = std::min(h, BodyHeight - (HeaderHeight + 4 * lw) - 1);
    bool fits = y + h + 2 * lw <= BodyHeight;
    // No subtotal in front of a page's first row: there it would come back
    // on every page and the pages would never end.
    if (!Paginated && SubtotalsOn && fits && BodyHeight < y + h + 2 * lw + lineHeight &&
        Rows[r].entryId != kSubtotalRowId && r != pageFirstRow) {
      TDBCategoryData subtotal;
      subtotal.entryId = kSubtotalRowId;
      // Reached when the row fits but no further line would fit below it: body 2000, y 1900, h 60,
      // line width 2 and line height 50 give 1964, then 2014. The subtotal takes index r and is
      // drawn now with the height measured for the displaced row, which moves to r + 1 and opens
      // the next page. The insertion is made only while Paginated is unset, so later drawing finds
      // the row in place.
      Rows.insert(Rows.begin() + r, subtotal);
      total = true;
    }
    // Leaves before FirstRow is advanced, so this row becomes the first of the next page.
    if (!fits) break;
    // The row's cells.
    for (auto [c, x] : placed) {
      const TPrintItem& item = *Layout.Items[c];
      RECT cell{x, y, x + widthOf(c), y + h + 2 * lw};
      std::string text = IsPictureField(fields_[c]) ? std::string() : CellText(r, c);
      int32_t style = total ? 0 : CellStyle(r, c);
      bool bold = total || (style & 1);
      int textBottom = cell.bottom, spanLeft = cell.left, spanWidth = 0;
      if (!IsPictureField(fields_[c])) {
        RECT box{cell.left + lw, cell.top + lw, cell.right - lw, cell.bottom - lw};
        SelectObject(DC, bold ? *BoldFieldFont : *FieldFont);
        SetTextColor(DC, Layout.FieldFont.Color);
        int a = alignment(c, false);
        int indent = item.AutoWidth ? cs : 0;
        std::vector<int>& widths = lineWidths;
        const TUSStrings& lines = WrapTextWithAdvances(bold ? boldAdvance.data() : plainAdvance.data(), text,
                                                       box.right - box.left - 2 * cs, &widths);
        int lineHeightOfFont = bold ? boldHeight : plainHeight;
        int lineY = box.top;
        for (int32_t i = 0; i < lines.GetCount() && (i == 0 || !singleLine); ++i) {
          int lineX = box.left + offsetFor(a, indent, box.right - box.left, widths[i]);
          ExtTextOutA(DC, lineX, lineY, ETO_CLIPPED, &cell, lines[i].c_str(), static_cast<UINT>(lines[i].size()),
                      nullptr);
          lineY += lineHeightOfFont;
          textBottom = lineY;
          spanLeft = lineX;
          spanWidth = std::max<int>(spanWidth, widths[i]);
        }
      }
      // Total rows get a frame even when the grid is off, with the thick pen because they count as
      // bold.
      if (lw > 0 || total) {
        SelectObject(DC, bold ? thick : static_cast<HPEN>(pagePen));
        Rectangle(DC, cell.left, cell.top, cell.right, cell.bottom);
        SelectObject(DC, pagePen);
      }
      SelectObject(DC, thin);
      // Style bit 4 draws a line above the text, only without a grid. Bits 2 and 8 draw one below
      // it, and bit 8 adds a second: a thin line width of 2 puts it 3 lower.
      if (lw == 0 && (style & 4)) Line(DC, spanLeft, cell.top, spanLeft + spanWidth, cell.top);
      if ((style & (2 | 8)) && !text.empty()) {
        Line(DC, spanLeft, textBottom, spanLeft + spanWidth, textBottom);
        if (style & 8) {
          int second = textBottom + RoundToInt(ThinLineWidth * 1.5f);
          Line(DC, spanLeft, second, spanLeft + spanWidth, second);
        }
      }
      SelectObject(DC, pagePen);
    }
    y += h + 2 * lw;
    FirstRow = r + 1;
    if (escape) break;
  }
  if (r >= static_cast<int>(Rows.size()) || FirstRow >= static_cast<int>(Rows.size())) {
    // All rows are printed for one column page before the next begins again at row 0 with page
    // number 1, so "Seite: 3.1" can be followed by "Seite: 1.2". An abort skips the remaining
    // column pages.
    if (ColumnPage < ColumnPageCount && !escape) {
      FirstRow = 0;
      ++ColumnPage;
      PageNumber = 1;
    } else {
      Finished = true;
    }
  }
  // Also covers an abort noticed at a row that did not fit, where the loop ended before reaching
  // the last row.
  if (escape) Finished = true;
  SelectObject(DC, oldFont);
  SelectObject(DC, oldBrush);
  // Puts DrawPage's pen back so that neither of the two pens is still selected when it is deleted.
  SelectObject(DC, pagePen);
  DeleteObject(thick);
  DeleteObject(thin);
}
