// The recursive-descent parser: one token of look-ahead, every rule fails
// with its own message, and every node built so far is destroyed on failure
// (the rules hold them in unique_ptr). Nesting is counted so that no text
// can exhaust the stack of the parser or of the recursive walks over its
// tree; statement sequences are chains that those walks take in a loop.
#include <cmath>

#include "vorlan/query/query.h"

// Evaluates the expression once and leaves the calling rule as soon as a message comes back; a
// null message means success. The early return skips any pending Leave, so Depth stays raised
// after a failure until Parse sets it back to 0.
#define QX_TRY(expression)                                   \
  do {                                                       \
    if (QX_Message message_ = (expression)) return message_; \
  } while (false)

namespace {

// Codes without a case of their own get the tangent, so a new one-argument function needs a case
// here or it will silently compute tan. MathCall does not come here for its two-argument
// functions.
QX_MathFunction1 MathFunction(int code) {
  switch (code) {
    case 40:
      return [](long double x) { return std::fabs(x); };
    case 41:
      return [](long double x) { return std::acos(x); };
    case 42:
      return [](long double x) { return std::asin(x); };
    case 43:
      return [](long double x) { return std::atan(x); };
    case 44:
      return [](long double x) { return std::ceil(x); };
    case 45:
      return [](long double x) { return std::cosh(x); };
    case 46:
      return [](long double x) { return std::cos(x); };
    case 47:
      return [](long double x) { return std::exp(x); };
    case 48:
      return [](long double x) { return std::floor(x); };
    case 49:
      return [](long double x) { return std::log10(x); };
    case 50:
      return [](long double x) { return std::log(x); };
    case 53:
      return [](long double x) { return std::sinh(x); };
    case 54:
      return [](long double x) { return std::sin(x); };
    case 55:
      return [](long double x) { return std::sqrt(x); };
    case 56:
      return [](long double x) { return std::tanh(x); };
    default:
      return [](long double x) { return std::tan(x); };
  }
}

// Relies on the comparison tokens being numbered without gaps from QX_TokLt to QX_TokSearch; a
// token placed between them would be taken for a comparison.
bool IsComparison(int code) { return code >= QX_TokLt && code <= QX_TokSearch; }

}  // namespace

// Counts first and tests afterwards, so level MaxDepth is still accepted and the next one fails.
// Each success needs a matching Leave on the path where the rule succeeds.
QX_Message QX_Parser::Enter() {
  if (++Depth > MaxDepth) return NoMemory;
  return nullptr;
}

// The returned message decides success, not the tree: a text of only "{}" succeeds and leaves out
// null. On failure out is null too, since it is set only after the whole list has parsed.
QX_Message QX_Parser::Parse(const char* text, QX_Expression*& out) {
  out = nullptr;
  Start = Cursor = text != nullptr ? text : "";
  Depth = 0;
  QX_TRY(NextToken());
  if (Current.Code == QX_TokEnd) return EmptyInput;
  Node chain;
  QX_TRY(StatementList(chain, false));
  // Ownership of the whole tree passes to the caller here.
  out = chain.release();
  return nullptr;
}

// Builds the chain to the left: statements a, b, c become Seq(Seq(a, b), c). No level is counted
// per statement, so the length of a text is not bounded by MaxDepth. Outside a block a closing
// brace does not end the list but is passed to Statement.
QX_Message QX_Parser::StatementList(Node& chain, bool inBlock) {
  while (Current.Code != QX_TokEnd && !(inBlock && Current.Code == QX_TokRBrace)) {
    Node statement;
    QX_TRY(Statement(statement));
    // An empty block succeeds without a node; skipping it keeps null children out of the chain.
    if (!statement) continue;
    if (chain)
      chain.reset(new QX_SeqExpr(chain.release(), statement.release()));
    else
      chain = std::move(statement);
  }
  return nullptr;
}

