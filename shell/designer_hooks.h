#pragma once
// Hangs the card designer on the cardfile commands: New CardFile's "No" to
// the same-design question designs a new card into the "New Card", and
// Change CardFile Design edits the open cardfile's design.
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// `newCard`: the block of the shell's indirect "New Card".
void attachDesigner(runtime::Runtime& rt, platform::ArenaRef newCard);

}  // namespace tv::shell
