#include "shell/menu_bar.h"

#include <algorithm>
#include <array>
#include <string>

namespace tv::shell {

namespace {

constexpr std::string_view kSeparator = ".";

struct MenuItem {
  std::string_view text;   // kSeparator marks a separator
  std::string_view key{};  // a key the program gives the item, shown before the mark
};
struct MenuItems {
  std::vector<MenuItem> items;
};

// Built on first use: other files' start-up code may ask for the block
// before this file's statics exist.
const std::array<MenuItems, kMenuCount>& menuTable() {
  static const std::array<MenuItems, kMenuCount> table = {{
      {{{" Help For Tallyvane", "F1"}}},
      {{{" Next Card", "PgDn"},
        {" Previous Card", "PgUp"},
        {" First Card", "Ctrl+Home"},
        {" Last Card", "Ctrl+End"},
        {" Previous Linked Card"},
        {kSeparator},
        {" Find a Card"},
        {" Find Next Card"},
        {" List of Cards", "F4"}}},
      {{{" New Card"},
        {" Delete Card"},
        {" Edit this Card"},
        {kSeparator},
        {" Print Card"},
        {kSeparator},
        {" Undo", "Ctrl+Z"},
        {" Redo", "Ctrl+Y"},
        {" Restore a Deleted Card"}}},
      {{{" Retrieve CardFile"},
        {" New CardFile"},
        {kSeparator},
        {" Change CardFile Design"},
        {" Sort CardFile"},
        {" CardFile Protection"},
        {" Compact CardFile"},
        {kSeparator},
        {" Print CardFile"},
        {" Show CardFile Info"}}},
      {{{" Set Preferences"}, {" Set Key Choices"}}},
      {{{" No - Continue"}, {" Leave Tallyvane"}}},
  }};
  return table;
}

constexpr int kMarkCells = 2;

bool isSeparator(std::span<const uint8_t> block, int offset) {
  return offset >= 0 && size_t(offset) < block.size() && block[offset] == '.';
}

}  // namespace

std::vector<uint8_t> buildMenuBlock() {
  std::vector<uint8_t> block;
  for (const MenuItems& m : menuTable()) {
    // The texts, a fixed key right-aligned after them, a blank and the
    // mark cells.
    size_t content = 0;
    for (const MenuItem& item : m.items)
      if (item.text != kSeparator)
        content = std::max(content, item.text.size() + (item.key.empty() ? 0 : item.key.size() + 2));
    const size_t width = content + 1 + kMarkCells;
    block.push_back(0xFF);
    block.push_back(uint8_t(m.items.size()));
    for (const MenuItem& item : m.items) {
      std::string text = item.text == kSeparator ? std::string(width, '.') : std::string(item.text);
      if (!item.key.empty()) {
        text.resize(content - item.key.size(), ' ');
        text += item.key;
      }
      text.resize(width, ' ');
      block.insert(block.end(), text.begin(), text.end());
      block.push_back(0);
    }
  }
  return block;
}

namespace {

// The offset just behind the item at `pos` (past its NUL), or -1 when the
// block ends first.
int itemEnd(std::span<const uint8_t> block, size_t pos) {
  while (pos < block.size() && block[pos] != 0) ++pos;
  return pos < block.size() ? int(pos + 1) : -1;
}

// The offset of `menu`'s first item and its item count; -1 when the block
// does not hold the menu whole up to its count.
int menuStart(std::span<const uint8_t> block, int menu, int& count) {
  // The count is meaningful only when the result is not -1, since a walk that fails can leave the
  // count of an earlier menu here.
  count = 0;
  if (menu < 1 || menu > kMenuCount) return -1;
  size_t pos = 0;
  for (int m = 1;; ++m) {
    if (pos + 2 > block.size() || block[pos] != 0xFF) return -1;
    count = block[pos + 1];
    pos += 2;
    if (m == menu) return int(pos);
    for (int i = 0; i < count; ++i) {
      const int next = itemEnd(block, pos);
      if (next < 0) return -1;
      pos = size_t(next);
    }
  }
}

}  // namespace

int menuItemCount(std::span<const uint8_t> block, int menu) {
  int count = 0;
  return menuStart(block, menu, count) < 0 ? 0 : count;
}

int menuItemOffset(std::span<const uint8_t> block, int menu, int item) {
  int count = 0;
  int pos = menuStart(block, menu, count);
  if (pos < 0 || item < 1 || item > count) return -1;
  // In the block as built, menu 1 takes 2 + 22 = 24 bytes, so the first item of menu 2 is at 26
  // and its second, 24 bytes on, at 50.
  for (int i = 1; i < item && pos >= 0; ++i) pos = itemEnd(block, size_t(pos));
  return pos >= 0 && size_t(pos) < block.size() ? pos : -1;
}

void makeUnavailable(std::span<uint8_t> block, int menu, int item) {
  int at = menuItemOffset(block, menu, item);
  if (at >= 0 && block[at] == kItemAvailable) block[at] = kItemGreyed;
}

bool itemGreyed(std::span<const uint8_t> block, int menu, int item) {
  int at = menuItemOffset(block, menu, item);
  return at >= 0 && block[at] == kItemGreyed;
}

void makeAllAvailable(std::span<uint8_t> block) {
  for (int m = 1; m <= kMenuCount; ++m) {
    int count = 0;
    int at = menuStart(block, m, count);
    for (int i = 1; i <= count && at >= 0 && size_t(at) < block.size(); ++i) {
      // An empty item's first byte is its NUL; a blank there would remove the end of the text and
      // join it to the next item.
      if (block[at] != 0 && !isSeparator(block, at)) block[at] = kItemAvailable;
      at = itemEnd(block, size_t(at));
    }
  }
}

void updateMenuBlock(std::span<uint8_t> block, const MenuFacts& f) {
  using namespace menus;
  makeAllAvailable(block);
  auto grey = [&](int menu, std::initializer_list<int> items) {
    for (int item : items) makeUnavailable(block, menu, item);
  };
  if (f.noCardfileOpen) {
    grey(kFind, {1, 2, 3, 4, 5, 7, 8, 9});
    grey(kCards, {1, 2, 3, 5, 7, 8, 9});
    grey(kCardFiles, {4, 5, 6, 7, 9, 10});
    return;
  }
  if (f.pastLastCard) grey(kFind, {1});
  if (f.beforeFirstCard) grey(kFind, {2});
  if (f.noCards) grey(kFind, {3, 4, 7});
  if (f.noLinkBack) grey(kFind, {5});
  if (f.noSearch) grey(kFind, {8});
  if (f.nothingToUndo) grey(kCards, {7});
  if (f.nothingToRedo) grey(kCards, {8});
  // Each command that changes the cardfile needs the access level the
  // store checks for it: the menu offers exactly what would be allowed.
  struct Needs {
    int menu, item, level;
  };
  static constexpr Needs kNeeds[] = {
      {kCards, 1, 1},  // New Card: cards are inserted,
      {kCards, 2, 1},  // Delete Card: deleted
      {kCards, 3, 1},  // Edit this Card: and written at level 1
      {kCards, 7, 1},  // Undo, Redo and Restore a Deleted Card: the same changes
      {kCards, 8, 1},     {kCards, 9, 1}, {kCardFiles, 4, 3},  // Change CardFile Design
      {kCardFiles, 5, 2},                                      // Sort CardFile
      {kCardFiles, 6, 3},                                      // CardFile Protection
      {kCardFiles, 7, 2},                                      // Compact CardFile
  };
  const int granted = f.viewOnly ? 0 : f.mayAdd ? 1 : f.mayChange ? 2 : 3;
  for (const Needs& n : kNeeds)
    if (granted < n.level) makeUnavailable(block, n.menu, n.item);
}

}  // namespace tv::shell
