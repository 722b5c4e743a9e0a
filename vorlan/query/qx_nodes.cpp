// Construction (with the inserted conversions) and evaluation of the nodes.
#include <array>
#include <cerrno>
#include <cfenv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "vorlan/query/query.h"

namespace {

using Value = std::unique_ptr<QX_Expression>;

// Builds the nodes, wrapping operands in conversion nodes where their type is not certain, and
// evaluates them. A parent mostly runs its children through Run, which counts a step in the
// thread's budget and keeps the result in a Value, so an early return with a message frees it.
// Conditions work the other way round: their Evaluate turns the answer of their own Test into 1 or
// 0. Comparisons and searches read literals and fixed fields in place where that is possible. A
// QX_EvaluationBudget has to be live around an evaluation, since the outermost one resets the
// counters.
QX_Expression* AsString(QX_Expression* node) {
  return node == nullptr || node->IsString() ? node : new QX_ToStrExpr(node);
}

// A node that is not certain to give a number becomes the operand of a new QX_ToNumExpr, which
// then owns it. Variables are wrapped too, as their type is known only at run time. With the
// literal "12" as one side of an addition to 1, the wrapper yields 12 and the sum is 13. Null
// stays null.
QX_Expression* AsNumber(QX_Expression* node) {
  return node == nullptr || node->IsNumeric() ? node : new QX_ToNumExpr(node);
}

struct TBudgetState {
  // Number of live QX_EvaluationBudget objects on this thread; the two counters belong to the
  // outermost.
  int depth = 0;
  uint64_t steps = 0;
  uint64_t textBytes = 0;
};

thread_local TBudgetState t_budget;

// Evaluates node into value; a statement without a value gives null.
QX_Message Run(QX_Expression* node, Value& value) {
  // The old value goes before the node runs, so a loop that reuses one Value does not hold on to a
  // shared text meanwhile.
  value.reset();
  if (node == nullptr) return nullptr;
  // Asked before the node runs. The counters only grow until the next outermost budget, so once
  // this fails, later calls fail too and the message travels up to the root.
  if (!QX_EvaluationBudget::Step()) return QX_ErrDefs::TooMuchWork;
  QX_Expression* result = nullptr;
  QX_Message message = node->Evaluate(result);
  // Takes ownership before the message is looked at, so a value left behind by a failing node is
  // freed as well.
  value.reset(result);
  return message;
}

// The text of a value; a number is written into buffer.
const char* TextOf(const QX_Expression* value, char (&buffer)[32]) {
  if (value == nullptr) return "";
  // A value node is one of two kinds, so what is not a text is a number. The returned pointer
  // leads into the value or into buffer, and both must outlive its use.
  if (value->Kind() == QX_Expression::KindString)
    return static_cast<const QX_StrExpr*>(value)->Text();
  QX_Utilities::NumberToText(static_cast<const QX_NumExpr*>(value)->Value, buffer);
  return buffer;
}

// The truth of node; no node is false.
QX_Message TestNode(QX_Expression* node, bool& truth) {
  if (node == nullptr) {
    truth = false;
    return nullptr;
  }
  // Asking Test directly lets nested conditions pass a bool along without making a number node at
  // each level.
  return node->Test(truth);
}

QX_Message Number(QX_Expression* value, QX_Expression*& out) {
  // Passes on a node that already is a number; the caller gives up its ownership.
  out = value;
  return nullptr;
}

QX_Message Truth(bool truth, QX_Expression*& out) {
  out = new QX_NumExpr(truth ? 1 : 0);
  return nullptr;
}

// The value of a condition: its Test as 1 or 0.
QX_Message TruthValue(QX_Expression& node, QX_Expression*& out) {
  // Only for nodes that override Test: the Test of QX_Expression calls Evaluate, and the two would
  // call each other without end.
  bool truth = false;
  if (QX_Message message = node.Test(truth)) return message;
  return Truth(truth, out);
}

// Evaluates both sides as numbers.
QX_Message Operands(QX_BinaryExpr& node, long double& left, long double& right) {
  // One Value serves both sides, because the left number is copied out before the second Run drops
  // it. Left runs first, so the right side sees assignments made there, and a failing left side
  // keeps the right one from running.
  Value value;
  if (QX_Message message = Run(node.Left, value)) return message;
  if (QX_Message message = QX_Utilities::GetNumber(value.get(), left)) return message;
  if (QX_Message message = Run(node.Right, value)) return message;
  return QX_Utilities::GetNumber(value.get(), right);
}

// The index that Field[...] names.
QX_Message ArrayIndex(QX_Expression* indexExpr, int& index) {
  Value value;
  if (QX_Message message = Run(indexExpr, value)) return message;
  // Truncates toward zero, so 2.9 names index 2. The range is left to the callers, because reading
  // and writing accept different ones.
  return QX_Utilities::GetInteger(value.get(), index);
}

QX_Message ReadField(QueryExpr* query, int index, QX_Expression*& out) {
  char* text = nullptr;
  QX_Message message = query->GetField(text, index);
  if (message != nullptr) {
    // A text that was handed over despite the message is still freed.
    delete[] text;
    return message;
  }
  // Adopt takes the array over without copying it; a field without a text reads as the empty text.
  out = text != nullptr ? QX_StrExpr::Adopt(text) : new QX_StrExpr("");
  return nullptr;
}

QX_Message WriteField(QueryExpr* query, int index, const QX_Expression* value) {
  char buffer[32];
  // No value is written as the empty text and a number in its NumberToText form, 0.5 as "0.5".
  return query->SetField(index, TextOf(value, buffer));
}

// The Windows-1252 upper case of every byte.
const std::array<unsigned char, 256>& UpperCase() {
  // Filled on first use, which C++ guards against concurrent threads; afterwards an upper case
  // costs one array access per byte.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> made{};
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) made[c] = AnsiToUpper(static_cast<unsigned char>(c));
    return made;
  }();
  return table;
}

