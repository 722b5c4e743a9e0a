// The recordsets of the connection step: CTables reads the table
// catalogue; CDynamicBulkSet opens any table, every column bound as text in
// bulk, to try whether it can be read.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/mfc_database.h"

class CBulkRecordsetMod : public CRecordset {
 public:
  using CRecordset::CRecordset;
  BOOL Open(UINT openType = AFX_DB_USE_DEFAULT_TYPE, LPCTSTR sql = nullptr, DWORD options = none) override {
    return CRecordset::Open(openType, sql, options);
  }
  // Positioned changes of the fetched rowset (row 0: every row); true when
  // each row has the status the operation gives.
  virtual bool UpdateRow(int row, int lock);
  virtual bool AddRow(int row, int lock);
  virtual bool DeleteRow(int row, int lock);

 private:
  bool SetPosition(int row, int operation, int lock, unsigned short status);
};

class CDynamicBulkSet : public CBulkRecordsetMod {
 public:
  explicit CDynamicBulkSet(CDatabase* database) : CBulkRecordsetMod(database) {}
  ~CDynamicBulkSet() override;
  void Close() override;
  void DoBulkFieldExchange(CFieldExchange* fx) override;
  void CheckRowsetError(RETCODE retCode) override;

  int m_nBoundColumns = 0;
  std::unique_ptr<LPSTR[]> m_Values;
  std::unique_ptr<long*[]> m_Lengths;

  // The text buffer length of a column of that size.
  static int BufferLength(unsigned long columnSize);

 private:
  std::vector<int> bufferLengths_;
};

class CTables : public CRecordset {
 public:
  explicit CTables(CDatabase* database) : CRecordset(database) { m_nFields = 5; }
  ~CTables() override;
  CString GetDefaultConnect() override { return CString(); }
  CString GetDefaultSQL() override { return CString(); }
  void DoFieldExchange(CFieldExchange* fx) override;
  // The catalogue rows of the tables that match (null: any); 0 when the
  // driver has no catalogue. Throws CDBException.
  int Open(LPCTSTR qualifier, LPCTSTR owner, LPCTSTR name, LPCTSTR tableType, UINT openType = forwardOnly);
  using CRecordset::Open;

  CString m_strTableQualifier;
  CString m_strTableOwner;
  CString m_strTableName;
  CString m_strTableType;
  CString m_strRemarks;
};
