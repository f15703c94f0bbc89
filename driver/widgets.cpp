// Button rows, box grids and list boxes over a Screen.
#include "driver/widgets.h"

#include <algorithm>
#include <vector>

#include "driver/private/screen_internal.h"
#include "platform/bytes.h"

namespace tv::driver {
namespace {

using ButtonPlace = Screen::ButtonPlace;

// Cells from one button's left edge to the next in a guessed row: with the first at column 10 they
// stand at 10, 27 and 44. A guessed column uses two rows a button instead.
constexpr int kFallbackButtonSpacing = 17;
constexpr int kFallbackButtonWidth = 12;

// Tested in chooseBox and runListBox before isSignificantKey(), so these four codes end the choice
// whatever the Screen counts as significant.
bool endsChooser(KeyCode k) { return k == kKeyTab || k == kKeyShiftTab || k == kKeyEsc || k == kKeyQuit; }

// The list box with its count cut to the entries its names hold.
ListBoxLayout clampedToNames(ListBoxLayout listBox) {
  // A stride of 0 gives no entries and avoids the division by zero. With 40 bytes of names at
  // stride 13, three whole entries fit, so a count of 5 becomes 3; drawListEntry indexes the names
  // relying on this.
  listBox.count = listBox.nameStride ? std::clamp(listBox.count, 0, int(listBox.names.size() / listBox.nameStride)) : 0;
  return listBox;
}

// The `count` buttons registered on a row (or in a column) from `first` on.
std::vector<ButtonPlace> buttonsInLine(const Screen& s, int count, bool row, int line, int first) {
  std::vector<ButtonPlace> buttons;
  if (count < 1) return buttons;
  // The coordinate that varies along the line; the other one has to equal `line` for a button to
  // belong to it.
  auto along = [row](const ButtonPlace& b) { return row ? b.column : b.row; };
  for (const ButtonPlace& b : s.buttonPlaces())
    if ((row ? b.row : b.column) == line && along(b) >= first) buttons.push_back(b);
  // The result doubles as the focus order, so it has to follow the position on screen, whatever
  // order buttonPlaces() has. Sorting before the cut below also means the buttons nearest to
  // `first` are the ones kept.
  std::sort(buttons.begin(), buttons.end(),
            [&](const ButtonPlace& a, const ButtonPlace& b) { return along(a) < along(b); });
  if (buttons.size() > size_t(count)) buttons.resize(size_t(count));
  // Buttons drawn by other means stand where the fallback spacing puts them.
  while (buttons.size() < size_t(count)) {
    // The place is counted from `first`, not from the last button found: with `first` 10 and two
    // buttons found, the third goes to column 44 wherever those two stand.
    const int n = int(buttons.size());
    buttons.push_back(row ? ButtonPlace{line, first + n * kFallbackButtonSpacing, kFallbackButtonWidth}
                          : ButtonPlace{first + n * 2, line, kFallbackButtonWidth});
  }
  return buttons;
}

// The nearest button in a direction (rows for Up/Down, columns for
// Left/Right), wrapping in focus order when none lies that way.
int neighbour(const std::vector<ButtonPlace>& buttons, int from, int dRow, int dColumn) {
  // `from` has to be a valid index, so the list cannot be empty; runDialog makes sure of both
  // before it gets here.
  const ButtonPlace& f = buttons[size_t(from)];
  int best = -1, bestScore = 1 << 30;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (int(i) == from) continue;
    const ButtonPlace& b = buttons[i];
    const int rows = b.row - f.row, columns = b.column - f.column;
    // The product is positive only for a button lying strictly that way. For Up (dRow -1) from row
    // 10, row 8 gives -2 * -1 = 2 and stays, while row 10 itself gives 0 and is passed over.
    if ((dRow && rows * dRow <= 0) || (dColumn && columns * dColumn <= 0)) continue;
    // For Up and Down a row weighs as much as 100 columns: a button two rows off and 30 columns
    // aside scores 230 and beats one straight below at four rows, 400. For Left and Right a row
    // off costs as much as ten columns: 15 columns away on the same row scores 1500, three columns
    // away one row off 1300, so the latter wins.
    const int score = dRow ? std::abs(rows) * 100 + std::abs(columns) : std::abs(columns) * 100 + std::abs(rows) * 1000;
    // The strict comparison leaves a tie to the button that comes first in focus order.
    if (score < bestScore) best = int(i), bestScore = score;
  }
  if (best >= 0) return best;
  const int n = int(buttons.size());
  // Adding n - 1 instead of taking 1 away keeps the remainder from going negative at button 0. A
  // lone button wraps to itself.
  return (dRow + dColumn) > 0 ? (from + 1) % n : (from + n - 1) % n;
}

// The dialog loop counts buttons from 0 and the button rows from 1. A row without buttons comes
// out as button 1, cancelled with Esc.
ButtonChoice asButtonChoice(const DialogEnd& end) { return {end.button + 1, end.cancelled, end.key}; }

// Boxes are numbered from 1, left to right and then down: with three columns, box 5 is the second
// box of the second row. The rectangle includes its last row and column, and a width or height
// below 1 still gives one cell.
CellRect boxRect(const BoxGridLayout& s, int box) {
  int i = box - 1;
  int cols = std::max(1, s.columns);
  int column = s.column + (i % cols) * (s.widthCells + s.columnGap);
  int row = s.row + (i / cols) * (s.heightCells + s.rowGap);
  return {row, column, row + std::max(1, s.heightCells) - 1, column + std::max(1, s.widthCells) - 1};
}

// An index of -1 only clears the line, which wipes what an earlier scroll position left there. The
// inverse setting is put back at the end, so drawing a selected entry does not leak into later
// drawing.
void drawListEntry(Screen& s, const ListBoxLayout& listBox, int index, int row, bool selected) {
  CellRect line{row, listBox.area.left, row, listBox.area.right};
  bool wasInverse = s.inverse();
  s.setInverse(selected);
  s.clearCells(line);
  if (index >= 0) {
    uint16_t tag = 0;
    // The tags may be missing or shorter than the names: entry 2 needs six bytes of them. An entry
    // without one keeps tag 0 and is shown as a document.
    if (listBox.tags.size() >= size_t(index + 1) * 2) tag = loadLE<uint16_t>(listBox.tags.data() + size_t(index) * 2);
    s.drawGlyph(row, listBox.area.left, tag == kFolderTag ? kGlyphFolder : kGlyphDocument);
    const uint8_t* name = listBox.names.data() + size_t(index) * listBox.nameStride;
    // The name ends at its first NUL or, when it fills its field, at the stride; then the blanks
    // that pad it are dropped.
    size_t n = 0;
    while (n < listBox.nameStride && name[n] != 0) ++n;
    while (n > 0 && name[n - 1] == ' ') --n;
    s.drawClippedLine(row, listBox.area.left + 2, listBox.area.right,
                      std::string_view(reinterpret_cast<const char*>(name), n));
  }
  s.setInverse(wasInverse);
}

}  // namespace

