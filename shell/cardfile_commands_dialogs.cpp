#include "shell/cardfile_commands_dialogs.h"

#include <algorithm>

#include "cards/services.h"
#include "data/program_cards.h"
#include "driver/screen.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "shell/cardfile_commands.h"
#include "shell/commands_shared.h"

namespace tv::shell {

using platform::kNoRef;

namespace {

// Dialogs wait with nothing armed beyond the card's own keys, drawn first.
constexpr uint16_t kDialogWaitOptions = 0x0800;
constexpr uint16_t kDialogDrawOptions = 0x0801;

}  // namespace

DialogCard::DialogCard(runtime::Runtime& rt, std::string_view name) : rt_(rt) {
  const std::vector<uint8_t>& bytes = data::programCard(name);
  if (!bytes.empty()) block_ = cards::copyCardToArena(rt.arena(), bytes);
  storeLE<uint32_t>(rt.mainData() + kCardfileCommandsCardSlot, block_);
}

DialogCard::~DialogCard() {
  storeLE<uint32_t>(rt_.mainData() + kCardfileCommandsCardSlot, 0);
  if (block_ != kNoRef) rt_.arena().free(block_);
}

cards::Card DialogCard::card() const { return cards::cardInArena(rt_.arena(), block_); }

void DialogCard::fillIn(int row, int column, uint16_t options, uint32_t eventRef) const {
  if (!ok()) return;
  const cards::Card c = card();
  c.row() = uint8_t(std::clamp(row, 0, 255));
  c.column() = uint8_t(std::clamp(column, 0, 255));
  cards::service::presentCard(rt_, eventRef, mainRef(rt_, block_), {options, kDialogWaitOptions, kDialogDrawOptions},
                              0);
}

}  // namespace tv::shell
