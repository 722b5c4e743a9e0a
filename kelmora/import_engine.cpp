// The import engine: the rows of an ODBC source (a text file through the
// text driver included) or of a MySQL source (through the MySQL access
// library) into the import exchange file.
#include "kelmora/import_engine.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "kelmora/seams.h"
#include "kelmora/utilities.h"
#include "platform/mfc/mfc_file.h"

namespace kelmora {

// Copies the rows of a source query into the exchange file. RunImport takes the MySQL or the ODBC
// path; both plan the columns first, write a head with placeholders, append the rows as texts, and
// then go back to fill in the types, precisions and counts, which are not known until the rows
// have been read. The plan depends on the source field list in the global state, so that list has
// to be filled before planning. The column lists returned by the accessors are static and outlive
// a run. Import type 3 differs in two ways: each row carries an extra identification text, and the
// source connection stays open after success.
std::vector<int>& SourceColumnTypes() {
  static std::vector<int> types;
  return types;
}
// Runs parallel to MySqlColumnTypes: CollectMySqlColumn appends to both, so an index into one is
// valid in the other. Clear them together.
std::vector<CString>& MySqlColumnNames() {
  static std::vector<CString> names;
  return names;
}
std::vector<int>& MySqlColumnTypes() {
  static std::vector<int> types;
  return types;
}

namespace {

// Bit of m_ImportFlags: the categories and connections of the definition are rebuilt from the
// source's own fields before planning.
constexpr int32_t kAllFields = 0x400000;
// Bit of the call's flags, not of m_ImportFlags: the run stops after one row.
constexpr uint32_t kFirstRowOnly = 0x8000;

// Gives the first match, so with duplicate names the earlier column wins. An empty text matches an
// empty element, which callers must rule out where a name may be blank.
int IndexNoCase(const std::vector<CString>& list, const CString& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].CompareNoCase(text) == 0) return static_cast<int>(i);
  return -1;
}

// The exchange file, written through a buffer; positions count the
// buffered bytes too.
class ExchangeWriter {
 public:
  // An existing file is emptied here. The exception is thrown by value and reaches the CException
  // handlers of the two run functions.
  explicit ExchangeWriter(const CString& path) {
    CFileException error;
    if (!file_.Open(path, CFile::modeCreate | CFile::modeReadWrite, &error)) throw error;
  }
  // A run that fails keeps what it wrote: the head with its zero counts.
  ~ExchangeWriter() {
    // The destructor may run while another exception unwinds, where a second one would end the
    // program, so a write error is swallowed. After Close the file is no longer open and nothing
    // happens here.
    try {
      if (file_.IsOpen()) Flush();
    } catch (...) {
    }
  }
  // Writes the low byte first, whatever the machine's byte order: 258 in two bytes becomes 02 01,
  // and -1 in four bytes becomes FF FF FF FF. With two bytes the upper half of the value is
  // dropped.
  void Int(int32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) buffer_.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    if (buffer_.size() >= kChunk) Flush();
  }
  // The length goes first as four bytes, then the characters without a terminator, so "abc" takes
  // seven bytes and an empty text four.
  void Text(const CString& text) {
    Int(text.GetLength(), 4);
    buffer_.append(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (buffer_.size() >= kChunk) Flush();
  }
  // With 65536 bytes already in the file and 10 still buffered this gives 65546, the place where
  // the next byte will land.
  ULONGLONG Position() { return file_.Seek(0, CFile::current) + buffer_.size(); }
  void At(ULONGLONG position) {
    // The buffered bytes belong at the old position; moving first would write them over the
    // target.
    Flush();
    file_.Seek(static_cast<LONGLONG>(position), CFile::begin);
  }
  void Close() {
    Flush();
    file_.Close();
  }

 private:
  static constexpr size_t kChunk = 1 << 16;
  void Flush() {
    // The buffer is emptied before the write, so if Write throws, the destructor's Flush does not
    // write the same bytes a second time.
    std::string pending;
    pending.swap(buffer_);
    if (!pending.empty()) file_.Write(pending.data(), static_cast<UINT>(pending.size()));
  }
  CFile file_;
  std::string buffer_;
};

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

// Decimal digits of a number, without the C library's formatting.
void AppendNumber(std::string& out, long long value) {
  // A 64-bit number needs at most 20 characters with its sign. to_chars adds no terminator, so the
  // length comes from the returned pointer.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<size_t>(result.ptr - digits));
}

