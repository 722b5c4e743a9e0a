// QueryExpr: owns a symbol table, a parser and at most one compiled tree.
#include <cstring>
#include <iostream>
#include <new>

#include "vorlan/query/query.h"

// Members are initialised in the order the class declares them. The parser is built from *Table,
// so Table has to be declared before it.
QueryExpr::QueryExpr()
    : Table(new QX_SymbolTable(512, 1024)), Parser(new QX_Parser(*Table, this)) {}

QueryExpr::~QueryExpr() {
  // Torn down in reverse: the tree first, then the parser that was built on the table, and the
  // table last.
  ClearTree();
  delete Parser;
  delete Table;
}

QX_Message QueryExpr::GetField(char*& out, int) {
  out = nullptr;
  return FieldAccessFailed;
}

bool QueryExpr::PeekField(int, const char*&) { return false; }

QX_Message QueryExpr::SetField(int, const char*) { return AssignmentFailed; }

void QueryExpr::ClearTree() {
  delete Tree;
  // Without the null, a second call, such as Compile followed by the destructor, would delete the
  // same tree twice.
  Tree = nullptr;
}

QX_Message QueryExpr::Compile(const char* text) {
  ClearTree();
  try {
    return Parser->Parse(text, Tree);
  } catch (const std::bad_alloc&) {
    // Leaves nothing to evaluate, so later evaluations answer NoQuery.
    Tree = nullptr;
    return NoMemory;
  }
}

QX_Message QueryExpr::EvaluateBool(bool& result) {
  if (Tree == nullptr) return NoQuery;
  // Lives until the function returns and so spans the whole evaluation, error paths included.
  const QX_EvaluationBudget budget;
  try {
    // The caller's result is written only on success; after an error it keeps its old value.
    bool truth = false;
    if (QX_Message message = Tree->Test(truth)) return message;
    result = truth;
    return nullptr;
  } catch (const std::bad_alloc&) {
    return NoMemory;
  }
}

QX_Message QueryExpr::EvaluateString(char*& out) {
  if (Tree == nullptr) return NoQuery;
  const QX_EvaluationBudget budget;
  try {
    QX_Expression* value = nullptr;
    if (QX_Message message = Tree->Evaluate(value)) return message;
    // Takes the value over once the error check has passed, so each way out deletes it, even when
    // NewText throws.
    std::unique_ptr<QX_Expression> owned(value);
    // No value at all is handed over as empty text, not as an error.
    if (value == nullptr) {
      out = QX_Utilities::NewText("");
    } else if (value->Kind() == QX_Expression::KindNumber) {
      char text[32];
      QX_Utilities::NumberToText(static_cast<QX_NumExpr*>(value)->Value, text);
      out = QX_Utilities::NewText(text);
    } else {
      out = QX_Utilities::NewText(static_cast<QX_StrExpr*>(value)->Text());
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    return NoMemory;
  }
}

void QueryExpr::Dump() const { Print(std::cout, 1); }

void QueryExpr::Print(std::ostream& stream, int level) const {
  if (Tree != nullptr) Tree->Print(stream, level);
}

QX_Message QueryExpr::DefineFunction(const char* name, bool global, QX_FunctionCallback callback,
                                     void* userData, int argumentCount) {
  return Table->DefineFunction(name, global, callback, userData, argumentCount);
}

QX_Message QueryExpr::DefineString(const char* name, bool global, const char* text) {
  QX_Expression* value = nullptr;
  try {
    // Allocated inside the try so that a lack of memory becomes a message, like other failures.
    // Null text is stored as an empty string.
    value = new QX_StrExpr(text != nullptr ? text : "");
  } catch (const std::bad_alloc&) {
    return NoMemory;
  }
  return Table->DefineVariable(name, global, value, nullptr);
}

QX_Message QueryExpr::DefineNumber(const char* name, bool global, double number) {
  QX_Expression* value = nullptr;
  try {
    value = new QX_NumExpr(number);
  } catch (const std::bad_alloc&) {
    return NoMemory;
  }
  return Table->DefineVariable(name, global, value, nullptr);
}

QX_Message QueryExpr::DefineField(const char* name, bool global, int index) {
  return Table->DefineField(name, global, index);
}

// Position and text come from the parser's current token, so read them after a failed Compile and
// before the next one.
int QueryExpr::GetErrorPos() const { return Parser->Token().Position; }

const char* QueryExpr::GetErrorToken() const { return Parser->Token().Text; }