void UpperCaseInPlace(char* text) {
  const std::array<unsigned char, 256>& upper = UpperCase();
  // Indexing goes through unsigned char, since a byte from 0x80 up could be negative as a char.
  // The length does not change, so shared texts must be made owned first, but never enlarged.
  for (; *text != '\0'; ++text) *text = static_cast<char>(upper[static_cast<unsigned char>(*text)]);
}

// A node whose evaluation changes nothing: a literal, a variable, a fixed
// field, or a conversion or upper case of one of those.
bool ChangesNothing(const QX_Expression* node) {
  if (node == nullptr) return true;
  switch (node->Kind()) {
    case QX_Expression::KindString:  // literals and variables
    case QX_Expression::KindNumber:
    case 6:  // a fixed field
      return true;
    case 29:  // ^
    case 30:  // #
    case 31:  // $
      // The three kinds above are all unary nodes, which makes the cast valid; whether they change
      // anything depends on their operand alone.
      return ChangesNothing(static_cast<const QX_UnaryExpr*>(node)->Operand);
    default:
      // Unlisted kinds count as changing something. For Field[...] that is needed, as its index
      // expression may contain an assignment.
      return false;
  }
}

// A text or number literal of the tree (a variable has the kind of its
// value, but can be assigned).
bool IsLiteral(const QX_Expression* node, int kind) {
  // Callers cast to the literal's class after this test. A variable holding a text reports the
  // same kind but is a QX_VarExpr, so IsAssignable has to exclude it.
  return node->Kind() == kind && !node->IsAssignable();
}

// The text of a string literal of the tree or of a fixed field, without
// evaluating the node; false for any other node.
bool TextInPlace(QX_Expression* node, const char*& text) {
  if (node->Kind() == 6) {
    auto* field = static_cast<QX_FIdxExpr*>(node);
    // When the field cannot be peeked at, the caller falls back to evaluating the node.
    return field->Query->PeekField(field->Index, text);
  }
  if (IsLiteral(node, QX_Expression::KindString)) {
    text = static_cast<QX_StrExpr*>(node)->Text();
    return true;
  }
  return false;
}

