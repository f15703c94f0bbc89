/*
 * Runs two dialogs: one presents a card whose options byte the user edits, the other assigns Ctrl
 * keys to menu items or clears them. The card dialog lends the byte an extra bit while the card is
 * shown, then strips it and keeps its value in the settings file instead. The key dialog closes
 * its own window before the chosen action opens another; to pick an item the user goes through the
 * real menus, whose first characters are changed for that time and put back by a destructor. When
 * a window or event block cannot be had, the options and assignments stay as they were.
 */
#include "shell/preferences.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "cards/services.h"
#include "driver/screen.h"
#include "driver/widgets.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/windows.h"
#include "shell/commands_shared.h"
#include "shell/list_settings.h"
#include "shell/menu_bar.h"

namespace tv::shell {

using driver::KeyCode;
using driver::Screen;

namespace {

// The event a dialog of these commands ends with, in a block of its own.
class EventBlock {
 public:
  // The allocation can fail, so callers test ok() before they use ref() or event().
  explicit EventBlock(runtime::Runtime& rt)
      : rt_(rt), block_(platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(data::kEventBytes))) {}
  bool ok() const { return bool(block_); }
  uint32_t ref() const { return mainRef(rt_, block_.get()); }
  cards::EventRecord event() const { return cards::EventRecord(block_.data(), data::kEventBytes); }

 private:
  runtime::Runtime& rt_;
  platform::ArenaBlock block_;
};

// ---- Set Key Choices ---------------------------------------------------------

constexpr int kChoicesTop = 7, kChoicesLeft = 15, kChoicesWidth = 52, kChoicesHeight = 16;
constexpr int kChoicesTextRow = 8, kChoicesTextColumn = 17, kChoicesButtonColumn = 20;
// The chooser is given only the first of these rows and the count, not the spacing of 3, so rows
// moved here must still match the ones it works with.
constexpr std::array<int, 4> kChoicesButtonRows = {10, 13, 16, 19};
constexpr std::array<std::string_view, 4> kChoicesLabels = {
    " Assign a control key to a menu option  ", " Clear a menu option of a control key   ",
    " Clear all menu options of control keys ", "                 Cancel"};
// Numbered from 1 in the order of kChoicesLabels, because the chooser's answer is switched on
// directly.
enum ChoicesButton { kAssign = 1, kClearOne, kClearAll, kChoicesCancel };

constexpr int kPickTop = 14, kPickLeft = 8, kPickWidth = 62, kPickHeight = 6;
constexpr int kPickTextRow = 16, kPickTextColumn = 15;
constexpr int kQuestionRow = 15, kQuestionLeft = 9, kQuestionRight = 68, kQuestionTextColumn = 10;
constexpr int kLetterColumn = 66;
constexpr size_t kItemTextShown = 30;

constexpr int kSureLeft = 15, kSureWidth = 50, kSureHeight = 9;
constexpr int kSureTextColumn = 17, kNoColumn = 26, kYesColumn = 46;

constexpr std::array<KeyCode, 2> kEscOnly = {driver::kKeyEsc, 0};

// Every item's first character, to be given back after the menus were
// opened with other items available than the shell's state allows.
class ItemAvailability {
 public:
  // Keeps each item's offset along with its byte, so the block's layout must not change, nor the
  // block go away, while this object lives.
  explicit ItemAvailability(std::span<uint8_t> block) : block_(block) {
    forEachItem([&](int at, std::span<uint8_t>) { firsts_.emplace_back(at, block_[size_t(at)]); });
  }
  // Runs on every return of the caller, also when nothing was chosen. Only first characters go
  // back, so Ctrl-key marks written or cleared at the items' ends in the meantime stay.
  ~ItemAvailability() {
    for (auto [at, first] : firsts_) block_[size_t(at)] = first;
  }
  ItemAvailability(const ItemAvailability&) = delete;
  ItemAvailability& operator=(const ItemAvailability&) = delete;