QX_Message QX_Parser::Statement(Node& out) {
  switch (Current.Code) {
    case QX_TokLBrace: {
      QX_TRY(Enter());
      QX_TRY(NextToken());
      QX_TRY(StatementList(out, true));
      // The list also stops at the end of the text, so the brace has to be checked before it is
      // skipped.
      if (Current.Code != QX_TokRBrace) return BraceExpected;
      QX_TRY(NextToken());
      Leave();
      return nullptr;
    }
    // The level covers both branches, which are siblings in the tree. Either branch may be null:
    // elsePart when there is no else, and both when they are empty blocks.
    case QX_TokIf: {
      Node condition, thenPart, elsePart;
      QX_TRY(NextToken());
      QX_TRY(Expression(condition));
      if (Current.Code != QX_TokThen) return ThenExpected;
      QX_TRY(NextToken());
      QX_TRY(Enter());
      QX_TRY(Statement(thenPart));
      // An inner if sees the else first, so in "if a then if b then x; else y;" the else belongs
      // to the test of b.
      if (Current.Code == QX_TokElse) {
        QX_TRY(NextToken());
        QX_TRY(Statement(elsePart));
      }
      Leave();
      out.reset(new QX_CondExpr(condition.release(), thenPart.release(), elsePart.release()));
      return nullptr;
    }
    case QX_TokWhile: {
      Node condition, body;
      QX_TRY(NextToken());
      QX_TRY(Expression(condition));
      if (Current.Code != QX_TokDo) return DoExpected;
      QX_TRY(NextToken());
      QX_TRY(Enter());
      QX_TRY(Statement(body));
      Leave();
      out.reset(new QX_WhileExpr(condition.release(), body.release()));
      return nullptr;
    }
    // The level is given back before the condition, which is not nested in the body. The condition
    // is read as an expression statement and so must end with a semicolon.
    case QX_TokRepeat: {
      Node body, condition;
      QX_TRY(NextToken());
      QX_TRY(Enter());
      QX_TRY(Statement(body));
      Leave();
      if (Current.Code != QX_TokUntil) return UntilExpected;
      QX_TRY(NextToken());
      QX_TRY(ExpressionStatement(condition));
      out.reset(new QX_RepeatExpr(body.release(), condition.release()));
      return nullptr;
    }
    case QX_TokGlobal:
    case QX_TokVar:
      return Declaration(out);
    default:
      return ExpressionStatement(out);
  }
}

QX_Message QX_Parser::Declaration(Node& out) {
  const bool global = Current.Code == QX_TokGlobal;
  // The message is kept instead of being returned at once, because UnknownIdentifier is the
  // expected answer when the declared name is new.
  QX_Message error = NextToken();
  if (global && error == nullptr) {
    // "var" may be left out after "global" only before a new name.
    if (Current.Code != QX_TokVar) return VarExpected;
    error = NextToken();
  }
  QX_VariableEntry* entry = nullptr;
  // Depends on NextToken leaving the unknown name in Current.Text although it reports an error.
  // The variable starts with the number 0.
  if (error == UnknownIdentifier) {
    // A new variable exists from here on, also when the parse fails later.
    QX_TRY(Table.DefineVariable(Current.Text, global, new QX_NumExpr(0), &entry));
  } else if (error != nullptr) {
    return error;
  } else if (Current.Code == QX_TokenVariable) {
    // A known name is not defined again: the declaration becomes an assignment to the existing
    // entry, and the global flag has no effect on it.
    entry = static_cast<QX_VariableEntry*>(Current.Symbol->Payload);
  } else {
    return VariableNameExpected;
  }
  QX_TRY(NextToken());
  if (Current.Code != QX_TokAssign) return AssignmentExpected;
  QX_TRY(NextToken());
  Node value;
  QX_TRY(ExpressionStatement(value));
  Node target(new QX_VarExpr(entry));
  out.reset(new QX_AssExpr(target.release(), value.release()));
  return nullptr;
}

// The semicolon is required after the last statement as well, so "1 + 2" without one fails with
// SemicolonExpected. Since the next token is read here, an error in that token is reported by this
// statement.
QX_Message QX_Parser::ExpressionStatement(Node& out) {
  QX_TRY(Expression(out));
  if (Current.Code != QX_TokSemicolon) return SemicolonExpected;
  return NextToken();
}

// Assignment groups to the right because the value is parsed by this same rule: a = b = 3 becomes
// Ass(a, Ass(b, 3)). The left side is parsed as an ordinary expression first and only then tested
// for being assignable.
QX_Message QX_Parser::Expression(Node& out) {
  QX_TRY(Conditional(out));
  if (Current.Code != QX_TokAssign) return nullptr;
  if (!out->IsAssignable()) return IllegalAssignment;
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node value;
  QX_TRY(Expression(value));
  Leave();
  // The release empties out before reset stores the new node, so the old tree becomes a child
  // instead of being deleted. The other rules that wrap out depend on the same order.
  out.reset(new QX_AssExpr(out.release(), value.release()));
  return nullptr;
}

