// Button rows, box grids, list boxes and scroll bars.
#include <algorithm>
#include <cstring>

#include "driver/private/screen_internal.h"
#include "driver/screen.h"
#include "platform/bytes.h"

namespace tv::driver {
namespace {

// Runs keyboard and mouse choices among buttons, grids of boxes and lists, and keeps the scroll
// bar that goes with a list. The choosers share a loop: show the focus or selection, wait in
// nextEvent, then move, return an answer or wait again. Positions are held in character cells and
// event positions in pixels, so pointer coordinates are divided by 8 before comparing. An answer
// made with the pointer carries key 0. Lists draw their bar through state_.scrollBar, and the list
// loop reads the thumb back from there to interpret presses on the bar, so drawing has to come
// before the hit test.
constexpr uint16_t kScrollBarMark = 0x5342;
// Start to start distance in cells, so a fallback button 12 cells wide leaves 5 blank cells before
// the next one.
constexpr int kFallbackButtonSpacing = 17;
constexpr int kFallbackButtonWidth = 12;

// Keys that leave a grid or list at once. chooseAmong tests the same keys itself because it
// reports Esc and quit as cancelled but Tab as an ordinary answer.
bool endsChooser(KeyCode k) { return k == kKeyTab || k == kKeyShiftTab || k == kKeyEsc || k == kKeyQuit; }

// The list box with its count cut to the entries its names hold.
ListBoxLayout clampedToNames(ListBoxLayout listBox) {
  // A partial last name is not counted: 100 bytes with a stride of 32 give at most 3 entries. The
  // stride is tested first to avoid dividing by zero. drawListEntry indexes the names without a
  // check of its own and relies on this limit.
  listBox.count = listBox.nameStride ? std::clamp(listBox.count, 0, int(listBox.names.size() / listBox.nameStride)) : 0;
  return listBox;
}

// The row of a bar's thumb: on the track between the arrows, in proportion
// to the thumb's place in its range.
int thumbRow(const ScrollBar& b) {
  // With arrows on rows 2 and 12 the track has 9 rows. Thumb 10 of range 20 gives 10 * 8 / 20 = 4,
  // hence row 7, and thumb 20 gives row 11, just above the lower arrow.
  int track = b.bottomRow - b.topRow - 1;
  // Arrows that touch or coincide leave no track, and -1 matches no row of the bar.
  if (track < 1) return -1;
  return b.topRow + 1 + (b.range > 0 ? b.thumb * (track - 1) / b.range : 0);
}

}  // namespace

// The number returned is the button's 1-based place from left to right, not the order in which the
// buttons were drawn. Tab and other significant keys come back to the caller as answers.
ButtonChoice Screen::chooseButton(int count, int row, int firstColumn, int startButton) {
  return chooseAmong(buttonsInLine(count, true, row, firstColumn), startButton);
}

ButtonChoice Screen::chooseButtonInColumn(int count, int column, int firstRow, int startButton) {
  return chooseAmong(buttonsInLine(count, false, column, firstRow), startButton);
}

// For a row that is the only thing to choose from: Tab cycles inside it instead of leaving.
// Returns 0 on cancel, and focus is updated so that a later call can resume at the same button.
int Screen::chooseOnlyButton(int count, int row, int firstColumn, int& focus) {
  return chooseOnlyAmong(buttonsInLine(count, true, row, firstColumn), focus);
}

int Screen::chooseOnlyButtonInColumn(int count, int column, int firstRow, int& focus) {
  return chooseOnlyAmong(buttonsInLine(count, false, column, firstRow), focus);
}

// Wraps chooseAmong and calls it again until a button is accepted or the choice is cancelled. With
// no buttons it returns 0 and leaves focus as it was.
int Screen::chooseOnlyAmong(const std::vector<ButtonPlace>& buttons, int& focus) {
  const int count = int(buttons.size());
  if (count < 1) return 0;
  for (;;) {
    const ButtonChoice c = chooseAmong(buttons, focus);
    focus = c.number;
    if (c.cancelled) return 0;
    // Key 0 is a completed mouse press. Other significant keys fall through and the loop asks
    // again with the same focus.
    if (c.key == kKeyEnter || c.key == kKeySpace || c.key == 0) return c.number;
    // Focus is 1-based, so the wrap works on the number directly: of 3 buttons, Tab takes 3 to 1,
    // and Shift-Tab takes 1 to (1 + 3 - 2) % 3 + 1 = 3.
    if (c.key == kKeyTab) focus = focus % count + 1;
    if (c.key == kKeyShiftTab) focus = (focus + count - 2) % count + 1;
  }
}

// Collects the known buttons on one row or column, from the given start onwards, in screen order.
// The result has exactly count entries, or none when count is below 1, so button numbers always
// have a place to refer to.
std::vector<Screen::ButtonPlace> Screen::buttonsInLine(int count, bool row, int line, int first) const {
  std::vector<ButtonPlace> buttons;
  if (count < 1) return buttons;
  auto along = [row](const ButtonPlace& b) { return row ? b.column : b.row; };
  for (const ButtonPlace& b : buttonPlaces_)
    if ((row ? b.row : b.column) == line && along(b) >= first) buttons.push_back(b);
  // buttonPlaces_ need not be in screen order, and arrow keys and returned numbers depend on it.
  // Sorting also has to precede the cut, so that the nearest buttons are the ones kept.
  std::sort(buttons.begin(), buttons.end(), [&](const ButtonPlace& a, const ButtonPlace& b) { return along(a) < along(b); });
  if (buttons.size() > size_t(count)) buttons.resize(size_t(count));
  // Buttons drawn by other means stand where the fallback spacing puts them.
  while (buttons.size() < size_t(count)) {
    // The index continues after the buttons already found: with one found and first at 5, the next
    // is placed at column 5 + 17 = 22. In a column the step is 2 rows.
    const int n = int(buttons.size());
    buttons.push_back(row ? ButtonPlace{line, first + n * kFallbackButtonSpacing, kFallbackButtonWidth}
                          : ButtonPlace{first + n * 2, line, kFallbackButtonWidth});
  }
  return buttons;
}

// The core loop for buttons. Arrows move the focus and wrap around; everything else either returns
// an answer or is ignored. An empty set counts as cancelled with Esc.
ButtonChoice Screen::chooseAmong(const std::vector<ButtonPlace>& buttons, int startButton) {
  const int count = int(buttons.size());
  if (count < 1) return {1, true, kKeyEsc};
  int focus = std::clamp(startButton, 1, count) - 1;
  // The focus frame is inverted: drawing it a second time takes it away.
  auto toggleFrame = [&](int i) {
    const ButtonPlace& b = buttons[size_t(i)];
    drawFocusFrame(b.column * 8, b.row * 8, b.widthCells * 8, 8);
  };
  auto buttonAt = [&](int x, int y) {
    for (size_t i = 0; i < buttons.size(); ++i)
      if (y / 8 == buttons[i].row && x / 8 >= buttons[i].column && x / 8 < buttons[i].column + buttons[i].widthCells)
        return int(i);
    return -1;
  };
  for (;;) {
    // The frame is on screen only while waiting. Both calls must use the same focus, so focus
    // changes only after the second one.
    toggleFrame(focus);
    EventResult e = nextEvent();
    toggleFrame(focus);
    KeyCode k = e.code;
    if (k == kKeyQuit || k == kKeyEsc) return {focus + 1, true, k};
    if (k == kKeyEnter || k == kKeySpace) return {focus + 1, false, k};
    if (k == kKeyLeft || k == kKeyUp) {
      focus = (focus + count - 1) % count;
      continue;
    }
    if (k == kKeyRight || k == kKeyDown) {
      focus = (focus + 1) % count;
      continue;
    }
    if (k == kKeyTab || k == kKeyShiftTab) return {focus + 1, false, k};
    if (e.isKey()) {
      // Keys that are not significant are swallowed here, so they never reach the pointer tests
      // below, which need an event position.
      if (isSignificantKey(k)) return {focus + 1, false, k};
      continue;
    }
    if (k == kMouseRightPress) continue;
    int pressed = buttonAt(e.xPixels, e.yPixels);
    if (pressed >= 0) {
      focus = pressed;
      trackButton();
      if (quit_) return {focus + 1, true, kKeyQuit};
      // The press counts only if the pointer is still on the same button after tracking. Otherwise
      // nothing is chosen, though the focus stays on the pressed button.
      if (buttonAt(pointerX_, pointerY_) == pressed) return {pressed + 1, false, 0};
      continue;
    }
    if (isNonKeyAnswer(k)) return {focus + 1, false, k};
  }
}

// Boxes are numbered from 1, row by row. With 3 columns, width 4, gap 2 and a start at column 10,
// box 5 lies in the second row at column 10 + 1 * 6 = 16. Sizes below 1 are raised so the
// rectangle covers at least one cell.
CellRect Screen::boxRect(const BoxGridLayout& s, int box) const {
  int i = box - 1;
  int cols = std::max(1, s.columns);
  int column = s.column + (i % cols) * (s.widthCells + s.columnGap);
  int row = s.row + (i / cols) * (s.heightCells + s.rowGap);
  return {row, column, row + std::max(1, s.heightCells) - 1, column + std::max(1, s.widthCells) - 1};
}

// Works on a copy with at least one column and one box, which keeps the divisions and the clamp of
// the start box valid. The result also carries the cell one right of the box's left edge on its
// top row, where the focus frame is drawn.
BoxGridResult Screen::chooseBox(const BoxGridLayout& layout) {
  BoxGridLayout s = layout;
  s.columns = std::max(1, s.columns);
  s.count = std::max(1, s.count);
  auto result = [&](int box, KeyCode key) {
    CellRect r = boxRect(s, box);
    return BoxGridResult{box, key, r.left + 1, r.top};
  };
  auto boxAt = [&](int x, int y) {
    for (int b = 1; b <= s.count; ++b) {
      CellRect r = boxRect(s, b);
      if (r.contains(y / 8, x / 8)) return b;
    }
    return 0;
  };
  // In this mode a button already held on entry can choose a box at once, before any frame is
  // drawn or event awaited.
  if ((s.mode & 0x100) && (buttons_ & 1)) {
    int pressed = boxAt(pointerX_, pointerY_);
    if (pressed) {
      trackButton();
      if (quit_) return result(pressed, kKeyQuit);
      if (boxAt(pointerX_, pointerY_) == pressed) return result(pressed, 0);
    }
  }
  int box = std::clamp(s.startBox, 1, s.count);
  for (;;) {
    CellRect r = boxRect(s, box);
    int symbolCells = std::min(2, r.widthCells());
    auto frame = [&] { drawFocusFrame((r.left + 1) * 8, r.top * 8, symbolCells * 8, 8); };
    frame();
    EventResult e = nextEvent();
    frame();
    KeyCode k = e.code;
    int column = (box - 1) % s.columns, rowIndex = (box - 1) / s.columns;
    if (k == kKeyEnter || k == kKeySpace) return result(box, kKeyEnter);
    if (k == kKeyLeft) {
      // Arrows do not wrap in a grid: at an edge the key is returned with the current box, so the
      // caller can decide where to go next.
      if (column == 0) return result(box, k);
      --box;
      continue;
    }
    if (k == kKeyRight) {
      if (column == s.columns - 1 || box == s.count) return result(box, k);
      ++box;
      continue;
    }
    if (k == kKeyUp) {
      if (rowIndex == 0) return result(box, k);
      box -= s.columns;
      continue;
    }
    if (k == kKeyDown) {
      // The last row may be short. With 7 boxes in 3 columns, Down from 4 reaches 7, but from 5 it
      // would need box 8 and is returned instead.
      if (box + s.columns > s.count) return result(box, k);
      box += s.columns;
      continue;
    }
    if (endsChooser(k)) return result(box, k);
    if (e.isKey()) {
      if (isSignificantKey(k)) return result(box, k);
      continue;
    }
    if (k == kMouseRightPress) continue;
    int pressed = boxAt(e.xPixels, e.yPixels);
    if (pressed) {
      trackButton();
      if (quit_) return result(box, kKeyQuit);
      if (boxAt(pointerX_, pointerY_) == pressed) return result(pressed, 0);
      continue;
    }
    if (isNonKeyAnswer(k)) return result(box, k);
  }
}

// ---- List box ---------------------------------------------------------------------

void Screen::drawListEntry(const ListBoxLayout& listBox, int index, int row, bool selected) {
  CellRect line{row, listBox.area.left, row, listBox.area.right};
  bool wasInverse = state_.inverse;
  state_.inverse = selected;
  clearCells(line);
  if (index >= 0) {
    uint16_t tag = 0;
    // Tags are two little-endian bytes per entry. The list may be shorter than the names; entries
    // beyond it are treated as tag 0.
    if (listBox.tags.size() >= size_t(index + 1) * 2) tag = loadLE<uint16_t>(listBox.tags.data() + size_t(index) * 2);
    drawGlyph(row, listBox.area.left, tag == kFolderTag ? kGlyphFolder : kGlyphDocument);
    const uint8_t* name = listBox.names.data() + size_t(index) * listBox.nameStride;
    // A name filling its whole stride has no terminating zero, so the stride bounds the scan.
    // Padding spaces at the end are dropped.
    size_t n = 0;
    while (n < listBox.nameStride && name[n] != 0) ++n;
    while (n > 0 && name[n - 1] == ' ') --n;
    drawClippedLine(row, listBox.area.left + 2, listBox.area.right, std::string_view(reinterpret_cast<const char*>(name), n));
  }
  state_.inverse = wasInverse;
}

void Screen::drawListBox(const ListBoxLayout& given, const ListBoxState& state) {
  if (given.nameStride == 0) return;
  const ListBoxLayout listBox = clampedToNames(given);
  int visible = listBox.area.heightCells();
  for (int i = 0; i < visible; ++i) {
    int index = state.top + i;
    drawListEntry(listBox, index < listBox.count ? index : -1, listBox.area.top + i, index == state.selected && index < listBox.count);
  }
  // The range is the largest possible top entry: 25 entries in 10 rows give 15. drawScrollBar
  // resets the thumb to 0, so the thumb must be set after it.
  drawScrollBar(listBox.area.right + 1, listBox.area.top, listBox.area.bottom, std::max(0, listBox.count - visible));
  setScrollThumb(state.top);
}

// The caller's state is updated in place, so selection and scroll position survive the return.
// Handlers may push the selection out of range, because settle corrects it before the next draw.
ListBoxResult Screen::runListBox(const ListBoxLayout& given, ListBoxState& state) {
  const ListBoxLayout listBox = clampedToNames(given);
  int visible = std::max(1, listBox.area.heightCells());
  auto settle = [&] {
    state.selected = listBox.count ? std::clamp(state.selected, 0, listBox.count - 1) : 0;
    if (state.selected < state.top) state.top = state.selected;
    // Scrolls just far enough: with 10 visible rows and top 0, selecting entry 12 makes top 3. The
    // clamp that follows prevents blank rows below the last entry when the list could fill the
    // box.
    if (state.selected >= state.top + visible) state.top = state.selected - visible + 1;
    state.top = std::clamp(state.top, 0, std::max(0, listBox.count - visible));
  };
  for (;;) {
    settle();
    drawListBox(listBox, state);
    EventResult e = nextEvent();
    KeyCode k = e.code;
    switch (k) {
      case kKeyUp: --state.selected; continue;
      case kKeyDown: ++state.selected; continue;
      case kKeyPgUp: state.selected -= visible; continue;
      case kKeyPgDn: state.selected += visible; continue;
      case kKeyHome: state.selected = 0; continue;
      case kKeyEnd: state.selected = listBox.count - 1; continue;
      case kKeyEnter:
        if (listBox.count) return {true, state.selected, k};
        continue;
      default: break;
    }
    if (endsChooser(k)) return {false, state.selected, k};
    if (e.isKey()) {
      if (isSignificantKey(k)) return {false, state.selected, k};
      continue;
    }
    if (k == kMouseRightPress) continue;
    int row = e.yPixels / 8, column = e.xPixels / 8;
    if (listBox.area.contains(row, column)) {
      int index = state.top + row - listBox.area.top;
      trackButton();
      if (quit_) return {false, state.selected, kKeyQuit};
      // Rows below the last entry and presses released on another row do nothing. The first press
      // on an entry selects it; a press on the selected one accepts it.
      if (index < listBox.count && pointerY_ / 8 == row) {
        if (index == state.selected) return {true, index, 0};
        state.selected = index;
      }
      continue;
    }
    // The bar occupies the two columns right of the list. Its end rows move by one entry, the
    // track by a page, and a press on the thumb itself pages down.
    if (row >= listBox.area.top && row <= listBox.area.bottom && (column == listBox.area.right + 1 || column == listBox.area.right + 2)) {
      if (row == listBox.area.top) --state.selected;
      else if (row == listBox.area.bottom) ++state.selected;
      else if (row < thumbRow(state_.scrollBar))
        state.selected -= visible;
      else
        state.selected += visible;
      trackButton();
      continue;
    }
    if (isNonKeyAnswer(k)) return {false, state.selected, k};
  }
}

// ---- Scroll bar ---------------------------------------------------------------------

void Screen::drawScrollBarNow() {
  const ScrollBar& b = state_.scrollBar;
  if (b.bottomRow < b.topRow) return;
  bool wasInverse = state_.inverse;
  state_.inverse = false;
  auto pair = [&](int row, GlyphCode left) {
    drawGlyph(row, b.column, left);
    // Each part is two cells wide, and its right half must be the glyph code directly after the
    // left.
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
  // Clamping needs a range of at least 0, which drawScrollBar ensures. Scrolling past either end
  // therefore stops there.
  state_.scrollBar.thumb = std::clamp(thumb, 0, state_.scrollBar.range);
  drawScrollBarNow();
}

void Screen::scrollThumbUp(int n) { setScrollThumb(state_.scrollBar.thumb - n); }
void Screen::scrollThumbDown(int n) { setScrollThumb(state_.scrollBar.thumb + n); }

// Saves the bar in a caller's area for loadScrollBar, or returns false without writing when the
// area is too small.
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

// Restores a saved bar without drawing it. The current bar is replaced only after the size, mark
// and position checks pass.
bool Screen::loadScrollBar(std::span<const uint8_t> area) {
  // The view takes a writable pointer, hence the cast; this method only reads through it.
  ScrollBarAreaView v(const_cast<uint8_t*>(area.data()), area.size());
  if (!v.holds(0, ScrollBarAreaView::kSize) || v.mark() != kScrollBarMark) return false;
  ScrollBar b{v.column(), v.topRow(), v.bottomRow(), v.range(), v.thumb()};
  // The bar needs two columns, so on a screen 80 cells wide the last valid column is 78.
  if (b.column < 0 || b.column > columns_ - 2 || b.topRow > b.bottomRow || b.bottomRow >= rows_) return false;
  b.thumb = std::min(b.thumb, b.range);
  state_.scrollBar = b;
  return true;
}

}  // namespace tv::driver
