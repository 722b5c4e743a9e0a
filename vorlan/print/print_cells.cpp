// Cell texts (with the sum and subtotal rows and the host's per-cell
// styles), the word wrap of cell texts and the column widths and column
// pages of the table print-out.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <array>
#include <map>

#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/print/print_out.h"

namespace {

// Produces the text and style of each cell, wraps texts to a width and settles the column widths
// and column pages. ComputeColumnWidths drives the measuring: for automatic columns it fetches
// CellText and CellStyle, wraps with the plain or bold advance table and keeps the widest line,
// then divides the columns among pages of BodyWidth. CellText takes sums from ColumnTotal, which
// keeps running totals and is cheapest when rows are asked for in ascending order. The wrap
// functions return one shared list that the next call overwrites, and the grouping switches here
// apply to every print-out.
bool groupThousands = false;
// Has an effect just when groupThousands is on; it then leaves fields without decimals ungrouped.
bool groupOnlyWithDecimals = false;

long double ReadNumber(const std::string& text) {
  long double value = 0;
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. It
  // ignores the locale, and text it cannot read counts as 0.
  if (*begin == '+') ++begin;
  auto result = std::from_chars(begin, text.c_str() + text.size(), value);
  return result.ec == std::errc() ? value : 0;
}

std::string Grouped(const std::string& text) {
  char* buffer = new char[text.size() + 1];
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  GroupThousands(buffer);
  std::string out = buffer;
  delete[] buffer;
  return out;
}

std::string MaybeGrouped(const TDBFieldInfo* field, const std::string& text) {
  if (text.empty() || field->type.dataType != kDataTypeNumber || !groupThousands) return text;
  if (groupOnlyWithDecimals && field->type.decimals <= 0) return text;
  return Grouped(text);
}

// Advance tables of the DC's current font, keyed by DC, font and scale.
struct AdvanceKey {
  HDC dc;
  HGDIOBJ font;
  // The extents belong to the key because advances come back in logical units: the same font gives
  // other numbers under another scale.
  LONG windowX, viewportX;
  bool operator<(const AdvanceKey& o) const {
    return std::tie(dc, font, windowX, viewportX) < std::tie(o.dc, o.font, o.windowX, o.viewportX);
  }
};

const float* Advances(HDC dc) {
  static std::map<AdvanceKey, std::array<float, 256>> cache;
  SIZE window{1, 1}, viewport{1, 1};
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  AdvanceKey key{dc, GetCurrentObject(dc, OBJ_FONT), window.cx, viewport.cx};
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Keeps the cache from growing without end. A pointer returned earlier is invalid after this,
    // so callers should not hold on to one across calls.
    if (cache.size() > 256) cache.clear();  // DCs and fonts come and go
    std::array<float, 256> table{};
    GetCharWidthFloatA(dc, 0, 255, table.data());
    it = cache.emplace(key, table).first;
  }
  return it->second.data();
}

