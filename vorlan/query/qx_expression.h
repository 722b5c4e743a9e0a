// The node classes of a compiled text and the conversions they share.
//
// A compiled text is a tree of QX_Expression nodes; evaluating the root runs
// it. Values are nodes too: a text value is a QX_StrExpr, a number value a
// QX_NumExpr. Evaluate hands its caller a new value node (or none), which
// the caller owns and deletes. Every operation that can fail returns a
// message of QX_ErrDefs, null for success; nothing throws except
// std::bad_alloc, which QueryExpr turns into a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "vorlan/query/qx_errdefs.h"

class QueryExpr;
struct QX_VariableEntry;
struct QX_FunctionEntry;

// Conversions between values, numbers and texts, free of the C locale.
class QX_Utilities : public QX_ErrDefs {
 public:
  // The number of a value: a number value's own, a text's by TextToNumber.
  static QX_Message GetNumber(const class QX_Expression* value, long double& number);
  // GetNumber, then ToInteger.
  static QX_Message GetInteger(const class QX_Expression* value, int& integer);
  // A text is true when not empty, a number when not 0 (NaN is false);
  // no value (null) is false.
  static bool IsTrue(const class QX_Expression* value);
  // Skips blanks (space, 9 to 13) and reads the longest decimal number
  // there (sign, digits, point, digits, exponent); the rest is ignored.
  // No number gives 0 without a message, hexadecimal, "inf" and "nan"
  // included. Overflow and underflow give FloatErrorText's message.
  static QX_Message TextToNumber(const char* text, long double& number);
  // Truncation toward zero; NaN and values outside the int range give
  // IntegerRange.
  static QX_Message ToInteger(long double number, int& integer);
  // The message for a floating-point operation that reported an error
  // (errno, and the exception flags for pole errors), given its result.
  static QX_Message FloatErrorText(long double result);
  // The "%.18Lg" form of a number with "." as decimal point; infinities are
  // "inf" and "-inf", every NaN is "nan". Returns the length.
  static int NumberToText(long double number, char (&text)[32]);
  // Two spaces per level.
  static std::ostream& Indent(std::ostream& stream, int level);
  // A new[] copy of a text (null gives the empty text).
  static char* NewText(const char* text);
};

// The work one evaluation may do, so that a stored query from anywhere
// cannot run for ever or fill the memory: node evaluations (every loop turn
// is some) and the bytes of all texts it makes. Passing either ends the
// evaluation with TooMuchWork. Nested evaluations (a query run from inside
// a query) share the outermost one's budget. Per thread.
class QX_EvaluationBudget {
 public:
  static constexpr uint64_t kMaxSteps = 5000000;
  static constexpr uint64_t kMaxTextBytes = uint64_t{64} << 20;

  // The outermost one starts a fresh budget.
  QX_EvaluationBudget();
  ~QX_EvaluationBudget();
  QX_EvaluationBudget(const QX_EvaluationBudget&) = delete;
  QX_EvaluationBudget& operator=(const QX_EvaluationBudget&) = delete;

  // Counts one node evaluation; false once the budget is passed.
  static bool Step();
  // Counts bytes of a new text; false once the budget is passed (or
  // would be by bytes still to be made).
  static bool AddText(uint64_t bytes);
};

// A text with a reference count: string literals, variables and the values
// read from them share it; a holder copies it before changing it.
struct QX_SharedText {
  int32_t refs;
  char* text;  // new[], owned

  static QX_SharedText* Adopt(char* ownedText);
  static QX_SharedText* Copy(const char* text);
  void AddRef() { ++refs; }
  void Release();

  static void* operator new(std::size_t size);
  static void operator delete(void* piece, std::size_t size);
};

