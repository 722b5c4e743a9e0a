// Internal: the system's message texts for FormatMessageA.
#pragma once

#include <string>

#include <cstddef>

#include "platform/kernel/module.h"
#include "platform/kernel/win_types.h"

namespace kernel_internal {

constexpr DWORD WAIT_TIMEOUT_CODE = 258;

// The message tables of the built-in "netmsg.dll" and "wininet.dll".
extern const BuiltinMessage kNetworkMessages[];
extern const size_t kNetworkMessageCount;
extern const BuiltinMessage kInternetMessages[];
extern const size_t kInternetMessageCount;

// The text of system message `id`, in German or English, ending in "\r\n".
bool FindSystemMessage(DWORD id, bool german, std::string& text);

}  // namespace kernel_internal
