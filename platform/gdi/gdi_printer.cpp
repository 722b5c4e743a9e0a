// Printer DCs over QPrinter: the system's printers (CUPS, through Qt) and
// the "PDF" printer. A printer DC answers GetDeviceCaps for its paper and
// orientation at once; it outputs only between StartDocA and EndDoc. A PDF
// goes to a temporary file beside its name and is renamed into place at
// EndDoc, so an aborted or failed job leaves no file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cmath>
#include <cstring>

#include "platform/gdi/ext_internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/kernel/error.h"
#include "platform/kernel/file.h"
#include "platform/kernel/profile.h"

namespace gdi_internal {

// Prints through QPrinter behind an ordinary DC handle. CreateDCA works out the paper and the
// DeviceCaps and hangs a job on the DC's extended state, still without a painter. StartDocA
// creates the QPrinter, starts the job's painter and lends both to the DC; EndDoc, AbortDoc and
// ReleasePrinter take the pointers back through EndJob. File output runs through outputHooks:
// begin hands out a token and a temporary path, and either commit or abandon uses the token up.
// Hooks, PDF strips and PDF resolution are shared by all printer DCs.
class PrinterJob {
 public:
  std::string device;
  bool pdfDevice = false;
  QSizeF paperMm;  // oriented
  // Declared before the painter: members are destroyed in reverse order, so the painter goes
  // before the device it paints on.
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  bool inDocument = false;
  bool failed = false;
  int pages = 0;
  std::string temporary;  // native path of the PDF being written
  std::string target;     // native path it becomes
  void* output = nullptr; // the output hooks' token
};

}  // namespace gdi_internal

using namespace gdi_internal;
using gdi_printing::OutputFileHooks;

namespace {

int pdfStrips[4] = {0, 0, 0, 0};
int pdfResolution = 600;
std::string lastOutput;

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The listed sizes are upright and the orientation is applied last. A null mode returns the
// fallback untouched; an unlisted paper code keeps the fallback's size but still takes the mode's
// orientation.
QSizeF PaperOf(const DEVMODEA* mode, QSizeF fallback) {
  QSizeF size = fallback;
  if (mode) {
    switch (mode->dmPaperSize) {
      case DMPAPER_LETTER: size = {215.9, 279.4}; break;
      case DMPAPER_LEGAL: size = {215.9, 355.6}; break;
      case DMPAPER_A3: size = {297, 420}; break;
      case DMPAPER_A4: size = {210, 297}; break;
      case DMPAPER_A5: size = {148, 210}; break;
      case DMPAPER_USER: {
        // Lengths in 0.1 mm; read unsigned so that papers up to 6.5 m fit.
        double w = static_cast<uint16_t>(mode->dmPaperWidth) / 10.0;
        double h = static_cast<uint16_t>(mode->dmPaperLength) / 10.0;
        if (w > 0 && h > 0) size = {w, h};
        break;
      }
    }
    bool landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
    // Swaps the sides when shape and request disagree: A4 at 210 x 297 with landscape becomes 297
    // x 210, while a custom 300 x 200 stays as it is.
    if (landscape != (size.width() > size.height())) size.transpose();
  }
  return size;
}

int Pixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

DeviceCaps CapsFor(QSizeF paperMm, int dpiX, int dpiY, const int strips[4]) {
  DeviceCaps c;
  c.technology = DT_RASPRINTER;
  c.dpiX = dpiX, c.dpiY = dpiY;
  c.physicalWidth = Pixels(paperMm.width(), dpiX);
  c.physicalHeight = Pixels(paperMm.height(), dpiY);
  c.offsetX = strips[0], c.offsetY = strips[1];
  c.horzRes = std::max(1, c.physicalWidth - strips[0] - strips[2]);
  c.vertRes = std::max(1, c.physicalHeight - strips[1] - strips[3]);
  // Whole millimetres of the printable area, never more than it is.
  c.horzSize = static_cast<int>(c.horzRes * 25.4 / dpiX + 1e-6);
  // The small addend keeps a length that is a whole number of millimetres from being cut to one
  // less by floating-point error.
  c.vertSize = static_cast<int>(c.vertRes * 25.4 / dpiY + 1e-6);
  c.bitsPixel = 24;
  return c;
}

// Null for a handle that is no DC or has no printer job. The out parameter is set before that
// test, so it may hold a DC even then.
PrinterJob* JobOf(HDC handle, DeviceContext** out = nullptr) {
  DeviceContext* dc = FindDC(handle);
  if (out) *out = dc;
  return dc && dc->ext ? dc->ext->printer.get() : nullptr;
}

std::string DocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QString::fromUtf8(getenv("HOME") ? getenv("HOME") : "/tmp");
  return folder.toStdString();
}

