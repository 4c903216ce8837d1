// Random numbers: the minimal standard generator and its uniform draws.
#include "random.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t MODULUS = 2147483647;  // 2^31 - 1
}

void TRandom::seed(int32_t value) {
  int64_t s = static_cast<int64_t>(static_cast<uint32_t>(value)) % MODULUS;
  engine_.seed(static_cast<std::minstd_rand::result_type>(s == 0 ? 1 : s));
}

uint32_t TRandom::peek() const {
  std::minstd_rand copy = engine_;
  return static_cast<uint32_t>(copy());
}

double TRandom::unit() {
  // The engine yields 1 .. 2^31 - 2; shifting by one gives 2^31 - 2 equally
  // likely values 0 .. 2^31 - 3, so the quotient is strictly below 1.
  return static_cast<double>(engine_() - 1) / static_cast<double>(MODULUS - 1);
}

double TRandom::real(double a, double b) {
  double lo = std::min(a, b), hi = std::max(a, b);
  return lo + (hi - lo) * unit();
}

int32_t TRandom::integer(int32_t a, int32_t b) {
  int64_t lo = std::min(a, b), hi = std::max(a, b);
  int64_t span = hi - lo + 1;
  auto offset = static_cast<int64_t>(std::floor(unit() * static_cast<double>(span)));
  return static_cast<int32_t>(lo + std::min(offset, span - 1));
}
