// The import engine: the rows of an ODBC source (a text file through the
// text driver included) into the import exchange file.
#include "kelmora/import_engine.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/utilities.h"
#include "platform/mfc/mfc_file.h"

namespace kelmora {

std::vector<int>& SourceColumnTypes() {
  static std::vector<int> types;
  return types;
}
std::vector<CString>& MySqlColumnNames() {
  static std::vector<CString> names;
  return names;
}
std::vector<int>& MySqlColumnTypes() {
  static std::vector<int> types;
  return types;
}

namespace {

constexpr int32_t kAllFields = 0x400000;
constexpr uint32_t kFirstRowOnly = 0x8000;

int IndexNoCase(const std::vector<CString>& list, const CString& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].CompareNoCase(text) == 0) return static_cast<int>(i);
  return -1;
}

class ExchangeWriter {
 public:
  explicit ExchangeWriter(const CString& path) {
    CFileException error;
    if (!file_.Open(path, CFile::modeCreate | CFile::modeReadWrite, &error)) throw error;
  }
  void Int(int32_t v, int bytes) {
    unsigned char data[4];
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    file_.Write(data, static_cast<UINT>(bytes));
  }
  void Text(const CString& text) {
    Int(text.GetLength(), 4);
    if (text.GetLength()) file_.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
  }
  ULONGLONG Position() { return file_.Seek(0, CFile::current); }
  void At(ULONGLONG position) { file_.Seek(static_cast<LONGLONG>(position), CFile::begin); }
  void Close() { file_.Close(); }

 private:
  CFile file_;
};

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

// The text of a column's value, by its kind; updates the date flags.
CString ValueText(CDBVariant& value, bool bit, unsigned& dateFlags) {
  CString text;
  switch (value.m_dwType) {
    case DBVT_BOOL: return value.m_boolVal ? "1" : "0";
    case DBVT_UCHAR:
      if (bit) return value.m_chVal ? "1" : "0";
      text.Format("%d", static_cast<int>(value.m_chVal));
      return text;
    case DBVT_SHORT: text.Format("%d", static_cast<int>(value.m_iVal)); return text;
    case DBVT_LONG: text.Format("%ld", static_cast<long>(value.m_lVal)); return text;
    case DBVT_SINGLE: text.Format("%g", static_cast<double>(value.m_fltVal)); return text;
    case DBVT_DOUBLE: text.Format("%.15g", value.m_dblVal); return text;
    case DBVT_STRING: return value.m_pstring ? *value.m_pstring : CString();
    case DBVT_DATE: {
      if (!value.m_pdate) return CString();
      const auto& d = *value.m_pdate;
      text.Format("%d.%d.%d.%d.%d.%d.%d", d.day, d.month, d.year, d.hour, d.minute, d.second,
                  static_cast<int>(d.fraction));
      if (d.year >= 1900) dateFlags &= ~1u;
      if (d.hour || d.minute || d.second || d.fraction) dateFlags &= ~2u;
      return text;
    }
    default: return CString();
  }
}

