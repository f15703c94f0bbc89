/*
 * Turns a frame's cell layer into text and plays queued input back in order. The push methods
 * append to the queue and nextInput takes from its front, so a test has to queue its input before
 * it runs code that waits.
 */
#include "driver/presenter.h"

#include "driver/glyphs.h"

namespace tv::driver {

std::string frameText(const Frame& frame) {
  std::string s;
  // Counts one byte a cell plus the newline; glyphs that need several UTF-8 bytes make the string
  // grow beyond this.
  s.reserve(size_t(frame.rows) * size_t(frame.columns + 1));
  for (int r = 0; r < frame.rows; ++r) {
    for (int c = 0; c < frame.columns; ++c) {
      uint16_t g = frame.cells[size_t(r) * size_t(frame.columns) + size_t(c)];
      if (g == kNoGlyph || g == ' ') s += ' ';
      else s += glyphToUtf8(g);
    }
    s += '\n';
  }
  return s;
}

InputEvent QueuePresenter::nextInput(const Frame& frame, bool wait) {
  if (queue_.empty()) return wait ? InputEvent{InputKind::Quit} : InputEvent{};
  InputEvent e = queue_.front();
  queue_.pop_front();
  return e;
}

void QueuePresenter::pushText(std::string_view text) {
  for (char c : text) pushKey(keyForCharacter(uint8_t(c)));
}

void QueuePresenter::pushClick(int xPixels, int yPixels) {
  queue_.push_back({InputKind::MousePress, 0, xPixels, yPixels, 1});
  queue_.push_back({InputKind::MouseRelease, 0, xPixels, yPixels, 1});
}

}  // namespace tv::driver
