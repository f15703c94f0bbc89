#pragma once
// The choosers and the dialogs' loop: plain functions over a Screen, each
// running its own wait for input until the user chooses or leaves it.
//
// [SECTION] index
// - Dialog loop   runDialog: the focus, button and Esc loop every dialog runs
// - Button rows   buttonsOnRow, buttonsInColumn, chooseButton, chooseButtonInColumn, chooseOnlyButton,
//                 chooseOnlyButtonInColumn
// - Box grid      chooseBox
// - List box      drawListBox, runListBox
// - Table         runTable
#include <functional>
#include <string>
#include <vector>

#include "driver/screen.h"

namespace tv::driver {

// Button row (1Eh).
struct ButtonChoice {
  int number = 1;          // the chosen (or, when ended by a key, focused) button from 1
  bool cancelled = false;  // Esc or a closed window
  KeyCode key = 0;         // Enter, a click (0), or the key that ended the row (Tab, Shift-Tab, significant keys)
};

// Box grid (22h): the check boxes of a group.
struct BoxGridLayout {
  int row = 0, column = 0;  // the group's top-left cell on the screen
  int columns = 1, count = 1;
  int widthCells = 1, heightCells = 1;
  int columnGap = 0, rowGap = 0;
  int startBox = 1;   // from 1
  uint16_t mode = 0;  // 120h: reached by a mouse press; 0: by keys
};
struct BoxGridResult {
  int box = 1;        // from 1
  KeyCode key = 0;    // the key that ended the choice, 0 for a choice made with the mouse
  int endColumn = 0;  // cell of the chosen box (its symbol's cell)
  int endRow = 0;
};

// List box (ACh to B2h): entries are fixed-size names with a 16-bit tag each
// (tag 15Eh shows a folder, other tags a document).
struct ListBoxLayout {
  CellRect area;                   // the entries; a scroll bar takes the two columns right of it
  std::span<const uint8_t> names;  // count * nameStride bytes, each NUL- or blank-padded
  size_t nameStride = 13;
  std::span<const uint8_t> tags;  // count little-endian words, or empty
  int count = 0;                  // clamped to what names holds
  bool clickChooses = false;      // a click on any entry chooses it (else only on the selected one)
};
struct ListBoxState {
  int selected = 0;  // from 0
  int top = 0;       // first entry shown
};
struct ListBoxResult {
  bool chosen = false;  // Enter or a click on the selected entry
  int index = 0;
  KeyCode key = 0;  // the key (or hot-spot code) that left the list when not chosen
};

// [SECTION] Dialog loop --------------------------------------------------------
// One loop serves every set of push buttons, a dialog's and the driver's
// button row (1Eh): the arrows move the focus, Enter or Space presses the
// focused button, a click (press and release on it) presses a button, Esc or
// a closed window cancels. In a dialog Tab and Shift-Tab move the focus round
// its buttons; a button row ends with them (and with significant keys)
// instead, for its caller to move on to its other parts. The dialog only says
// what its buttons do.
enum class DialogArrows {
  Along,    // Left/Up the previous button, Right/Down the next
  Nearest,  // the nearest button that way, wrapping in focus order when none is
};
struct DialogLoop {
  std::vector<Screen::ButtonPlace> buttons;  // in focus order
  DialogArrows arrows = DialogArrows::Along;
  bool tabEnds = false;             // a button row: Tab, Shift-Tab and significant keys end it
  bool pressElsewhereEnds = false;  // a left press off the buttons ends it with its code
  std::vector<KeyCode> leaveKeys;   // further keys that end it (a prompt's way back to its line)
  bool pressKeepsFocus = false;     // a press released off its button leaves the focus where it was
  int frameMargin = 0;              // pixels the focus frame stands outside its button
};
struct DialogEnd {
  int button = 0;          // the pressed (or, when it ended otherwise, the focused) button from 0
  bool cancelled = false;  // Esc or a closed window
  KeyCode key = 0;         // Enter, Space, 0 for a click, or the key or code that ended it
};
DialogEnd runDialog(Screen& s, const DialogLoop& dialog, int focus = 0);

// [SECTION] Button rows ------------------------------------------------------
// The `count` push buttons drawn (C2h) on `row` from `firstColumn` on, or in
// `column` from `firstRow` on, in order; buttons not drawn that way stand
// where the fallback spacing puts them.
std::vector<Screen::ButtonPlace> buttonsOnRow(const Screen& s, int count, int row, int firstColumn);
std::vector<Screen::ButtonPlace> buttonsInColumn(const Screen& s, int count, int column, int firstRow);
// 1Eh: the user chooses one of `count` push buttons drawn before (C2h) on
// `row`, the first at `firstColumn`. Left/Right move the focus, Enter or a
// click chooses (key 0), Esc cancels; Tab, Shift-Tab, a significant key or
// a left press off the buttons (its nextEvent code) ends the row with it.
ButtonChoice chooseButton(Screen& s, int count, int row, int firstColumn, int startButton = 1);
// The same for `count` push buttons drawn one below the other in
// `column`, the first on `firstRow`; Up and Down move as Left and Right.
ButtonChoice chooseButtonInColumn(Screen& s, int count, int column, int firstRow, int startButton = 1);
// Either of the two until a button is chosen or Esc ends it, Tab and
// Shift-Tab moving the focus as the arrows do (for a dialog that has
// nothing but its buttons). Returns the button from 1, 0 for Esc; `focus`
// keeps the button that had the focus.
int chooseOnlyButton(Screen& s, int count, int row, int firstColumn, int& focus);
int chooseOnlyButtonInColumn(Screen& s, int count, int column, int firstRow, int& focus);

// [SECTION] Box grid -----------------------------------------------------------
// 22h: the check boxes of a group. Arrows move (an arrow past the group's
// edge ends the choice with it), Enter or Space chooses (key Enter), a
// click on a box chooses it (key 0); Tab, Shift-Tab, Esc, significant keys
// and left presses off the boxes end the choice with that key or code.
BoxGridResult chooseBox(Screen& s, const BoxGridLayout& layout);

// [SECTION] List box -----------------------------------------------------------
// ACh draw, ADh run: a list box. Up/Down/PgUp/PgDn/Home/End move the
// selection (scrolling), Enter or a click on the selected entry chooses,
// clicks on the scroll bar's arrows scroll; Tab, Shift-Tab, Esc,
// significant keys and left presses elsewhere leave with the key or code.
void drawListBox(Screen& s, const ListBoxLayout& listBox, const ListBoxState& state);
ListBoxResult runListBox(Screen& s, const ListBoxLayout& listBox, ListBoxState& state);

// [SECTION] Table --------------------------------------------------------------
// Rows of text under a heading, too many to hold: the caller gives the rows
// on show when asked. Up/Down/PgUp/PgDn/Home/End and the scroll bar move
// the selection, Enter or a click on the selected row chooses it, a click
// on the heading ends with its column; any other key ends the run with it
// for the caller to act on (typing, Esc) and run the table again.
struct TableLayout {
  CellRect area;  // the heading on its top row, the rows below; a scroll bar right of it
  int count = 0;  // rows
  std::string heading;
  std::string empty;  // shown when there are no rows
  // The texts of rows [first, first + n).
  std::function<std::vector<std::string>(int first, int n)> rows;
};
struct TableState {
  int selected = 0;  // from 0
  int top = 0;       // first row shown
};
struct TableEnd {
  bool chosen = false;                  // Enter or a click on the selected row
  KeyCode key = 0;                      // otherwise the key that ended it
  int headingColumn = -1;               // a click on the heading: its cell column from the area's left
  int pressRow = -1, pressColumn = -1;  // a press elsewhere (key its code): its cell
};
TableEnd runTable(Screen& s, const TableLayout& table, TableState& state);

}  // namespace tv::driver
