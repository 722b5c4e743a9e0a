// bignum: the ring, construction, arithmetic and comparisons. The digit
// work runs on a vector of the digits taken from the ring; every result is
// a ring again, in the form the operation promises.
#include "vorlan/dormant/numbers/bignum.h"

#include <cstdio>
#include <iostream>

#include "vorlan/dormant/numbers/bignum_internal.h"

namespace bignum_detail {

// Computes with whole numbers of any size, held as a ring of 15-bit digits around a sign node,
// lowest digit first, in two's complement: a sign digit of 1 stands for endless digits of 32767
// above the stored ones. Addition works on that form directly and subtraction adds the negated
// operand. Multiplication and division take stripped magnitudes out of the ring, work on vectors
// and rebuild the ring with FromMagnitude. Normalize is the shared last step that settles carries
// and removes redundant top digits, and the comparisons rest on it. An instance without a sign
// node is unassigned, and the arithmetic operators need assigned operands.
void Strip(Digits& d) {
  while (!d.empty() && d.back() == 0) d.pop_back();
}

// Gives the absolute value without leading zeros, so zero is an empty vector. The argument stays
// unchanged because a copy is negated.
Digits Magnitude(const bignum& x) {
  if (!x.IsAssigned() || x.SignNode()->value == 0) {
    Digits d = x.Digits();
    Strip(d);
    return d;
  }
  bignum m = x;
  m.Negate();
  Digits d = m.Digits();
  Strip(d);
  return d;
}

// Negate leaves zero alone, so a negative flag with an empty magnitude still yields plain zero.
bignum FromMagnitude(const Digits& magnitude, bool negative) {
  bignum x = bignum::FromDigits(magnitude, 0);
  x.Normalize(1);
  if (negative) x.Negate();
  return x;
}

// Computes d * factor + addend in place. The 64-bit intermediate has room for a full 32-bit
// factor.
void MultiplyAdd(Digits& d, uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (uint32_t& digit : d) {
    const uint64_t t = static_cast<uint64_t>(digit) * factor + carry;
    digit = static_cast<uint32_t>(t & kMask);
    carry = t >> 15;
  }
  // The last carry can need several digits: an empty d with addend 40000 becomes 7232, 1, as 40000
  // = 1 * 32768 + 7232.
  while (carry != 0) {
    d.push_back(static_cast<uint32_t>(carry & kMask));
    carry >>= 15;
  }
}

// Long division from the top digit, with a divisor that must not be 0. Digits 5, 1 (32773) divided
// by 10 leave the quotient 3277 and return 3.
uint32_t DivideSmall(Digits& d, uint32_t divisor) {
  uint64_t r = 0;
  for (size_t i = d.size(); i-- > 0;) {
    r = (r << 15) + d[i];
    d[i] = static_cast<uint32_t>(r / divisor);
    r %= divisor;
  }
  Strip(d);
  return static_cast<uint32_t>(r);
}

Digits Multiply(const Digits& a, const Digits& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<uint64_t> acc(a.size() + b.size() + 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    const uint64_t ai = a[i];
    if (ai == 0) continue;
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      // The sum of the three terms stays below 32768 squared, so the carry always fits one digit.
      const uint64_t t = acc[i + j] + ai * b[j] + carry;
      acc[i + j] = t & kMask;
      carry = t >> 15;
    }
    size_t k = i + b.size();
    while (carry != 0) {
      const uint64_t t = acc[k] + carry;
      acc[k++] = t & kMask;
      carry = t >> 15;
    }
  }
  Digits out(acc.begin(), acc.end());
  Strip(out);
  return out;
}

