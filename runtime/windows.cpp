/*
 * Places windows and pixel rectangles on the screen and keeps two stacks in rt.windows: reference
 * frames and save-area blocks. A selector word picks two base cells, signed offsets are added, and
 * fitSpan moves or cuts the result until it lies on the screen. Opening a window sets the current
 * window, pushes a block that remembers it, then lets the display save and draw. Closing rebuilds
 * the same rectangle and compares it with the remembered one. Without a display the state is still
 * kept and only the drawing is skipped.
 */
#include "runtime/windows.h"

#include <algorithm>

#include "driver/screen.h"
#include "runtime/runtime.h"

namespace tv::runtime {

using platform::ArenaRef;
using platform::kNoRef;

// Spreads the logical rows by a whole step q and works the remainder r in one extra row at a time
// around the middle. With 43 rows q is 1, r is 18 and start is 4: rows 0-3 stay put, row 4 goes to
// 5, row 21 to 39, row 22 to 41 and row 23 to 42, the last row. With 25 rows r is 0 and each row
// maps to itself.
void buildRowTable(ScreenDescription& s) {
  int rows = std::max(s.screenRows, 1);
  int q = (rows - 1) / kLogicalRows;
  int r = (rows - 1) % kLogicalRows;
  for (int i = 0; i < kLogicalRows; ++i) s.rowTable[i] = uint8_t(i * q);
  if (r > 0) {
    int start = (25 - r + 1) / 2;  // ceil((25 - r) / 2)
    for (int k = 0; k < r && start + k < kLogicalRows; ++k)
      s.rowTable[start + k] = uint8_t(s.rowTable[start + k] + k + 1);
    for (int i = start + r; i < kLogicalRows; ++i) s.rowTable[i] = uint8_t(s.rowTable[i] + r + 1);
  }
  s.lastRow = rows - 1;
  s.centreOffset = rows / 2 - 12;
}

ScreenDescription describeScreen(int rows, int columns, int planeMode) {
  ScreenDescription s;
  s.screenRows = rows;
  s.screenColumns = columns;
  s.pixelWidth = columns * 8;
  s.pixelHeight = rows * 8;
  s.planeMode = planeMode;
  buildRowTable(s);
  return s;
}

// Points 0, 1 and 2 go down the left edge of the top frame. The middle row is an integer half, so
// a frame on rows 5 to 10 gives row 7.
CellPos referencePoint(const WindowState& ws, int point) {
  if (ws.frameCount == 0) return {0, 0};
  const RefFrame& f = ws.frames[ws.frameCount - 1];
  switch (point) {
    case 1: return {(f.topLeft.row + f.bottomRight.row) / 2, f.topLeft.column};
    case 2: return {f.bottomRight.row, f.topLeft.column};
    default: return f.topLeft;
  }
}

// The order matters: once the length has been cut to the limit, moving the span back from the end
// cannot make its start negative. With limit 25, -3 to 6 becomes 0 to 9, and 20 to 30 becomes 14
// to 24.
void fitSpan(int& first, int& last, int limit) {
  if (first < 0) {
    last -= first;
    first = 0;
  }
  if (last - first + 1 > limit) {
    first = 0;
    last = limit - 1;
  }
  if (last > limit - 1) {
    first -= last - (limit - 1);
    last = limit - 1;
  }
}

bool pushFrame(Runtime& rt, CellPos topLeft, CellPos bottomRight) {
  WindowState& ws = rt.windows;
  if (ws.frameCount >= kMaxFrames) return false;
  ws.frames[ws.frameCount++] = {topLeft, bottomRight};
  return true;
}

void popFrame(Runtime& rt) {
  if (rt.windows.frameCount > 0) --rt.windows.frameCount;
}

namespace {

// Base of one selector: a logical row (column 0) or a reference point.
CellPos selectorBase(const Runtime& rt, uint16_t selectorWord, int selector) {
  // A selector has five bits, so larger values are clamped: to point 2, or to logical row 23.
  if (selectorWord & kSelectPoints) return referencePoint(rt.windows, std::min(selector, 2));
  return {rt.screen.rowTable[std::min(selector, kLogicalRows - 1)], 0};
}

}  // namespace

CellWindow setWindowCells(Runtime& rt, CellWindow w) {
  fitSpan(w.top, w.bottom, rt.screen.screenRows);
  fitSpan(w.left, w.right, rt.screen.screenColumns);
  rt.windows.window = w;
  return w;
}

CellWindow setWindow(Runtime& rt, uint16_t selector, int8_t topRows, int8_t leftColumns, int8_t bottomRows,
                     int8_t rightColumns) {
  // Both corners share bit 15, so one call cannot mix a row base with a point base. Selector 018Ch
  // means logical row 12 for both.
  CellPos a = selectorBase(rt, selector, (selector >> 5) & 31);
  CellPos b = selectorBase(rt, selector, selector & 31);
  // Rows and columns are bytes in the original layout; the sums stay in range
  // for any screen we describe, so they are kept as plain ints.
  CellWindow w{a.row + topRows, a.column + leftColumns, b.row + bottomRows, b.column + rightColumns};
  return setWindowCells(rt, w);
}

PixelRect setPixelRect(Runtime& rt, uint16_t selector, int16_t leftPixels, int16_t topPixels, int16_t rightPixels,
                       int16_t bottomPixels) {
  CellPos a = selectorBase(rt, selector, (selector >> 5) & 31);
  CellPos b = selectorBase(rt, selector, selector & 31);
  // Bases are cells of 8 x 8 pixels while the offsets are already pixels, so only the bases are
  // scaled.
  PixelRect p{a.column * 8 + leftPixels, a.row * 8 + topPixels, b.column * 8 + rightPixels, b.row * 8 + bottomPixels};
  fitSpan(p.top, p.bottom, rt.screen.pixelHeight);
  fitSpan(p.left, p.right, rt.screen.pixelWidth);
  rt.windows.pixelRect = p;
  return p;
}

// A cell of 8 x 8 pixels takes 8 bytes at one bit per pixel, half a paragraph, and 32 bytes at
// four bits, two paragraphs. For 10 x 5 cells that is 25 or 100 paragraphs; an odd cell count is
// rounded up.
uint32_t saveAreaParagraphs(const ScreenDescription& screen, int widthCells, int heightCells) {
  uint32_t cells = uint32_t(widthCells & 0xFF) * uint32_t(heightCells & 0xFF);
  return screen.planeMode == 1 ? (cells + 1) / 2 : cells * 2;
}

ArenaRef allocateParagraphs(Runtime& rt, uint32_t paragraphs) { return rt.arena().allocate(paragraphs); }

void setCurrentSaveArea(Runtime& rt, ArenaRef block, uint32_t cells) {
  WindowState& ws = rt.windows;
  ws.currentSaveArea = block;
  ws.currentSaveAreaCells = cells;
  if (driver::Screen* screen = rt.display()) {
    if (block == kNoRef) screen->setSaveArea({});
    else screen->setSaveArea(rt.arena().block(block));
  }
}

namespace {

// Stores the current window beside the block, so a window must be set before its save area is
// allocated: closeWindow later compares the two.
bool pushSaveArea(Runtime& rt, ArenaRef block, bool forWindow = false) {
  WindowState& ws = rt.windows;
  if (ws.saveAreaCount >= kMaxSaveAreas) return false;
  ws.saveAreaWindow[ws.saveAreaCount] = ws.window;
  ws.saveAreaForWindow[ws.saveAreaCount] = forWindow;
  ws.saveAreas[ws.saveAreaCount++] = block;
  return true;
}

// A block pushed and made current. When a window's save area is refused the
// display is left with no save area, so that a caller that draws the window
// anyway cannot save into the window below; other blocks (hot-spot tables,
// the open menu's area) leave the display's save area as it was.
bool allocCurrent(Runtime& rt, uint32_t paragraphs, uint32_t cells, bool forWindow) {
  // The stack is checked before allocating, since a block that could not be pushed would have no
  // owner to free it.
  ArenaRef block = rt.windows.saveAreaCount < kMaxSaveAreas ? allocateParagraphs(rt, paragraphs) : kNoRef;
  if (block == kNoRef) {
    if (forWindow) setCurrentSaveArea(rt, kNoRef, 0);
    return false;
  }
  pushSaveArea(rt, block, forWindow);
  setCurrentSaveArea(rt, block, cells);
  return true;
}

}  // namespace

bool allocSaveArea(Runtime& rt, int widthCells, int heightCells) {
  uint32_t cells = uint32_t(widthCells & 0xFF) * uint32_t(heightCells & 0xFF);
  return allocCurrent(rt, saveAreaParagraphs(rt.screen, widthCells, heightCells), cells, true);
}

bool allocBlock(Runtime& rt, uint32_t paragraphs) { return allocCurrent(rt, paragraphs, 0, false); }

// The block goes on the stack, so freeTopBlock releases it, but it is not made current. A caller
// must use the returned size, which may be less than it asked for.
BlockGrant allocUpTo(Runtime& rt, uint32_t wantedParagraphs) {
  if (rt.windows.saveAreaCount >= kMaxSaveAreas) return {};
  platform::Arena& arena = rt.arena();
  ArenaRef block = arena.allocate(wantedParagraphs);
  uint32_t size = wantedParagraphs;
  if (block == kNoRef) {
    size = arena.largestFreeParagraphs();
    if (size == 0) return {};
    block = arena.allocate(size);
    if (block == kNoRef) return {};
  }
  pushSaveArea(rt, block);
  return {block, size};
}

void freeTopBlock(Runtime& rt) {
  WindowState& ws = rt.windows;
  if (ws.saveAreaCount > 0) {
    rt.arena().free(ws.saveAreas[--ws.saveAreaCount]);
    ws.saveAreas[ws.saveAreaCount] = kNoRef;
  }
  // The stack keeps no cell counts, so the block below becomes current with a count of 0. An empty
  // stack leaves no current save area.
  ArenaRef top = ws.saveAreaCount > 0 ? ws.saveAreas[ws.saveAreaCount - 1] : kNoRef;
  setCurrentSaveArea(rt, top, 0);
}

// The ok flag alone does not tell a caller what it got: it is also true when the block was freed
// or came out smaller than asked. The save-area stack is not touched here.
ResizeResult resizeBlock(Runtime& rt, ArenaRef block, uint32_t paragraphs, bool allOrNothing) {
  platform::Arena& arena = rt.arena();
  if (block != kNoRef && !arena.isBlock(block)) return {kNoRef, false};
  if (paragraphs == 0) {
    arena.free(block);
    return {kNoRef, true};
  }
  if (block == kNoRef) {
    ArenaRef fresh = allocateParagraphs(rt, paragraphs);
    return {fresh, fresh != kNoRef};
  }
  if (arena.resizeInPlace(block, paragraphs)) return {block, true};
  // In place failed: take the largest size the block can reach.
  uint32_t granted = arena.blockParagraphs(block);
  if (paragraphs > granted) {
    // Bisects between a size the block has (lo) and one that failed (hi); each success really
    // grows the block. From 10 paragraphs towards 30 with room for 17, it tries 20, 15, 17 and 18
    // and ends at 17.
    uint32_t lo = granted, hi = paragraphs;
    while (hi - lo > 1) {
      uint32_t mid = lo + (hi - lo) / 2;
      if (arena.resizeInPlace(block, mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    granted = arena.blockParagraphs(block);
  }
  // The old block is given up too, so after this the caller must not use its former reference.
  if (granted != paragraphs && allOrNothing) {
    arena.free(block);
    return {kNoRef, true};
  }
  return {block, true};
}

namespace {

driver::CellRect cellRectOf(const CellWindow& w) { return {w.top, w.left, w.bottom, w.right}; }

}  // namespace

bool openWindow(Runtime& rt, CellPos topLeft, int widthCells, int heightCells) {
  // Set before the allocation, which records it, and left set even if that fails. On a 25 x 80
  // screen, 20 x 8 cells at (20, 70) are moved to rows 17-24 and columns 60-79.
  CellWindow w =
      setWindowCells(rt, {topLeft.row, topLeft.column, topLeft.row + heightCells - 1, topLeft.column + widthCells - 1});
  if (!allocSaveArea(rt, widthCells, heightCells)) return false;
  if (driver::Screen* screen = rt.display()) screen->openWindow(cellRectOf(w));
  return true;
}

void closeWindow(Runtime& rt, CellPos topLeft, int widthCells, int heightCells) {
  // The same arguments go through the same fitting, so the result equals the remembered window as
  // long as the screen size has not changed.
  CellWindow w =
      setWindowCells(rt, {topLeft.row, topLeft.column, topLeft.row + heightCells - 1, topLeft.column + widthCells - 1});
  WindowState& ws = rt.windows;
  int top = ws.saveAreaCount - 1;
  // Only the save area that 37h took for this same window is restored and
  // freed: after a refused 37h the top block belongs to another window.
  if (top < 0 || !ws.saveAreaForWindow[top] || !(ws.saveAreaWindow[top] == w)) return;
  if (driver::Screen* screen = rt.display()) {
    // Handed over again because another block may have become current since the window opened. The
    // block is freed only after the display has restored from it.
    screen->setSaveArea(rt.arena().block(ws.saveAreas[top]));
    screen->closeWindow(cellRectOf(w));
  }
  freeTopBlock(rt);
}

}  // namespace tv::runtime
