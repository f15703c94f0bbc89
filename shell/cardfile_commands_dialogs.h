#pragma once
// The dialog cards of the cardfile commands that browsing does not keep:
// the "Duplicate Card" and the "Show Info Card".
#include <cstdint>
#include <string_view>

#include "cards/dialog_card.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// The dialog cards of these commands are cards::DialogCard, named by the
// main-data slot kCardfileCommandsCardSlot while they live, so that
// conditions can compare events with their buttons.
//
// Puts the card at the screen cell (`row`, `column`) and lets the user fill
// it in (service 13h without a cardfile; `options` 0, or 4 for view only);
// the ending event goes into the 25 bytes at `eventRef`, a plain reference
// in the main data area.
void fillInDialog(runtime::Runtime& rt, const cards::DialogCard& dialog, int row, int column, uint16_t options,
                  uint32_t eventRef);

}  // namespace tv::shell
