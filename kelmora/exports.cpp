// The module's entry points: application name, import, export, batch,
// text import and closing a link. No exception leaves them.
#include "kelmora/connection.h"
#include "kelmora/drivers.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "kelmora/special_db.h"
#include "kelmora/utilities.h"

namespace {

// Runs one host call at a time against shared global state. The import and export entries store
// the host's arguments in CallContext and PathMapper, load the definition into GlobalInfo, then
// either show a wizard or open the source and run the transfer directly. The arguments must be
// stored first, because the path mapping and the wizard pages read them from there. Strings passed
// as null become empty, while the name arrays are kept as bare pointers and so must outlive the
// call.
void StoreCall(const char* documentPath, PathMapperCallback mapper, int flags, int n, const char* const* names,
               const char* const* ownNames, ImportFieldCallback callback) {
  KelmoraCallContext& call = CallContext();
  call.m_DocumentPath = documentPath ? documentPath : "";
  call.m_Flags = static_cast<uint32_t>(flags);
  call.m_FieldCount = n;
  call.m_Names = names;
  call.m_OwnNames = ownNames;
  call.m_FieldCallback = callback;
  PathMapper() = mapper;
}

}  // namespace

extern "C" {

// The recent lists are cleared before loading, so a repeated call rebuilds them from the profile.
void ODBC_SETAPPNAME(const char* applicationName) {
  try {
    GlobalInfo().m_ApplicationName = applicationName ? applicationName : "";
    ExportList().clear();
    ImportList().clear();
    LoadRecentList(ExportList(), "EXPORT:");
    LoadRecentList(ImportList(), "IMPORT:");
  } catch (...) {
  }
}

// A null definition, or kWizardOnly, leads to the wizard; otherwise the definition is run without
// any dialog. Returns 1 on success and 0 on failure or an exception.
int ODBC_IMPORT_VRL(const char* definition, const char* exchangeFile, const char* documentPath,
                    PathMapperCallback mapper, const char* overrideStatement, int flags, int n,
                    const char* const* names, const char* const* ownNames, ImportFieldCallback fieldCallback) {
  try {
    CGlobalInfo& g = GlobalInfo();
    StoreCall(documentPath, mapper, flags, n, names, ownNames, fieldCallback);
    ImportMode() = true;
    g.m_CurrentDefinitionPath = KelmoraApp().GetProfileString("FILES", "LAST_IMPORT", "");
    OverrideStatement() = overrideStatement ? overrideStatement : "";
    g.ReadDefinition(definition);
    // Runs after ReadDefinition, since it works on the driver that the definition has just
    // supplied.
    MapDriverName(g.m_Driver);
    if (definition) {
      // A DATASOURCE that does not fit the mapper's buffer fails the call.
      if (!ApplyPathMapper(g.m_DataSource)) return 0;
      AddToRecentList(ImportList(), CString(definition));
    }
    g.m_ExchangeFilePath = exchangeFile ? exchangeFile : "";
    int result = 0;
    if (!definition || (flags & kWizardOnly)) {
      INT_PTR end = kelmora::RunImportWizard();
      // Two end codes count as success; any other way of leaving the wizard returns 0 to the host.
      result = end == 12325 || end == IDOK ? 1 : 0;
    } else {
      // A MySQL source skips OpenDataSource here; other sources must be open before RunImport.
      if (!g.m_IsMySql && !OpenDataSource("dummy")) return 0;
      if (!kelmora::RunImport()) return 0;
      result = 1;
    }
    g.CloseDatabase();
    KelmoraApp().WriteProfileString("FILES", "LAST_IMPORT", g.m_CurrentDefinitionPath);
    return result;
  } catch (...) {
    return 0;
  }
}

int ODBC_EXPORT_VRL(const char* definition, const char* exchangeFile, const char* documentPath,
                    PathMapperCallback mapper, int flags, int n, const char* const* names,
                    const char* const* ownNames, ImportFieldCallback fieldCallback) {
  try {
    CGlobalInfo& g = GlobalInfo();
    ImportMode() = false;
    g.m_CurrentDefinitionPath = KelmoraApp().GetProfileString("FILES", "LAST_EXPORT", "");
    StoreCall(documentPath, mapper, flags, n, names, ownNames, fieldCallback);
    // An override statement belongs to imports, so one left by an earlier import call is dropped.
    OverrideStatement().Empty();
    g.ReadDefinition(definition);
    MapDriverName(g.m_Driver);
    bool mapped = true;
    if (definition) {
      mapped = ApplyPathMapper(g.m_DataSource);
      // An empty definition string still takes the direct path but is not entered in the recent
      // list, and kNoRecentList keeps out a named one.
      if (*definition && !(flags & kNoRecentList)) AddToRecentList(ExportList(), CString(definition));
      g.m_SelectedDefinitionFile = definition;
    }
    g.m_ExchangeFilePath = exchangeFile ? exchangeFile : "";
    if (!definition || (flags & kWizardOnly)) {
      kelmora::RunExportWizard();
    } else if (mapped) {
      // A text source is scanned instead of being opened through OpenDataSource.
      if (g.m_TextImportUse) {
        bool allLinesFit = true;
        g.ScanTextSource(allLinesFit, nullptr);
      } else {
        // The transfer: the one place that replaces an old target.
        OpenDataSource("dummy", true);
      }
      kelmora::RunExport();
    }
    g.CloseDatabase();
    KelmoraApp().WriteProfileString("FILES", "LAST_EXPORT", g.m_CurrentDefinitionPath);
    return 1;
  } catch (...) {
    return 0;
  }
}

int ODBC_IMPORT_VRL_BATCH(const char* outputPath, const char* documentPath) {
  try {
    CallContext().m_DocumentPath = documentPath ? documentPath : "";
    // Only a result of exactly 1 is passed on as success; any other value becomes 0.
    return kelmora::RunBatchImport(outputPath ? outputPath : "") == 1 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// No definition is read here, so the settings that drive the import are written to GlobalInfo
// directly, with the text driver and a header line fixed.
int ODBC_IMPORT_TEXTFILE(const char* textFile, const char* exchangeFile, int categoryColumns, int importType) {
  try {
    CGlobalInfo& g = GlobalInfo();
    g.m_DataSource = textFile ? textFile : "";
    g.m_ExchangeFilePath = exchangeFile ? exchangeFile : "";
    g.m_CategoryColumnCount = categoryColumns;
    g.m_Driver = "Microsoft Text Driver";
    MapDriverName(g.m_Driver);
    // Keeps the low 16 bits: 0x10002 becomes 2.
    g.m_ImportType = static_cast<int16_t>(importType & 0xFFFF);
    g.m_TextImportUse = true;
    g.m_SqlStatementMode = true;
    g.m_TextUseHeader = true;
    ImportMode() = true;
    if (OpenDataSource("dummy") && kelmora::RunImport()) {
      g.CloseDatabase();
      return 1;
    }
    return 0;
  } catch (...) {
    return 0;
  }
}

int ODBC_CLOSE_DBHANDLE(int32_t link) {
  try {
    // An unknown link yields no connection, and the host gets 0.
    auto connection = kelmora::TakeLink(link);
    if (!connection) return 0;
    connection->Close();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
