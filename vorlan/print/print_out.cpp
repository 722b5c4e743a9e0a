// The table print-out: row selection at construction, pagination in
// direct and metafile mode, and the page requests of printer and preview.
#include "vorlan/print/print_out.h"

#include <unistd.h>

#include <algorithm>

#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/print/print_seams.h"

namespace {

int32_t Tm(double mm) { return RoundToInt(MmToTenthMm(static_cast<float>(mm))); }

// PointSize counts tenths of a point, as in the Windows font dialog, so the result in mm is
// already the height in 0.1 mm units: 10 points are 100, which gives 35.28 and a height of -35, or
// 3.5 mm. The minus sign asks for character height instead of cell height. A weight of -1 keeps
// the setting's own weight.
std::unique_ptr<TFont> MakeFont(const TChooseFontDialog::TData& setting, int weight = -1) {
  LOGFONTA lf = setting.LogFont;
  lf.lfHeight = -RoundToInt(PointsToMm(static_cast<float>(setting.PointSize)));
  if (weight >= 0) lf.lfWeight = weight;
  return std::make_unique<TFont>(&lf);
}

}  // namespace

// Rows come from the first source that applies: the ids passed in, the ids of the layout's sort
// definition, or the database's marked records. They are copied into Rows, so later changes to the
// database entries do not alter the rows of this print-out.
TDBQelvarPrintOut::TDBQelvarPrintOut(TPrinter* printer, const char* title, TDBManager* database,
                                     const TPrintData& layout, int idCount, const int32_t* ids, int formatField)
    : TPrintout(title), Database(database), FormatField(formatField), Layout(layout), Printer(printer) {
  // The ids are always our own copy: sorting must not touch the host's array.
  if (ids && idCount > 0) {
    Ids.assign(ids, ids + idCount);
    OwnsIds = true;
  } else if (!Layout.SortName.empty() && database) {
    OwnsIds = IdsOfSortDefinition(database, Layout.SortName, Ids);
  }
  IdCount = static_cast<int32_t>(Ids.size());
  if (database) {
    if (OwnsIds) {
      SortIdsByDefinition(database, Layout.SortName, Ids);
      for (int32_t id : Ids) {
        // Negative ids, ids without an entry and unmarked entries are dropped, so Rows can be
        // shorter than Ids.
        TDBCategoryData* entry = id >= 0 ? database->GetEntry(id) : nullptr;
        if (entry && entry->mark) Rows.push_back(*entry);
      }
    } else {
      std::vector<TDBCategoryData*> marked;
      database->GetMarkedRecords(marked);
      for (TDBCategoryData* entry : marked) Rows.push_back(*entry);
    }
  }
  // Taken before the total row is added, so it counts records only: 12 records with a summed
  // column give RowCount 12 and 13 entries in Rows.
  RowCount = static_cast<int32_t>(Rows.size());
  if (Layout.PrintType == 2) {
    bool sum = false, subtotals = false;
    for (const auto& item : Layout.Items) sum |= item->Sum != 0, subtotals |= item->Subtotals != 0;
    if (sum) {
      TDBCategoryData total;
      total.entryId = kSumRowId;
      Rows.push_back(total);
      // Subtotals need at least one column with Sum set; without one the flag is not touched.
      SubtotalsOn = subtotals;
    }
  }
  Finished = RowCount == 0;
  CellSpaceTm = Tm(Layout.CellSpace);
  LineWidthTm = Tm(Layout.LineWidth);
  // The lower limits keep thin settings visible: LineWidth 0.1 mm gives a thick line of 0.4 and a
  // thin one of 0.2, while 0.3 mm gives 0.6 and 0.3.
  ThickLineWidth = Tm(std::max(2 * Layout.LineWidth, 0.4));
  ThinLineWidth = Tm(std::max(Layout.LineWidth, 0.2));
}

TDBQelvarPrintOut::~TDBQelvarPrintOut() { DeletePageFiles(); }

void TDBQelvarPrintOut::DeletePageFiles() {
  // An empty name marks a page that has not been recorded yet and so has no file to delete.
  for (int32_t i = 0; i < PageFiles.GetCount(); ++i)
    if (!PageFiles[i].empty()) DeleteFileA(PageFiles[i].c_str());
  PageFiles.Clear();
}

