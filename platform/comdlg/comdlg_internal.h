// Internal helpers of the common-dialog layer.
#pragma once

#include <string>
#include <vector>

#include "platform/comdlg/comdlg.h"

namespace platform_comdlg {

void SetExtendedError(DWORD error);

// German texts on a German system.
bool GermanUi();
inline const char* Text(const char* german, const char* english) {
  return GermanUi() ? german : english;
}

// The text of a control.
std::string ItemText(HWND dialog, int id);

// The entries of a folder (native path in Windows-1252): folders and files
// apart, sorted as the kernel's find does; hidden names left out.
void ListFolder(const std::string& folder, std::vector<std::string>& folders,
                std::vector<std::string>& files);

// Folder with a trailing "/" removed, "" stays "".
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsFolder(const std::string& path);
bool Exists(const std::string& path);
std::string CurrentFolder();
// The folder above `path` ("/" stays "/").
std::string ParentFolder(const std::string& path);

}  // namespace platform_comdlg
