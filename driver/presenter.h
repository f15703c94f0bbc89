#pragma once
// What the display layer needs from whatever shows its framebuffer and
// delivers input: an SDL2 window, a headless script runner, or a test queue.
// The display layer never sees SDL; presenters live in frontends/ (and the
// QueuePresenter below, for tests).
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "driver/keys.h"

namespace tv::driver {

// A read-only look at the screen: palette-indexed pixels (0..15, EGA
// colours), one byte per pixel, row after row, and the cell text layer
// (the glyph last drawn into each cell, kNoGlyph where nothing was drawn).
struct Frame {
  int widthPixels = 0;
  int heightPixels = 0;
  int rows = 0;
  int columns = 0;
  const uint8_t* pixels = nullptr;       // widthPixels * heightPixels
  const uint16_t* cells = nullptr;       // rows * columns
  const uint32_t* paletteRgb = nullptr;  // 16 entries, 0xRRGGBB
  // The text cursor while the program waits with one (C1h, the field editor):
  // its cell, and the first of the cell's pixel rows that it inverts (0 for a
  // block, 6 for an underline). The pixels already show it; presenters with a
  // cursor of their own use this to put it there instead. Row -1: none.
  int cursorRow = -1;
  int cursorColumn = -1;
  int cursorFirstPixelRow = 0;
};
constexpr uint16_t kNoGlyph = 0xFFFF;

// The text layer as UTF-8: one line per screen row, `columns` characters,
// each ended by "\n"; glyphs as Unicode look-alikes, blank where nothing was drawn.
std::string frameText(const Frame& frame);

enum class InputKind : uint8_t {
  None,          // nothing pending (polling only)
  Key,           // key code in `key`
  MouseMove,     // pointer moved to (x, y)
  MousePress,    // `button` pressed at (x, y)
  MouseRelease,  // `button` released at (x, y)
  Quit,          // the window was closed
  WheelUp,       // the mouse wheel turned one step away from the user
  WheelDown,     // and towards the user
};

struct InputEvent {
  InputKind kind = InputKind::None;
  KeyCode key = 0;
  int xPixels = 0;
  int yPixels = 0;
  uint8_t button = 1;  // 1 left, 2 right
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the frame. Called before every wait for input and by pauses; cheap
  // presenters may do nothing here.
  virtual void present(const Frame& frame) = 0;
  // The next input. With wait, blocks until there is one (a headless
  // presenter whose script is used up ends the process here instead); without,
  // returns kind None when nothing is pending.
  virtual InputEvent nextInput(const Frame& frame, bool wait) = 0;
  // The program ends normally: write whatever outputs were asked for.
  virtual void finish(const Frame& frame) {}
  // Pause for a time (driver 17h); headless presenters need not sleep.
  virtual void pauseMilliseconds(int ms) {}
  // A tone of a pitch (hertz) and length (driver 01h, 16h); may be silent.
  // A new tone cuts off the one still sounding.
  virtual void tone(int pitch, int durationMs) {}
  // The window's title line: the open cardfile, where the user is and what
  // the last command came to. Presenters without a title may keep it.
  virtual void setTitle(const std::string& title) {}
  // A line the screen does not show: a failure's cause (which file, and why)
  // or where printing went. A window puts it in its title, a run without one
  // writes it to standard error.
  virtual void note(const std::string& text) {}
  // The system clipboard, as UTF-8 ("" when empty or there is none).
  virtual std::string clipboardText() { return {}; }
  virtual void setClipboardText(const std::string& utf8) {}
  // Whether the screen is shown as characters, one a cell (a text
  // terminal): a drawing in pixels alone then comes out as line and shade
  // characters, so the program writes text in its place where it can.
  virtual bool showsCellsOnly() const { return false; }
  // The mouse pointer is shown or hidden (77h, 78h) or moved by the program
  // (7Ah), in framebuffer pixels. Presenters without a pointer ignore these.
  virtual void setPointerVisible(bool visible) {}
  virtual void movePointer(int xPixels, int yPixels) {}
};

// Input from a queue, for tests: when the queue is empty, a wait reports Quit
// (so a test whose input runs out ends instead of hanging).
class QueuePresenter : public Presenter {
 public:
  void present(const Frame& frame) override {}
  InputEvent nextInput(const Frame& frame, bool wait) override;
  void pushKey(KeyCode key) { queue_.push_back({InputKind::Key, key}); }
  void pushKeys(std::span<const KeyCode> keys) {
    for (KeyCode k : keys) pushKey(k);
  }
  void pushText(std::string_view text);
  void pushEvent(InputEvent e) { queue_.push_back(e); }
  // A press and a release at one point.
  void pushClick(int xPixels, int yPixels);
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<InputEvent> queue_;
};

}  // namespace tv::driver
