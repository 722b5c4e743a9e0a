// Query language behaviour beyond the case table: hashes, definitions,
// print forms, the token buffer's limits, nesting depth and shared texts.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "tests/vorlan/query/case_environment.h"
#include "vorlan/query/query.h"

namespace {

// Compiles and evaluates in one step. A failure comes back as text with a prefix naming the stage,
// so a test can compare results and errors with the same string check.
std::string Evaluated(QueryExpr& query, const std::string& text) {
  if (QX_Message message = query.Compile(text.c_str())) return std::string("compile: ") + message;
  char* out = nullptr;
  if (QX_Message message = query.EvaluateString(out)) return std::string("evaluate: ") + message;
  // EvaluateString hands over an array the caller must release with delete[], which the char[]
  // form of unique_ptr does after the return value is copied.
  std::unique_ptr<char[]> owned(out);
  return out;
}

// Prints from level 1, which is why the expected trees start with two blanks; level 0 prints
// without indentation.
std::string Printed(QueryExpr& query, const std::string& text) {
  if (QX_Message message = query.Compile(text.c_str())) return std::string("compile: ") + message;
  std::ostringstream stream;
  query.Print(stream, 1);
  return stream.str();
}

// Characters enter the hash as signed values: "a" gives 97 * 21163 = 2052811, while "\xE4" counts
// as -28 and gives 2^32 - 28 * 21163 = 4294374732. The masks reduce a hash to a bucket number:
// 2052811 = 4009 * 512 + 203.
TEST(QuerySymbols, HashAndBuckets) {
  EXPECT_EQ(QX_SymbolTable::Hash("a"), 2052811u);
  EXPECT_EQ(QX_SymbolTable::Hash("a") & 511u, 203u);
  EXPECT_EQ(QX_SymbolTable::Hash("PI"), 1471612051u);
  EXPECT_EQ(QX_SymbolTable::Hash("PI") & 511u, 147u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4"), 4294374732u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4") & 511u, 332u);
  EXPECT_EQ(QX_SymbolTable::Hash("\xE4") & 255u, 76u);
}

// A null message means success. Index 4095 is the highest accepted, and a name is refused when a
// keyword, a built-in name, a field or a variable of this query already has it.
TEST(QuerySymbols, DefineFieldIndexAndNames) {
  QueryExpr query;
  EXPECT_EQ(query.DefineField("last", false, 4095), nullptr);
  EXPECT_EQ(query.DefineField("beyond", false, 4096), QX_ErrDefs::IllegalFieldIndex);
  EXPECT_EQ(query.DefineField("negative", false, -1), QX_ErrDefs::IllegalFieldIndex);
  EXPECT_EQ(query.DefineField("if", false, 1), QX_ErrDefs::AlreadyDefined);
  EXPECT_EQ(query.DefineField("Field", false, 1), QX_ErrDefs::AlreadyDefined);
  EXPECT_EQ(query.DefineField("last", false, 1), QX_ErrDefs::AlreadyDefined);
  EXPECT_EQ(query.DefineNumber("own", false, 1), nullptr);
  EXPECT_EQ(query.DefineField("own", false, 1), QX_ErrDefs::AlreadyDefined);
  // The refused definitions left nothing behind, and the number "own" does not count as a field.
  EXPECT_EQ(query.Symbols().GetFieldCount(), 1);
  // Names differ by case.
  EXPECT_EQ(query.DefineField("Last", false, 7), nullptr);
  EXPECT_EQ(query.DefineField("IF", false, 7), nullptr);
}

// Global variables outlive the query that declared them and are shared by the whole process, so
// the name used here must not appear in other tests.
TEST(QuerySymbols, GlobalVariableDoesNotTakeAFieldName) {
  {
    QueryExpr earlier;
    ASSERT_EQ(earlier.Compile("global var FieldNameTaken := 0;"), nullptr);
  }
  QueryExpr later;
  ASSERT_EQ(later.DefineField("FieldNameTaken", false, 3), nullptr);
  // The field hides the global variable in this query: it reads field 3,
  // which a plain query cannot.
  EXPECT_EQ(Evaluated(later, "FieldNameTaken;"), "evaluate: Feld-Zugriff fehlgeschlagen");
  // The global variable was hidden, not replaced: a query without the field still reads the 0
  // assigned at its declaration.
  QueryExpr other;
  EXPECT_EQ(Evaluated(other, "FieldNameTaken;"), "0");
}