// Breaks one piece without line ends into lines no wider than limit where blanks allow it; a
// negative limit turns wrapping off. When widths is given it receives one rounded width for each
// line added.
void WrapLine(const float* advance, const std::string& piece, int limit, TUSStrings& lines, std::vector<int>* widths) {
  auto add = [&](const std::string& line) {
    lines.Add(line);
    if (!widths) return;
    double w = 0;
    // The cast keeps characters above 127 from becoming negative indexes.
    for (char c : line) w += advance[static_cast<unsigned char>(c)];
    widths->push_back(RoundToInt(static_cast<float>(w)));
  };
  std::string rest = piece;
  while (true) {
    // Blanks at the start of each line are dropped. A piece of nothing but blanks becomes empty
    // here and goes out below as a single blank, so it still takes up a line.
    size_t start = rest.find_first_not_of(' ');
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    // Width of the first i characters, one pass over the prefix widths.
    long breakPosition = -1, breakBlank = -1;
    double width = 0;
    // At step i the width is that of the first i characters, and running up to size itself tests
    // the whole rest too. With 10 per character and limit 50, "abcd efgh" breaks at i = 6, and the
    // last blank before it, at 4, yields "abcd" and then "efgh".
    for (size_t i = 0; i <= rest.size(); ++i) {
      if (i < rest.size() && rest[i] == ' ') breakBlank = static_cast<long>(i);
      if (limit >= 0 && RoundToInt(static_cast<float>(width)) > limit) {
        breakPosition = static_cast<long>(i);
        break;
      }
      if (i < rest.size()) width += advance[static_cast<unsigned char>(rest[i])];
    }
    if (breakPosition >= 0) {
      // The last blank at or before the break position.
      breakBlank = -1;
      for (long i = std::min<long>(breakPosition, static_cast<long>(rest.size()) - 1); i >= 0; --i)
        if (rest[i] == ' ') {
          breakBlank = i;
          break;
        }
    }
    if (breakPosition < 0 || breakBlank < 0) {
      if (rest.empty()) {
        add(" ");
      } else if (breakPosition < 0) {
        size_t end = rest.find_last_not_of(' ');
        add(end == std::string::npos ? std::string(" ") : rest.substr(0, end + 1));
      } else {
        add(rest);
      }
      return;
    }
    long b = breakBlank;
    if (breakBlank == breakPosition && breakPosition != 0) {
      // The characters before the break position already overflow: break
      // at an earlier blank when there is one; a single word stays whole.
      long earlier = -1;
      for (long i = breakPosition - 1; i >= 0; --i)
        if (rest[i] == ' ') {
          earlier = i;
          break;
        }
      // With 10 per character and limit 60, "ab cdef gh" overflows at its blank 7 and is cut at
      // blank 2. "abcdefg hi" has no earlier blank, so the word goes out whole and "hi" follows.
      b = earlier >= 0 ? earlier : breakBlank - 1;
    }
    std::string line = rest.substr(0, static_cast<size_t>(b) + 1);
    size_t end = line.find_last_not_of(' ');
    add(end == std::string::npos ? std::string(" ") : line.substr(0, end + 1));
    // The rest began with a non-blank, so b is at least 0 and each round consumes a character;
    // that is what ends the loop.
    rest = rest.substr(static_cast<size_t>(b) + 1);
  }
}

}  // namespace

int TDBQelvarPrintOut::PollAbort(int row) {
  // The queue is looked at every 32 rows: a full look per row costs more
  // than the rows themselves.
  if (!pollAbort_ || row % 32 != 0) return 0;
  int aborted = 0;
  PeekAbortKey(&aborted);
  return aborted;
}

// Set these before the widths are measured: grouped numbers are wider, and ComputeColumnWidths
// does its work once.
void SetNumericTPoints(bool group, bool onlyWithDecimals) {
  groupThousands = group;
  groupOnlyWithDecimals = onlyWithDecimals;
}

const TUSStrings& WrapText(HDC dc, const std::string& text, int width) {
  return WrapTextWithAdvances(Advances(dc), text, width, nullptr);
}

