// Starting programs without a shell: posix_spawn with an argument list.
#include "platform/shell/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/shell/system_text.h"

// Turns argument lists into child processes and collects their exit status. Both start functions
// go through Spawn, which converts the texts, sets up standard input and the working folder, and
// reports failure through errno. Each process started must later be given to either WaitProcess or
// DetachProcess, or it remains as a zombie while this program runs.
extern char** environ;

namespace platform_shell {

// haveArgument tells an empty quoted argument from a mere gap: a "b c" "" gives three arguments,
// the last one empty. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inQuotes = false;
  bool haveArgument = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      haveArgument = true;
    } else if (!inQuotes && (c == ' ' || c == '\t')) {
      if (haveArgument) arguments.push_back(current);
      current.clear();
      haveArgument = false;
    } else {
      current += c;
      haveArgument = true;
    }
  }
  if (haveArgument) arguments.push_back(current);
  return arguments;
}

std::vector<std::string> ProgramSetting(const char* section, const char* key,
                                        const char* fallback) {
  char value[1024] = "";
  GetProfileStringA(section, key, "", value, sizeof value);
  std::vector<std::string> arguments = SplitArguments(value);
  if (arguments.empty()) arguments = SplitArguments(fallback);
  return arguments;
}

namespace {

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& directory,
            int inputDescriptor, const std::vector<size_t>& paths) {
  if (arguments.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> native;
  native.reserve(arguments.size());
  for (const std::string& argument : arguments) native.push_back(ToSystemText(argument));
  // Paths are converted afresh from the original argument, replacing the plain text conversion
  // made above.
  for (size_t index : paths) {
    if (index < arguments.size()) native[index] = ToSystemPath(arguments[index]);
  }
  // argv points into the strings of native, so native must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& argument : native) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputDescriptor >= 0)
    posix_spawn_file_actions_adddup2(&actions, inputDescriptor, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string nativeDirectory = ToSystemPath(directory);
  if (!nativeDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, nativeDirectory.c_str());
  pid_t process = -1;
  int error = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error code rather than setting errno, so it is stored there for the
  // callers.
  if (error != 0) {
    errno = error;
    return -1;
  }
  return process;
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& arguments, const std::string& directory,
                   const std::vector<size_t>& paths) {
  return Spawn(arguments, directory, -1, paths);
}

pid_t StartProcessWithInput(const std::vector<std::string>& arguments, int* input) {
  int ends[2];
  // Close-on-exec keeps the caller's end out of the child; otherwise the child would hold its own
  // input open and never see its end. The copy made on descriptor 0 does not inherit the flag.
  if (!input || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  pid_t process = Spawn(arguments, "", ends[1], {});
  // Saved because the close calls may change errno.
  int error = errno;
  close(ends[1]);
  if (process < 0) {
    close(ends[0]);
    errno = error;
    return -1;
  }
  shutdown(ends[0], SHUT_RD);
  *input = ends[0];
  return process;
}

int WaitProcess(pid_t process) {
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again. A process killed by a signal
  // gives -1, as a failed wait does.
  while (waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void DetachProcess(pid_t process) {
  // waitpid takes 0 and negative ids as process groups or any child, and would reap processes that
  // belong to others.
  if (process <= 0) return;
  std::thread([process] { WaitProcess(process); }).detach();
}

}  // namespace platform_shell