TEST(QuerySymbols, VariablesAndFunctions) {
  QueryExpr query;
  query_test::CaseFunctions functions;
  query_test::DefineCaseNames(query, functions);
  // Defining a variable a second time is allowed and replaces its value, while a name held by a
  // function is refused below, with a message that depends on the kind of definition tried.
  EXPECT_EQ(query.DefineNumber("n5", false, 6), nullptr);
  EXPECT_EQ(Evaluated(query, "n5;"), "6");
  EXPECT_EQ(query.DefineString("cat2", false, "x"), QX_ErrDefs::VariableNameExpected);
  EXPECT_EQ(query.DefineFunction("cat2", false, nullptr, nullptr, 0), QX_ErrDefs::AlreadyDefined);
  EXPECT_EQ(query.DefineFunction("sin", false, nullptr, nullptr, 0), QX_ErrDefs::AlreadyDefined);
  // A variable of the query's own table may hide a keyword.
  EXPECT_EQ(query.DefineNumber("if", false, 3), nullptr);
  EXPECT_EQ(Evaluated(query, "if * 2;"), "6");
  // The hiding ends with the query that defined the name; here "if" is the keyword again and
  // cannot stand as an operand.
  QueryExpr other;
  EXPECT_EQ(other.Compile("if;"), QX_ErrDefs::SyntaxError);
}

TEST(QueryExprBase, NoTreeAndFailedCompiles) {
  QueryExpr query;
  // Starts as true so that the check after the failed evaluation shows the output was left
  // untouched.
  bool result = true;
  EXPECT_EQ(query.Compile(""), QX_ErrDefs::EmptyInput);
  EXPECT_EQ(query.EvaluateBool(result), QX_ErrDefs::NoQuery);
  EXPECT_TRUE(result);
  ASSERT_EQ(query.Compile("1;"), nullptr);
  // A failed compile also discards the tree of the successful one before it, so an old query
  // cannot be evaluated by mistake.
  EXPECT_EQ(query.Compile("1 +;"), QX_ErrDefs::SyntaxError);
  EXPECT_FALSE(query.HasTree());
  EXPECT_EQ(query.EvaluateBool(result), QX_ErrDefs::NoQuery);
  ASSERT_EQ(query.DefineNumber("a", false, 0), nullptr);
  EXPECT_EQ(query.Compile("a := ;"), QX_ErrDefs::SyntaxError);
  // Positions count from zero: in "a := ;" the semicolon that stopped the parser is character 5.
  EXPECT_EQ(query.GetErrorPos(), 5);
  EXPECT_STREQ(query.GetErrorToken(), ";");
  EXPECT_EQ(query.Compile(nullptr), QX_ErrDefs::EmptyInput);
}

// Messages are character pointers and EXPECT_EQ compares their addresses. Callers may therefore
// test a message by identity, which holds as long as the table contains the very same pointers;
// EXPECT_STREQ compares the text.
TEST(QueryExprBase, MessagesAreTheTableInOrder) {
  EXPECT_EQ(QX_ErrDefs::Messages[1], QX_ErrDefs::NoMemory);
  EXPECT_EQ(QX_ErrDefs::Messages[16], QX_ErrDefs::UnknownIdentifier);
  EXPECT_EQ(QX_ErrDefs::Messages[41], QX_ErrDefs::InvalidStringIndex);
  EXPECT_STREQ(QX_ErrDefs::Messages[25], "Syntax Fehler");
}

// The tree shows what the compiler adds or merges: tonum and tostr wrap operands of the wrong
// type, -1.5 is a single number, "if ... then" prints as cond and "? :" as if. Sequences nest to
// the left, so "1; 2; 3;" is a seq of (1, 2) and 3.
TEST(QueryPrint, FormsOfTrees) {
  QueryExpr query;
  query_test::CaseFunctions functions;
  query_test::DefineCaseNames(query, functions);
  EXPECT_EQ(Printed(query, "1 + n5;"),
            "  add(\n"
            "    num(1)\n"
            "    tonum(\n"
            "      var('n5')\n"
            "    )\n"
            "  )\n");
  EXPECT_EQ(Printed(query, "cat2(\"a\", 2) & fa;"),
            "  &(\n"
            "    fnc 'cat2' (\n"
            "      str(\"a\",0)\n"
            "      tostr(\n"
            "        num(2)\n"
            "      )\n"
            "    )\n"
            "    @(2)\n"
            "  )\n");
  EXPECT_EQ(Printed(query, "if Field[1] then sqrt(4); 1 < 2 ? -1.5 : 0;"),
            "  seq(\n"
            "    cond(\n"
            "      field (\n"
            "        num(1)\n"
            "      )\n"
            "      sqrt(\n"
            "        num(4)\n"
            "      )\n"
            "    )\n"
            "    if(\n"
            "      lt(\n"
            "        num(1)\n"
            "        num(2)\n"
            "      )\n"
            "      num(-1.5)\n"
            "      num(0)\n"
            "    )\n"
            "  )\n");
  EXPECT_EQ(Printed(query, "1; 2; 3;"),
            "  seq(\n"
            "    seq(\n"
            "      num(1)\n"
            "      num(2)\n"
            "    )\n"
            "    num(3)\n"
            "  )\n");
}

