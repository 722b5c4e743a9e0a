// The print preview: a modal frame over the table print-out of one layout,
// with a tool bar (settings, printer, print, zoom), a page view and a
// status bar. RunPrintPreview is the entry; the rest is public for tests.
// UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/owl/decorated_frame.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/print/print_out.h"
#include "vorlan/print/profi_scroller.h"

class TQLVPreviewWindow;

// The page grid PaintPages lays out (0.1 mm).
struct PageGrid {
  bool HorzOverflow = false;
  bool VertOverflow = false;
  int PageWidth = 0;
  int PageHeight = 0;
  int TopMargin = 0;
  int Columns = 0;
  int Rows = 0;
};

// The zoom steps: item texts and factors.
constexpr int kZoomStepCount = 12;
extern const char* const kZoomTexts[kZoomStepCount];
extern const float kZoomFactors[kZoomStepCount];

class TZoomComboBox : public TComboBox {
 public:
  explicit TZoomComboBox(TQLVPreviewWindow* preview);
  ~TZoomComboBox() override;
  // Makes the drop-down list in parent (75 x 200 pixels, id 300).
  bool Create(HWND parent);
  void CbnSelChange();
  DECLARE_RESPONSE_TABLE(TZoomComboBox);

 private:
  TQLVPreviewWindow* preview_;
};

class TPrevClient : public THostedWindow {
 public:
  explicit TPrevClient(TQLVPreviewWindow* preview);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void EvPaint();
  void EvKeyDown(UINT key);
  TProfiScroller& GetScroller() { return *static_cast<TProfiScroller*>(Scroller); }

  TQLVPreviewWindow* Preview;
};

class TQLVPreviewWindow : public TDecoratedFrame {
 public:
  TQLVPreviewWindow(TWindow* parent, TPrevClient* client, TDBManager* database, TPrintData* layout,
                    PrintTableCallback callback, int idCount, int32_t* ids, int formatField);
  ~TQLVPreviewWindow() override;

  void SetupWindow() override;
  bool PreProcessMsg(MSG& msg) override;
  void CmSettings();
  void CmPrint();
  void CmPrinterSetup();
  void ApplyZoom(int index);
  void PaintPages(HDC dc, PageGrid& grid, bool paint);
  DECLARE_RESPONSE_TABLE(TQLVPreviewWindow);

  TZoomComboBox* ZoomBox = nullptr;
  TDBManager* Database;
  TPrintData* Layout;
  TControlBar* ControlBar = nullptr;
  TPrevClient* Client;
  TDBQelvarPrintOut* PrintOut = nullptr;
  int FirstPage = 1;
  int ZoomIndex = 0;
  bool PageMode = true;
  TStatusBar* StatusBar = nullptr;
  bool Busy = false;
  TGauge* Gauge = nullptr;
  PrintTableCallback Callback;
  int IdCount;
  int32_t* Ids;
  int FormatField;

  // The callback's block, kept between code 0 and code 1 of the settings.
  TPrintCallbackData CallbackData{};

 private:
  bool SendCallback(int code);
  void ApplyCode1();
  void MatchOrientation();
  void BuildPrintOut();
  // New printer DC, pagination, zoom; Busy and the wait cursor around it.
  void Repaginate();
};

// Shows the preview modally over the active window's top-level window and
// returns when it is closed. Changes to layout (settings, titles,
// orientation) stay in it.
void RunPrintPreview(TDBManager* database, TPrintData* layout, PrintTableCallback callback, int idCount,
                     int32_t* ids, int formatField);

// The library's printer: made by the first preview, kept until unload.
TPrinter* LibraryPrinter();
void ReleaseLibraryPrinter();

// Replaces the print settings sheet ("Druckeinstellungen") the settings
// command runs, for tests: it gets the preview, the host's page (or null)
// and the start page. Empty (the default): the real sheet.
using TPrintSettingsSheet = std::function<void(TQLVPreviewWindow& preview, PropertySheetPage* extraPage, int startPage)>;
void SetPrintSettingsSheet(TPrintSettingsSheet sheet);

// Test seam: called with the frame once its first paint has played (or
// skipped) its pages; for the benchmark and the tests.
void SetPreviewPaintObserver(std::function<void(TQLVPreviewWindow&)> observer);