// One operand of a node that only reads it. Literals and fixed fields (and
// the upper case of those) are read where they are, so no value is made
// for them; anything else is evaluated as usual.
class ReadOnlyOperand {
 public:
  // inPlace: the node may be read where it is (nothing runs between this
  // read and the use of the text).
  QX_Message Read(QX_Expression* node, bool inPlace) {
    // If the other operand may still run an assignment, a pointer into a field could go stale. In
    // a comparison of @1 with (@1 := "x") the left side is therefore evaluated first and keeps its
    // own value.
    if (node != nullptr && inPlace) {
      // The kind is asked once: every test below is a virtual call.
      const int kind = node->Kind();
      if (kind == 6) {
        auto* field = static_cast<QX_FIdxExpr*>(node);
        if (field->Query->PeekField(field->Index, text_)) return nullptr;
        // Cleared because a text_ that is not null takes precedence over value_ in the methods
        // below.
        text_ = nullptr;
        return Run(node, value_);
      }
      if (kind == QX_Expression::KindNumber && !node->IsAssignable()) {
        isNumber_ = true;
        number_ = static_cast<QX_NumExpr*>(node)->Value;
        return nullptr;
      }
      if (kind == QX_Expression::KindString && !node->IsAssignable()) {
        text_ = static_cast<QX_StrExpr*>(node)->Text();
        return nullptr;
      }
      const char* source = nullptr;
      if (kind == 29 && TextInPlace(static_cast<QX_UpcaseExpr*>(node)->Operand, source)) {
        // Works on a copy, since the source belongs to the tree or to the field. text_ then points
        // into upper_, so the operand must stay where it is while the text is used.
        upper_.assign(source);
        UpperCaseInPlace(upper_.data());
        text_ = upper_.c_str();
        return nullptr;
      }
    }
    return Run(node, value_);
  }
  bool IsNumber() const {
    // value_ counts only when nothing was read in place.
    return isNumber_ || (text_ == nullptr && value_ && value_->Kind() == QX_Expression::KindNumber);
  }
  bool IsText() const {
    return text_ != nullptr || (value_ && value_->Kind() == QX_Expression::KindString);
  }
  QX_Message GetNumber(long double& number) const {
    if (isNumber_) {
      number = number_;
      return nullptr;
    }
    // The same conversion that an evaluated text gets, so reading in place does not change the
    // number.
    if (text_ != nullptr) return QX_Utilities::TextToNumber(text_, number);
    return QX_Utilities::GetNumber(value_.get(), number);
  }
  // The text, a number's written into buffer.
  const char* Text(char (&buffer)[32]) const {
    // Valid as long as this operand, the node or field it was read from, and buffer stay
    // unchanged.
    if (text_ != nullptr) return text_;
    if (isNumber_) {
      QX_Utilities::NumberToText(number_, buffer);
      return buffer;
    }
    return TextOf(value_.get(), buffer);
  }

 private:
  // Read fills one of value_, text_ and number_, or none when the node gives no value. It does not
  // reset them, so an operand serves for one Read.
  Value value_;
  const char* text_ = nullptr;
  bool isNumber_ = false;
  long double number_ = 0;
  std::string upper_;
};

}  // namespace

// --- budget ---

QX_EvaluationBudget::QX_EvaluationBudget() {
  // Only the step from depth 0 to 1 resets the counters. A query run inside another finds depth 1
  // or more and goes on spending the outer budget.
  if (t_budget.depth++ == 0) t_budget.steps = t_budget.textBytes = 0;
}

// Must run on the thread that made the object, as the depth is per thread. The counters are left
// as they are until the next outermost budget.
QX_EvaluationBudget::~QX_EvaluationBudget() { --t_budget.depth; }

bool QX_EvaluationBudget::Step() {
  // Step 5000000 is still allowed, step 5000001 is not. The text bytes are tested too, because
  // QX_SharedText::Adopt counts them without looking at the answer.
  return ++t_budget.steps <= kMaxSteps && t_budget.textBytes <= kMaxTextBytes;
}

bool QX_EvaluationBudget::AddText(uint64_t bytes) {
  // Refused bytes stay counted. With 60 MiB used, asking for 5 more makes 65, above the limit of
  // 64, and every later Step fails as well.
  t_budget.textBytes += bytes;
  return t_budget.textBytes <= kMaxTextBytes;
}

// --- shared texts ---

QX_SharedText* QX_SharedText::Adopt(char* ownedText) {
  // Texts made outside an evaluation, such as while parsing, are not counted. The text here
  // already exists, so the result is ignored and the next Step ends the evaluation.
  if (t_budget.depth > 0 && ownedText != nullptr) QX_EvaluationBudget::AddText(std::strlen(ownedText));
  return new QX_SharedText{1, ownedText};
}

QX_SharedText* QX_SharedText::Copy(const char* text) {
  char* copy = QX_Utilities::NewText(text);
  // The array belongs to the shared text only once Adopt has returned; until then a failed
  // allocation must free it here.
  try {
    return Adopt(copy);
  } catch (...) {
    delete[] copy;
    throw;
  }
}