// The abstract node. Kinds and names are listed in the node classes below.
class QX_Expression : public QX_Utilities {
 public:
  QX_Expression() = default;
  QX_Expression(const QX_Expression&) = delete;
  QX_Expression& operator=(const QX_Expression&) = delete;
  virtual ~QX_Expression() = default;
  // The value is a text, resp. a number, for certain (known while parsing).
  virtual bool IsString() const { return false; }
  virtual bool IsNumeric() const { return false; }
  virtual bool IsAssignable() const { return false; }
  virtual int Kind() const = 0;
  virtual const char* Name() const = 0;
  // Runs the node; value receives a new value node or null.
  virtual QX_Message Evaluate(QX_Expression*& value) = 0;
  // Runs the node for its truth only (IsTrue of the value Evaluate gives);
  // conditions override it to make no value.
  virtual QX_Message Test(bool& truth);
  // The diagnostic form, each line indented by level.
  virtual std::ostream& Print(std::ostream& stream, int level) const = 0;
  // Stores value (which stays the caller's).
  virtual QX_Message Assign(const QX_Expression* value);

  enum : int { KindString = 0, KindNumber = 1 };
};

// A text: a literal in the tree, or a text value.
class QX_StrExpr final : public QX_Expression {
 public:
  // A node owning a copy of text.
  explicit QX_StrExpr(const char* text);
  // A node that takes over a new[] text.
  static QX_StrExpr* Adopt(char* ownedText);
  // A value sharing this node's text (its borrowed flag set).
  QX_StrExpr* Share() const;
  ~QX_StrExpr() override;

  const char* Text() const { return Shared->text; }
  bool IsBorrowed() const { return Borrowed; }
  // Makes the text this node's own (copying a shared one) and returns it
  // for changing in place.
  char* MakeOwned();

  bool IsString() const override { return true; }
  int Kind() const override { return KindString; }
  const char* Name() const override { return "str"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;

  // Values are made and dropped for every row a filter reads: they come
  // from a per-thread free list.
  static void* operator new(std::size_t size);
  static void operator delete(void* piece, std::size_t size);

 private:
  QX_StrExpr(QX_SharedText* shared, bool borrowed) : Shared(shared), Borrowed(borrowed) {}
  QX_SharedText* Shared;
  bool Borrowed;
};

class QX_NumExpr final : public QX_Expression {
 public:
  explicit QX_NumExpr(long double value) : Value(value) {}
  long double Value;

  bool IsNumeric() const override { return true; }
  int Kind() const override { return KindNumber; }
  const char* Name() const override { return "num"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;

  static void* operator new(std::size_t size);
  static void operator delete(void* piece, std::size_t size);
};

class QX_VarExpr : public QX_Expression {
 public:
  explicit QX_VarExpr(QX_VariableEntry* entry) : Entry(entry) {}
  QX_VariableEntry* Entry;  // not owned

  bool IsAssignable() const override { return true; }
  int Kind() const override;
  const char* Name() const override { return "var"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;
  QX_Message Assign(const QX_Expression* value) override;
};

class QX_FncExpr : public QX_Expression {
 public:
  static constexpr int MaxArguments = 6;
  // Takes the argument nodes (count of the entry); wraps non-texts.
  QX_FncExpr(QX_FunctionEntry* entry, QX_Expression** arguments);
  ~QX_FncExpr() override;
  QX_FunctionEntry* Entry;  // not owned
  QX_Expression* Arguments[MaxArguments] = {};

  bool IsString() const override { return true; }
  int Kind() const override { return 3; }
  const char* Name() const override { return "fnc"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;
};

// "@n" and declared field names: a fixed index.
class QX_FIdxExpr : public QX_Expression {
 public:
  QX_FIdxExpr(QueryExpr* query, int index) : Query(query), Index(index) {}
  QueryExpr* Query;
  int Index;

  bool IsString() const override { return true; }
  bool IsAssignable() const override { return true; }
  int Kind() const override { return 6; }
  const char* Name() const override { return "@"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;
  QX_Message Assign(const QX_Expression* value) override;
};

// "Field[expression]".
class QX_FArrExpr : public QX_Expression {
 public:
  QX_FArrExpr(QueryExpr* query, QX_Expression* index) : Query(query), IndexExpr(index) {}
  ~QX_FArrExpr() override { delete IndexExpr; }
  QueryExpr* Query;
  QX_Expression* IndexExpr;

