// The lexer: reads one token of the text into the parser's current token.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "vorlan/query/query.h"

namespace {

// Splits the query text into tokens, one for each call of NextToken, which leaves its result in
// the parser's Current. The constructor puts the keywords into the symbol table, so ReadName finds
// keywords and declared names with one lookup. NextToken skips blanks, picks a reader by the first
// character and handles operators itself. The readers share Cursor, move it past what they
// consumed, and return null or a message that NextToken stores in the token.
struct Keyword {
  const char* name;
  int code;
};

// ReadName takes a whole name before it looks it up, so "cosh" is not cut into "cos" and "h".
// Named and bare codes alike end up as the Code of the token.
constexpr Keyword Keywords[] = {
    {"Field", QX_TokField},
    {"and", QX_TokAnd},
    {"or", QX_TokOr},
    {"not", QX_TokNot},
    {"abs", 40},
    {"acos", 41},
    {"asin", 42},
    {"atan", 43},
    {"ceil", 44},
    {"cosh", 45},
    {"cos", 46},
    {"exp", 47},
    {"floor", 48},
    {"log10", 49},
    {"log", 50},
    {"mod", QX_TokMod},
    {"pow", QX_TokPow},
    {"sinh", 53},
    {"sin", 54},
    {"sqrt", 55},
    {"tanh", 56},
    {"tan", 57},
    {"if", QX_TokIf},
    {"then", QX_TokThen},
    {"else", QX_TokElse},
    {"global", QX_TokGlobal},
    {"var", QX_TokVar},
    {"while", QX_TokWhile},
    {"do", QX_TokDo},
    {"repeat", QX_TokRepeat},
    {"until", QX_TokUntil},
};

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The parameter is an unsigned char so that bytes from 0x80 up count as letters; as a signed char
// they would be negative and fail the last test.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x7F;
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c); }
// strchr also finds the terminator of its list, so a zero byte must be ruled out first.
bool IsOperatorStart(unsigned char c) {
  return c != '\0' && std::strchr("@?:-+<=>*^#$(){}[],;/&", c);
}

