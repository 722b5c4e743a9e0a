// WinExec, child process handles, the token calls and ExitWindowsEx.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/error.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/path_internal.h"
#include "platform/kernel/system.h"
#include "platform/kernel/text.h"
#include "platform/kernel/thread.h"

// Starts programs, tracks child processes behind handles and answers the token and shutdown calls.
// A process handle polls its child and keeps the exit status under a mutex, since the system hands
// that status out only once; waiting and asking for the exit code share this path. Programs
// started by WinExec get no handle and are reaped by a detached thread instead. Token calls check
// their arguments and report success without changing any privilege, while shutdown is refused.
extern char** environ;

namespace {

class ProcessObject : public kernel_internal::Waitable {
 public:
  explicit ProcessObject(pid_t child) : pid(child) {}

  bool Wait(DWORD milliseconds) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
      {
        // The lock spans waitpid and the recording of its result. Otherwise a second waiter could
        // find the child already reaped before `exited` is set.
        std::lock_guard<std::mutex> lock(mutex);
        if (exited) return true;
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid) {
          exited = true;
          // A normal exit gives its own status; a child killed by signal 9 gives 128 + 9 = 137.
          code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                   : static_cast<DWORD>(128 + WTERMSIG(status));
          return true;
        }
        if (result < 0 && errno != EINTR) {
          exited = true;  // not our child any more: count it as ended
          return true;
        }
      }
      if (milliseconds == INFINITE) {
        // Sleeps until the child has ended without reaping it, and without
        // the lock, so GetExitCodeProcess answers meanwhile; the next round
        // reaps it.
        siginfo_t info;
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        continue;
      }
      // Tested after the poll, so Wait(0) still looks at the child once before it gives up.
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Sleep(2);
    }
  }

  const pid_t pid;
  std::mutex mutex;
  bool exited = false;
  DWORD code = STILL_ACTIVE;
};

// Carries no data: its type alone lets a lookup tell a token handle from other handles.
class TokenObject : public kernel_internal::KernelObject {};

// Splits a command line by the Win32 rules.
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> arguments;
  const char* p = line;
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string argument;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      // Backslashes are special only before a quote. Three and a quote give one backslash and a
      // literal quote; two and a quote give one backslash, and the quote is left for the next
      // round, where it switches quoting. Elsewhere they are copied unchanged.
      if (*p == '\\') {
        size_t backslashes = 0;
        while (*p == '\\') ++backslashes, ++p;
        if (*p == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2) {
            argument += '"';
            ++p;
          }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (*p == '"') {
        quoted = !quoted;
        ++p;
      } else {
        argument += *p++;
      }
    }
    // Pushed even when empty, so a pair of quotes on its own counts as an argument.
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace

// A fixed pseudo handle that is not registered in the handle table, so functions taking a process
// handle must compare against it before a lookup.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE OpenChildProcessHandle(int pid) {
  // waitpid reads 0 and negative numbers as process groups or any child, so such an object could
  // reap children that belong to others.
  if (pid <= 0) return nullptr;
  return kernel_internal::RegisterHandle(std::make_shared<ProcessObject>(pid));
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  if (process == GetCurrentProcess()) {
    if (exit_code) *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  auto object = kernel_internal::LookupHandleAs<ProcessObject>(process);
  if (!object || !exit_code) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Polls once so that a child that has just ended reports its real code. It must come before the
  // lock below, because Wait takes the same non-recursive mutex.
  object->Wait(0);
  std::lock_guard<std::mutex> lock(object->mutex);
  *exit_code = object->code;
  return TRUE;
}

UINT WinExec(LPCSTR command_line, UINT) {
  if (!command_line) return 0;
  std::vector<std::string> arguments = SplitCommandLine(command_line);
  if (arguments.empty()) return 0;
  std::string program = kernel_internal::NativePath(arguments[0].c_str());
  std::vector<std::string> native;
  native.push_back(program);
  for (size_t i = 1; i < arguments.size(); ++i) native.push_back(Utf8FromAnsi(arguments[i]));
  std::vector<char*> argv;
  // These pointers lead into the strings of `native`, which must not grow or change until the
  // spawn call has returned.
  for (std::string& argument : native) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value; errno is not used. A program name without a slash is
  // searched for in PATH.
  const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (result != 0) {
    switch (result) {
      // Only a name with a folder part can have a missing folder; a bare name that PATH does not
      // yield is simply a missing file.
      case ENOENT: return program.find('/') != std::string::npos
                              ? static_cast<UINT>(kernel_internal::PathError(program, ENOENT))
                              : ERROR_FILE_NOT_FOUND;
      case ENOTDIR: return ERROR_PATH_NOT_FOUND;
      case EACCES: return ERROR_ACCESS_DENIED;
      case ENOEXEC: return ERROR_BAD_FORMAT;
      default: return 0;
    }
  }
  // Nobody waits for the program: reap it when it ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // WinExec reports success by a value above 31; the error codes returned above lie below that.
  return 33;
}

BOOL OpenProcessToken(HANDLE, DWORD, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = kernel_internal::RegisterHandle(std::make_shared<TokenObject>());
  return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR name, PLUID luid) {
  static const char* const kPrivileges[] = {
      "SeCreateTokenPrivilege", "SeAssignPrimaryTokenPrivilege", "SeLockMemoryPrivilege",
      "SeIncreaseQuotaPrivilege", "SeMachineAccountPrivilege", "SeTcbPrivilege", "SeSecurityPrivilege",
      "SeTakeOwnershipPrivilege", "SeLoadDriverPrivilege", "SeSystemProfilePrivilege", "SeSystemtimePrivilege",
      "SeProfileSingleProcessPrivilege", "SeIncreaseBasePriorityPrivilege", "SeCreatePagefilePrivilege",
      "SeCreatePermanentPrivilege", "SeBackupPrivilege", "SeRestorePrivilege", "SeShutdownPrivilege",
  };
  if (!name || !luid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (size_t i = 0; i < sizeof kPrivileges / sizeof kPrivileges[0]; ++i) {
    if (lstrcmpiA(name, kPrivileges[i]) == 0) {
      // The value comes from the position, so the table's order must not change: the first entry
      // gives 2 and SeShutdownPrivilege, at index 17, gives 19.
      luid->LowPart = static_cast<DWORD>(i + 2);  // the values Win32 gives them
      luid->HighPart = 0;
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_SUCH_PRIVILEGE);
  return FALSE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD return_length) {
  if (!kernel_internal::LookupHandleAs<TokenObject>(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (return_length) *return_length = 0;
  // Win32 callers read the last error even after TRUE, to learn whether all privileges were
  // assigned, so a stale error must be cleared.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ExitWindowsEx(UINT, DWORD) {
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return FALSE;
}
