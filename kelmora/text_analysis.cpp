// AnalyseTextLayout and CGlobalInfo::ScanTextSource.
#include "kelmora/text_analysis.h"

#include <algorithm>
#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "platform/kernel/kernel.h"
#include "platform/odbctext/text_reader.h"

namespace {

// Finds the table inside a delimited text file and loads it for the preview. AnalyseTextLayout
// splits the whole text once per possible separator, notes header and data range of each try as a
// Candidate, and picks one of them. ScanTextSource runs it on the data source of the global
// object, then splits the table text again to fill field names, types, precisions and preview
// lines. Both take the text delimiter from the global object, so it must be set before either
// runs.
odbctext::DelimitedFormat Format(char separator, char delimiter) {
  odbctext::DelimitedFormat format;
  format.separator = separator;
  format.text_delimiter = delimiter;
  return format;
}

// Lines at line feeds, but not inside a quoted field; a text that ends with
// a line feed ends with an empty line, as the splitter gives.
std::vector<CString> SplitRecords(const std::string& text, char separator, char delimiter) {
  std::vector<CString> records;
  for (std::string& record : odbctext::SplitRecordTexts(text, Format(separator, delimiter)))
    records.push_back(CString(record));
  return records;
}

// Both ends are inclusive, and no break follows the last line. A range with from above to gives an
// empty text.
std::string Joined(const std::vector<CString>& lines, int32_t from, int32_t to, const char* lineBreak) {
  std::string text;
  for (int32_t i = from; i <= to; ++i) {
    if (i > from) text += lineBreak;
    text += lines[static_cast<size_t>(i)].str();
  }
  return text;
}

char DefinitionDelimiter() {
  const CString& delimiter = GlobalInfo().m_TextStringDelimiter;
  return delimiter.IsEmpty() ? '\0' : delimiter[0];
}

// first and last are inclusive record indexes of the data rows, without the header; first stays -1
// when there is no data row.
struct Candidate {
  char separator = 0;
  int32_t first = -1, last = -1, columns = 0;
  std::vector<CString> header;
  bool headerFromFirstLine = false;
};

}  // namespace

// Drops the information whether a field was quoted, which is enough for counting and for header
// names. ScanTextSource needs it and calls the splitter itself.
std::vector<CString> SplitTextLine(const CString& line, char separator, char delimiter) {
  std::vector<CString> fields;
  for (odbctext::TextField& field : odbctext::SplitRecordFields(line.str(), Format(separator, delimiter)))
    fields.push_back(CString(field.value));
  return fields;
}

