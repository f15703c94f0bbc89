#include "shell/cardfile_commands_dialogs.h"

#include <algorithm>

#include "data/program_cards.h"
#include "driver/screen.h"
#include "platform/bytes.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "shell/cardfile_commands.h"

namespace tv::shell {

using platform::kNoRef;

namespace {

// As the message box sounds it.
constexpr int kAttentionPitch = 440;
constexpr int kAttentionMs = 150;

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
  runtime::ServiceArgs args;
  args.ref[0] = eventRef;
  args.ref[1] = uint32_t(block_ - rt_.mainDataArea());
  args.value = {options, kDialogWaitOptions, kDialogDrawOptions};
  runtime::callService(rt_, runtime::kServicePresentCard | runtime::kMainDataFlag, args);
}

void soundAttention(runtime::Runtime& rt) {
  if (driver::Screen* screen = rt.display()) screen->tone(kAttentionPitch, kAttentionMs);
}

}  // namespace tv::shell