// Both branches are full expressions, so a ? b : c ? d : e groups as If(a, b, If(c, d, e)), and an
// assignment after the colon belongs to the second branch.
QX_Message QX_Parser::Conditional(Node& out) {
  QX_TRY(OrTerm(out));
  if (Current.Code != QX_TokQuestion) return nullptr;
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node first, second;
  QX_TRY(Expression(first));
  if (Current.Code != QX_TokColon) return ColonExpected;
  QX_TRY(NextToken());
  QX_TRY(Expression(second));
  Leave();
  out.reset(new QX_IfExpr(out.release(), first.release(), second.release()));
  return nullptr;
}

// Groups to the left, which makes the tree one level deeper on its left side for each operator.
// The levels are therefore held until the loop ends: a chain of three operands gives Or(Or(a, b),
// c) and holds two. The other binary loops count the same way.
QX_Message QX_Parser::OrTerm(Node& out) {
  QX_TRY(AndTerm(out));
  int levels = 0;
  while (Current.Code == QX_TokOr) {
    QX_TRY(Enter());
    ++levels;
    QX_TRY(NextToken());
    Node right;
    QX_TRY(AndTerm(right));
    out.reset(new QX_OrExpr(out.release(), right.release()));
  }
  Leave(levels);
  return nullptr;
}

// Its operands are comparisons and it is itself the operand of OrTerm, so "and" binds tighter than
// "or".
QX_Message QX_Parser::AndTerm(Node& out) {
  QX_TRY(Comparison(out));
  int levels = 0;
  while (Current.Code == QX_TokAnd) {
    QX_TRY(Enter());
    ++levels;
    QX_TRY(NextToken());
    Node right;
    QX_TRY(Comparison(right));
    out.reset(new QX_AndExpr(out.release(), right.release()));
  }
  Leave(levels);
  return nullptr;
}

// Takes one comparison at most. In a chain of two, the second operator stays unread and the
// calling rule rejects it, for instance with SemicolonExpected; parentheses are needed to compare
// a result again.
QX_Message QX_Parser::Comparison(Node& out) {
  QX_TRY(Concatenation(out));
  // Saved because NextToken overwrites Current before the node is chosen.
  const int code = Current.Code;
  if (!IsComparison(code)) return nullptr;
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node right;
  QX_TRY(Concatenation(right));
  Leave();
  // From here to the constructor both trees are held by raw pointers, so no failing return may be
  // put in between.
  QX_Expression* left = out.release();
  QX_Expression* second = right.release();
  switch (code) {
    case QX_TokLt:
      out.reset(new QX_LtExpr(left, second));
      break;
    case QX_TokLe:
      out.reset(new QX_LeExpr(left, second));
      break;
    case QX_TokEq:
      out.reset(new QX_EqExpr(left, second));
      break;
    case QX_TokNe:
      out.reset(new QX_NeExpr(left, second));
      break;
    case QX_TokGe:
      out.reset(new QX_GeExpr(left, second));
      break;
    case QX_TokGt:
      out.reset(new QX_GtExpr(left, second));
      break;
    default:
      out.reset(new QX_SearchExpr(left, second));
      break;
  }
  return nullptr;
}

// Binds looser than sums, so 1 + 2 & 3 becomes App(Add(1, 2), 3).
QX_Message QX_Parser::Concatenation(Node& out) {
  QX_TRY(Sum(out));
  int levels = 0;
  while (Current.Code == QX_TokAmpersand) {
    QX_TRY(Enter());
    ++levels;
    QX_TRY(NextToken());
    Node right;
    QX_TRY(Sum(right));
    out.reset(new QX_AppExpr(out.release(), right.release()));
  }
  Leave(levels);
  return nullptr;
}

