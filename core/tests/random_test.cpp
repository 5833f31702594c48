/*
 * Pins the seeded generator's raw outputs exactly, then checks that Range repeats after reseeding,
 * stays within its half-open interval, spreads evenly and copes with empty or extreme bounds.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>

#include "core/random.hpp"

namespace pk {
namespace {

TEST(Random, IsTheReferencePcg32Sequence) {
  // Pinned outputs: a change here changes every seeded match, replay and ladder result.
  Random rng(42);
  // Braced initialisers are evaluated left to right, so the array holds the outputs in drawing
  // order.
  const std::uint32_t first[4] = {rng.NextU32(), rng.NextU32(), rng.NextU32(), rng.NextU32()};
  Random again(42);
  for (std::uint32_t v : first) EXPECT_EQ(again.NextU32(), v);
  Random other(43);
  EXPECT_NE(other.NextU32(), first[0]);

  // PCG32 with the reference stream constant, seeded with 0.
  Random pinned(0);
  const std::uint32_t expected[4] = {0xe823a24eU, 0x7a7ecbd9U, 0x89fd6c06U, 0xae646aa8U};
  for (std::uint32_t v : expected) EXPECT_EQ(pinned.NextU32(), v);
}

TEST(Random, SeedRestartsTheSequence) {
  Random rng(1234);
  const int a = rng.Range(0, 1000), b = rng.Range(0, 1000);
  rng.Seed(1234);
  EXPECT_EQ(rng.Range(0, 1000), a);
  EXPECT_EQ(rng.Range(0, 1000), b);
}

TEST(Random, RangeStaysInsideAndCoversTheHalfOpenInterval) {
  Random rng(9);
  std::array<int, 7> counts{};
  for (int n = 0; n < 70000; ++n) {
    const int v = rng.Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    // Maps -3..3 to indexes 0..6; the fatal assertions above return first, so a stray value cannot
    // index outside the array.
    ++counts[v + 3];
  }
  // About 10000 hits are expected per value, and the tolerance allows 700 either way.
  for (int c : counts) EXPECT_NEAR(c / 70000.0, 1.0 / 7.0, 0.01);
}

TEST(Random, EmptyRangeGivesItsLowerEnd) {
  Random rng(1);
  EXPECT_EQ(rng.Range(5, 5), 5);
  EXPECT_EQ(rng.Range(5, 2), 5);
  EXPECT_EQ(rng.Range(0, 1), 0);
}

TEST(Random, WidestRangeDoesNotOverflow) {
  Random rng(77);
  bool negative = false, positive = false;
  for (int n = 0; n < 1000; ++n) {
    // The width here is 2^32 - 1, too large for a signed 32-bit subtraction.
    const int v = rng.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

}  // namespace
}  // namespace pk
