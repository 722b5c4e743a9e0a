// CException, CFile, CFileException, CFileDialog and CWaitCursor.
#include <cstring>

#include "platform/mfc/mfc_file.h"

// Implements file access that reports failures as exceptions, together with the error texts, the
// common file dialog and the wait cursor. CFile keeps one native handle, null while closed; Open
// returns FALSE on failure, whereas the constructor and the transfer methods throw. Windows error
// codes pass through OsErrorToException to become a cause, which GetErrorText turns into a message
// with the file name. CFileDialog keeps its strings and path buffer in the object, and the path
// getters read that buffer after DoModal.
BOOL CException::GetErrorMessage(LPTSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  CString text = GetErrorText();
  // Without a buffer the result only tells whether a text exists. Size 0 must stop here because
  // size - 1 below would wrap around.
  if (!buffer || size == 0) return !text.IsEmpty();
  // Leaves room for the terminator: with size 5, "abcdefgh" is cut to "abcd".
  size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), size - 1);
  std::memcpy(buffer, text.GetString(), n);
  buffer[n] = '\0';
  return !text.IsEmpty();
}

int CException::ReportError(UINT type) const {
  CString text = GetErrorText();
  if (text.IsEmpty()) text = "Unbekannter Fehler";
  return AfxMessageBox(text, type);
}

int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_INVALID_HANDLE: return invalidFile;
    default: return genericException;
  }
}

CString CFileException::GetErrorText() const {
  static const char* const kTexts[] = {
      "Kein Fehler", "Unbekannter Fehler", "Die Datei wurde nicht gefunden",
      "Der Pfad ist ungültig", "Zu viele offene Dateien", "Zugriff verweigert",
      "Ungültige Datei", "Das aktuelle Verzeichnis kann nicht entfernt werden",
      "Das Verzeichnis ist voll", "Positionierungsfehler", "Ein-/Ausgabefehler",
      "Freigabeverletzung", "Sperrverletzung", "Der Datenträger ist voll",
      "Unerwartetes Dateiende"};
  // The table is indexed by cause, so its order must match the enum; causes outside it use the
  // generic text.
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
  CString text = kTexts[cause];
  if (!m_strFileName.IsEmpty()) text += CString(": ") + m_strFileName;
  return text;
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
  // Thrown by value, so handlers catch a reference and have no exception object to delete.
  throw CFileException(cause, osError, fileName);
}

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() {
  // Abort rather than Close, since Close can throw and an exception leaving a destructor ends the
  // program.
  if (m_hFile) Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  // A file still open is closed first, even if the new open then fails.
  if (m_hFile) Abort();
  m_strFileName = fileName;
  DWORD access = 0;
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // The deny flags name what others may not do, so shareDenyWrite grants them FILE_SHARE_READ.
  // Without a listed flag, others may read and write.
  switch (openFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD creation = OPEN_EXISTING;
  // modeNoTruncate matters only together with modeCreate: an existing file then keeps its content
  // instead of being emptied. Without modeCreate the file must exist.
  if (openFlags & modeCreate) creation = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE handle = ::CreateFileA(fileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    LONG os = static_cast<LONG>(::GetLastError());
    if (error) *error = CFileException(CFileException::OsErrorToException(os), os, fileName);
    return FALSE;
  }
  m_hFile = handle;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!m_hFile) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
  DWORD done = 0;
  if (!::ReadFile(m_hFile, buffer, count, &done, nullptr)) {
    LONG os = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_strFileName);
  }
  // May be less than count near the end of the file, and 0 at the end; neither is an error.
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!m_hFile) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
  DWORD done = 0;
  if (!::WriteFile(m_hFile, buffer, count, &done, nullptr)) {
    LONG os = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_strFileName);
  }
  // A short write that Windows reports as successful counts as a full disk, for example 1000 of
  // 4096 bytes written.
  if (done != count) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!m_hFile) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  // `from` goes to Windows unchanged, so the class's origin values must equal FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (!::SetFilePointerEx(m_hFile, distance, &position, from)) {
    LONG os = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::badSeek, os, m_strFileName);
  }
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!m_hFile || !::GetFileSizeEx(m_hFile, &size))
    AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  // A move by 0 from the current position returns the offset and changes nothing; a closed file
  // throws as in Seek.
  return const_cast<CFile*>(this)->Seek(0, current);
}

void CFile::Flush() {
  if (m_hFile && !::FlushFileBuffers(m_hFile)) {
    LONG os = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_strFileName);
  }
}

void CFile::Close() {
  if (!m_hFile) return;
  HANDLE handle = m_hFile;
  // Cleared before the close, so if the error below throws, the destructor does not close the
  // handle a second time.
  m_hFile = nullptr;
  if (!::CloseHandle(handle)) {
    LONG os = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(os), os, m_strFileName);
  }
}

void CFile::Abort() {
  if (m_hFile) ::CloseHandle(m_hFile);
  m_hFile = nullptr;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parentWnd)
    : open_(openFileDialog), parent_(parentWnd) {
  std::memset(&m_ofn, 0, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = flags | OFN_EXPLORER;
  if (defaultExtension) defaultExtension_ = defaultExtension;
  if (fileName) {
    // Longer names are cut to fit. No terminator is written here, so file_ has to start out
    // zeroed.
    size_t n = std::min(std::strlen(fileName), sizeof file_ - 1);
    std::memcpy(file_, fileName, n);
  }
  // MFC's "|" separators become the NULs the common dialog expects.
  if (filter) {
    filter_ = filter;
    for (char& c : filter_)
      if (c == '|') c = '\0';
    // "Text|*.txt" becomes Text, NUL, *.txt, NUL, and the terminator from c_str supplies the
    // second NUL that ends the list.
    filter_.push_back('\0');
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = parent_ ? parent_->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
  m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
  m_ofn.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
  // The same buffer carries the suggested name in and the chosen path out.
  m_ofn.lpstrFile = file_;
  m_ofn.nMaxFile = sizeof file_;
  BOOL ok = open_ ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  // Cancelling and a failure of the common dialog both give IDCANCEL.
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(file_); }

CString CFileDialog::GetFileName() const {
  CString path(file_);
  // Takes whichever separator comes last. For "C:\dir\a.txt" that is index 6, so the name starts
  // at 7; with no separator, -1 + 1 keeps the whole text.
  int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
  return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Only the last dot counts: "a.tar.gz" gives "gz".
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CWaitCursor::CWaitCursor() : previous_(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { ::SetCursor(previous_); }

// Shows the wait cursor again after something else changed it; previous_ keeps the cursor that the
// destructor puts back.
void CWaitCursor::Restore() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
