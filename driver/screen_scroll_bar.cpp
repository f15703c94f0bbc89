// The scroll bar: drawn, moved and kept in caller memory.
#include <algorithm>

#include "driver/screen.h"
#include "platform/bytes.h"

namespace tv::driver {
namespace {

// Draws a scroll bar two cells wide from state_.scrollBar and copies that record to and from
// caller memory. Thumb moves go through setScrollThumb, which clamps to the range and redraws.
// storeScrollBar writes this mark last, and loadScrollBar refuses an area that lacks it.
constexpr uint16_t kScrollBarMark = 0x5342;

}  // namespace

int thumbRow(const ScrollBar& b) {
  int track = b.bottomRow - b.topRow - 1;
  if (track < 1) return -1;
  // Scales the thumb over the rows between the arrows. With rows 2 to 12 and range 100 the track
  // has 9 rows: thumb 50 gives 3 + 50 * 8 / 100 = 7, and thumb 100 gives 11, just above the lower
  // arrow. A range of 0 keeps it at the top.
  return b.topRow + 1 + (b.range > 0 ? b.thumb * (track - 1) / b.range : 0);
}

void Screen::drawScrollBarNow() {
  const ScrollBar& b = state_.scrollBar;
  if (b.bottomRow < b.topRow) return;
  bool wasInverse = state_.inverse;
  state_.inverse = false;
  auto pair = [&](int row, GlyphCode left) {
    drawGlyph(row, b.column, left);
    drawGlyph(row, b.column + 1, GlyphCode(left + 1));
  };
  pair(b.topRow, kGlyphScrollUp);
  if (b.bottomRow > b.topRow) pair(b.bottomRow, kGlyphScrollDown);
  const int thumb = thumbRow(b);
  for (int r = b.topRow + 1; r < b.bottomRow; ++r) pair(r, r == thumb ? kGlyphScrollThumb : kGlyphScrollTrack);
  state_.inverse = wasInverse;
}

void Screen::drawScrollBar(int column, int topRow, int bottomRow, int range) {
  state_.scrollBar = {column, topRow, bottomRow, std::max(0, range), 0};
  drawScrollBarNow();
}

void Screen::setScrollThumb(int thumb) {
  state_.scrollBar.thumb = std::clamp(thumb, 0, state_.scrollBar.range);
  drawScrollBarNow();
}

void Screen::scrollThumbUp(int n) { setScrollThumb(state_.scrollBar.thumb - n); }
void Screen::scrollThumbDown(int n) { setScrollThumb(state_.scrollBar.thumb + n); }

bool Screen::storeScrollBar(std::span<uint8_t> area) const {
  ScrollBarAreaView v(area);
  if (!v.holds(0, ScrollBarAreaView::kSize)) return false;
  v.column() = uint16_t(state_.scrollBar.column);
  v.topRow() = uint16_t(state_.scrollBar.topRow);
  v.bottomRow() = uint16_t(state_.scrollBar.bottomRow);
  v.range() = uint16_t(state_.scrollBar.range);
  v.thumb() = uint16_t(state_.scrollBar.thumb);
  v.mark() = kScrollBarMark;
  return true;
}

bool Screen::loadScrollBar(std::span<const uint8_t> area) {
  ScrollBarAreaView v(const_cast<uint8_t*>(area.data()), area.size());
  if (!v.holds(0, ScrollBarAreaView::kSize) || v.mark() != kScrollBarMark) return false;
  ScrollBar b{v.column(), v.topRow(), v.bottomRow(), v.range(), v.thumb()};
  // The bar takes two columns, so the last possible one is columns_ - 2. A failed test returns
  // before state_ changes, and a successful load draws nothing itself.
  if (b.column < 0 || b.column > columns_ - 2 || b.topRow > b.bottomRow || b.bottomRow >= rows_) return false;
  b.thumb = std::min(b.thumb, b.range);
  state_.scrollBar = b;
  return true;
}

}  // namespace tv::driver
