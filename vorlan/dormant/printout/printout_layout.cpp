// Word wrap of a print-out's text into lines no wider than a width, in the
// font selected into a DC. Only blanks are break points.
#include <algorithm>
#include <cstring>
#include <memory>

#include "vorlan/dormant/printout/base_printout.h"

namespace {

// The layout's input and output lines: made on the first call, emptied by
// every call, freed when the library unloads.
std::unique_ptr<std::vector<std::string>> g_inputLines;
std::unique_ptr<std::vector<std::string>> g_outputLines;

}  // namespace

void TBasePrintOut::ReleaseLayoutLists() {
  g_inputLines.reset();
  g_outputLines.reset();
}

bool TBasePrintOut::LayoutListsExist() { return g_inputLines || g_outputLines; }

void TBasePrintOut::TrimRight(std::string& text) {
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
}

int TBasePrintOut::MeasureText(TDC& dc, const char* text, int length) const {
  HDC handle = dc.GetHDC();
  if (BlankTabs) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(handle, text, length, &size);
    return size.cx;
  }
  // Tabbed extent: each tab moves to the next tab stop to the right of the
  // pen; past the last stop, to the next multiple of eight average
  // character widths.
  TEXTMETRICA metrics{};
  GetTextMetricsA(handle, &metrics);
  const int defaultTab = 8 * std::max<int>(1, metrics.tmAveCharWidth);
  int x = 0, start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\t') continue;
    if (i > start) {
      SIZE size{0, 0};
      GetTextExtentPoint32A(handle, text + start, i - start, &size);
      x += size.cx;
    }
    if (i < length) {
      int next = -1;
      for (int k = 0; k < TabStopCount && k < 3; ++k)
        if (TabStops[k] > x) {
          next = TabStops[k];
          break;
        }
      x = next >= 0 ? next : (x / defaultTab + 1) * defaultTab;
    }
    start = i + 1;
  }
  return x & 0xFFFF;
}

int TBasePrintOut::FindLineBreak(TDC& dc, const std::string& text, unsigned width, int& lastBlank,
                                 int& length) {
  length = static_cast<int>(text.size());
  return FindBreak(dc, text.data(), length, width, lastBlank);
}

int TBasePrintOut::FindBreak(TDC& dc, const char* text, int length, unsigned width,
                             int& lastBlank) const {
  lastBlank = -1;
  // The break is the first position whose prefix up to and including it is
  // wider than width. Prefix widths grow with the prefix, so the position
  // is found by doubling and halving instead of measuring every prefix.
  auto overflows = [&](int i) { return static_cast<unsigned>(MeasureText(dc, text, i + 1)) > width; };
  int found = -1;
  int fits = -1;  // the longest prefix end known to fit
  int step = 16;
  while (found < 0) {
    const int probe = std::min(length - 1, fits + step);
    if (probe <= fits) break;
    if (overflows(probe)) {
      int lo = fits + 1, hi = probe;  // the first overflow is in [lo, hi]
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (overflows(mid)) hi = mid;
        else lo = mid + 1;
      }
      found = lo;
    } else {
      fits = probe;
      step = std::min(step * 2, 1 << 20);
    }
  }
  for (int i = (found < 0 ? length : found + 1) - 1; i >= 0; --i)
    if (text[i] == ' ') {
      lastBlank = i;
      break;
    }
  return found;
}

void TBasePrintOut::WrapLine(std::vector<std::string>& list, TDC& dc, const char* line,
                             unsigned width) {
  if (!line) return;
  const char* rest = line;
  int length = static_cast<int>(std::strlen(line));
  auto trimmed = [](const char* text, int n) {
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, static_cast<size_t>(n));
  };
  for (;;) {
    while (length > 0 && *rest == ' ') ++rest, --length;
    int lastBlank;
    const int r = FindBreak(dc, rest, length, width, lastBlank);
    if (r != -1 && lastBlank != -1) {
      const int b = (r == lastBlank && r != 0) ? r - 1 : lastBlank;
      list.push_back(trimmed(rest, b + 1));
      rest += b + 1, length -= b + 1;
      continue;
    }
    if (length == 0) list.emplace_back(" ");
    else if (r == -1) list.push_back(trimmed(rest, length));
    else list.emplace_back(rest, static_cast<size_t>(length));
    return;
  }
}

const std::vector<std::string>& TBasePrintOut::LayoutText(TDC& dc, const std::string& text,
                                                          unsigned width) {
  if (!g_inputLines) g_inputLines = std::make_unique<std::vector<std::string>>();
  if (!g_outputLines) g_outputLines = std::make_unique<std::vector<std::string>>();
  g_inputLines->clear();
  g_outputLines->clear();
  if (text.empty()) return *g_outputLines;
  std::string current;
  for (char c : text) {
    if (c == '\n') {
      g_inputLines->push_back(std::move(current));
      current.clear();
    } else if (c == '\r') {
      // Dropped: before a line feed, and alone (the line goes on).
    } else {
      current.push_back(c == '\t' && BlankTabs ? ' ' : c);
    }
  }
  if (!current.empty()) g_inputLines->push_back(std::move(current));
  for (const std::string& line : *g_inputLines) WrapLine(*g_outputLines, dc, line.c_str(), width);
  return *g_outputLines;
}