void TDBQelvarPrintOut::SetRecordingDC(std::unique_ptr<TPrintDC> dc) { recordingDC_ = std::move(dc); }

bool TDBQelvarPrintOut::PageRecorded(int page) const {
  return MetafileMode && page >= 1 && page <= PageFiles.GetCount() && !PageFiles[page - 1].empty();
}

bool TDBQelvarPrintOut::RecordPage(int page) {
  if (page < 1 || page > static_cast<int>(Pages.size()) || page > PageFiles.GetCount()) return false;
  // When both are null, CreateEnhMetaFileA takes the display as its reference device.
  HDC reference = RecordingDC() ? RecordingDC() : DC;
  char name[MAX_PATH];
  if (!CreateTempFileName(name, "qlv")) return false;
  // The metafile frame is in 0.01 mm and PageRect in 0.1 mm, hence the factor 10: a width of 2100
  // becomes 21000.
  RECT frame = {0, 0, RoundToInt(PageRect[2] * 10), RoundToInt(PageRect[3] * 10)};
  HDC metafile = CreateEnhMetaFileA(reference, name, &frame, "");
  if (!metafile) {
    DeleteFileA(name);
    return false;
  }
  const TSeitenInfo& info = Pages[page - 1];
  HDC kept = DC;
  DC = metafile;
  SetTenthMmMapping(DC, 0, 0);
  // DrawPage works from these members, so they are set to the break that Paginate stored for this
  // page.
  FirstRow = info.FirstRow;
  ColumnPage = info.ColumnPage;
  PageNumber = static_cast<int16_t>(info.PageNumber);
  Finished = false;
  // A page played in the preview is recorded whole: no Esc on the way.
  pollAbort_ = false;
  DrawPage();
  pollAbort_ = true;
  Finished = false;
  DC = kept;
  HENHMETAFILE closed = CloseEnhMetaFile(metafile);
  if (!closed) {
    DeleteFileA(name);
    return false;
  }
  // This frees only the handle; the file stays on disk for playing until DeletePageFiles removes
  // it.
  DeleteEnhMetaFile(closed);
  PageFiles[page - 1] = name;
  return true;
}

void TDBQelvarPrintOut::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  TPrintout::SetPrintParams(dc, pageSize);
  if (!DC && dc) DC = *dc;
}

// The page range is only known after pagination, so that runs here on a temporary printer DC. DC
// is cleared before the printer DC is deleted, so it does not point at a destroyed one. Without a
// printer DC, Paginate returns early and the range comes from the pages already held.
void TDBQelvarPrintOut::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  int owned = 0;
  TPrintDC* dc = CreatePrinterDC(Printer, owned);
  DC = dc ? dc->GetHDC() : nullptr;
  Paginate();
  DC = nullptr;
  if (owned) delete dc;
  minPage = 1;
  maxPage = PageCount();
  selFromPage = selToPage = 0;
}

// Paginates again, so the breaks follow the printer as it is set when printing starts, then puts
// back the DC that was there before.
void TDBQelvarPrintOut::BeginPrinting() {
  HDC kept = DC;
  int owned = 0;
  TPrintDC* dc = CreatePrinterDC(Printer, owned);
  DC = dc ? dc->GetHDC() : nullptr;
  Paginate();
  DC = kept;
  if (owned) delete dc;
}

int TDBQelvarPrintOut::PageCount() const {
  return MetafileMode ? PageFiles.GetCount() : static_cast<int>(Pages.size());
}

bool TDBQelvarPrintOut::HasPage(int page) { return page >= 1 && page <= PageCount(); }

void TDBQelvarPrintOut::MakeFonts() {
  ColumnTitleFont = MakeFont(Layout.ColumnTitleFont);
  FieldFont = MakeFont(Layout.FieldFont);
  BoldFieldFont = MakeFont(Layout.FieldFont, FW_BOLD);
  title1Font_ = MakeFont(Layout.Title1Font);
  title2Font_ = MakeFont(Layout.Title2Font);
  pageInfoFont_ = MakeFont(Layout.PageInfoFont);
}

