// Screen description, window fitting, frames and save areas.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "driver/screen.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/windows.h"

namespace tv::runtime {
namespace {

std::array<int, 24> rowTable(int rows) {
  ScreenDescription s = describeScreen(rows, 80, 4);
  std::array<int, 24> t{};
  for (int i = 0; i < 24; ++i) t[i] = s.rowTable[i];
  return t;
}

TEST(RowTable, TwentyFiveRowsIsIdentity) {
  std::array<int, 24> expected{};
  for (int i = 0; i < 24; ++i) expected[i] = i;
  EXPECT_EQ(rowTable(25), expected);
  EXPECT_EQ(describeScreen(25, 80, 4).centreOffset, 0);
}

TEST(RowTable, ThirtyRowsSpreadsFiveRowsOverTheMiddle) {
  // Entries 10 to 14 gain 1 to 5 rows and the later ones gain 6, so entry 23 lands on row 29, the
  // last. The spread starts at (25 - 5) / 2 = 10, which keeps it in the middle.
  std::array<int, 24> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 17, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29};
  EXPECT_EQ(rowTable(30), expected);
  // Half of the five extra rows, rounded up.
  EXPECT_EQ(describeScreen(30, 80, 4).centreOffset, 3);
}

TEST(RowTable, FortyThreeRows) {
  // q = 1, r = 18, s = ceil(7 / 2) = 4: entries 4..21 gain 1..18, 22 and 23 gain 19.
  std::array<int, 24> t = rowTable(43);
  EXPECT_EQ(t[3], 3);
  EXPECT_EQ(t[4], 5);
  EXPECT_EQ(t[21], 39);
  EXPECT_EQ(t[22], 41);
  EXPECT_EQ(t[23], 42);
  // The table rises strictly, so no two logical rows share a screen row.
  for (int i = 1; i < 24; ++i) EXPECT_GT(t[i], t[i - 1]);
  ScreenDescription s = describeScreen(43, 80, 4);
  EXPECT_EQ(s.lastRow, 42);
  EXPECT_EQ(s.centreOffset, 9);
}

class WindowTest : public ::testing::Test {
 protected:
  // Sets the screen description and the state by hand instead of calling startRuntime, which would
  // also reserve the error box's save area in the arena. A second call replaces the runtime
  // together with its arena and stacks.
  void startWith(int rows, size_t memoryBytes = 1 << 20) {
    owned = std::make_unique<Runtime>(RuntimeSettings{memoryBytes, ""});
    owned->screen = describeScreen(rows, 80, 4);
    owned->setState(Runtime::State::Started);
  }
  Runtime& rt() { return *owned; }
  std::unique_ptr<Runtime> owned;
};

struct FitCase {
  const char* name;
  int rows;
  // Signed, because a window may be asked for above the screen or to the left of it.
  int8_t top, left, bottom, right;
  CellWindow expected;
};

TEST_F(WindowTest, FitsWindowsOnTheScreen) {
  const FitCase cases[] = {
      {"work area on 25 rows", 25, 2, 0, 24, 79, {2, 0, 24, 79}},
      {"work area on 30 rows keeps rows 2 to 24", 30, 2, 0, 24, 79, {2, 0, 24, 79}},
      {"negative top moves down, height kept", 25, -2, 18, 5, 40, {0, 18, 7, 40}},
      {"taller than the screen is cut", 25, 0, 0, 29, 79, {0, 0, 24, 79}},
      {"right edge beyond the screen moves left", 25, 3, 40, 6, 85, {3, 34, 6, 79}},
      {"negative left moves right", 25, 3, -4, 6, 10, {3, 0, 6, 14}},
  };
  // A window that overhangs an edge is shifted by the overhang and keeps its size: columns 40 to
  // 85 reach 6 past column 79 and become 34 to 79. One that is larger than the screen is cut.
  for (const FitCase& c : cases) {
    startWith(c.rows);
    EXPECT_EQ(setWindow(rt(), 0, c.top, c.left, c.bottom, c.right), c.expected) << c.name;
    // The fitted window is also kept in the runtime as the current one, not just returned.
    EXPECT_EQ(rt().windows.window, c.expected) << c.name;
  }
}

TEST_F(WindowTest, SelectorsTakeLogicalRowsOrReferencePoints) {
  startWith(30);
  // Logical row 13 is screen row 17 on 30 rows.
  CellWindow w = setWindow(rt(), selectorWord(13, 13, false), -8, 14, 8, 66);
  // 17 - 8 = 9 and 17 + 8 = 25; the columns are taken as given.
  EXPECT_EQ(w, (CellWindow{9, 14, 25, 66}));
  ASSERT_TRUE(pushFrame(rt(), {9, 14}, {25, 66}));
  // Point 1 is the middle row of the frame, its left column.
  w = setWindow(rt(), selectorWord(1, 2, true), 0, 1, 0, 5);
  // The frame covers rows 9 to 25, so its middle is 17, and point 2 lies on its bottom row, 25.
  // The columns count from the frame's left edge: 14 + 1 = 15 and 14 + 5 = 19.
  EXPECT_EQ(w, (CellWindow{17, 15, 25, 19}));
  popFrame(rt());
  // The base frame is (0, 0).
  w = setWindow(rt(), selectorWord(0, 0, true), 1, 1, 2, 2);
  EXPECT_EQ(w, (CellWindow{1, 1, 2, 2}));
}

TEST_F(WindowTest, PixelRectangleFitsInPixels) {
  startWith(25);
  // The order here is left, top, right, bottom, while setWindow takes the top first.
  PixelRect p = setPixelRect(rt(), 0, 0, 16, 639, 199);
  EXPECT_EQ(p, (PixelRect{0, 16, 639, 199}));
  p = setPixelRect(rt(), 0, 600, 10, 700, 20);
  // 700 is 61 past the last pixel column, 639, so both sides move left by 61 and the width is
  // kept.
  EXPECT_EQ(p, (PixelRect{539, 10, 639, 20}));
}

TEST_F(WindowTest, SaveAreaSizes) {
  // A cell takes 8 bytes when the description is made with 1, and 32 when it is made with 4. So 60
  // * 12 = 720 cells need 5760 bytes, or 360 paragraphs of 16 bytes, and four times that in the
  // second case.
  EXPECT_EQ(saveAreaParagraphs(describeScreen(25, 80, 1), 60, 12), 360u);
  EXPECT_EQ(saveAreaParagraphs(describeScreen(25, 80, 4), 60, 12), 1440u);
  EXPECT_EQ(saveAreaParagraphs(describeScreen(25, 80, 1), 3, 3), 5u);  // 9 cells round up
  // Sizes are taken mod 256.
  EXPECT_EQ(saveAreaParagraphs(describeScreen(25, 80, 4), 256 + 2, 1), 4u);
}

TEST_F(WindowTest, FrameStackRefusesTheTwentieth) {
  startWith(25);
  for (int i = 0; i < kMaxFrames; ++i) ASSERT_TRUE(pushFrame(rt(), {i, 0}, {i + 1, 10})) << i;
  EXPECT_FALSE(pushFrame(rt(), {0, 0}, {1, 1}));
  // The last frame accepted has its top at row 18, so this shows that the refused push left the
  // top of the stack alone.
  EXPECT_EQ(referencePoint(rt().windows, 0), (CellPos{18, 0}));
  popFrame(rt());
  EXPECT_EQ(referencePoint(rt().windows, 0), (CellPos{17, 0}));
}

TEST_F(WindowTest, SaveAreaStackRefusesTheTwentyFourth) {
  startWith(25);
  for (int i = 0; i < kMaxSaveAreas; ++i) ASSERT_TRUE(allocSaveArea(rt(), 2, 2)) << i;
  uint32_t freeBefore = rt().arena().freeParagraphs();
  // The three ways to allocate share one stack, so each has to refuse when it is full and must not
  // keep any arena memory.
  EXPECT_FALSE(allocSaveArea(rt(), 2, 2));
  EXPECT_FALSE(allocBlock(rt(), 1));
  EXPECT_EQ(allocUpTo(rt(), 1).block, platform::kNoRef);
  EXPECT_EQ(rt().windows.saveAreaCount, kMaxSaveAreas);
  EXPECT_EQ(rt().arena().freeParagraphs(), freeBefore);  // nothing leaked
}

TEST_F(WindowTest, FreeingTheTopMakesTheOneBelowCurrentForTheDisplay) {
  startWith(25);
  driver::Screen screen({25, false}, &rt().arena());
  rt().setDisplay(&screen);
  ASSERT_TRUE(allocSaveArea(rt(), 10, 5));
  platform::ArenaRef first = rt().windows.saveAreas[0];
  ASSERT_TRUE(allocSaveArea(rt(), 4, 4));
  EXPECT_EQ(screen.saveArea().data(), rt().arena().ptr(rt().windows.saveAreas[1]));
  freeTopBlock(rt());
  EXPECT_EQ(screen.saveArea().data(), rt().arena().ptr(first));
  freeTopBlock(rt());
  EXPECT_TRUE(screen.saveArea().empty());
  // Popping an empty stack keeps it empty and tells the display "none".
  freeTopBlock(rt());
  EXPECT_EQ(rt().windows.saveAreaCount, 0);
  EXPECT_TRUE(screen.saveArea().empty());
}

TEST_F(WindowTest, ShortMemoryPushesNothingAndLeavesNoSaveAreaToSaveInto) {
  // 64 KB are 4096 paragraphs. The first area takes 100 of them, and 80 by 25 cells of 32 bytes
  // need 4000, so the second request cannot fit.
  startWith(25, 64 * 1024);
  driver::Screen screen({25, false}, &rt().arena());
  rt().setDisplay(&screen);
  ASSERT_TRUE(allocSaveArea(rt(), 10, 5));  // 100 paragraphs
  // The next window's area cannot be had: nothing is pushed, and the display
  // does not go on saving into the window below's area.
  EXPECT_FALSE(allocSaveArea(rt(), 80, 25));
  EXPECT_EQ(rt().windows.saveAreaCount, 1);
  EXPECT_TRUE(screen.saveArea().empty());
}

TEST_F(WindowTest, AllocUpToTakesTheLargestFreeBlock) {
  startWith(25, 64 * 1024);
  uint32_t largest = rt().arena().largestFreeParagraphs();
  BlockGrant g = allocUpTo(rt(), largest + 100);
  EXPECT_NE(g.block, platform::kNoRef);
  // The grant reports the size obtained, since that can be less than the size asked for.
  EXPECT_EQ(g.paragraphs, largest);
  EXPECT_EQ(rt().windows.saveAreaCount, 1);
  // Nothing left: status set and size 0, nothing pushed.
  BlockGrant none = allocUpTo(rt(), 10);
  EXPECT_EQ(none.block, platform::kNoRef);
  EXPECT_EQ(none.paragraphs, 0u);
  EXPECT_EQ(rt().windows.saveAreaCount, 1);
}

TEST_F(WindowTest, ResizeBlock) {
  startWith(25);
  // No block: a new one.
  ResizeResult r = resizeBlock(rt(), platform::kNoRef, 10, false);
  ASSERT_TRUE(r.ok);
  ASSERT_NE(r.block, platform::kNoRef);
  // Grow in place.
  r = resizeBlock(rt(), r.block, 20, true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(rt().arena().blockParagraphs(r.block), 20u);
  // Something behind it stops growth: all or nothing frees it.
  platform::ArenaRef wall = rt().arena().allocate(1);
  // The refusal below means something only if the wall stands directly behind the block, 20
  // paragraphs of 16 bytes further on.
  ASSERT_EQ(wall, r.block + 20 * 16);
  ResizeResult refused = resizeBlock(rt(), r.block, 40, true);
  // The call counts as successful although the block is gone, so a caller has to look at `block`
  // as well and drop its old reference.
  EXPECT_TRUE(refused.ok);
  EXPECT_EQ(refused.block, platform::kNoRef);
  EXPECT_FALSE(rt().arena().isBlock(r.block));
  // Without all-or-nothing the block keeps the size it could reach.
  ResizeResult a = resizeBlock(rt(), platform::kNoRef, 5, false);
  platform::ArenaRef wall2 = rt().arena().allocate(1);
  ASSERT_EQ(wall2, a.block + 5 * 16);
  ResizeResult kept = resizeBlock(rt(), a.block, 50, false);
  EXPECT_TRUE(kept.ok);
  EXPECT_EQ(kept.block, a.block);
  EXPECT_EQ(rt().arena().blockParagraphs(a.block), 5u);
  // Size 0 frees.
  ResizeResult freed = resizeBlock(rt(), a.block, 0, false);
  EXPECT_TRUE(freed.ok);
  EXPECT_EQ(freed.block, platform::kNoRef);
  // Something that is not a block is refused.
  EXPECT_FALSE(resizeBlock(rt(), wall + 16, 4, false).ok);
}

TEST_F(WindowTest, RefusedWindowNeverClosesTheWindowBelow) {
  startWith(25, 64 * 1024);
  driver::Screen screen({25, false}, &rt().arena());
  rt().setDisplay(&screen);
  ASSERT_TRUE(openWindow(rt(), {5, 5}, 10, 5));
  EXPECT_FALSE(openWindow(rt(), {0, 0}, 80, 25));
  // The failed window's close leaves the first window's save area alone.
  closeWindow(rt(), {0, 0}, 80, 25);
  EXPECT_EQ(rt().windows.saveAreaCount, 1);
  // The close that matches the accepted window is the one that takes its area off the stack.
  closeWindow(rt(), {5, 5}, 10, 5);
  EXPECT_EQ(rt().windows.saveAreaCount, 0);
}

TEST_F(WindowTest, OpenAndCloseWindowRestoreTheScreen) {
  startWith(25);
  driver::Screen screen({25, false}, &rt().arena());
  rt().setDisplay(&screen);
  // Row 6, column 6 lies inside the window opened at 5, 5 with width 10 and height 5, so the text
  // gets covered and has to come back from the save area.
  screen.drawText(6, 6, "under");
  std::string before = screen.textDump();
  ASSERT_TRUE(openWindow(rt(), {5, 5}, 10, 5));
  EXPECT_NE(screen.textDump(), before);
  closeWindow(rt(), {5, 5}, 10, 5);
  EXPECT_EQ(screen.textDump(), before);
}

}  // namespace
}  // namespace tv::runtime
