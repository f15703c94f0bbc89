// Marking an area on the design area, fed keys and pointer events.
#include <gtest/gtest.h>

#include "cards/card_record.h"
#include "designer/placing.h"
#include "designer/working_card.h"
#include "driver/keys.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"

namespace {

using namespace tv::designer;
using namespace tv::cards;
namespace k = tv::driver;
using Outcome = AreaMarker::Outcome;

// Rows count from 0, so the last is 24 and the PgDn test expects the bottom on row 23.
constexpr int kRows = 25;
// One cell at the card origin: where a new object starts.
const k::PixelRect kOriginCell{24, 32, 31, 39};

// The default start is one cell wide and the default minimum width is two, so a test that accepts
// an area has to widen it first or pass kPositionOnly.
AreaMarker marker(uint8_t mode = MarkMode::kStartGiven, k::PixelRect start = kOriginCell, int minWidth = 2,
                  int minHeight = 1) {
  return AreaMarker(mode, start, minWidth, minHeight, kRows);
}

// Only the outcome of the last key comes back; those of earlier keys are dropped, and an empty
// list gives Going.
Outcome keys(AreaMarker& m, std::initializer_list<k::KeyCode> ks) {
  Outcome o = Outcome::Going;
  for (k::KeyCode key : ks) o = m.key(key);
  return o;
}

TEST(AreaMarker, EnterTwiceOnANewObjectIsTooSmallThenTryAgainGoesOnSizing) {
  AreaMarker m = marker(MarkMode::kStartGiven | MarkMode::kWidthOnly);
  // The first Enter ends the moving and the second ends the sizing, with the width still 1 against
  // a minimum of 2.
  EXPECT_EQ(keys(m, {k::kKeyEnter, k::kKeyEnter}), Outcome::TooSmall);
  // A refusal keeps the rectangle, so after resumeSizing() a single Right is enough to reach 2.
  EXPECT_EQ(m.area().widthCells, 1);
  m.resumeSizing();
  EXPECT_EQ(keys(m, {k::kKeyRight, k::kKeyEnter}), Outcome::Accepted);
  EXPECT_EQ(m.area().widthCells, 2);
}

TEST(AreaMarker, MovingThenSizingGivesTheCellsRelativeToTheOrigin) {
  AreaMarker m = marker();
  // Up to the first Enter the keys move the cell, two right and one down; after it they stretch it
  // from 1 x 1 to 3 x 2.
  keys(m, {k::kKeyRight, k::kKeyRight, k::kKeyDown, k::kKeyEnter, k::kKeyRight, k::kKeyRight, k::kKeyDown});
  EXPECT_EQ(m.key(k::kKeyEnter), Outcome::Accepted);
  const MarkedArea a = m.area();
  EXPECT_EQ(a.column, 2);
  EXPECT_EQ(a.row, 1);
  EXPECT_EQ(a.widthCells, 3);
  EXPECT_EQ(a.heightCells, 2);
}

TEST(AreaMarker, MarkingBackwardsGivesTheSameAreaAsForwards) {
  // From the middle of cell 5 to the middle of cell 9 (cells of the screen),
  // one way and the other: 5 cells either way.
  for (bool backwards : {false, true}) {
    AreaMarker m = marker();
    // Only the horizontal direction swaps; both passes go up from row 10 to row 6, which is 5 rows
    // with both ends counted.
    const int from = backwards ? 9 : 5, to = backwards ? 5 : 9;
    m.pointerMoved(from * 8 + 4, 10 * 8 + 4);
    m.pressed(from * 8 + 4, 10 * 8 + 4);
    EXPECT_EQ(m.released(from * 8 + 4, 10 * 8 + 4), Outcome::Going);  // a click: sizing starts
    m.pointerMoved(to * 8 + 4, 6 * 8 + 4);
    m.pressed(to * 8 + 4, 6 * 8 + 4);
    EXPECT_EQ(m.released(to * 8 + 4, 6 * 8 + 4), Outcome::Accepted) << backwards;
    const MarkedArea a = m.area();
    EXPECT_EQ(a.widthCells, 5) << backwards;
    EXPECT_EQ(a.column, 5 - kOriginColumn) << backwards;
    EXPECT_EQ(a.row, 6 - kOriginRow) << backwards;
    EXPECT_EQ(a.heightCells, 5) << backwards;
  }
}

TEST(AreaMarker, APressDraggedToAnotherCellMarksTheAreaInOneGesture) {
  AreaMarker m = marker();
  m.pointerMoved(10 * 8, 8 * 8);
  m.pressed(10 * 8, 8 * 8);
  // Pixel 155 lies in cell 19 and pixel 75 in row 9, so cells 10 to 19 and rows 8 to 9 are marked:
  // 10 by 2, partly covered cells included.
  m.pointerMoved(19 * 8 + 3, 9 * 8 + 3);
  EXPECT_EQ(m.released(19 * 8 + 3, 9 * 8 + 3), Outcome::Accepted);
  EXPECT_EQ(m.area().widthCells, 10);
  EXPECT_EQ(m.area().heightCells, 2);
}

TEST(AreaMarker, TheRectangleStaysInsideTheDesignArea) {
  // Against the right edge: the right side stops on column 76, one cell
  // inside the frame.
  AreaMarker m = marker(MarkMode::kStartGiven | MarkMode::kPositionOnly, {24, 32, 24 + 8 * 8 - 1, 32 + 15});
  for (int i = 0; i < 100; ++i) m.key(k::kKeyRight);
  EXPECT_EQ(m.key(k::kKeyEnter), Outcome::Accepted);
  EXPECT_EQ(m.area().pixels.right / 8, 76);
  // PgDn: the bottom on the second-last row; big steps with Num Lock.
  AreaMarker p = marker(MarkMode::kStartGiven | MarkMode::kPositionOnly);
  p.key(k::kKeyPgDn);
  EXPECT_EQ(p.rect().bottom / 8, kRows - 2);
  p.key(k::kKeyPgUp);
  p.key(kKeyPad6);
  EXPECT_EQ(p.rect().left, 24 + 8 * (600 / 64));
  p.key(kKeyPad8);
  EXPECT_EQ(p.rect().top, 32);
}

TEST(AreaMarker, WidthOnlyKeepsTheHeight) {
  AreaMarker m = marker(MarkMode::kStartGiven | MarkMode::kWidthOnly);
  // Both Downs come in the sizing phase, where they would make the height 3 if kWidthOnly did not
  // hold it at 1.
  keys(m, {k::kKeyEnter, k::kKeyRight, k::kKeyDown, k::kKeyDown});
  EXPECT_EQ(m.key(k::kKeyEnter), Outcome::Accepted);
  EXPECT_EQ(m.area().heightCells, 1);
  EXPECT_EQ(m.area().widthCells, 2);
}

TEST(AreaMarker, EscapeCancelsInEitherPhase) {
  AreaMarker m = marker();
  EXPECT_EQ(m.key(k::kKeyEsc), Outcome::Cancelled);
  AreaMarker n = marker();
  // Enter takes the marker into sizing, so the next Esc tests the second phase.
  n.key(k::kKeyEnter);
  EXPECT_EQ(n.key(k::kKeyEsc), Outcome::Cancelled);
}

// A window's pointer: every move the program makes of it is noted.
class PointerPresenter : public k::QueuePresenter {
 public:
  void movePointer(int x, int y) override { warps.push_back({x, y}); }
  std::vector<std::pair<int, int>> warps;
};

class MarkAreaOnScreen : public ::testing::Test {
 protected:
  MarkAreaOnScreen() : rt(tv::runtime::RuntimeSettings{size_t(4) << 20, {}}), screen({}, &rt.arena()) {
    screen.setPresenter(&window);
    rt.setDisplay(&screen);
    tv::runtime::startRuntime(rt, 0);
  }
  bool mark(MarkedArea& a) { return markArea(rt, MarkMode::kStartGiven, kOriginCell, 2, 1, a); }
  void event(k::InputKind kind, int x, int y) { window.pushEvent({kind, 0, x, y, 1}); }

