/*
 * Keeps Ctrl-key assignments as two parallel tables plus a count inside a byte record, and mirrors
 * them as a caret and letter at the end of menu item texts. Assigning and clearing edit the tables
 * first and then repaint the affected marks from what remains, so record and menu block must be
 * changed together. At run time a key event is looked up in the key table and rewritten in place
 * as the menu choice stored at the same index.
 */
#include "shell/key_choices.h"

#include <algorithm>

#include "shell/menu_bar.h"

namespace tv::shell {

namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kCaret = '^';

// The item's text (up to its NUL) inside the block, empty when absent.
std::span<uint8_t> itemText(std::span<uint8_t> block, int menu, int item) {
  const int at = menuItemOffset(block, menu, item);
  if (at < 0) return {};
  // The scan also stops at the block's end, so a text without a NUL cannot run past it.
  size_t end = size_t(at);
  while (end < block.size() && block[end] != 0) ++end;
  return block.subspan(size_t(at), end - size_t(at));
}

bool isSeparatorText(std::span<const uint8_t> text) { return !text.empty() && text.back() == '.'; }

void writeMark(std::span<uint8_t> block, uint16_t option, driver::KeyCode key) {
  // The low byte of a key code is the letter's number, so Ctrl+S holds 19 and '@' (64) + 19 gives
  // 'S'. An item without room for a mark is skipped silently.
  if (auto mark = itemMark(block, optionMenu(option), optionItem(option))) {
    (*mark)[0] = kCaret;
    (*mark)[1] = uint8_t('@' + driver::charOf(key));
  }
}

void blankMark(std::span<uint8_t> block, uint16_t option) {
  if (auto mark = itemMark(block, optionMenu(option), optionItem(option)))
    std::fill(mark->begin(), mark->end(), kBlank);
}

// The last assignment of an option, or -1.
int lastIndexOfOption(const PreferenceRecord& t, uint16_t option) {
  for (int i = t.count() - 1; i >= 0; --i)
    if (t.option(i) == option) return i;
  return -1;
}

void removeEntry(PreferenceRecord& t, int index) {
  const int n = t.count();
  // Closing the gap keeps the remaining assignments in order, which decides the mark an item falls
  // back to. The vacated last slot becomes the zero word that ends the key list.
  for (int i = index; i + 1 < n; ++i) t.setEntry(i, t.key(i + 1), t.option(i + 1));
  t.setEntry(n - 1, 0, 0);
  t.totalControlKeys() = int16_t(n - 1);
}

}  // namespace

int PreferenceRecord::count() const {
  // A stored count of -1 or 300 reads as 0, so loops over the tables stay inside them; isSound
  // reads the raw field to tell such a record from an empty one.
  const int n = totalControlKeys();
  return n >= 0 && n <= kMaxControlKeys ? n : 0;
}

void PreferenceRecord::setEntry(int i, driver::KeyCode k, uint16_t o) {
  storeLE<uint16_t>(keyTable().data() + 2 * i, k);
  storeLE<uint16_t>(optionTable().data() + 2 * i, o);
}

int PreferenceRecord::indexOfKey(driver::KeyCode k) const {
  for (int i = 0; i < count(); ++i)
    if (key(i) == k) return i;
  return -1;
}

void PreferenceRecord::setDefaults() {
  std::fill(bytes().begin(), bytes().end(), 0);
  options() = PreferenceOption::kDefaults;
  // The keys the menus have always shown work from the first start.
  setEntry(0, driver::ctrlLetter('S'), optionWord(menus::kCardFiles, kShowCardfileInfoItem));
  setEntry(1, driver::ctrlLetter('K'), optionWord(menus::kOptions, kSetKeyChoicesItem));
  totalControlKeys() = 2;
}

bool PreferenceRecord::isSound(std::span<const uint8_t> menuBlock) const {
  if (size() < kSize) return false;
  const int n = totalControlKeys();
  // The count is range-checked before it serves as an index; at 26, key(n) still lies within the
  // key table, at bytes 52 and 53.
  if (n < 0 || n > kMaxControlKeys || key(n) != 0) return false;
  if (options() & ~PreferenceOption::kAll) return false;
  for (int i = 0; i < n; ++i) {
    const driver::KeyCode k = key(i);
    // indexOfKey returns the first match, so a repeated key fails at its second place: with equal
    // keys at 0 and 2, index 2 gets 0 back.
    if (ctrlKeyFor(k) != k || indexOfKey(k) != i) return false;
    const int menu = optionMenu(option(i)), item = optionItem(option(i));
    if (menuItemOffset(menuBlock, menu, item) < 0) return false;
  }
  return true;
}

