#pragma once
// A design run in-process: a runtime with a display fed from a script of
// keys and clicks (the headless script language), the screens the user saw
// at each wait, and the tones that sounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "designer/designer.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "frontends/headless.h"
#include "runtime/runtime.h"
#include "tests/support/design_script.h"

namespace tv::designer::testing {

class RecordingPresenter : public driver::QueuePresenter {
 public:
  driver::InputEvent nextInput(const driver::Frame& frame, bool wait) override {
    screens.push_back(driver::frameText(frame));
    return QueuePresenter::nextInput(frame, wait);
  }
  void tone(int, int) override { tones.push_back(int(screens.size())); }
  std::vector<std::string> screens;
  std::vector<int> tones;  // the number of screens seen before each tone
};

class DesignFlowTest : public ::testing::Test {
 protected:
  DesignFlowTest() : rt(runtime::RuntimeSettings{size_t(8) << 20, {}}), screen({}, &rt.arena()) {
    screen.setPresenter(&input);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
  }

  void feed(const std::string& script) {
    std::string error;
    const auto commands = frontends::parseScript(script, error);
    ASSERT_TRUE(commands) << error;
    for (const frontends::ScriptCommand& c : *commands)
      if (c.kind == frontends::ScriptCommand::Kind::Input) input.pushEvent(c.input);
  }

  // Runs a new design with the script's input (Escape keys after it end
  // every dialog left open, then the run itself). The made card, if any.
  uint8_t design(const std::string& script) {
    // A fresh queue: what an earlier run left unread does not leak in.
    input = RecordingPresenter{};
    feed(script);
    for (int i = 0; i < 30; ++i) input.pushKey(driver::kKeyEsc);
    std::vector<uint8_t> indirect = indirectCard();
    const platform::ArenaRef ref = cards::copyCardToArena(rt.arena(), indirect);
    const cards::Card card = cards::cardInArena(rt.arena(), ref);
    uint8_t result = 0;
    designNewCard(rt, card, result);
    if (result == DesignResult::kFinished) {
      const cards::Card made = cards::cardInArena(rt.arena(), card.indirectSlot());
      designed.assign(made.data(), made.data() + made.totalSize());
    }
    return result;
  }
  cards::Card made() { return cards::cardView(std::span<uint8_t>(designed.data(), designed.size())); }

  // Whether a screen the user saw shows every one of the lines.
  bool seen(std::initializer_list<std::string_view> lines) const { return seen(std::vector<std::string_view>(lines)); }
  bool seen(const std::vector<std::string_view>& lines) const {
    for (const std::string& s : input.screens) {
      bool all = true;
      for (std::string_view l : lines) all = all && s.find(l) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  static std::vector<uint8_t> indirectCard() {
    cards::CardBuilder b("New Card");
    b.indirect();
    return cards::buildOrDie(b);
  }

  runtime::Runtime rt;
  RecordingPresenter input;
  driver::Screen screen;
  std::vector<uint8_t> designed;
};

}  // namespace tv::designer::testing
