// Focus movement among hot spots, without a screen.
#include <gtest/gtest.h>

#include <vector>

#include "cards/card_fill_focus.h"

namespace tv::cards {
namespace {

using namespace tv::driver;

// A grid of buttons: 3 columns x 3 rows, 80 x 16 pixels each, 16 apart.
std::vector<SpotRect> grid() {
  std::vector<SpotRect> r;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.push_back({col * 96, row * 32, col * 96 + 79, row * 32 + 15});
  return r;
}

struct ArrowCase {
  int from;
  KeyCode key;
  int to;
};

TEST(FocusArrows, GridOfButtons) {
  const auto spots = grid();
  const ArrowCase cases[] = {
      {4, kKeyUp, 1},         {4, kKeyDown, 7},       {4, kKeyLeft, 3},        {4, kKeyRight, 5}, {0, kKeyUp, kNoSpot},
      {0, kKeyLeft, kNoSpot}, {8, kKeyDown, kNoSpot}, {8, kKeyRight, kNoSpot}, {2, kKeyDown, 5},  {6, kKeyUp, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(arrowTarget(spots, c.from, c.key), c.to) << c.from << " " << std::hex << c.key;
}

TEST(FocusArrows, EqualGapPrefersSpotBelowOverOneAside) {
  // Current in the middle; below it, at one gap, a spot wholly left (listed
  // first), one overlapping, and one wholly right.
  const std::vector<SpotRect> spots = {{100, 0, 179, 15}, {0, 32, 79, 47}, {120, 32, 159, 47}, {200, 32, 279, 47}};
  EXPECT_EQ(arrowTarget(spots, 0, kKeyDown), 2);
  const std::vector<SpotRect> reversed = {{100, 0, 179, 15}, {200, 32, 279, 47}, {120, 32, 159, 47}, {0, 32, 79, 47}};
  EXPECT_EQ(arrowTarget(reversed, 0, kKeyDown), 2);
  // Nothing overlapping: the nearer one across.
  const std::vector<SpotRect> aside = {{100, 0, 179, 15}, {0, 32, 49, 47}, {190, 32, 279, 47}};
  EXPECT_EQ(arrowTarget(aside, 0, kKeyDown), 2);
  // The smaller gap wins over overlap.
  const std::vector<SpotRect> nearer = {{100, 0, 179, 15}, {100, 64, 179, 79}, {0, 20, 49, 30}};
  EXPECT_EQ(arrowTarget(nearer, 0, kKeyDown), 2);
}

TEST(FocusArrows, LeftRightNeedVerticalOverlapAndTakeLowerOnTie) {
  const std::vector<SpotRect> spots = {{100, 16, 179, 31}, {200, 0, 279, 15}, {200, 24, 279, 39}, {200, 40, 279, 55}};
  EXPECT_EQ(arrowTarget(spots, 0, kKeyRight), 2);  // 1 ends above, 3 starts below
  const std::vector<SpotRect> tie = {{100, 16, 179, 31}, {200, 10, 279, 20}, {200, 25, 279, 35}};
  EXPECT_EQ(arrowTarget(tie, 0, kKeyRight), 2);
}

TEST(FocusTab, ReadingOrderWithoutWrapping) {
  const auto spots = grid();
  EXPECT_EQ(nextInReadingOrder(spots, 0, true), 1);
  EXPECT_EQ(nextInReadingOrder(spots, 2, true), 3);
  EXPECT_EQ(nextInReadingOrder(spots, 8, true), kNoSpot);
  EXPECT_EQ(nextInReadingOrder(spots, 0, false), kNoSpot);
  EXPECT_EQ(nextInReadingOrder(spots, 3, false), 2);
  EXPECT_EQ(firstSpot(spots), 0);
  // Table order differs from reading order; two spots share a corner.
  const std::vector<SpotRect> mixed = {{100, 40, 120, 50}, {0, 0, 10, 10}, {50, 0, 60, 10}, {50, 0, 70, 20}};
  EXPECT_EQ(firstSpot(mixed), 1);
  EXPECT_EQ(nextInReadingOrder(mixed, 1, true), 3);  // the later one at the shared corner
  EXPECT_EQ(nextInReadingOrder(mixed, 3, true), 0);  // spot 2 shares the corner: passed over
  EXPECT_EQ(nextInReadingOrder(mixed, 0, false), 3);
}

TEST(FocusMoves, TabOnLastAndShiftTabOnFirstStay) {
  const auto spots = grid();
  FocusMoves moves;
  EXPECT_EQ(moveFocus(spots, 8, kKeyTab, moves), 8);
  EXPECT_EQ(moveFocus(spots, 0, kKeyShiftTab, moves), 0);
}

TEST(FocusMoves, DownThenUpReturnsEvenAgainstGeometry) {
  // A wide spot on top; below it two spots; Up from the right one goes to the
  // wide one, whose Down would choose the left one.
  const std::vector<SpotRect> spots = {{0, 0, 199, 15}, {0, 32, 49, 47}, {150, 32, 199, 47}};
  FocusMoves moves;
  int cur = moveFocus(spots, 2, kKeyUp, moves);
  EXPECT_EQ(cur, 0);
  EXPECT_FALSE(moves.cameBack);
  EXPECT_EQ(arrowTarget(spots, 0, kKeyDown), 1);
  cur = moveFocus(spots, cur, kKeyDown, moves);
  EXPECT_EQ(cur, 2);
  EXPECT_TRUE(moves.cameBack);
  // Tab then Shift-Tab also counts as coming back.
  cur = moveFocus(spots, 1, kKeyTab, moves);
  EXPECT_EQ(cur, 2);
  cur = moveFocus(spots, cur, kKeyShiftTab, moves);
  EXPECT_EQ(cur, 1);
  EXPECT_TRUE(moves.cameBack);
}

}  // namespace
}  // namespace tv::cards