// [SECTION] Dialog loop --------------------------------------------------------

DialogEnd runDialog(Screen& s, const DialogLoop& dialog, int start) {
  const std::vector<ButtonPlace>& buttons = dialog.buttons;
  const int count = int(buttons.size());
  // A dialog without buttons answers as if Esc had been pressed, since waiting on it could never
  // press anything and the focus arithmetic below divides by `count`.
  if (count < 1) return {0, true, kKeyEsc};
  // The button rows pass their start less one, so a start of 0 arrives here as -1 and becomes the
  // first button.
  int focus = std::clamp(start, 0, count - 1);
  // The focus frame is inverted: drawing it a second time takes it away.
  auto toggleFrame = [&](int i) {
    const ButtonPlace& b = buttons[size_t(i)];
    const int m = dialog.frameMargin;
    // Cells are 8 pixels square. A 12-cell button at column 10 with a margin of 2 gets a frame
    // from x 78, 100 pixels wide: 2 more on either side of its 96.
    s.drawFocusFrame(b.column * 8 - m, b.row * 8 - m, b.widthCells * 8 + 2 * m, 8 + 2 * m);
  };
  auto buttonAt = [&](int x, int y) {
    // Works in whole cells with the right end left out: a button at column 10, 12 cells wide,
    // takes pixels 80 to 175. Where buttons overlap, the first in focus order gets the press.
    for (size_t i = 0; i < buttons.size(); ++i)
      if (y / 8 == buttons[i].row && x / 8 >= buttons[i].column && x / 8 < buttons[i].column + buttons[i].widthCells)
        return int(i);
    return -1;
  };
  auto move = [&](int dRow, int dColumn) {
    if (dialog.arrows == DialogArrows::Nearest) return neighbour(buttons, focus, dRow, dColumn);
    return (dRow + dColumn) > 0 ? (focus + 1) % count : (focus + count - 1) % count;
  };
  for (;;) {
    // The frame stands only while the loop waits. It has to be taken away before `focus` changes,
    // or the second drawing would land on another button and leave two frames behind; it also
    // means that callers get the screen back without it.
    toggleFrame(focus);
    EventResult e = s.nextEvent();
    toggleFrame(focus);
    KeyCode k = e.code;
    if (k == kKeyQuit || k == kKeyEsc) return {focus, true, k};
    // Leave keys come before Enter, Space, the arrows and Tab, so a dialog can claim any of those
    // for itself. Esc and a closed window are tested earlier and cannot be claimed.
    if (std::find(dialog.leaveKeys.begin(), dialog.leaveKeys.end(), k) != dialog.leaveKeys.end())
      return {focus, false, k};
    if (k == kKeyEnter || k == kKeySpace) return {focus, false, k};
    if (k == kKeyUp || k == kKeyDown || k == kKeyLeft || k == kKeyRight) {
      focus = move(k == kKeyUp ? -1 : k == kKeyDown ? 1 : 0, k == kKeyLeft ? -1 : k == kKeyRight ? 1 : 0);
      continue;
    }
    if (k == kKeyTab || k == kKeyShiftTab) {
      if (dialog.tabEnds) return {focus, false, k};
      focus = k == kKeyTab ? (focus + 1) % count : (focus + count - 1) % count;
      continue;
    }
    // What is left of the keys is dropped, except that a button row hands significant ones to its
    // caller. Below this point the event is not a key, so its pixel position is used.
    if (e.isKey()) {
      if (dialog.tabEnds && s.isSignificantKey(k)) return {focus, false, k};
      continue;
    }
    if (k == kMouseRightPress) continue;
    int pressed = buttonAt(e.xPixels, e.yPixels);
    if (pressed >= 0) {
      // Done before the button is tracked, so a press let go elsewhere still leaves the focus on
      // the button it began on, unless the dialog asks otherwise.
      if (!dialog.pressKeepsFocus) focus = pressed;
      s.trackButton();
      if (s.quitting()) return {focus, true, kKeyQuit};
      // The press counts only if the pointer is still on the same button after tracking. Returning
      // `pressed` rather than `focus` keeps the answer right when pressKeepsFocus is set.
      if (buttonAt(s.pointerX(), s.pointerY()) == pressed) return {pressed, false, 0};
      continue;
    }
    if (dialog.pressElsewhereEnds && isNonKeyAnswer(k)) return {focus, false, k};
  }
}

