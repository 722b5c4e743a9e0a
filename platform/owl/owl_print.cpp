// The OWL-style printing classes over the drawing layer's printer DCs.
#include "platform/owl/owl_print.h"

#include <algorithm>
#include <cstring>

#include "platform/owl/owl.h"

// A DC made without autoDelete is left alone here; TClientDC, for one, releases its own in its
// destructor and clears handle_ first.
TDC::~TDC() {
  if (autoDelete_ && handle_) ::DeleteDC(handle_);
}

// Returns the job number, which is positive on success; Print relies on that.
int TPrintDC::StartDoc(const char* docName, const char* output) {
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = docName;
  info.lpszOutput = output;
  return ::StartDocA(handle_, &info);
}

TFont::TFont(const char* face, int height, int width, int escapement, int orientation, int weight,
             BYTE pitchAndFamily, BYTE italic, BYTE underline, BYTE strikeout, BYTE charSet)
    : handle_(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeout,
                            charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            pitchAndFamily, face)) {}

TFont::~TFont() {
  if (handle_) ::DeleteObject(handle_);
}

// If GetObjectA fails, the caller gets an all-zero LOGFONTA.
LOGFONTA TFont::GetObject() const {
  LOGFONTA lf{};
  ::GetObjectA(handle_, sizeof lf, &lf);
  return lf;
}

TPrintDialog::TData::~TData() = default;

// Print passes its local DC here before BeginPrinting and null after EndPrinting, so DC may be
// used only between those calls.
void TPrintout::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  DC = dc;
  PageSize = pageSize;
}

// Describes a one-page print-out. A selection of 0 to 0 means none, and Print then takes the full
// range from minPage to maxPage.
void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = 1;
  maxPage = 1;
  selFromPage = selToPage = 0;
}

void TPrintout::BeginDocument(int, int, unsigned) {}

namespace {

// Copies the bytes into a movable global block, the kind PRINTDLG expects for its handles. Returns
// null when the allocation fails; otherwise the caller must free the block.
HGLOBAL Block(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (void* data = block ? GlobalLock(block) : nullptr) {
    std::memcpy(data, bytes, size);
    GlobalUnlock(block);
  }
  return block;
}

// The settings as the dialog's blocks.
void ToDialog(const TPrintDialog::TData& data, PRINTDLGA& dialog) {
  if (data.HasDevMode) dialog.hDevMode = Block(&data.DevMode, sizeof data.DevMode);
  if (!data.DeviceName.empty()) {
    // The block is a DEVNAMES header followed by the strings, with offsets counted from the start
    // of the block. The header takes 8 bytes, so "WINSPOOL" starts at 8 and the device name at 8 +
    // 8 + 1 = 17.
    std::string names(sizeof(DEVNAMES), '\0');
    DEVNAMES header{};
    header.wDriverOffset = static_cast<WORD>(names.size());
    names += data.DriverName + '\0';
    header.wDeviceOffset = static_cast<WORD>(names.size());
    names += data.DeviceName + '\0';
    header.wOutputOffset = static_cast<WORD>(names.size());
    names += '\0';
    // The header can be filled in only now that the offsets are known.
    std::memcpy(names.data(), &header, sizeof header);
    dialog.hDevNames = Block(names.data(), names.size());
  }
}

// The dialog's choice into the settings; frees the blocks.
void FromDialog(PRINTDLGA& dialog, TPrintDialog::TData& data) {
  if (const auto* mode = dialog.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(dialog.hDevMode)) : nullptr) {
    data.DevMode = *mode;
    data.HasDevMode = true;
    GlobalUnlock(dialog.hDevMode);
  }
  if (const auto* names = dialog.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames)) : nullptr) {
    const char* base = reinterpret_cast<const char*>(names);
    // Only the device name is taken over; DriverName and OutputName keep their values.
    data.DeviceName = base + names->wDeviceOffset;
    GlobalUnlock(dialog.hDevNames);
  }
  // The dialog may have replaced the blocks it was given, so the handles now in the structure are
  // the ones to free.
  if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
  dialog.hDevMode = dialog.hDevNames = nullptr;
  // The settings take ownership of the DC, and SetDC deletes the one held before.
  if (dialog.hDC) data.SetDC(std::make_unique<TPrintDC>(dialog.hDC));
  dialog.hDC = nullptr;
}

