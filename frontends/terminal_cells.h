#pragma once
// What a text terminal shows for each 8 x 8 cell of the screen: a character
// and two of the 16 colours. Cells with a glyph show its Unicode look-alike in
// the colours its pixels have; cells drawn only in pixels (field frames,
// pictures, the designer's outline) get the nearest line, block or shade
// character. Pure functions of the frame, so tests need no terminal.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/presenter.h"

namespace tv::frontends {

struct TerminalCell {
  std::string text = " ";  // one character, UTF-8
  uint8_t foreground = 7;  // palette index 0..15
  uint8_t background = 0;
  bool operator==(const TerminalCell&) const = default;
};

// The cell at (row, column). `glyphTable` holds 8 bytes per glyph (the table
// the screen draws with); the text cursor's inverted pixels are left out so
// the cell shows what lies under it.
TerminalCell terminalCell(const driver::Frame& frame, int row, int column, const uint8_t* glyphTable);

// Every cell, row after row.
std::vector<TerminalCell> terminalCells(const driver::Frame& frame, const uint8_t* glyphTable);

// The cells' characters as text, one line per row ended by "\n" (what a test
// reads back from a terminal).
std::string terminalText(const std::vector<TerminalCell>& cells, int columns);

// Where a screen of `rows` x 80 cells sits in a terminal of the given size:
// centred when larger; fits false when the terminal is too small to show it.
// A terminal one row short (80 x 24 for the 25-row screen, its usual size)
// still fits: one screen row is left out (`hiddenRow`, chosen per frame by
// rowToHide), the rows below it shown one row higher.
struct TerminalPlacement {
  bool fits = false;
  int originRow = 0;
  int originColumn = 0;
  bool oneRowShort = false;
  int hiddenRow = -1;  // the screen row not shown, -1 for none
  // The terminal row of a screen row, or -1 when it is the hidden one.
  int terminalRowOf(int screenRow) const {
    if (screenRow == hiddenRow) return -1;
    return originRow + (hiddenRow >= 0 && screenRow > hiddenRow ? screenRow - 1 : screenRow);
  }
};
TerminalPlacement placeScreen(int terminalRows, int terminalColumns, int screenRows, int screenColumns);

// The row a one-row-short terminal leaves out: a row that holds nothing
// (every cell blank in one background colour), the lowest first, as the
// bottom row is on almost every screen; without one, the bottom row, or
// the top one while the cursor is on the bottom row (the screen scrolled
// by one to keep it in view).
int rowToHide(const std::vector<TerminalCell>& cells, int rows, int columns, int cursorRow);

// The framebuffer pixel a mouse report at a terminal cell stands for (the
// centre of the screen cell); false outside the screen.
bool terminalCellToPixel(const TerminalPlacement& placement, int screenRows, int screenColumns, int terminalRow,
                         int terminalColumn, int& xPixels, int& yPixels);

// The 16 screen colours as the ANSI colour numbers terminals use (EGA order
// puts blue at 1, ANSI puts red there).
constexpr int kAnsiOfPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

}  // namespace tv::frontends
