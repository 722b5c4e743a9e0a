// Fuzz target of filter texts (stored in database files): expands the
// "\eval{" terms against the query fixture, compiles, and matches every
// entry unless the text may loop, grow texts without bound or open a box.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/vorlan/query/query_fixture.h"
#include "vorlan/query/query_cache.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Holds(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string text(bytes, strnlen(bytes, size));
  static query_test::QueryFixture* fixture = new query_test::QueryFixture;
  QX_QueryCache query(&fixture->db, text, false);
  if (query.compileError != nullptr) {
    Check(query.GetErrorPos() >= 0 &&
          static_cast<size_t>(query.GetErrorPos()) <= query.expandedText.size());
    return 0;
  }
  // Loops and growing texts end by the evaluation's budget.
  if (Holds(text, "global") || Holds(text, "MessageBox") || Holds(text, "BreakOnEscape") ||
      Holds(text, ":="))
    return 0;
  for (EntryId entry : fixture->entries) query.Matches(entry);
  return 0;
}
