#pragma once
// Screen description, windows, reference frames and save areas.
//
// The program lays its dialogs out for 24 logical rows; the row table maps
// them onto the screen's real rows, and fixed boxes made for a 25-row screen
// are moved down by `centreOffset` rows on taller screens.
//
// Save areas are arena blocks on a stack (23 at most); the top one is the
// current save area that the display saves the screen under a window into.
// Frames are a stack of 19 cell rectangles above a base frame at (0, 0).
#include <array>
#include <cstdint>

#include "platform/arena.h"

namespace tv::runtime {

class Runtime;

constexpr int kLogicalRows = 24;
constexpr int kMaxFrames = 19;
constexpr int kMaxSaveAreas = 23;

struct ScreenDescription {
  int screenRows = 25;
  int screenColumns = 80;
  int pixelWidth = 640;
  int pixelHeight = 200;
  int planeMode = 4;  // 1: one bit per pixel; anything else: four bits
  std::array<uint8_t, kLogicalRows> rowTable{};
  int lastRow = 24;
  int centreOffset = 0;
};

// Fills rowTable, lastRow and centreOffset from screenRows.
void buildRowTable(ScreenDescription& screen);
// Description of a screen of `rows` x `columns` cells.
ScreenDescription describeScreen(int rows, int columns, int planeMode);

struct CellPos {
  int row = 0;
  int column = 0;
  bool operator==(const CellPos&) const = default;
};

struct CellWindow {  // inclusive edges
  int top = 0, left = 0, bottom = 0, right = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const CellWindow&) const = default;
};

struct PixelRect {  // inclusive edges
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

struct RefFrame {
  CellPos topLeft;
  CellPos bottomRight;
};

struct WindowState {
  CellWindow window;    // WindowTop .. WindowRight
  PixelRect pixelRect;  // PixelLeft .. PixelBottom
  std::array<RefFrame, kMaxFrames> frames{};
  int frameCount = 0;
  std::array<platform::ArenaRef, kMaxSaveAreas> saveAreas{};
  int saveAreaCount = 0;
  // The current window when each save area was allocated (0Bh, 37h), so
  // that closing a window (38h) never frees or restores another's.
  std::array<CellWindow, kMaxSaveAreas> saveAreaWindow{};
  std::array<bool, kMaxSaveAreas> saveAreaForWindow{};
  // Block the display currently saves into (kNoRef = none). Mirrors what
  // was last handed to the display with "set current save area".
  platform::ArenaRef currentSaveArea = platform::kNoRef;
  // Size of the save area the current save area was allocated for, in
  // cells, so that a window can never be saved into a smaller block.
  uint32_t currentSaveAreaCells = 0;
};

// Reference point 0, 1 or 2 of the top frame (the base frame (0,0) when the
// stack is empty).
CellPos referencePoint(const WindowState& ws, int point);

// Base selector word (services 9 and 0Ah): bits 0-4 the bottom-right base,
// bits 5-9 the top-left base; bit 15 clear: logical rows, set: reference
// points.
constexpr uint16_t kSelectPoints = 0x8000;
constexpr uint16_t selectorWord(int topLeftBase, int bottomRightBase, bool points) {
  return uint16_t((points ? kSelectPoints : 0) | ((topLeftBase & 31) << 5) | (bottomRightBase & 31));
}
// Fit one axis of a rectangle on [0, limit): negative start moves it on,
// too long cuts it to the full length, beyond the end moves it back.
void fitSpan(int& first, int& last, int limit);

// --- Service entry points (typed). Each returns true on success (flag clear).

// 7: push a frame; false (nothing pushed) when 19 are on the stack.
bool pushFrame(Runtime& rt, CellPos topLeft, CellPos bottomRight);
// 8: pop the top frame (an empty stack stays empty).
void popFrame(Runtime& rt);
// 9: set the current window from a selector word and two (rows, columns)
// offsets of signed bytes.
CellWindow setWindow(Runtime& rt, uint16_t selector, int8_t topRows, int8_t leftColumns, int8_t bottomRows,
                     int8_t rightColumns);
// 9 with the window given directly (already resolved), fitted on the screen.
CellWindow setWindowCells(Runtime& rt, CellWindow w);
// 0Ah: set the current pixel rectangle; returns it (its top is the result).
PixelRect setPixelRect(Runtime& rt, uint16_t selector, int16_t leftPixels, int16_t topPixels, int16_t rightPixels,
                       int16_t bottomPixels);

// Paragraphs of a save area for w x h cells (sizes taken mod 256).
uint32_t saveAreaParagraphs(const ScreenDescription& screen, int widthCells, int heightCells);
// 0Bh: allocate a save area for w x h cells, push it, make it current.
// False (nothing pushed, current save area unchanged) when memory is short
// or 23 save areas are on the stack.
bool allocSaveArea(Runtime& rt, int widthCells, int heightCells);
// 0Ch: allocate a block of `paragraphs`, push it, make it current.
bool allocBlock(Runtime& rt, uint32_t paragraphs);
// 0Dh: allocate `wanted` paragraphs or the largest free block; push it (the
// current save area unchanged). Returns the block and its size; kNoRef and
// 0 when nothing is free or the stack is full.
struct BlockGrant {
  platform::ArenaRef block = platform::kNoRef;
  uint32_t paragraphs = 0;
};
BlockGrant allocUpTo(Runtime& rt, uint32_t wantedParagraphs);
// 0Eh: free the top block and pop it; the block below becomes current.
void freeTopBlock(Runtime& rt);
// 1Bh: resize a block (kNoRef = allocate; 0 paragraphs = free). Returns the
// block (kNoRef when freed or refused) and whether the flag stays clear.
struct ResizeResult {
  platform::ArenaRef block = platform::kNoRef;
  bool ok = false;
};
ResizeResult resizeBlock(Runtime& rt, platform::ArenaRef block, uint32_t paragraphs, bool allOrNothing);
// One allocation as the runtime makes it: all or nothing.
platform::ArenaRef allocateParagraphs(Runtime& rt, uint32_t paragraphs);

// Tell the display the current save area (kNoRef = none); the display then
// saves into it only windows that fit `cells` cells.
void setCurrentSaveArea(Runtime& rt, platform::ArenaRef block, uint32_t cells);

// 37h: set the current window to (topLeft, width, height), allocate its save
// area, let the display save the screen under it and draw its box. False,
// with nothing drawn, when memory is short.
bool openWindow(Runtime& rt, CellPos topLeft, int widthCells, int heightCells);
// 38h: restore the screen under the window and free the top save area.
void closeWindow(Runtime& rt, CellPos topLeft, int widthCells, int heightCells);

}  // namespace tv::runtime
