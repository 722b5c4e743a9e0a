// The word-sort collation of lstrcmpA, lstrcmpiA and CompareStringA.
//
// Each byte becomes zero, one or two collation elements (primary weight,
// accent, case). Strings compare level by level over the whole string, as
// the rules in text.h describe.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/kernel/error.h"
#include "platform/kernel/text.h"

namespace {

// Compares Windows-1252 strings by weights instead of byte values. A table built on first use
// gives each byte its kind and collation elements; ElementCursor turns a string into a stream of
// these under the caller's flags, and CompareLevel runs two cursors side by side over one weight.
// Collate asks for primary weight, then accent, then case, going on only while the strings are
// equal, and last looks at the hyphens and apostrophes that word sort skipped. The public
// functions differ in how they treat null, lengths and flags.
enum class Kind : uint8_t { Symbol, Special, Digit, Letter };

// The weights are compared in separate passes, so accent matters only when the primaries agree
// over the whole string, and upper only after that. A capital has upper 1, which puts "a" before
// "A".
struct Element {
  uint16_t primary = 0;
  uint8_t accent = 0;
  uint8_t upper = 0;
};

// count tells how many slots of elements are in use; the second slot is filled only for ligatures.
struct ByteInfo {
  Kind kind = Kind::Symbol;
  uint8_t count = 1;
  Element elements[2];
};

// Accent marks, in their sort order after the plain letter.
enum Accent : uint8_t {
  kPlain = 0,
  kAcute,
  kGrave,
  kCircumflex,
  kDiaeresis,
  kTilde,
  kRing,
  kCedilla,
  kCaron,
  kStroke,
  kOrdinal,
  kSuperscript,
  kHook,
  kLigature,
};

// The bases keep the groups apart: symbols get ranks from 1 to at most 256, digits 0x200 to 0x209,
// and letters start at 0x300. Symbols therefore sort before digits, and digits before letters.
constexpr uint16_t kDigitBase = 0x200;
constexpr uint16_t kLetterBase = 0x300;
// Offsets from kLetterBase just past z, which has 25: these two get 0x31A and 0x31B and so follow
// the letters a to z.
constexpr int kThorn = 26;
constexpr int kMu = 27;

struct LetterSpec {
  unsigned char byte;
  char base;  // 'a'..'z', or 0 for a special letter given by `special_index`
  uint8_t accent;
  int special_index;
  const char* expansion;  // two letters for ligatures, else null
};

// Letters beyond a-z: byte, base letter, accent.
constexpr LetterSpec kLetters[] = {
    {0x83, 'f', kHook, 0, nullptr},      {0x8A, 's', kCaron, 0, nullptr},
    {0x8C, 0, kLigature, 0, "oe"},       {0x8E, 'z', kCaron, 0, nullptr},
    {0x9A, 's', kCaron, 0, nullptr},     {0x9C, 0, kLigature, 0, "oe"},
    {0x9E, 'z', kCaron, 0, nullptr},     {0x9F, 'y', kDiaeresis, 0, nullptr},
    {0xAA, 'a', kOrdinal, 0, nullptr},   {0xB5, 0, kPlain, kMu, nullptr},
    {0xBA, 'o', kOrdinal, 0, nullptr},   {0xC0, 'a', kGrave, 0, nullptr},
    {0xC1, 'a', kAcute, 0, nullptr},     {0xC2, 'a', kCircumflex, 0, nullptr},
    {0xC3, 'a', kTilde, 0, nullptr},     {0xC4, 'a', kDiaeresis, 0, nullptr},
    {0xC5, 'a', kRing, 0, nullptr},      {0xC6, 0, kLigature, 0, "ae"},
    {0xC7, 'c', kCedilla, 0, nullptr},   {0xC8, 'e', kGrave, 0, nullptr},
    {0xC9, 'e', kAcute, 0, nullptr},     {0xCA, 'e', kCircumflex, 0, nullptr},
    {0xCB, 'e', kDiaeresis, 0, nullptr}, {0xCC, 'i', kGrave, 0, nullptr},
    {0xCD, 'i', kAcute, 0, nullptr},     {0xCE, 'i', kCircumflex, 0, nullptr},
    {0xCF, 'i', kDiaeresis, 0, nullptr}, {0xD0, 'd', kStroke, 0, nullptr},
    {0xD1, 'n', kTilde, 0, nullptr},     {0xD2, 'o', kGrave, 0, nullptr},
    {0xD3, 'o', kAcute, 0, nullptr},     {0xD4, 'o', kCircumflex, 0, nullptr},
    {0xD5, 'o', kTilde, 0, nullptr},     {0xD6, 'o', kDiaeresis, 0, nullptr},
    {0xD8, 'o', kStroke, 0, nullptr},    {0xD9, 'u', kGrave, 0, nullptr},
    {0xDA, 'u', kAcute, 0, nullptr},     {0xDB, 'u', kCircumflex, 0, nullptr},
    {0xDC, 'u', kDiaeresis, 0, nullptr}, {0xDD, 'y', kAcute, 0, nullptr},
    {0xDE, 0, kPlain, kThorn, nullptr},  {0xDF, 0, kLigature, 0, "ss"},
};

class CollationTable {
 public:
  CollationTable() {
    // Symbols first, ranked by code point.
    std::array<unsigned char, 256> symbols{};
    int symbol_count = 0;
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      // IsCharAlphaNumericA does not count the three superscript digits, so they are kept out by
      // hand; they get digit weights further down.
      if (!IsCharAlphaNumericA(static_cast<CHAR>(c)) && c != 0xB9 && c != 0xB2 && c != 0xB3) {
        symbols[symbol_count++] = c;
      }
    }
    std::sort(symbols.begin(), symbols.begin() + symbol_count, [](unsigned char a, unsigned char b) {
      return UnicodeFromAnsiChar(a) < UnicodeFromAnsiChar(b);
    });
    for (int i = 0; i < symbol_count; ++i) {
      ByteInfo& info = table_[symbols[i]];
      // The special marks keep a rank as well, because under SORT_STRINGSORT they are compared
      // like ordinary symbols.
      info.kind = (symbols[i] == '-' || symbols[i] == '\'' || symbols[i] == 0xAD) ? Kind::Special
                                                                                   : Kind::Symbol;
      info.elements[0].primary = static_cast<uint16_t>(1 + i);
    }
    for (int d = 0; d < 10; ++d) SetDigit(static_cast<unsigned char>('0' + d), d, kPlain);
    // A superscript shares the primary weight of its plain digit, so 0xB2 and '2' tie at 0x202 and
    // the accent level then puts the plain digit first.
    SetDigit(0xB9, 1, kSuperscript);
    SetDigit(0xB2, 2, kSuperscript);
    SetDigit(0xB3, 3, kSuperscript);
    for (int l = 0; l < 26; ++l) {
      SetLetter(static_cast<unsigned char>('a' + l), LetterPrimary('a' + l), kPlain, 0);
      // Both cases share one primary weight, so case has no say until the Case level.
      SetLetter(static_cast<unsigned char>('A' + l), LetterPrimary('a' + l), kPlain, 1);
    }
    for (const LetterSpec& spec : kLetters) {
      for (int variant = 0; variant < 2; ++variant) {
        // Each entry stands for itself and, for 0xC0-0xDE, its lower-case form.
        unsigned char byte = spec.byte;
        if (variant == 1) {
          // Entries below 0xC0 have no partner 0x20 higher. Within the range, 0xC9 also fills 0xE9
          // with the same weights, except that upper is worked out from the byte being filled and
          // becomes 0.
          if (spec.byte < 0xC0 || spec.byte > 0xDE) break;
          if (spec.byte == 0xDF) break;
          byte = static_cast<unsigned char>(spec.byte + 0x20);
        }
        const uint8_t upper = IsCharUpperA(static_cast<CHAR>(byte)) ? 1 : 0;
        if (spec.expansion) {
          ByteInfo& info = table_[byte];
          info.kind = Kind::Letter;
          // 0xC6 becomes a followed by e and so ties with "AE" on primary weight. The kLigature
          // accent on the first element alone is enough to place it after the two-letter spelling.
          info.count = 2;
          info.elements[0] = {LetterPrimary(spec.expansion[0]), spec.accent, upper};
          info.elements[1] = {LetterPrimary(spec.expansion[1]), kPlain, upper};
        } else {
          const uint16_t primary = spec.base ? LetterPrimary(spec.base)
                                             : static_cast<uint16_t>(kLetterBase + spec.special_index);
          SetLetter(byte, primary, spec.accent, upper);
        }
      }
    }
    // The lower-case form of 0x9F is 0xFF, which the variant step above does not reach. The copy
    // has to come after the loop has filled 0x9F.
    table_[0xFF] = table_[0x9F];
    table_[0xFF].elements[0].upper = 0;
  }