  tv::runtime::Runtime rt;
  k::Screen screen;
  PointerPresenter window;
};

TEST_F(MarkAreaOnScreen, TheMouseAloneMarksTheAreaAndThePointerIsNeverMoved) {
  // Pointer moves before and during the drag, as a real pointer makes them.
  event(k::InputKind::MouseMove, 300, 120);
  event(k::InputKind::MouseMove, 100, 60);
  event(k::InputKind::MousePress, 100, 60);
  event(k::InputKind::MouseMove, 150, 70);
  event(k::InputKind::MouseMove, 180, 90);
  event(k::InputKind::MouseRelease, 180, 90);
  MarkedArea a;
  ASSERT_TRUE(mark(a));
  EXPECT_TRUE(window.warps.empty());
  EXPECT_EQ(a.column, 100 / 8 - kOriginColumn);
  EXPECT_EQ(a.row, 60 / 8 - kOriginRow);
  EXPECT_EQ(a.widthCells, 180 / 8 - 100 / 8 + 1);
  EXPECT_EQ(a.heightCells, 90 / 8 - 60 / 8 + 1);
}

TEST_F(MarkAreaOnScreen, OnlyAKeyMoveTakesThePointerToThePoint) {
  // Right twice moves the corner; Enter starts sizing at the other corner;
  // a pointer move then sizes it, Enter accepts.
  for (k::KeyCode key : {k::kKeyRight, k::kKeyRight, k::kKeyEnter}) window.pushKey(key);
  event(k::InputKind::MouseMove, 120, 50);
  window.pushKey(k::kKeyEnter);
  MarkedArea a;
  ASSERT_TRUE(mark(a));
  const std::vector<std::pair<int, int>> expected = {{32, 32}, {40, 32}, {47, 39}};
  EXPECT_EQ(window.warps, expected);
  EXPECT_EQ(a.column, 2);
  EXPECT_EQ(a.widthCells, 120 / 8 - 40 / 8 + 1);
  EXPECT_EQ(a.heightCells, 50 / 8 - 32 / 8 + 1);
}

TEST(PlaceObject, ListsNeedFourRowsAndScrollWhenShorterThanTheirItems) {
  // The minimum height is four rows or the number of items, whichever is less; 10 items in 9 rows
  // scroll, in 10 they don't.
  struct Case {
    int items, rows;
    int minHeight;
    bool scrolls;
  } cases[] = {{10, 4, 4, true}, {10, 9, 4, true}, {10, 10, 4, false}, {2, 2, 2, false}};
  for (const Case& c : cases) {
    // Fresh bytes for each case, so no scroll bar setting carries over from the case before.
    ObjectBytes r{};
    CardObject o(r.data(), r.size());
    o.setKind(ObjectKind::Text);
    o.displayFlags() = DisplayFlag::kList;
    o.setListCapacity(uint16_t(c.items));
    const PlaceRequest p = placeRequestFor(0, o);
    EXPECT_EQ(p.minHeightCells, c.minHeight) << c.items;
    EXPECT_EQ(p.minWidthCells, 4);
    EXPECT_FALSE(p.mode & MarkMode::kWidthOnly);  // a list may be made taller
    MarkedArea a;
    a.widthCells = 10;
    a.heightCells = c.rows;
    storePlacement(a, 0, o);
    EXPECT_EQ(o.hasScrollBar(), c.scrolls) << c.items << " in " << c.rows;
  }
  // A Text that is no list can only be widened.
  ObjectBytes r{};
  // The list flag is not set on this record, which is what makes the request width-only.
  CardObject text(r.data(), r.size());
  text.setKind(ObjectKind::Text);
  EXPECT_TRUE(placeRequestFor(0, text).mode & MarkMode::kWidthOnly);
}

}  // namespace
