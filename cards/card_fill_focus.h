#pragma once
// How the focus moves among the hot spots of a card being filled in, as pure
// functions of the hot spots' rectangles (table order) and the current one.
// The fill loop (cards/card_fill.h) feeds them keys; tests feed them grids.
#include <cstdint>
#include <span>

#include "driver/keys.h"

namespace tv::cards {

struct SpotRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels, inclusive
};

constexpr int kNoSpot = -1;

// Tab (forward) and Shift-Tab: the next hot spot in reading order by top-left
// corner, without wrapping; spots at the current corner are passed over; of
// several at one corner the later in table order is taken. kNoSpot at an end.
int nextInReadingOrder(std::span<const SpotRect> spots, int current, bool forward);

// The geometric target of an arrow key, or kNoSpot when none lies that way.
// Up/Down: wholly above/below, the smallest gap; on an equal gap a spot that
// overlaps the current one across is preferred (the left-most of those),
// else the one nearest across. Left/Right: overlapping vertically, wholly
// to that side, the smallest gap; on an equal gap the lower one.
int arrowTarget(std::span<const SpotRect> spots, int current, driver::KeyCode arrow);

// The top-most hot spot, the left-most among equals (where a fill starts).
int firstSpot(std::span<const SpotRect> spots);

bool isMoveKey(driver::KeyCode key);

// The fill's memory of moves: the last move key acted on and the spot it
// left. An arrow opposite to the last move goes back to that spot.
struct FocusMoves {
  driver::KeyCode lastMove = 0;
  int leftSpot = kNoSpot;
  // Whether the last move returned to the spot the move before it had left
  // (Down then Up, Tab then Shift-Tab): the box chooser then starts on the
  // box it had last.
  bool cameBack = false;
};

// Applies a move key (an arrow, Tab, Shift-Tab) and returns the new current
// spot (the same when none lies that way).
int moveFocus(std::span<const SpotRect> spots, int current, driver::KeyCode key, FocusMoves& moves);

}  // namespace tv::cards