  const ByteInfo& operator[](unsigned char c) const { return table_[c]; }

 private:
  static uint16_t LetterPrimary(char letter) { return static_cast<uint16_t>(kLetterBase + (letter - 'a')); }

  void SetDigit(unsigned char byte, int value, uint8_t accent) {
    table_[byte].kind = Kind::Digit;
    table_[byte].count = 1;
    table_[byte].elements[0] = {static_cast<uint16_t>(kDigitBase + value), accent, 0};
  }

  void SetLetter(unsigned char byte, uint16_t primary, uint8_t accent, uint8_t upper) {
    table_[byte].kind = Kind::Letter;
    table_[byte].count = 1;
    table_[byte].elements[0] = {primary, accent, upper};
  }

  std::array<ByteInfo, 256> table_{};
};

// The local static is built by the first comparison, once even if several threads arrive together,
// and is constant from then on.
const CollationTable& Table() {
  static const CollationTable table;
  return table;
}

// Walks the collation elements of one string under the given flags.
class ElementCursor {
 public:
  ElementCursor(const unsigned char* text, size_t length, DWORD flags)
      : text_(text), length_(length), flags_(flags) {}

  // The next element, or false at the end.
  bool Next(Element& out) {
    const CollationTable& table = Table();
    while (true) {
      // A byte with two elements is handed out over two calls, and the next byte is read only when
      // none is pending.
      if (pending_ < pending_count_) {
        out = pending_elements_[pending_++];
        return true;
      }
      if (index_ >= length_) return false;
      const ByteInfo& info = table[text_[index_++]];
      // In word sort these marks yield no element, so "co-op" and "coop" stay equal through the
      // three levels until CompareSpecials puts "coop" first.
      if (info.kind == Kind::Special && !(flags_ & SORT_STRINGSORT)) continue;
      if ((info.kind == Kind::Symbol || info.kind == Kind::Special) && (flags_ & NORM_IGNORESYMBOLS)) {
        continue;
      }
      // This points into the static table, not into the string, so it stays valid between calls.
      pending_elements_ = info.elements;
      pending_count_ = info.count;
      pending_ = 0;
    }
  }

