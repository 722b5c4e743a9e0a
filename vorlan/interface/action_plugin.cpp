// The plug-in action: each entry handed to "DBReceive" of a shared object
// that the host names or the user picks. Exactly that file is loaded, by its
// absolute real path, never searched for.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/common_dialogs.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/interface/actions.h"
#include "vorlan/interface/interface.h"

namespace vorlan_interface {
namespace {

constexpr size_t kNameBuffer = 2048;

// The loaded library, closed when the object goes.
class TPluginLibrary {
 public:
  // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a call;
  // RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded later.
  explicit TPluginLibrary(const std::string& nativePath)
      : handle_(dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~TPluginLibrary() {
    if (handle_) dlclose(handle_);
  }
  // A copy would close the same handle twice.
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;
  // Null for a failed load as well as for a missing symbol, so HandToPlugin needs one test for
  // both.
  DBReceiveFunction Entry() const {
    return handle_ ? reinterpret_cast<DBReceiveFunction>(dlsym(handle_, "DBReceive")) : nullptr;
  }

 private:
  void* handle_;
};

// The absolute real path of an existing regular file; empty otherwise.
std::string RealRegularFile(const std::string& ansiPath) {
  char resolved[PATH_MAX];
  if (!realpath(NativePathFromAnsi(ansiPath).c_str(), resolved)) return std::string();
  // realpath also succeeds for folders and devices, so the type is checked on the resolved path,
  // the one that is then loaded.
  struct stat status {};
  if (stat(resolved, &status) != 0 || !S_ISREG(status.st_mode)) return std::string();
  return resolved;
}

TWindow* ApplicationMainWindow() {
  TApplication* application = GetApplicationObject();
  return application ? application->GetMainWindow() : nullptr;
}

// One entry's arrays, owned here for the call.
struct TReceivedEntry {
  std::vector<int32_t> types;
  std::vector<int32_t> decimalFlags;
  std::vector<std::unique_ptr<char[]>> nameBuffers;
  std::vector<std::string> valueTexts;
  std::vector<char*> names;
  std::vector<char*> values;
};

// Refills the arrays for one entry. names and values only point into nameBuffers and valueTexts,
// so they hold until the next call with the same object.
void FillEntry(TDBManager& database, EntryId id, TReceivedEntry& entry) {
  const int count = database.GetFieldCount();
  entry.types.assign(static_cast<size_t>(count), 0);
  entry.decimalFlags.assign(static_cast<size_t>(count), 0);
  entry.nameBuffers.clear();
  // Sized once before the loop: growing it later could move the strings and leave the pointers in
  // values dangling.
  entry.valueTexts.assign(static_cast<size_t>(count), std::string());
  entry.names.assign(static_cast<size_t>(count), nullptr);
  entry.values.assign(static_cast<size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    const TDBFieldInfo* field = database.GetField(i);
    const size_t n = static_cast<size_t>(i);
    // make_unique zeroes the buffer, which ends a cut name and gives a null field an empty name
    // instead of a null pointer.
    entry.nameBuffers.push_back(std::make_unique<char[]>(kNameBuffer));
    char* name = entry.nameBuffers.back().get();
    if (field) {
      // A longer name is cut to 2,047 bytes.
      std::strncpy(name, field->name.c_str(), kNameBuffer - 1);
      entry.types[n] = field->type.dataType;
      // A number field with 2 decimals gets 1; a number field with 0 decimals or a field of
      // another type gets 0.
      entry.decimalFlags[n] = field->type.dataType == kDataTypeNumber && field->type.decimals > 0;
      database.GetDisplayValue(id, field, false, entry.valueTexts[n], false, true);
    }
    entry.names[n] = name;
    // Taken after GetDisplayValue has filled the text, since filling may move its bytes.
    entry.values[n] = entry.valueTexts[n].data();
  }
}

}  // namespace

int HandToPlugin(TDBManager& database, intptr_t user1, intptr_t user2, const char* path,
                 const std::vector<EntryId>& ids) {
  // A path that is null or names no regular file is not an error yet: it leads to the file dialog.
  std::string chosen = path && IsRegularFile(path) ? path : std::string();
  if (chosen.empty() &&
      !PromptFileName(ApplicationMainWindow(), chosen, true, "Laufzeitbibliotheken (*.so)|*.so|",
                      nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, nullptr, nullptr, nullptr)) {
    SetCode(8);
    return 0;
  }
  const std::string real = RealRegularFile(chosen);
  if (real.empty()) {
    SetCode(11);
    return 0;
  }
  // Must live as long as receive is called, because closing the library would unload the function.
  const TPluginLibrary library(real);
  const DBReceiveFunction receive = library.Entry();
  if (!receive) {
    SetCode(11);
    return 0;
  }
  const int count = static_cast<int>(ids.size());
  TReceivedEntry entry;
  int cancelled = 0;
  for (int position = 0; position < count; ++position) {
    PeekAbortKey(&cancelled);
    if (cancelled) break;
    FillEntry(database, ids[static_cast<size_t>(position)], entry);
    const int fields = static_cast<int>(entry.names.size());
    // The plug-in ends the run early by returning 0; like a cancel by the user, this still gives
    // the result 1.
    if (receive(user1, user2, position, count, fields, entry.types.data(),
                entry.decimalFlags.data(), entry.names.data(), entry.values.data()) == 0)
      break;
  }
  return 1;
}

}  // namespace vorlan_interface
