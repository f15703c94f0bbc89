/*
 * Checks the arena allocator, which counts in 16-byte paragraphs, and ArenaBlock, the owner of one
 * block. Each test makes a small arena of its own, so the free counts it expects can be worked out
 * from the sizes it asked for.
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
  // 100 less 40 and 40 leaves 20, so 21 is refused and nothing is taken.
  EXPECT_EQ(arena.allocate(21), kNoRef);
  arena.free(a);
  // The largest piece is 40, not 60: b still lies between a's space and the 20 at the end.
  EXPECT_EQ(arena.largestFreeParagraphs(), 40u);
  arena.free(b);
  EXPECT_EQ(arena.largestFreeParagraphs(), 100u);
  EXPECT_NE(arena.allocate(100), kNoRef);
}

TEST(Arena, ResizeInPlaceGrowsOnlyIntoFreeSpaceBehind) {
  Arena arena(100 * 16);
  auto a = arena.allocate(10);
  auto b = arena.allocate(10);
  // b starts right behind a, so a cannot grow by even one; b can take the 80 behind it and reach
  // 90.
  EXPECT_FALSE(arena.resizeInPlace(a, 11));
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
  EXPECT_EQ(arena.allocate(1), kNoRef);
  EXPECT_NE(arena.allocate(1), kNoRef);
}

TEST(ArenaBlock, FreesItsBlockOnceWhereverItEndsUp) {
  using tv::platform::ArenaBlock;
  Arena arena(100 * 16);
  const uint32_t all = arena.freeParagraphs();
  {
    ArenaBlock a = ArenaBlock::allocate(arena, 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(arena.freeParagraphs(), all - 10);
    // Moved, the block has one owner: the source owns nothing.
    ArenaBlock b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_TRUE(arena.isBlock(b.get()));
    // Assigned over, the block it held goes first.
    ArenaBlock c = ArenaBlock::allocate(arena, 20);
    c = std::move(b);
    // Only the 10 that moved along are still out; had c's 20 leaked, this would be all - 30.
    EXPECT_EQ(arena.freeParagraphs(), all - 10);
  }
  EXPECT_EQ(arena.freeParagraphs(), all);

  // Handed on with release(), it is the taker's to free.
  tv::platform::ArenaRef kept = kNoRef;
  {
    ArenaBlock d = ArenaBlock::allocate(arena, 5);
    kept = d.release();
    EXPECT_FALSE(d);
  }
  EXPECT_TRUE(arena.isBlock(kept));
  arena.free(kept);

  // No room: an empty owner, and nothing to free.
  ArenaBlock none = ArenaBlock::allocate(arena, 1000);
  EXPECT_FALSE(none);
  none.reset();
  EXPECT_EQ(arena.freeParagraphs(), all);
}