// Finds the page breaks by drawing: DrawPage runs until it sets Finished. DC must be set
// beforehand and is the same again on return. The early returns leave the pages of an earlier run
// in place.
void TDBQelvarPrintOut::Paginate() {
  if (RowCount == 0 && !(Rows.size() > 0)) {
    Finished = true;
    return;
  }
  if (Layout.Items.empty() || !DC) {
    Finished = true;
    return;
  }
  HDC printerDC = DC;
  if (!GetPrintableArea(Printer, PageSize, Unprintable)) {
    // Without the printer object the DC itself tells the page.
    float fx = TenthMmToInch(static_cast<float>(GetDeviceCaps(DC, LOGPIXELSX)));
    // Dots per inch become dots per 0.1 mm, so dividing a pixel count by them gives 0.1 mm: at 600
    // dpi the factor is about 2.36 and 4960 pixels are about 2100, or 210 mm.
    float fy = TenthMmToInch(static_cast<float>(GetDeviceCaps(DC, LOGPIXELSY)));
    if (GetDeviceCaps(DC, PHYSICALWIDTH) <= 0) {
      Finished = true;
      return;
    }
    PageSize[0] = GetDeviceCaps(DC, PHYSICALWIDTH) / fx;
    PageSize[1] = GetDeviceCaps(DC, PHYSICALHEIGHT) / fy;
    Unprintable[0] = GetDeviceCaps(DC, PHYSICALOFFSETX) / fx;
    Unprintable[1] = GetDeviceCaps(DC, PHYSICALOFFSETY) / fy;
    Unprintable[2] = PageSize[0] - GetDeviceCaps(DC, HORZRES) / fx - Unprintable[0];
    Unprintable[3] = PageSize[1] - GetDeviceCaps(DC, VERTRES) / fy - Unprintable[1];
  }
  UsableWidth = PageSize[0] - Unprintable[0] - Unprintable[2];
  UsableHeight = PageSize[1] - Unprintable[1] - Unprintable[3];
  PageRect[0] = PageRect[1] = 0;
  PageRect[2] = UsableWidth;
  PageRect[3] = UsableHeight;
  if (Layout.PrintType == 4) {
    Layout.LeftMargin = Layout.RightMargin = Layout.ExtraMeasures[7];
    Layout.TopMargin = Layout.BottomMargin = Layout.ExtraMeasures[6];
  }
  // Layout margins count from the paper's edge, drawing from the printable area: a 10 mm margin is
  // 100, less 42 unprintable leaves 58. A margin inside the unprintable strip becomes 0.
  LeftMarginTm = std::max(0.0f, MmToTenthMm(static_cast<float>(Layout.LeftMargin)) - Unprintable[0]);
  TopMarginTm = std::max(0.0f, MmToTenthMm(static_cast<float>(Layout.TopMargin)) - Unprintable[1]);
  RightMarginTm = std::max(0.0f, MmToTenthMm(static_cast<float>(Layout.RightMargin)) - Unprintable[2]);
  BottomMarginTm = std::max(0.0f, MmToTenthMm(static_cast<float>(Layout.BottomMargin)) - Unprintable[3]);
  SetTenthMmMapping(DC, 0, 0);
  MakeFonts();
  MeasureTitles();
  // Needs the heights from MeasureTitles, so it must come after it. The minimum of 1 keeps the
  // body from becoming zero or negative when margins and titles fill the page.
  BodyHeight = std::max(1, RoundToInt(UsableHeight - (PageInfoHeight + Title1Height + Title2Height +
                                                       TopMarginTm + BottomMarginTm)));
  BodyWidth = std::max(1, RoundToInt(UsableWidth - (LeftMarginTm + RightMarginTm)));
  BodyOrigin[0] = LeftMarginTm;
  BodyOrigin[1] = Title1Height + Title2Height + TopMarginTm;

  FirstColumns.clear();
  DeletePageFiles();
  Pages.clear();
  // Subtotal rows left from an earlier run are removed so that repeated pagination does not pile
  // them up; the total row has another id and stays.
  Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const TDBCategoryData& r) { return r.entryId == kSubtotalRowId; }),
             Rows.end());
  totals_.clear();
  totalsUpTo_.clear();
  Paginated = WidthsDone = Finished = false;
  aborted_ = false;
  PageNumber = 1;
  ColumnPage = 1;
  FirstRow = 0;
  if (Layout.PrintType == 1) Layout.PrintType = 4;
  fields_.clear();
  for (size_t c = 0; c < Layout.Items.size(); ++c)
    fields_.push_back(Database ? Database->GetFieldByName(Layout.Items[c]->FieldName.c_str()) : nullptr);
  if (Layout.PrintType == 2) ComputeColumnWidths();

  int page = 0;
  if (MetafileMode && LazyPages) {
    // The breaks as direct mode finds them; the pages are recorded on demand.
    MetafileMode = false;
    while (!Finished) {
      DrawPage();
      if (OnPageDone) OnPageDone(++page);
    }
    MetafileMode = true;
    // One empty name per page makes PageCount right at once and tells PrintPage and
    // PlayPreviewPage to call RecordPage on first use.
    for (size_t i = 0; i < Pages.size(); ++i) PageFiles.Add(std::string());
  } else if (MetafileMode) {
    while (!Finished) {
      char name[MAX_PATH];
      if (!CreateTempFileName(name, "qlv")) break;
      RECT frame = {0, 0, RoundToInt(PageRect[2] * 10), RoundToInt(PageRect[3] * 10)};
      HDC metafile = CreateEnhMetaFileA(printerDC, name, &frame, "");
      if (!metafile) {
        DeleteFileA(name);
        break;
      }
      DC = metafile;
      SetTenthMmMapping(DC, 0, 0);
      DrawPage();
      // Put back before the metafile is closed, so that the break below cannot leave DC on a
      // closed handle.
      DC = printerDC;
      HENHMETAFILE closed = CloseEnhMetaFile(metafile);
      if (!closed) {
        // A page that could not be written whole ends the pages, as Esc.
        DeleteFileA(name);
        break;
      }
      DeleteEnhMetaFile(closed);
      PageFiles.Add(name);
      if (OnPageDone) OnPageDone(++page);
    }
  } else {
    while (!Finished) {
      DrawPage();
      if (OnPageDone) OnPageDone(++page);
    }
  }
  Finished = false;
  Paginated = true;
  DC = printerDC;
}

