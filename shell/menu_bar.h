#pragma once
// The shell's menu bar and pull-down menu block, and the menu update that
// greys the items that do not apply to the shell's state.
//
// Block: per menu a byte FFh, a byte with its item count, then the items as
// NUL-terminated texts padded with blanks to the menu's width. The first
// character is a blank (available) or 8 (greyed); the last two are kept
// blank for the Ctrl-key marks, a blank before them. Items with a key of
// their own (PgDn, F1) show it right-aligned before that blank. A separator
// is full stops across the width.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tv::shell {

constexpr std::string_view kMenuBarText = "..Tallyvane   Find   Cards   CardFiles   Options   Quit";
constexpr int kMenuCount = 6;
constexpr uint8_t kItemAvailable = ' ';
constexpr uint8_t kItemGreyed = 8;

// Menus and items (from 1) the shell names.
namespace menus {
constexpr int kTallyvane = 1, kFind = 2, kCards = 3, kCardFiles = 4, kOptions = 5, kQuit = 6;
}
constexpr uint16_t menuChoice(int menu, int item) { return uint16_t(menu << 8 | item); }
constexpr int kCardsUndoItem = 7, kCardsRedoItem = 8, kCardsRestoreItem = 9;
constexpr uint16_t kLeaveTallyvane = menuChoice(menus::kQuit, 2);
constexpr uint16_t kNoContinue = menuChoice(menus::kQuit, 1);
constexpr int kShowCardfileInfoItem = 10, kSetKeyChoicesItem = 2;

// The block as the program starts with it (every item available).
std::vector<uint8_t> buildMenuBlock();

// Where an item's text starts in the block, or -1 when the menu (1..6) or
// item (1..count) is not there or the block is damaged.
int menuItemOffset(std::span<const uint8_t> block, int menu, int item);
int menuItemCount(std::span<const uint8_t> block, int menu);

// Greys an item whose first character is a blank; anything else (an item
// already greyed, a separator, a request out of range) is left alone.
void makeUnavailable(std::span<uint8_t> block, int menu, int item);
// Every item made available (separators and empty items left alone).
void makeAllAvailable(std::span<uint8_t> block);
bool itemGreyed(std::span<const uint8_t> block, int menu, int item);

// What the menu update needs to know of the shell's state; the shell finds
// each by testing its condition record (data/command_table.h).
struct MenuFacts {
  bool noCardfileOpen = true;    // CardfileState = 1
  bool pastLastCard = false;     // CardNumber > CardCount
  bool beforeFirstCard = false;  // CardNumber < 1
  bool noCards = false;          // CardCount = 0
  bool noLinkBack = false;       // LinkState = 1
  bool noSearch = false;         // SearchState = 1
  bool viewOnly = false;         // ProtectStatus = 2
  bool mayAdd = false;           // ProtectStatus = 3
  bool mayChange = false;        // ProtectStatus = 4
  bool nothingToUndo = false;    // the undo history is empty (and says nothing of why)
  bool nothingToRedo = false;
};
// Makes every item available, then greys what the facts rule out.
void updateMenuBlock(std::span<uint8_t> block, const MenuFacts& facts);

}  // namespace tv::shell
