// MFC's application and thread classes and the Afx functions.
//
// A program defines one static CWinApp-derived object and starts with
//   int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
// AfxWinMain starts the window layer (Qt, on the calling thread, which
// becomes the GUI thread), runs InitInstance and, when it returns TRUE,
// the message loop until WM_QUIT, then ExitInstance.
#pragma once

#include "platform/mfc/mfc_window.h"

class CWinThread;
typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
 public:
  CWinThread() = default;
  ~CWinThread() override;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;  // the object deletes itself when the thread ends
  CWnd* m_pMainWnd = nullptr;
  operator HANDLE() const { return m_hThread; }
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
};

// Starts `proc(param)` on a new thread. With m_bAutoDelete (the default)
// the returned object is deleted when the thread ends; with
// CREATE_SUSPENDED the thread waits for ResumeThread. Null on failure.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication() { return TRUE; }
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // The message loop: runs until WM_QUIT, with PreTranslateMessage.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);

  // The program's profile: m_pszProfileName (the program file's name with
  // ".INI" appended) in the Windows folder, through the kernel's INI
  // functions. Reading errors give the default; writing errors FALSE.
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);

  // 3-D controls and the control container need nothing here.
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }
  void SetRegistryKey(LPCTSTR) {}

  HICON LoadIcon(UINT id) const { return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id)); }
  HICON LoadIcon(LPCTSTR name) const { return ::LoadIconA(m_hInstance, name); }
  HICON LoadStandardIcon(LPCTSTR name) const { return ::LoadIconA(nullptr, name); }
  HCURSOR LoadCursor(UINT id) const { return ::LoadCursorA(m_hInstance, MAKEINTRESOURCEA(id)); }
  HCURSOR LoadStandardCursor(LPCTSTR name) const { return ::LoadCursorA(nullptr, name); }

  HINSTANCE m_hInstance = nullptr;
  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;

 protected:
  // The application object of a shared library: named after the library
  // module (its profile is "<module>.INI"); it does not replace the host's
  // AfxGetApp or main window.
  struct LibraryModule {
    LPCTSTR moduleName;
  };
  CWinApp(LPCTSTR appName, LibraryModule module);

 private:
  std::string appName_, exeName_, profileName_, commandLine_;
  friend int AfxWinMain(int argc, char** argv);
  void SetNames();
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();
inline BOOL AfxEnableControlContainer() { return TRUE; }
// Runs the program's CWinApp (see above); returns the exit code.
int AfxWinMain(int argc, char** argv);
// A message box titled with the application's name, owned by the main window.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
