/*
 * Writes a screen position into a dialog card's own bytes and lets the card service run it, naming
 * the card by main-data reference.
 */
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

void fillInDialog(runtime::Runtime& rt, const cards::DialogCard& dialog, int row, int column, uint16_t options,
                  uint32_t eventRef) {
  if (!dialog.ok()) return;
  const cards::Card c = dialog.card();
  // The position is stored in single bytes, so out-of-range cells are pinned: 300 becomes 255 and
  // -3 becomes 0, where a bare cast would give 44 and 253.
  c.row() = uint8_t(std::clamp(row, 0, 255));
  c.column() = uint8_t(std::clamp(column, 0, 255));
  cards::service::presentCard(rt, eventRef, mainRef(rt, dialog.block()),
                              {options, kDialogWaitOptions, kDialogDrawOptions}, 0);
}

}  // namespace tv::shell
