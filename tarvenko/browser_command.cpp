// Taking the browser's program path from a registered command line.
#include "tarvenko/browser_command.h"

// Cuts the program path out of a command line and can strip its quotes again. A leading quote
// makes the closing quote the end; otherwise the last separator is found first, so blanks in
// folder names don't end the path.
std::string BrowserPathFromCommand(const std::string& command) {
  size_t start = command.find_first_not_of(" \"");
  if (start == std::string::npos) return {};
  size_t end;
  if (command.find_first_not_of(' ') != std::string::npos &&
      command[command.find_first_not_of(' ')] == '"') {
    end = command.find('"', start);
  } else {
    size_t separator = command.find_last_of("\\/");
    size_t from = separator == std::string::npos || separator < start ? start : separator;
    end = command.find_first_of(" \"", from);
  }
  std::string path = command.substr(start, end == std::string::npos ? end : end - start);
  // C:\My Apps\b.exe comes back in quotes.
  if (path.find(' ') != std::string::npos) path = "\"" + path + "\"";
  return path;
}

std::string UnquotedPath(const std::string& path) {
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    return path.substr(1, path.size() - 2);
  }
  return path;
}