  bool IsString() const override { return true; }
  bool IsAssignable() const override { return true; }
  int Kind() const override { return 7; }
  const char* Name() const override { return "field"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;
  QX_Message Assign(const QX_Expression* value) override;
};

class QX_UnaryExpr : public QX_Expression {
 public:
  explicit QX_UnaryExpr(QX_Expression* operand) : Operand(operand) {}
  ~QX_UnaryExpr() override { delete Operand; }
  QX_Expression* Operand;
  std::ostream& Print(std::ostream& stream, int level) const override;
};

class QX_NotExpr : public QX_UnaryExpr {
 public:
  using QX_UnaryExpr::QX_UnaryExpr;
  bool IsNumeric() const override { return true; }
  int Kind() const override { return 21; }
  const char* Name() const override { return "not"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  QX_Message Test(bool& truth) override;
};

class QX_ToNumExpr : public QX_UnaryExpr {
 public:
  using QX_UnaryExpr::QX_UnaryExpr;
  bool IsNumeric() const override { return true; }
  int Kind() const override { return 30; }
  const char* Name() const override { return "tonum"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

class QX_ToStrExpr : public QX_UnaryExpr {
 public:
  using QX_UnaryExpr::QX_UnaryExpr;
  bool IsString() const override { return true; }
  int Kind() const override { return 31; }
  const char* Name() const override { return "tostr"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

class QX_UpcaseExpr : public QX_UnaryExpr {
 public:
  explicit QX_UpcaseExpr(QX_Expression* operand);
  bool IsString() const override { return true; }
  int Kind() const override { return 29; }
  const char* Name() const override { return "upcase"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

using QX_MathFunction1 = long double (*)(long double);
using QX_MathFunction2 = long double (*)(long double, long double);

class QX_Opn1Expr : public QX_UnaryExpr {
 public:
  QX_Opn1Expr(QX_Expression* operand, QX_MathFunction1 function, const char* name);
  QX_MathFunction1 Function;
  const char* FunctionName;  // lives for the library run
  bool IsNumeric() const override { return true; }
  int Kind() const override { return 4; }
  const char* Name() const override { return FunctionName; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

class QX_BinaryExpr : public QX_Expression {
 public:
  QX_BinaryExpr(QX_Expression* left, QX_Expression* right) : Left(left), Right(right) {}
  ~QX_BinaryExpr() override;
  QX_Expression* Left;
  QX_Expression* Right;
  std::ostream& Print(std::ostream& stream, int level) const override;
};

// Statement sequences: left is the chain so far. Chains are evaluated,
// printed and destroyed in a loop, so their length is not limited by the
// stack.
class QX_SeqExpr : public QX_BinaryExpr {
 public:
  using QX_BinaryExpr::QX_BinaryExpr;
  ~QX_SeqExpr() override;
  bool IsString() const override { return Right->IsString(); }
  bool IsNumeric() const override { return Right->IsNumeric(); }
  int Kind() const override { return 8; }
  const char* Name() const override { return "seq"; }
  QX_Message Evaluate(QX_Expression*& value) override;
  std::ostream& Print(std::ostream& stream, int level) const override;
};

#define QX_BINARY_CLASS(Class, KindValue, NameText, Numeric, String) \
  class Class : public QX_BinaryExpr {                               \
   public:                                                           \
    Class(QX_Expression* left, QX_Expression* right);                \
    bool IsString() const override { return String; }                \
    bool IsNumeric() const override { return Numeric; }              \
    int Kind() const override { return KindValue; }                  \
    const char* Name() const override { return NameText; }           \
    QX_Message Evaluate(QX_Expression*& value) override;             \
  };

// Conditions that also answer Test without making a value.
#define QX_CONDITION_CLASS(Class, KindValue, NameText)      \
  class Class : public QX_BinaryExpr {                       \
   public:                                                   \
    Class(QX_Expression* left, QX_Expression* right);        \
    bool IsNumeric() const override { return true; }         \
    int Kind() const override { return KindValue; }          \
    const char* Name() const override { return NameText; }   \
    QX_Message Evaluate(QX_Expression*& value) override;     \
    QX_Message Test(bool& truth) override;                   \
  };
QX_CONDITION_CLASS(QX_AndExpr, 19, "and")
QX_CONDITION_CLASS(QX_OrExpr, 20, "or")
QX_CONDITION_CLASS(QX_SearchExpr, 28, "search")
#undef QX_CONDITION_CLASS
QX_BINARY_CLASS(QX_WhileExpr, 10, "while", false, false)
QX_BINARY_CLASS(QX_RepeatExpr, 11, "repeat", false, false)
QX_BINARY_CLASS(QX_AppExpr, 14, "&", false, true)
QX_BINARY_CLASS(QX_MulExpr, 15, "mul", true, false)
QX_BINARY_CLASS(QX_DivExpr, 16, "div", true, false)
QX_BINARY_CLASS(QX_AddExpr, 17, "add", true, false)
QX_BINARY_CLASS(QX_SubExpr, 18, "sub", true, false)
#undef QX_BINARY_CLASS

class QX_AssExpr : public QX_BinaryExpr {
 public:
  using QX_BinaryExpr::QX_BinaryExpr;
  bool IsString() const override { return Right->IsString(); }
  bool IsNumeric() const override { return Right->IsNumeric(); }
  int Kind() const override { return 12; }
  const char* Name() const override { return "ass"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

class QX_CompareExpr : public QX_BinaryExpr {
 public:
  using QX_BinaryExpr::QX_BinaryExpr;
  bool IsNumeric() const override { return true; }
  // Evaluates both sides: the numeric difference when either is a number,
  // else the sign of lstrcmpA.
  QX_Message Difference(long double& difference);
  QX_Message Evaluate(QX_Expression*& value) override;
  QX_Message Test(bool& truth) override;

 protected:
  virtual bool Holds(long double difference) const = 0;
};

#define QX_COMPARE_CLASS(Class, KindValue, NameText, Test)    \
  class Class : public QX_CompareExpr {                       \
   public:                                                    \
    using QX_CompareExpr::QX_CompareExpr;                     \
    int Kind() const override { return KindValue; }           \
    const char* Name() const override { return NameText; }    \
                                                              \
   protected:                                                 \
    bool Holds(long double d) const override { return Test; } \
  };

QX_COMPARE_CLASS(QX_LtExpr, 22, "lt", d < 0)
QX_COMPARE_CLASS(QX_LeExpr, 23, "le", d <= 0)
QX_COMPARE_CLASS(QX_EqExpr, 24, "eq", d == 0)
QX_COMPARE_CLASS(QX_NeExpr, 25, "ne", d != 0)
QX_COMPARE_CLASS(QX_GeExpr, 26, "ge", d >= 0)
QX_COMPARE_CLASS(QX_GtExpr, 27, "gt", d > 0)
#undef QX_COMPARE_CLASS

class QX_Opn2Expr : public QX_BinaryExpr {
 public:
  QX_Opn2Expr(QX_Expression* left, QX_Expression* right, QX_MathFunction2 function,
              const char* name);
  QX_MathFunction2 Function;
  const char* FunctionName;  // lives for the library run
  bool IsNumeric() const override { return true; }
  int Kind() const override { return 5; }
  const char* Name() const override { return FunctionName; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

class QX_TernaryExpr : public QX_Expression {
 public:
  QX_TernaryExpr(QX_Expression* first, QX_Expression* second, QX_Expression* third)
      : First(first), Second(second), Third(third) {}
  ~QX_TernaryExpr() override;
  QX_Expression* First;
  QX_Expression* Second;
  QX_Expression* Third;  // may be null
  bool IsString() const override;
  bool IsNumeric() const override;
  std::ostream& Print(std::ostream& stream, int level) const override;
};

// "?" ":".
class QX_IfExpr : public QX_TernaryExpr {
 public:
  using QX_TernaryExpr::QX_TernaryExpr;
  int Kind() const override { return 13; }
  const char* Name() const override { return "if"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};

// The if statement; Third is the else part or null.
class QX_CondExpr : public QX_TernaryExpr {
 public:
  using QX_TernaryExpr::QX_TernaryExpr;
  int Kind() const override { return 9; }
  const char* Name() const override { return "cond"; }
  QX_Message Evaluate(QX_Expression*& value) override;
};
