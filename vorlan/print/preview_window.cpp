// The preview frame: construction, set-up, the host's callback, the
// settings, print and printer commands, and the modal run.
#include <algorithm>
#include <cstring>

#include "vorlan/engine/seams.h"
#include "vorlan/print/preview.h"
#include "vorlan/print/preview_bitmaps.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/print/print_units.h"

namespace {

// Carries the preview from construction to its modal run and rebuilds the pages when settings or
// printer change. The constructor makes the bars; SetupWindow, once windows exist, consults the
// host's callback, builds the print-out, paginates it and only then shows the frame. The settings
// and printer commands raise Busy, so the client paints plain grey until Repaginate lowers it
// again. Everything works on the library's one printer and on the caller's layout, whose
// orientations are kept equal. Printing on paper uses a print-out of its own and leaves the
// previewed pages alone.
constexpr int kCmSettings = 400;
constexpr int kCmPrint = 401;
constexpr int kCmPrinterSetup = 402;
constexpr int kGaugeId = 100;

// Made on first use and freed by ReleaseLibraryPrinter when the library
// unloads: plain pointers need no destructor of their own, so the order in
// which the library's statics die does not matter.
std::unique_ptr<TPrinter>* g_printerSlot = nullptr;
TPrintSettingsSheet* g_settingsSheet = nullptr;

std::unique_ptr<TPrinter>& PrinterSlot() {
  if (!g_printerSlot) g_printerSlot = new std::unique_ptr<TPrinter>();
  return *g_printerSlot;
}

// Holds an empty function until SetPrintSettingsSheet fills it; CmSettings tests for that.
TPrintSettingsSheet& SettingsSheet() {
  if (!g_settingsSheet) g_settingsSheet = new TPrintSettingsSheet();
  return *g_settingsSheet;
}

// A printer DC of the preview's own from the printer's settings (a print
// dialog's DC belongs to the settings and goes with the next dialog).
std::unique_ptr<TPrintDC> OwnPrinterDC(TPrinter* printer) {
  int owned = 0;
  TPrintDC* probe = CreatePrinterDC(printer, owned);
  if (!probe) return nullptr;
  // The owned flag decides whether the DC may be kept. If it belongs to the settings, a second one
  // is made below from the same driver, names and DEVMODE.
  if (owned) return std::unique_ptr<TPrintDC>(probe);
  TPrintDialog::TData& data = printer->GetSetup();
  const char* device = data.DeviceName.empty() ? nullptr : data.DeviceName.c_str();
  const char* output = data.OutputName.empty() ? nullptr : data.OutputName.c_str();
  auto dc = std::make_unique<TPrintDC>(data.DriverName.c_str(), device, output, data.GetDevMode());
  // No handle means no usable DC, and the caller gets null just as when the probe fails.
  if (!dc->GetHDC()) return nullptr;
  return dc;
}

// Mouse capture and wait cursor for a rebuild.
class WaitScope {
 public:
  // The destructor undoes both steps, so the cursor and capture are also restored when a rebuild
  // is left early.
  explicit WaitScope(HWND window) : window_(window) {
    ::SetCapture(window_);
    old_ = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  }
  ~WaitScope() {
    ::SetCursor(old_);
    ::ReleaseCapture();
  }
  // A copy would restore the cursor and release the capture a second time.
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  HWND window_;
  HCURSOR old_;
};

}  // namespace

void RegisterPreviewStrings() {
  static const bool done = [] {
    // Each text holds the hint and, after the line break, the tooltip. The array is static so that
    // its address stays valid after the lambda returns.
    static const StringResource strings[] = {
        {kCmSettings, "Druckausgabe konfigurieren.\nDruckausgabe konfigurieren."},
        {kCmPrint, "Aktuelles Dokument drucken.\nAktuelles Dokument drucken."},
        {kCmPrinterSetup, "Drucker auswählen und konfigurieren.\nDrucker auswählen und konfigurieren."},
    };
    RegisterStringResources(nullptr, strings, sizeof strings / sizeof strings[0]);
    return true;
  }();
  (void)done;
}

// The caller borrows the pointer; it is valid until ReleaseLibraryPrinter.
TPrinter* LibraryPrinter() {
  if (!PrinterSlot()) PrinterSlot() = std::make_unique<TPrinter>();
  return PrinterSlot().get();
}

