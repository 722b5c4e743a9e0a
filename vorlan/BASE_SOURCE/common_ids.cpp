// common_utils: GUID texts, entry-point binding, the critical-section
// holder, threads and the command-line argument.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <cstdarg>
#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"

// Makes GUID texts, binds library entry points, holds critical sections, starts threads and reads
// the command-line argument. The text functions leave their out parameter untouched on failure, so
// MakeGuidString hands back the old text when no GUID, or an all-zero one, is delivered.
// MakeGuidStringCStr builds on it for heap strings. StartThread passes its object to
// RunThreadObject, and both keep that object's Running flag.
std::string& MakeGuidString(std::string& out) {
  GUID guid{};
  if (CoCreateGuid(&guid) != S_OK) return out;
  bool zero = guid.Data1 == 0 && guid.Data2 == 0 && guid.Data3 == 0;
  for (uint8_t byte : guid.Data4) zero = zero && byte == 0;
  if (zero) return out;
  char text[40];
  snprintf(text, sizeof text, "%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
           guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
           guid.Data4[7]);
  out = text;
  return out;
}

char* MakeGuidStringCStr(char*& out) {
  std::string text;
  if (MakeGuidString(text).empty()) return out;
  char* replacement = new char[text.size() + 1];
  memcpy(replacement, text.c_str(), text.size() + 1);
  // The old buffer must be null or come from new[]; it goes only after the copy is complete.
  delete[] out;
  out = replacement;
  return out;
}

// Expects exactly count pairs of void** and const char* after count. It stops at the first missing
// name: that slot becomes null and later slots keep their old values.
bool ResolveEntryPoints(HMODULE module, int count, ...) {
  if (!module) return false;
  va_list arguments;
  va_start(arguments, count);
  bool all = true;
  for (int i = 0; i < count; ++i) {
    void** slot = va_arg(arguments, void**);
    const char* name = va_arg(arguments, const char*);
    void* address = reinterpret_cast<void*>(GetProcAddress(module, name));
    if (slot) *slot = address;
    if (!address) {
      all = false;
      break;
    }
  }
  va_end(arguments);
  return all;
}

TCriticalSectionLock::TCriticalSectionLock(CRITICAL_SECTION* section, int, bool enter)
    : section_(section), entered_(false) {
  if (section_ && enter) {
    EnterCriticalSection(section_);
    entered_ = true;
  }
}

void TCriticalSectionLock::Release() {
  if (section_ && entered_) LeaveCriticalSection(section_);
  // Clearing the flag makes a second Release harmless, since a section may be left only once per
  // entry.
  entered_ = false;
}

namespace {

unsigned RunThreadObject(void* parameter) {
  auto* object = static_cast<TThreadObject*>(parameter);
  object->Run();
  // This is the thread's last access to the object, which must stay alive until then.
  InterlockedExchange(&object->Running, 0);
  return 0;
}

}  // namespace

HANDLE StartThread(TThreadObject* object, int priority) {
  if (!object) return nullptr;
  InterlockedExchange(&object->Running, 1);
  unsigned id = 0;
  uintptr_t thread =
      _beginthreadex(nullptr, PTHREAD_STACK_MIN, RunThreadObject, object, CREATE_SUSPENDED, &id);
  if (!thread) {
    InterlockedExchange(&object->Running, 0);
    return nullptr;
  }
  // The thread is still suspended here, so Run cannot start before ThreadHandle and the priority
  // are set.
  HANDLE handle = reinterpret_cast<HANDLE>(thread);
  object->ThreadHandle = handle;
  SetThreadPriority(handle, priority);
  ResumeThread(handle);
  return handle;
}

bool GetCommandLineArgument(std::string& out, bool mustExist) {
  const char* line = GetCommandLineA();
  if (!line) return false;
  const char* p = line;
  if (*p == '"') {
    const char* end = strchr(p + 1, '"');
    p = end ? end + 1 : p + strlen(p);
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t' || *p == '"') ++p;
  // The whole rest of the line is one argument: "C:/a b.exe" "x y.txt" yields x y.txt.
  std::string argument = p;
  while (!argument.empty() && (argument.back() == '"' || argument.back() == ' '))
    argument.pop_back();
  if (argument.empty()) return false;
  if (mustExist && !FileExists(argument.c_str())) return false;
  out = argument;
  return true;
}
