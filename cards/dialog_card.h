#pragma once
// A program card copied into a block of its own for one dialog (its values
// start empty), and its objects' values by object number. The designer's
// property dialogs and the shell's command dialogs both show theirs so.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::cards {

class DialogCard {
 public:
  // `bytes` empty (an unknown card) or no room for it: ok() is false. With
  // `mainDataSlot`, the card's block is named by that 4-byte slot of the
  // main data area while it lives (conditions compare events with its
  // buttons through it); the slot is 0 again once it goes.
  DialogCard(runtime::Runtime& rt, std::span<const uint8_t> bytes, std::optional<size_t> mainDataSlot = {});
  ~DialogCard();
  DialogCard(const DialogCard&) = delete;
  DialogCard& operator=(const DialogCard&) = delete;

  bool ok() const { return bool(block_); }
  platform::ArenaRef block() const { return block_.get(); }
  Card card() const;
  // The row the card was made for, before a dialog moves it.
  uint8_t homeRow() const { return homeRow_; }

  std::span<uint8_t> value(int object) const;
  std::string text(int object) const;
  void setText(int object, std::string_view text) const;
  int choice(int object) const;  // one-of groups and on/off boxes (0: none)
  void setChoice(int object, int n) const;
  bool checked(int object, int box) const;  // many-of groups, from 1
  void setChecked(int object, int box, bool on) const;
  int number(int object) const;
  void setNumber(int object, int n) const;

 private:
  runtime::Runtime& rt_;
  platform::ArenaBlock block_;
  std::optional<size_t> slot_;
  uint8_t homeRow_ = 0;
};

}  // namespace tv::cards