// The number behind a printed text is 0 for a literal in a fresh tree, as in FormsOfTrees, and 1
// for the value that evaluation makes from it and that shares its text.
TEST(QueryPrint, EvaluatedLiteralSharesItsText) {
  QueryExpr query;
  ASSERT_EQ(query.Compile("\"t\";"), nullptr);
  QX_Expression* value = nullptr;
  ASSERT_EQ(const_cast<QX_Expression*>(query.GetTree())->Evaluate(value), nullptr);
  // Evaluate creates a value the caller owns. Declared after query, it is destroyed before the
  // tree it shares the text with.
  std::unique_ptr<QX_Expression> owned(value);
  std::ostringstream stream;
  value->Print(stream, 0);
  EXPECT_EQ(stream.str(), "str(\"t\",1)\n");
}

// A text builder with the longest token it may hold. The length counts the token's own characters,
// without the quotes or the statement around it.
struct TokenLimitCase {
  const char* what;
  std::string (*make)(size_t length);
  size_t fits;  // the longest token that compiles
  QX_Message tooLong;
};

TEST(QueryLexer, TokenBufferBoundaries) {
  const TokenLimitCase cases[] = {
      {"string", [](size_t n) { return "\"" + std::string(n, 's') + "\";"; }, 31998,
       QX_ErrDefs::StringTooLong},
      {"name", [](size_t n) { return "var " + std::string(n, 'v') + " := 1;"; }, 31998,
       QX_ErrDefs::NameTooLong},
  };
  for (const TokenLimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    QueryExpr query;
    EXPECT_EQ(query.Compile(c.make(c.fits).c_str()), nullptr);
    // One character more must fail, and the error token then holds the 31998 characters that
    // fitted. The 40000 below checks a length far past the limit as well.
    EXPECT_EQ(query.Compile(c.make(c.fits + 1).c_str()), c.tooLong);
    EXPECT_EQ(std::string(query.GetErrorToken()).size(), 31998u);
    EXPECT_EQ(query.Compile(c.make(40000).c_str()), c.tooLong);
  }
  QueryExpr query;
  EXPECT_EQ(Evaluated(query, "\"" + std::string(31998, 's') + "\";").size(), 31998u);
  // An illegal run keeps at most 31,998 characters.
  for (size_t n : {31998u, 31999u, 40000u}) {
    EXPECT_EQ(query.Compile(("1 " + std::string(n, '!')).c_str()), QX_ErrDefs::IllegalCharacter);
    // The run is reported in full up to the limit: 31998 gives 31998, and 31999 and 40000 are both
    // cut to it.
    EXPECT_EQ(std::string(query.GetErrorToken()).size(), std::min<size_t>(n, 31998));
  }
  // A number with too many digits fails with the same message as a string, not with one of its
  // own.
  EXPECT_EQ(query.Compile(("1" + std::string(40000, '0') + ";").c_str()),
            QX_ErrDefs::StringTooLong);
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds a query text whose tree or nesting grows with levels. The name labels failures and also
// picks out the one kind that cannot be evaluated in a plain query.
struct DepthCase {
  const char* what;
  std::string (*make)(int levels);
};

// Each text must stay valid at any depth and end when it runs: the innermost body of the while
// chain sets w to 0, which stops all the loops around it, and "until 1" ends a repeat after one
// pass. Operators such as + add a level per operand although the text has no brackets.
const DepthCase kDepthCases[] = {
    {"parentheses", [](int n) { return Repeated("(", n) + "1" + Repeated(")", n) + ";"; }},
    {"unary", [](int n) { return Repeated("- ", n) + "1;"; }},
    {"not", [](int n) { return Repeated("not ", n) + "1;"; }},
    {"arguments", [](int n) { return Repeated("cat2(", n) + "1" + Repeated(", 2)", n) + ";"; }},
    {"math", [](int n) { return Repeated("abs(", n) + "1" + Repeated(")", n) + ";"; }},
    {"index", [](int n) { return Repeated("#Field[", n) + "1" + Repeated("]", n) + ";"; }},
    {"blocks", [](int n) { return Repeated("{", n) + "1;" + Repeated("}", n); }},
    {"if", [](int n) { return Repeated("if 1 then ", n) + "1;"; }},
    {"while", [](int n) { return "var w := 1;" + Repeated("while w do ", n) + "w := 0;"; }},
    {"repeat", [](int n) { return Repeated("repeat ", n) + "1;" + Repeated(" until 1;", n); }},
    {"conditional", [](int n) { return Repeated("1 ? ", n) + "1" + Repeated(" : 0", n) + ";"; }},
    {"assignment", [](int n) { return "var a := 0;" + Repeated("a := ", n) + "1;"; }},
    {"sum", [](int n) { return "1" + Repeated(" + 1", n) + ";"; }},
    {"product", [](int n) { return "1" + Repeated(" * 1", n) + ";"; }},
    {"concatenation", [](int n) { return "1" + Repeated(" & 1", n) + ";"; }},
    {"and", [](int n) { return "1" + Repeated(" and 1", n) + ";"; }},
    {"or", [](int n) { return "0" + Repeated(" or 0", n) + ";"; }},
};

// Compiling, evaluating, printing and destroying a tree are each exercised at 300 levels, so a
// stack overflow in one of them shows here.
TEST(QueryDepth, ThreeHundredLevelsOfEachKindWork) {
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(c.what);
    QueryExpr query;
    query_test::CaseFunctions functions;
    query_test::DefineCaseNames(query, functions);
    const std::string text = c.make(300);
    ASSERT_EQ(query.Compile(text.c_str()), nullptr) << query.GetErrorPos();
    char* out = nullptr;
    // Field access fails in a plain query; everything else evaluates.
    QX_Message message = query.EvaluateString(out);
    // The pointer stays null when evaluation fails before giving a result, and delete[] accepts
    // null.
    delete[] out;
    if (std::string(c.what) != "index") {
      EXPECT_EQ(message, nullptr);
    }
    std::ostringstream printed;
    query.Print(printed);
    EXPECT_FALSE(printed.str().empty());
  }
}