// "<job>-N.pdf" with the first N not yet taken.
std::string NumberedFile(const std::string& folder, const std::string& job) {
  std::string base;
  // Separators and control characters become underscores, so the job name stays a single path
  // component: a/b gives a_b. The unsigned cast keeps bytes above 127 from comparing as negative
  // and being replaced.
  for (char c : job) base += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  if (base.empty()) base = "Dokument";
  for (int n = 1;; ++n) {
    std::string path = folder + "/" + NativeFileName((base + "-" + std::to_string(n) + ".pdf").c_str());
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return path;
  }
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// The default output: mkstemp beside the target, fsync, rename, fsync the folder.
struct DefaultOutput {
  std::string temporary, target;
};

// The temporary file lies in the target's folder because rename cannot cross file systems. For
// /x/a.pdf the pattern is /x/.a.pdf.XXXXXX; without a slash, rfind gives npos and adding 1 wraps
// to 0, which takes the whole name.
void* DefaultBegin(const std::string& target, std::string* temporary) {
  std::string pattern = FolderOf(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back(0);
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return nullptr;
  ::close(fd);
  *temporary = temp.data();
  return new DefaultOutput{temp.data(), target};
}

bool DefaultCommit(void* token) {
  auto* out = static_cast<DefaultOutput*>(token);
  // The data is synced before the rename, so that the final name does not appear before its
  // contents are on disk.
  bool ok = SyncPath(out->temporary, O_RDONLY) && ::rename(out->temporary.c_str(), out->target.c_str()) == 0;
  // Syncing the folder makes the rename itself durable; the result is ignored because the file is
  // already in place.
  if (ok) SyncPath(FolderOf(out->target), O_RDONLY | O_DIRECTORY);
  else ::unlink(out->temporary.c_str());
  delete out;
  return ok;
}

void DefaultAbandon(void* token) {
  auto* out = static_cast<DefaultOutput*>(token);
  ::unlink(out->temporary.c_str());
  delete out;
}

const OutputFileHooks defaultHooks = {DefaultBegin, DefaultCommit, DefaultAbandon};
const OutputFileHooks* outputHooks = &defaultHooks;

void Abandon(PrinterJob* job) {
  if (job->output) outputHooks->abandon(job->output);
  job->output = nullptr;
}

// Must run before the QPrinter is destroyed, because the DC holds borrowed pointers to it and to
// the painter. EndDoc has already ended the painter when it gets here, hence the isActive test.
void EndJob(DeviceContext* dc, PrinterJob* job) {
  if (job->painter.isActive()) job->painter.end();
  job->inDocument = false;
  dc->painter = nullptr;
  dc->device = nullptr;
}

}  // namespace

namespace gdi_printing {

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  names.push_back("PDF");
  return names;
}

std::string DefaultPrinterName() {
  QString name = QPrinterInfo::defaultPrinterName();
  return name.isEmpty() ? "PDF" : name.toStdString();
}

void SetPdfPrinterStrips(int left, int top, int right, int bottom) {
  pdfStrips[0] = left, pdfStrips[1] = top, pdfStrips[2] = right, pdfStrips[3] = bottom;
}

void SetPdfPrinterResolution(int dpi) { pdfResolution = dpi > 0 ? dpi : 600; }

std::string LastJobOutput() { return lastOutput; }

// Null restores the default hooks. Change them between documents: a token is handed to whichever
// hooks are current when the job ends, not to those that issued it.
void SetOutputFileHooks(const OutputFileHooks* hooks) { outputHooks = hooks ? hooks : &defaultHooks; }

}  // namespace gdi_printing

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* mode) {
  if (driver && *driver && strcasecmp(driver, "WINSPOOL") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto job = std::make_unique<PrinterJob>();
  job->device = device && *device ? device : gdi_printing::DefaultPrinterName();
  DeviceCaps caps;
  if (SameName(job->device, "PDF")) {
    job->pdfDevice = true;
    job->paperMm = PaperOf(mode, {210, 297});
    caps = CapsFor(job->paperMm, pdfResolution, pdfResolution, pdfStrips);
  } else {
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(job->device));
    if (info.isNull()) {
      SetLastError(1801);  // ERROR_INVALID_PRINTER_NAME
      return nullptr;
    }
    QPrinter probe(info, QPrinter::HighResolution);
    QPageSize defaultSize = info.defaultPageSize().isValid() ? info.defaultPageSize() : QPageSize(QPageSize::A4);
    job->paperMm = PaperOf(mode, defaultSize.size(QPageSize::Millimeter));
    probe.setPageSize(QPageSize(job->paperMm, QPageSize::Millimeter));
    int dpi = probe.resolution() > 0 ? probe.resolution() : 300;
    QMarginsF margins = probe.pageLayout().minimumMargins();  // points
    // Points to pixels: 18 points at 600 dpi are 18 / 72 * 600 = 150.
    int strips[4] = {static_cast<int>(std::lround(margins.left() / 72 * dpi)),
                     static_cast<int>(std::lround(margins.top() / 72 * dpi)),
                     static_cast<int>(std::lround(margins.right() / 72 * dpi)),
                     static_cast<int>(std::lround(margins.bottom() / 72 * dpi))};
    caps = CapsFor(job->paperMm, dpi, dpi, strips);
  }
  HDC dc = gdi_bridge::CreatePainterDC(nullptr, nullptr);
  ExtendedState* ext = Extend(FindDC(dc));
  ext->hasCaps = true;
  ext->caps = caps;
  ext->printer = std::move(job);
  return dc;
}

