// Internal: module lookups shared with FormatMessageA.
#pragma once

#include <string>

#include "platform/kernel/module.h"

namespace kernel_internal {

// The text of message `id` in a built-in module's message table.
bool FindModuleMessage(HMODULE module, DWORD id, std::string& text);

// The program's own file (UTF-8 path) and its folder.
std::string ProgramFile();
std::string ProgramFolder();

}  // namespace kernel_internal
