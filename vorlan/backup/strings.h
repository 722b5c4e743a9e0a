// The backup's string resources (3001 to 3013), registered by the dialog.
#pragma once

#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"

// The library's string id; without a library module (a program that links
// the backup itself) the strings registered for any module.
inline std::string BackupString(unsigned id) {
  std::string text;
  LoadResString(text, id);
  if (text.empty()) LoadResStringEx(text, id, nullptr, false);
  return text;
}
