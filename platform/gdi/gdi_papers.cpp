// The papers a printer offers, for the printer set-up dialog: Qt's page
// sizes of a system printer, the common sizes for "PDF".
#include <QPageSize>
#include <QPrinterInfo>

#include "platform/gdi/gdi.h"

namespace gdi_printing {
namespace {

// Lists the paper sizes for a printer name by asking Qt for the printer and converting each size
// with InfoOf into a name, a code and measures in tenths of a millimetre. PaperCode knows five
// sizes, and the rest get DMPAPER_USER.
short PaperCode(QPageSize::PageSizeId id) {
  switch (id) {
    case QPageSize::A3: return DMPAPER_A3;
    case QPageSize::A4: return DMPAPER_A4;
    case QPageSize::A5: return DMPAPER_A5;
    case QPageSize::Letter: return DMPAPER_LETTER;
    case QPageSize::Legal: return DMPAPER_LEGAL;
    default: return DMPAPER_USER;
  }
}

PaperInfo InfoOf(const QPageSize& size) {
  QSizeF mm = size.size(QPageSize::Millimeter);
  PaperInfo info;
  info.name = size.name().toStdString();
  info.code = PaperCode(size.id());
  // Adding 0.5 makes the cast round instead of truncate: 215.9 mm becomes 2159 even if the product
  // falls just below it.
  info.widthTenthMm = static_cast<int>(mm.width() * 10 + 0.5);
  info.lengthTenthMm = static_cast<int>(mm.height() * 10 + 0.5);
  return info;
}

}  // namespace

std::vector<PaperInfo> PrinterPapers(const std::string& printer) {
  std::vector<PaperInfo> papers;
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
  if (!info.isNull()) {
    for (const QPageSize& size : info.supportedPageSizes()) papers.push_back(InfoOf(size));
    // A known printer that reports no sizes gets the common list too.
    if (!papers.empty()) return papers;
  }
  for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
    papers.push_back(InfoOf(QPageSize(id)));
  return papers;
}

}  // namespace gdi_printing