// [SECTION] Button rows ------------------------------------------------------

std::vector<ButtonPlace> buttonsOnRow(const Screen& s, int count, int row, int firstColumn) {
  return buttonsInLine(s, count, true, row, firstColumn);
}

std::vector<ButtonPlace> buttonsInColumn(const Screen& s, int count, int column, int firstRow) {
  return buttonsInLine(s, count, false, column, firstRow);
}

namespace {

// A button row ends with Tab, Shift-Tab, significant keys and presses off
// its buttons, for its caller to move on.
ButtonChoice chooseInRow(Screen& s, std::vector<ButtonPlace> buttons, int startButton) {
  DialogLoop row;
  row.buttons = std::move(buttons);
  row.tabEnds = row.pressElsewhereEnds = true;
  return asButtonChoice(runDialog(s, row, startButton - 1));
}

// A dialog of nothing but buttons: the loop alone.
int chooseOnlyAmong(Screen& s, std::vector<ButtonPlace> buttons, int& focus) {
  // Returns before `focus` is touched; the dialog loop's answer for an empty list would otherwise
  // set it to 1.
  if (buttons.empty()) return 0;
  DialogLoop dialog;
  dialog.buttons = std::move(buttons);
  const DialogEnd end = runDialog(s, dialog, focus - 1);
  // Stored on cancelling too, so a caller that shows the dialog again can start where the user
  // left off.
  focus = end.button + 1;
  return end.cancelled ? 0 : end.button + 1;
}

}  // namespace

ButtonChoice chooseButton(Screen& s, int count, int row, int firstColumn, int startButton) {
  return chooseInRow(s, buttonsOnRow(s, count, row, firstColumn), startButton);
}

