// The process-wide handle table.
#include "platform/kernel/handle_table.h"

#include <mutex>
#include <unordered_map>

#include "platform/kernel/error.h"
#include "platform/kernel/handle.h"

namespace kernel_internal {
namespace {

// Keeps the process-wide map from handle values to shared objects, with one mutex guarding both
// the map and the counter. Registering stores a reference, looking up hands out another one, and
// releasing drops only the table's own, so an object still in use outlives its handle.
struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Starts above zero and grows by 4 (0x1000, 0x1004, ...), so no handle equals null.
  uintptr_t next = 0x1000;
};

Table& GetTable() {
  static Table* table = new Table;  // outlives static destructors that close handles
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  const uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

bool ReleaseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;  // destroyed after the lock is released
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return false;
  // Moved out first so that erase destroys only an empty pointer. An object's destructor run under
  // the lock would deadlock if it closed another handle.
  object = std::move(it->second);
  table.objects.erase(it);
  return true;
}

}  // namespace kernel_internal

BOOL CloseHandle(HANDLE handle) {
  if (!kernel_internal::ReleaseHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
