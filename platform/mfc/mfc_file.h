// MFC's exception base, CFile with CFileException, CFileDialog and
// CWaitCursor, over the kernel's files, the common dialogs and the cursor.
//
// Exceptions are thrown by value and caught by reference
// (catch (CException& e)); GetErrorMessage gives the text for a box.
#pragma once

#include "platform/comdlg/comdlg.h"
#include "platform/mfc/mfc_string.h"
#include "platform/mfc/mfc_app.h"

class CException : public CObject {
 public:
  // Copies the message, cut to `size` - 1 characters; FALSE when there is
  // none. `helpContext` gets 0.
  virtual BOOL GetErrorMessage(LPTSTR buffer, UINT size, UINT* helpContext = nullptr) const;
  // The message alone.
  virtual CString GetErrorText() const { return CString(); }
  // Shows the message in a box (MB_OK, exclamation); returns the box's answer.
  int ReportError(UINT type = MB_OK) const;
};

class CFileException : public CException {
 public:
  enum {
    none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
    invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
    lockViolation, diskFull, endOfFile
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
  CString GetErrorText() const override;
  // The cause for a Win32 error code.
  static int OsErrorToException(LONG osError);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);

class CFile : public CObject {
 public:
  enum OpenFlags {
    modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
    shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
    modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = 0x8000
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens or throws CFileException.
  CFile(LPCTSTR fileName, UINT openFlags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE on failure, with the reason in `error` when given.
  virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // Up to `count` bytes; fewer at the end of the file. Throws on an error.
  virtual UINT Read(void* buffer, UINT count);
  // All `count` bytes, or throws (diskFull, hardIO …).
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  // Closes; throws when closing fails. Abort closes without throwing.
  virtual void Close();
  virtual void Abort();
  CString GetFilePath() const { return m_strFileName; }
  BOOL IsOpen() const { return m_hFile != nullptr; }

  HANDLE m_hFile = nullptr;

 protected:
  CString m_strFileName;
};

class CFileDialog : public CWnd {
 public:
  // `filter` in MFC's form "Text|*.txt|All|*.*||".
  CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parentWnd = nullptr);
  // IDOK or IDCANCEL.
  virtual INT_PTR DoModal();
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAMEA m_ofn;

 private:
  BOOL open_;
  std::string filter_, defaultExtension_;
  char file_[4096] = {};
  CWnd* parent_;
};

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();

 private:
  HCURSOR previous_;
};