  void makeAllAvailable() {
    forEachItem([&](int at, std::span<uint8_t>) { block_[size_t(at)] = kItemAvailable; });
  }
  // Exactly the items that carry a mark become available.
  void makeMarkedAvailable() {
    forEachItem([&](int at, std::span<uint8_t> mark) {
      // A blank last mark cell means no key is assigned. Such an item is greyed even if the
      // shell's state had it available.
      block_[size_t(at)] = mark.back() != ' ' ? kItemAvailable : kItemGreyed;
    });
  }

 private:
  template <typename Fn>
  void forEachItem(Fn fn) {
    for (int m = 1; m <= kMenuCount; ++m)
      for (int i = 1; i <= menuItemCount(block_, m); ++i)
        if (auto mark = itemMark(block_, m, i)) fn(menuItemOffset(block_, m, i), *mark);  // separators have none
  }

  std::span<uint8_t> block_;
  std::vector<std::pair<int, uint8_t>> firsts_;
};

struct MenuOption {
  int menu = 0, item = 0;
};

// Waits for a menu choice through the menus themselves, opened at once; an
// assigned Ctrl key gives its item. Esc or anything else chooses nothing.
std::optional<MenuOption> chooseMenuOption(runtime::Runtime& rt, const PreferenceRecord& tables) {
  EventBlock result(rt);
  if (!result.ok()) return std::nullopt;
  cards::service::waitForCommand(rt, result.ref(), 2);
  const cards::EventRecord e = result.event();
  // The menu is in the high byte and the item in the low one, as menuChoice packs them: 0x0307 is
  // menu 3, item 7.
  if (e.eventKind() == cards::EventKind::kMenu) return MenuOption{e.eventValue() >> 8, e.eventValue() & 0xFF};
  // The comparison also lets through kinds numbered above kKey; a value that is not an assigned
  // key gets a negative index and so chooses nothing.
  if (e.eventKind() >= cards::EventKind::kKey)
    if (int i = tables.indexOfKey(e.eventValue()); i >= 0)
      return MenuOption{optionMenu(tables.option(i)), optionItem(tables.option(i))};
  return std::nullopt;
}

// The window in which the user picks a menu option, with its instruction.
class PickWindow {
 public:
  PickWindow(runtime::Runtime& rt, std::string_view text) : rt_(rt), top_(kPickTop + rt.screen.centreOffset) {
    open_ = runtime::openWindow(rt, {top_, kPickLeft}, kPickWidth, kPickHeight);
    if (Screen* s = rt.display(); s && open_)
      s->drawTextBlock(
          {top_ + kPickTextRow - kPickTop, kPickTextColumn, top_ + kPickHeight - 2, kPickLeft + kPickWidth - 2}, text);
  }
  ~PickWindow() {
    // Closes only what was opened, with the same place and size.
    if (open_) runtime::closeWindow(rt_, {top_, kPickLeft}, kPickWidth, kPickHeight);
  }
  PickWindow(const PickWindow&) = delete;
  PickWindow& operator=(const PickWindow&) = delete;
  bool open() const { return open_; }
  // Turns a row of the unshifted layout into a screen row: with a centre offset of 9 the window's
  // top is 23, and layout row 15 becomes 24.
  int row(int layoutRow) const { return top_ + layoutRow - kPickTop; }

