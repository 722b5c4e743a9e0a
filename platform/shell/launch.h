// Starting programs with an argument list: the shared core of
// ShellExecuteExA, the help layer and the mail layer. Internal to the
// platform layer.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace platform_shell {

// Splits a Windows-style command-line text into arguments: blanks and tabs
// separate, double quotes group (and are dropped). No other character is
// special; nothing is expanded.
std::vector<std::string> SplitArguments(const std::string& text);

// The program of a WIN.INI setting ([section] key, `fallback` when unset),
// split into arguments. Windows-1252, as read.
std::vector<std::string> ProgramSetting(const char* section, const char* key, const char* fallback);

// Starts `arguments` (Windows-1252; the first names the program, searched
// in PATH when it holds no "/") in `directory` (empty: the current one),
// with standard input from /dev/null. Returns the process id, or -1 with
// errno set when the program cannot be started (also when exec fails).
// The arguments at the indexes in `paths` are paths and convert as paths
// do (see AnsiPathFromNative), so a found name reaches its file.
pid_t StartProcess(const std::vector<std::string>& arguments, const std::string& directory,
                   const std::vector<size_t>& paths = {});

// As StartProcess, with standard input connected to a stream socket whose
// other end goes to *input (the caller writes with send(MSG_NOSIGNAL), so a
// program that ends early causes no SIGPIPE, and closes it).
pid_t StartProcessWithInput(const std::vector<std::string>& arguments, int* input);

// Waits for a started process and returns its exit status (-1 on failure).
int WaitProcess(pid_t process);

// Lets a started process run on; it is reaped when it ends.
void DetachProcess(pid_t process);

}  // namespace platform_shell