 private:
  const unsigned char* text_;
  size_t length_;
  DWORD flags_;
  size_t index_ = 0;
  const Element* pending_elements_ = nullptr;
  int pending_count_ = 0;
  int pending_ = 0;
};

enum class Level { Primary, Accent, Case };

// The first differing weight decides, and a string that runs out first is the lesser. In Collate
// only the primary pass can end that way: the later passes run after all primary weights matched,
// so both cursors then yield equally many elements.
int CompareLevel(const unsigned char* a, size_t a_length, const unsigned char* b, size_t b_length,
                 DWORD flags, Level level) {
  ElementCursor first(a, a_length, flags);
  ElementCursor second(b, b_length, flags);
  Element x;
  Element y;
  while (true) {
    const bool has_x = first.Next(x);
    const bool has_y = second.Next(y);
    if (!has_x || !has_y) return has_x ? 1 : (has_y ? -1 : 0);
    int wx = 0;
    int wy = 0;
    switch (level) {
      case Level::Primary: wx = x.primary, wy = y.primary; break;
      case Level::Accent: wx = x.accent, wy = y.accent; break;
      case Level::Case: wx = x.upper, wy = y.upper; break;
    }
    if (wx != wy) return wx < wy ? -1 : 1;
  }
}

// The last level of word sort: the ignored marks, by place and byte. A
// string without marks comes first.
int CompareSpecials(const unsigned char* a, size_t a_length, const unsigned char* b,
                    size_t b_length) {
  const CollationTable& table = Table();
  size_t i = 0;
  size_t j = 0;
  while (true) {
    while (i < a_length && table[a[i]].kind != Kind::Special) ++i;
    while (j < b_length && table[b[j]].kind != Kind::Special) ++j;
    const bool has_a = i < a_length;
    const bool has_b = j < b_length;
    if (!has_a || !has_b) return has_a ? 1 : (has_b ? -1 : 0);
    // The mark nearer the start sorts first: "a-bc" has it at 1 and "ab-c" at 2, so "a-bc" is
    // less. At the same place the byte decides, apostrophe (0x27) before hyphen (0x2D).
    if (i != j) return i < j ? -1 : 1;
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
}

// Because each level covers the whole string, a late primary difference outweighs an early accent:
// 0xE9 followed by "a" sorts before "eb", since a < b is found before accents are looked at.
int Collate(const unsigned char* a, size_t a_length, const unsigned char* b, size_t b_length,
            DWORD flags) {
  int result = CompareLevel(a, a_length, b, b_length, flags, Level::Primary);
  if (result == 0 && !(flags & NORM_IGNORENONSPACE)) {
    result = CompareLevel(a, a_length, b, b_length, flags, Level::Accent);
  }
  if (result == 0 && !(flags & NORM_IGNORECASE)) {
    result = CompareLevel(a, a_length, b, b_length, flags, Level::Case);
  }
  // Under SORT_STRINGSORT the marks have already been compared by primary weight, and under
  // NORM_IGNORESYMBOLS they must not count, so both leave this step out.
  if (result == 0 && !(flags & (SORT_STRINGSORT | NORM_IGNORESYMBOLS))) {
    result = CompareSpecials(a, a_length, b, b_length);
  }
  return result;
}

int CompareNullable(LPCSTR first, LPCSTR second, DWORD flags) {
  // Null sorts before any string, even an empty one, and two nulls are equal. CompareStringA
  // treats null as an error instead.
  if (!first || !second) return first ? 1 : (second ? -1 : 0);
  return Collate(reinterpret_cast<const unsigned char*>(first), std::strlen(first),
                 reinterpret_cast<const unsigned char*>(second), std::strlen(second), flags);
}

}  // namespace

