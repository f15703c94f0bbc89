/*
 * Turns a Check Boxes object into a grid for the display driver and picks the starting box. It
 * then loops: Enter or key 0 changes the value in the card, redraws the object and starts the grid
 * again from that box, while another key ends the loop. The caller's end position feeds the next
 * start.
 */
#include "cards/box_chooser.h"

#include <algorithm>

#include "cards/card_display.h"

namespace tv::cards {

namespace {
constexpr uint16_t kChooserMouseMode = 0x120;
constexpr uint16_t kChooserActive = 0x0101;
}  // namespace

driver::BoxGridLayout boxGroupOf(const Card& card, const CardObject& object) {
  driver::BoxGridLayout g;
  g.row = card.row() + object.row();
  g.column = card.column() + object.column();
  g.columns = std::max<int>(1, object.columns());
  g.count = std::max<int>(1, object.count());
  g.widthCells = object.width();
  g.heightCells = object.height();
  g.columnGap = object.columnGap();
  g.rowGap = object.rowGap();
  return g;
}

int startingBox(const driver::BoxGridLayout& g, bool mouseMode, bool cameBack, int lastBox, BoxChoiceEnd end) {
  if (mouseMode) return 1;
  int s = cameBack ? std::clamp(lastBox, 1, g.count) : 1;
  int r = g.row, c = g.column;
  // With two columns, six boxes, row 5, height 1, no gap and end row 7, 5 + 1 < 7 moves to box 3,
  // then 6 + 1 < 7 fails.
  while (r + g.heightCells < end.row && s + g.columns <= g.count) {
    s += g.columns;
    r += g.heightCells + g.rowGap;
  }
  for (int i = 0; i < g.columns - 1 && c + g.widthCells < end.column && s != g.count; ++i) {
    ++s;
    c += g.widthCells + g.columnGap;
  }
  return s;
}

void applyBoxChoice(const Card& card, const CardObject& object, int box) {
  const auto value = card.valueOf(object);
  const bool onOff = object.hasDisplay(DisplayFlag::kOnOffSwitch);
  // Without the switch the inner test is false, so choosing a checked box again leaves it checked.
  setBoxChecked(object, value, box, !(onOff && isBoxChecked(object, value, box)));
}

BoxChooserOutcome runBoxChooser(driver::Screen& screen, const Card& card, const CardObject& object, bool mouseMode,
                                bool cameBack, BoxChoiceEnd& end, const std::function<void()>& afterChange) {
  driver::BoxGridLayout grid = boxGroupOf(card, object);
  grid.startBox = startingBox(grid, mouseMode, cameBack, object.lastBox(), end);
  grid.mode = mouseMode ? kChooserMouseMode : 0;
  // The index comes from the record's position, so the object must be a view into this card's own
  // bytes.
  const int index = card.objectIndexAt(size_t(object.data() - card.data()));
  for (;;) {
    screen.setChooserMode(kChooserActive);
    const driver::BoxGridResult r = driver::chooseBox(screen, grid);
    screen.setChooserMode(0);
    end = {r.endColumn, r.endRow};
    if (r.key == driver::kKeyEnter || r.key == 0) {
      object.lastBox() = uint8_t(r.box);
      applyBoxChoice(card, object, r.box);
      drawObject(screen, card, index);
      if (afterChange) afterChange();
      grid.startBox = r.box;
      grid.mode = 0;
      continue;
    }
    if (driver::isHotSpotCode(r.key)) return {r.key, true};
    object.lastBox() = uint8_t(r.box);
    return {r.key, false};
  }
}

}  // namespace tv::cards