void QX_SharedText::Release() {
  // A plain, unsynchronised count: all holders of a text have to be used from one thread at a
  // time.
  if (--refs == 0) {
    delete[] text;
    delete this;
  }
}

// --- base ---

QX_Message QX_Expression::Assign(const QX_Expression*) { return IllegalAssignment; }

QX_Message QX_Expression::Test(bool& truth) {
  QX_Expression* result = nullptr;
  QX_Message message = Evaluate(result);
  // Owns the result even when a message came back. On failure truth is left untouched, so callers
  // have to look at the message first.
  Value value(result);
  if (message == nullptr) truth = IsTrue(value.get());
  return message;
}

// --- leaves ---

QX_StrExpr::QX_StrExpr(const char* text) : Shared(QX_SharedText::Copy(text)), Borrowed(false) {}

QX_StrExpr* QX_StrExpr::Adopt(char* ownedText) {
  QX_SharedText* shared = QX_SharedText::Adopt(ownedText);
  return new QX_StrExpr(shared, false);
}

QX_StrExpr* QX_StrExpr::Share() const {
  // The new node's reference is counted before the node exists, and the handler takes it back if
  // there is no memory. Evaluating a long literal thus costs one small node and no copy of the
  // text.
  Shared->AddRef();
  try {
    return new QX_StrExpr(Shared, true);
  } catch (...) {
    Shared->Release();
    throw;
  }
}

QX_StrExpr::~QX_StrExpr() { Shared->Release(); }

char* QX_StrExpr::MakeOwned() {
  // The count decides, not the Borrowed flag: a borrowed text whose other holders are gone can be
  // changed in place. Otherwise the copy is made before the release, so a failed allocation leaves
  // the node intact.
  if (Shared->refs > 1) {
    QX_SharedText* copy = QX_SharedText::Copy(Shared->text);
    Shared->Release();
    Shared = copy;
  }
  Borrowed = false;
  return Shared->text;
}

QX_Message QX_StrExpr::Evaluate(QX_Expression*& value) {
  value = Share();
  return nullptr;
}

QX_Message QX_NumExpr::Evaluate(QX_Expression*& value) {
  // The caller deletes what it gets, so it must not receive the node of the tree itself.
  value = new QX_NumExpr(Value);
  return nullptr;
}

// Follows the value, so it can change with each assignment. Code that casts by kind must test
// IsAssignable as well when the node may come from the tree.
int QX_VarExpr::Kind() const { return Entry->Value->Kind(); }

// The stored node hands out a new value of its own, a sharing one for a text, so the caller never
// owns Entry->Value.
QX_Message QX_VarExpr::Evaluate(QX_Expression*& value) { return Entry->Value->Evaluate(value); }

QX_Message QX_VarExpr::Assign(const QX_Expression* value) {
  // Storing no value makes the variable 0, unlike a field, which becomes empty. A text is shared
  // rather than copied.
  QX_Expression* copy;
  if (value == nullptr)
    copy = new QX_NumExpr(0);
  else if (value->Kind() == KindNumber)
    copy = new QX_NumExpr(static_cast<const QX_NumExpr*>(value)->Value);
  else
    copy = static_cast<const QX_StrExpr*>(value)->Share();
  // Deleted only after the new value exists: a failed allocation keeps the old one, and
  // Entry->Value is not left dangling.
  delete Entry->Value;
  Entry->Value = copy;
  return nullptr;
}

QX_FncExpr::QX_FncExpr(QX_FunctionEntry* entry, QX_Expression** arguments) : Entry(entry) {
  // Wrapped as texts because the callback takes only texts. Slots beyond the count stay null.
  for (int i = 0; i < entry->ArgumentCount && i < MaxArguments; ++i)
    Arguments[i] = AsString(arguments[i]);
}

QX_FncExpr::~QX_FncExpr() {
  for (QX_Expression* argument : Arguments) delete argument;
}

