// common_utils: the list of recent files in a profile (no caller). The
// window layer has no menu bars, so the menu part does nothing here.
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/common_utils.h"

void UpdateRecentFileMenu(TWindow* application, int firstCommand, int position,
                          const char* profileFile, const char* section, const char* newFile) {
  if (!profileFile || !section) return;
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    char key[8] = {'F', 'I', 'L', 'E', static_cast<char>('0' + i), '\0'};
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, profileFile);
    // Names keep their case: file names here are case-sensitive, and a
    // lower-cased name would name no file.
    std::string file = value;
    if (!file.empty() && FileExists(file.c_str())) files.push_back(file);
  }
  if (newFile && *newFile) {
    std::string added = newFile;
    std::erase(files, added);
    files.insert(files.begin(), added);
    if (files.size() > 10) files.resize(10);
    for (int i = 0; i < 10; ++i) {
      char key[8] = {'F', 'I', 'L', 'E', static_cast<char>('0' + i), '\0'};
      WritePrivateProfileStringA(
          section, key, i < static_cast<int>(files.size()) ? files[i].c_str() : "", profileFile);
    }
    return;
  }
  // The window layer has no menu bars: there is no menu to list the files
  // in, and the list stays in the profile.
  (void)application;
  (void)firstCommand;
  (void)position;
}
