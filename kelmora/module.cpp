// The module: its static objects in load order, the application object,
// the recent lists and the boxes of the library.
#include "kelmora/module.h"

#include <cstring>

#include "kelmora/link_table.h"
#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"

namespace {

// Built in this order at load, destroyed in reverse at unload: the
// application object's ExitInstance writes the recent lists before they
// go, and CGlobalInfo deletes its temporary files last.
struct ModuleState {
  CGlobalInfo globalInfo;
  std::vector<CString> importList;
  std::vector<CString> exportList;
  // Set once a recent list was loaded or changed: a run that never used
  // them leaves the profile's lists alone.
  bool recentListsUsed = false;
  CKelmoraApp app;
  KelmoraCallContext callContext;
  CString overrideStatement;
  bool importMode = false;
  PathMapperCallback pathMapper = nullptr;
  // The link table is made first, so it outlives the state's release.
  ModuleState() { kelmora::FindLink(0); }
  ~ModuleState() {
    kelmora::ReleaseAllLinks();
    globalInfo.CloseDatabase();
  }
};

ModuleState& State() {
  // Made on first use from any of the library's objects; it lives until
  // the library is unloaded (or the program ends).
  static ModuleState state;
  return state;
}

// The state exists from load on, as the module's static objects do.
[[maybe_unused]] const bool g_loaded = (State(), true);

// The private working folder: made at load, removed with all it holds at
// unload, after the state above is gone.
struct WorkFolder {
  WorkFolder() { KelmoraWorkFolder(); }
  ~WorkFolder() { RemoveKelmoraWorkFolder(); }
} g_workFolder;

}  // namespace

CKelmoraApp::CKelmoraApp() : CWinApp(nullptr, LibraryModule{"kelmora"}) {}

CKelmoraApp::~CKelmoraApp() {
  try {
    ExitInstance();
  } catch (...) {
  }
}

int CKelmoraApp::ExitInstance() {
  if (State().recentListsUsed) {
    SaveRecentList(ExportList(), "EXPORT:");
    SaveRecentList(ImportList(), "IMPORT:");
  }
  return CWinApp::ExitInstance();
}

CKelmoraApp& KelmoraApp() { return State().app; }
CGlobalInfo& GlobalInfo() { return State().globalInfo; }
KelmoraCallContext& CallContext() { return State().callContext; }
bool& ImportMode() { return State().importMode; }
PathMapperCallback& PathMapper() { return State().pathMapper; }
CString& OverrideStatement() { return State().overrideStatement; }
std::vector<CString>& ImportList() { return State().importList; }
std::vector<CString>& ExportList() { return State().exportList; }

void AddToRecentList(std::vector<CString>& list, const CString& path) {
  if (path.IsEmpty() || ListContainsNoCase(list, path)) return;
  list.push_back(path);
  State().recentListsUsed = true;
}

void LoadRecentList(std::vector<CString>& list, const char* prefix) {
  State().recentListsUsed = true;
  CKelmoraApp& app = State().app;
  const CString section = CString(prefix) + GlobalInfo().m_ApplicationName;
  const int count = static_cast<int>(app.GetProfileInt(section, "NUMFILES", 0));
  for (int i = 1; i <= count && i <= 100000; ++i) {
    CString key;
    key.Format("FILE%d", i);
    CString path = app.GetProfileString(section, key, "");
    if (!path.IsEmpty() && FileExists(path)) AddToRecentList(list, path);
  }
}

void SaveRecentList(const std::vector<CString>& list, const char* prefix) {
  CWinApp& app = State().app;
  const CString section = CString(prefix) + GlobalInfo().m_ApplicationName;
  app.WriteProfileInt(section, "NUMFILES", static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) {
    CString key;
    key.Format("FILE%d", static_cast<int>(i + 1));
    app.WriteProfileString(section, key, list[i]);
  }
}

bool ApplyPathMapper(CString& dataSource) {
  PathMapperCallback mapper = PathMapper();
  if (!mapper) return true;
  if (dataSource.GetLength() >= 260) return false;
  char buffer[260] = {};
  std::memcpy(buffer, dataSource.GetString(), static_cast<size_t>(dataSource.GetLength()));
  mapper(buffer);
  buffer[259] = '\0';
  dataSource = buffer;
  return true;
}

int KelmoraMessageBox(LPCTSTR text, UINT type, HWND owner) {
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : ::GetActiveWindow();
  }
  return ::MessageBoxA(owner, text, GlobalInfo().m_ApplicationName, type);
}
