// The print-out's text layout against QTextLayout: 100 KB of text in
// Liberation Sans 10 pt broken into lines of an 80-mm column. The
// print-out measures on the PDF printer's DC mapped to points; QTextLayout
// breaks the same paragraphs with the same font at the same width in the
// printer's pixels (600 dpi).
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "vorlan/dormant/printout/base_printout.h"

namespace {

void StartQt() {
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "print_layout_bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// About 100 KB of words of 1 to 12 letters in paragraphs of ~1,500 bytes.
const std::string& Text() {
  static const std::string text = [] {
    std::mt19937 random(2007);
    std::string t;
    size_t paragraph = 0;
    while (t.size() < 100 * 1024) {
      const int letters = 1 + static_cast<int>(random() % 12);
      for (int i = 0; i < letters; ++i) t.push_back(static_cast<char>('a' + random() % 26));
      paragraph += letters + 1;
      if (paragraph > 1500) {
        t.push_back('\n');
        paragraph = 0;
      } else {
        t.push_back(' ');
      }
    }
    return t;
  }();
  return text;
}

constexpr double kColumnMm = 80;

void BM_LayoutText(benchmark::State& state) {
  StartQt();
  TPrintDC dc(nullptr, "PDF", nullptr, nullptr);
  TBasePrintOut out("bench");
  out.SetPrintParams(&dc, TSize());
  out.InitPageMapping(0, 0);
  LOGFONTA logFont{};
  logFont.lfHeight = -10;  // an em of 10 points on the mapped DC
  std::snprintf(logFont.lfFaceName, sizeof logFont.lfFaceName, "%s", "Liberation Sans");
  TFont font(&logFont);
  SelectObject(dc, font.GetHandle());
  const unsigned width = static_cast<unsigned>(printout_units::MmToPoints(kColumnMm) + 0.5);
  size_t lines = 0;
  for (auto _ : state) {
    const std::vector<std::string>& result = out.LayoutText(dc, Text(), width);
    lines = result.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_LayoutText)->Unit(benchmark::kMillisecond);

void BM_QTextLayout(benchmark::State& state) {
  StartQt();
  QFont font("Liberation Sans");
  font.setPixelSize(static_cast<int>(10 * 600 / 72.27 + 0.5));
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  const double width = kColumnMm / 25.4 * 600;
  std::vector<QString> paragraphs;
  for (const QString& p : QString::fromLatin1(Text().c_str()).split('\n')) paragraphs.push_back(p);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (const QString& p : paragraphs) {
      QTextLayout layout(p, font);
      layout.setTextOption(option);
      layout.setCacheEnabled(false);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
      }
      layout.endLayout();
    }
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_QTextLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