QX_Message QX_FncExpr::Evaluate(QX_Expression*& value) {
  // The values and the buffers hold the texts that the pointers lead to, so they have to live
  // until the callback has returned. Each argument needs its own buffer, as several may be
  // numbers.
  Value values[MaxArguments];
  const char* texts[MaxArguments] = {};
  char buffers[MaxArguments][32];
  for (int i = 0; i < Entry->ArgumentCount && i < MaxArguments; ++i) {
    // Arguments run from left to right, and the first message ends the call before the callback is
    // reached.
    if (QX_Message message = Run(Arguments[i], values[i])) return message;
    texts[i] = TextOf(values[i].get(), buffers[i]);
  }
  char* result = nullptr;
  if (QX_Message message = Entry->Callback(result, Entry->UserData, texts[0], texts[1], texts[2],
                                           texts[3], texts[4], texts[5]))
    return message;
  // The node gets its own copy, so it does not depend on how long the callback's text lives; null
  // becomes the empty text.
  value = new QX_StrExpr(result != nullptr ? result : "");
  return nullptr;
}

QX_Message QX_FIdxExpr::Evaluate(QX_Expression*& value) { return ReadField(Query, Index, value); }

QX_Message QX_FIdxExpr::Assign(const QX_Expression* value) {
  return WriteField(Query, Index, value);
}

QX_Message QX_FArrExpr::Evaluate(QX_Expression*& value) {
  int index = 0;
  if (QX_Message message = ArrayIndex(IndexExpr, index)) return message;
  // Reading accepts 0 to 4095 unshifted: Field[0] is the first field.
  if (index < 0 || index > 4095) return IllegalFieldIndex;
  return ReadField(Query, index, value);
}

QX_Message QX_FArrExpr::Assign(const QX_Expression* value) {
  int index = 0;
  if (QX_Message message = ArrayIndex(IndexExpr, index)) return message;
  // Writing counts from 1 (Field[1] writes field 0), reading from 0;
  // stored scripts rely on it.
  const long long written = static_cast<long long>(index) - 1;
  // The script's index may be 1 to 4096 here, so assigning to Field[0] fails although reading it
  // works. The subtraction is done in long long because the smallest int minus 1 would overflow.
  if (written < 0 || written > 4095) return IllegalFieldIndex;
  return WriteField(Query, static_cast<int>(written), value);
}

// --- unary ---

QX_Message QX_NotExpr::Evaluate(QX_Expression*& value) { return TruthValue(*this, value); }

QX_Message QX_NotExpr::Test(bool& truth) {
  // By the rules of IsTrue, not 0 gives 1, but not "0" gives 0, because "0" is a text that is not
  // empty. A missing operand counts as false.
  bool operand = false;
  if (QX_Message message = TestNode(Operand, operand)) return message;
  truth = !operand;
  return nullptr;
}

QX_Message QX_ToNumExpr::Evaluate(QX_Expression*& value) {
  Value operand;
  if (QX_Message message = Run(Operand, operand)) return message;
  // A variable may turn out to hold a number already; its value is passed on instead of making
  // another node.
  if (operand && operand->Kind() == KindNumber) return Number(operand.release(), value);
  long double number = 0;
  if (QX_Message message = GetNumber(operand.get(), number)) return message;
  value = new QX_NumExpr(number);
  return nullptr;
}

QX_Message QX_ToStrExpr::Evaluate(QX_Expression*& value) {
  Value operand;
  if (QX_Message message = Run(Operand, operand)) return message;
  // A value that is a text at run time moves through unchanged, and any other is written out by
  // TextOf, no value as the empty text.
  if (operand && operand->Kind() == KindString) {
    value = operand.release();
    return nullptr;
  }
  char buffer[32];
  value = new QX_StrExpr(TextOf(operand.get(), buffer));
  return nullptr;
}

QX_UpcaseExpr::QX_UpcaseExpr(QX_Expression* operand) : QX_UnaryExpr(AsString(operand)) {}

QX_Message QX_UpcaseExpr::Evaluate(QX_Expression*& value) {
  Value operand;
  if (QX_Message message = Run(Operand, operand)) return message;
  // Guards the cast below: a missing operand or one without a value gets here as null in spite of
  // the conversion.
  if (!operand || operand->Kind() != KindString) return StringExpected;
  auto* text = static_cast<QX_StrExpr*>(operand.get());
  // The value of a literal or variable shares its text with the tree, so it is copied first;
  // otherwise the literal would stay in upper case for good. A text held only by this value is
  // changed in place.
  UpperCaseInPlace(text->MakeOwned());
  value = operand.release();
  return nullptr;
}

