#include "frontends/terminal_cells.h"

#include <algorithm>
#include <array>

#include "driver/glyphs.h"

namespace tv::frontends {
namespace {

using Pixels = std::array<uint8_t, 64>;  // the cell's 8 x 8 palette indexes, row after row

Pixels cellPixels(const driver::Frame& f, int row, int column) {
  Pixels p{};
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = f.pixels + size_t(row * 8 + y) * size_t(f.widthPixels) + size_t(column) * 8;
    for (int x = 0; x < 8; ++x) p[size_t(y * 8 + x)] = line[x] & 15;
  }
  // The cursor is shown by the terminal itself: take its inversion back out.
  if (row == f.cursorRow && column == f.cursorColumn)
    for (int y = std::clamp(f.cursorFirstPixelRow, 0, 8); y < 8; ++y)
      for (int x = 0; x < 8; ++x) p[size_t(y * 8 + x)] ^= 15;
  return p;
}

// The most common colour among the pixels whose mask bit equals `want`;
// `fallback` when there are none.
uint8_t commonColour(const Pixels& p, uint64_t mask, bool want, uint8_t fallback) {
  std::array<int, 16> count{};
  for (int i = 0; i < 64; ++i)
    if (bool((mask >> i) & 1) == want) ++count[p[size_t(i)]];
  auto best = std::max_element(count.begin(), count.end());
  return *best == 0 ? fallback : uint8_t(best - count.begin());
}

uint8_t contrasting(uint8_t colour) { return colour >= 7 && colour != 8 ? 0 : 15; }

const char* boxCharacter(bool up, bool down, bool left, bool right) {
  // Indexed by up*8 + down*4 + left*2 + right.
  static const char* const kBox[16] = {" ", "─", "─", "─", "│", "┌", "┐", "┬", "│", "└", "┘", "┴", "│", "├", "┤", "┼"};
  return kBox[(up ? 8 : 0) + (down ? 4 : 0) + (left ? 2 : 0) + (right ? 1 : 0)];
}

// A cell drawn in pixels only: the nearest line, half block or shade.
TerminalCell pixelCell(const Pixels& p) {
  TerminalCell c;
  c.background = commonColour(p, 0, false, 0);
  uint64_t ink = 0;
  for (int i = 0; i < 64; ++i)
    if (p[size_t(i)] != c.background) ink |= uint64_t(1) << i;
  c.foreground = commonColour(p, ink, true, contrasting(c.background));
  if (!ink) return c;
  auto at = [&](int x, int y) { return bool((ink >> (y * 8 + x)) & 1); };
  int total = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) total += at(x, y);

  // Frames of fields and windows are one-pixel lines: a row or column with
  // most of its pixels set, and little else in the cell.
  std::vector<int> lineRows, lineColumns;
  // A line is a run of at least `least` pixels, unbroken; with `toEdge` it
  // must also reach the cell's edge, where it goes on in the next cell.
  auto hasRun = [&](int i, bool across, int least, bool toEdge) {
    int run = 0;
    for (int j = 0; j < 8; ++j) {
      run = (across ? at(j, i) : at(i, j)) ? run + 1 : 0;
      if (run >= least && (!toEdge || j == 7 || j + 1 == run)) return true;
    }
    return false;
  };
  auto findLines = [&](int least, bool toEdge) {
    lineRows.clear();
    lineColumns.clear();
    for (int i = 0; i < 8; ++i) {
      if (hasRun(i, true, least, toEdge)) lineRows.push_back(i);
      if (hasRun(i, false, least, toEdge)) lineColumns.push_back(i);
    }
  };
  auto onLineRow = [&](int y) { return std::count(lineRows.begin(), lineRows.end(), y) > 0; };
  auto onLineColumn = [&](int x) { return std::count(lineColumns.begin(), lineColumns.end(), x) > 0; };
  auto inkOnLines = [&] {
    int n = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (at(x, y) && (onLineRow(y) || onLineColumn(x))) ++n;
    return n;
  };
  findLines(4, false);
  bool lines = (!lineRows.empty() || !lineColumns.empty()) && total - inkOnLines() <= 4 && lineRows.size() <= 2 &&
               lineColumns.size() <= 2;
  if (!lines) {
    // A frame's corner a pixel or two from the cell's edge (a focus frame
    // drawn just outside a button) leaves only short stubs: a corner when
    // they are all the ink, one across and one down, both going on beyond
    // the cell.
    findLines(2, true);
    lines = lineRows.size() == 1 && lineColumns.size() == 1 && inkOnLines() == total;
  }
  if (lines) {
    // A short stub off a line (the corner of a frame) decides which box
    // character it is; a line with none is a plain line.
    int hy = -1, vx = -1;
    if (!lineRows.empty()) hy = lineRows[0];
    if (!lineColumns.empty()) vx = lineColumns[0];
    for (int y = 0; y < 8 && hy < 0; ++y)
      for (int x = 0; x < 8; ++x)
        if (at(x, y) && !onLineColumn(x)) hy = y;
    for (int x = 0; x < 8 && vx < 0; ++x)
      for (int y = 0; y < 8; ++y)
        if (at(x, y) && !onLineRow(y)) vx = x;
    if (vx < 0) {
      c.text = "─";
    } else if (hy < 0) {
      c.text = "│";
    } else {
      bool up = false, down = false, left = false, right = false;
      // Another field's frame in the same cell is not part of this corner.
      for (int y = 0; y < 8; ++y)
        if (y != hy && !onLineRow(y) && at(vx, y)) (y < hy ? up : down) = true;
      for (int x = 0; x < 8; ++x)
        if (x != vx && !onLineColumn(x) && at(x, hy)) (x < vx ? left : right) = true;
      c.text = boxCharacter(up, down, left, right);
    }
    return c;
  }