CString NumberText(long long value) {
  std::string text;
  AppendNumber(text, value);
  return CString(text);
}

// The text of a column's value, by its kind; updates the date flags.
CString ValueText(CDBVariant& value, bool bit, unsigned& dateFlags) {
  // A null value falls to the default case: it gives an empty text and leaves the date flags
  // alone.
  CString text;
  switch (value.m_dwType) {
    case DBVT_BOOL: return value.m_boolVal ? "1" : "0";
    case DBVT_UCHAR:
      // For a bit column any nonzero byte becomes "1"; other byte columns keep their number.
      if (bit) return value.m_chVal ? "1" : "0";
      return NumberText(value.m_chVal);
    case DBVT_SHORT: return NumberText(value.m_iVal);
    case DBVT_LONG: return NumberText(value.m_lVal);
    case DBVT_SINGLE: text.Format("%g", static_cast<double>(value.m_fltVal)); return text;
    case DBVT_DOUBLE: text.Format("%.15g", value.m_dblVal); return text;
    // Moves the string out of the variant, so the caller must not read the value again afterwards.
    case DBVT_STRING: return value.m_pstring ? std::move(*value.m_pstring) : CString();
    case DBVT_DATE: {
      if (!value.m_pdate) return CString();
      const auto& d = *value.m_pdate;
      // day.month.year.hour.minute.second.fraction
      std::string dotted;
      const long long parts[] = {d.day, d.month, d.year, d.hour, d.minute, d.second, static_cast<long long>(d.fraction)};
      for (size_t i = 0; i < 7; ++i) {
        if (i) dotted.push_back('.');
        AppendNumber(dotted, parts[i]);
      }
      // Both bits start set, and a contrary value clears them for good. 5 March 2020 at midnight
      // gives "5.3.2020.0.0.0.0" and clears bit 1 but keeps bit 2; 14:30 in the year 1899 keeps
      // bit 1 and clears bit 2. RunOdbcImport chooses the column type from what is left.
      if (d.year >= 1900) dateFlags &= ~1u;
      if (d.hour || d.minute || d.second || d.fraction) dateFlags &= ~2u;
      return CString(dotted);
    }
    default: return CString();
  }
}

