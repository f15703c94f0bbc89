// Keyboard, mouse, hot spots and the waits.
#include <algorithm>

#include "driver/private/screen_internal.h"
#include "driver/screen.h"

namespace tv::driver {

// Turns the presenter's raw input into the keys, mouse codes and hot spot codes a program waits
// for. waitInput is the common source: it shows the frame, blocks for one event and lets
// takePointer update the position and button mask before a caller reads them. nextEvent adds the
// hot key, the menu bar and the hot spots; the cursor waits and editLine are built on it. Quitting
// is sticky: once quit_ is set, waitInput answers Quit at once.
void Screen::takePointer(const InputEvent& e) {
  if (e.kind != InputKind::MouseMove && e.kind != InputKind::MousePress && e.kind != InputKind::MouseRelease) return;
  pointerX_ = std::clamp(e.xPixels, confine_.left, confine_.right);
  pointerY_ = std::clamp(e.yPixels, confine_.top, confine_.bottom);
  uint8_t bit = e.button == 2 ? 2 : 1;
  if (e.kind == InputKind::MousePress) buttons_ |= bit;
  if (e.kind == InputKind::MouseRelease) buttons_ &= uint8_t(~bit);
}

InputEvent Screen::waitInput() {
  if (quit_ || !presenter_) {
    quit_ = true;
    return {InputKind::Quit};
  }
  Frame f = frame();
  presenter_->present(f);
  InputEvent e = presenter_->nextInput(f, true);
  takePointer(e);
  if (e.kind == InputKind::Quit) quit_ = true;
  return e;
}

bool Screen::handleHotKey(KeyCode key) {
  // Key 0 stands for no hot key and never matches. While the routine runs, inHotKey_ makes another
  // press of the hot key come back as an ordinary key, so a routine that waits for input does not
  // start itself again.
  if (key == 0 || key != hotKey_ || !hotKeyRoutine_ || inHotKey_) return false;
  inHotKey_ = true;
  auto routine = hotKeyRoutine_;  // the routine may replace the hot key
  routine();
  inHotKey_ = false;
  return true;
}

void Screen::setHotKey(KeyCode key, std::function<void()> routine) {
  hotKey_ = routine ? key : 0;
  hotKeyRoutine_ = routine ? std::move(routine) : nullptr;
}

KeyCode Screen::waitKey() {
  for (;;) {
    InputEvent e = waitInput();
    if (e.kind == InputKind::Quit) return kKeyQuit;
    if (e.kind == InputKind::Key && !handleHotKey(e.key)) return e.key;
  }
}

EventResult Screen::eventWithCursor(int row, int column) {
  bool shown = row >= 0 && column >= 0 && row < rows_ && column < columns_;
  int firstRow = state_.fillMode.insert ? 0 : 6;  // a block in insert mode, else an underline
  // XOR undoes itself, so the same call draws the cursor and later removes it. In row 2, column 3
  // the underline covers x 24 to 31 and y 22 to 23.
  auto toggle = [&] {
    if (!shown) return;
    for (int y = row * 8 + firstRow; y < row * 8 + 8; ++y)
      for (int x = column * 8; x < column * 8 + 8; ++x) xorPixel(x, y, 15);
  };
  toggle();
  if (shown) {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorFirstPixelRow_ = firstRow;
  }
  EventResult r = nextEvent();
  cursorRow_ = -1;
  toggle();
  return r;
}

KeyCode Screen::waitKeyWithCursor(int row, int column) {
  for (;;) {
    EventResult r = eventWithCursor(row, column);
    if (r.code == kKeyQuit || r.isKey()) return r.code;
  }
}

void Screen::installKeyList(std::span<const KeyCode> keys) {
  state_.keyList.clear();
  for (KeyCode k : keys) {
    // A zero ends the list early, and keys beyond kMaxKeyList are dropped. An empty list still
    // becomes active, with no key significant.
    if (k == 0 || int(state_.keyList.size()) == kMaxKeyList) break;
    state_.keyList.push_back(k);
  }
  state_.keyListActive = true;
}

void Screen::withdrawKeyList() {
  state_.keyList.clear();
  state_.keyListActive = false;
}

KeyListReport Screen::keyList() const { return {uint8_t(state_.keyListActive ? 2 : 0), state_.keyList}; }

bool Screen::isSignificantKey(KeyCode key) const {
  return state_.keyListActive && std::find(state_.keyList.begin(), state_.keyList.end(), key) != state_.keyList.end();
}

// Edits text in place until a key or a non-key answer ends the edit, and returns that code.
// Changes stay in text even when the code is Esc. The field is redrawn for each event, before
// eventWithCursor puts the cursor on top.
KeyCode Screen::editLine(int row, int column, int widthCells, std::string& text, size_t maxLength) {
  widthCells = std::clamp(widthCells, 1, columns_ - std::clamp(column, 0, columns_ - 1));
  if (text.size() > maxLength) text.resize(maxLength);
  size_t cursor = text.size();
  size_t first = 0;  // first character shown
  for (;;) {
    if (cursor < first) first = cursor;
    // The cursor may stand one past the last character and needs a cell of its own there. With a
    // width of 10 and 10 characters, first becomes 1: characters 1 to 9 show and the cursor takes
    // the last cell.
    if (cursor >= first + size_t(widthCells)) first = cursor - size_t(widthCells) + 1;
    clearCells({row, column, row, column + widthCells - 1});
    drawText(row, column, std::string_view(text).substr(first, size_t(widthCells)));
    EventResult event = eventWithCursor(row, column + int(cursor - first));
    KeyCode key = event.code;
    if (isNonKeyAnswer(key)) return key;
    if (!event.isKey()) continue;
    uint8_t ch = charOf(key);
    switch (key) {
      case kKeyEnter:
      case kKeyEsc:
      case kKeyTab:
      case kKeyShiftTab:
      case kKeyUp:
      case kKeyDown: return key;
      case kKeyLeft:
        if (cursor > 0) --cursor;
        continue;
      case kKeyRight:
        if (cursor < text.size()) ++cursor;
        continue;
      case kKeyHome: cursor = 0; continue;
      case kKeyEnd: cursor = text.size(); continue;
      case kKeyBackspace:
        if (cursor > 0) text.erase(--cursor, 1);
        continue;
      case kKeyDel:
        if (cursor < text.size()) text.erase(cursor, 1);
        continue;
      default: break;
    }
    // Tested after the editing keys, so listing one of those does not change what it does, and
    // before the insertion, so a listed printable key ends the edit without entering the text.
    if (isSignificantKey(key)) return key;
    if (ch >= 0x20 && ch != 0x7F && text.size() < maxLength) text.insert(cursor++, 1, char(ch));
  }
}

void Screen::tone(int pitch, int durationMs) {
  if (presenter_ && pitch > 0 && durationMs > 0) presenter_->tone(pitch, std::min(durationMs, 2000));
}

void Screen::pause(int milliseconds) {
  if (milliseconds <= 0) return;
  present();
  if (presenter_) presenter_->pauseMilliseconds(std::min(milliseconds, 10000));
}

// ---- Mouse and hot spots -------------------------------------------------------

void Screen::showPointer() {
  state_.pointerShown = true;
  if (presenter_) presenter_->setPointerVisible(true);
}

void Screen::hidePointer() {
  state_.pointerShown = false;
  if (presenter_) presenter_->setPointerVisible(false);
}

void Screen::movePointer(int x, int y) {
  pointerX_ = std::clamp(x, confine_.left, confine_.right);
  pointerY_ = std::clamp(y, confine_.top, confine_.bottom);
  if (presenter_) presenter_->movePointer(pointerX_, pointerY_);
}

void Screen::confinePointer(const PixelRect& rect) {
  confine_ = {std::clamp(rect.left, 0, width_ - 1), std::clamp(rect.top, 0, height_ - 1),
              std::clamp(rect.right, 0, width_ - 1), std::clamp(rect.bottom, 0, height_ - 1)};
  // Reversed edges are exchanged because std::clamp, here and in takePointer, needs a low bound
  // that is not above the high one. A left of 200 and a right of 50 confine x to 50 to 200.
  if (confine_.right < confine_.left) std::swap(confine_.left, confine_.right);
  if (confine_.bottom < confine_.top) std::swap(confine_.top, confine_.bottom);
  // The position the program sees is kept inside; the user's own pointer is
  // not taken (in a window it may leave and come back).
  pointerX_ = std::clamp(pointerX_, confine_.left, confine_.right);
  pointerY_ = std::clamp(pointerY_, confine_.top, confine_.bottom);
}

uint16_t Screen::pointerState() const {
  // The high byte tells whether the pointer is shown, the low byte whether focusByPointer_ is set;
  // both together give 0x0101.
  return uint16_t((state_.pointerShown ? 1 : 0) << 8 | (focusByPointer_ ? 1 : 0));
}

HotSpotHit Screen::hitTest(int x, int y) const {
  if (!arena_) return {};
  HotSpotHit hit = hitTestHotSpots(*arena_, state_.hotSpots, x, y);
  if (!hit.hit && state_.secondHotSpots != platform::kNoRef)
    hit = hitTestHotSpots(*arena_, state_.secondHotSpots, x, y);
  return hit;
}

// Moves and releases do not end the wait, but waitInput has already recorded the position and
// buttons they bring.
EventResult Screen::nextEvent(uint16_t) {
  for (;;) {
    InputEvent e = waitInput();
    switch (e.kind) {
      case InputKind::Quit: return {kKeyQuit, pointerX_, pointerY_, buttons_};
      case InputKind::WheelUp:
      case InputKind::WheelDown:
        if (!wheelAnswers_) continue;
        return {e.kind == InputKind::WheelUp ? kMouseWheelUp : kMouseWheelDown, pointerX_, pointerY_, buttons_};
      case InputKind::Key:
        if (handleHotKey(e.key)) continue;
        // Where the bar answers a press, Alt with a menu's letter opens that
        // menu as a press on its title would.
        if (state_.barPressArmed && menuInstalled_ && state_.menusEnabled)
          if (auto model = menuModel()) {
            const int menu = menuForAltKey(*model, e.key);
            if (menu >= 0) {
              pendingBarMenu_ = menu;
              pendingBarFirstItem_ = true;
              return {kKeyAlt, pointerX_, pointerY_, buttons_};
            }
          }
        return {e.key, pointerX_, pointerY_, buttons_};
      case InputKind::MousePress: {
        if (e.button == 2) return {kMouseRightPress, pointerX_, pointerY_, buttons_};
        // The top 8 pixel rows are the bar, and while it is armed a left press there does not
        // reach the hot spots. The title found waits in pendingBarMenu_ for runMenus; a press
        // between titles leaves -1, and runMenus then starts from the stored menu position.
        if (state_.barPressArmed && menuInstalled_ && state_.menusEnabled && pointerY_ < 8) {
          if (auto model = menuModel()) pendingBarMenu_ = barMenuAt(*model, pointerX_, pointerY_);
          pendingBarFirstItem_ = false;
          return {kKeyAlt, pointerX_, pointerY_, buttons_};
        }
        HotSpotHit hit = hitTest(pointerX_, pointerY_);
        if (!hit.hit) return {kMousePressOutside, pointerX_, pointerY_, buttons_};
        if (hit.gridIndex) lastGridIndex_ = hit.gridIndex;
        return {hit.code, pointerX_, pointerY_, buttons_, hit.gridColumn, hit.gridRow};
      }
      default: continue;
    }
  }
}

InputEvent Screen::nextInput() {
  for (;;) {
    InputEvent e = waitInput();
    if (e.kind == InputKind::Key && handleHotKey(e.key)) continue;
    // takePointer skips wheel events, so they get the last tracked position here; moves, presses
    // and releases get their own, confined.
    if (e.kind != InputKind::Key && e.kind != InputKind::Quit) {
      e.xPixels = pointerX_;
      e.yPixels = pointerY_;
    }
    return e;
  }
}

// Waits until button bit 1 clears and answers with the hot spot under the pointer at that moment,
// wherever the press began. If the bit is already clear it answers without waiting. Keys pressed
// during the hold are dropped.
EventResult Screen::trackButton(uint16_t) {
  while (buttons_ & 1) {
    InputEvent e = waitInput();
    if (e.kind == InputKind::Quit) return {kKeyQuit, pointerX_, pointerY_, buttons_};
  }
  HotSpotHit hit = hitTest(pointerX_, pointerY_);
  if (!hit.hit) return {kMousePressOutside, pointerX_, pointerY_, buttons_};
  return {hit.code, pointerX_, pointerY_, buttons_, hit.gridColumn, hit.gridRow};
}

// ---- Driver state ----------------------------------------------------------------

std::unique_ptr<DriverState> Screen::saveState() const { return std::make_unique<DriverState>(state_); }

// Only state_ is replaced. The hot key, the pointer position and its confinement, and the
// installed menu bar are kept outside it and stay as they are.
void Screen::restoreState(const DriverState& s) {
  state_ = s;
  // A saved font number that names no font now falls back to the normal font.
  if (state_.font > int(fonts_.size())) state_.font = 0;
}

}  // namespace tv::driver