// A separator of 0 asks for detection and receives the result; any other value is the only one
// tried. Once the file is read, wholeText and lines are filled even if no table is found and the
// result is false.
bool AnalyseTextLayout(LPCTSTR path, bool header, char& separator, c_StringTokenizer& lines, CString& wholeText,
                       bool crlf, CString& tableText, CString& otherText, std::vector<CString>& headerFields,
                       int32_t& firstLine, int32_t& lastLine, int32_t& columnCount, bool& wholeFile) {
  lines.m_Pieces.clear();
  wholeText.Empty();
  tableText.Empty();
  otherText.Empty();
  headerFields.clear();
  firstLine = lastLine = columnCount = -1;
  wholeFile = false;
  if (!path || !*path || !FileExists(path) || IsDirectory(path)) return false;
  std::string text;
  if (!odbctext::ReadTextFile(NativePathFromAnsi(path), &text) || text.empty()) return false;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  wholeText = CString(text);
  const char delimiter = DefinitionDelimiter();

  // The order decides ties: tab comes before semicolon, semicolon before comma.
  std::vector<char> separators = separator ? std::vector<char>{separator} : std::vector<char>{'\t', ';', ','};
  std::vector<Candidate> candidates;
  std::vector<CString> records;
  for (char sep : separators) {
    records = SplitRecords(text, sep, delimiter);
    const int32_t count = static_cast<int32_t>(records.size());
    // The number of records the data rows must span to fill the file, an empty last record
    // included.
    const int32_t limit = header ? count - 1 : count;
    auto fieldsOf = [&](int32_t i) { return SplitTextLine(records[static_cast<size_t>(i)], sep, delimiter); };
    Candidate c;
    c.separator = sep;
    c.last = count - 1;
    int32_t dataStart = 0;
    if (header) {
      int32_t headerLine = -1;
      size_t best = 0;
      for (int32_t i = 0; i < count; ++i) {
        if (records[static_cast<size_t>(i)].IsEmpty()) continue;
        std::vector<CString> fields = fieldsOf(i);
        if (fields.empty()) continue;
        bool allNamed = std::all_of(fields.begin(), fields.end(), [](CString f) {
          f.TrimLeft(' ');
          f.TrimRight(' ');
          return !f.IsEmpty();
        });
        if (!allNamed) continue;
        // The next line must match, unless it is the file's last line.
        if (i + 1 < count - 1 && fieldsOf(i + 1).size() != fields.size()) continue;
        // The widest record with no blank field wins, and the earlier one at equal width. For
        // "Report", "a;b;c", "1;2;3", "4;5;6" the title fails because its neighbour has 3 fields,
        // record 1 becomes the header, and record 2 is no wider. Data then starts at record 2.
        if (fields.size() <= best) continue;
        best = fields.size();
        headerLine = i;
        c.header = fields;
        c.columns = static_cast<int32_t>(fields.size());
        dataStart = i + 1;
      }
      // With no header found, or just one record behind it, record 0 serves as header and rows of
      // any width are accepted below.
      if (headerLine < 0 || headerLine == count - 2) {
        c.header = fieldsOf(0);
        for (CString& f : c.header) {
          f.TrimLeft(' ');
          f.TrimRight(' ');
        }
        c.columns = static_cast<int32_t>(c.header.size());
        dataStart = 1;
        c.headerFromFirstLine = true;
      }
    }
    for (int32_t i = dataStart; i < count; ++i) {
      if (records[static_cast<size_t>(i)].IsEmpty()) continue;
      const int32_t fields = static_cast<int32_t>(fieldsOf(i).size());
      if (fields == 0) continue;
      if (c.first < 0) {
        c.first = i;
        if (c.columns == 0) c.columns = fields;
      }
      if (fields <= c.columns || c.headerFromFirstLine) {
        c.last = i;
      } else if (header) {
        // A row wider than the header ends the table. If that is already the first data row, last
        // falls below first and the result is "not found".
        c.last = i - 1;
        break;
      } else {
        // Without a header a wider row starts the table anew: widths 1, 3, 3, 2 give first 1, last
        // 3 and 3 columns. Narrower rows belong to it.
        c.first = i;
        c.last = i;
        c.columns = fields;
      }
    }
    candidates.push_back(c);
    // More than one column is required because a wrong separator leaves each line as a single
    // field, which would also span the file.
    if (c.first >= 0 && c.last - c.first == limit - 1 && c.columns > 1) break;
  }

  const int32_t count = static_cast<int32_t>(SplitRecords(text, candidates.front().separator, delimiter).size());
  const int32_t limit = header ? count - 1 : count;
  const Candidate* chosen = nullptr;
  for (const Candidate& c : candidates) {
    if (c.first >= 0 && c.last - c.first == limit - 1 && c.columns > 1) {
      chosen = &c;
      break;
    }
  }
  // No candidate fills the file, so the one with the most columns is taken, the earlier one at a
  // tie.
  if (!chosen) {
    for (const Candidate& c : candidates)
      if (c.first >= 0 && (!chosen || c.columns > chosen->columns)) chosen = &c;
  }
  if (!chosen) chosen = &candidates.front();
  if (!separator) separator = chosen->separator;

  // records still holds the split of the last separator tried, which need not be the chosen one.
  records = SplitRecords(text, chosen->separator, delimiter);
  lines.m_Pieces = records;
  firstLine = chosen->first;
  lastLine = chosen->last;
  columnCount = chosen->columns;
  headerFields = chosen->header;
  const int32_t lineCount = static_cast<int32_t>(records.size());
  const bool found = firstLine >= 0 && lastLine >= firstLine && columnCount > 0;
  wholeFile = firstLine == (header ? 1 : 0) && lastLine == lineCount - 1;
  if (found) {
    const char* lineBreak = crlf ? "\r\n" : "\n";
    // Starts one record above the first data row, so that a header directly above it comes along.
    const int32_t from = header ? std::max(firstLine - 1, 0) : firstLine;
    tableText = CString(Joined(records, from, lastLine, lineBreak));
    std::string other;
    if (from > 0) other = Joined(records, 0, from - 1, lineBreak);
    if (lastLine + 1 < lineCount) {
      if (!other.empty()) other += lineBreak;
      other += Joined(records, lastLine + 1, lineCount - 1, lineBreak);
    }
    otherText = CString(other);
  }
  return found;
}

