// CWinApp, CWinThread and the Afx functions.
#include <climits>
#include <string>

#include "platform/mfc/mfc.h"

namespace {

// Keeps track of the program's application object and starts its message loop. The CWinApp
// constructor without a LibraryModule stores the object in g_app, which the Afx getters read.
// AfxWinMain then prepares the user layer, fills in the command line and calls InitApplication,
// InitInstance and Run, so the object has to exist before AfxWinMain is called. AfxBeginThread
// pairs a CWinThread object with a system thread, and ThreadMain runs the procedure on it.
CWinApp* g_app = nullptr;

DWORD WINAPI ThreadMain(LPVOID parameter) {
  auto* thread = static_cast<CWinThread*>(parameter);
  UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  // The destructor also closes the thread handle. With m_bAutoDelete set, a pointer from
  // AfxBeginThread is valid only until the procedure returns, so a caller that needs it longer
  // must clear the flag while the thread is still suspended.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

}  // namespace

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) return nullptr;
  auto* thread = new CWinThread();
  thread->m_pfnThreadProc = proc;
  thread->m_pThreadParams = param;
  // Started held, so the object is complete before the thread may delete it.
  HANDLE handle = ::CreateThread(security, stackSize, ThreadMain, thread, flags | CREATE_SUSPENDED, &thread->m_nThreadID);
  if (!handle) {
    delete thread;
    return nullptr;
  }
  thread->m_hThread = handle;
  ::SetThreadPriority(handle, priority);
  // From here on the thread may already have ended and deleted the object, so nothing after this
  // line may read its members. A caller that passed CREATE_SUSPENDED has to resume the thread
  // itself.
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return thread;
}

CWinApp::CWinApp(LPCTSTR appName) {
  if (appName) appName_ = appName;
  g_app = this;
  m_pszAppName = appName_.empty() ? nullptr : appName_.c_str();
  SetNames();
}

// Leaves g_app alone, so the Afx getters go on answering for the host program. The names come from
// the module instead of the program file, and a null or empty appName falls back to the module
// name.
CWinApp::CWinApp(LPCTSTR appName, LibraryModule module) {
  exeName_ = module.moduleName ? module.moduleName : "";
  appName_ = appName && *appName ? appName : exeName_;
  profileName_ = exeName_ + ".INI";
  m_pszExeName = exeName_.c_str();
  m_pszProfileName = profileName_.c_str();
  m_pszAppName = appName_.c_str();
}

CWinApp::~CWinApp() {
  // If a later object has taken over g_app, destroying the older one must not unregister it.
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetNames() {
  // Named after the program file, not argv[0]: a renamed link or a relative
  // path starts the same program with the same profile.
  char buffer[PATH_MAX];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A result as large as the buffer means the path was cut; it then counts as empty rather than
  // giving a wrong name.
  std::string path(buffer, n < sizeof buffer ? n : 0);
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // Cuts the last extension: "/opt/tool.exe" gives "tool" and the profile "tool.INI". A name whose
  // only dot comes first stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  exeName_ = name;
  profileName_ = exeName_ + ".INI";
  if (appName_.empty()) appName_ = exeName_;
  // These pointers look into the string members and have to be set again whenever one of those
  // strings changes.
  m_pszExeName = exeName_.c_str();
  m_pszProfileName = profileName_.c_str();
  m_pszAppName = appName_.c_str();
}

int CWinApp::Run() {
  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0)) {
    CWnd::PumpTranslateAndDispatch(&msg, [this](MSG* m) { return PreTranslateMessage(m); });
  }
  int code = ExitInstance();
  // A nonzero result of ExitInstance wins; otherwise the code posted with the quit message is
  // returned.
  return code ? code : static_cast<int>(msg.wParam);
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg); }

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  std::string buffer(4096, '\0');
  for (;;) {
    DWORD n = ::GetPrivateProfileStringA(section, entry, defaultValue ? defaultValue : "", buffer.data(),
                                         static_cast<DWORD>(buffer.size()), m_pszProfileName);
    // The call reports size - 1 when it had to cut the value, so 4095 in the first buffer of 4096
    // means trying again with 16384. The loop gives up growing once the buffer exceeds 16 MB and
    // returns what it has.
    if (n + 1 < buffer.size() || buffer.size() > (1u << 24)) return CString(buffer.data(), static_cast<int>(n));
    buffer.resize(buffer.size() * 4);
  }
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  return ::GetPrivateProfileIntA(section, entry, defaultValue, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  return ::WritePrivateProfileStringA(section, entry, value, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  return WriteProfileString(section, entry, std::to_string(value).c_str());
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

LPCTSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : ""; }

int AfxWinMain(int argc, char** argv) {
  // Static, so that the address handed to InitUserLayer stays valid after this function returns.
  static int storedArgc = 0;
  storedArgc = argc;
  InitUserLayer(&storedArgc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + AnsiFromUtf8(argv[i]);
  app->commandLine_ = commandLine;
  app->m_lpCmdLine = app->commandLine_.data();
  // When either step fails, the message loop is skipped but ExitInstance still runs and supplies
  // the exit code.
  if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
  // Without an icon: the exclamation mark for OK boxes, the question mark
  // for yes/no boxes, as the framework does.
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK: case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
      case MB_YESNO: case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  CWnd* main = AfxGetMainWnd();
  return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(promptId);
  return AfxMessageBox(text, type, helpId);
}