// Knuth's algorithm D in base 32768 on stripped magnitudes, v of two or
// more digits.
void DivideLong(const Digits& u, const Digits& v, Digits& q, Digits& r) {
  const size_t m = u.size(), n = v.size();
  if (m < n) {
    q.clear();
    r = u;
    return;
  }
  int shift = 0;
  // Scales the divisor until its top digit is at least 16384, which keeps the quotient estimates
  // below close. A zero top digit would never end this loop, hence the need for stripped input.
  for (uint32_t top = v[n - 1]; (top & 0x4000) == 0; top <<= 1) ++shift;
  std::vector<uint32_t> vn(n);
  for (size_t i = n; i-- > 1;) {
    vn[i] = ((v[i] << shift) | (v[i - 1] >> (15 - shift))) & kMask;
  }
  vn[0] = (v[0] << shift) & kMask;
  // One digit more than u, to take the bits the scaling pushes out of its top.
  std::vector<int64_t> un(m + 1);
  un[m] = u[m - 1] >> (15 - shift);
  for (size_t i = m; i-- > 1;) {
    un[i] = ((u[i] << shift) | (u[i - 1] >> (15 - shift))) & kMask;
  }
  un[0] = (u[0] << shift) & kMask;
  q.assign(m - n + 1, 0);
  const uint64_t base = 32768;
  for (size_t j = m - n + 1; j-- > 0;) {
    // Estimates each quotient digit from the two top digits of the current remainder and the
    // divisor's top digit.
    const uint64_t num = static_cast<uint64_t>(un[j + n]) * base + static_cast<uint64_t>(un[j + n - 1]);
    uint64_t qhat = num / vn[n - 1];
    uint64_t rhat = num % vn[n - 1];
    // The divisor's second digit corrects estimates that are too high. Once rhat reaches the base
    // the condition can't hold any more, and qhat is then at most one too large.
    while (qhat >= base || qhat * vn[n - 2] > base * rhat + static_cast<uint64_t>(un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= base) break;
    }
    int64_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = qhat * vn[i];
      // Subtracts qhat times the divisor, with k as the borrow. For 3 - 5, t is -2: the digit
      // becomes 32766, and the shift gives -1, which raises k by one.
      const int64_t t = un[i + j] - k - static_cast<int64_t>(p & kMask);
      un[i + j] = t & kMask;
      k = static_cast<int64_t>(p >> 15) - (t >> 15);
    }
    const int64_t t = un[j + n] - k;
    un[j + n] = t;
    // A negative top means the estimate was one too large, so the divisor is added back once. The
    // carry out of that addition cancels the borrow and is masked off.
    if (t < 0) {
      --qhat;
      int64_t c = 0;
      for (size_t i = 0; i < n; ++i) {
        const int64_t s = un[i + j] + vn[i] + c;
        un[i + j] = s & kMask;
        c = s >> 15;
      }
      un[j + n] = (un[j + n] + c) & kMask;
    }
    q[j] = static_cast<uint32_t>(qhat);
  }
  r.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // What is left in the low n digits is the scaled remainder, so the shift has to be undone.
    r[i] = static_cast<uint32_t>(((un[i] >> shift) | (un[i + 1] << (15 - shift))) & kMask);
  }
  Strip(q);
  Strip(r);
}

// Quotient or remainder by the rules of / and %.
bignum Divide(const bignum& a, const bignum& b, bool remainder) {
  // The quotient is rounded toward zero, and the remainder is that of the magnitudes and never
  // negative: -7 / 2 gives -3 and -7 % 2 gives 1.
  const bool negative = (a.SignNode()->value != 0) != (b.SignNode()->value != 0);
  const Digits u = Magnitude(a);
  const Digits v = Magnitude(b);  // stripped: an unshortened zero is zero
  // Division by zero reports to the error stream and carries on with 0 as quotient or the
  // magnitude of a as remainder.
  if (v.empty()) {
    std::cerr << "Divide by zero error.";
    return remainder ? FromMagnitude(u, false) : bignum();
  }
  Digits q, r;
  // One-digit divisors need their own path because DivideLong reads the divisor's second digit.
  if (v.size() == 1) {
    q = u;
    r.clear();
    const uint32_t rest = DivideSmall(q, v[0]);
    if (rest != 0) r.push_back(rest);
  } else {
    DivideLong(u, v, q, r);
  }
  return remainder ? FromMagnitude(r, false) : FromMagnitude(q, negative);
}

}  // namespace bignum_detail

using namespace bignum_detail;

// ---- representation ------------------------------------------------------------

bignum::bignum() : length(0), sign(new Node()) {}

bignum::bignum(int32_t v) : length(1), sign(new Node()) {
  // Widening before the negation keeps the smallest int32_t from overflowing. The node may hold
  // more than 15 bits until Normalize splits it.
  const uint32_t magnitude = v < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
  new Node(sign, magnitude);
  Normalize(1);
  if (v < 0) Negate();
}

// Copies the digits as they are, redundant ones included; a copy of an unassigned instance is
// unassigned too.
bignum::bignum(const bignum& other) : length(0), sign(nullptr) {
  if (other.sign == nullptr) return;
  sign = new Node();
  sign->value = other.sign->value;
  for (const Node* d = other.sign->next; d != other.sign; d = d->next) new Node(sign, d->value);
  length = other.length;
}

bignum& bignum::operator=(const bignum& other) {
  if (this == &other) return *this;
  if (other.sign == nullptr) {
    Clear();
    delete sign;
    sign = nullptr;
    length = 0;
    return *this;
  }
  if (sign == nullptr) sign = new Node();
  // Reuses the existing nodes. Both rings must have the same length before the copy loop, which
  // tests only its own end while walking the two in step.
  while (length > other.length) {
    delete Top();
    --length;
  }
  while (length < other.length) {
    new Node(sign, 0);
    ++length;
  }
  sign->value = other.sign->value;
  const Node* from = other.sign->next;
  for (Node* to = sign->next; to != sign; to = to->next, from = from->next) to->value = from->value;
  return *this;
}

