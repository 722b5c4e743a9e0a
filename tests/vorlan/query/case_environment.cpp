// The names of the case table, defined in a query.
#include "tests/vorlan/query/case_environment.h"

namespace query_test {

namespace {

// The pointer handed out points into functions->result, so the next Cat2 or Calls on the same
// CaseFunctions overwrites the text. With "a" and "b" the result is "ab".
QX_Message Cat2(char*& result, void* data, const char* first, const char* second, const char*,
                const char*, const char*, const char*) {
  auto* functions = static_cast<CaseFunctions*>(data);
  functions->result = std::string(first) + second;
  // A limit of 0 means no limit, and a text exactly as long as the limit still passes. On refusal
  // result is left unset, though functions->result already holds the joined text.
  if (functions->maximumLength != 0 && functions->result.size() > functions->maximumLength)
    return QX_ErrDefs::AssignmentFailed;
  result = functions->result.data();
  return nullptr;
}

// Success with a null result: no message and no text either.
QX_Message Nil(char*& result, void*, const char*, const char*, const char*, const char*,
               const char*, const char*) {
  result = nullptr;
  return nullptr;
}

QX_Message Calls(char*& result, void* data, const char*, const char*, const char*, const char*,
                 const char*, const char*) {
  auto* functions = static_cast<CaseFunctions*>(data);
  // Counts before it formats, so the first call gives "1". The count lives in CaseFunctions and
  // carries over from one evaluation to the next.
  functions->result = std::to_string(++functions->calls);
  result = functions->result.data();
  return nullptr;
}

}  // namespace

void DefineCaseNames(QueryExpr& query, CaseFunctions& functions) {
  query.DefineNumber("n0", false, 0);
  query.DefineNumber("n1", false, 1);
  query.DefineNumber("n5", false, 5);
  query.DefineString("s9", false, "9");
  query.DefineString("s10", false, "10");
  query.DefineString("sa", false, "a");
  query.DefineString("sb", false, "b");
  query.DefineString("sAbc", false, "Abc");
  query.DefineString("s12abc", false, "12abc");
  query.DefineString("s1k5", false, "1,5");
  query.DefineString("sempty", false, "");
  query.DefineFunction("cat2", false, Cat2, &functions, 2);
  query.DefineFunction("nil", false, Nil, &functions, 0);
  query.DefineFunction("calls", false, Calls, &functions, 0);
  query.DefineField("fa", false, 2);
}

}  // namespace query_test