ButtonChoice chooseButtonInColumn(Screen& s, int count, int column, int firstRow, int startButton) {
  return chooseInRow(s, buttonsInColumn(s, count, column, firstRow), startButton);
}

int chooseOnlyButton(Screen& s, int count, int row, int firstColumn, int& focus) {
  return chooseOnlyAmong(s, buttonsOnRow(s, count, row, firstColumn), focus);
}

int chooseOnlyButtonInColumn(Screen& s, int count, int column, int firstRow, int& focus) {
  return chooseOnlyAmong(s, buttonsInColumn(s, count, column, firstRow), focus);
}

// [SECTION] Box grid -----------------------------------------------------------

BoxGridResult chooseBox(Screen& screen, const BoxGridLayout& layout) {
  // A copy, so that the column and box counts can be raised to at least 1; the remainders,
  // divisions and clamps below depend on that.
  BoxGridLayout s = layout;
  s.columns = std::max(1, s.columns);
  s.count = std::max(1, s.count);
  // The end cell is one to the right of the box's left edge, the same cell the focus frame starts
  // at.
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
  // When the grid is reached by a mouse press that is still held, that press is finished here as a
  // click, with no second one needed. If it started off the boxes or is released elsewhere, the
  // normal loop takes over.
  if ((s.mode & 0x100) && (screen.buttonState() & 1)) {
    int pressed = boxAt(screen.pointerX(), screen.pointerY());
    if (pressed) {
      screen.trackButton();
      if (screen.quitting()) return result(pressed, kKeyQuit);
      if (boxAt(screen.pointerX(), screen.pointerY()) == pressed) return result(pressed, 0);
    }
  }
  int box = std::clamp(s.startBox, 1, s.count);
  for (;;) {
    CellRect r = boxRect(s, box);
    // The frame goes round the symbol and not the whole box: 16 pixels for a box of 20 cells, 8
    // for a box of one.
    int symbolCells = std::min(2, r.widthCells());
    auto frame = [&] { screen.drawFocusFrame((r.left + 1) * 8, r.top * 8, symbolCells * 8, 8); };
    frame();
    EventResult e = screen.nextEvent();
    frame();
    KeyCode k = e.code;
    int column = (box - 1) % s.columns, rowIndex = (box - 1) / s.columns;
    // Space is reported as Enter, so callers have one key to test for.
    if (k == kKeyEnter || k == kKeySpace) return result(box, kKeyEnter);
    if (k == kKeyLeft) {
      if (column == 0) return result(box, k);
      --box;
      continue;
    }
    if (k == kKeyRight) {
      // The second test covers a short last row: with five boxes in three columns, Right on box 5
      // leaves the grid though its column is not the last.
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
      // With five boxes in three columns, Down goes from box 2 to box 5, but from box 3 it would
      // reach 6 and so ends the choice.
      if (box + s.columns > s.count) return result(box, k);
      box += s.columns;
      continue;
    }
    if (endsChooser(k)) return result(box, k);
    if (e.isKey()) {
      if (screen.isSignificantKey(k)) return result(box, k);
      continue;
    }
    if (k == kMouseRightPress) continue;
    int pressed = boxAt(e.xPixels, e.yPixels);
    if (pressed) {
      // Unlike in runDialog, the press does not move the focus: when it is released elsewhere, or
      // the window closes meanwhile, `box` is still the one that had it.
      screen.trackButton();
      if (screen.quitting()) return result(box, kKeyQuit);
      if (boxAt(screen.pointerX(), screen.pointerY()) == pressed) return result(pressed, 0);
      continue;
    }
    if (isNonKeyAnswer(k)) return result(box, k);
  }
}

// [SECTION] List box -----------------------------------------------------------

void drawListBox(Screen& s, const ListBoxLayout& given, const ListBoxState& state) {
  if (given.nameStride == 0) return;
  const ListBoxLayout listBox = clampedToNames(given);
  int visible = listBox.area.heightCells();
  // Goes over every row of the area, not just the entries, so rows below a short list are blanked
  // as well.
  for (int i = 0; i < visible; ++i) {
    int index = state.top + i;
    drawListEntry(s, listBox, index < listBox.count ? index : -1, listBox.area.top + i,
                  index == state.selected && index < listBox.count);
  }
  // The bar's range is the highest value `top` can take: 20 entries in 8 rows give 12. A list that
  // fits gives 0.
  s.drawScrollBar(listBox.area.right + 1, listBox.area.top, listBox.area.bottom, std::max(0, listBox.count - visible));
  s.setScrollThumb(state.top);
}

