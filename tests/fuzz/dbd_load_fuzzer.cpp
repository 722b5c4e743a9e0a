// Loads arbitrary bytes as a .dbd file from memory, with a preset password
// and a prompt that always answers Cancel. A load either succeeds or fails
// cleanly; after a successful one the database is written, loaded and
// written again, and both writes must be equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/dbmanager.h"

namespace {

constexpr char kPassword[] = "geheim123";
// Larger plain sizes are valid but only cost memory here.
constexpr uint32_t kMaxPlainSize = 16u << 20;

bool LoadFrom(TDBManager& database, const uint8_t* data, size_t size) {
  TMemFile file(static_cast<int32_t>(size > 0 ? size : 1));
  if (size > 0) file.Write(data, static_cast<int32_t>(size));
  file.SeekToBegin();
  database.password = kPassword;
  return database.Load(file);
}

bool WriteTo(TDBManager& database, TMemFile& file) { return database.Write(file); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = [] {
    EngineHooks().askPassword = [](TDBManager&, std::string&) { return false; };
    return true;
  }();
  (void)hooked;
  if (size > (1 << 20)) return 0;
  if (size >= 16) {
    const uint32_t plain = static_cast<uint32_t>(data[12]) | (static_cast<uint32_t>(data[13]) << 8) |
                           (static_cast<uint32_t>(data[14]) << 16) |
                           (static_cast<uint32_t>(data[15]) << 24);
    if (plain > kMaxPlainSize && (data[10] != 0 || data[11] != 0)) return 0;
  }
  TDBManager database(0);
  if (!LoadFrom(database, data, size)) return 0;

  TMemFile first(1 << 16);
  if (!WriteTo(database, first)) abort();
  TDBManager again(0);
  if (!LoadFrom(again, reinterpret_cast<const uint8_t*>(first.GetData()),
                static_cast<size_t>(first.Length())))
    abort();
  TMemFile second(1 << 16);
  if (!WriteTo(again, second)) abort();
  if (first.Length() != second.Length() ||
      std::memcmp(first.GetData(), second.GetData(), static_cast<size_t>(first.Length())) != 0)
    abort();
  return 0;
}
