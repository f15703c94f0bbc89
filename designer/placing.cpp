/*
 * Lets the user mark a rectangle on the design area and writes it into a card object. placeObject
 * derives mode, minimum size and start from the object, markArea feeds input events to an
 * AreaMarker until it accepts or cancels, and storePlacement writes the resulting area back. The
 * marker alternates between moving the whole rectangle and sizing its second corner, which may
 * cross the first until normalise sorts them. Corners are inclusive screen pixels throughout; in
 * cell mode the first sits on a cell's start and the second on a cell's last pixel.
 */
#include "designer/placing.h"

#include <algorithm>

#include "designer/messages.h"
#include "designer/working_card.h"
#include "runtime/runtime.h"

namespace tv::designer {

using driver::PixelRect;
using namespace tv::cards;
namespace k = tv::driver;

// Right and bottom are the last pixels inside, hence the + 7: column 76 ends at 615, and on 25
// rows the bottom is 8 * 23 + 7 = 191.
PixelRect designAreaPixels(int screenRows) {
  return {kOriginColumn * 8, kOriginRow * 8, 76 * 8 + 7, 8 * (screenRows - 2) + 7};
}

AreaMarker::AreaMarker(uint8_t mode, PixelRect start, int minWidthCells, int minHeightCells, int screenRows)
    : mode_(mode),
      pixels_(mode & MarkMode::kPixels),
      minWidth_(minWidthCells),
      minHeight_(minHeightCells),
      limits_(designAreaPixels(screenRows)) {
  const int w = limits_.right - limits_.left + 1, h = limits_.bottom - limits_.top + 1;
  if (pixels_) {
    bigX_ = w / 16;
    bigY_ = h / 16;
  } else {
    // About an eighth of the area in whole cells, at least one: a height of 160 pixels gives 160 /
    // 64 = 2 cells, a step of 16.
    bigX_ = std::max(1, w / 64) * 8;
    bigY_ = std::max(1, h / 64) * 8;
  }
  if (mode & MarkMode::kStartGiven) {
    x1_ = start.left, y1_ = start.top, x2_ = start.right, y2_ = start.bottom;
  } else {
    x1_ = x2_ = limits_.left;
    y1_ = y2_ = limits_.top;
  }
  // A rectangle reaching below the area is raised; one above it shifted down.
  if (y2_ > limits_.bottom) {
    // With the bottom at 191, rows 180 to 203 become 168 to 191. A rectangle taller than the area
    // loses height, since its top stops at the limit.
    const int over = y2_ - limits_.bottom;
    y2_ -= over;
    y1_ = std::max(limits_.top, y1_ - over);
  }
  if (y1_ < limits_.top) {
    const int under = limits_.top - y1_;
    y1_ += under;
    y2_ += under;
  }
  // Brings the horizontal position into range too and snaps the first corner to a cell in cell
  // mode.
  moveFirstTo(x1_, y1_);
}

// While moving, the range is for the top left corner and leaves room for the rest: 80 pixels wide
// with a right limit of 615 gives 615 - 79 = 536. The max calls keep the range from turning inside
// out, which std::clamp does not allow.
PixelRect AreaMarker::pointerRange() const {
  if (phase_ == Phase::Sizing) return limits_;
  const int w = x2_ - x1_, h = y2_ - y1_;
  return {limits_.left, limits_.top, std::max(limits_.left, limits_.right - w),
          std::max(limits_.top, limits_.bottom - h)};
}

std::pair<int, int> AreaMarker::currentPoint() const {
  return phase_ == Phase::Moving ? std::pair{x1_, y1_} : std::pair{x2_, y2_};
}

// Takes the size before changing a corner, so the rectangle moves without stretching. Snapping
// after the clamp cannot leave the area, because its left and top edges are cell starts.
void AreaMarker::moveFirstTo(int x, int y) {
  const PixelRect r = pointerRange();
  x = snap(std::clamp(x, r.left, r.right));
  y = snap(std::clamp(y, r.top, r.bottom));
  const int w = x2_ - x1_, h = y2_ - y1_;
  x1_ = x, y1_ = y, x2_ = x + w, y2_ = y + h;
}

// Rounds up to the cell's last pixel, so x = 100 becomes 96 + 7 = 103. The second corner may land
// left of or above the first.
void AreaMarker::moveSecondTo(int x, int y) {
  x2_ = cellEnd(std::clamp(x, limits_.left, limits_.right));
  if (!(mode_ & MarkMode::kWidthOnly)) y2_ = cellEnd(std::clamp(y, limits_.top, limits_.bottom));
}

// Sorts both axes. In cell mode a first corner at 80 and a second at 47 become 47 and 80, then
// widen to 40 and 87, so both end cells stay covered.
void AreaMarker::normalise() {
  if (x1_ > x2_) {
    std::swap(x1_, x2_);
    std::swap(y1_, y2_);
  }
  if (y1_ > y2_) std::swap(y1_, y2_);
  if (!pixels_) {
    // The corners stay on cell edges after an exchange.
    x1_ &= ~7, y1_ &= ~7;
    x2_ |= 7, y2_ |= 7;
  }
}

void AreaMarker::pointerMoved(int x, int y) {
  if (phase_ == Phase::Moving) moveFirstTo(x, y);
  else moveSecondTo(x, y);
}

// Computes a target for the corner in motion and leaves the limits to the clamping below, so steps
// may overshoot freely. Keys it does not know change nothing.
AreaMarker::Outcome AreaMarker::key(k::KeyCode key) {
  const int step = pixels_ ? 1 : 8;
  auto [x, y] = currentPoint();
  const PixelRect r = pointerRange();
  switch (key) {
    case k::kKeyEnter: return endStep(key);
    case k::kKeyEsc:
    case k::kKeyQuit: return Outcome::Cancelled;
    case k::kKeyUp: y = std::max(0, y - step); break;
    case k::kKeyDown: y += step; break;
    case k::kKeyLeft: x = std::max(0, x - step); break;
    case k::kKeyRight: x += step; break;
    case kKeyPad8: y = y - bigY_ < 0 ? r.top : y - bigY_; break;
    case kKeyPad2: y += bigY_; break;
    case kKeyPad4: x = std::max(0, x - bigX_); break;
    case kKeyPad6: x += bigX_; break;
    case k::kKeyPgUp: y = r.top; break;
    case k::kKeyPgDn: y = r.bottom; break;
    case k::kKeyHome:
    case k::kKeyEnd:
      // Home and End jump to the side edges only when the size is fixed; otherwise they switch
      // between moving and sizing.
      if (!(mode_ & MarkMode::kPositionOnly)) return endStep(key);
      x = key == k::kKeyHome ? r.left : r.right;
      break;
    default: return Outcome::Going;
  }
  if (phase_ == Phase::Moving) {
    moveFirstTo(x, y);
  } else {
    // Keys move the cell corner by whole cells.
    x2_ = std::clamp(x, limits_.left, limits_.right);
    if (!(mode_ & MarkMode::kWidthOnly)) y2_ = std::clamp(y, limits_.top, limits_.bottom);
    if (!pixels_) x2_ = cellEnd(x2_), y2_ = (mode_ & MarkMode::kWidthOnly) ? y2_ : cellEnd(y2_);
  }
  return Outcome::Going;
}

// Enter or End leads from moving to sizing, Home leads back, and Enter while sizing accepts.
AreaMarker::Outcome AreaMarker::endStep(k::KeyCode how) {
  if (phase_ == Phase::Moving) {
    if ((mode_ & MarkMode::kPositionOnly) || (how == k::kKeyEnter && acceptOnNextEnter_)) return accept();
    if (how == k::kKeyHome) return Outcome::Going;
    phase_ = Phase::Sizing;
    sizedOnce_ = true;
    return Outcome::Going;
  }
  normalise();
  if (how == k::kKeyHome) {
    phase_ = Phase::Moving;
    // After Home, the next Enter starts sizing again instead of accepting.
    acceptOnNextEnter_ = false;
    return Outcome::Going;
  }
  if (how == k::kKeyEnd) return Outcome::Going;
  return accept();
}

AreaMarker::Outcome AreaMarker::accept() {
  normalise();
  // The minimum is in cells, so pixel marking skips it, as does a position-only run where the user
  // cannot change the size.
  if (!pixels_ && !(mode_ & MarkMode::kPositionOnly)) {
    const MarkedArea a = area();
    if (a.heightCells < minHeight_ || a.widthCells < minWidth_) return Outcome::TooSmall;
  }
  return Outcome::Accepted;
}

// Sets the phase explicitly, since a too-small result can also come from the moving phase.
void AreaMarker::resumeSizing() {
  phase_ = Phase::Sizing;
  sizedOnce_ = true;
  acceptOnNextEnter_ = false;
}

// A press in the moving phase puts the rectangle where it lands. Moving
// only: that accepts. Otherwise sizing starts there: dragging to another
// point before the release marks the area in one gesture, a release on the
// spot leaves the corner following the pointer. In the sizing phase a click
// chooses by where it lands: on the corner being sized or outside the
// rectangle it accepts, inside it right of the middle it goes on sizing
// from there, left of the middle it returns to moving.
AreaMarker::Outcome AreaMarker::pressed(int x, int y) {
  pressX_ = x, pressY_ = y;
  pressActive_ = true;
  if (phase_ == Phase::Moving) {
    if (sizedOnce_ && acceptOnNextEnter_ && rect().contains(x, y)) {
      pressInSizing_ = false;
      return Outcome::Going;  // grabbed where it is: the release accepts
    }
    moveFirstTo(x, y);
    pressInSizing_ = false;
    // Held down, the pointer now sizes the rectangle from here.
    if (!(mode_ & MarkMode::kPositionOnly)) {
      phase_ = Phase::Sizing;
      sizedOnce_ = true;
    }
    return Outcome::Going;
  }
  pressInSizing_ = true;
  return Outcome::Going;
}

AreaMarker::Outcome AreaMarker::released(int x, int y) {
  // The release of a press made before the marking began (a dialog's
  // button) is no step of the marking.
  if (!pressActive_) return Outcome::Going;
  pressActive_ = false;
  // Compared by cell in cell mode: a press at 81 and a release at 86 both snap to 80, so a slight
  // slip is still a click.
  const bool sameSpot = snap(x) == snap(pressX_) && snap(y) == snap(pressY_);
  // The test for the moving phase matters when a press outside the rectangle has just moved it and
  // begun sizing: the accept flag may still be set, and the click must not accept at once.
  if (!pressInSizing_) {
    // The press was in the moving phase.
    if ((mode_ & MarkMode::kPositionOnly) || (acceptOnNextEnter_ && sameSpot && phase_ == Phase::Moving))
      return accept();
    phase_ = Phase::Sizing;
    sizedOnce_ = true;
    if (sameSpot) return Outcome::Going;
    moveSecondTo(x, y);
    return accept();
  }
  pressInSizing_ = false;
  const bool onCorner = snap(x) == snap(x2_) && ((mode_ & MarkMode::kWidthOnly) || snap(y) == snap(y2_));
  const PixelRect r = [&] {
    PixelRect n{std::min(x1_, x2_), std::min(y1_, y2_), std::max(x1_, x2_), std::max(y1_, y2_)};
    return n;
  }();
  if (onCorner || !r.contains(x, y)) return accept();
  if (x > (r.left + r.right) / 2) {
    moveSecondTo(x, y);
    return Outcome::Going;
  }
  // Moving treats the first corner as the top left, so the corners must be sorted before the phase
  // changes.
  normalise();
  phase_ = Phase::Moving;
  acceptOnNextEnter_ = true;
  return Outcome::Going;
}

// Also correct while the corners are crossed. Cells are counted by touch: pixels 47 to 80 are 34
// wide but cover cells 5 to 10, so 6.
MarkedArea AreaMarker::area() const {
  MarkedArea a;
  const int left = std::min(x1_, x2_), right = std::max(x1_, x2_);
  const int top = std::min(y1_, y2_), bottom = std::max(y1_, y2_);
  a.pixels = {left, top, right, bottom};
  a.column = left / 8 - kOriginColumn;
  a.row = top / 8 - kOriginRow;
  a.widthCells = right / 8 - left / 8 + 1;
  a.heightCells = bottom / 8 - top / 8 + 1;
  a.xPixels = left - kOriginColumn * 8;
  a.yPixels = top - kOriginRow * 8;
  a.widthPixels = right - left + 1;
  a.heightPixels = bottom - top + 1;
  return a;
}

bool markArea(runtime::Runtime& rt, uint8_t mode, PixelRect start, int minWidthCells, int minHeightCells,
              MarkedArea& result) {
  driver::Screen* s = rt.display();
  if (!s) return false;
  AreaMarker m(mode, start, minWidthCells, minHeightCells, s->metrics().rows);
  bool drawn = false;
  // Inverting the same outline twice restores the screen, so this must run before the marker
  // changes its rectangle.
  auto hide = [&] {
    if (drawn) s->invertOutline(m.rect());
    drawn = false;
  };
  auto show = [&] {
    if (!m.hidden()) s->invertOutline(m.rect());
    drawn = !m.hidden();
  };
  // The outline follows the pointer and the keys; the pointer is moved only
  // to go on from where a key left the point (the mouse moves it itself).
  auto follow = [&](bool byKey) {
    s->confinePointer(m.pointerRange());
    if (!byKey) return;
    auto [x, y] = m.currentPoint();
    s->movePointer(x, y);
  };
  const PixelRect screenAll{0, 0, s->metrics().widthPixels - 1, s->metrics().heightPixels - 1};
  // What to do, on the frame's bottom edge (the design is drawn anew after).
  const int hintRow = s->metrics().rows - 1;
  auto hint = [&] {
    const bool moving = m.phase() == AreaMarker::Phase::Moving;
    s->drawText(hintRow, 4,
                moving ? " Move: arrows or mouse. Enter or click: put it here. Esc: cancel. "
                       : " Size: arrows or mouse. Enter or click: done. Home: move it again. ");
  };
  hint();
  const bool pointerWasShown = s->pointerState() >> 8;
  s->showPointer();
  follow(false);
  show();
  AreaMarker::Outcome o = AreaMarker::Outcome::Going;
  for (;;) {
    const driver::InputEvent e = s->nextInput();
    const AreaMarker::Phase before = m.phase();
    hide();
    switch (e.kind) {
      case driver::InputKind::Quit: o = AreaMarker::Outcome::Cancelled; break;
      case driver::InputKind::Key: o = m.key(e.key); break;
      case driver::InputKind::MouseMove:
        m.pointerMoved(e.xPixels, e.yPixels);
        o = AreaMarker::Outcome::Going;
        break;
      case driver::InputKind::MousePress:
        o = e.button == 1 ? m.pressed(e.xPixels, e.yPixels) : AreaMarker::Outcome::Going;
        break;
      case driver::InputKind::MouseRelease:
        o = e.button == 1 ? m.released(e.xPixels, e.yPixels) : AreaMarker::Outcome::Going;
        break;
      default: o = AreaMarker::Outcome::Going; break;
    }
    if (o == AreaMarker::Outcome::TooSmall) {
      // Frees the pointer to reach the message box's buttons; follow confines it again after Try
      // Again.
      s->confinePointer(screenAll);
      if (designerMessage(rt, 13, MessageButtons::kTryAgainCancel) != 0) {
        o = AreaMarker::Outcome::Cancelled;
      } else {
        m.resumeSizing();
        o = AreaMarker::Outcome::Going;
      }
    }
    // Leaves with the outline already hidden, so nothing has to be erased after the loop.
    if (o != AreaMarker::Outcome::Going) break;
    if (m.phase() != before) hint();
    show();
    follow(e.kind == driver::InputKind::Key);
  }
  s->confinePointer(screenAll);
  if (!pointerWasShown) s->hidePointer();
  if (o != AreaMarker::Outcome::Accepted) return false;
  result = m.area();
  return true;
}

PlaceRequest placeRequestFor(uint8_t mode, const CardObject& editing) {
  PlaceRequest p;
  p.mode = uint8_t(mode | MarkMode::kStartGiven);
  // Background text is the only thing placed with kind byte 0.
  if (editing.kindByte() != 0) p.mode |= MarkMode::kWidthOnly;
  if (editing.isList()) {
    p.mode &= uint8_t(~MarkMode::kWidthOnly);
    p.minWidthCells = 4;
    // A list capacity of 0 asks for 1 row, 3 for 3 and 20 for 4.
    p.minHeightCells = std::clamp<int>(editing.listCapacity(), 1, 4);
  }
  if (mode & MarkMode::kPixels) p.mode &= uint8_t(~MarkMode::kWidthOnly);
  if (editing.usesPixelGeometry()) {
    const int x = kOriginColumn * 8 + editing.xPixels(), y = kOriginRow * 8 + editing.yPixels();
    // A stored size of 0 counts as 1, so the inclusive right and bottom never fall before the left
    // and top.
    p.start = {x, y, x + std::max<int>(1, editing.widthPixels()) - 1, y + std::max<int>(1, editing.heightPixels()) - 1};
  } else {
    const int x = (kOriginColumn + editing.column()) * 8, y = (kOriginRow + editing.row()) * 8;
    p.start = {x, y, x + std::max<int>(1, editing.width()) * 8 - 1, y + std::max<int>(1, editing.height()) * 8 - 1};
  }
  return p;
}

// The object is changed through its accessors despite the const reference.
void storePlacement(const MarkedArea& a, uint8_t mode, const CardObject& editing) {
  if (mode & MarkMode::kPixels) {
    editing.displayFlags() = uint8_t(editing.displayFlags() | DisplayFlag::kHasStyle);
    editing.styleFlags() = uint8_t(editing.styleFlags() | StyleFlag::kPixelGeometry);
    editing.xPixels() = uint16_t(a.xPixels);
    editing.yPixels() = uint16_t(a.yPixels);
    editing.widthPixels() = uint16_t(a.widthPixels);
    editing.heightPixels() = uint16_t(a.heightPixels);
    return;
  }
  editing.column() = uint8_t(a.column);
  editing.row() = uint8_t(a.row);
  // A fixed size is not written back, or a stored 0 would return as the 1 used for the start.
  if (!(mode & MarkMode::kPositionOnly)) {
    editing.width() = uint8_t(a.widthCells);
    editing.height() = uint8_t(a.heightCells);
  }
  if (editing.isList()) {
    // A capacity of 10 in 4 rows gets the scroll bar; in 10 rows it loses it.
    if (editing.height() < editing.listCapacity()) {
      editing.styleFlags() = uint8_t(editing.styleFlags() | StyleFlag::kScrollBar);
      editing.displayFlags() = uint8_t(editing.displayFlags() | DisplayFlag::kHasStyle);
    } else {
      editing.styleFlags() = uint8_t(editing.styleFlags() & ~StyleFlag::kScrollBar);
    }
  }
}

// On cancel the object keeps its old place. Storing uses the caller's mode, whose pixel and
// position-only bits placeRequestFor passes on unchanged.
bool placeObject(runtime::Runtime& rt, uint8_t mode, const CardObject& editing) {
  const PlaceRequest p = placeRequestFor(mode, editing);
  MarkedArea a;
  if (!markArea(rt, p.mode, p.start, p.minWidthCells, p.minHeightCells, a)) return false;
  storePlacement(a, mode, editing);
  return true;
}

}  // namespace tv::designer