  auto part = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y);
    return n / 32.0;
  };
  double top = part(0, 0, 8, 4), bottom = part(0, 4, 8, 8), left = part(0, 0, 4, 8), right = part(4, 0, 8, 8);
  double density = total / 64.0;
  if (top > 0.75 && bottom < 0.25) c.text = "▀";
  else if (bottom > 0.75 && top < 0.25) c.text = "▄";
  else if (left > 0.75 && right < 0.25) c.text = "▌";
  else if (right > 0.75 && left < 0.25) c.text = "▐";
  else if (density > 0.8) c.text = "█";
  else if (density > 0.55) c.text = "▓";
  else if (density > 0.3) c.text = "▒";
  else c.text = "░";
  return c;
}

}  // namespace

TerminalCell terminalCell(const driver::Frame& f, int row, int column, const uint8_t* glyphTable) {
  Pixels p = cellPixels(f, row, column);
  driver::GlyphCode g = f.cells[size_t(row) * size_t(f.columns) + size_t(column)];
  if (g == driver::kNoGlyph || g >= driver::kGlyphCount) return pixelCell(p);
  // Glyph rows are stored most significant bit leftmost; bit y * 8 + x of
  // the mask is pixel (x, y).
  uint64_t mask = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((glyphTable[size_t(g) * 8 + size_t(y)] >> (7 - x)) & 1) mask |= uint64_t(1) << (y * 8 + x);
  TerminalCell c;
  c.background = commonColour(p, mask, false, 0);
  c.foreground = commonColour(p, mask, true, contrasting(c.background));
  // A glyph painted over since (a cleared area whose cells still name it)
  // no longer shows.
  c.text = mask && c.foreground == c.background ? " " : driver::glyphToUtf8(g);
  if (c.text.empty()) c.text = " ";
  if (!mask) c.foreground = contrasting(c.background);
  return c;
}

std::vector<TerminalCell> terminalCells(const driver::Frame& f, const uint8_t* glyphTable) {
  std::vector<TerminalCell> cells;
  cells.reserve(size_t(f.rows) * size_t(f.columns));
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.columns; ++c) cells.push_back(terminalCell(f, r, c, glyphTable));
  return cells;
}

std::string terminalText(const std::vector<TerminalCell>& cells, int columns) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    out += cells[i].text;
    if ((i + 1) % size_t(columns) == 0) out += '\n';
  }
  return out;
}

TerminalPlacement placeScreen(int terminalRows, int terminalColumns, int screenRows, int screenColumns) {
  TerminalPlacement p;
  p.oneRowShort = terminalRows == screenRows - 1 && screenRows > 1;
  p.fits = (terminalRows >= screenRows || p.oneRowShort) && terminalColumns >= screenColumns;
  if (p.fits) {
    p.originRow = p.oneRowShort ? 0 : (terminalRows - screenRows) / 2;
    p.originColumn = (terminalColumns - screenColumns) / 2;
  } else {
    p.oneRowShort = false;
  }
  return p;
}

int rowToHide(const std::vector<TerminalCell>& cells, int rows, int columns, int cursorRow) {
  if (rows <= 0 || columns <= 0 || cells.size() < size_t(rows) * size_t(columns)) return rows - 1;
  auto holdsNothing = [&](int r) {
    const TerminalCell* row = &cells[size_t(r) * size_t(columns)];
    for (int c = 0; c < columns; ++c)
      if (row[c].text != " " || row[c].background != row[0].background) return false;
    return true;
  };
  for (int r = rows - 1; r >= 0; --r)
    if (r != cursorRow && holdsNothing(r)) return r;
  return cursorRow == rows - 1 ? 0 : rows - 1;
}

bool terminalCellToPixel(const TerminalPlacement& placement, int screenRows, int screenColumns, int terminalRow,
                         int terminalColumn, int& xPixels, int& yPixels) {
  if (!placement.fits) return false;
  int row = terminalRow - placement.originRow, column = terminalColumn - placement.originColumn;
  if (placement.hiddenRow >= 0 && row >= placement.hiddenRow) ++row;
  if (row < 0 || column < 0 || row >= screenRows || column >= screenColumns) return false;
  xPixels = column * 8 + 4;
  yPixels = row * 8 + 4;
  return true;
}

}  // namespace tv::frontends