// Used when the dialog returns false: the blocks go and the settings stay as they were.
void FreeBlocks(PRINTDLGA& dialog) {
  if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
}

}  // namespace

void TPrinter::Setup(TWindow* parent) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = parent ? parent->GetHandle() : nullptr;
  dialog.Flags = PD_PRINTSETUP | PD_RETURNDC;
  ToDialog(data_, dialog);
  if (PrintDlgA(&dialog)) FromDialog(dialog, data_);
  else FreeBlocks(dialog);
}

bool TPrinter::Print(TWindow* parent, TPrintout& printout, bool prompt) {
  error_ = peOk;
  int minPage = 1, maxPage = 1, fromPage = 0, toPage = 0;
  printout.GetDialogInfo(minPage, maxPage, fromPage, toPage);
  // A copy, so that a file chosen for this job does not change OutputName in the settings.
  std::string output = data_.OutputName;
  if (prompt) {
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = parent ? parent->GetHandle() : nullptr;
    dialog.Flags = PD_NOSELECTION | PD_USEDEVMODECOPIES;
    dialog.nMinPage = static_cast<WORD>(std::clamp(minPage, 0, 0xFFFF));
    dialog.nMaxPage = static_cast<WORD>(std::clamp(maxPage, minPage, 0xFFFF));
    dialog.nFromPage = dialog.nMinPage;
    dialog.nToPage = dialog.nMaxPage;
    dialog.nCopies = 1;
    ToDialog(data_, dialog);
    if (!PrintDlgA(&dialog)) {
      FreeBlocks(dialog);
      return false;
    }
    FromDialog(dialog, data_);
    // Without PD_PAGENUMS the selection from GetDialogInfo stays in force.
    if (dialog.Flags & PD_PAGENUMS) {
      fromPage = dialog.nFromPage;
      toPage = dialog.nToPage;
    }
    if (dialog.Flags & PD_PRINTTOFILE) {
      // This job goes to the file the user names, as PDF.
      char path[MAX_PATH] = "";
      OPENFILENAMEA save{};
      save.lStructSize = sizeof save;
      save.hwndOwner = dialog.hwndOwner;
      save.lpstrFilter = "PDF\0*.pdf\0\0";
      save.lpstrFile = path;
      save.nMaxFile = sizeof path;
      save.lpstrDefExt = "pdf";
      save.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
      // Cancelling here leaves error_ at peOk, but the settings already hold the choices made in
      // the print dialog.
      if (!GetSaveFileNameA(&save)) return false;
      output = path;
    }
  }
  const char* device = data_.DeviceName.empty() ? nullptr : data_.DeviceName.c_str();
  // The job gets a DC of its own, built from the settings and deleted on return; the one kept in
  // data_ is not used.
  TPrintDC dc(data_.DriverName.c_str(), device, output.c_str(), data_.GetDevMode());
  if (!dc.GetHDC()) {
    error_ = peNoPrinter;
    return false;
  }
  printout.SetPrintParams(&dc, TSize(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)));
  printout.BeginPrinting();
  // Cuts the selection to the print-out's limits, where 0 means no selection: limits 1 to 10 with
  // a selection of 3 to 20 print pages 3 to 10.
  int first = fromPage > 0 ? std::max(fromPage, minPage) : minPage;
  int last = toPage > 0 ? std::min(toPage, maxPage) : maxPage;
  bool ok = dc.StartDoc(printout.GetTitle(), output.empty() ? nullptr : output.c_str()) > 0;
  if (ok) {
    printout.BeginDocument(first, last, 0);
    // Ends early when HasPage says no. The base HasPage accepts only page 1, so a longer print-out
    // must override it as well as GetDialogInfo.
    for (int page = first; ok && page <= last && printout.HasPage(page); ++page) {
      ok = dc.StartPage() > 0;
      if (!ok) break;
      // Made afresh for each page because PrintPage gets it by reference and may change it.
      TRect rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      printout.PrintPage(page, rect, 0);
      ok = dc.EndPage() > 0;
    }
    // Runs after a failed page too, so that it pairs with BeginDocument.
    printout.EndDocument();
    if (ok) ok = dc.EndDoc() > 0;
    else dc.AbortDoc();
  }
  // Pairs with BeginPrinting, even when StartDoc failed.
  printout.EndPrinting();
  printout.SetPrintParams(nullptr, TSize());
  if (!ok) error_ = peOutput;
  return ok;
}
