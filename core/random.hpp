#pragma once
// The one shared random source of the game. Its sequence is fixed by the seed alone, on every
// platform and compiler: a PCG32 engine with an unbiased bounded draw, no std distributions.

#include <cstdint>

namespace pk {

class Random {
 public:
  Random() { Seed(0); }
  explicit Random(std::uint32_t seed) { Seed(seed); }

  void Seed(std::uint32_t seed);

  // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);

  // The next raw 32-bit output.
  std::uint32_t NextU32();

  friend bool operator==(const Random&, const Random&) = default;

 private:
  std::uint64_t state_ = 0;
};

}  // namespace pk