QX_Opn1Expr::QX_Opn1Expr(QX_Expression* operand, QX_MathFunction1 function, const char* name)
    : QX_UnaryExpr(AsNumber(operand)), Function(function), FunctionName(name) {}

QX_Message QX_Opn1Expr::Evaluate(QX_Expression*& value) {
  Value operand;
  if (QX_Message message = Run(Operand, operand)) return message;
  long double argument = 0;
  if (QX_Message message = GetNumber(operand.get(), argument)) return message;
  // Both are cleared because the function only adds to them. A leftover errno would make a good
  // result fail, and old exception flags would mislead FloatErrorText.
  errno = 0;
  feclearexcept(FE_ALL_EXCEPT);
  const long double result = Function(argument);
  // The operation counts as failed only when errno was set; the result alone, even an infinite
  // one, does not decide it.
  if (errno != 0) return FloatErrorText(result);
  value = new QX_NumExpr(result);
  return nullptr;
}

// --- binary ---

QX_BinaryExpr::~QX_BinaryExpr() {
  delete Left;
  delete Right;
}

QX_SeqExpr::~QX_SeqExpr() {
  // Unlink the chain so far statement by statement instead of recursing.
  QX_Expression* left = Left;
  // Cleared so that the base destructor, which runs afterwards, does not delete the chain again.
  Left = nullptr;
  while (left != nullptr && left->Kind() == 8) {
    auto* sequence = static_cast<QX_SeqExpr*>(left);
    left = sequence->Left;
    // Without its left side, the deleted node finds nothing to loop over, so the nesting stays at
    // one level. For a; b; c this frees the node with b here, then a below, and c in the base
    // destructor.
    sequence->Left = nullptr;
    delete sequence;
  }
  delete left;
}

QX_Message QX_SeqExpr::Evaluate(QX_Expression*& value) {
  // Gathers the nested sequences from the last statement inward. a; b; c is stored as ((a, b), c),
  // so the chain holds the outer node first and the inner one second.
  std::vector<QX_SeqExpr*> chain{this};
  while (chain.back()->Left != nullptr && chain.back()->Left->Kind() == 8)
    chain.push_back(static_cast<QX_SeqExpr*>(chain.back()->Left));
  Value result;
  // The innermost left side is the first statement. The loop then walks the chain backwards,
  // giving a, b, c.
  if (QX_Message message = Run(chain.back()->Left, result)) return message;
  for (size_t i = chain.size(); i-- > 0;)
    if (QX_Message message = Run(chain[i]->Right, result)) return message;
  // The value of the last statement is the value of the sequence; Run dropped the earlier ones.
  value = result.release();
  return nullptr;
}

QX_AndExpr::QX_AndExpr(QX_Expression* left, QX_Expression* right) : QX_BinaryExpr(left, right) {}

QX_Message QX_AndExpr::Evaluate(QX_Expression*& value) { return TruthValue(*this, value); }

QX_Message QX_AndExpr::Test(bool& truth) {
  bool operand = false;
  if (QX_Message message = TestNode(Left, operand)) return message;
  // The right side runs only after a true left one, so assignments in it may not happen. A false
  // left side is itself the answer.
  if (operand) {
    if (QX_Message message = TestNode(Right, operand)) return message;
  }
  truth = operand;
  return nullptr;
}

QX_OrExpr::QX_OrExpr(QX_Expression* left, QX_Expression* right) : QX_BinaryExpr(left, right) {}

QX_Message QX_OrExpr::Evaluate(QX_Expression*& value) { return TruthValue(*this, value); }

QX_Message QX_OrExpr::Test(bool& truth) {
  bool operand = false;
  if (QX_Message message = TestNode(Left, operand)) return message;
  // The mirror image of and: a true left side settles the answer, and the right side does not run.
  if (!operand) {
    if (QX_Message message = TestNode(Right, operand)) return message;
  }
  truth = operand;
  return nullptr;
}

QX_WhileExpr::QX_WhileExpr(QX_Expression* condition, QX_Expression* body)
    : QX_BinaryExpr(condition, body) {}

QX_Message QX_WhileExpr::Evaluate(QX_Expression*& value) {
  Value result;
  for (;;) {
    // Run, not Test, so that every turn costs at least one step. An endless loop, even one with an
    // empty body, therefore ends with TooMuchWork.
    if (QX_Message message = Run(Left, result)) return message;
    if (!IsTrue(result.get())) break;
    if (QX_Message message = Run(Right, result)) return message;
  }
  // A loop has no value of its own; the last condition or body value is dropped with result.
  value = nullptr;
  return nullptr;
}