bool RunOdbcImport(CGlobalInfo& g, CSpecialDB* link, int32_t linkId) {
  CSpecialDB& db = link ? *link : g.m_Database;
  const CString statement = OverrideStatement().IsEmpty() ? g.m_SqlStatement : OverrideStatement();
  if (g.m_ImportFlags & kAllFields) {
    g.m_SourceFields.clear();
    SourceColumnTypes().clear();
    CRecordset set(&db);
    set.Open(CRecordset::dynamic, statement, CRecordset::readOnly);
    for (short i = 0; i < set.GetODBCFieldCount(); ++i) {
      CODBCFieldInfo info;
      set.GetODBCFieldInfo(i, info);
      g.m_SourceFields.push_back(info.m_strName);
      SourceColumnTypes().push_back(info.m_nSQLType);
    }
    set.Close();
    std::vector<CString> categories;
    for (const CString& c : g.m_Categories)
      if (!(c.Left(9).CompareNoCase("CATEGORY_") == 0 && [&] {
            for (int n = 0; n < 50; ++n) {
              CString name;
              name.Format("CATEGORY_%d", n);
              if (c.CompareNoCase(name) == 0) return true;
            }
            return false;
          }()))
        categories.push_back(c);
    for (int n = 0; n < 50; ++n) {
      CString name;
      name.Format("CATEGORY_%d", n);
      if (IndexNoCase(g.m_SourceFields, name) >= 0) categories.push_back(name);
    }
    g.m_Categories = categories;
    g.m_FieldConnections.clear();
    for (const CString& field : g.m_SourceFields) {
      if (IndexNoCase(g.m_Categories, field) >= 0) continue;
      cConnectListInfo connection;
      connection.m_ConnectName = field;
      g.m_FieldConnections.push_back(connection);
    }
  }
  // The column plan.
  std::vector<CString> sourceNames, writtenNames;
  for (const CString& category : g.m_Categories)
    if (IndexNoCase(g.m_SourceFields, category) >= 0) {
      sourceNames.push_back(category);
      writtenNames.push_back(category);
    }
  const int categoryCount = static_cast<int>(sourceNames.size());
  for (const cConnectListInfo& connection : g.m_FieldConnections)
    if (IndexNoCase(g.m_SourceFields, connection.m_ConnectName) >= 0) {
      sourceNames.push_back(connection.m_ConnectName);
      writtenNames.push_back(connection.m_CanConnect ? connection.m_RealName : connection.m_ConnectName);
    }
  const bool identPlanned = IndexNoCase(sourceNames, g.m_IdentField) >= 0;
  const bool identSource = !g.m_IdentField.IsEmpty() && IndexNoCase(g.m_SourceFields, g.m_IdentField) >= 0;
  const bool idPlanned = IndexNoCase(sourceNames, "QUORVANT_ID") >= 0;
  const bool idSource = IndexNoCase(g.m_SourceFields, "QUORVANT_ID") >= 0;

  try {
    MakePath(g.m_ExchangeFilePath);
    ExchangeWriter out(g.m_ExchangeFilePath);
    out.Int(0, 4);
    out.Int(0, 4);
    out.Int(-1, 4);
    out.Int(g.m_ImportFlags, 4);
    out.Int(g.m_IsMySql ? 1 : 0, 2);
    out.Text(g.m_IsMySql ? g.m_DatabaseName : g.m_DataSource);
    out.Text(g.m_TableName);
    out.Text(g.m_IdentField);
    out.Int(static_cast<int32_t>(sourceNames.size()), 2);
    out.Int(categoryCount, 2);
    out.Int(g.m_ImportType, 2);
    std::vector<ULONGLONG> typePositions;
    for (const CString& name : writtenNames) {
      out.Text(name);
      typePositions.push_back(out.Position());
      out.Int(0, 2);
      out.Int(0, 2);
    }
    const size_t n = sourceNames.size();
    std::vector<int> types(n, 12), precisions(n, 2);
    std::vector<unsigned> dateFlags(n, 3u);
    std::vector<bool> wasDate(n, false);
    CRecordset set(&db);
    set.Open(CRecordset::dynamic, statement, CRecordset::readOnly);
    std::vector<short> columnIndex(n, -1);
    std::vector<CODBCFieldInfo> infos(n);
    short identIndex = -1, idIndex = -1;
    for (short i = 0; i < set.GetODBCFieldCount(); ++i) {
      CODBCFieldInfo info;
      set.GetODBCFieldInfo(i, info);
      for (size_t c = 0; c < n; ++c)
        if (columnIndex[c] < 0 && info.m_strName.CompareNoCase(sourceNames[c]) == 0) {
          columnIndex[c] = i;
          infos[c] = info;
        }
      if (identIndex < 0 && info.m_strName.CompareNoCase(g.m_IdentField) == 0) identIndex = i;
      if (idIndex < 0 && info.m_strName.CompareNoCase("QUORVANT_ID") == 0) idIndex = i;
    }
    int32_t records = 0, largest = -1;
    while (!set.IsEOF()) {
      CString ident, idText = "-1";
      for (size_t c = 0; c < n; ++c) {
        CString text;
        if (columnIndex[c] >= 0) {
          const int type = infos[c].m_nSQLType;
          if (type == 3 || type == 2 || type == 7 || type == 6 || type == 8) {
            set.GetFieldValue(columnIndex[c], text);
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
        text = Trimmed(text);
        out.Text(text);
        if (sourceNames[c] == g.m_IdentField) ident = text;
        if (sourceNames[c] == CString("QUORVANT_ID")) idText = text;
      }
      if (g.m_ImportType == 3) {
        if (!identPlanned && identSource && identIndex >= 0) set.GetFieldValue(identIndex, ident);
        out.Text(Trimmed(ident));
      }
      if (!idPlanned && idSource && idIndex >= 0) set.GetFieldValue(idIndex, idText);
      if (!Trimmed(idText).IsEmpty()) {
        const long id = std::strtol(idText, nullptr, 10);
        if (id >= largest) largest = static_cast<int32_t>(id);
      }
      ++records;
      if (CallContext().m_Flags & kFirstRowOnly) break;
      set.MoveNext();
    }
    for (size_t c = 0; c < n; ++c) {
      // Times of day only while every year lies before 1900; dates only
      // while every time is midnight.
      if (wasDate[c] && (dateFlags[c] & 1u)) types[c] = 10;
      if (wasDate[c] && (dateFlags[c] & 2u)) types[c] = 9;
      int type = types[c], precision = precisions[c];
      for (const cConnectListInfo& connection : g.m_FieldConnections)
        if (connection.m_ConnectName.CompareNoCase(sourceNames[c]) == 0) {
          if (connection.m_SqlType != 0) type = connection.m_SqlType;
          if (connection.m_Precision != -1) precision = connection.m_Precision;
          break;
        }
      out.At(typePositions[c]);
      out.Int(type, 2);
      out.Int(precision, 2);
    }
    out.At(0);
    out.Int(records, 4);
    out.Int(g.m_TextImportUse ? 0 : linkId, 4);
    out.Int(largest, 4);
    out.Close();
    set.Close();
  } catch (CException& e) {
    KelmoraMessageBox(e.GetErrorText().Left(2048));
    return false;
  }
  if (g.m_ImportType != 3 && !g.m_TextImportUse) g.CloseDatabase();
  return true;
}

}  // namespace

bool RunImport() {
  CGlobalInfo& g = GlobalInfo();
  // MySQL sources are read by the MySQL access library's import, not here.
  if (g.m_IsMySql) return false;
  int32_t linkId = 0;
  CSpecialDB* link = nullptr;
  try {
    if (g.m_ImportType == 3) {
      CSpecialDB* made = nullptr;
      if (!g.ConnectDataSource(true, &made, "dummy") || !made) {
        delete made;
        return false;
      }
      linkId = AddLink(std::unique_ptr<CSpecialDB>(made));
      if (!linkId) return false;
      link = made;
    }
    if (RunOdbcImport(g, link, linkId)) return true;
  } catch (...) {
  }
  // A failed run's link is closed and retired.
  if (linkId) {
    auto retired = TakeLink(linkId);
    try {
      if (retired) retired->Close();
    } catch (...) {
    }
  }
  return false;
}

}  // namespace kelmora