// 1001 levels are just past the limit; 100000 would be likely to exhaust the stack if the parser
// recursed without one. Both must come back as an ordinary error message and leave no tree.
TEST(QueryDepth, DeepTextsFailCleanly) {
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(c.what);
    QueryExpr query;
    query_test::CaseFunctions functions;
    query_test::DefineCaseNames(query, functions);
    EXPECT_EQ(query.Compile(c.make(1001).c_str()), QX_ErrDefs::NoMemory);
    EXPECT_EQ(query.Compile(c.make(100000).c_str()), QX_ErrDefs::NoMemory);
    EXPECT_FALSE(query.HasTree());
  }
}

TEST(QueryDepth, DepthLimitStopsAtTheTokenPastIt) {
  QueryExpr query;
  const std::string text = Repeated("(", 1001) + "1" + Repeated(")", 1001) + ";";
  EXPECT_EQ(query.Compile(text.c_str()), QX_ErrDefs::NoMemory);
  // Counted from zero, position 1000 is the 1001st parenthesis, the first one past the limit.
  // Exactly 1000 levels still compile.
  EXPECT_EQ(query.GetErrorPos(), 1000);
  EXPECT_STREQ(query.GetErrorToken(), "(");
  EXPECT_EQ(query.Compile((Repeated("(", 1000) + "1" + Repeated(")", 1000) + ";").c_str()),
            nullptr);
}

// Statements in a row do not count as nesting, so 100000 of them pass the limit that stops 1001
// parentheses. Each adds 1 to i, hence the result. Printing is tried on the shorter chain of 2000.
TEST(QueryDepth, LongStatementSequencesRun) {
  QueryExpr query;
  const std::string text = "var i := 0;" + Repeated("i := i + 1;", 100000) + "i;";
  EXPECT_EQ(Evaluated(query, text), "100000");
  std::ostringstream printed;
  QueryExpr small;
  ASSERT_EQ(small.Compile(Repeated("1;", 2000).c_str()), nullptr);
  small.Print(printed);
  EXPECT_NE(printed.str().find("seq("), std::string::npos);
}

TEST(QueryValues, OldValueOfAReassignedVariableLivesOnInTheValueThatShares) {
  QueryExpr query;
  ASSERT_EQ(query.DefineString("t2", false, "b"), nullptr);
  // The left operand keeps "a" while the right one sets x to "b", so y becomes "ab" and y & x
  // gives "abb". If the assignment overwrote or freed the old text, the left operand would change
  // or dangle.
  EXPECT_EQ(Evaluated(query, "var x := \"a\" & \"\"; var y := x & (x := t2); y & x;"), "abb");
  // Repeated evaluation of a tree shares the literal's text.
  ASSERT_EQ(query.Compile("var z := \"lit\"; z := ^z; z;"), nullptr);
  // The second pass runs the same tree without compiling again; it must find the literal as the
  // first pass did. Each pass returns a buffer of its own to free.
  for (int i = 0; i < 2; ++i) {
    char* out = nullptr;
    ASSERT_EQ(query.EvaluateString(out), nullptr);
    EXPECT_STREQ(out, "LIT");
    delete[] out;
  }
  EXPECT_EQ(Evaluated(query, "\"lit\";"), "lit");
}

