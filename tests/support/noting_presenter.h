#pragma once
// A presenter for in-process dialog tests: keys from a list (then the
// window closes), and the screen's text noted at every wait.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "driver/presenter.h"
#include "driver/screen.h"

namespace tv::testsupport {

class NotingPresenter : public driver::Presenter {
 public:
  driver::Screen* screen = nullptr;
  std::deque<driver::KeyCode> keys;
  std::vector<std::string> screens;
  void present(const driver::Frame&) override {}
  driver::InputEvent nextInput(const driver::Frame&, bool wait) override {
    if (!wait) return {};
    if (screen) screens.push_back(screen->textDump());
    if (keys.empty()) return {driver::InputKind::Quit};
    const driver::KeyCode k = keys.front();
    keys.pop_front();
    return {driver::InputKind::Key, k};
  }
  bool sawText(const std::string& text) const {
    return std::any_of(screens.begin(), screens.end(), [&](const std::string& s) { return s.find(text) != s.npos; });
  }
};

}  // namespace tv::testsupport
