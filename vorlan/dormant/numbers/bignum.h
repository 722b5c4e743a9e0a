// bignum: a signed integer of any size in two's complement, base 32768.
//
// Representation: a ring of RingNode<uint32_t> behind a sign node. From the
// sign node, next leads through the digits from the least significant up
// and back to the sign node. Every digit lies in 0 .. 0x7FFF between
// operations; the digits above the top one are implied: 0 when the sign
// digit is 0, 0x7FFF when it is set. So value = sum d_i * 32768^i -
// (sign ? 32768^length : 0); 0 is length 0 / sign 0, -1 length 0 / sign 1.
// The shortened form has no redundant top digit (0 with sign 0, 0x7FFF with
// sign 1); constructors and + - * / % and negation return it, ShiftDigits,
// DropDigits and & | ^ need not.
//
// / truncates toward zero; % is the remainder of the magnitudes (never
// negative). Division by zero writes "Divide by zero error." to std::cerr
// and gives 0 (the remainder: |a|). A number is used by one thread at a
// time; nothing is shared between numbers.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// One node of a circular doubly linked ring: prev, next, value.
template <class T>
struct RingNode {
  RingNode* prev;
  RingNode* next;
  T value;
  // A ring of one node.
  RingNode() : prev(this), next(this), value() {}
  // A new node just before `before`.
  explicit RingNode(RingNode* before, const T& v = T())
      : prev(before->prev), next(before), value(v) {
    before->prev->next = this;
    before->prev = this;
  }
  // Joins the neighbours.
  ~RingNode() {
    prev->next = next;
    next->prev = prev;
  }
  RingNode(const RingNode&) = delete;
  RingNode& operator=(const RingNode&) = delete;
};

class bignum {
 public:
  using Node = RingNode<uint32_t>;

  bignum();                // 0
  bignum(int32_t value);   // NOLINT: implicit, numbers mix with integers
  bignum(const bignum& other);
  bignum& operator=(const bignum& other);
  ~bignum();

  friend bignum operator+(bignum a, bignum b);
  friend bignum operator-(bignum a, bignum b);
  friend bignum operator*(bignum a, bignum b);
  friend bignum operator/(bignum a, bignum b);
  friend bignum operator%(bignum a, bignum b);
  bignum operator-() const;
  bignum& operator+=(const bignum& b);
  bignum& operator-=(const bignum& b);
  bignum& operator*=(const bignum& b);
  bignum& operator/=(const bignum& b);
  bignum& operator%=(const bignum& b);
  // An unassigned number writes "Unassigned bignum instance\n" and stays so.
  bignum& operator++();
  bignum& operator--();
  bignum operator++(int);
  bignum operator--(int);

  friend int operator==(bignum a, bignum b);
  friend int operator!=(bignum a, bignum b);
  friend int operator<(bignum a, bignum b);
  friend int operator<=(bignum a, bignum b);
  friend int operator>(bignum a, bignum b);
  friend int operator>=(bignum a, bignum b);

  // Bitwise in two's complement; the result is not shortened.
  friend bignum operator&(bignum a, bignum b);
  friend bignum operator|(bignum a, bignum b);
  friend bignum operator^(bignum a, bignum b);
  // -x - 1.
  friend bignum operator~(const bignum& x);

  // Carries every digit over 0x7FFF into the next and shortens. A carry out
  // of the top digit adds a digit when grow is set, else flips the sign.
  void Normalize(const int& grow);
  void Negate();
  // count > 0: times 32768^count (digits 0 at the bottom); count < 0: -count
  // sign digits added at the top, the value unchanged.
  bignum& ShiftDigits(const int& count);
  // count > 0: the count lowest digits removed (floor division by
  // 32768^count); count < 0: -count top digits removed.
  bignum& DropDigits(const int& count);
  // 1 when the value is 0 (also unshortened).
  int IsZero() const;
  // Digit i; beyond the length the implied digit. A negative index writes
  // "Index out of range in \"operator[]\".\n" and gives 0.
  int operator[](const int& index) const;
  // Prints the length, the sign digit and every digit to standard output.
  void Dump() const;

  // Reads [blanks][-][0x|0]digits; see the implementation for the quirks
  // that are kept ("12abc" is 13122, "+5" is 0).
  void FromText(const char* text);
  // A new[] text in the radix (lower-case digits), or null for a radix
  // outside 2 .. 36. The caller deletes it with delete[].
  char* ToText(int radix) const;

  friend std::ostream& operator<<(std::ostream& os, bignum x);

  // For tests and the free functions: the representation.
  int32_t Length() const { return length; }
  const Node* SignNode() const { return sign; }
  bool IsAssigned() const { return sign != nullptr; }
  // The digits, least significant first.
  std::vector<uint32_t> Digits() const;
  // A number with exactly these digits and sign digit (not shortened).
  static bignum FromDigits(const std::vector<uint32_t>& digits, uint32_t signDigit);
  // An unassigned number.
  static bignum Unassigned();

 private:
  struct UnassignedTag {};
  explicit bignum(UnassignedTag) : length(0), sign(nullptr) {}
  void Clear();
  void SetDigits(const std::vector<uint32_t>& digits, uint32_t signDigit);
  bool IsNegative() const { return sign->value != 0; }
  Node* Top() const { return sign->prev; }

  int32_t length;
  Node* sign;
};

bignum ShiftDigits(bignum x, int count);
bignum DropDigits(bignum x, int count);

// base^exponent reduced by % modulus after every step (0 for a negative
// exponent; 1 unreduced for the exponent 0).
bignum PowMod(bignum base, const bignum& exponent, const bignum& modulus);
// PowMod with the modulus 2^392.
bignum PowMod392(const bignum& base, const bignum& exponent);
// Euclid with %; Gcd(0, b) is b, sign included.
bignum Gcd(const bignum& a, const bignum& b);

// A stack of numbers: push a copy, pop the last pushed (0 when empty).
using BignumStack = RingNode<bignum>;
void Push(BignumStack& sentinel, bignum value);
bignum Pop(BignumStack& sentinel);