char letterOfScanCode(uint8_t scan) {
  // Scan codes follow key positions, not the alphabet, so the letter is found by trying all 26.
  for (char c = 'A'; c <= 'Z'; ++c)
    if (driver::letterScanCode(c) == scan) return c;
  return 0;
}

driver::KeyCode ctrlKeyFor(driver::KeyCode pressed) {
  const char letter = letterOfScanCode(driver::scanOf(pressed));
  return letter ? driver::ctrlLetter(letter) : 0;
}

std::optional<std::span<uint8_t>> itemMark(std::span<uint8_t> menuBlock, int menu, int item) {
  std::span<uint8_t> text = itemText(menuBlock, menu, item);
  // Three characters are the minimum because the first byte doubles as the greyed flag that
  // TranslateKeyEvent tests, and a mark must not cover it.
  if (text.size() < 3 || isSeparatorText(text)) return std::nullopt;
  return text.last(2);
}

void ClearKeyMarks(std::span<uint8_t> menuBlock, int menuCount) {
  for (int m = 1; m <= menuCount; ++m)
    for (int i = 1; i <= menuItemCount(menuBlock, m); ++i)
      if (auto mark = itemMark(menuBlock, m, i); mark && ((*mark)[0] == kCaret || (*mark)[0] == 'F'))
        std::fill(mark->begin(), mark->end(), kBlank);
}

void ApplyKeyMarks(std::span<uint8_t> menuBlock, int menuCount, const PreferenceRecord& tables) {
  // Entries are written in table order, so when an item has several keys the highest index leaves
  // its letter showing.
  for (int i = 0; i < tables.count(); ++i)
    if (optionMenu(tables.option(i)) <= menuCount) writeMark(menuBlock, tables.option(i), tables.key(i));
}

bool TranslateKeyEvent(cards::EventRecord event, const PreferenceRecord& tables, std::span<const uint8_t> menuBlock) {
  if (tables.count() == 0 || event.eventKind() < cards::EventKind::kKey) return false;
  const int i = tables.indexOfKey(event.eventValue());
  if (i < 0) return false;
  const int menu = optionMenu(tables.option(i)), item = optionItem(tables.option(i));
  const int at = menuItemOffset(menuBlock, menu, item);
  // The offset is tested first because a negative one would index outside the block. A refused
  // event keeps its kind and value.
  if (at < 0 || menuBlock[size_t(at)] == kItemGreyed) return false;
  event.eventKind() = cards::EventKind::kMenu;
  event.eventValue() = menuChoice(menu, item);
  return true;
}

bool assignControlKey(PreferenceRecord t, std::span<uint8_t> menuBlock, driver::KeyCode key, int menu, int item) {
  const uint16_t option = optionWord(menu, item);
  const int existing = t.indexOfKey(key);
  if (existing >= 0) {
    const uint16_t old = t.option(existing);
    // The entry is redirected before the old item is searched, otherwise the search would find the
    // key that just moved away.
    t.setEntry(existing, key, option);
    // The old item may still carry another letter, which it then shows.
    if (int other = lastIndexOfOption(t, old); other >= 0) writeMark(menuBlock, old, t.key(other));
    else blankMark(menuBlock, old);
  } else {
    const int n = t.count();
    if (n >= kMaxControlKeys) return false;
    t.setEntry(n, key, option);
    // With at most 25 entries before the append, the new zero word lands at index 26 or lower.
    t.setEntry(n + 1, 0, 0);
    t.totalControlKeys() = int16_t(n + 1);
  }
  writeMark(menuBlock, option, key);
  return true;
}

bool clearControlKeyOf(PreferenceRecord t, std::span<uint8_t> menuBlock, int menu, int item) {
  const uint16_t option = optionWord(menu, item);
  const int i = lastIndexOfOption(t, option);
  if (i < 0) return false;
  removeEntry(t, i);
  // This search must follow the removal. If an item holds A and then B, B is dropped and the mark
  // returns to ^A.
  if (int other = lastIndexOfOption(t, option); other >= 0) writeMark(menuBlock, option, t.key(other));
  else blankMark(menuBlock, option);
  return true;
}

void clearAllControlKeys(PreferenceRecord t, std::span<uint8_t> menuBlock) {
  // Marks go first, since the option table and count that locate them are wiped next.
  for (int i = 0; i < t.count(); ++i) blankMark(menuBlock, t.option(i));
  std::fill(t.keyTable().begin(), t.keyTable().end(), 0);
  std::fill(t.optionTable().begin(), t.optionTable().end(), 0);
  t.totalControlKeys() = 0;
}

std::vector<driver::KeyCode> endKeyList(const PreferenceRecord& tables) {
  std::vector<driver::KeyCode> keys;
  for (int i = 0; i < tables.count(); ++i) keys.push_back(tables.key(i));
  keys.push_back(0);
  return keys;
}

}  // namespace tv::shell
