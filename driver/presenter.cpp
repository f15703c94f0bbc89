#include "driver/presenter.h"

namespace tv::driver {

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
