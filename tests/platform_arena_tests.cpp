/*
 * Checks the arena's bookkeeping in small arenas counted in 16-byte paragraphs, so that every free
 * run is known exactly.
 */
#include <gtest/gtest.h>

#include "platform/arena.h"

using tv::platform::Arena;
using tv::platform::kNoRef;

TEST(Arena, AllocationIsAllOrNothingAndFreeCoalesces) {
  Arena arena(100 * 16);
  auto a = arena.allocate(40);
  auto b = arena.allocate(40);
  ASSERT_NE(a, kNoRef);
  ASSERT_NE(b, kNoRef);
  EXPECT_EQ(arena.largestFreeParagraphs(), 20u);
  EXPECT_EQ(arena.allocate(21), kNoRef);
  arena.free(a);
  // 40, not 60: b still lies between the freed 40 and the last 20.
  EXPECT_EQ(arena.largestFreeParagraphs(), 40u);
  arena.free(b);
  EXPECT_EQ(arena.largestFreeParagraphs(), 100u);
  EXPECT_NE(arena.allocate(100), kNoRef);
}

TEST(Arena, ResizeInPlaceGrowsOnlyIntoFreeSpaceBehind) {
  Arena arena(100 * 16);
  auto a = arena.allocate(10);
  auto b = arena.allocate(10);
  EXPECT_FALSE(arena.resizeInPlace(a, 11));
  // b's own 10 and the 80 free behind it make exactly 90.
  EXPECT_TRUE(arena.resizeInPlace(b, 90));
  EXPECT_EQ(arena.largestFreeParagraphs(), 0u);
  EXPECT_TRUE(arena.resizeInPlace(b, 5));
  EXPECT_EQ(arena.largestFreeParagraphs(), 85u);
  EXPECT_EQ(arena.blockParagraphs(a), 10u);
}

TEST(Arena, InjectedFailureHitsTheNthAllocation) {
  Arena arena(1000 * 16);
  arena.failAllocationAfter(2);
  EXPECT_NE(arena.allocate(1), kNoRef);
  // The failing call is itself counted, and the failure happens once.
  EXPECT_EQ(arena.allocate(1), kNoRef);
  EXPECT_NE(arena.allocate(1), kNoRef);
}
