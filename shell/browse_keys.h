#pragma once
// The keys browsing gives a meaning of its own, as every card program's
// users expect: PgDn and PgUp the next and previous card, Ctrl+Home and
// Ctrl+End the first and last. They end the browsing wait like the assigned
// Ctrl keys do and are turned into those menu choices here, before any
// Ctrl-key assignment is looked at; none of them is a Ctrl-letter key, so an
// assignment never takes one over. A list being scrolled keeps PgDn and PgUp
// for itself.
#include <cstdint>
#include <optional>
#include <span>

#include "driver/keys.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

struct BrowseKey {
  driver::KeyCode key;
  uint16_t menuChoice;  // menu << 8 | item
};
std::span<const BrowseKey> browseKeys();

// The menu choice of a browsing key, or nullopt.
std::optional<uint16_t> browseKeyChoice(driver::KeyCode key);

// When `CurrentEvent` is a key that browsing gives a meaning, it becomes
// that menu choice. True when it did.
bool translateBrowseKey(runtime::Runtime& rt);

// Ctrl-letter keys with a meaning of their own until the user assigns the
// letter elsewhere: Ctrl+Z Undo, Ctrl+Y Redo. They are looked at after the
// assignments, so an assignment takes one over.
std::span<const BrowseKey> defaultCtrlKeys();
// When `CurrentEvent` is one of them (not assigned in `assigned`, a key
// list as endKeyList gives) and its item is not greyed, it becomes the
// menu choice. True when it did.
bool translateDefaultCtrlKey(runtime::Runtime& rt, std::span<const driver::KeyCode> assigned,
                             std::span<const uint8_t> menuBlock);

}  // namespace tv::shell