bignum::~bignum() {
  Clear();
  delete sign;
}

bignum bignum::Unassigned() { return bignum(UnassignedTag{}); }

// Removes the digits but keeps the sign node and its value, so callers set the sign themselves.
void bignum::Clear() {
  if (sign == nullptr) return;
  while (sign->next != sign) delete sign->next;
  length = 0;
}

std::vector<uint32_t> bignum::Digits() const {
  std::vector<uint32_t> d;
  if (sign == nullptr) return d;
  d.reserve(static_cast<size_t>(length));
  for (const Node* n = sign->next; n != sign; n = n->next) d.push_back(n->value);
  return d;
}

// Digits may exceed 15 bits here as long as Normalize follows; operator+ relies on this to store
// raw sums. An unassigned instance becomes assigned.
void bignum::SetDigits(const std::vector<uint32_t>& digits, uint32_t signDigit) {
  if (sign == nullptr) sign = new Node();
  Clear();
  for (uint32_t d : digits) new Node(sign, d);
  length = static_cast<int32_t>(digits.size());
  sign->value = signDigit;
}

bignum bignum::FromDigits(const std::vector<uint32_t>& digits, uint32_t signDigit) {
  bignum x;
  x.SetDigits(digits, signDigit);
  return x;
}

// Passes the bits above 15 upward and recounts the length. A carry out of the top becomes a new
// digit when grow is set, as for magnitudes; otherwise it is added to the sign digit, as two's
// complement addition requires.
void bignum::Normalize(const int& grow) {
  length = 0;
  for (Node* d = sign->next; d != sign; d = d->next) {
    ++length;
    const uint32_t carry = d->value >> 15;
    d->value &= kMask;
    if (d->next != sign) {
      d->next->value += carry;
    } else if (carry != 0) {
      if (grow) {
        new Node(sign, carry);  // the walk goes on over it
      } else {
        sign->value = sign->value == 0 ? 1 : 0;
      }
    }
  }
  // Top digits that only repeat the sign are dropped: zeros for non-negative values, 32767 for
  // negative ones. Zero and -1 therefore both have no digits and differ in the sign alone.
  if (sign->value == 0) {
    while (length > 0 && Top()->value == 0) {
      delete Top();
      --length;
    }
  } else {
    sign->value = 1;
    while (length > 0 && Top()->value == kMask) {
      delete Top();
      --length;
    }
  }
}

void bignum::Negate() {
  // Zero (also with redundant digits) is its own negation; complementing an
  // unshortened zero and adding 1 would carry into a wrong new top digit.
  if (IsZero()) return;
  for (Node* d = sign->next; d != sign; d = d->next) d->value ^= kMask;
  if (length == 0) {
    // -1 becomes 1.
    new Node(sign, 1);
    length = 1;
    sign->value = 0;
    return;
  }
  // Complement plus one. The growing form matters for values such as -32768, held as digit 0 with
  // sign 1: the carry leaves the top and must become the new digit of 0, 1.
  sign->next->value += 1;
  sign->value = sign->value == 0 ? 1 : 0;
  Normalize(1);
}

// A positive count inserts zeros below the lowest digit, multiplying by 32768 each time. A
// negative count appends copies of the sign at the top, which lengthens the number without
// changing its value.
bignum& bignum::ShiftDigits(const int& count) {
  if (count > 0) {
    for (int i = 0; i < count; ++i) new Node(sign->next, 0);
    length += count;
  } else if (count < 0) {
    const uint32_t fill = sign->value != 0 ? kMask : 0;
    for (int i = 0; i < -count; ++i) new Node(sign, fill);
    length -= count;
  }
  return *this;
}

// A positive count drops the lowest digits, dividing by 32768 each time and rounding down; a
// negative one drops top digits. It stops when no digit is left, and the result is not normalized.
bignum& bignum::DropDigits(const int& count) {
  if (count > 0) {
    for (int i = 0; i < count && length > 0; ++i, --length) delete sign->next;
  } else if (count < 0) {
    for (int i = 0; i < -count && length > 0; ++i, --length) delete Top();
  }
  return *this;
}

bignum ShiftDigits(bignum x, int count) {
  x.ShiftDigits(count);
  return x;
}

bignum DropDigits(bignum x, int count) {
  x.DropDigits(count);
  return x;
}

int bignum::IsZero() const {
  if (sign->value != 0) return 0;
  for (const Node* d = sign->next; d != sign; d = d->next) {
    if (d->value != 0) return 0;
  }
  return 1;
}