// On false the table list and the three field lists stay empty.
bool CGlobalInfo::ScanTextSource(bool& allLinesFit, CString* otherText) {
  allLinesFit = true;
  m_TableList.clear();
  // Copied before clearing, so that earlier names, types and precisions can return to their
  // columns by position.
  const std::vector<CString> keptNames = m_TextFieldNames;
  const std::vector<int32_t> keptTypes = m_TextFieldTypes;
  const std::vector<int32_t> keptPrecisions = m_TextFieldPrecisions;
  m_TextFieldNames.clear();
  m_TextFieldTypes.clear();
  m_TextFieldPrecisions.clear();

  char separator = SeparatorOfType(m_TextSeparatorType, m_TextUserSeparator);
  c_StringTokenizer lines;
  CString whole, tableText, other;
  std::vector<CString> headerFields;
  int32_t first = -1, last = -1, columns = -1;
  bool wholeFile = false;
  if (!AnalyseTextLayout(m_DataSource, m_TextUseHeader, separator, lines, whole, true, tableText, other, headerFields,
                         first, last, columns, wholeFile))
    return false;
  if (otherText) *otherText = other;
  m_TextPreviewLines.clear();
  switch (separator) {
    case '\t': m_TextSeparatorType = 0; break;
    case ';': m_TextSeparatorType = 1; break;
    case ',': m_TextSeparatorType = 2; break;
    case ' ': m_TextSeparatorType = 3; break;
    default: m_TextSeparatorType = 4; break;
  }
  // Holds the character found for each separator type, not just for type 4.
  m_TextUserSeparator = CString(separator);

  std::string table = tableText.str();
  table.erase(std::remove(table.begin(), table.end(), '\r'), table.end());
  // A blank stands for "no delimiter" here: trimming it again changes nothing, and the splitter
  // gets '\0' instead.
  const char delimiter = m_TextStringDelimiter.IsEmpty() ? ' ' : m_TextStringDelimiter[0];
  size_t columnLimit = 32000;
  std::vector<CString> records = SplitRecords(table, separator, delimiter == ' ' ? '\0' : delimiter);
  for (size_t lineIndex = 0; lineIndex < records.size(); ++lineIndex) {
    m_TextPreviewLines.emplace_back();
    CImportTXTLine& line = m_TextPreviewLines.back();
    std::vector<odbctext::TextField> fields =
        odbctext::SplitRecordFields(records[lineIndex].str(), Format(separator, delimiter == ' ' ? '\0' : delimiter));
    for (size_t f = 0; f < fields.size(); ++f) {
      CString value(fields[f].value);
      // A quoted field is its text; an unquoted one loses blanks and stray
      // delimiters at both ends.
      if (!fields[f].quoted) {
        value.TrimLeft(' ');
        value.TrimRight(' ');
        value.TrimLeft(delimiter);
        value.TrimRight(delimiter);
      }
      if (lineIndex > 0 && f >= columnLimit) {
        allLinesFit = false;
        continue;
      }
      line.push_back(value);
      // A value of 256 characters or more overrides the column's type, even one kept from before.
      if (lineIndex > 0 && value.GetLength() > 255 && f < m_TextFieldTypes.size()) m_TextFieldTypes[f] = -1;
      if (lineIndex == 0) {
        // Columns without an earlier setting get type 12 and precision 2; without header and kept
        // name, the third one is called "Feld3".
        m_TextFieldTypes.push_back(f < keptTypes.size() ? keptTypes[f] : 12);
        m_TextFieldPrecisions.push_back(f < keptPrecisions.size() ? keptPrecisions[f] : 2);
        CString name;
        if (m_TextUseHeader) name = value;
        else if (f < keptNames.size()) name = keptNames[f];
        else name.Format("Feld%d", static_cast<int>(f + 1));
        m_TextFieldNames.push_back(name);
      }
    }
    // From here on shorter lines are filled up with empty values to this width.
    if (lineIndex == 0) columnLimit = line.size();
    while (lineIndex > 0 && line.size() < columnLimit) line.push_back(CString());
  }
  m_TableList.push_back("[TEXTDATEI]");
  return true;
}
