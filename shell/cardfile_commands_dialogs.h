#pragma once
// The dialog cards of the cardfile commands that browsing does not keep:
// the "Duplicate Card" and the "Show Info Card".
#include <cstdint>
#include <string_view>

#include "cards/card_record.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// A program card copied into a block of its own for one dialog (its values
// start empty), named by the main-data slot kCardfileCommandsCardSlot while
// it lives, so that conditions can compare events with its buttons.
class DialogCard {
 public:
  DialogCard(runtime::Runtime& rt, std::string_view name);
  ~DialogCard();
  DialogCard(const DialogCard&) = delete;
  DialogCard& operator=(const DialogCard&) = delete;

  bool ok() const { return block_ != platform::kNoRef; }
  cards::Card card() const;

  // Puts the card at the screen cell (`row`, `column`) and lets the user
  // fill it in (service 13h without a cardfile; `options` 0, or 4 for view
  // only); the ending event goes into the 25 bytes at `eventRef`, a plain
  // reference in the main data area.
  void fillIn(int row, int column, uint16_t options, uint32_t eventRef) const;

 private:
  runtime::Runtime& rt_;
  platform::ArenaRef block_ = platform::kNoRef;
};

}  // namespace tv::shell
