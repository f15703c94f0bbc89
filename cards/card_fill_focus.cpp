/*
 * Decides which hot spot takes the focus after a key, working from nothing but rectangles and the
 * index of the current one. For an arrow that reverses the last move, moveFocus returns to the
 * spot that move left; otherwise it hands Tab keys to nextInReadingOrder and arrows to
 * arrowTarget, and stays put when they find nothing. The caller keeps one FocusMoves for the whole
 * fill, because each call reads what the one before stored there. Results and leftSpot are indexes
 * into the span, so the table order must not change between calls.
 */
#include "cards/card_fill_focus.h"

#include <cstdlib>

namespace tv::cards {

using driver::KeyCode;

namespace {

bool before(const SpotRect& a, const SpotRect& b) { return a.top < b.top || (a.top == b.top && a.left < b.left); }
bool sameCorner(const SpotRect& a, const SpotRect& b) { return a.top == b.top && a.left == b.left; }

KeyCode opposite(KeyCode key) {
  switch (key) {
    case driver::kKeyUp: return driver::kKeyDown;
    case driver::kKeyDown: return driver::kKeyUp;
    case driver::kKeyLeft: return driver::kKeyRight;
    case driver::kKeyRight: return driver::kKeyLeft;
    case driver::kKeyTab: return driver::kKeyShiftTab;
    case driver::kKeyShiftTab: return driver::kKeyTab;
    default: return 0;
  }
}

bool isArrow(KeyCode key) {
  return key == driver::kKeyUp || key == driver::kKeyDown || key == driver::kKeyLeft || key == driver::kKeyRight;
}

}  // namespace

bool isMoveKey(KeyCode key) { return isArrow(key) || key == driver::kKeyTab || key == driver::kKeyShiftTab; }

int nextInReadingOrder(std::span<const SpotRect> spots, int current, bool forward) {
  if (current < 0 || size_t(current) >= spots.size()) return kNoSpot;
  const SpotRect& cur = spots[size_t(current)];
  int best = kNoSpot;
  for (size_t i = 0; i < spots.size(); ++i) {
    const SpotRect& s = spots[i];
    if (sameCorner(s, cur)) continue;
    if (forward ? !before(cur, s) : !before(s, cur)) continue;
    // Nearest in reading order; `>=`/`<=` lets the later one at a corner win.
    if (best == kNoSpot) {
      best = int(i);
      continue;
    }
    const SpotRect& b = spots[size_t(best)];
    if (forward ? (before(s, b) || sameCorner(s, b)) : (before(b, s) || sameCorner(s, b))) best = int(i);
  }
  return best;
}

int firstSpot(std::span<const SpotRect> spots) {
  int best = kNoSpot;
  for (size_t i = 0; i < spots.size(); ++i)
    if (best == kNoSpot || before(spots[i], spots[size_t(best)])) best = int(i);
  return best;
}

int arrowTarget(std::span<const SpotRect> spots, int current, KeyCode arrow) {
  if (current < 0 || size_t(current) >= spots.size()) return kNoSpot;
  const SpotRect& cur = spots[size_t(current)];
  const bool vertical = arrow == driver::kKeyUp || arrow == driver::kKeyDown;
  int best = kNoSpot;
  int bestGap = 0;
  // Distance across (0 when overlapping) for the tie rule of Up and Down.
  auto across = [&](const SpotRect& s) {
    if (s.right > cur.left && s.left < cur.right) return 0;
    return s.right <= cur.left ? cur.left - s.right : s.left - cur.right;
  };
  for (size_t i = 0; i < spots.size(); ++i) {
    if (int(i) == current) continue;
    const SpotRect& c = spots[i];
    int gap;
    if (arrow == driver::kKeyUp) {
      if (c.bottom > cur.top) continue;
      gap = cur.top - c.bottom;
    } else if (arrow == driver::kKeyDown) {
      if (c.top < cur.bottom) continue;
      gap = c.top - cur.bottom;
    } else {
      // Rectangles are inclusive, so a spot that shares just one pixel row with the current one
      // still counts as beside it.
      if (c.top > cur.bottom || c.bottom < cur.top) continue;
      if (arrow == driver::kKeyLeft) {
        gap = cur.left - c.right;
      } else if (arrow == driver::kKeyRight) {
        gap = c.left - cur.right;
      } else {
        return kNoSpot;
      }
      // A negative gap means the spot lies on the other side or overlaps the current one across;
      // 0, edges touching, is accepted.
      if (gap < 0) continue;
    }
    if (best == kNoSpot || gap < bestGap) {
      best = int(i);
      bestGap = gap;
      continue;
    }
    if (gap != bestGap) continue;
    const SpotRect& b = spots[size_t(best)];
    bool replace;
    if (vertical) {
      const int ca = across(c), ba = across(b);
      // With the current spot at 80 to 160, a spot ending at 60 is 20 away and one starting at 170
      // is 10 away, so the second wins.
      replace = ca < ba || (ca == 0 && ba == 0 && c.left <= b.left);
    } else {
      replace = c.top >= b.top;
    }
    // The gaps are equal here, so bestGap stays as it is.
    if (replace) best = int(i);
  }
  return best;
}

int moveFocus(std::span<const SpotRect> spots, int current, KeyCode key, FocusMoves& moves) {
  int target = kNoSpot;
  // Geometry alone may not lead back: Down from one of two spots above a wide one, then Up, could
  // land on the other. The remembered spot settles it.
  if (isArrow(key) && moves.lastMove != 0 && opposite(key) == moves.lastMove && moves.leftSpot != kNoSpot &&
      size_t(moves.leftSpot) < spots.size()) {
    target = moves.leftSpot;
  } else if (key == driver::kKeyTab || key == driver::kKeyShiftTab) {
    target = nextInReadingOrder(spots, current, key == driver::kKeyTab);
  } else if (isArrow(key)) {
    target = arrowTarget(spots, current, key);
  }
  if (target == kNoSpot) target = current;
  // This must be worked out before the next two lines overwrite the previous move. It also covers
  // Shift-Tab after Tab, which finds its target by reading order.
  moves.cameBack = opposite(key) == moves.lastMove && target == moves.leftSpot && target != current;
  moves.lastMove = key;
  moves.leftSpot = current;
  return target;
}

}  // namespace tv::cards