int bignum::operator[](const int& index) const {
  // Positions above the stored digits read as the endless sign digits, so this is a valid access
  // and not an error.
  if (index >= length) return sign->value != 0 ? static_cast<int>(kMask) : 0;
  if (index < 0) {
    std::cerr << "Index out of range in \"operator[]\".\n";
    return 0;
  }
  const Node* d = sign->next;
  for (int i = 0; i < index; ++i) d = d->next;
  return static_cast<int>(d->value);
}

void bignum::Dump() const {
  std::printf("Length  = %2d: Sign digit = %08lx\n", length, static_cast<unsigned long>(sign->value));
  int i = length - 1;
  for (const Node* d = sign->prev; d != sign; d = d->prev, --i) {
    std::printf("        = %2d:      digit = %08lx\n", i, static_cast<unsigned long>(d->value));
  }
}

// ---- arithmetic ------------------------------------------------------------

bignum operator+(bignum a, bignum b) {
  const bool aLonger = a.length > b.length;
  const bignum& longer = aLonger ? a : b;
  const bignum& shorter = aLonger ? b : a;
  Digits sum = longer.Digits();
  // One sign-extended digit on top takes the overflow of the highest digits, so the sum's sign
  // comes out right.
  sum.push_back(longer.sign->value != 0 ? kMask : 0);
  const Digits s = shorter.Digits();
  const uint32_t extension = shorter.sign->value != 0 ? kMask : 0;
  for (size_t i = 0; i < sum.size(); ++i) sum[i] += i < s.size() ? s[i] : extension;
  // Adds the sign digits without carry, and Normalize(0) brings the carry in. For 5 + -3 the raw
  // digits are 32770, 32767 with sign 1; the carry runs through, flips the sign to 0 and leaves
  // the digit 2.
  bignum result = bignum::FromDigits(sum, (a.sign->value != 0) ^ (b.sign->value != 0) ? 1 : 0);
  result.Normalize(0);
  return result;
}

bignum operator-(bignum a, bignum b) {
  b.Negate();
  return std::move(a) + std::move(b);
}

bignum operator*(bignum a, bignum b) {
  const bool negative = (a.sign->value != 0) != (b.sign->value != 0);
  return FromMagnitude(Multiply(Magnitude(a), Magnitude(b)), negative);
}

bignum operator/(bignum a, bignum b) { return Divide(a, b, false); }

bignum operator%(bignum a, bignum b) { return Divide(a, b, true); }

bignum bignum::operator-() const {
  bignum x = *this;
  x.Negate();
  return x;
}

// The compound forms build the result from copies before assigning, so an operand may be the
// object itself, as in x += x.
bignum& bignum::operator+=(const bignum& b) { return *this = *this + b; }
bignum& bignum::operator-=(const bignum& b) { return *this = *this - b; }
bignum& bignum::operator*=(const bignum& b) { return *this = *this * b; }
bignum& bignum::operator/=(const bignum& b) { return *this = *this / b; }
bignum& bignum::operator%=(const bignum& b) { return *this = *this % b; }

namespace {
bool ReportUnassigned(const bignum& x) {
  if (x.IsAssigned()) return false;
  std::cerr << "Unassigned bignum instance\n";
  return true;
}
}  // namespace

// On an unassigned instance the step is reported and skipped, leaving it unassigned.
bignum& bignum::operator++() {
  if (!ReportUnassigned(*this)) *this = *this + bignum(1);
  return *this;
}

bignum& bignum::operator--() {
  if (!ReportUnassigned(*this)) *this = *this - bignum(1);
  return *this;
}

bignum bignum::operator++(int) {
  bignum before = *this;
  ++*this;
  return before;
}

bignum bignum::operator--(int) {
  bignum before = *this;
  --*this;
  return before;
}

// ---- comparisons --------------------------------------------------------------

int operator==(bignum a, bignum b) {
  // Works on the by-value copies, so numbers that differ only in redundant top digits compare
  // equal and the callers' objects stay as they are.
  a.Normalize(0);
  b.Normalize(0);
  return a.length == b.length && a.sign->value == b.sign->value && a.Digits() == b.Digits() ? 1 : 0;
}

int operator!=(bignum a, bignum b) { return (std::move(a) == std::move(b)) ? 0 : 1; }
// The order is read from the sign of a difference, which can't overflow. Equal values give zero
// with sign digit 0, so the strict forms are false and the others true.
int operator<(bignum a, bignum b) { return (a - b).sign->value != 0 ? 1 : 0; }
int operator<=(bignum a, bignum b) { return (b - a).sign->value == 0 ? 1 : 0; }
int operator>(bignum a, bignum b) { return (b - a).sign->value != 0 ? 1 : 0; }
int operator>=(bignum a, bignum b) { return (a - b).sign->value == 0 ? 1 : 0; }
