// Print layouts: TPrintData, one named set of print settings of a database,
// with its printed columns (TPrintItem), their defaults, copy and stored
// record; and TPrintLayoutList, a database's list of layouts.
//
// Stored record (little-endian; string = int32 length + bytes; font = the
// 82-byte font record; double = IEEE binary64):
//   layout: int32 Version, int32 Flags, uint8 PrintType, Title1, Title2,
//     Name, five fonts, int32 LineColor, four margins and ten
//     ExtraMeasures (double), two ExtraCounts, Title1Align, Title2Align,
//     PageNumberAlign (int16), ShowTitle1, ShowTitle2, ShowPageNumber,
//     Reserved1 (uint8), LineWidth, CellSpace (double), DateAlign (int16),
//     Reserved2, ShowDate, SeparatorLines (uint8), Landscape (v >= 2),
//     Description (v >= 3), IgnoreText (v >= 4), SortName (v >= 5), int32
//     column count, the columns.
//   column: int32 Version, FieldName, Title, Heading (v >= 2), font,
//     Width, Height (double), AutoWidth, AutoHeight (uint8), Alignment
//     (int16), Sum, Subtotals (uint8), MaxWidth, MaxHeight (v >= 3),
//     CenterTitle (v >= 4), all uint8.
// Not thread-safe; one owner at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "vorlan/engine/seams.h"

class TBaseFile;
class TRecordReader;
class TRecordWriter;

// Alignment codes of the layout's lines and columns.
enum : int16_t { kPrintAlignLeft = 0, kPrintAlignRight = 1, kPrintAlignCentre = 2 };
// The print type of a table layout.
constexpr uint8_t kPrintTypeTable = 2;

struct TPrintItem {
  // The defaults: version 4, widths 40 mm, automatic sizes, standard
  // alignment (255), a 10-point font.
  TPrintItem();

  int32_t Version = 4;
  std::string FieldName;
  std::string Title;
  std::string Heading;
  TChooseFontData Font;
  double Width = 40.0;   // mm
  double Height = 40.0;  // mm
  uint8_t AutoWidth = 1;
  uint8_t AutoHeight = 1;
  int16_t Alignment = 255;
  uint8_t Sum = 0;
  uint8_t Subtotals = 0;
  uint8_t MaxWidth = 0;
  uint8_t MaxHeight = 0;
  uint8_t CenterTitle = 0;

  // Sets Version to 4 and writes the record; the file's exception on a
  // short write.
  void Write(TBaseFile& file);
  // Reads a record into this column: fields that the stored version lacks
  // keep their values. On the file's exception (short or damaged record)
  // the column is unchanged.
  void Read(TBaseFile& file);
  // The same inside a record being read or assembled; this reader leaves
  // a part of the record in the column when it throws.
  void Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

struct TPrintData {
  enum : int32_t { SingleLine = 128, NoPreviewPictures = 2048, FitWidths = 4096, IgnoreTextOn = 8192 };

  // The defaults of a new layout (see the .cpp); no columns.
  TPrintData();
  // Assigning a layout to itself does nothing; otherwise the target's
  // columns are replaced by copies of the source's, then every other field.
  TPrintData(const TPrintData& other) : TPrintData() { *this = other; }
  TPrintData& operator=(const TPrintData& source);
  TPrintData(TPrintData&&) = default;
  TPrintData& operator=(TPrintData&&) = default;

  std::vector<std::unique_ptr<TPrintItem>> Items;  // the printed columns in print order
  int32_t Version = 5;
  int32_t Flags = 0;
  uint8_t PrintType = kPrintTypeTable;
  std::string Title1;
  std::string Title2;
  std::string Name;
  std::string Description;
  std::string IgnoreText;
  std::string SortName;
  TChooseFontData ColumnTitleFont;
  TChooseFontData FieldFont;
  TChooseFontData PageInfoFont;
  TChooseFontData Title1Font;
  TChooseFontData Title2Font;
  COLORREF LineColor = 0;  // black
  double LeftMargin = 10.0;
  double RightMargin = 10.0;
  double TopMargin = 10.0;
  double BottomMargin = 10.0;
  double ExtraMeasures[10] = {70.0, 42.0, 210.0, 302.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int16_t ExtraCounts[2] = {3, 7};
  int16_t Title1Align = kPrintAlignCentre;
  int16_t Title2Align = kPrintAlignCentre;
  int16_t PageNumberAlign = kPrintAlignCentre;
  int16_t DateAlign = kPrintAlignLeft;
  uint8_t ShowTitle1 = 1;
  uint8_t ShowTitle2 = 1;
  uint8_t ShowPageNumber = 1;
  uint8_t Reserved1 = 0;
  uint8_t ShowDate = 1;
  uint8_t Reserved2 = 0;
  uint8_t SeparatorLines = 0;
  double LineWidth = 0.1;  // mm
  double CellSpace = 0.1;  // mm
  uint8_t Landscape = 0;

  // Sets Version to 5 and every column's to 4, then writes the record; the
  // file's exception on a short write.
  void Write(TBaseFile& file);
  // Reads a record into this layout: fields that the stored version lacks
  // keep their values; the columns are replaced by the stored ones, each
  // read into a new column. A short or damaged record (a length or count
  // beyond the data) throws the file's exception and leaves the layout
  // unchanged.
  void Read(TBaseFile& file);
  // The same inside a record being read or assembled; this reader leaves
  // a part of the record in the layout when it throws.
  void Read(TRecordReader& record);
  void AppendTo(TRecordWriter& record);
};

// A database's print layouts. Layouts stay at their address until they are
// removed or the list is emptied, so a page may hold one while others are
// added.
class TPrintLayoutList : public TDBPrintLayoutList {
 public:
  TPrintLayoutList() = default;
  // Copies hold copies of every layout.
  TPrintLayoutList(const TPrintLayoutList& source) : TDBPrintLayoutList() { *this = source; }
  int GetLayoutCount() const override { return static_cast<int>(layouts_.size()); }
  // The layout at index, null outside.
  TPrintData* At(int index) const;
  // The index of the first layout whose Name equals name ignoring case
  // (lstrcmpiA), -1 when none.
  int IndexOfName(const char* name) const;
  // Appends a copy of layout; returns the stored one.
  TPrintData& Append(const TPrintData& layout);
  // Removes and destroys the layout at index; false outside.
  bool Remove(int index);

  void Clear() override { layouts_.clear(); }
  bool ReadLayouts(TBaseFile& file) override;
  void WriteLayouts(TBaseFile& file) override;
  // Copies of source's layouts (when source is a TPrintLayoutList).
  void CopyFrom(const TDBPrintLayoutList& source) override;
  TPrintLayoutList& operator=(const TPrintLayoutList& source);

 private:
  std::vector<std::unique_ptr<TPrintData>> layouts_;
};

// The layout list of a database; null until InstallPrintHooks() ran
// before the database was made.
TPrintLayoutList* PrintLayoutsOf(TDBManager& database);

// Makes every new database keep its layouts in a TPrintLayoutList. Call
// once at start-up, before databases are made.
void InstallPrintHooks();