int StartDocA(HDC handle, const DOCINFOA* info) {
  DeviceContext* dc = nullptr;
  PrinterJob* job = JobOf(handle, &dc);
  if (!job || job->inDocument) return -1;
  std::string name = info && info->lpszDocName ? info->lpszDocName : "";
  char file[1024] = "";
  GetProfileStringA("PRINT", "FILE", "", file, sizeof file);
  std::string target;
  // An explicit output name wins over the profile's PRINT/FILE entry, and that over a numbered PDF
  // in the documents folder. If none applies, target stays empty and the job goes to the print
  // queue; with a target, a system printer's job is also written as PDF.
  if (info && info->lpszOutput && *info->lpszOutput) target = NativeFileName(info->lpszOutput);
  else if (*file) target = NativeFileName(file);
  else if (job->pdfDevice) {
    std::string folder = DocumentsFolder();
    ::mkdir(folder.c_str(), 0755);
    target = NumberedFile(folder, name);
  }
  job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& p = *job->printer;
  const DeviceCaps& caps = dc->ext->caps;
  job->failed = false;
  job->pages = 0;
  if (!target.empty()) {
    job->output = outputHooks->begin(target, &job->temporary);
    if (!job->output) {
      job->printer.reset();
      return -1;
    }
    job->target = target;
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(job->temporary));
  } else {
    p.setPrinterName(QString::fromStdString(job->device));
    job->temporary.clear();
    job->target.clear();
    job->output = nullptr;
  }
  p.setResolution(caps.dpiX);
  p.setFullPage(true);
  p.setDocName(QString::fromLatin1(name.c_str()));
  // paperMm already has its sides swapped for landscape, so Portrait keeps Qt from turning the
  // page again. Zero margins leave the offset to painterBase below.
  p.setPageLayout(QPageLayout(QPageSize(job->paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                              QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  if (!job->painter.begin(&p)) {
    Abandon(job);
    job->printer.reset();
    return -1;
  }
  job->inDocument = true;
  dc->painter = &job->painter;
  dc->device = &p;
  // Device coordinates start at the printable area.
  dc->ext->painterBase = QTransform::fromTranslate(caps.offsetX, caps.offsetY);
  job->painter.setWorldTransform(dc->ext->painterBase);
  // A new painter has Qt's defaults; this gives it the pen, brush and font selected before
  // StartDocA.
  ApplyToPainter(*dc);
  return 1;
}

int StartPage(HDC handle) {
  PrinterJob* job = JobOf(handle);
  if (!job || !job->inDocument) return -1;
  // painter.begin already opened the first page, so three StartPage calls make two newPage calls.
  if (job->pages > 0 && !job->printer->newPage()) job->failed = true;
  ++job->pages;
  return job->failed ? -1 : 1;
}

// Just reports the state: the page break comes with the next StartPage, so no blank page follows
// the last one.
int EndPage(HDC handle) {
  PrinterJob* job = JobOf(handle);
  if (!job || !job->inDocument) return -1;
  return job->failed ? -1 : 1;
}

int EndDoc(HDC handle) {
  DeviceContext* dc = nullptr;
  PrinterJob* job = JobOf(handle, &dc);
  if (!job || !job->inDocument) return -1;
  // end stands first so that it runs even for a failed job, and so that the PDF is complete before
  // commit syncs and renames it.
  bool ok = job->painter.end() && !job->failed;
  EndJob(dc, job);
  if (job->output) {
    if (ok) {
      ok = outputHooks->commit(job->output);
      // commit has used up the token whether or not it succeeded, so it must not be abandoned
      // afterwards.
      job->output = nullptr;
    } else {
      Abandon(job);
    }
    if (ok) lastOutput = job->target;
  } else if (ok) {
    lastOutput = job->device;
  }
  job->printer.reset();
  return ok ? 1 : -1;
}

int AbortDoc(HDC handle) {
  DeviceContext* dc = nullptr;
  PrinterJob* job = JobOf(handle, &dc);
  if (!job || !job->inDocument) return -1;
  job->printer->abort();
  EndJob(dc, job);
  Abandon(job);
  job->printer.reset();
  return 1;
}

namespace gdi_internal {

void ReleasePrinter(DeviceContext* dc) {
  PrinterJob* job = dc->ext ? dc->ext->printer.get() : nullptr;
  if (job && job->inDocument) {
    job->printer->abort();
    EndJob(dc, job);
    Abandon(job);
  }
}

}  // namespace gdi_internal