TEST(QueryNumbers, TextToNumberIsTheNearestLongDouble) {
  // Short decimals take a fast path; it must give strtold's value exactly.
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // The fixed seed and the wrapping unsigned arithmetic give the same texts on each run, so a
  // failure can be repeated.
  unsigned state = 7;
  for (int i = 0; i < 20000; ++i) {
    std::string text = (i % 3 == 0) ? "-" : "";
    const int digits = 1 + static_cast<int>((state = state * 1103515245u + 12345u) >> 8) % 19;
    // Gives 1 to 19 digits and a point position from 0 to digits + 7; positions from digits upward
    // leave the number without a point. With 3 digits, 0 yields a text like ".123" and 3 to 10
    // yield an integer.
    const int point = static_cast<int>((state = state * 1103515245u + 12345u) >> 8) % (digits + 8);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + ((state = state * 1103515245u + 12345u) >> 16) % 10);
    }
    long double number = 0;
    ASSERT_EQ(QX_Utilities::TextToNumber(text.c_str(), number), nullptr) << text;
    const long double expected = strtold_l(text.c_str(), nullptr, c);
    // The x87 extended format holds its value in 10 bytes and the rest of a long double is
    // padding, so just these are compared. Comparing bytes also tells -0 from 0, which == would
    // not.
    ASSERT_EQ(std::memcmp(&number, &expected, 10), 0) << text;
  }
  freelocale(c);
}

// The rule written plainly: remove the first "/*" outside a string (read as
// the lexer reads strings) through the next "*/" after it, and start over.
std::string StripPlainly(std::string text, std::vector<int>& map) {
  map.clear();
  for (size_t i = 0; i <= text.size(); ++i) map.push_back(static_cast<int>(i));
  for (;;) {
    size_t start = std::string::npos;
    bool inString = false;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (inString) {
        // A backslash inside a string also skips the character after it, so \" does not end the
        // string.
        if (text[i] == '\\')
          ++i;
        else if (text[i] == '"')
          inString = false;
      } else if (text[i] == '"') {
        inString = true;
      } else if (text[i] == '/' && text[i + 1] == '*') {
        start = i;
        break;
      }
    }
    if (start == std::string::npos) return text;
    const size_t end = text.find("*/", start + 2);
    if (end == std::string::npos) return text;
    text.erase(start, end + 2 - start);
    map.erase(map.begin() + static_cast<long>(start), map.begin() + static_cast<long>(end + 2));
  }
}

TEST(QueryComments, OnePassEqualsThePlainRule) {
  // Few characters, all but two of them significant to the rule, make openers, ends, quotes and
  // escapes meet often in texts of 0 to 13 characters.
  const char alphabet[] = {'/', '*', '"', '\\', 'a', ' '};
  unsigned state = 3;
  for (int round = 0; round < 50000; ++round) {
    const int length = static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 14;
    std::string text;
    for (int i = 0; i < length; ++i)
      text += alphabet[((state = state * 1103515245u + 12345u) >> 16) % 6];
    std::vector<int> expectedMap, map;
    const std::string expected = StripPlainly(text, expectedMap);
    std::string stripped = text;
    StripQueryComments(stripped, &map);
    ASSERT_EQ(stripped, expected) << text;
    ASSERT_EQ(map, expectedMap) << text;
  }
}

TEST(QueryComments, MapOfEveryKeptCharacter) {
  std::string text = "a /* x */ := \"/* s */\" /* y */;";
  const std::string original = text;
  std::vector<int> map;
  StripQueryComments(text, &map);
  EXPECT_EQ(text, "a  := \"/* s */\" ;");
  // The entry past the last character lets an error at the end of the stripped text be placed in
  // the original too.
  ASSERT_EQ(map.size(), text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(original[map[i]], text[i]) << i;
  EXPECT_EQ(map.back(), static_cast<int>(original.size()));
  std::string plain = "x /* y */;";
  // The map is optional; null strips the text without recording positions.
  StripQueryComments(plain, nullptr);
  EXPECT_EQ(plain, "x ;");
}

}  // namespace
