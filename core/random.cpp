/*
 * Advances a 64-bit linear congruential state and scrambles the state it leaves into a 32-bit
 * output. Seeding and bounded draws go through the same step, so the number and order of calls fix
 * what comes next.
 */
#include "core/random.hpp"

namespace pk {
namespace {

// PCG32 (XSH RR, 64-bit state) with the reference stream constant.
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

}  // namespace

void Random::Seed(std::uint32_t seed) {
  state_ = 0;
  NextU32();
  state_ += seed;
  NextU32();
}

std::uint32_t Random::NextU32() {
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  // Rotates right by rot. The mask keeps the left shift below 32: for rot 0 it shifts by 0, where
  // a shift by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range consumes no draw.
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) -
                                               static_cast<std::int64_t>(minInclusive));
  // Lemire's multiply-and-reject: unbiased, and one multiplication in the common case.
  std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span, the count of surplus products. For span 5 it is 1, so just low == 0
    // is redrawn.
    const std::uint32_t threshold = (0U - span) % span;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextU32()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                          static_cast<std::int64_t>(m >> 32U));
}

}  // namespace pk
