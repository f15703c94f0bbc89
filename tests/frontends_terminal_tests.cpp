// What the terminal presenter shows for a cell, where it puts the screen,
// and what the keys it reads mean.
#include <gtest/gtest.h>

#include <vector>

#include "driver/glyphs.h"
#include "driver/keys.h"
#include "frontends/terminal.h"
#include "frontends/terminal_cells.h"

namespace tv::frontends {
namespace {

// A one-row frame whose cell 0 holds `pattern` ('#' ink of colour `ink`,
// anything else `paper`) and, optionally, a glyph in the text layer.
struct OneCell {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 8, 0);
  std::vector<uint16_t> cells = std::vector<uint16_t>(80, driver::kNoGlyph);
  uint32_t palette[16] = {};
  driver::Frame frame() { return {640, 8, 1, 80, pixels.data(), cells.data(), palette}; }
  void paint(const char* const rows[8], uint8_t ink, uint8_t paper) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels[size_t(y * 640 + x)] = rows[y][x] == '#' ? ink : paper;
  }
  void glyph(driver::GlyphCode g, uint8_t ink, uint8_t paper) {
    cells[0] = g;
    const uint8_t* bits = driver::builtinGlyphTable().data() + size_t(g) * 8;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels[size_t(y * 640 + x)] = (bits[y] >> (7 - x)) & 1 ? ink : paper;
  }
  TerminalCell read() { return terminalCell(frame(), 0, 0, driver::builtinGlyphTable().data()); }
};

struct PatternCase {
  const char* name;
  const char* rows[8];
  const char* expected;
};

TEST(TerminalCells, PixelOnlyCellsBecomeTheNearestCharacter) {
  const PatternCase cases[] = {
      {"empty", {"........", "........", "........", "........", "........", "........", "........", "........"}, " "},
      {"frame top",
       {"........", "........", "........", "........", "........", "........", "########", "........"},
       "─"},
      {"frame side",
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#...."},
       "│"},
      {"top left corner",
       {"........", "........", "........", "........", "........", "........", "...#####", "...#...."},
       "┌"},
      {"top right corner",
       {"........", "........", "........", "........", "........", "........", "####....", "...#...."},
       "┐"},
      {"bottom left corner",
       {"...#....", "...#####", "........", "........", "........", "........", "........", "........"},
       "└"},
      {"bottom right corner",
       {"...#....", "####....", "........", "........", "........", "........", "........", "........"},
       "┘"},
      // A focus frame drawn just outside a button has its corners a pixel or
      // two from the cell's edge.
      {"top left corner near the edge",
       {"........", "........", "........", "........", "........", "........", "......##", "......#."},
       "┌"},
      {"top right corner near the edge",
       {"........", "........", "........", "........", "........", "........", "##......", ".#......"},
       "┐"},
      {"bottom left corner near the edge",
       {"......#.", "......##", "........", "........", "........", "........", "........", "........"},
       "└"},
      {"bottom right corner near the edge",
       {".#......", "##......", "........", "........", "........", "........", "........", "........"},
       "┘"},
      {"short stubs inside the cell",
       {"........", "........", "........", "...##...", "...#....", "........", "........", "........"},
       "░"},
      {"full", {"########", "########", "########", "########", "########", "########", "########", "########"}, " "},
      {"upper half",
       {"########", "########", "########", "########", "........", "........", "........", "........"},
       "▀"},
      {"right half",
       {"....####", "....####", "....####", "....####", "....####", "....####", "....####", "....####"},
       "▐"},
      {"checkerboard",
       {"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#"},
       "▒"},
  };
  for (const PatternCase& c : cases) {
    OneCell cell;
    // Ink white on black: a half-and-half cell's background is then the black.
    cell.paint(c.rows, 15, 0);
    TerminalCell t = cell.read();
    EXPECT_EQ(t.text, c.expected) << c.name;
  }
  // A cell all of one colour is its background: a blank in that colour.
  OneCell solid;
  const char* const full[8] = {"########", "########", "########", "########",
                               "########", "########", "########", "########"};
  solid.paint(full, 1, 2);
  EXPECT_EQ(solid.read().text, " ");
  EXPECT_EQ(solid.read().background, 1);
}

TEST(TerminalCells, AGlyphCellShowsItsCharacterInItsOwnColours) {
  OneCell normal;
  normal.glyph('A', 0, 15);
  EXPECT_EQ(normal.read(), (TerminalCell{"A", 0, 15}));
  // An inverted label (a push button) keeps its character, colours swapped.
  OneCell inverted;
  inverted.glyph('A', 15, 0);
  EXPECT_EQ(inverted.read(), (TerminalCell{"A", 15, 0}));
  // The cursor's inverted underline is the terminal's own cursor, not part of the cell.
  OneCell cursor;
  cursor.glyph('A', 0, 15);
  for (int y = 6; y < 8; ++y)
    for (int x = 0; x < 8; ++x) cursor.pixels[size_t(y * 640 + x)] ^= 15;
  driver::Frame f = cursor.frame();
  f.cursorRow = 0;
  f.cursorColumn = 0;
  f.cursorFirstPixelRow = 6;
  EXPECT_EQ(terminalCell(f, 0, 0, driver::builtinGlyphTable().data()), (TerminalCell{"A", 0, 15}));
  // A glyph cleared over since (every pixel one colour) no longer shows.
  OneCell cleared;
  cleared.cells[0] = 'A';
  EXPECT_EQ(cleared.read().text, " ");
}

