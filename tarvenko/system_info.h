// TSystemInfo, the calculator's build: folders, screen and separators.
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

// The drive and folder of the running program's file, ending with a path
// separator, into `buffer` (at least MAX_PATH characters); returns it.
char* GetModuleDirectory(char* buffer);

// A value object built where it is needed. Members keep their previous
// value when a system call fails.
class TSystemInfo {
 public:
  // Sets the three texts empty, then Refresh.
  TSystemInfo();
  // Reads the separators, the instance handle, the program folder, the
  // screen values, the system folder and the Windows folder.
  void Refresh();

  std::string program_folder;  // ends with a separator
  std::string system_folder;   // empty when it cannot be read
  bool system_folder_available = false;
  std::string windows_folder;  // exactly one trailing separator
  int screen_width = 0;
  int screen_height = 0;
  int colour_bits = 0;
  HINSTANCE instance = nullptr;
  char date_separator = '.';
  char decimal_separator = ',';
  char time_separator = ',';
};
