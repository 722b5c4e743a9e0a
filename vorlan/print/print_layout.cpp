// Defaults and copy of print layouts.
#include "vorlan/print/print_layout.h"

#include "vorlan/BASE_SOURCE/common_utils.h"

namespace {

void MakeFontSetting(TChooseFontDialog::TData& data, int points, bool bold) {
  InitChooseFontData(data, points, true, nullptr);
  if (bold) data.LogFont.lfWeight = FW_BOLD;
}

}  // namespace

TPrintItem::TPrintItem() { MakeFontSetting(Font, 10, false); }

TPrintData::TPrintData() {
  MakeFontSetting(ColumnTitleFont, 10, true);
  MakeFontSetting(FieldFont, 10, false);
  MakeFontSetting(PageInfoFont, 8, false);
  MakeFontSetting(Title1Font, 10, false);
  MakeFontSetting(Title2Font, 12, true);
}

TPrintData& TPrintData::operator=(const TPrintData& s) {
  if (this == &s) return *this;
  Items.clear();
  for (const auto& item : s.Items) Items.push_back(std::make_unique<TPrintItem>(*item));
  Version = s.Version, Flags = s.Flags, PrintType = s.PrintType;
  Title1 = s.Title1, Title2 = s.Title2, Name = s.Name, Description = s.Description;
  IgnoreText = s.IgnoreText, SortName = s.SortName;
  ColumnTitleFont = s.ColumnTitleFont, FieldFont = s.FieldFont, PageInfoFont = s.PageInfoFont;
  Title1Font = s.Title1Font, Title2Font = s.Title2Font;
  LineColor = s.LineColor;
  LeftMargin = s.LeftMargin, RightMargin = s.RightMargin, TopMargin = s.TopMargin, BottomMargin = s.BottomMargin;
  for (int i = 0; i < 10; ++i) ExtraMeasures[i] = s.ExtraMeasures[i];
  ExtraCounts[0] = s.ExtraCounts[0], ExtraCounts[1] = s.ExtraCounts[1];
  Title1Align = s.Title1Align, Title2Align = s.Title2Align, PageNumberAlign = s.PageNumberAlign;
  DateAlign = s.DateAlign;
  ShowTitle1 = s.ShowTitle1, ShowTitle2 = s.ShowTitle2, ShowPageNumber = s.ShowPageNumber;
  Reserved1 = s.Reserved1, ShowDate = s.ShowDate, Reserved2 = s.Reserved2;
  SeparatorLines = s.SeparatorLines, LineWidth = s.LineWidth, CellSpace = s.CellSpace;
  Landscape = s.Landscape;
  return *this;
}
