/*
 * Checks the fixed-capacity list through TileList: order, lookup, copies that share no elements,
 * and the stop on overflow.
 */
#include <gtest/gtest.h>

#include "core/grid.hpp"

namespace pk {
namespace {

TEST(InlineList, KeepsInsertionOrderAndCopiesIndependently) {
  TileList a{{1, 2}, {3, 4}};
  a.push_back({0, 0});
  ASSERT_EQ(a.size(), 3U);
  EXPECT_EQ(a.front(), (GridPos{1, 2}));
  EXPECT_EQ(a.back(), (GridPos{0, 0}));
  EXPECT_TRUE(a.contains({3, 4}));
  EXPECT_FALSE(a.contains({4, 3}));

  TileList b = a;
  b[0] = {4, 4};
  EXPECT_EQ(a[0], (GridPos{1, 2}));
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  b.clear();
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(a.size(), 3U);
}

TEST(InlineListDeathTest, OverflowStopsTheProgramInEveryBuild) {
  TileList full;
  // Fills all 25 places; cells with x above 4 are fine, as the list does not check them against
  // the board. The next push_back must abort.
  for (int i = 0; i < static_cast<int>(TileList::capacity()); ++i) full.push_back({i, 0});
  EXPECT_DEATH(full.push_back({0, 0}), "capacity 25 exceeded");
}

}  // namespace
}  // namespace pk
