// The run-time bindings in a copy of the output folder with stand-in
// libraries: where they look, what they refuse, what they reach and the
// order of the unload.
#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Tells whether a loaded object's path ends in the given text. "/libkelmora.so" therefore finds
// the library in any folder, its slash ruling out longer file names, while a full path finds just
// that copy.
bool Mapped(const std::string& file) {
  // The callback is a plain function pointer and can capture nothing, so the text and the result
  // travel through its data pointer.
  struct Search {
    const std::string* file;
    bool found;
  } search{&file, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search& s = *static_cast<Search*>(data);
        const std::string name = info->dlpi_name;
        // The length test must come first: for a shorter name, such as the empty one of the main
        // program, the subtraction would wrap around and compare would throw.
        if (name.size() >= s.file->size() &&
            name.compare(name.size() - s.file->size(), s.file->size(), *s.file) == 0)
          s.found = true;
        // Zero continues the walk; another value would end it.
        return 0;
      },
      &search);
  return search.found;
}

class BindingCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken from the running program, so the tests do not depend on the working directory.
    output = fs::read_symlink("/proc/self/exe").parent_path();
    folder = vorlan_test::MakeTempDir("copy");
    for (const auto& entry : fs::directory_iterator(output)) {
      const std::string name = entry.path().filename();
      if (name.rfind("libplatform_", 0) == 0 || name == "libvorlan.so" || name == "binding_host")
        fs::copy_file(entry.path(), folder / name);
    }
    log = folder / "calls.log";
    setenv("VORLAN_STANDIN_LOG", log.c_str(), 1);
  }
  void Place(const char* standin, const char* as) {
    fs::remove(folder / as);
    fs::copy_file(output / "standins" / standin, folder / as);
  }
  // The log grows over the whole test, so later expectations repeat the earlier lines.
  std::string Calls() { return vorlan_test::ReadFile(log); }
  // Runs the copied host; its output.
  std::string Host(const char* scenario, int* status) {
    const std::string command = (folder / "binding_host").string() + " " + scenario;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose waits for the host to end, so its log lines are complete when Host returns. A failed
    // popen gives -1, which does not count as a normal exit, and the status becomes -1.
    const int raw = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }

  // The log path is fixed in SetUp and does not follow when a test changes folder.
  fs::path output, folder, log;
};

using SetName = int (*)(const char*);

TEST_F(BindingCopies, KelmoraIsLoadedFromTheLibrarysFolderOnly) {
  // The output folder, this host's folder, holds the real libkelmora.so;
  // the copied library's folder holds none.
  ASSERT_TRUE(fs::exists(output / "libkelmora.so"));
  const std::string vorlan = (folder / "libvorlan.so").string();
  // The full path makes the loader take the copy without searching for the name.
  void* library = dlopen(vorlan.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto setName = reinterpret_cast<SetName>(dlsym(library, "VORLAN_SetApplicationName"));
  ASSERT_NE(setName, nullptr);
  EXPECT_EQ(setName("Lohnbüro"), 1);
  EXPECT_FALSE(Mapped("/libkelmora.so"));
  EXPECT_EQ(Calls(), "");

  // A library lacking one of its names is refused and freed.
  Place("libkelmora_partial.so", "libkelmora.so");
  EXPECT_EQ(setName("Lohnbüro"), 1);
  EXPECT_FALSE(Mapped("/libkelmora.so"));
  EXPECT_EQ(Calls(), "kelmora freed\n");

  // Copied in later: the next use loads it and the name reaches it.
  Place("libkelmora_full.so", "libkelmora.so");
  EXPECT_EQ(setName("Lohnbüro"), 1);
  // The full path is checked here, since a match on the file name alone would also accept the one
  // in the output folder.
  EXPECT_TRUE(Mapped((folder / "libkelmora.so").string()));
  EXPECT_EQ(Calls(), "kelmora freed\nODBC_SETAPPNAME Lohnbüro\n");
  EXPECT_EQ(setName(nullptr), 1);  // emptied: nothing to pass on

  // Closing libvorlan.so must release the library it loaded itself, which the second "kelmora
  // freed" confirms.
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_FALSE(Mapped("/libkelmora.so"));
  EXPECT_EQ(Calls(), "kelmora freed\nODBC_SETAPPNAME Lohnbüro\nkelmora freed\n");
}

TEST_F(BindingCopies, PentavelNeedsAllItsNames) {
  int status = -1;
  EXPECT_EQ(Host("load", &status), "kelmora 0 pentavel 0\n");
  EXPECT_EQ(status, 0);
  Place("libpentavel_partial.so", "libpentavel.so");
  EXPECT_EQ(Host("load", &status), "kelmora 0 pentavel 0\n");
  // One line for two runs: the first found no library to free, the second loaded the partial one
  // and gave it up.
  EXPECT_EQ(Calls(), "pentavel freed\n");
  Place("libpentavel_full.so", "libpentavel.so");
  Place("libkelmora_full.so", "libkelmora.so");
  EXPECT_EQ(Host("load", &status), "kelmora 1 pentavel 1\n");
}

TEST_F(BindingCopies, AFolderPathOverMaxPathIsTakenWhole) {
  // Each step adds 41 characters, the slash included, and the loop stops at 300 or more, beyond
  // the 260 of MAX_PATH. A start of 30 characters takes seven steps and ends at 317. Splitting the
  // path keeps every single name within the file system's limit.
  fs::path deep = folder;
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  // The iterator also meets the new "ddd..." folder, which the regular-file test leaves out.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), deep / entry.path().filename());
  // Place and Host build their paths from folder, so from here on both work in the deep copy.
  folder = deep;
  Place("libpentavel_full.so", "libpentavel.so");
  Place("libkelmora_full.so", "libkelmora.so");
  int status = -1;
  EXPECT_EQ(Host("load", &status), "kelmora 1 pentavel 1\n");
}

TEST_F(BindingCopies, UnloadClosesLinksThenFreesPentavelThenKelmora) {
  Place("libpentavel_full.so", "libpentavel.so");
  Place("libkelmora_full.so", "libkelmora.so");
  int status = -1;
  Host("unload", &status);
  EXPECT_EQ(status, 0);
  // The order is the point: closing a link calls into its library, so both links must be closed
  // while the libraries are still loaded.
  EXPECT_EQ(Calls(), "MySQLDeleteCon 7\nODBC_CLOSE_DBHANDLE 9\npentavel freed\nkelmora freed\n");
}

}  // namespace
