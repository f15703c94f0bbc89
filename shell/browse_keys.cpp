/*
 * Rewrites a key press held in CurrentEvent as the menu choice it stands for. Two fixed tables
 * pair keys with choices: the first is matched on the key alone, the second also gives way to
 * assigned keys and greyed items. Both translators edit the event record in place in the main data
 * area and leave it untouched when they return false, so a caller can still try other meanings of
 * the key.
 */
#include "shell/browse_keys.h"

#include <algorithm>

#include "cards/card_record.h"
#include "data/shell_variables.h"
#include "runtime/runtime.h"
#include "shell/menu_bar.h"

namespace tv::shell {

std::span<const BrowseKey> browseKeys() {
  // Static because the returned span only points at the table, which must outlive the call.
  static constexpr BrowseKey kKeys[] = {
      {driver::kKeyPgDn, menuChoice(menus::kFind, 1)},        // Next Card
      {driver::kKeyPgUp, menuChoice(menus::kFind, 2)},        // Previous Card
      {driver::kKeyCtrlHome, menuChoice(menus::kFind, 3)},    // First Card
      {driver::kKeyCtrlEnd, menuChoice(menus::kFind, 4)},     // Last Card
      {driver::functionKey(4), menuChoice(menus::kFind, 9)},  // List of Cards
  };
  return kKeys;
}

std::optional<uint16_t> browseKeyChoice(driver::KeyCode key) {
  for (const BrowseKey& k : browseKeys())
    if (k.key == key) return k.menuChoice;
  return std::nullopt;
}

bool translateBrowseKey(runtime::Runtime& rt) {
  cards::EventRecord e(rt.mainData() + data::kCurrentEvent, data::kEventBytes);
  if (e.eventKind() != cards::EventKind::kKey && e.eventKind() != cards::EventKind::kEndingKey) return false;
  const std::optional<uint16_t> choice = browseKeyChoice(e.eventValue());
  if (!choice) return false;
  // Clears the whole name field, so the menu event carries no card name over from the key event.
  std::fill(e.cardName().begin(), e.cardName().end(), uint8_t(0));
  e.eventKind() = cards::EventKind::kMenu;
  e.eventValue() = *choice;
  return true;
}

std::span<const BrowseKey> defaultCtrlKeys() {
  static const BrowseKey kKeys[] = {
      {driver::ctrlLetter('Z'), menuChoice(menus::kCards, kCardsUndoItem)},
      {driver::ctrlLetter('Y'), menuChoice(menus::kCards, kCardsRedoItem)},
  };
  return kKeys;
}

bool translateDefaultCtrlKey(runtime::Runtime& rt, std::span<const driver::KeyCode> assigned,
                             std::span<const uint8_t> menuBlock) {
  cards::EventRecord e(rt.mainData() + data::kCurrentEvent, data::kEventBytes);
  if (e.eventKind() != cards::EventKind::kKey && e.eventKind() != cards::EventKind::kEndingKey) return false;
  for (const BrowseKey& k : defaultCtrlKeys()) {
    // An assigned key is skipped here, so the loop runs out and the event stays a key.
    if (e.eventValue() != k.key || std::find(assigned.begin(), assigned.end(), k.key) != assigned.end()) continue;
    // The choice packs the menu in the high byte and the item in the low: 0x0201 gives menu 2,
    // item 1. This test comes before any write, so a greyed item leaves the key event whole.
    if (itemGreyed(menuBlock, k.menuChoice >> 8, k.menuChoice & 0xFF)) return false;
    std::fill(e.cardName().begin(), e.cardName().end(), uint8_t(0));
    e.eventKind() = cards::EventKind::kMenu;
    e.eventValue() = k.menuChoice;
    return true;
  }
  return false;
}

}  // namespace tv::shell