TEST(TerminalCells, TheScreenIsCentredAndMousePositionsMapToCellCentres) {
  EXPECT_FALSE(placeScreen(23, 80, 25, 80).fits);
  EXPECT_FALSE(placeScreen(24, 79, 25, 80).fits);
  EXPECT_FALSE(placeScreen(25, 79, 25, 80).fits);
  TerminalPlacement exact = placeScreen(25, 80, 25, 80);
  EXPECT_TRUE(exact.fits);
  EXPECT_EQ(exact.originRow, 0);
  TerminalPlacement large = placeScreen(31, 101, 25, 80);
  EXPECT_EQ(large.originRow, 3);
  EXPECT_EQ(large.originColumn, 10);
  int x = 0, y = 0;
  ASSERT_TRUE(terminalCellToPixel(large, 25, 80, 3 + 21, 10 + 16, x, y));
  EXPECT_EQ(x, 132);
  EXPECT_EQ(y, 172);
  EXPECT_FALSE(terminalCellToPixel(large, 25, 80, 2, 10, x, y));
  EXPECT_FALSE(terminalCellToPixel(large, 25, 80, 3, 90, x, y));
}

// One row short, the terminal leaves out a row that holds nothing, the
// lowest first; without one, the bottom row, or the top while the cursor
// is at the bottom. Rows below the hidden one move up, clicks too.
TEST(TerminalCells, OneRowShortLeavesOutARowThatHoldsNothing) {
  TerminalPlacement short24 = placeScreen(24, 80, 25, 80);
  ASSERT_TRUE(short24.fits);
  EXPECT_TRUE(short24.oneRowShort);
  EXPECT_EQ(short24.originRow, 0);
  EXPECT_FALSE(placeScreen(25, 80, 25, 80).oneRowShort);

  const int rows = 4, columns = 3;
  auto screen = [&](std::initializer_list<int> fullRows, int blankInOtherColourRow = -1) {
    std::vector<TerminalCell> cells(size_t(rows * columns));
    for (int r : fullRows)
      for (int c = 0; c < columns; ++c) cells[size_t(r * columns + c)].text = "x";
    if (blankInOtherColourRow >= 0) cells[size_t(blankInOtherColourRow * columns + 1)].background = 4;
    return cells;
  };
  struct Case {
    const char* what;
    std::vector<TerminalCell> cells;
    int cursorRow, hidden;
  } cases[] = {
      {"the bottom row is empty", screen({0, 1, 2}), -1, 3},
      {"the lowest empty row", screen({0, 2, 3}), -1, 1},
      {"a row of two colours holds something", screen({0, 2, 3}, 1), -1, 3},
      {"the cursor's row is kept", screen({0, 2}), 3, 1},
      {"full: the bottom row goes", screen({0, 1, 2, 3}), 1, 3},
      {"full with the cursor at the bottom: the top goes", screen({0, 1, 2, 3}), 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rowToHide(c.cells, rows, columns, c.cursorRow), c.hidden) << c.what;

  short24.hiddenRow = 1;
  EXPECT_EQ(short24.terminalRowOf(0), 0);
  EXPECT_EQ(short24.terminalRowOf(1), -1);
  EXPECT_EQ(short24.terminalRowOf(24), 23);
  int x = 0, y = 0;
  ASSERT_TRUE(terminalCellToPixel(short24, 25, 80, 20, 16, x, y));
  EXPECT_EQ(y, 21 * 8 + 4);
  ASSERT_TRUE(terminalCellToPixel(short24, 25, 80, 0, 16, x, y));
  EXPECT_EQ(y, 4);
}

TEST(TerminalKeys, CharactersMapToTheProgramsKeys) {
  struct Case {
    char32_t ch;
    bool alt;
    std::optional<driver::KeyCode> expected;
  };
  const Case cases[] = {
      {'a', false, driver::keyForCharacter('a')},
      {'\r', false, driver::kKeyEnter},
      {'\t', false, driver::kKeyTab},
      {127, false, driver::kKeyBackspace},
      {27, false, driver::kKeyEsc},
      {14, false, driver::ctrlLetter('n')},  // Ctrl-N
      {3, false, driver::ctrlLetter('c')},   // Ctrl-C reaches the program, not a signal
      {'f', true, driver::altLetter('f')},
      {'F', true, driver::altLetter('f')},
      {U'é', false, driver::keyForCharacter(0x82)},  // in the code page
      {U'€', false, std::nullopt},                   // not in it
      {'1', true, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalCharacterKey(c.ch, c.alt), c.expected) << uint32_t(c.ch);
}

TEST(TerminalTitle, NoControlCharacterOfANameReachesTheTerminal) {
  EXPECT_EQ(terminalTitleText("Tallyvane - NOTES.TYF - card 2 of 9"), "Tallyvane - NOTES.TYF - card 2 of 9");
  // ESC, BEL, a C1 string terminator and DEL are dropped; other text stays.
  EXPECT_EQ(terminalTitleText("a\x1b]0;evil\x07"
                              "b\xC2\x9C\x7F"
                              "c Zo\xC3\xAB"),
            "a]0;evilbc Zo\xC3\xAB");
  EXPECT_TRUE(terminalHasTitle("xterm-256color"));
  EXPECT_TRUE(terminalHasTitle("tmux-256color"));
  EXPECT_FALSE(terminalHasTitle("linux"));
  EXPECT_FALSE(terminalHasTitle(nullptr));
}

}  // namespace
}  // namespace tv::frontends
