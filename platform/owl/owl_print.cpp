// The OWL-style printing classes over the drawing layer's printer DCs.
#include "platform/owl/owl_print.h"

#include <algorithm>
#include <cstring>

TDC::~TDC() {
  if (autoDelete_ && handle_) ::DeleteDC(handle_);
}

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

LOGFONTA TFont::GetObject() const {
  LOGFONTA lf{};
  ::GetObjectA(handle_, sizeof lf, &lf);
  return lf;
}

TPrintDialog::TData::~TData() = default;

void TPrintout::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  DC = dc;
  PageSize = pageSize;
}

void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = 1;
  maxPage = 1;
  selFromPage = selToPage = 0;
}

void TPrintout::BeginDocument(int, int, unsigned) {}

bool TPrinter::Print(TWindow*, TPrintout& printout, bool) {
  error_ = peOk;
  int minPage = 1, maxPage = 1, fromPage = 0, toPage = 0;
  printout.GetDialogInfo(minPage, maxPage, fromPage, toPage);
  const char* device = data_.DeviceName.empty() ? nullptr : data_.DeviceName.c_str();
  TPrintDC dc(data_.DriverName.c_str(), device, data_.OutputName.c_str(), data_.GetDevMode());
  if (!dc.GetHDC()) {
    error_ = peNoPrinter;
    return false;
  }
  printout.SetPrintParams(&dc, TSize(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)));
  printout.BeginPrinting();
  int first = fromPage > 0 ? std::max(fromPage, minPage) : minPage;
  int last = toPage > 0 ? std::min(toPage, maxPage) : maxPage;
  const char* output = data_.OutputName.empty() ? nullptr : data_.OutputName.c_str();
  bool ok = dc.StartDoc(printout.GetTitle(), output) > 0;
  if (ok) {
    printout.BeginDocument(first, last, 0);
    for (int page = first; ok && page <= last && printout.HasPage(page); ++page) {
      ok = dc.StartPage() > 0;
      if (!ok) break;
      TRect rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      printout.PrintPage(page, rect, 0);
      ok = dc.EndPage() > 0;
    }
    printout.EndDocument();
    if (ok) ok = dc.EndDoc() > 0;
    else dc.AbortDoc();
  }
  printout.EndPrinting();
  printout.SetPrintParams(nullptr, TSize());
  if (!ok) error_ = peOutput;
  return ok;
}

void TPrinter::Setup(TWindow*) {}