const TUSStrings& WrapTextWithAdvances(const float* advance, const std::string& text, int width,
                                       std::vector<int>* widths) {
  // Shared by all callers, so the lines must be read or copied before the next wrap.
  static TUSStrings lines;
  lines.Clear();
  if (widths) widths->clear();
  // Empty text yields no line at all, unlike text made of blanks.
  if (text.empty()) return lines;
  if (text.find_first_of("\r\n") == std::string::npos) {
    WrapLine(advance, text, width, lines, widths);
    return lines;
  }
  std::vector<std::string> pieces;
  std::string current;
  for (char c : text) {
    // Carriage returns are dropped and line feeds end a piece: "a\r\n\r\nb" gives three lines, the
    // middle one a single blank.
    if (c == '\r') continue;
    if (c == '\n') {
      pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // A line feed at the very end adds no further line.
  if (!current.empty()) pieces.push_back(current);
  for (const std::string& piece : pieces) WrapLine(advance, piece, width, lines, widths);
  return lines;
}

int CountAutoColumns(const TPrintData& layout, int from, int to) {
  int n = 0;
  for (int c = std::max(0, from); c < to && c < static_cast<int>(layout.Items.size()); ++c)
    n += layout.Items[c]->AutoWidth != 0;
  return n;
}

const TDBFieldInfo* TDBQelvarPrintOut::FieldOf(int column) const {
  // The list of resolved fields is used when it covers the column; otherwise the field is looked
  // up by name. The result is null for a column out of range or without a database.
  if (column >= 0 && column < static_cast<int>(fields_.size())) return fields_[column];
  if (!Database || column < 0 || column >= static_cast<int>(Layout.Items.size())) return nullptr;
  return Database->GetFieldByName(Layout.Items[column]->FieldName.c_str());
}

// The column's field must exist, which CellText checks beforehand. Totals are kept by field index,
// so two columns showing the same field share one.
long double TDBQelvarPrintOut::ColumnTotal(int column, int row, bool wholeTable) {
  const TDBFieldInfo* field = FieldOf(column);
  int index = -1;
  Database->GetFieldByName(field->name.c_str(), &index);
  if (index < 0) return 0;
  if (totals_.size() != static_cast<size_t>(Database->GetFieldCount())) {
    totals_.assign(Database->GetFieldCount(), 0);
    totalsUpTo_.assign(Database->GetFieldCount(), 0);
  }
  // Rows 0 .. end - 1 count: through r for a subtotal, all for the sum.
  int end = wholeTable ? static_cast<int>(Rows.size()) : row + 1;
  // A request for an earlier row than already counted starts again from zero. In ascending order
  // each row is read once: subtotals at rows 4 and 9 read rows 0 to 4 and then 5 to 9. Each
  // subtotal therefore covers everything from the first row on, not just the rows since the last
  // one.
  if (end < totalsUpTo_[index]) totals_[index] = 0, totalsUpTo_[index] = 0;
  std::string stored;
  for (int r = totalsUpTo_[index]; r < end; ++r) {
    const std::string* value = Database->GetFieldValue(Rows[r].entryId, field);
    if (!value) continue;
    // Brought into storage form first, because ReadNumber expects plain digits.
    field->type.ConvertToStorage(value->c_str(), stored, false, nullptr);
    totals_[index] += ReadNumber(stored);
  }
  totalsUpTo_[index] = std::max(totalsUpTo_[index], end);
  return totals_[index];
}

std::string TDBQelvarPrintOut::CellText(int row, int column) {
  if (row < 0 || row >= static_cast<int>(Rows.size()) || column < 0 ||
      column >= static_cast<int>(Layout.Items.size()))
    return "";
  const TPrintItem& item = *Layout.Items[column];
  const TDBFieldInfo* field = FieldOf(column);
  const TDBCategoryData& r = Rows[row];
  // Sum and subtotal rows are marked by special entry ids and have no stored values of their own
  // to show.
  if (r.entryId == kSumRowId || r.entryId == kSubtotalRowId) {
    if (item.Sum && field) {
      int type = field->type.dataType;
      if (type != kDataTypeNumber && type != kDataTypeYesNo) return "";
      long double total = ColumnTotal(column, row, r.entryId == kSumRowId);
      char text[128];
      if (!FormatNumber(text, sizeof text, total, type == kDataTypeYesNo ? 0 : field->type.decimals, false)) return "";
      // A yes/no column shows its total as a bare number, without display conversion or grouping.
      if (type == kDataTypeYesNo) return text;
      std::string display;
      TDataTypeInfo::CreateDisplayString(field, text, display, false, false, Database);
      return MaybeGrouped(field, display);
    }
    // The label appears in the first column, unless that column is itself summed and shows its
    // total there.
    if (column == 0) return r.entryId == kSumRowId ? "Summe" : "Zwischensumme";
    return "";
  }
  if (!field) return "";
  const std::string* stored = Database->GetFieldValue(r.entryId, field);
  std::string text;
  if (stored) TDataTypeInfo::CreateDisplayString(field, stored->c_str(), text, true, false, Database);
  text = MaybeGrouped(field, text);
  // Compared after formatting and grouping, so the text to ignore must be given as it would be
  // printed.
  if ((Layout.Flags & TPrintData::IgnoreTextOn) && text == Layout.IgnoreText) text.clear();
  return text;
}

// Reads the style from the row's own format field, a list of pairs of field position and style.
// With "3,1;5,2" the column whose field has position 5 gets style 2. The position is the field's
// index in the database, not the column's place in the layout. The first match wins, and no match
// means 0.
int32_t TDBQelvarPrintOut::CellStyle(int row, int column) {
  if (FormatField < 0 || !Database || FormatField >= Database->GetFieldCount()) return 0;
  if (row < 0 || row >= static_cast<int>(Rows.size()) || column < 0 ||
      column >= static_cast<int>(Layout.Items.size()))
    return 0;
  int position = Database->GetFieldIndex(Layout.Items[column]->FieldName.c_str(), false);
  if (position < 0) return 0;
  const std::string* value = Database->GetFieldValue(Rows[row].entryId, Database->GetField(FormatField));
  if (!value) return 0;
  TUSStrings pairs(value->c_str(), ';');
  for (int32_t i = 0; i < pairs.GetCount(); ++i) {
    TUSStrings parts(pairs[i].c_str(), ',');
    // Entries that are not exactly a pair are passed over.
    if (parts.GetCount() != 2) continue;
    if (atoi(parts[0].c_str()) == position) return atoi(parts[1].c_str());
  }
  return 0;
}

bool TDBQelvarPrintOut::ComputeColumnWidths() {
  if (WidthsDone) return true;
  // Set before the work starts, so later calls return at once.
  WidthsDone = true;
  const int columns = static_cast<int>(Layout.Items.size());
  const int lw = LineWidthTm, cs = CellSpaceTm;
  TwoLineTitles = false;
  for (const auto& item : Layout.Items) TwoLineTitles |= !item->Heading.empty();
  ColumnWidths.assign(columns, 0);
  HGDIOBJ oldFont = SelectObject(DC, *ColumnTitleFont);
  auto measure = [&](const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(DC, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  };
  HeaderHeight = 0;
  for (const auto& item : Layout.Items) {
    // The title's text height plus a line above and below; a capped item allows at most ten units
    // for each unit of its Height.
    int t = measure(item->Title).cy + 2 * lw;
    if (item->MaxHeight) t = std::min(t, static_cast<int>(item->Height * 10));
    HeaderHeight = std::max(HeaderHeight, t);
  }
  TitleTextHeight = HeaderHeight;
  // Makes room for headings above the titles: a title height of 50 gives a header of 125.
  if (TwoLineTitles) HeaderHeight = static_cast<int32_t>(HeaderHeight * 2.5);
  bool anyAuto = false;
  for (int c = 0; c < columns; ++c) {
    const TPrintItem& item = *Layout.Items[c];
    if (!item.AutoWidth) ColumnWidths[c] = static_cast<int32_t>(item.Width * 10);
    anyAuto |= item.AutoWidth != 0;
  }
  auto capped = [&](int c, int value) {
    const TPrintItem& item = *Layout.Items[c];
    return item.MaxWidth ? std::min(value, static_cast<int>(item.Width * 10)) : value;
  };
  if (anyAuto) {
    for (int c = 0; c < columns; ++c) {
      const TPrintItem& item = *Layout.Items[c];
      if (!item.AutoWidth) continue;
      int w = capped(c, measure(item.Title).cx + 2 * lw + 2 * cs);
      // A heading spans its column and the next, so each of the two needs just half of its width.
      if (TwoLineTitles) w = std::max(w, capped(c, measure(item.Heading).cx + 2 * lw + 2 * cs) / 2);
      ColumnWidths[c] = w;
    }
    // The subtotal label is set in bold and is not among the rows measured with their own texts,
    // so the first column makes room for it here.
    if (SubtotalsOn && Layout.Items[0]->AutoWidth) {
      SelectObject(DC, *BoldFieldFont);
      ColumnWidths[0] = std::max(ColumnWidths[0], capped(0, measure("Zwischensumme").cx + 2 * lw + 2 * cs));
    }
    const bool singleLine = Layout.Flags & TPrintData::SingleLine;
    SelectObject(DC, *FieldFont);
    // Both advance tables are fetched once, so the row loop needs no font changes however many
    // cells are bold.
    std::array<float, 256> plain{}, bold{};
    GetCharWidthFloatA(DC, 0, 255, plain.data());
    SelectObject(DC, *BoldFieldFont);
    GetCharWidthFloatA(DC, 0, 255, bold.data());
    std::vector<int> widths;
    for (int r = 0; r < static_cast<int>(Rows.size()); ++r) {
      int aborted = PollAbort(r);
      for (int c = 0; c < columns; ++c) {
        const TPrintItem& item = *Layout.Items[c];
        if (!item.AutoWidth) continue;
        std::string text = CellText(r, c);
        const float* advance = (CellStyle(r, c) & 1) ? bold.data() : plain.data();
        // A capped column wraps at its inner width: Width 30 with lines of 2 and spacing of 10
        // leaves 300 - 4 - 20 = 276. Other columns wrap at the full body width.
        int limit = item.MaxWidth ? static_cast<int>(item.Width * 10) - 2 * lw - 2 * cs : BodyWidth;
        WrapTextWithAdvances(advance, text, limit, &widths);
        // With SingleLine set just the first line of the wrapped text counts.
        for (size_t i = 0; i < widths.size() && (i == 0 || !singleLine); ++i)
          ColumnWidths[c] = std::max(ColumnWidths[c], capped(c, widths[i] + 2 * lw + 2 * cs));
      }
      if (aborted) {
        Finished = true;
        aborted_ = true;
        // The old font goes back on this early exit too, before the object in use can be freed.
        SelectObject(DC, oldFont);
        return false;
      }
    }
  }
  SelectObject(DC, oldFont);
  // The two columns under a shared heading get the wider one's width. The last column has no right
  // neighbour and is left out.
  for (int c = 0; c + 1 < columns; ++c)
    if (!Layout.Items[c]->Heading.empty())
      ColumnWidths[c] = ColumnWidths[c + 1] = std::max(ColumnWidths[c], ColumnWidths[c + 1]);
  FirstColumns.assign(1, 0);
  ColumnPageCount = 1;
  HasColumnPages = false;
  auto fit = [&](int from, int to, int pageWidth) {
    if (!(Layout.Flags & TPrintData::FitWidths)) return;
    int n = CountAutoColumns(Layout, from, to);
    if (n <= 0) return;
    // Shares the space left on a page among its automatic columns: 100 left over for 3 columns
    // adds 33 to each and leaves 1 unused. A lone automatic column wider than the body gets a
    // negative share and shrinks to fit.
    int grow = (BodyWidth - pageWidth) / n;
    for (int c = from; c < to; ++c)
      if (Layout.Items[c]->AutoWidth) ColumnWidths[c] += grow;
  };
  int running = 0, pageWidth = 0, pageStart = 0;
  for (int c = 0; c < columns; ++c) {
    running += ColumnWidths[c];
    // With a body of 1900 and widths 800, 700 and 600 the sum reaches 2100 at the third column,
    // which opens page two; the first page then has 400 to share. The second condition keeps a
    // column that is too wide by itself from producing an empty page.
    if (running > BodyWidth && c > pageStart) {
      fit(pageStart, c, pageWidth);
      FirstColumns.push_back(c);
      ++ColumnPageCount;
      HasColumnPages = true;
      pageStart = c;
      running = pageWidth = ColumnWidths[c];
    } else {
      pageWidth += ColumnWidths[c];
    }
  }
  // The last page is closed by no following column, so its spare width is shared out here.
  fit(pageStart, columns, pageWidth);
  return true;
}