ListBoxResult runListBox(Screen& s, const ListBoxLayout& given, ListBoxState& state) {
  const ListBoxLayout listBox = clampedToNames(given);
  int visible = std::max(1, listBox.area.heightCells());
  // The keys below change the selection without checking it, and this brings it back in range. The
  // order matters: the selection is clamped first, then `top` moves just far enough to show it.
  // With ten entries in four rows, End gives selection 9 and top 9 - 4 + 1 = 6.
  auto settle = [&] {
    state.selected = listBox.count ? std::clamp(state.selected, 0, listBox.count - 1) : 0;
    if (state.selected < state.top) state.top = state.selected;
    if (state.selected >= state.top + visible) state.top = state.selected - visible + 1;
    state.top = std::clamp(state.top, 0, std::max(0, listBox.count - visible));
  };
  for (;;) {
    settle();
    drawListBox(s, listBox, state);
    EventResult e = s.nextEvent();
    KeyCode k = e.code;
    switch (k) {
      case kKeyUp: --state.selected; continue;
      case kKeyDown: ++state.selected; continue;
      case kKeyPgUp: state.selected -= visible; continue;
      case kKeyPgDn: state.selected += visible; continue;
      case kKeyHome: state.selected = 0; continue;
      // On an empty list this is -1, which settle() turns into 0 before anything is drawn.
      case kKeyEnd: state.selected = listBox.count - 1; continue;
      case kKeyEnter:
        if (listBox.count) return {true, state.selected, k};
        continue;
      default: break;
    }
    if (endsChooser(k)) return {false, state.selected, k};
    if (e.isKey()) {
      if (s.isSignificantKey(k)) return {false, state.selected, k};
      continue;
    }
    if (k == kMouseRightPress) continue;
    int row = e.yPixels / 8, column = e.xPixels / 8;
    if (listBox.area.contains(row, column)) {
      // Taken before the button is tracked, from the row that was pressed: with top 6 and the area
      // starting on row 5, a press on row 7 means entry 8.
      int index = state.top + row - listBox.area.top;
      s.trackButton();
      if (s.quitting()) return {false, state.selected, kKeyQuit};
      // Only the row is compared, so a pointer that slid sideways still counts. Blank rows below
      // the last entry do nothing.
      if (index < listBox.count && s.pointerY() / 8 == row) {
        if (index == state.selected || listBox.clickChooses) {
          state.selected = index;
          return {true, index, 0};
        }
        state.selected = index;
      }
      continue;
    }
    if (row >= listBox.area.top && row <= listBox.area.bottom &&
        (column == listBox.area.right + 1 || column == listBox.area.right + 2)) {
      // The bar's end rows act as its arrows; between them a press above the thumb pages up and
      // any other pages down. It is the selection that moves, since settle() would pull a changed
      // `top` back to it.
      if (row == listBox.area.top) --state.selected;
      else if (row == listBox.area.bottom) ++state.selected;
      else if (row < thumbRow(s.currentScrollBar())) state.selected -= visible;
      else state.selected += visible;
      s.trackButton();
      continue;
    }
    if (isNonKeyAnswer(k)) return {false, state.selected, k};
  }
}

// [SECTION] Table --------------------------------------------------------------