QX_RepeatExpr::QX_RepeatExpr(QX_Expression* body, QX_Expression* condition)
    : QX_BinaryExpr(body, condition) {}

QX_Message QX_RepeatExpr::Evaluate(QX_Expression*& value) {
  Value result;
  for (;;) {
    // The body is the left node here and the condition the right one, the reverse of while. The
    // body runs at least once, and the loop ends when the condition becomes true.
    if (QX_Message message = Run(Left, result)) return message;
    if (QX_Message message = Run(Right, result)) return message;
    if (IsTrue(result.get())) break;
  }
  value = nullptr;
  return nullptr;
}

QX_AppExpr::QX_AppExpr(QX_Expression* left, QX_Expression* right)
    : QX_BinaryExpr(AsString(left), AsString(right)) {}

QX_Message QX_AppExpr::Evaluate(QX_Expression*& value) {
  Value left, right;
  if (QX_Message message = Run(Left, left)) return message;
  if (QX_Message message = Run(Right, right)) return message;
  // first and second may point into these buffers or into the two values, so all of them stay
  // alive until the copying is done.
  char leftBuffer[32], rightBuffer[32];
  const char* first = TextOf(left.get(), leftBuffer);
  const char* second = TextOf(right.get(), rightBuffer);
  const size_t firstLength = std::strlen(first), secondLength = std::strlen(second);
  // Counted before it is made, so a text doubling in a loop stops here.
  if (!QX_EvaluationBudget::AddText(firstLength + secondLength)) return TooMuchWork;
  char* joined = new char[firstLength + secondLength + 1];
  std::memcpy(joined, first, firstLength);
  // The extra byte is the terminator of the second text. "ab" and "cde" need 2 + 3 + 1 = 6 bytes.
  std::memcpy(joined + firstLength, second, secondLength + 1);
  try {
    value = QX_StrExpr::Adopt(joined);
  } catch (...) {
    delete[] joined;
    throw;
  }
  return nullptr;
}

// Expression is pasted behind the evaluation of both sides, can use left, right and value, and has
// to return. It must hold no comma outside parentheses, which would split the macro argument. As a
// text without a number reads as 0, dividing by "abc" gives DivisionByZero.
#define QX_ARITHMETIC(Class, Expression)                                   \
  Class::Class(QX_Expression* left, QX_Expression* right)                  \
      : QX_BinaryExpr(AsNumber(left), AsNumber(right)) {}                  \
  QX_Message Class::Evaluate(QX_Expression*& value) {                      \
    long double left = 0, right = 0;                                       \
    if (QX_Message message = Operands(*this, left, right)) return message; \
    Expression;                                                            \
  }

// An overflowing result stays infinite; only the division is checked.
QX_ARITHMETIC(QX_AddExpr, value = new QX_NumExpr(left + right); return nullptr)
QX_ARITHMETIC(QX_SubExpr, value = new QX_NumExpr(left - right); return nullptr)
QX_ARITHMETIC(QX_MulExpr, value = new QX_NumExpr(left * right); return nullptr)
QX_ARITHMETIC(QX_DivExpr, if (right == 0) return DivisionByZero;
              value = new QX_NumExpr(left / right); return nullptr)
#undef QX_ARITHMETIC

QX_SearchExpr::QX_SearchExpr(QX_Expression* left, QX_Expression* right)
    : QX_BinaryExpr(AsString(left), AsString(right)) {}

QX_Message QX_SearchExpr::Evaluate(QX_Expression*& value) { return TruthValue(*this, value); }

QX_Message QX_SearchExpr::Test(bool& truth) {
  // The left side is read in place only when the right one changes nothing.
  ReadOnlyOperand left, right;
  if (QX_Message message = left.Read(Left, ChangesNothing(Right))) return message;
  // Nothing runs between this read and the search, so the right side can always be read in place.
  if (QX_Message message = right.Read(Right, true)) return message;
  // A side that yields no value is neither text nor number and ends here.
  if (!left.IsText() || !right.IsText()) return StringExpected;
  char leftBuffer[32], rightBuffer[32];
  // Compares bytes, so case matters. An empty right text is found in every left one.
  truth = std::strstr(left.Text(leftBuffer), right.Text(rightBuffer)) != nullptr;
  return nullptr;
}