 private:
  runtime::Runtime& rt_;
  int top_;
  bool open_ = false;
};

// Asks for the letter to combine with Ctrl for the item: a key with a
// letter key's scan code, or Esc (0).
KeyCode askForLetter(Screen& s, const PickWindow& w, std::span<uint8_t> block, MenuOption option) {
  // An option the block does not hold gives -1, which as a size_t lies beyond the block, so the
  // loop copies nothing and the name is left blank.
  const int at = menuItemOffset(block, option.menu, option.item);
  std::string item;
  for (size_t i = size_t(at); i < block.size() && block[i] != 0 && item.size() < kItemTextShown; ++i)
    item += char(block[i]);
  // The fixed length keeps the gap between the brackets under kLetterColumn: 15 characters before
  // the name, 30 of name and 11 after it, from column 10, lead to column 66. A change to the
  // wording or the length must move that column too.
  item.resize(kItemTextShown, ' ');
  const int top = w.row(kQuestionRow);
  s.clearCells({top, kQuestionLeft, top + 3, kQuestionRight});
  s.drawTextBlock({top, kQuestionTextColumn, top + 3, kQuestionRight},
                  "Assign option \"" + item +
                      "\" to Ctrl-[ ]\r\r"
                      "     Press the key to be combined with the [Ctrl] key.\r"
                      "           Only keys \"A\" through \"Z\" are valid.");
  for (;;) {
    const KeyCode k = s.waitKeyWithCursor(top, kLetterColumn);
    if (k == driver::kKeyEsc || k == driver::kKeyQuit) return 0;
    // A key that gives no Ctrl key is ignored and the wait goes on.
    if (const KeyCode ctrl = ctrlKeyFor(k)) {
      // Control codes count from 1 for A, so code 3 is drawn as '@' + 3, a C.
      s.drawGlyph(top, kLetterColumn, uint8_t('@' + driver::charOf(ctrl)));
      return ctrl;
    }
  }
}

void assignAKey(runtime::Runtime& rt, Screen& s, PreferenceRecord tables, std::span<uint8_t> block) {
  PickWindow w(rt, "Choose the menu option you want to assign a key to.");
  if (!w.open()) return;
  // Declared after the window, so the items get their own availability back before the window
  // closes.
  ItemAvailability availability(block);
  // A key may be assigned to an item that does not apply just now, so the greyed ones must be open
  // to choice as well.
  availability.makeAllAvailable();
  const std::optional<MenuOption> option = chooseMenuOption(rt, tables);
  if (!option) return;
  // A letter of 0 means the question was left, and the tables stay untouched.
  if (const KeyCode key = askForLetter(s, w, block, *option))
    assignControlKey(tables, block, key, option->menu, option->item);
}

void clearAKey(runtime::Runtime& rt, PreferenceRecord tables, std::span<uint8_t> block) {
  PickWindow w(rt, "Choose the menu option that you want to remove the\rControl-key assignment from.");
  if (!w.open()) return;
  ItemAvailability availability(block);
  availability.makeMarkedAvailable();
  // The item can be picked from the menu or by pressing the very Ctrl key that is to be removed.
  if (const std::optional<MenuOption> option = chooseMenuOption(rt, tables))
    clearControlKeyOf(tables, block, option->menu, option->item);
}

void clearAllKeys(runtime::Runtime& rt, Screen& s, PreferenceRecord tables, std::span<uint8_t> block) {
  // Centred on the screen's middle row; never above its top.
  const int top = std::max(0, 7 + (12 - rt.screen.screenRows / 2));
  if (!runtime::openWindow(rt, {top, kSureLeft}, kSureWidth, kSureHeight)) return;
  s.drawTextBlock({top + 1, kSureTextColumn, top + 2, kSureLeft + kSureWidth - 2},
                  "Are you sure that you wish to clear all key\rassignments?");
  s.drawPushButton(top + 6, kNoColumn, 4, "  No", false);
  s.drawPushButton(top + 6, kYesColumn, 4, " Yes", false);
  s.installKeyList(kEscOnly);
  // The focus starts on the first button, No, so that clearing takes a deliberate move.
  int focus = 1;
  const int answer = driver::chooseOnlyButton(s, 2, top + 6, kNoColumn, focus);
  runtime::closeWindow(rt, {top, kSureLeft}, kSureWidth, kSureHeight);
  s.withdrawKeyList();
  // Only the second button clears; any other answer, Esc included, changes nothing.
  if (answer == 2) clearAllControlKeys(tables, block);
}

// ---- Set Preferences -----------------------------------------------------------

// The window, rows 12 - 7 to 12 + 8 of the 25-row layout, and the card's
// place on it: the window's top row, 12 columns left of its left edge.
constexpr int kPreferencesTop = 12 - 7, kPreferencesBottom = 12 + 10;
constexpr int kPreferencesLeft = 17, kPreferencesRight = 64;
constexpr int kCardLeftOfWindow = 12;
// Must lie outside PreferenceOption::kAll: the mask at the end of setPreferences is what keeps
// this bit out of the returned options.
constexpr uint8_t kFoldAccentsBox = 0x10;

}  // namespace