void TDBQelvarPrintOut::PrintPage(int page, TRect&, unsigned) {
  if (!DC) return;
  if (MetafileMode) {
    if (page < 1 || page > PageFiles.GetCount()) return;
    if (PageFiles[page - 1].empty() && !RecordPage(page)) return;
    HENHMETAFILE metafile = GetEnhMetaFileA(PageFiles[page - 1].c_str());
    if (!metafile) return;
    SetTenthMmMapping(DC, 0, 0);
    // The same size as the recorded frame, in 0.1 mm, so the page plays at its original scale.
    RECT rect = RoundRect({PageRect[0], PageRect[1], PageRect[2], PageRect[3]});
    PlayEnhMetaFile(DC, metafile, &rect);
    DeleteEnhMetaFile(metafile);
    return;
  }
  if (page < 1 || page > static_cast<int>(Pages.size())) return;
  const TSeitenInfo& info = Pages[page - 1];
  FirstRow = info.FirstRow;
  ColumnPage = info.ColumnPage;
  PageNumber = static_cast<int16_t>(info.PageNumber);
  // This DC may not be the one pagination measured on: put it into 0.1 mm.
  SetTenthMmMapping(DC, 0, 0);
  if (!ColumnTitleFont) MakeFonts();
  Finished = false;
  DrawPage();
  Finished = false;
}

// Records the page first if its name is still empty. The target rectangle is the page times Zoom,
// so at 0.5 a width of 2100 plays at 1050. After pagination in direct mode PageFiles is empty and
// the result is false.
bool TDBQelvarPrintOut::PlayPreviewPage(HDC dc, TFloatPoint offset, int page) {
  if (page < 1 || page > PageFiles.GetCount()) return false;
  if (PageFiles[page - 1].empty() && !RecordPage(page)) return false;
  HENHMETAFILE metafile = GetEnhMetaFileA(PageFiles[page - 1].c_str());
  if (!metafile) return false;
  SetTenthMmOrigin(dc, offset.x, offset.y);
  RECT rect = RoundRect({PageRect[0] * Zoom, PageRect[1] * Zoom, PageRect[2] * Zoom, PageRect[3] * Zoom});
  PlayEnhMetaFile(dc, metafile, &rect);
  DeleteEnhMetaFile(metafile);
  return true;
}
