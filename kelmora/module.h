// The module state of the exchange library: the application object, the
// record of the current call, the import mode, the recent definition
// lists, the path mapper and the override statement. Built at load in this
// order, destroyed at unload in reverse; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "platform/mfc/mfc.h"

// The bits of the call flags that the library tests.
enum KelmoraCallFlags : uint32_t {
  kOfferNewDatabase = 0x1,
  kOfferCompleteDatabase = 0x2,
  kOfferAppend = 0x4,
  kOfferLinkedTable = 0x8,
  kCategoryDialog = 0x10,
  kConnectMode = 0x20,
  kMoveButtons = 0x40,
  kInsertMode = 0x80,
  kWizardOnly = 0x400,
  kCaptionColumns = 0x1000,
  kNoRecentList = 0x4000,
  kMySqlFirstRowOnly = 0x8000,
  kAccessImport = 0x200000,
};

struct KelmoraCallContext {
  CString m_DocumentPath;
  uint32_t m_Flags = 0;
  int32_t m_FieldCount = 0;
  const char* const* m_Names = nullptr;
  const char* const* m_OwnNames = nullptr;
  ImportFieldCallback m_FieldCallback = nullptr;
};

// The library's application object. Unlike a program's it leaves the
// host's AfxGetApp and main window alone; its profile is "kelmora.INI" in
// the Windows folder. ExitInstance runs when the library is unloaded.
class CKelmoraApp : public CWinApp {
 public:
  CKelmoraApp();
  ~CKelmoraApp() override;
  // Writes both recent lists to the profile.
  int ExitInstance() override;
};

CKelmoraApp& KelmoraApp();
CGlobalInfo& GlobalInfo();
KelmoraCallContext& CallContext();
bool& ImportMode();
PathMapperCallback& PathMapper();
CString& OverrideStatement();
std::vector<CString>& ImportList();
std::vector<CString>& ExportList();

// Appends path to a recent list unless it is empty or there already.
void AddToRecentList(std::vector<CString>& list, const CString& path);
// Loads a recent list from the section prefix + application name: only
// non-empty names of existing files, without duplicates.
void LoadRecentList(std::vector<CString>& list, const char* prefix);
void SaveRecentList(const std::vector<CString>& list, const char* prefix);

// Passes DATASOURCE through the host's path mapper in a 260-byte buffer.
// False, DATASOURCE unchanged, when it does not fit; true without mapper.
bool ApplyPathMapper(CString& dataSource);

// A box titled with the application name, owned by the thread's main
// window (the wizard while it runs): information icon unless another icon
// or a question is asked.
int KelmoraMessageBox(LPCTSTR text, UINT type = MB_OK | MB_ICONINFORMATION, HWND owner = nullptr);
