#pragma once
// The two commands of the Options menu: Set Preferences (the four options
// of the "Preference Card") and Set Key Choices (Ctrl keys assigned to menu
// items). Both change the settings at once; the option file keeps them
// from one run to the next (written when the program ends).
#include <cstdint>
#include <span>

#include "platform/arena.h"
#include "shell/key_choices.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

constexpr int16_t kHelpTopicSetPreferences = 82;
constexpr int16_t kHelpTopicSetKeyChoices = 83;

// Fills in the "Preference Card" (the arena block `preferenceCard`) in its
// window. Cancel or Esc puts the options back as they were. Returns the
// options in force afterwards.
uint8_t setPreferences(runtime::Runtime& rt, platform::ArenaRef preferenceCard);

// The Set Key Choices dialog on the card's tables and the menu block:
// assign a key, clear one item's key, or clear them all. Returns the count
// of assignments afterwards ("Total Control Keys" holds it too).
int KeyChoicesDialog(runtime::Runtime& rt, PreferenceRecord tables, std::span<uint8_t> menuBlock);

}  // namespace tv::shell
