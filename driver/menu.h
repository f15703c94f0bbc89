#pragma once
// The menu bar and its pull-down menus, as a model read from the shell's bar
// text and menu block, and the navigation policy as pure functions (the
// display layer draws and runs it; tests drive the policy without a screen).
//
// Bar text: menu titles separated by runs of two or more blanks.
// Menu block: per menu a byte FFh, a byte with its item count, then that many
// NUL-terminated items. An item whose first character is 8 is greyed; an item
// of full stops is a separator; neither is ever chosen.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/keys.h"

namespace tv::driver {

constexpr uint8_t kMenuMarker = 0xFF;
constexpr uint8_t kMenuGreyed = 0x08;

struct MenuItem {
  std::string text;  // as stored, first character included
  bool greyed = false;
  bool separator = false;
  bool selectable() const { return !greyed && !separator && !text.empty(); }
};

struct Menu {
  std::string title;
  int barColumn = 0;   // first cell of the title on the bar
  int widthCells = 0;  // widest item
  std::vector<MenuItem> items;
};

struct MenuModel {
  std::vector<Menu> menus;
};

// Reads the bar and the block. Every count and string is checked against the
// block's length; a block that ends early or lacks a marker gives nullopt.
// Menus named on the bar but missing from the block have no items.
std::optional<MenuModel> parseMenus(std::string_view barText, std::span<const uint8_t> block);

// The letter Alt opens each menu with: the first letter of its title that no
// menu before it took (so of "Cards" and "CardFiles" the first takes C, the
// second A), upper case; 0 for a menu left without one.
std::vector<char> menuAccessLetters(const MenuModel& model);
// The menu (from 0) that Alt+letter `key` opens, or -1.
int menuForAltKey(const MenuModel& model, KeyCode key);

struct MenuWrap {
  bool horizontal = false;  // Left on the first menu goes to the last (85h on, 86h off)
  bool vertical = false;    // Up on the first item goes to the last (87h on, 88h off)
};

// 0-based position in the menus; item -1 when the menu has nothing selectable.
struct MenuCursor {
  int menu = 0;
  int item = -1;
  bool operator==(const MenuCursor&) const = default;
};

enum class MenuAction {
  Stay,    // keep running with the new cursor
  Choose,  // the cursor's item is chosen
  Leave,   // leave with nothing chosen (Esc, Alt, F10)
  Report,  // leave and report the key to the caller
};

struct MenuStep {
  MenuCursor cursor;
  MenuAction action = MenuAction::Stay;
};

// The first selectable item of a menu at or after `fromItem` (0-based), or
// -1 when there is none.
int firstSelectableItem(const Menu& menu, int fromItem = 0);
// The last selectable item of a menu, or -1.
int lastSelectableItem(const Menu& menu);
// Start position from the 1-based (menu, item) the caller hands over,
// clamped to the menus and moved to a selectable item.
MenuCursor menuStart(const MenuModel& model, int menuNumber, int itemNumber);
// What a key does at a cursor: Left/Right change menus, Up/Down items
// (greyed items and separators passed over; with no item highlighted Down
// takes the first and Up the last), Enter chooses a selectable item, Esc,
// Alt and F10 leave, any other key is reported. A cursor outside the menus
// is taken to the nearest menu.
MenuStep menuStepKey(const MenuModel& model, MenuCursor cursor, KeyCode key, MenuWrap wrap);

}  // namespace tv::driver
