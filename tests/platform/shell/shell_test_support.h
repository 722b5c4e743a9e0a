// Test helpers for the shell layer: a recording opener script set in
// WIN.INI, and waiting for what it recorded.
#pragma once

#include <string>

namespace shell_test {

// Writes an executable script `name` into `folder` that stores its
// arguments, one per line, into `record`, and returns its path.
std::string WriteRecorder(const std::string& folder, const std::string& name,
                          const std::string& record);

// Waits (up to a minute) until `path` exists with a complete record (the
// script writes a temporary file and renames it) and returns its content.
std::string WaitForFile(const std::string& path);

}  // namespace shell_test