// "Alle Datenfelder importieren": the CATEGORY_n source fields become the
// categories, every other source field a new field.
void TakeAllSourceFields(CGlobalInfo& g) {
  auto isCategoryName = [](const CString& c) {
    for (int n = 0; n < 50; ++n) {
      CString name;
      name.Format("CATEGORY_%d", n);
      if (c.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  // CATEGORY_n names are dropped first and then added again in number order if the source has
  // them, which prevents duplicates and stale entries. Categories Region and CATEGORY_1 with the
  // source fields CATEGORY_1, CATEGORY_0, Name and Region give Region, CATEGORY_0, CATEGORY_1, and
  // Name becomes a new field.
  std::vector<CString> categories;
  for (const CString& c : g.m_Categories)
    if (!isCategoryName(c)) categories.push_back(c);
  for (int n = 0; n < 50; ++n) {
    CString name;
    name.Format("CATEGORY_%d", n);
    if (IndexNoCase(g.m_SourceFields, name) >= 0) categories.push_back(name);
  }
  g.m_Categories = categories;
  // Earlier connections go, together with the types and precisions set on them.
  g.m_FieldConnections.clear();
  for (const CString& field : g.m_SourceFields) {
    if (IndexNoCase(g.m_Categories, field) >= 0) continue;
    cConnectListInfo connection;
    // The other members keep their defaults: m_CanConnect 0 writes the field under its source
    // name, and m_SqlType 0 and m_Precision -1 let PatchHead use the values found in the source.
    connection.m_ConnectName = field;
    g.m_FieldConnections.push_back(connection);
  }
}

// The exchange columns: the categories the source holds, then the field
// connections it holds.
struct ColumnPlan {
  // Parallel lists: values are looked up by sourceNames, while writtenNames go into the head. The
  // first categoryCount entries are the categories.
  std::vector<CString> sourceNames, writtenNames;
  int categoryCount = 0;
};

ColumnPlan PlanColumns(const CGlobalInfo& g) {
  ColumnPlan plan;
  // A category or connection whose column is not among the source fields is left out without a
  // message, so the plan can be shorter than the definition.
  for (const CString& category : g.m_Categories)
    if (IndexNoCase(g.m_SourceFields, category) >= 0) {
      plan.sourceNames.push_back(category);
      plan.writtenNames.push_back(category);
    }
  plan.categoryCount = static_cast<int>(plan.sourceNames.size());
  for (const cConnectListInfo& connection : g.m_FieldConnections)
    if (IndexNoCase(g.m_SourceFields, connection.m_ConnectName) >= 0) {
      plan.sourceNames.push_back(connection.m_ConnectName);
      // A connected field is read under its source name but written under m_RealName.
      plan.writtenNames.push_back(connection.m_CanConnect ? connection.m_RealName : connection.m_ConnectName);
    }
  return plan;
}

// Writes the header with its placeholders and the column descriptors;
// returns the position of each column's type.
std::vector<ULONGLONG> WriteHead(ExchangeWriter& out, const CGlobalInfo& g, const ColumnPlan& plan) {
  // These three numbers, at offsets 0, 4 and 8, are overwritten by PatchHead with the record
  // count, the link and the largest ID. Their order and widths must match there. Until then the
  // file says zero records.
  out.Int(0, 4);
  out.Int(0, 4);
  out.Int(-1, 4);
  out.Int(g.m_ImportFlags, 4);
  out.Int(g.m_IsMySql ? 1 : 0, 2);
  out.Text(g.m_IsMySql ? g.m_DatabaseName : g.m_DataSource);
  out.Text(g.m_TableName);
  out.Text(g.m_IdentField);
  out.Int(static_cast<int32_t>(plan.sourceNames.size()), 2);
  out.Int(plan.categoryCount, 2);
  out.Int(g.m_ImportType, 2);
  std::vector<ULONGLONG> typePositions;
  for (const CString& name : plan.writtenNames) {
    out.Text(name);
    // Taken after the name, since names vary in length. Two bytes of type and two of precision
    // follow, which PatchHead later replaces.
    typePositions.push_back(out.Position());
    out.Int(0, 2);
    out.Int(0, 2);
  }
  return typePositions;
}

// Writes each column's type and precision, a connection's own ones
// winning, then the counts over the header's placeholders.
void PatchHead(ExchangeWriter& out, const CGlobalInfo& g, const ColumnPlan& plan,
               const std::vector<ULONGLONG>& typePositions, const std::vector<int>& types,
               const std::vector<int>& precisions, int32_t records, int32_t link, int32_t largest) {
  for (size_t c = 0; c < plan.sourceNames.size(); ++c) {
    // The values gathered from the rows are the fallback; m_SqlType 0 and m_Precision -1 on the
    // connection mean that it sets none of its own. The first connection with the column's name
    // decides.
    int type = types[c], precision = precisions[c];
    for (const cConnectListInfo& connection : g.m_FieldConnections)
      if (connection.m_ConnectName.CompareNoCase(plan.sourceNames[c]) == 0) {
        if (connection.m_SqlType != 0) type = connection.m_SqlType;
        if (connection.m_Precision != -1) precision = connection.m_Precision;
        break;
      }
    out.At(typePositions[c]);
    out.Int(type, 2);
    out.Int(precision, 2);
  }
  // Leaves the write position just behind the counts, inside the head, so no rows may be written
  // after this; the callers close the file next.
  out.At(0);
  out.Int(records, 4);
  out.Int(link, 4);
  out.Int(largest, 4);
}

void TakeLargestId(const CString& idText, int32_t& largest) {
  // A blank ID does not count. The callers' default "-1" leaves largest at its starting value of
  // -1, which therefore marks a run without IDs.
  if (Trimmed(idText).IsEmpty()) return;
  const long id = std::strtol(idText, nullptr, 10);
  if (id >= largest) largest = static_cast<int32_t>(id);
}

// The text driver's warnings of values it could not convert, in one box;
// line numbers of a cleaned copy count from the source file's start.
void ReportUnconvertedValues(const std::vector<CDBDiagnostic>& diagnostics, int32_t linesCut) {
  long count = 0;
  std::vector<CString> shown;
  for (const CDBDiagnostic& d : diagnostics) {
    if (d.m_strState != CString("22018")) continue;
    if (d.m_nNative <= 0) {
      // The driver's summary of the warnings it did not list.
      const int more = d.m_strMessage.Find(' ');
      // Takes the number after the first blank: a message beginning "Noch 25 " would add 25. The
      // total thus includes values that have no message of their own.
      if (more > 0) count += std::strtol(d.m_strMessage.Mid(more + 1), nullptr, 10);
      continue;
    }
    ++count;
    // Counting goes on after ten lines are kept, so the box stays short while its total stays
    // complete.
    if (shown.size() >= 10) continue;
    CString text = d.m_strMessage;
    CString prefix;
    prefix.Format("Zeile %ld,", d.m_nNative);
    // The line number is moved when the message really begins with it: with three lines cut,
    // "Zeile 5," becomes "Zeile 8,". Other messages stay as they are.
    if (linesCut > 0 && text.Left(prefix.GetLength()) == prefix) {
      CString moved;
      moved.Format("Zeile %ld,", d.m_nNative + linesCut);
      text = moved + text.Mid(prefix.GetLength());
    }
    shown.push_back(text);
  }
  if (count == 0) return;
  CString message;
  message.Format("%ld Werte wurden nicht übernommen und bleiben leer:\n", count);
  for (const CString& line : shown) message += "\n" + line;
  KelmoraMessageBox(message);
}

bool RunOdbcImport(CGlobalInfo& g, CSpecialDB* link, int32_t linkId) {
  // Type 3 reads through the link made for this run, the other types through the shared
  // connection. The link stays owned by the link table.
  CSpecialDB& db = link ? *link : g.m_Database;
  const CString statement = OverrideStatement().IsEmpty() ? g.m_SqlStatement : OverrideStatement();
  // The text driver warns of the values it cannot convert as it loads a
  // file, which the connection's first statement on it does.
  std::vector<CDBDiagnostic> warnings;
  auto keepWarnings = [&](const CRecordset& set) {
    // Called after both opens below, because the loading warnings come with whichever statement is
    // the first on the connection.
    if (!g.m_TextImportUse) return;
    const auto& more = set.GetExecuteDiagnostics();
    warnings.insert(warnings.end(), more.begin(), more.end());
  };
  if (g.m_ImportFlags & kAllFields) {
    // The statement is opened once just for its column names and types. This must come before
    // PlanColumns, which drops names missing from m_SourceFields.
    g.m_SourceFields.clear();
    SourceColumnTypes().clear();
    CRecordset set(&db);
    set.Open(CRecordset::dynamic, statement, CRecordset::readOnly);
    keepWarnings(set);
    for (short i = 0; i < set.GetODBCFieldCount(); ++i) {
      CODBCFieldInfo info;
      set.GetODBCFieldInfo(i, info);
      g.m_SourceFields.push_back(info.m_strName);
      SourceColumnTypes().push_back(info.m_nSQLType);
    }
    set.Close();
    TakeAllSourceFields(g);
  }
  const ColumnPlan plan = PlanColumns(g);
  const std::vector<CString>& sourceNames = plan.sourceNames;
  // A planned column's text is picked up as the row is written; a column that is in the source but
  // not planned needs its own read per row. The same split applies to QUORVANT_ID.
  const bool identPlanned = IndexNoCase(sourceNames, g.m_IdentField) >= 0;
  const bool identSource = !g.m_IdentField.IsEmpty() && IndexNoCase(g.m_SourceFields, g.m_IdentField) >= 0;
  const bool idPlanned = IndexNoCase(sourceNames, "QUORVANT_ID") >= 0;
  const bool idSource = IndexNoCase(g.m_SourceFields, "QUORVANT_ID") >= 0;

  try {
    MakePath(g.m_ExchangeFilePath);
    ExchangeWriter out(g.m_ExchangeFilePath);
    const std::vector<ULONGLONG> typePositions = WriteHead(out, g, plan);
    const size_t n = sourceNames.size();
    // Type 12 and precision 2 stand for columns that the result does not hold, and for the whole
    // plan when there are no rows.
    std::vector<int> types(n, 12), precisions(n, 2);
    std::vector<unsigned> dateFlags(n, 3u);
    std::vector<bool> wasDate(n, false);
    CRecordset set(&db);
    set.Open(CRecordset::dynamic, statement, CRecordset::readOnly);
    keepWarnings(set);
    std::vector<short> columnIndex(n, -1);
    std::vector<CODBCFieldInfo> infos(n);
    short identIndex = -1, idIndex = -1;
    for (short i = 0; i < set.GetODBCFieldCount(); ++i) {
      CODBCFieldInfo info;
      set.GetODBCFieldInfo(i, info);
      // The inner loop does not stop at a match, so one result column can serve several planned
      // ones. If the result repeats a name, its first column is used.
      for (size_t c = 0; c < n; ++c)
        if (columnIndex[c] < 0 && info.m_strName.CompareNoCase(sourceNames[c]) == 0) {
          columnIndex[c] = i;
          infos[c] = info;
        }
      if (identIndex < 0 && info.m_strName.CompareNoCase(g.m_IdentField) == 0) identIndex = i;
      if (idIndex < 0 && info.m_strName.CompareNoCase("QUORVANT_ID") == 0) idIndex = i;
    }
    std::vector<bool> isIdent(n), isQuorvant(n);
    for (size_t c = 0; c < n; ++c) {
      isIdent[c] = sourceNames[c] == g.m_IdentField;
      isQuorvant[c] = sourceNames[c] == CString("QUORVANT_ID");
    }
    int32_t records = 0, largest = -1;
    while (!set.IsEOF()) {
      CString ident, idText = "-1";
      for (size_t c = 0; c < n; ++c) {
        CString text;
        // A planned column absent from the result still writes an empty text, so each row keeps n
        // texts and stays aligned with the head.
        if (columnIndex[c] >= 0) {
          const int type = infos[c].m_nSQLType;
          if (type == 3 || type == 2 || type == 7 || type == 6 || type == 8) {
            set.GetFieldValue(columnIndex[c], text);
            // These types are fetched as text so that the decimals can be counted: "12.345" has
            // its dot at 2 and length 6, giving 6 - 2 - 1 = 3. "12.00" has no nonzero decimal and
            // leaves the precision alone, and "12.5" stays at the minimum of 2.
            const int dot = text.Find('.', 1);
            if (dot > 0 && text.Mid(dot + 1).FindOneOf("123456789") >= 0)
              precisions[c] = std::max(precisions[c], text.GetLength() - dot - 1);
          } else {
            CDBVariant value;
            set.GetFieldValue(columnIndex[c], value, type == -7 ? SQL_C_UTINYINT : -1);
            if (records == 0) wasDate[c] = value.m_dwType == DBVT_DATE;
            text = ValueText(value, type == -7, dateFlags[c]);
          }
          if (records == 0) types[c] = type;
        }
        text.Trim();
        out.Text(text);
        if (isIdent[c]) ident = text;
        if (isQuorvant[c]) idText = text;
      }
      if (g.m_ImportType == 3) {
        if (!identPlanned && identSource && identIndex >= 0) set.GetFieldValue(identIndex, ident);
        // Type 3 adds this text after the n column texts of each row, even when it is empty.
        out.Text(Trimmed(ident));
      }
      if (!idPlanned && idSource && idIndex >= 0) set.GetFieldValue(idIndex, idText);
      TakeLargestId(idText, largest);
      ++records;
      // Tested after the row has been written and counted, so a source with rows yields exactly
      // one and an empty source none.
      if (CallContext().m_Flags & kFirstRowOnly) break;
      set.MoveNext();
    }
    for (size_t c = 0; c < n; ++c) {
      // Times of day only while every year lies before 1900; dates only
      // while every time is midnight.
      if (wasDate[c] && (dateFlags[c] & 1u)) types[c] = 10;
      // Comes second and so wins when both bits are left, as for a column holding nothing but
      // midnights before 1900. Dates from 2020 at midnight have just bit 2 left and also get 9;
      // times in 1899 have just bit 1 left and get 10.
      if (wasDate[c] && (dateFlags[c] & 2u)) types[c] = 9;
    }
    PatchHead(out, g, plan, typePositions, types, precisions, records, g.m_TextImportUse ? 0 : linkId, largest);
    // Closing here, inside the try, lets a failed last write be reported; the destructor would
    // swallow it.
    out.Close();
    set.Close();
  } catch (CException& e) {
    KelmoraMessageBox(e.GetErrorText().Left(2048));
    return false;
  }
  if (g.m_ImportType != 3 && !g.m_TextImportUse) g.CloseDatabase();
  ReportUnconvertedValues(warnings, g.m_TextLinesCut);
  return true;
}

// The column callback of the MySQL query.
void CollectMySqlColumn(int16_t type, const char* name) {
  // A missing name is stored as an empty text rather than skipped, so names, types and result
  // columns keep the same index.
  MySqlColumnNames().push_back(name ? name : "");
  MySqlColumnTypes().push_back(type);
}

// A MySQL date, time or timestamp as seven dotted numbers.
CString MySqlDateText(CString value, int type) {
  // Turning the separators into dots lets one split handle the different forms; "2020-03-05
  // 14:30:00" becomes six parts.
  value.Trim();
  for (char separator : {':', '/', ' ', '-'}) value.Replace(separator, '.');
  std::vector<CString> parts;
  int from = 0;
  for (;;) {
    const int dot = value.Find('.', from);
    if (dot < 0) {
      parts.push_back(value.Mid(from));
      break;
    }
    parts.push_back(value.Mid(from, dot - from));
    from = dot + 1;
  }
  CString text;
  // The parts are put in day, month, year order with zeros for what is missing. Type 9
  // "2020-03-05" gives "05.03.2020.00.00.00.0000", type 10 "14:30:00" gives
  // "00.00.0000.14.30.00.0000". With another number of parts the dotted text is passed on as it
  // is, so an empty value stays empty.
  if (type == 10 && parts.size() == 3) {
    text.Format("00.00.0000.%s.%s.%s.0000", parts[0].GetString(), parts[1].GetString(), parts[2].GetString());
  } else if (type == 9 && parts.size() == 3) {
    text.Format("%s.%s.%s.00.00.00.0000", parts[2].GetString(), parts[1].GetString(), parts[0].GetString());
  } else if ((type == 9 || type == 11) && parts.size() == 6) {
    text.Format("%s.%s.%s.%s.%s.%s.0000", parts[2].GetString(), parts[1].GetString(), parts[0].GetString(),
                parts[3].GetString(), parts[4].GetString(), parts[5].GetString());
  } else {
    text = value;
  }
  return text;
}

bool RunMySqlImport(CGlobalInfo& g) {
  CPentavelLibrary& library = PentavelLibrary();
  // Works from the source fields already in the global state; unlike the ODBC path, this one does
  // not query them again.
  if (g.m_ImportFlags & kAllFields) TakeAllSourceFields(g);
  const ColumnPlan plan = PlanColumns(g);
  const size_t n = plan.sourceNames.size();
  CString statement = OverrideStatement().IsEmpty() ? g.m_SqlStatement : OverrideStatement();
  const bool firstRowOnly = (CallContext().m_Flags & kFirstRowOnly) != 0;
  if (firstRowOnly) {
    // A closing semicolon would cut off the added clause: "SELECT * FROM t; " becomes "SELECT *
    // FROM t LIMIT 1".
    statement.TrimRight(' ');
    statement.TrimRight(';');
    statement += " LIMIT 1";
  }
  int32_t connection = 0, result = 0;
  auto closeConnection = [&] {
    // Setting the number to zero makes a second call harmless. The function pointer is tested
    // because the failure may be that the library did not load.
    if (connection && library.MySQLDeleteCon) library.MySQLDeleteCon(connection);
    connection = 0;
  };
  try {
    MakePath(g.m_ExchangeFilePath);
    ExchangeWriter out(g.m_ExchangeFilePath);
    const std::vector<ULONGLONG> typePositions = WriteHead(out, g, plan);
    // The callback appends, so names left from an earlier query would shift the column indexes.
    MySqlColumnNames().clear();
    MySqlColumnTypes().clear();
    int rows = 0;
    // Load has to succeed before the function pointers are used, which the order of the ||
    // ensures. On failure the exchange file is left with its head and zero counts.
    if (!library.Load() ||
        !library.MySQLSelectInfo(g.m_HostName, g.m_DatabaseName, statement, g.m_UserName, g.m_Password, &rows,
                                 CollectMySqlColumn, 1, &connection, &result)) {
      closeConnection();
      return false;
    }
    if (firstRowOnly && rows > 1) rows = 1;
    // Each value is read by its column's place in the query's result.
    const std::vector<CString>& resultNames = MySqlColumnNames();
    std::vector<int> columnIndex(n);
    for (size_t c = 0; c < n; ++c) columnIndex[c] = IndexNoCase(resultNames, plan.sourceNames[c]);
    // An empty identification name is ruled out first, because it would match a result column
    // stored without a name.
    const int identIndex = g.m_IdentField.IsEmpty() ? -1 : IndexNoCase(resultNames, g.m_IdentField);
    const int idIndex = IndexNoCase(resultNames, "QUORVANT_ID");
    const bool identPlanned = IndexNoCase(plan.sourceNames, g.m_IdentField) >= 0;
    // One value as text; false when the library fails to give it.
    auto readValue = [&](int row, int column, CString& text) {
      // A column index of -1 gives an empty text and counts as success. The library's buffer is
      // copied and then handed back to the library, which has to free it itself.
      text.Empty();
      if (column < 0) return true;
      char* value = nullptr;
      if (!library.MySQLGetFieldValue(result, row, column, &value)) return false;
      if (value) {
        text = value;
        library.MySQLDeleteFieldValue(value);
      }
      return true;
    };
    // The precision is not measured from the values on this path: it stays 2 unless a connection
    // sets its own.
    std::vector<int> types(n, 12), precisions(n, 2);
    int32_t largest = -1;
    for (int r = 0; r < rows; ++r) {
      CString ident;
      for (size_t c = 0; c < n; ++c) {
        const int index = columnIndex[c];
        const int type = index >= 0 ? MySqlColumnTypes()[static_cast<size_t>(index)] : 12;
        if (r == 0 && index >= 0) types[c] = type;
        CString text;
        // One unreadable value ends the whole import. The counts in the head are then still zero.
        if (!readValue(r, index, text)) {
          closeConnection();
          return false;
        }
        if (type == 9 || type == 10 || (type == 11 && !text.IsEmpty())) text = MySqlDateText(text, type);
        text = Trimmed(text);
        out.Text(text);
        if (plan.sourceNames[c] == g.m_IdentField) ident = text;
      }
      if (g.m_ImportType == 3) {
        // A failed read of the separate identification value does not stop the run; the row gets
        // an empty text instead.
        if (!identPlanned && !readValue(r, identIndex, ident)) ident.Empty();
        out.Text(Trimmed(ident));
      }
      if (idIndex >= 0) {
        CString idText;
        // An unreadable or empty ID counts as -1, so it cannot raise the largest ID.
        if (!readValue(r, idIndex, idText) || idText.IsEmpty()) idText = "-1";
        TakeLargestId(idText, largest);
      }
    }
    PatchHead(out, g, plan, typePositions, types, precisions, rows, g.m_ImportType == 3 ? connection : 0, largest);
    out.Close();
  } catch (CException& e) {
    closeConnection();
    KelmoraMessageBox(e.GetErrorText().Left(2048));
    return false;
  }
  // For type 3 the head now carries the connection's number, so the connection must outlive this
  // call.
  if (g.m_ImportType != 3) closeConnection();
  return true;
}

}  // namespace

// Returns a plain success flag: both paths turn exceptions into false, so none leaves this
// function. For ODBC type 3 it makes a separate link before the run; the link stays in the link
// table on success and is removed on failure.
bool RunImport() {
  CGlobalInfo& g = GlobalInfo();
  if (g.m_IsMySql) {
    try {
      return RunMySqlImport(g);
    } catch (...) {
      return false;
    }
  }
  int32_t linkId = 0;
  CSpecialDB* link = nullptr;
  try {
    if (g.m_ImportType == 3) {
      CSpecialDB* made = nullptr;
      if (!g.ConnectDataSource(true, &made, "dummy") || !made) {
        // A failed connect may still have handed over an object, which is owned here until AddLink
        // takes it; deleting null does nothing.
        delete made;
        return false;
      }
      linkId = AddLink(std::unique_ptr<CSpecialDB>(made));
      if (!linkId) return false;
      // A borrowed pointer, valid as long as the link table holds the entry. From here on the link
      // is released through TakeLink, not by delete.
      link = made;
    }
    if (RunOdbcImport(g, link, linkId)) return true;
  } catch (...) {
  }
  // A failed run's link is closed and retired.
  if (linkId) {
    // Takes the ownership back from the table, so the link is destroyed at the end of this block
    // even if Close throws.
    auto retired = TakeLink(linkId);
    try {
      if (retired) retired->Close();
    } catch (...) {
    }
  }
  return false;
}

}  // namespace kelmora
