/*
 * Builds a MenuModel from the bar text and the menu block and works out, without drawing, where
 * keys move the highlight. parseMenus makes the model; the other functions read it and keep no
 * state between calls. menuStart gives the opening cursor, and each key then goes with the current
 * cursor through menuStepKey, whose result holds the next cursor and tells the caller whether to
 * go on.
 */
#include "driver/menu.h"

#include <algorithm>
#include <cctype>

namespace tv::driver {
namespace {

// One leading blank or grey mark and the trailing blanks are dropped before the test, so " ... "
// counts as well as "...". Text left empty is no separator, though all_of alone would accept it.
bool isSeparatorText(std::string_view text) {
  if (!text.empty() && (text[0] == ' ' || uint8_t(text[0]) == kMenuGreyed)) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '.'; });
}

// Next selectable item from `item` in direction `step`, wrapping when asked;
// `item` itself when none.
int stepItem(const Menu& menu, int item, int step, bool wrap) {
  int n = int(menu.items.size());
  if (n == 0) return -1;
  int i = item;
  // At most one round of the menu, so a menu with nothing selectable ends the loop and leaves the
  // cursor where it was.
  for (int tries = 0; tries < n; ++tries) {
    i += step;
    if (i < 0 || i >= n) {
      if (!wrap) return item;
      i = (i + n) % n;
    }
    if (menu.items[size_t(i)].selectable()) return i;
  }
  return item;
}

}  // namespace

std::vector<char> menuAccessLetters(const MenuModel& model) {
  std::vector<char> letters;
  for (const Menu& m : model.menus) {
    char chosen = 0;
    for (char c : m.title) {
      const char up = char(std::toupper(uint8_t(c)));
      if (up < 'A' || up > 'Z') continue;
      if (std::find(letters.begin(), letters.end(), up) == letters.end()) {
        chosen = up;
        break;
      }
    }
    // A menu without a letter still gets its 0, because menuForAltKey uses the position in this
    // list as the menu number.
    letters.push_back(chosen);
  }
  return letters;
}

int menuForAltKey(const MenuModel& model, KeyCode key) {
  const std::vector<char> letters = menuAccessLetters(model);
  // Zeros are skipped: altLetter gives 0 for a non-letter, so kKeyNone would otherwise open a menu
  // that has no letter.
  for (size_t i = 0; i < letters.size(); ++i)
    if (letters[i] && altLetter(letters[i]) == key) return int(i);
  return -1;
}

std::optional<MenuModel> parseMenus(std::string_view barText, std::span<const uint8_t> block) {
  MenuModel model;
  size_t i = 0;
  while (i < barText.size()) {
    while (i < barText.size() && barText[i] == ' ') ++i;
    if (i >= barText.size()) break;
    // A single blank stays inside a title; two blanks, or one at the end, close it. "File  Sort
    // by" gives "File" at column 1 and "Sort by" at column 7.
    size_t start = i;
    while (i < barText.size() && !(barText[i] == ' ' && (i + 1 >= barText.size() || barText[i + 1] == ' '))) ++i;
    Menu m;
    m.title = std::string(barText.substr(start, i - start));
    m.barColumn = int(start) + 1;  // the bar keeps one blank cell at its left
    model.menus.push_back(std::move(m));
  }
  size_t at = 0;
  for (Menu& m : model.menus) {
    // A block that stops between two menus is accepted and leaves the rest empty; one that stops
    // inside a menu is refused below.
    if (at >= block.size()) break;
    if (block[at] != kMenuMarker || at + 1 >= block.size()) return std::nullopt;
    int count = block[at + 1];
    at += 2;
    for (int k = 0; k < count; ++k) {
      size_t end = at;
      while (end < block.size() && block[end] != 0) ++end;
      if (end >= block.size()) return std::nullopt;
      MenuItem item;
      item.text.assign(reinterpret_cast<const char*>(block.data() + at), end - at);
      item.greyed = !item.text.empty() && uint8_t(item.text[0]) == kMenuGreyed;
      item.separator = isSeparatorText(item.text);
      m.widthCells = std::max(m.widthCells, int(item.text.size()));
      m.items.push_back(std::move(item));
      at = end + 1;
    }
  }
  return model;
}

int firstSelectableItem(const Menu& menu, int fromItem) {
  for (int i = std::max(0, fromItem); i < int(menu.items.size()); ++i)
    if (menu.items[size_t(i)].selectable()) return i;
  return -1;
}

int lastSelectableItem(const Menu& menu) {
  for (int i = int(menu.items.size()) - 1; i >= 0; --i)
    if (menu.items[size_t(i)].selectable()) return i;
  return -1;
}

MenuCursor menuStart(const MenuModel& model, int menuNumber, int itemNumber) {
  if (model.menus.empty()) return {0, -1};
  int menu = std::clamp(menuNumber, 1, int(model.menus.size())) - 1;
  const Menu& m = model.menus[size_t(menu)];
  // The inner max keeps the upper bound at 1 for an empty menu, since clamp needs its bounds in
  // order.
  int item = std::clamp(itemNumber, 1, std::max(1, int(m.items.size()))) - 1;
  int found = firstSelectableItem(m, item);
  // Nothing from there down, so search from the top: with three items and the last greyed, item 3
  // lands on the first selectable one above.
  if (found < 0) found = firstSelectableItem(m, 0);
  return {menu, found};
}

MenuStep menuStepKey(const MenuModel& model, MenuCursor cursor, KeyCode key, MenuWrap wrap) {
  int menus = int(model.menus.size());
  if (menus == 0) return {cursor, key == kKeyEsc ? MenuAction::Leave : MenuAction::Report};
  cursor.menu = std::clamp(cursor.menu, 0, menus - 1);
  const Menu& m = model.menus[size_t(cursor.menu)];
  switch (key) {
    case kKeyLeft:
    case kKeyRight: {
      int step = key == kKeyLeft ? -1 : 1;
      int next = cursor.menu + step;
      if (next < 0 || next >= menus) {
        if (!wrap.horizontal) return {cursor, MenuAction::Stay};
        next = (next + menus) % menus;
      }
      return {{next, firstSelectableItem(model.menus[size_t(next)])}, MenuAction::Stay};
    }
    case kKeyUp:
    case kKeyDown: {
      const bool up = key == kKeyUp;
      // With nothing highlighted (a menu opened from the bar by the mouse),
      // Down takes the first item and Up the last.
      if (cursor.item < 0)
        return {{cursor.menu, up ? lastSelectableItem(m) : firstSelectableItem(m)}, MenuAction::Stay};
      return {{cursor.menu, stepItem(m, cursor.item, up ? -1 : 1, wrap.vertical)}, MenuAction::Stay};
    }
    case kKeyEnter:
      // The item, unlike the menu, is not clamped above, so its range is checked before the
      // lookup.
      if (cursor.item >= 0 && cursor.item < int(m.items.size()) && m.items[size_t(cursor.item)].selectable())
        return {cursor, MenuAction::Choose};
      return {cursor, MenuAction::Stay};
    case kKeyEsc:
    case kKeyAlt:
    case kKeyF10: return {cursor, MenuAction::Leave};
    default: return {cursor, MenuAction::Report};
  }
}

}  // namespace tv::driver
