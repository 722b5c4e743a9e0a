// CGlobalInfo: the exchange library's one transfer state: the values of
// the current definition, its connection, the table list, the parsed text
// lines and the temporary files. Definition files (.imp, .exp) are INI
// files of one section ("ODBC_IMPORT" or "ODBC_EXPORT" by the import mode).
// One thread.
#pragma once

#include <memory>
#include <vector>

#include "kelmora/special_db.h"
#include "platform/mfc/mfc_string.h"

struct cConnectListInfo {
  CString m_Name;
  CString m_RealName;
  CString m_ConnectName;
  int32_t m_CanConnect = 0;
  int32_t m_SqlType = 0;
  int32_t m_Precision = -1;
  int32_t m_SourceIndex = -1;
};

// One preview line of a text source: its values.
typedef std::vector<CString> CImportTXTLine;

class CGlobalInfo {
 public:
  CGlobalInfo();
  virtual ~CGlobalInfo();
  CGlobalInfo(const CGlobalInfo&) = delete;
  CGlobalInfo& operator=(const CGlobalInfo&) = delete;

  // The values of a new definition; the members outside the definition
  // (paths, table list, connection, temporary files) stay.
  void Reset();
  // Resets, then loads the file at path (null: none). A missing file gives
  // the values of a new definition with the Access driver. Never fails.
  void ReadDefinition(LPCTSTR path);
  // Stores the definition at path (null: nothing). The file is built as a
  // private copy beside it and renamed into place. False when it could not
  // be written.
  bool WriteDefinition(LPCTSTR path);
  // The file dialogs of the wizard; false on cancel or a refused folder.
  bool OpenDefinitionFile();
  bool SaveDefinitionFileAs();
  // The column list of the export exchange file at the exchange-file
  // path; false for a missing or damaged file (the arrays then empty).
  bool ReadExportColumns(std::vector<CString>& names, std::vector<CString>& captions, std::vector<int>& types);
  // Closes the embedded connection; false when closing threw.
  bool CloseDatabase();
  // Connects the source of the definition (see connection.cpp).
  bool ConnectDataSource(bool newLink, CSpecialDB** link, LPCTSTR table);
  // Fills the text layout from the text source DATASOURCE.
  bool ScanTextSource(bool& allLinesFit, CString* otherText);

  CString m_CurrentDefinitionPath;
  CString m_SelectedDefinitionFile;
  std::vector<CString> m_TableList;
  CString m_ApplicationName;
  CString m_ExchangeFilePath;
  CSpecialDB m_Database;
  CString m_HostName;
  CString m_DatabaseName;
  CString m_ServerName;
  CString m_UserName;
  CString m_Password;
  CString m_DataSource;
  CString m_SqlStatement;
  CString m_VrlId;
  CString m_IdentField;
  int32_t m_ExportDataVersion = 0;
  bool m_IsServer = false;
  bool m_NeedsRegistration = false;
  bool m_AppendData = false;
  bool m_DeleteOldDatabase = true;
  int16_t m_ImportType = 0;
  int32_t m_ImportFlags = 0;
  CString m_TableName;
  std::vector<cConnectListInfo> m_FieldConnections;
  std::vector<CString> m_Categories;
  std::vector<CString> m_SourceFields;
  CString m_Driver;
  bool m_IsMySql = false;
  bool m_TextImportUse = false;
  CString m_TextUserSeparator;
  int32_t m_TextSeparatorType = 4;
  bool m_TextUseHeader = true;
  CString m_TextStringDelimiter;
  bool m_TextUseColumns = false;
  std::vector<CString> m_TextFieldNames;
  std::vector<int32_t> m_TextFieldTypes;
  std::vector<int32_t> m_TextFieldPrecisions;
  std::vector<CImportTXTLine> m_TextPreviewLines;
  std::vector<CString> m_TemporaryFiles;
  int32_t m_CategoryColumnCount = 0;
  bool m_SqlStatementMode = false;
  // Lines of the text source above the table that its private copy left
  // out: the text driver counts lines from the copy's start.
  int32_t m_TextLinesCut = 0;
};

// True when the file's folder is the call's document folder (or no
// document folder is set): the file dialogs accept only such files.
bool InDocumentFolder(const CString& path);

// True when an element equals text without regard to case.
bool ListContainsNoCase(const std::vector<CString>& list, const CString& text);

// The separator character of a separator type (0 tab, 1 ';', 2 ',',
// 3 blank, 4 the user's first character, 0 when that is empty).
char SeparatorOfType(int32_t type, const CString& userSeparator);

// The driver that a missing definition file leaves.
extern const char kDefaultAccessDriver[];

// The SQL_STATEMENT forms of a definition file.
CString EscapeSqlStatement(const CString& statement);
CString UnescapeSqlStatement(const CString& stored);
