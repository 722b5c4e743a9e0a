// Word wrap of a 100 KB text in Liberation Sans 10 pt into an 80-mm column:
// WrapText on the PDF printer's DC in 0.1-mm units against QTextLayout
// breaking the same paragraphs at the same width in device pixels.
//   lines: the lines laid out (both should be close).
// The last line gives WrapText's time over QTextLayout's (below 1: faster).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextLayout>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string>

#include "vorlan/dormant/draw/draw_text.h"
#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/print/print_units.h"

namespace {

void StartQt() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "wrap_text_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// About 100 KB of words (Windows-1252), paragraphs of about 600 bytes.
const std::string& Text() {
  static const std::string text = [] {
    const char* words[] = {"Lohnsteuer", "Jahresbetrag", "die", "der", "und", "Freibetrag", "f\xFCr", "Kinder",
                           "Solidarit\xE4tszuschlag", "Bemessungsgrundlage", "im", "Monat", "Steuerklasse",
                           "Vorsorgepauschale", "gro\xDF", "wird", "nach", "Tabelle", "berechnet", "ist", "ein",
                           "Arbeitnehmer", "Kirchensteuer", "zu", "von"};
    std::string out;
    uint32_t seed = 12345;
    size_t paragraph = 0;
    while (out.size() < 100 * 1024) {
      seed = seed * 1103515245u + 12345u;
      out += words[(seed >> 16) % std::size(words)];
      if (out.size() - paragraph > 600) {
        out += '\n';
        paragraph = out.size();
      } else {
        out += ' ';
      }
    }
    return out;
  }();
  return text;
}

struct Setup {
  Setup() {
    StartQt();
    dc = new TDC(CreateDCA(nullptr, "PDF", nullptr, nullptr), true);
    SetTenthMmMapping(*dc, 0, 0);
    TChooseFontDialog::TData fd;
    std::strcpy(fd.LogFont.lfFaceName, "Liberation Sans");
    fd.LogFont.lfWeight = FW_NORMAL;
    fd.PointSize = 100;
    style = new draw::DrawStyle(fd);
    style->textOffsetX = style->textOffsetY = 0;
    style->box = {0, 0, 800, 1e9f};  // 80 mm
    dpi = dc->GetDeviceCaps(LOGPIXELSX);
  }
  TDC* dc;
  draw::DrawStyle* style;
  int dpi;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

int WrapOnce() {
  Setup& s = Shared();
  return draw::CountWrappedLines(s.dc, Text().c_str(), *s.style);
}

int LayoutOnce(const QStringList& paragraphs, const QFont& font, double width) {
  int lines = 0;
  for (const QString& p : paragraphs) {
    QTextLayout layout(p, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      ++lines;
    }
    layout.endLayout();
  }
  return lines;
}

struct Peer {
  Peer() {
    Setup& s = Shared();
    paragraphs = QString::fromLatin1(Text().c_str()).split('\n');
    font = QFont("Liberation Sans");
    // 10 pt of 1/72.27 inch as the style's font: 35 units of 0.1 mm.
    font.setPixelSize(static_cast<int>(35 * s.dpi / 254.0 + 0.5));
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    width = 80.0 / 25.4 * s.dpi;
  }
  QStringList paragraphs;
  QFont font;
  double width;
};

Peer& SharedPeer() {
  static Peer peer;
  return peer;
}

void BM_WrapText(benchmark::State& state) {
  int lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = WrapOnce());
  state.counters["lines"] = lines;
}
BENCHMARK(BM_WrapText)->Unit(benchmark::kMillisecond);

void BM_QTextLayout(benchmark::State& state) {
  Peer& p = SharedPeer();
  int lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = LayoutOnce(p.paragraphs, p.font, p.width));
  state.counters["lines"] = lines;
}
BENCHMARK(BM_QTextLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return peer_ratio::Main(argc, argv, "BM_WrapText", "BM_QTextLayout", false, "within 2x");
}
