// Random numbers: the minimal standard multiplicative generator (48271, 2^31 - 1).
#pragma once

#include <cstdint>
#include <random>

class TRandom {
 public:
  // Any 32-bit value is a valid seed; one that would stick the generator at 0
  // (a multiple of the modulus) is mapped to 1.
  void seed(int32_t value);
  // A real uniform in [min(a, b), max(a, b)), in double precision.
  double real(double a, double b);
  // An integer uniform between a and b, both included, bounds in either order.
  int32_t integer(int32_t a, int32_t b);
  // The next raw value the generator would give, without drawing it
  // (for tests and replay hashes).
  uint32_t peek() const;

 private:
  double unit();  // [0, 1)
  std::minstd_rand engine_{1};
};
