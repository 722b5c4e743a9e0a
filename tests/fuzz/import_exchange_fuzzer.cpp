// Imports arbitrary bytes as a caller's import exchange file into a small
// database. The import either succeeds or refuses; a refusal leaves the
// database's body byte for byte as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

// Builds a fresh database with one field, one category and one record for each input, then imports
// the input into it from a scratch file. Body writes a database into a memory file and returns it
// as a string of explicit length, so zero bytes count when the states before and after the import
// are compared.
std::string Body(VORLAN_DB db) {
  TMemFile body(4096);
  if (!DatabasePool().Find(db)->WriteBody(body)) abort();
  return std::string(body.GetData(), static_cast<size_t>(body.Length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process: the loader is replaced by one that reports success, and later inputs
  // overwrite the same scratch file.
  static const std::string path = [] {
    ExternalLibraries().LoadKelmora = [] { return true; };
    char name[] = "/tmp/import_exchange_fuzzXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    return std::string(name);
  }();
  if (size > (1 << 16)) return 0;
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  FieldDescription field{};
  field.maxChars = -1;
  field.mayBeEmpty = 1;
  field.duplicatesAllowed = 1;
  field.dateFormat = "%d.%m.%Y";
  field.name = "Name";
  VORLAN_AddField(db, &field, -1, 1);
  const int category = VORLAN_AddCategory(db, -1, "Haus");
  VORLAN_AddRecord(db, category, "Topf", 0, nullptr, -1, 1, nullptr);
  const std::string before = Body(db);

  FILE* out = fopen(path.c_str(), "wb");
  if (!out) abort();
  if (size > 0 && fwrite(data, 1, size, out) != size) abort();
  fclose(out);
  const int result = VORLAN_Import(db, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0x100000,
                                   nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  // 0 means refused; a successful import may change the body, so it is not compared.
  if (result == 0 && Body(db) != before) abort();
  VORLAN_CloseAllDBs();
  return 0;
}
