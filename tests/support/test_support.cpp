// Helpers shared by the project's tests.
#include "tests/support/test_support.h"

#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace vorlan_test {

// Finds committed test data through VORLAN_TEST_DATA, or tests/data relative to the working
// directory, and makes temporary folders below one process-wide scratch path. That path must be
// set before MakeTempDir builds a name from it.
std::string g_scratch_dir;  // set by the test main

std::string DataPath(const std::string& name) {
  const char* root = getenv("VORLAN_TEST_DATA");
  std::string base = root ? root : "tests/data";
  return base + "/" + name;
}

const std::string& ScratchDir() { return g_scratch_dir; }

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = g_scratch_dir + "/" + prefix + "XXXXXX";
  // mkdtemp fills in the six X in place, so pattern then holds the real path; failure gives an
  // empty string.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vorlan_test