int lstrcmpA(LPCSTR first, LPCSTR second) { return CompareNullable(first, second, 0); }

int lstrcmpiA(LPCSTR first, LPCSTR second) {
  return CompareNullable(first, second, NORM_IGNORECASE);
}

int CompareStringA(LCID, DWORD flags, LPCSTR first, int first_length, LPCSTR second,
                   int second_length) {
  constexpr DWORD kKnown = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                           NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | SORT_STRINGSORT;
  // NORM_IGNOREKANATYPE and NORM_IGNOREWIDTH are accepted here, but the comparison never tests
  // them, so they do not change the result.
  if (flags & ~kKnown) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!first || !second) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative length means the string ends at its terminator. With an explicit length a zero byte
  // does not end the string but is compared as a symbol.
  const size_t a_length = first_length < 0 ? std::strlen(first) : static_cast<size_t>(first_length);
  const size_t b_length =
      second_length < 0 ? std::strlen(second) : static_cast<size_t>(second_length);
  const int result = Collate(reinterpret_cast<const unsigned char*>(first), a_length,
                             reinterpret_cast<const unsigned char*>(second), b_length, flags);
  // The sign from Collate becomes one of three nonzero codes, which leaves 0 to mean failure.
  return result < 0 ? CSTR_LESS_THAN : (result > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}