QX_Message QX_AssExpr::Evaluate(QX_Expression*& value) {
  Value result;
  // The right side runs before the target's index expression, which is evaluated inside Assign.
  if (QX_Message message = Run(Right, result)) return message;
  if (QX_Message message = Left->Assign(result.get())) return message;
  // Assign leaves the value with its caller, so it can be passed on, and a chained assignment
  // stores the same value in each target.
  value = result.release();
  return nullptr;
}

QX_Message QX_CompareExpr::Difference(long double& difference) {
  ReadOnlyOperand left, right;
  if (QX_Message message = left.Read(Left, ChangesNothing(Right))) return message;
  if (QX_Message message = right.Read(Right, true)) return message;
  // One number is enough for a numeric comparison: "10" against the number 9 gives 1, so it is
  // greater. Two texts "10" and "9" are compared as texts, where "10" comes first. A text without
  // a number counts as 0 here.
  if (left.IsNumber() || right.IsNumber()) {
    long double first = 0, second = 0;
    if (QX_Message message = left.GetNumber(first)) return message;
    if (QX_Message message = right.GetNumber(second)) return message;
    // Equal infinities are equal, although their difference is NaN.
    difference = first == second ? 0 : first - second;
    return nullptr;
  }
  char leftBuffer[32], rightBuffer[32];
  // Only the sign matters, as Holds compares the result with 0.
  difference = lstrcmpA(left.Text(leftBuffer), right.Text(rightBuffer));
  return nullptr;
}

QX_Message QX_CompareExpr::Evaluate(QX_Expression*& value) { return TruthValue(*this, value); }

QX_Message QX_CompareExpr::Test(bool& truth) {
  long double difference = 0;
  if (QX_Message message = Difference(difference)) return message;
  // The subclass turns the difference into its relation. A NaN difference satisfies only "ne".
  truth = Holds(difference);
  return nullptr;
}

QX_Opn2Expr::QX_Opn2Expr(QX_Expression* left, QX_Expression* right, QX_MathFunction2 function,
                         const char* name)
    : QX_BinaryExpr(AsNumber(left), AsNumber(right)), Function(function), FunctionName(name) {}

QX_Message QX_Opn2Expr::Evaluate(QX_Expression*& value) {
  long double left = 0, right = 0;
  if (QX_Message message = Operands(*this, left, right)) return message;
  // Cleared after the operands have run, since their own conversions and functions may have set
  // errno or the flags.
  errno = 0;
  feclearexcept(FE_ALL_EXCEPT);
  const long double result = Function(left, right);
  if (errno != 0) return FloatErrorText(result);
  value = new QX_NumExpr(result);
  return nullptr;
}

// --- ternary ---

QX_TernaryExpr::~QX_TernaryExpr() {
  delete First;
  delete Second;
  delete Third;
}

bool QX_TernaryExpr::IsString() const {
  // The type is certain only when both branches exist and agree. With mixed branches or no third
  // part, a parent that needs a text or number wraps this node in a conversion.
  return Second != nullptr && Third != nullptr && Second->IsString() && Third->IsString();
}

bool QX_TernaryExpr::IsNumeric() const {
  return Second != nullptr && Third != nullptr && Second->IsNumeric() && Third->IsNumeric();
}

QX_Message QX_IfExpr::Evaluate(QX_Expression*& value) {
  Value condition;
  if (QX_Message message = Run(First, condition)) return message;
  // Only the chosen branch runs, so assignments in the other one do not happen.
  QX_Expression* branch = IsTrue(condition.get()) ? Second : Third;
  // The condition's value is not needed any more and is freed before a branch that may run for
  // long.
  condition.reset();
  Value result;
  if (QX_Message message = Run(branch, result)) return message;
  value = result.release();
  return nullptr;
}

QX_Message QX_CondExpr::Evaluate(QX_Expression*& value) {
  Value condition;
  if (QX_Message message = Run(First, condition)) return message;
  // Without an else part this is null when the condition is false; Run then succeeds without a
  // value and without counting a step.
  QX_Expression* part = IsTrue(condition.get()) ? Second : Third;
  condition.reset();
  Value result;
  if (QX_Message message = Run(part, result)) return message;
  value = result.release();
  return nullptr;
}
