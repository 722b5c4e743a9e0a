// Prime bucket counts of the id indexes.
#include "vorlan/engine/id_index.h"

namespace dbengine {

namespace {

bool IsPrime(int n) {
  if (n == 2 || n == 3) return true;
  if (n < 2 || n % 2 == 0) return false;
  for (long long divisor = 3; divisor * divisor <= n; divisor += 2) {
    if (n % divisor == 0) return false;
  }
  return true;
}

}  // namespace

int NextPrime(int n) {
  if (n < 3) n = 3;
  if (n % 2 == 0) ++n;
  while (!IsPrime(n)) n += 2;
  return n;
}

}  // namespace dbengine
