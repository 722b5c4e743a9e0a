// The table print-out: the rows of a database as a table after one print
// layout, split into pages and column pages. The OWL printer drives it for
// printing (pages drawn directly on the printer); the preview drives it in
// metafile mode (each page drawn once into an enhanced metafile in a
// temporary file). All drawing is in 0.1 mm. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print_layout.h"
#include "vorlan/print/print_units.h"

// Where a page of direct mode starts.
struct TSeitenInfo {
  int32_t PageNumber;  // the number the page shows
  int32_t FirstRow;    // index in Rows
  int32_t ColumnPage;
};

constexpr EntryId kSumRowId = -10;
constexpr EntryId kSubtotalRowId = -11;

class TDBQelvarPrintOut : public TPrintout {
 public:
  // Selects and orders the rows: the handed-in ids (a copy is sorted, the
  // host's array is left alone), else the ids of the layout's sort
  // definition, else the marked records of the main view in tree order.
  TDBQelvarPrintOut(TPrinter* printer, const char* title, TDBManager* database, const TPrintData& layout,
                    int idCount, const int32_t* ids, int formatField);
  ~TDBQelvarPrintOut() override;

  void SetPrintParams(TPrintDC* dc, TSize pageSize) override;
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  void BeginPrinting() override;
  bool HasPage(int page) override;
  void PrintPage(int page, TRect& rect, unsigned flags) override;

  // Pagination on DC: from scratch each time. In metafile mode with
  // LazyPages set only the page breaks are found (as in direct mode) and
  // each page's metafile is recorded when it is first played.
  void Paginate();
  // Plays page's metafile into dc at offset (0.1 mm), scaled by Zoom;
  // records it first when it is not recorded yet. False for a page out of
  // range or a metafile that could not be written or read.
  bool PlayPreviewPage(HDC dc, TFloatPoint offset, int page);
  int PageCount() const;
  // Whether page's metafile exists (always in eager metafile mode).
  bool PageRecorded(int page) const;
  // The device context lazy pages are recorded against (the preview's own
  // printer DC, kept as long as its pagination). Owned by the print-out.
  void SetRecordingDC(std::unique_ptr<TPrintDC> dc);
  HDC RecordingDC() const { return recordingDC_ ? recordingDC_->GetHDC() : nullptr; }

  // --- members (0.1 mm unless said otherwise) ---
  std::vector<TSeitenInfo> Pages;
  std::vector<int32_t> ColumnWidths;
  TDBManager* Database;
  std::vector<TDBCategoryData> Rows;
  int32_t IdCount = 0;
  std::vector<int32_t> Ids;
  bool OwnsIds = false;
  int32_t FormatField;
  int32_t FirstRow = 0;
  int32_t RowCount = 0;
  bool WidthsDone = false;
  int16_t PageNumber = 1;
  bool Finished = false;
  bool Paginated = false;
  bool SubtotalsOn = false;
  std::unique_ptr<TFont> ColumnTitleFont, FieldFont, BoldFieldFont;
  bool HasColumnPages = false;
  int32_t ColumnPage = 1;
  int32_t ColumnPageCount = 1;
  std::vector<int32_t> FirstColumns;
  TPrintData Layout;
  float Zoom = 1.0f;
  TPrinter* Printer;
  float PageSize[2] = {0, 0};
  float Unprintable[4] = {0, 0, 0, 0};
  float BodyOrigin[2] = {0, 0};
  float PageRect[4] = {0, 0, 0, 0};
  float UsableWidth = 0, UsableHeight = 0;
  float PageInfoHeight = 0, Title1Height = 0, Title2Height = 0, Title1TextHeight = 0;
  float LeftMarginTm = 0, TopMarginTm = 0, RightMarginTm = 0, BottomMarginTm = 0;
  int32_t BodyHeight = 1, BodyWidth = 1;
  int32_t HeaderHeight = 0, TitleTextHeight = 0;
  int32_t LineWidthTm = 0, ThickLineWidth = 0, ThinLineWidth = 0, CellSpaceTm = 0;
  bool MetafileMode = false;
  bool LazyPages = false;
  bool TwoLineTitles = false;
  TUSStrings PageFiles;
  HDC DC = nullptr;

  // Called after each page of a pagination (its number from 1), for
  // measuring; may be empty.
  std::function<void(int page)> OnPageDone;

  // --- the page (print_page.cpp) ---
  void MeasureTitles();
  void DrawPage();
  void DrawBody();

  // --- cells (print_cells.cpp) ---
  std::string CellText(int row, int column);
  int32_t CellStyle(int row, int column);
  bool ComputeColumnWidths();

 private:
  void DeletePageFiles();
  bool RecordPage(int page);
  void MakeFonts();
  const TDBFieldInfo* FieldOf(int column) const;
  long double ColumnTotal(int column, int row, bool wholeTable);
  // Esc or Enter pressed (looked for every few rows).
  int PollAbort(int row);

  std::unique_ptr<TFont> title1Font_, title2Font_, pageInfoFont_;
  std::vector<const TDBFieldInfo*> fields_;  // per column, null when missing
  // Running totals: per field, the sum of the rows before totalsUpTo_.
  std::vector<long double> totals_;
  std::vector<int32_t> totalsUpTo_;
  bool aborted_ = false;
  bool pollAbort_ = true;
  std::unique_ptr<TPrintDC> recordingDC_;
};

// The cell word wrap: the lines of text within width, measured with the
// DC's font. The list is shared and reused by every call.
const TUSStrings& WrapText(HDC dc, const std::string& text, int width);
// The same with the 256 advances of the font given; widths (when given)
// receives each line's width.
const TUSStrings& WrapTextWithAdvances(const float* advance, const std::string& text, int width,
                                       std::vector<int>* widths);
// The number of AutoWidth columns from `from` up to but excluding `to`.
int CountAutoColumns(const TPrintData& layout, int from, int to);

// The number-grouping switches of number cells.
void SetNumericTPoints(bool group, bool onlyWithDecimals);

// Marks the data records of the main view that the filter selects and
// fills their row-number and running-total fields.
void SelectRecordsForPrint(TDBManager* database, const char* filter);