void ReleaseLibraryPrinter() {
  // Deleting the slot also frees the printer it holds. With both pointers back at null, a second
  // release does nothing and a later use starts afresh.
  delete g_printerSlot;
  g_printerSlot = nullptr;
  delete g_settingsSheet;
  g_settingsSheet = nullptr;
}

// Passing an empty function brings back the built-in settings sheet.
void SetPrintSettingsSheet(TPrintSettingsSheet sheet) { SettingsSheet() = std::move(sheet); }

DEFINE_RESPONSE_TABLE1(TQLVPreviewWindow, TDecoratedFrame)
  EV_COMMAND(kCmSettings, CmSettings),
  EV_COMMAND(kCmPrint, CmPrint),
  EV_COMMAND(kCmPrinterSetup, CmPrinterSetup),
END_RESPONSE_TABLE;

TQLVPreviewWindow::TQLVPreviewWindow(TWindow* parent, TPrevClient* client, TDBManager* database,
                                     TPrintData* layout, PrintTableCallback callback, int idCount, int32_t* ids,
                                     int formatField)
    : TDecoratedFrame(parent, "Druckvoransicht", client, GetLibraryModule()),
      Database(database),
      Layout(layout),
      Client(client),
      Callback(callback),
      IdCount(idCount),
      Ids(ids),
      FormatField(formatField) {
  // The client is constructed with a null Preview; from here on its messages reach this frame.
  if (Client) Client->Preview = this;
  // Registered before the buttons below refer to the bitmaps and texts by number.
  RegisterPreviewBitmaps();
  RegisterPreviewStrings();
  // WS_VISIBLE is taken out so that the frame stays hidden until SetupWindow has the pages ready.
  Attr.Style = ((Attr.Style | WS_POPUP | WS_BORDER | WS_SYSMENU) & ~WS_VISIBLE);

  ControlBar = new TControlBar(this, GetLibraryModule());
  ControlBar->SetGadgetFont(10);
  ControlBar->HasBorder = true;
  ControlBar->ShowTooltips = true;
  ControlBar->Insert(*new TButtonGadget(kCmSettings, kCmSettings));
  ControlBar->Insert(*new TSeparatorGadget);
  ControlBar->Insert(*new TButtonGadget(kCmPrinterSetup, kCmPrinterSetup));
  ControlBar->Insert(*new TSeparatorGadget);
  ControlBar->Insert(*new TButtonGadget(kCmPrint, kCmPrint));
  ControlBar->Insert(*new TSeparatorGadget(10));
  ControlBar->Insert(*new TTextGadget(-1, TGadgetBorder::None, TTextGadget::Right, 5, "Zoom:"));
  ZoomBox = new TZoomComboBox(this);
  // The combo box is made when the control bar exists (its Created).
  struct ZoomGadget : TGadget {
    explicit ZoomGadget(TZoomComboBox* box) : box_(box) {}
    SIZE GetDesiredSize() override { return {75, 22}; }
    void Created() override { box_->Create(*Window); }
    void SetBounds(const RECT& bounds) override {
      TGadget::SetBounds(bounds);
      // Without a window, before Created or after a failed creation, there is nothing to place.
      if (!box_->GetHandle()) return;
      // The box's own height (without its list) is centred in the bar.
      RECT box{};
      box_->GetWindowRect(box);
      int height = box.bottom - box.top;
      // A box 22 high in bounds 28 high is moved down by 3; a box higher than its bounds stays at
      // the top instead of moving above them.
      box_->SetWindowPos(nullptr, bounds.left, bounds.top + std::max(0, static_cast<int>(bounds.bottom - bounds.top - height) / 2),
                         0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    }
    // Empty because the box is a child window that paints itself.
    void Paint(HDC) override {}
    TZoomComboBox* box_;
  };
  ControlBar->Insert(*new ZoomGadget(ZoomBox));
  Insert(*ControlBar, Top);

  StatusBar = new TStatusBar(this, TGadgetBorder::Recessed,
                             TStatusBar::CapsLock | TStatusBar::NumLock | TStatusBar::ScrollLock, GetLibraryModule());
  Gauge = new TGauge(StatusBar, "", kGaugeId, 0, 0, 400, 12, true, 0, GetLibraryModule());
  Gauge->SetRange(1, 100);
  Gauge->SetLed(4, 90);
  Gauge->SetColor(RGB(0, 0, 255));
  StatusBar->InsertBeforeIndicators(*new TControlGadget(*Gauge));
  Insert(*StatusBar, Bottom);
}

TQLVPreviewWindow::~TQLVPreviewWindow() {
  // The windows go first, while the print-out, gauge and zoom box that their messages may use
  // still exist.
  DestroyHostedWindow();
  delete PrintOut;
  delete Gauge;
  delete ZoomBox;
}

// Without a callback the answer is false, the same as a host that has nothing to apply.
bool TQLVPreviewWindow::SendCallback(int code) { return Callback && Callback(&CallbackData, code); }

// Takes over what the host filled in for code 1. Null titles leave the layout's own in place, and
// ids replace the current ones just when both pointer and count are set. The titles are written to
// the caller's layout and so outlast the preview.
void TQLVPreviewWindow::ApplyCode1() {
  SelectRecordsForPrint(Database, CallbackData.FilterText);
  if (CallbackData.Title1Text) Layout->Title1 = CallbackData.Title1Text;
  if (CallbackData.Title2Text) Layout->Title2 = CallbackData.Title2Text;
  if (CallbackData.Ids && CallbackData.IdCount) {
    IdCount = CallbackData.IdCount;
    Ids = CallbackData.Ids;
  }
}

void TQLVPreviewWindow::MatchOrientation() {
  TPrintDialog::TData& data = LibraryPrinter()->GetSetup();
  // Settings without a DEVMODE count as portrait.
  bool landscape = data.HasDevMode && data.DevMode.dmOrientation == DMORIENT_LANDSCAPE;
  if (landscape == (Layout->Landscape != 0)) return;
  if (!data.HasDevMode) {
    // The printer's defaults (its own paper) with the orientation field.
    data.DevMode = DEVMODEA{};
    data.DevMode.dmSize = sizeof(DEVMODEA);
    // The structure was zeroed above, so copying one character less than the field holds leaves a
    // terminator even for a long name.
    std::strncpy(reinterpret_cast<char*>(data.DevMode.dmDeviceName), data.DeviceName.c_str(), CCHDEVICENAME - 1);
    data.HasDevMode = true;
  }
  // Drivers heed dmOrientation only when its bit in dmFields is set.
  data.DevMode.dmFields |= DM_ORIENTATION;
  data.DevMode.dmOrientation = Layout->Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // A DC made for the old orientation no longer fits.
  data.SetDC(nullptr);
}

void TQLVPreviewWindow::BuildPrintOut() {
  delete PrintOut;
  std::string title = EngineProductCaption();
  PrintOut = new TDBQelvarPrintOut(LibraryPrinter(), title.c_str(), Database, *Layout, IdCount, Ids, FormatField);
  PrintOut->MetafileMode = true;
  PrintOut->LazyPages = true;
  // Code 3 goes out just when the host supplied ids, after the print-out has been built with them.
  // Its result is not used.
  if (Callback && CallbackData.Ids && CallbackData.IdCount) SendCallback(3);
}

void TQLVPreviewWindow::Repaginate() {
  WaitScope wait(GetHandle());
  // A fresh DC for each run, because the printer or its orientation may have changed since the
  // last one. The print-out takes ownership of it, and DC then refers to the same object.
  PrintOut->SetRecordingDC(OwnPrinterDC(LibraryPrinter()));
  PrintOut->DC = PrintOut->RecordingDC();
  PrintOut->Paginate();
  // Must come before ApplyZoom: while Busy is set PaintPages returns at once and the grid would
  // stay unmeasured.
  Busy = false;
  ApplyZoom(ZoomIndex);
}

void TQLVPreviewWindow::SetupWindow() {
  // The base class comes first, as the strings below need the zoom box's window.
  TDecoratedFrame::SetupWindow();
  RECT area{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < kZoomStepCount; ++i) ZoomBox->AddString(kZoomTexts[i]);
  ZoomBox->SetSelIndex(8);
  LibraryPrinter();
  // Runs before the print-out is built and its DC made, since both depend on the orientation.
  MatchOrientation();
  if (Callback) {
    CallbackData = TPrintCallbackData{};
    if (SendCallback(1)) ApplyCode1();
  }
  BuildPrintOut();
  PrintOut->SetRecordingDC(OwnPrinterDC(LibraryPrinter()));
  PrintOut->DC = PrintOut->RecordingDC();
  PrintOut->Paginate();
  // Applies the 100% step chosen above by the same path as a choice by the user, which also moves
  // the focus off the box.
  ZoomBox->CbnSelChange();
  ShowWindow(SW_SHOWMAXIMIZED);
  ShowWindow(SW_SHOW);
}

// The key is passed to the client in addition to its normal handling; the message still goes on to
// the base class.
bool TQLVPreviewWindow::PreProcessMsg(MSG& msg) {
  // The client gets its own keys when they are dispatched to it.
  if (msg.message == WM_KEYDOWN && Client && msg.hwnd != Client->GetHandle())
    Client->EvKeyDown(static_cast<UINT>(msg.wParam));
  return TDecoratedFrame::PreProcessMsg(msg);
}

void TQLVPreviewWindow::CmSettings() {
  // Busy with an immediate repaint turns the area grey before the sheet opens, so no page is drawn
  // from a layout that is being edited.
  Busy = true;
  ::InvalidateRect(*Client, nullptr, TRUE);
  ::UpdateWindow(*Client);
  PropertySheetPage* extra = nullptr;
  if (Callback) {
    CallbackData = TPrintCallbackData{};
    if (SendCallback(0)) extra = CallbackData.ExtraPage;
  }
  if (SettingsSheet()) SettingsSheet()(*this, extra, extra ? 2 : 0);
  else RunPrintSettingsSheet(this, Database, Layout->Name, Layout, extra);
  // The sheet may have changed the layout's orientation; here the printer follows the layout.
  MatchOrientation();
  if (Callback) {
    // Ids left over from the code 0 call must not be taken for an answer to code 1.
    CallbackData.IdCount = 0;
    CallbackData.Ids = nullptr;
    if (SendCallback(1)) ApplyCode1();
    // Sent after code 1 whatever the host answered to it.
    SendCallback(2);
  }
  BuildPrintOut();
  Repaginate();
}

void TQLVPreviewWindow::CmPrint() {
  std::string title = EngineProductCaption();
  TDBQelvarPrintOut printout(LibraryPrinter(), title.c_str(), Database, *Layout, IdCount, Ids, FormatField);
  // Draws directly instead of recording metafiles as the preview's print-out does.
  printout.MetafileMode = false;
  WaitScope wait(GetHandle());
  LibraryPrinter()->Print(this, printout, true);
}

void TQLVPreviewWindow::CmPrinterSetup() {
  TPrinter* printer = LibraryPrinter();
  printer->Setup(this);
  TPrintDialog::TData& data = printer->GetSetup();
  // The opposite direction to MatchOrientation: after the printer dialog the layout follows the
  // printer.
  Layout->Landscape = data.HasDevMode && data.DevMode.dmOrientation == DMORIENT_LANDSCAPE;
  Busy = true;
  ::InvalidateRect(*Client, nullptr, TRUE);
  ::UpdateWindow(*Client);
  PrintOut->MetafileMode = true;
  // The print-out's layout copy follows the orientation too.
  PrintOut->Layout.Landscape = Layout->Landscape;
  // The existing print-out is paginated again without asking the host, so the selection and titles
  // stay as they are.
  Repaginate();
}

void RunPrintPreview(TDBManager* database, TPrintData* layout, PrintTableCallback callback, int idCount,
                     int32_t* ids, int formatField) {
  if (!layout) return;
  HWND active = ::GetActiveWindow();
  TFrameWindow parent(active ? ::GetAncestor(active, GA_ROOT) : nullptr);
  auto client = std::make_unique<TPrevClient>(nullptr);
  // Declared after the client and therefore destroyed before it, so the frame's destructor still
  // finds a live client.
  TQLVPreviewWindow preview(parent.GetHandle() ? &parent : nullptr, client.get(), database, layout, callback, idCount,
                            ids, formatField);
  TApplication* application = GetApplicationObject();
  // The preview acts as the main window for the length of the modal run; the former one is put
  // back afterwards.
  TWindow* previous = application ? application->SetMainWindow(&preview) : nullptr;
  preview.Execute();
  if (application) application->SetMainWindow(previous);
}