// Grouping to the left matters for subtraction: 10 - 4 - 3 becomes Sub(Sub(10, 4), 3), which is 3
// and not 9.
QX_Message QX_Parser::Sum(Node& out) {
  QX_TRY(Product(out));
  int levels = 0;
  while (Current.Code == QX_TokPlus || Current.Code == QX_TokMinus) {
    const bool add = Current.Code == QX_TokPlus;
    QX_TRY(Enter());
    ++levels;
    QX_TRY(NextToken());
    Node right;
    QX_TRY(Product(right));
    if (add)
      out.reset(new QX_AddExpr(out.release(), right.release()));
    else
      out.reset(new QX_SubExpr(out.release(), right.release()));
  }
  Leave(levels);
  return nullptr;
}

// Multiplication and division share one precedence and run from left to right, so 8 / 4 * 2 is 4.
// A zero divisor is not examined while parsing.
QX_Message QX_Parser::Product(Node& out) {
  QX_TRY(Unary(out));
  int levels = 0;
  while (Current.Code == QX_TokTimes || Current.Code == QX_TokDivide) {
    const bool multiply = Current.Code == QX_TokTimes;
    QX_TRY(Enter());
    ++levels;
    QX_TRY(NextToken());
    Node right;
    QX_TRY(Unary(right));
    if (multiply)
      out.reset(new QX_MulExpr(out.release(), right.release()));
    else
      out.reset(new QX_DivExpr(out.release(), right.release()));
  }
  Leave(levels);
  return nullptr;
}

QX_Message QX_Parser::Unary(Node& out) {
  const int code = Current.Code;
  switch (code) {
    case QX_TokNot:
    case QX_TokCaret:
    case QX_TokHash:
    case QX_TokDollar:
    case QX_TokPlus:
    case QX_TokMinus:
      break;
    default:
      return Primary(out);
  }
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node operand;
  // Recursion lets prefix operators stack, the innermost being applied first. With - - 5 the inner
  // call returns the literal -5 and the outer one turns it into 5.
  QX_TRY(Unary(operand));
  Leave();
  switch (code) {
    case QX_TokNot:
      out.reset(new QX_NotExpr(operand.release()));
      return nullptr;
    case QX_TokCaret:
      out.reset(new QX_UpcaseExpr(operand.release()));
      return nullptr;
    case QX_TokHash:
      out.reset(new QX_ToNumExpr(operand.release()));
      return nullptr;
    case QX_TokDollar:
      out.reset(new QX_ToStrExpr(operand.release()));
      return nullptr;
    default:
      break;
  }
  // "+" and "-" take a number literal or a variable that holds a number now.
  if (operand->Kind() != QX_Expression::KindNumber) return NumberExpected;
  // A plus adds no node; the operand is passed on once its kind has been checked. A minus before a
  // literal changes the literal itself, so -2 * 3 becomes Mul(-2, 3) without a subtraction.
  if (code == QX_TokMinus) {
    if (auto* literal = dynamic_cast<QX_NumExpr*>(operand.get())) {
      literal->Value = -literal->Value;
    } else {
      // A variable is negated when the text runs: it may hold another
      // number by then.
      Node zero(new QX_NumExpr(0));
      operand.reset(new QX_SubExpr(zero.release(), operand.release()));
    }
  }
  out = std::move(operand);
  return nullptr;
}

// Every successful case leaves Current on the token after the operand, which the binary loops
// above then test.
QX_Message QX_Parser::Primary(Node& out) {
  switch (Current.Code) {
    case QX_TokNumber:
      out.reset(new QX_NumExpr(Current.Number));
      return NextToken();
    case QX_TokString:
      out.reset(new QX_StrExpr(Current.Text));
      return NextToken();
    // Parentheses leave no node of their own, so (x) is assignable wherever x is. Their level
    // still counts, because each pair runs through the whole chain of rules again.
    case QX_TokLParen:
      QX_TRY(Enter());
      QX_TRY(NextToken());
      QX_TRY(Expression(out));
      if (Current.Code != QX_TokRParen) return ParenthesisExpected;
      QX_TRY(NextToken());
      Leave();
      return nullptr;
    case QX_TokField:
      return FieldArray(out);
    case QX_TokAt:
      return AtAccess(out);
    case QX_TokenField:
      // Only the index is taken from the field entry, so a named field and "@" with the same
      // number build the same kind of node.
      out.reset(
          new QX_FIdxExpr(Owner, static_cast<QX_FieldEntry*>(Current.Symbol->Payload)->Index));
      return NextToken();
    case QX_TokenFunction:
      return FunctionCall(out);
    case QX_TokenVariable:
      out.reset(new QX_VarExpr(static_cast<QX_VariableEntry*>(Current.Symbol->Payload)));
      return NextToken();
    default:
      if (Current.Code >= QX_TokMathFirst && Current.Code <= QX_TokMathLast) return MathCall(out);
      return SyntaxError;
  }
}