uint8_t setPreferences(runtime::Runtime& rt, platform::ArenaRef preferenceCard) {
  if (preferenceCard == platform::kNoRef) return PreferenceOption::kDefaults;
  const cards::Card card = cards::cardInArena(rt.arena(), preferenceCard);
  // The record works on the card's own bytes, so what the user ticks on the card is read back
  // through it.
  const PreferenceRecord record(card.bytes().subspan(card.valueOffset(), kPreferenceRecordBytes));
  const uint8_t remembered = uint8_t(record.options() & PreferenceOption::kAll);
  EventBlock ending(rt);
  // Tested before the options byte is touched, so a failed allocation leaves the card's boxes
  // alone.
  if (!ending.ok()) return remembered;
  // The fifth box, "Letters match with or without accents", lives in
  // window.conf: it is in the options byte only while the card is shown.
  const bool foldAccents = foldAccentsSetting();
  record.options() = uint8_t(remembered | (foldAccents ? kFoldAccentsBox : 0));
  {
    DialogWindow window(rt, kPreferencesTop, kPreferencesLeft, kPreferencesBottom, kPreferencesRight);
    card.row() = uint8_t(window.top());
    // The column is kept in one byte, where a negative number would wrap to a large one; hence the
    // floor of 0. A window at column 17 puts the card at 5.
    card.column() = uint8_t(std::max(0, window.left() - kCardLeftOfWindow));
    cards::service::presentCard(rt, ending.ref(), mainRef(rt, preferenceCard), {0, 0x0800, 0x0801}, 0);
  }
  // Esc and the Cancel button both end the card with the empty event.
  if (ending.event().eventKind() == cards::EventKind::kNothing) {
    // The remembered byte has no accents bit, and the settings file has not been written yet, so
    // this undoes all five boxes.
    record.options() = remembered;
  } else if (const bool chosen = (record.options() & kFoldAccentsBox) != 0; chosen != foldAccents) {
    setFoldAccentsSetting(chosen);
  }
  record.options() = uint8_t(record.options() & PreferenceOption::kAll);
  return record.options();
}

int KeyChoicesDialog(runtime::Runtime& rt, PreferenceRecord tables, std::span<uint8_t> block) {
  Screen* s = rt.display();
  // Without a display nothing can be asked, and the count is returned as it stands.
  if (s == nullptr) return tables.count();
  const int offset = rt.screen.centreOffset;
  const int top = kChoicesTop + offset;
  if (!runtime::openWindow(rt, {top, kChoicesLeft}, kChoicesWidth, kChoicesHeight)) return tables.count();
  s->drawText(kChoicesTextRow + offset, kChoicesTextColumn, "Would you like to:");
  for (size_t i = 0; i < kChoicesLabels.size(); ++i)
    s->drawPushButton(kChoicesButtonRows[i] + offset, kChoicesButtonColumn, int(kChoicesLabels[i].size()),
                      kChoicesLabels[i], false);
  s->installKeyList(kEscOnly);
  int focus = 1;
  const int action =
      driver::chooseOnlyButtonInColumn(*s, 4, kChoicesButtonColumn, kChoicesButtonRows[0] + offset, focus);
  // Closed before the action runs, as each action opens a window of its own over the same part of
  // the screen.
  runtime::closeWindow(rt, {top, kChoicesLeft}, kChoicesWidth, kChoicesHeight);
  s->withdrawKeyList();
  switch (action) {
    case kAssign: assignAKey(rt, *s, tables, block); break;
    case kClearOne: clearAKey(rt, tables, block); break;
    case kClearAll: clearAllKeys(rt, *s, tables, block); break;
    default: break;
  }
  // The actions were handed copies of `tables`, but these all refer to the same card bytes, so the
  // count here includes their changes.
  return tables.count();
}

}  // namespace tv::shell
