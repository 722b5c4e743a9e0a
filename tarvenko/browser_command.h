// The browser of the link control: its program path from the open command
// that the registry holds for web addresses.
#pragma once

#include <string>

// The program path of a command line such as `"C:\Program Files\B\b.exe"
// -url "%1"`: it starts after leading quotes or blanks and ends at the first
// blank or quote after the last path separator ("\" or "/"); a command that
// starts with a quote ends its path at the closing quote. A path that
// contains a blank comes back in quotes. Empty for an empty command.
std::string BrowserPathFromCommand(const std::string& command);

// The path without the quotes BrowserPathFromCommand may put around it.
std::string UnquotedPath(const std::string& path);
