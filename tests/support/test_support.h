// Helpers shared by the project's tests.
#pragma once

#include <string>

namespace vorlan_test {

// The folder of the project's committed test data (tests/data).
std::string DataPath(const std::string& name);

// This test process's private scratch folder. It is made by the test main
// under the original temporary folder and removed when the process ends;
// XDG_CONFIG_HOME and TMPDIR point below it.
const std::string& ScratchDir();

// Makes a new empty folder below the scratch folder and returns its path.
std::string MakeTempDir(const std::string& prefix = "t");

// Writes a whole file (binary). Returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

// Reads a whole file (binary); empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace vorlan_test
