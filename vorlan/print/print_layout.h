// A print layout (TPrintData) and its printed columns (TPrintItem): the
// in-memory record with its defaults and its copy. Lengths are mm, font
// sizes tenths of a point, alignments 0 left, 1 right, 2 centred.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/owl.h"

class TPrintItem {
 public:
  TPrintItem();

  int32_t Version = 4;
  std::string FieldName;
  std::string Title;
  std::string Heading;
  TChooseFontDialog::TData Font{};
  double Width = 40.0;
  double Height = 40.0;
  uint8_t AutoWidth = 1;
  uint8_t AutoHeight = 1;
  int16_t Alignment = 255;
  uint8_t Sum = 0;
  uint8_t Subtotals = 0;
  uint8_t MaxWidth = 0;
  uint8_t MaxHeight = 0;
  uint8_t CenterTitle = 0;
};

class TPrintData {
 public:
  enum : int32_t { SingleLine = 128, NoPreviewPictures = 2048, FitWidths = 4096, IgnoreTextOn = 8192 };

  TPrintData();
  TPrintData(const TPrintData& other) : TPrintData() { *this = other; }
  TPrintData& operator=(const TPrintData& source);

  std::vector<std::unique_ptr<TPrintItem>> Items;
  int32_t Version = 5;
  int32_t Flags = 0;
  uint8_t PrintType = 2;
  std::string Title1, Title2, Name, Description, IgnoreText, SortName;
  TChooseFontDialog::TData ColumnTitleFont{}, FieldFont{}, PageInfoFont{}, Title1Font{}, Title2Font{};
  COLORREF LineColor = 0;
  double LeftMargin = 10.0, RightMargin = 10.0, TopMargin = 10.0, BottomMargin = 10.0;
  double ExtraMeasures[10] = {70.0, 42.0, 210.0, 302.0, 0, 0, 0, 0, 0, 0};
  int16_t ExtraCounts[2] = {3, 7};
  int16_t Title1Align = 2, Title2Align = 2, PageNumberAlign = 2, DateAlign = 0;
  uint8_t ShowTitle1 = 1, ShowTitle2 = 1, ShowPageNumber = 1;
  uint8_t Reserved1 = 0;
  uint8_t ShowDate = 1;
  uint8_t Reserved2 = 0;
  uint8_t SeparatorLines = 0;
  double LineWidth = 0.1;
  double CellSpace = 0.1;
  uint8_t Landscape = 0;
};
