// The lexer and the recursive-descent parser of the language: one token of
// look-ahead, names resolved while parsing. Used only by QueryExpr.
#pragma once

#include <memory>

#include "vorlan/query/qx_expression.h"
#include "vorlan/query/qx_symbols.h"

enum : int {
  QX_TokEnd = 0,
  QX_TokError = 1,
  QX_TokNumber = 2,
  QX_TokString = 3,
  QX_TokAt = 4,
  QX_TokField = 5,
  QX_TokQuestion = 10,
  QX_TokColon = 11,
  QX_TokAnd = 12,
  QX_TokOr = 13,
  QX_TokNot = 14,
  QX_TokMinus = 15,
  QX_TokPlus = 16,
  QX_TokLt = 19,
  QX_TokLe = 20,
  QX_TokEq = 21,
  QX_TokNe = 22,
  QX_TokGe = 23,
  QX_TokGt = 24,
  QX_TokSearch = 25,
  QX_TokCaret = 26,
  QX_TokHash = 27,
  QX_TokDollar = 28,
  QX_TokLParen = 29,
  QX_TokRParen = 30,
  QX_TokLBrace = 31,
  QX_TokRBrace = 33,
  QX_TokLBracket = 34,
  QX_TokRBracket = 35,
  QX_TokComma = 37,
  QX_TokMathFirst = 40,  // "abs" ... "tan"
  QX_TokMod = 51,
  QX_TokPow = 52,
  QX_TokMathLast = 57,
  QX_TokSemicolon = 60,
  QX_TokIf = 61,
  QX_TokThen = 62,
  QX_TokElse = 63,
  QX_TokAssign = 64,
  QX_TokTimes = 65,
  QX_TokDivide = 66,
  QX_TokAmpersand = 67,
  QX_TokGlobal = 68,
  QX_TokVar = 69,
  QX_TokWhile = 70,
  QX_TokDo = 71,
  QX_TokRepeat = 72,
  QX_TokUntil = 73,
};

struct QX_Token {
  static constexpr int TextSize = 32000;
  static constexpr int MaxStored = 31998;

  int Code = QX_TokEnd;
  QX_Message Error = nullptr;
  int Position = 0;
  int Length = 0;
  QX_Symbol* Symbol = nullptr;
  long double Number = 0;
  char Text[TextSize] = {};
};

class QX_Parser : public QX_ErrDefs {
 public:
  // Nesting allowed while parsing; deeper texts fail with NoMemory.
  static constexpr int MaxDepth = 1000;

  // Binds the parser to the query's table and enters the keywords into the
  // global table.
  QX_Parser(QX_SymbolTable& table, QueryExpr* owner);

  // Parses a whole text. On success out is the tree (null for a text of
  // empty blocks); on failure out is null, every node built is destroyed
  // and the current token is where parsing stopped.
  QX_Message Parse(const char* text, QX_Expression*& out);
  // Reads the next token.
  QX_Message NextToken();

  const QX_Token& Token() const { return Current; }

 private:
  using Node = std::unique_ptr<QX_Expression>;

  QX_Message Statement(Node& out);
  QX_Message StatementList(Node& chain, bool inBlock);
  QX_Message Declaration(Node& out);
  QX_Message ExpressionStatement(Node& out);
  QX_Message Expression(Node& out);
  QX_Message Conditional(Node& out);
  QX_Message OrTerm(Node& out);
  QX_Message AndTerm(Node& out);
  QX_Message Comparison(Node& out);
  QX_Message Concatenation(Node& out);
  QX_Message Sum(Node& out);
  QX_Message Product(Node& out);
  QX_Message Unary(Node& out);
  QX_Message Primary(Node& out);
  QX_Message MathCall(Node& out);
  QX_Message FunctionCall(Node& out);
  QX_Message AtAccess(Node& out);
  QX_Message FieldArray(Node& out);

  // Counts one level of nesting; past MaxDepth gives NoMemory.
  QX_Message Enter();
  void Leave(int levels = 1) { Depth -= levels; }

  QX_Message ReadName();
  QX_Message ReadString();
  QX_Message ReadNumber();
  QX_Message ReadIllegal();

  QX_SymbolTable& Table;
  QueryExpr* Owner;
  const char* Start = nullptr;
  const char* Cursor = nullptr;
  int Depth = 0;
  QX_Token Current;
};
