// Fuzz target of the query language: strips comments with a map, compiles
// with the names of the case table, prints the tree and evaluates it
// (unless the text may loop or grow texts without bound), then destroys it.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/vorlan/query/case_environment.h"
#include "vorlan/query/query.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Query texts end at their first zero byte.
  const char* bytes = reinterpret_cast<const char*>(data);
  std::string text(bytes, strnlen(bytes, size));
  const std::string original = text;

  std::vector<int> map;
  StripQueryComments(text, &map);
  Check(map.size() == text.size() + 1);
  Check(map.back() == static_cast<int>(original.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    Check(map[i] >= 0 && static_cast<size_t>(map[i]) < original.size());
    Check(original[static_cast<size_t>(map[i])] == text[i]);
    Check(i == 0 || map[i] > map[i - 1]);
  }

  query_test::CaseFunctions functions;
  functions.maximumLength = 1 << 16;
  QueryExpr query;
  query_test::DefineCaseNames(query, functions);
  if (query.Compile(text.c_str()) != nullptr) {
    Check(query.GetErrorPos() >= 0 && static_cast<size_t>(query.GetErrorPos()) <= text.size());
    Check(std::strlen(query.GetErrorToken()) <= 31998);
    return 0;
  }
  NullBuffer discard;
  std::ostream stream(&discard);
  query.Print(stream);
  // Loops may not end, "&" can double a text per statement, and values of
  // global variables would pile up from one input to the next.
  if (text.find("while") == std::string::npos && text.find("repeat") == std::string::npos &&
      text.find('&') == std::string::npos && text.find("global") == std::string::npos) {
    char* out = nullptr;
    if (query.EvaluateString(out) == nullptr) delete[] out;
    bool truth = false;
    query.EvaluateBool(truth);
  }
  return 0;
}
