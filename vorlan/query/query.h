// The query and calculation language: compiled queries and the comment
// remover of query texts.
//
// Calling order: construct a QueryExpr; define the functions, variables and
// fields a text may use; Compile; evaluate any number of times; destroy.
// Every operation that can fail returns a message of QX_ErrDefs (compared
// by address), null for success; nothing throws. Not thread-safe: a query
// belongs to one thread, and the global symbol table is shared unlocked.
//
// Texts handed over (GetField's out, EvaluateString's out) are new[]
// arrays that the receiver deletes with delete[].
#pragma once

#include <string>
#include <vector>

#include "vorlan/query/qx_errdefs.h"
#include "vorlan/query/qx_expression.h"
#include "vorlan/query/qx_parser.h"
#include "vorlan/query/qx_symbols.h"

class QueryExpr : public QX_ErrDefs {
 public:
  QueryExpr();
  virtual ~QueryExpr();
  QueryExpr(const QueryExpr&) = delete;
  QueryExpr& operator=(const QueryExpr&) = delete;

  // The value of field index (0 to 4095) as a new[] text for the caller, or
  // null for the empty text. The base class fails ("Feld-Zugriff
  // fehlgeschlagen").
  virtual QX_Message GetField(char*& out, int index);
  // The text of field index in place, for a node that only reads it and
  // runs nothing else before it has: true with text pointing into the
  // host's storage (valid until the host changes it). False when the host
  // hands no such pointer for that field; GetField is asked then. The base
  // class hands none.
  virtual bool PeekField(int index, const char*& text);
  // Writes field index. The base class fails ("Zuweisung fehlgeschlagen").
  virtual QX_Message SetField(int index, const char* text);

  // Replaces the tree by the compiled text. On failure there is no tree and
  // GetErrorPos/GetErrorToken tell where parsing stopped. Removes no
  // comments (StripQueryComments does).
  QX_Message Compile(const char* text);
  void ClearTree();
  bool HasTree() const { return Tree != nullptr; }

  // The truth of the tree's value (no value is false); result is left
  // alone on failure.
  QX_Message EvaluateBool(bool& result);
  // The tree's value as a new[] text: empty for no value, "%.18Lg" for a
  // number. out is left alone on failure.
  QX_Message EvaluateString(char*& out);
  // Writes the tree's diagnostic form at level 1 to standard output.
  void Dump() const;
  // The same to any stream.
  void Print(std::ostream& stream, int level = 1) const;

  // Definitions for the next compile; global ones go to the global table.
  QX_Message DefineFunction(const char* name, bool global, QX_FunctionCallback callback,
                            void* userData, int argumentCount);
  // The text is copied.
  QX_Message DefineString(const char* name, bool global, const char* text);
  QX_Message DefineNumber(const char* name, bool global, double value);
  QX_Message DefineField(const char* name, bool global, int index);

  // Offset of the token at which the last parse stopped, and its text
  // (valid until the next compile).
  int GetErrorPos() const;
  const char* GetErrorToken() const;

  QX_SymbolTable& Symbols() { return *Table; }
  const QX_Expression* GetTree() const { return Tree; }

 private:
  QX_SymbolTable* Table;
  QX_Parser* Parser;
  QX_Expression* Tree = nullptr;
};

// Removes every "/*" ... "*/" comment that does not begin inside a string
// literal (read as the lexer reads them: a backslash takes the next
// character). With a map, map[i] is afterwards, for each position i of the
// shortened text, the position of the same character in the text as
// passed in. A "/*" without "*/" stays in the text, with everything after
// it.
void StripQueryComments(std::string& text, std::vector<int>* map);
