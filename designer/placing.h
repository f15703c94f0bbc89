#pragma once
// Placing objects on the design area: the user moves a rectangle to where
// the object belongs, then stretches it to its size, with the keys or the
// mouse. `AreaMarker` is the interaction as a pure state machine (tests feed
// it keys and pointer events); `markArea` runs it on the screen and
// `placeObject` turns the result into the editing object's fields.
#include <cstdint>

#include "cards/card_record.h"
#include "driver/keys.h"
#include "driver/screen.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

namespace MarkMode {
constexpr uint8_t kPositionOnly = 0x01;  // keeps its size; accepted after moving
constexpr uint8_t kWidthOnly = 0x04;     // sizing changes the width alone
constexpr uint8_t kPixels = 0x10;        // pixel precision (else whole cells)
constexpr uint8_t kStartGiven = 0x40;    // the caller gives the starting rectangle
}  // namespace MarkMode

// Keypad digits with Num Lock on: the big steps.
constexpr driver::KeyCode kKeyPad8 = 0x4838, kKeyPad2 = 0x5032, kKeyPad4 = 0x4B34, kKeyPad6 = 0x4D36;

// The design area in pixels: columns 3 to 76, rows 4 to the second-last row
// (one cell inside the frame).
driver::PixelRect designAreaPixels(int screenRows);

// A marked rectangle: pixel corners (inclusive, first = top left once
// normalised) and the same in cells relative to the card origin.
struct MarkedArea {
  driver::PixelRect pixels;
  int column = 0, row = 0, widthCells = 0, heightCells = 0;  // relative to the origin
  int xPixels = 0, yPixels = 0, widthPixels = 0, heightPixels = 0;
};

class AreaMarker {
 public:
  enum class Phase { Moving, Sizing };
  enum class Outcome { Going, Accepted, Cancelled, TooSmall };

  // `start` in screen pixels (ignored without kStartGiven: a point at the
  // area's top left); minimum size in cells.
  AreaMarker(uint8_t mode, driver::PixelRect start, int minWidthCells, int minHeightCells, int screenRows);

  Outcome key(driver::KeyCode key);
  // Pointer moves (a held button included).
  void pointerMoved(int x, int y);
  // A left press and its release, each with the pointer's position.
  Outcome pressed(int x, int y);
  Outcome released(int x, int y);
  // After a too-small area: "Try Again" goes on sizing the same rectangle.
  void resumeSizing();

  Phase phase() const { return phase_; }
  driver::PixelRect rect() const { return {x1_, y1_, x2_, y2_}; }
  // The rectangle is not drawn while its corners coincide.
  bool hidden() const { return x1_ == x2_ && y1_ == y2_; }
  // The range the moving point may take now (where the screen's pointer is
  // confined), and the point itself.
  driver::PixelRect pointerRange() const;
  std::pair<int, int> currentPoint() const;
  // The accepted (or too small) area.
  MarkedArea area() const;

 private:
  Outcome endStep(driver::KeyCode how);
  Outcome accept();
  void moveFirstTo(int x, int y);
  void moveSecondTo(int x, int y);
  void normalise();
  int snap(int v) const { return pixels_ ? v : v & ~7; }
  int cellEnd(int v) const { return pixels_ ? v : (v & ~7) + 7; }

  uint8_t mode_;
  bool pixels_;
  int minWidth_, minHeight_;
  driver::PixelRect limits_;
  int bigX_, bigY_;
  int x1_, y1_, x2_, y2_;
  Phase phase_ = Phase::Moving;
  bool sizedOnce_ = false;
  bool acceptOnNextEnter_ = false;
  bool pressInSizing_ = false;
  bool pressActive_ = false;
  int pressX_ = 0, pressY_ = 0;
};

// Runs the marking on the screen; message 13 and its Try Again are shown
// here. False when cancelled.
bool markArea(runtime::Runtime& rt, uint8_t mode, driver::PixelRect start, int minWidthCells, int minHeightCells,
              MarkedArea& result);

// Places the editing object: its current place and size as the start,
// the minimum size of its kind, and the result stored in its fields
// (pixel geometry, or cells; lists taller than fit get a scroll bar).
bool placeObject(runtime::Runtime& rt, uint8_t mode, const cards::CardObject& editing);
// The same decision without a screen: the mode and minimum size for an object.
struct PlaceRequest {
  uint8_t mode = 0;
  int minWidthCells = 2, minHeightCells = 1;
  driver::PixelRect start;
};
PlaceRequest placeRequestFor(uint8_t mode, const cards::CardObject& editing);
void storePlacement(const MarkedArea& area, uint8_t mode, const cards::CardObject& editing);

}  // namespace tv::designer