locale_t CLocale() {
  // Made on the first call and kept, so later numbers only reuse it.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

QX_Parser::QX_Parser(QX_SymbolTable& table, QueryExpr* owner) : Table(table), Owner(owner) {
  for (const Keyword& keyword : Keywords)
    table.AddSymbol(keyword.name, true, keyword.code, nullptr);
}

QX_Message QX_Parser::NextToken() {
  // The token starts as the end token with empty fields, so nothing of the previous one survives,
  // and the end of the text needs no further work.
  Current.Code = QX_TokEnd;
  Current.Error = nullptr;
  Current.Text[0] = '\0';
  Current.Length = 0;
  Current.Symbol = nullptr;
  Current.Number = 0;
  while (IsBlank(static_cast<unsigned char>(*Cursor))) ++Cursor;
  // Taken after the blanks, so it is the offset of the token's first character.
  Current.Position = static_cast<int>(Cursor - Start);
  const auto c = static_cast<unsigned char>(*Cursor);
  QX_Message error = nullptr;
  if (c == '\0') {
    return nullptr;
  } else if (IsNameStart(c)) {
    error = ReadName();
  } else if (c == '"') {
    error = ReadString();
  } else if (IsDigit(c)) {
    error = ReadNumber();
  } else {
    // Reading one character ahead stays within the text: c is not the terminator, so at worst this
    // is the terminator.
    const char next = Cursor[1];
    int code = 0, length = 1;
    switch (c) {
      case '@':
        code = QX_TokAt;
        break;
      case '?':
        code = QX_TokQuestion;
        break;
      case ':':
        // The comma expression sets the length to 2 and yields the code, so ":=" becomes one token
        // while ":" followed by anything else stays a single character.
        code = next == '=' ? (length = 2, QX_TokAssign) : QX_TokColon;
        break;
      case '-':
        code = QX_TokMinus;
        break;
      case '+':
        code = QX_TokPlus;
        break;
      case '<':
        // "<=" and "<>" are tried before plain "<". Blanks are not skipped between the two
        // characters, so "< =" gives two tokens.
        code = next == '='   ? (length = 2, QX_TokLe)
               : next == '>' ? (length = 2, QX_TokNe)
                             : QX_TokLt;
        break;
      case '=':
        code = QX_TokEq;
        break;
      case '>':
        code = next == '=' ? (length = 2, QX_TokGe) : QX_TokGt;
        break;
      case '*':
        code = next == '=' ? (length = 2, QX_TokSearch) : QX_TokTimes;
        break;
      case '^':
        code = QX_TokCaret;
        break;
      case '#':
        code = QX_TokHash;
        break;
      case '$':
        code = QX_TokDollar;
        break;
      case '(':
        code = QX_TokLParen;
        break;
      case ')':
        code = QX_TokRParen;
        break;
      case '{':
        code = QX_TokLBrace;
        break;
      case '}':
        code = QX_TokRBrace;
        break;
      case '[':
        code = QX_TokLBracket;
        break;
      case ']':
        code = QX_TokRBracket;
        break;
      case ',':
        code = QX_TokComma;
        break;
      case ';':
        code = QX_TokSemicolon;
        break;
      case '/':
        code = QX_TokDivide;
        break;
      case '&':
        code = QX_TokAmpersand;
        break;
      default:
        break;
    }
    // Code 0 means that no case matched.
    if (code != 0) {
      std::memcpy(Current.Text, Cursor, static_cast<size_t>(length));
      Current.Text[length] = '\0';
      Cursor += length;
      Current.Code = code;
    } else {
      error = ReadIllegal();
    }
  }
  if (error != nullptr) {
    // Overrides any code a reader set. Text keeps what was read, so the offending piece is still
    // there beside the message.
    Current.Code = QX_TokError;
    Current.Error = error;
  }
  Current.Length = static_cast<int>(std::strlen(Current.Text));
  return error;
}

QX_Message QX_Parser::ReadName() {
  const char* begin = Cursor;
  while (IsNameChar(static_cast<unsigned char>(*Cursor))) ++Cursor;
  // The loop above runs to the end of the name even when it does not fit, so the next token starts
  // behind it. Only the first MaxStored characters are kept.
  const size_t length = static_cast<size_t>(Cursor - begin);
  const size_t stored = length < QX_Token::MaxStored ? length : QX_Token::MaxStored;
  std::memcpy(Current.Text, begin, stored);
  Current.Text[stored] = '\0';
  if (length >= 31999) return NameTooLong;
  QX_Symbol* symbol = Table.Lookup(Current.Text);
  if (symbol == nullptr) return UnknownIdentifier;
  Current.Code = symbol->Code;
  Current.Symbol = symbol;
  return nullptr;
}

QX_Message QX_Parser::ReadString() {
  ++Cursor;  // the opening quote
  // Counts the characters of the string whether or not they are stored, which is how an overlong
  // string is noticed at the end.
  size_t count = 0;
  for (;;) {
    char c = *Cursor;
    if (c == '\0') {
      Current.Text[count < QX_Token::MaxStored ? count : QX_Token::MaxStored] = '\0';
      return MissingQuote;
    }
    ++Cursor;
    if (c == '"') break;
    if (c == '\\') {
      // A backslash takes the next character as it is.
      c = *Cursor;
      // A backslash as the last character loops back to the terminator test, which reports the
      // missing quote. Otherwise "a\"b" gives a"b, and a backslash before n gives a plain n.
      if (c == '\0') continue;
      ++Cursor;
    }
    if (count < QX_Token::MaxStored) Current.Text[count] = c;
    ++count;
  }
  Current.Text[count < QX_Token::MaxStored ? count : QX_Token::MaxStored] = '\0';
  // Exactly MaxStored characters still fit. A longer string is read to its closing quote before it
  // is refused.
  if (count > QX_Token::MaxStored) return StringTooLong;
  Current.Code = QX_TokString;
  return nullptr;
}

QX_Message QX_Parser::ReadNumber() {
  const char* begin = Cursor;
  while (IsDigit(static_cast<unsigned char>(*Cursor))) ++Cursor;
  // A point belongs to the number only with a digit behind it: "3.5" is one token, while "3."
  // gives 3 and leaves the point.
  if (Cursor[0] == '.' && IsDigit(static_cast<unsigned char>(Cursor[1]))) {
    ++Cursor;
    while (IsDigit(static_cast<unsigned char>(*Cursor))) ++Cursor;
  }
  if (*Cursor == 'e' || *Cursor == 'E') {
    // The exponent is read ahead on its own pointer, and Cursor follows only once a digit is
    // found. "2e-3" is taken whole; "2e" gives 2 and leaves "e" to be read as a name.
    const char* exponent = Cursor + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (IsDigit(static_cast<unsigned char>(*exponent))) {
      while (IsDigit(static_cast<unsigned char>(*exponent))) ++exponent;
      Cursor = exponent;
    }
  }
  const size_t length = static_cast<size_t>(Cursor - begin);
  const size_t stored = length < QX_Token::MaxStored ? length : QX_Token::MaxStored;
  std::memcpy(Current.Text, begin, stored);
  Current.Text[stored] = '\0';
  if (length > QX_Token::MaxStored) return StringTooLong;
  // strtold_l sets errno on failure but does not clear it, so an old ERANGE would be taken for an
  // overflow. The C locale keeps "." as the decimal point whatever locale the process uses.
  errno = 0;
  const long double value = strtold_l(Current.Text, nullptr, CLocale());
  if (errno == ERANGE) return FloatOverflow;
  Current.Number = value;
  Current.Code = QX_TokNumber;
  return nullptr;
}

QX_Message QX_Parser::ReadIllegal() {
  size_t count = 0;
  // Takes at least one character, so the lexer moves on even here. The run ends where another
  // token could start: "!!x" gives "!!" and leaves x.
  Current.Text[count++] = *Cursor++;
  while (count < QX_Token::MaxStored) {
    const auto c = static_cast<unsigned char>(*Cursor);
    if (c == '\0' || IsBlank(c) || IsNameChar(c) || c == '"' || IsOperatorStart(c)) break;
    Current.Text[count++] = *Cursor++;
  }
  Current.Text[count] = '\0';
  return IllegalCharacter;
}
