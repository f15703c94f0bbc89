#pragma once
// Ctrl-key choices: the key and option tables of the "Preference Card", the
// marks they put into the menu block, and the translation of an assigned
// Ctrl key into its menu choice.
//
// The card's value area is the option file's record (154 bytes):
//   0   "Menu Key List"      key codes (scan << 8 | letter number), one word
//                            per assignment, then a zero word
//   75  "Option Match List"  per assignment menu | item << 8
//   151 "Total Control Keys" number of assignments, 0..26
//   153 "Preference Options" bit 0 confirm deletions, 1 one card a page,
//                            2 menus wrap horizontally, 3 vertically
// A letter is assigned to at most one item; an item may carry several
// letters and shows the last one assigned.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cards/card_record.h"
#include "driver/keys.h"
#include "platform/bytes.h"

namespace tv::shell {

constexpr size_t kPreferenceRecordBytes = 154;
constexpr int kMaxControlKeys = 26;

namespace PreferenceOption {
constexpr uint8_t kConfirmDeletions = 0x01;
constexpr uint8_t kOneCardAPage = 0x02;
constexpr uint8_t kWrapHorizontally = 0x04;
constexpr uint8_t kWrapVertically = 0x08;
constexpr uint8_t kAll = 0x0F;
constexpr uint8_t kDefaults = kConfirmDeletions;
}  // namespace PreferenceOption

struct PreferenceRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kPreferenceRecordBytes;
  TV_BYTES(keyTable, 0, 75)
  TV_BYTES(optionTable, 75, 76)
  TV_FIELD(int16_t, totalControlKeys, 151)
  TV_FIELD(uint8_t, options, 153)

  // The count as a safe index bound (0 when out of range).
  int count() const;
  driver::KeyCode key(int i) const { return loadLE<uint16_t>(keyTable().data() + 2 * i); }
  uint16_t option(int i) const { return loadLE<uint16_t>(optionTable().data() + 2 * i); }
  void setEntry(int i, driver::KeyCode key, uint16_t option);
  // The index of `key` in the key table, or -1.
  int indexOfKey(driver::KeyCode key) const;
  // Defaults: Ctrl+S for Show CardFile Info, Ctrl+K for Set Key Choices,
  // and only "Confirm all Deletions".
  void setDefaults();
  // Whether the record read from an option file holds together: a count of
  // 0..26, each key a Ctrl-letter code of its own, each option an item of
  // the menus, a zero word behind the last key, options of the four bits.
  bool isSound(std::span<const uint8_t> menuBlock) const;
};

// An option word: menu in the low byte, item in the high byte.
constexpr uint16_t optionWord(int menu, int item) { return uint16_t(item << 8 | menu); }
constexpr int optionMenu(uint16_t option) { return option & 0xFF; }
constexpr int optionItem(uint16_t option) { return option >> 8; }

// The letter (A..Z) of a letter key's scan code, 0 for any other key.
char letterOfScanCode(uint8_t scan);
// The key code of Ctrl and the letter whose key the user pressed (any key
// with a letter key's scan code), 0 for any other key.
driver::KeyCode ctrlKeyFor(driver::KeyCode pressed);

// Blanks the mark ("^" or "F" and a letter in the last two characters) of
// every item of the first `menuCount` menus; separators are left alone.
void ClearKeyMarks(std::span<uint8_t> menuBlock, int menuCount);
// Writes "^" and the letter of every assignment into its item.
void ApplyKeyMarks(std::span<uint8_t> menuBlock, int menuCount, const PreferenceRecord& tables);
// A key event (kind 3 or 4) whose key is assigned becomes the menu choice
// of its item, unless that item is greyed. Returns whether it did.
bool TranslateKeyEvent(cards::EventRecord event, const PreferenceRecord& tables, std::span<const uint8_t> menuBlock);

// Assigns `key` to the item: a key already assigned moves (its old item's
// mark blanked), a new one is appended. False when the table is full.
bool assignControlKey(PreferenceRecord tables, std::span<uint8_t> menuBlock, driver::KeyCode key, int menu, int item);
// Removes the key the item shows (its last assignment); the item then shows
// its previous one, if any, else its mark is blanked. False when the item
// carries none.
bool clearControlKeyOf(PreferenceRecord tables, std::span<uint8_t> menuBlock, int menu, int item);
// Removes every assignment and blanks their marks.
void clearAllControlKeys(PreferenceRecord tables, std::span<uint8_t> menuBlock);

// The item's mark characters (the last two of its text), or nullopt when
// the item is not there.
std::optional<std::span<uint8_t>> itemMark(std::span<uint8_t> menuBlock, int menu, int item);

// The zero-ended end-key list handed to each wait: the assigned keys.
std::vector<driver::KeyCode> endKeyList(const PreferenceRecord& tables);

}  // namespace tv::shell