// The index may be any expression, so unlike in AtAccess its range is not checked here.
QX_Message QX_Parser::FieldArray(Node& out) {
  QX_TRY(NextToken());
  if (Current.Code != QX_TokLBracket) return BracketOpenExpected;
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node index;
  QX_TRY(Expression(index));
  if (Current.Code != QX_TokRBracket) return BracketCloseExpected;
  QX_TRY(NextToken());
  Leave();
  out.reset(new QX_FArrExpr(Owner, index.release()));
  return nullptr;
}

// Takes a number token only; a bracketed or computed index fails with NumberExpected. Both limits
// are included: 4095 is accepted and 4096 gives IllegalFieldIndex.
QX_Message QX_Parser::AtAccess(Node& out) {
  QX_TRY(NextToken());
  if (Current.Code != QX_TokNumber) return NumberExpected;
  int index = 0;
  QX_TRY(QX_Utilities::ToInteger(Current.Number, index));
  if (index < 0 || index > 4095) return IllegalFieldIndex;
  out.reset(new QX_FIdxExpr(Owner, index));
  return NextToken();
}

QX_Message QX_Parser::MathCall(Node& out) {
  // Code and name are taken before NextToken replaces the current symbol.
  const int code = Current.Code;
  const char* name = Current.Symbol->Name;
  QX_TRY(NextToken());
  if (Current.Code != QX_TokLParen) return ParameterListOpenExpected;
  QX_TRY(Enter());
  QX_TRY(NextToken());
  Node first, second;
  QX_TRY(Expression(first));
  // The count of arguments is fixed by the code. A missing second argument gives
  // ParameterExpected, while a surplus one stops at its comma with ParameterListCloseExpected.
  const bool twoArguments = code == QX_TokMod || code == QX_TokPow;
  if (twoArguments) {
    if (Current.Code != QX_TokComma) return ParameterExpected;
    QX_TRY(NextToken());
    QX_TRY(Expression(second));
  }
  if (Current.Code != QX_TokRParen) return ParameterListCloseExpected;
  QX_TRY(NextToken());
  Leave();
  if (!twoArguments) {
    out.reset(new QX_Opn1Expr(first.release(), MathFunction(code), name));
  } else {
    // Neither lambda captures anything, so both convert to a plain function pointer. The first
    // argument is x: 7 and 3 give 1 with fmod and 343 with pow.
    QX_MathFunction2 function = code == QX_TokMod
                                    ? [](long double x, long double y) { return std::fmod(x, y); }
                                    : [](long double x, long double y) { return std::pow(x, y); };
    out.reset(new QX_Opn2Expr(first.release(), second.release(), function, name));
  }
  return nullptr;
}

// A function without arguments is written without parentheses; an opening one after it is left
// unread for the calling rule. ArgumentCount must not exceed MaxArguments, the size of both arrays
// below.
QX_Message QX_Parser::FunctionCall(Node& out) {
  auto* entry = static_cast<QX_FunctionEntry*>(Current.Symbol->Payload);
  QX_TRY(NextToken());
  Node arguments[QX_FncExpr::MaxArguments];
  const int count = entry->ArgumentCount;
  if (count > 0) {
    if (Current.Code != QX_TokLParen) return ParameterListOpenExpected;
    QX_TRY(Enter());
    QX_TRY(NextToken());
    for (int i = 0; i < count; ++i) {
      if (i > 0) {
        if (Current.Code != QX_TokComma) return ParameterExpected;
        QX_TRY(NextToken());
      }
      QX_TRY(Expression(arguments[i]));
    }
    if (Current.Code != QX_TokRParen) return ParameterListCloseExpected;
    QX_TRY(NextToken());
    Leave();
  }
  // Slots past the count stay null. The arguments are released only after the whole list has
  // parsed, so until then a failure destroys those already built.
  QX_Expression* raw[QX_FncExpr::MaxArguments] = {};
  for (int i = 0; i < count; ++i) raw[i] = arguments[i].release();
  out.reset(new QX_FncExpr(entry, raw));
  return nullptr;
}