TableEnd runTable(Screen& s, const TableLayout& table, TableState& state) {
  const CellRect& a = table.area;
  // The heading takes one row of the area; at least one row is assumed below it so that paging
  // always moves.
  const int visible = std::max(1, a.heightCells() - 1);
  const int count = std::max(0, table.count);
  std::vector<std::string> shown;
  // No real position is -1, so the first draw always fetches its rows.
  int shownTop = -1, shownCount = -1;
  auto settle = [&] {
    state.selected = count ? std::clamp(state.selected, 0, count - 1) : 0;
    if (state.selected < state.top) state.top = state.selected;
    if (state.selected >= state.top + visible) state.top = state.selected - visible + 1;
    state.top = std::clamp(state.top, 0, std::max(0, count - visible));
  };
  auto draw = [&] {
    // Rows are asked for only when the part on show moved.
    if (state.top != shownTop || count != shownCount) {
      // Moving the selection within the page reuses the texts already fetched. The caller is never
      // asked for more rows than remain: three rows in a table ten high ask for three.
      shown = table.rows ? table.rows(state.top, std::min(visible, count - state.top)) : std::vector<std::string>{};
      shownTop = state.top, shownCount = count;
    }
    const bool wasInverse = s.inverse();
    s.setInverse(false);
    s.clearCells({a.top, a.left, a.top, a.right});
    s.drawClippedLine(a.top, a.left, a.right, table.heading);
    for (int i = 0; i < visible; ++i) {
      const int row = a.top + 1 + i, index = state.top + i;
      // Without the test against `count`, an empty table would show its first line as selected,
      // because the selection rests at 0.
      s.setInverse(index == state.selected && index < count);
      s.clearCells({row, a.left, row, a.right});
      if (size_t(i) < shown.size()) s.drawClippedLine(row, a.left, a.right, shown[size_t(i)]);
      else if (count == 0 && i == 0) s.drawClippedLine(row, a.left, a.right, table.empty);
    }
    s.setInverse(wasInverse);
    s.drawScrollBar(a.right + 1, a.top + 1, a.bottom, std::max(0, count - visible));
    s.setScrollThumb(state.top);
  };
  // The wheel scrolls the table by three rows, the selection with it.
  struct WheelAnswers {
    // Tied to the scope so that each return below switches wheel events off again. It sets them
    // off rather than restoring an earlier setting.
    Screen& s;
    explicit WheelAnswers(Screen& screen) : s(screen) { s.setWheelAnswers(true); }
    ~WheelAnswers() { s.setWheelAnswers(false); }
  } wheel(s);
  constexpr int kWheelRows = 3;
  for (;;) {
    settle();
    draw();
    const EventResult e = s.nextEvent();
    const KeyCode k = e.code;
    switch (k) {
      // Moving both by the same amount keeps the selection on its screen row while the text
      // scrolls under it. At the ends settle() clamps: top 1 and selection 4 become top 0 and
      // selection 1.
      case kMouseWheelUp: state.selected -= kWheelRows, state.top -= kWheelRows; continue;
      case kMouseWheelDown: state.selected += kWheelRows, state.top += kWheelRows; continue;
      case kKeyUp: --state.selected; continue;
      case kKeyDown: ++state.selected; continue;
      case kKeyPgUp: state.selected -= visible, state.top -= visible; continue;
      case kKeyPgDn: state.selected += visible, state.top += visible; continue;
      case kKeyHome: state.selected = 0; continue;
      case kKeyEnd: state.selected = count - 1; continue;
      case kKeyEnter:
        if (count) return {true, k, -1};
        continue;
      default: break;
    }
    // Nothing is filtered here, unlike in the list box: the caller gets each remaining key. The
    // position lives in `state`, so running the table again goes on from the same row.
    if (e.isKey() || k == kKeyQuit) return {false, k, -1};
    if (k == kMouseRightPress) continue;
    const int row = e.yPixels / 8, column = e.xPixels / 8;
    if (row == a.top && column >= a.left && column <= a.right) {
      s.trackButton();
      // The column counts from the area's left edge, 0 being its first cell, so the caller can
      // match it against its heading text.
      return {false, 0, column - a.left};
    }
    if (row > a.top && row <= a.bottom && column >= a.left && column <= a.right) {
      // The extra 1 is the heading's row: with the area starting on row 3 and top 20, a press on
      // row 4 means row 20 of the table.
      const int index = state.top + row - a.top - 1;
      s.trackButton();
      if (s.quitting()) return {false, kKeyQuit, -1};
      if (index < count && s.pointerY() / 8 == row) {
        // The result carries no index; the caller reads the chosen row from state.selected.
        if (index == state.selected) return {true, 0, -1};
        state.selected = index;
      }
      continue;
    }
    if (row > a.top && row <= a.bottom && (column == a.right + 1 || column == a.right + 2)) {
      if (row == a.top + 1) --state.selected;
      else if (row == a.bottom) ++state.selected;
      else if (row < thumbRow(s.currentScrollBar())) state.selected -= visible, state.top -= visible;
      else state.selected += visible, state.top += visible;
      s.trackButton();
      continue;
    }
    // Whatever is left goes to the caller with its cell, so it can serve its own parts around the
    // table.
    return {false, k, -1, row, column};
  }
}

}  // namespace tv::driver
