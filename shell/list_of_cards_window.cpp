/*
 * Runs the full-screen list in which the user filters, sorts and picks a card, and the smaller
 * window that chooses its columns. listOfCards draws the status and command rows, lets the table
 * run until a key or press ends it, turns that into a call on CardList, and goes round again.
 * CardList holds the rows, filter and order, while the table state holds the selection; after a
 * change the selection is looked up again by card index, since row numbers have shifted. Choosing
 * a row moves the cardfile to that card and ends the list.
 */
#include "shell/list_of_cards_window.h"

#include <algorithm>
#include <string>

#include "driver/keys.h"
#include "driver/screen.h"
#include "driver/widgets.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/commands_shared.h"
#include "shell/list_of_cards.h"
#include "shell/list_settings.h"
#include "shell/sort_cardfile.h"
#include "shell/window_title.h"
#include "store/access.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"

namespace tv::shell {

namespace {

using driver::KeyCode;

constexpr char kColumnsLabel[] = "Alt+C Columns...";
constexpr char kSortLabel[] = "Alt+S Sort the CardFile this way";
// The labels are drawn at these columns and pressedOn tests presses against the same numbers. The
// first label's 16 characters fill columns 2 to 17, so a longer one must still end before 24.
constexpr int kColumnsColumn = 2, kSortColumn = 24;
constexpr size_t kMostFilterBytes = 40;

// Whether the table ended with a press on `label` drawn at (row, column).
bool pressedOn(const driver::TableEnd& end, int row, int column, std::string_view label) {
  return end.pressRow == row && end.pressColumn >= column && end.pressColumn < column + int(label.size());
}

// "36,000": thousands apart as the status line shows them.
std::string grouped(uint32_t n) {
  std::string s = std::to_string(n);
  // Works from the right so that places still to come stay valid: 1234567 gets a comma at 4, then
  // at 1.
  for (int at = int(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
  return s;
}

std::string statusText(const CardList& list) {
  const std::string all = grouped(list.cardCount()) + (list.cardCount() == 1 ? " card" : " cards");
  if (list.filter().empty()) return all;
  return grouped(list.rowCount()) + " of " + all + "   Search: " + list.filter();
}

// The column whose heading holds cell `offset` of the row (-1: the number).
int columnAt(const CardList& list, int offset) {
  // Has to follow headingLine's layout: with up to 999 cards the first column starts at offset 4.
  // A column 10 wide there answers for 4 to 14, its blank included, and the next starts at 15.
  // Offsets past the last column also give -1.
  int at = int(std::to_string(std::max<uint32_t>(999, list.cardCount())).size()) + 1;
  for (size_t i = 0; i < list.columns().size(); ++i) {
    const int width = list.columns()[i].widthCells;
    if (offset >= at && offset < at + width + 1) return int(i);
    at += width + 1;
  }
  return -1;
}

// Holds the list's window open for as long as the object lives; the destructor closes it, so the
// loop can return from anywhere. The caller must test open() before drawing. On a screen of 25
// rows the table area ends at row 21, the status is on 22 and the commands on 23.
class ListWindow {
 public:
  ListWindow(runtime::Runtime& rt, driver::Screen& s) : rt_(rt) {
    rows_ = s.metrics().rows;
    open_ = runtime::openWindow(rt, {kTop, 0}, 80, rows_ - kTop);
    if (open_) s.drawTitle(" List of Cards ");
  }
  ~ListWindow() {
    if (open_) runtime::closeWindow(rt_, {kTop, 0}, 80, rows_ - kTop);
  }
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;
  bool open() const { return open_; }
  driver::CellRect tableArea() const { return {kTop + 1, 1, rows_ - 4, kListWidthCells}; }
  int statusRow() const { return rows_ - 3; }
  int commandRow() const { return rows_ - 2; }

 private:
  static constexpr int kTop = 1;
  runtime::Runtime& rt_;
  int rows_ = 25;
  bool open_ = false;
};

// Columns...: which objects the list shows and in which order. Space shows
// or hides the object on the line, Left and Right move it earlier or later
// in the row, Enter keeps the choice, Esc leaves it as it was. Returns
// whether the choice changed.
bool chooseColumns(runtime::Runtime& rt, driver::Screen& s, const cards::Card& design, CardList& list) {
  std::vector<int> order;
  std::vector<char> shown;  // per line: shown in the row
  // order and shown run in step, so a move has to swap both. The current columns come first in
  // their order, then the other listable objects in the design's order.
  for (const ListColumn& c : list.columns()) order.push_back(c.object), shown.push_back(1);
  for (int i = 0; i < design.objectCount(); ++i)
    if (listsObject(design.object(i)) && std::find(order.begin(), order.end(), i) == order.end())
      order.push_back(i), shown.push_back(0);
  if (order.empty()) return false;
  const int rows = s.metrics().rows;
  const int height = std::min(int(order.size()) + 6, rows - 4), top = 3, left = 18, width = 44;
  if (!runtime::openWindow(rt, {top, left}, width, height)) return false;
  s.drawTitle(" Columns ");
  s.drawClippedLine(top + height - 3, left + 2, left + width - 2, "Space: show or hide  Left/Right: move");
  s.drawClippedLine(top + height - 2, left + 2, left + width - 2, "Enter: keep  Esc: leave as it was");
  driver::TableState state;
  bool kept = false;
  for (;;) {
    driver::TableLayout table;
    table.area = {top + 1, left + 2, top + height - 5, left + width - 5};
    table.count = int(order.size());
    table.heading = "Objects in the order of the row";
    table.rows = [&](int first, int n) {
      std::vector<std::string> lines;
      for (int i = first; i < first + n; ++i)
        lines.push_back(std::string(shown[size_t(i)] ? "[X] " : "[ ] ") +
                        std::string(design.object(order[size_t(i)]).name()));
      return lines;
    };
    const driver::TableEnd end = driver::runTable(s, table, state);
    const size_t at = size_t(state.selected);
    // Tested before the next branch, because a choice made otherwise than with Enter toggles the
    // line just as Space does.
    if (end.chosen && end.key == driver::kKeyEnter) {
      kept = true;
      break;
    }
    if (end.chosen || end.key == driver::kKeySpace) {
      shown[at] = !shown[at];
    } else if (end.key == driver::kKeyLeft && at > 0) {
      std::swap(order[at], order[at - 1]);
      std::swap(shown[at], shown[at - 1]);
      --state.selected;
    } else if (end.key == driver::kKeyRight && at + 1 < order.size()) {
      std::swap(order[at], order[at + 1]);
      std::swap(shown[at], shown[at + 1]);
      ++state.selected;
    } else if (end.key == driver::kKeyEsc || end.key == driver::kKeyQuit) {
      break;
    }
  }
  runtime::closeWindow(rt, {top, left}, width, height);
  if (!kept) return false;
  std::vector<int> chosen;
  for (size_t i = 0; i < order.size(); ++i)
    if (shown[i]) chosen.push_back(order[i]);
  // Enter counts as a change even when nothing was moved, and columnsFor may still drop chosen
  // objects that do not fit.
  std::vector<ListColumn> columns = columnsFor(design, chosen);
  if (columns.empty()) return false;  // a list of card numbers alone says nothing
  list.setColumns(std::move(columns));
  return true;
}

}  // namespace

void listOfCards(runtime::Runtime& rt, store::CardfileHandle& cardfile, bool foldAccents) {
  driver::Screen* screen = rt.display();
  if (!screen || !cardfile.isOpen() || store::CheckAccess(cardfile, store::Access::kViewing) != 0) return;
  driver::Screen& s = *screen;
  const cards::Card design = currentDesign(rt);
  store::HandleRecords records(cardfile);
  CardList list(rt.arena(), records, design, foldAccents);
  // Kept indices may not suit this design, so they pass through columnsFor; if none is left, the
  // default columns set by the constructor stay.
  if (std::vector<int> kept = listColumnsSetting(cardfile.cardfileName); !kept.empty()) {
    std::vector<ListColumn> columns = columnsFor(design, kept);
    if (!columns.empty()) list.setColumns(std::move(columns));
  }
  const bool maySort = store::CheckAccess(cardfile, store::Access::kEditing) == 0;

  ListWindow w(rt, s);
  if (!w.open()) return;
  driver::TableState state;
  state.selected = int(list.rowOfCard(cardfile.currentIndex));
  // Opens with the current card about halfway down: in a table 20 cells high, row 100 gives top
  // 90. Near the start top stays 0.
  state.top = std::max(0, state.selected - w.tableArea().heightCells() / 2);
  bool failed = false;
  for (;;) {
    // The status and the commands under the table.
    const driver::CellRect a = w.tableArea();
    s.clearCells({w.statusRow(), 1, w.commandRow(), 78});
    s.drawClippedLine(w.statusRow(), 2, 78, failed ? "The CardFile could not be read." : statusText(list));
    s.drawClippedLine(w.commandRow(), kColumnsColumn, 78, kColumnsLabel);
    // The same condition makes the command refuse further down; the two must stay alike.
    s.setDimmed(!maySort || list.sortColumn() < 0 || list.sortDescending());
    s.drawClippedLine(w.commandRow(), kSortColumn, 78, kSortLabel);
    s.setDimmed(false);

    driver::TableLayout table;
    table.area = a;
    table.count = int(list.rowCount());
    table.heading = list.headingLine();
    table.empty =
        list.cardCount() == 0 ? "There are no cards in this CardFile." : "No card holds \"" + list.filter() + "\".";
    table.rows = [&](int first, int n) {
      std::vector<std::string> lines;
      if (list.readRows(uint32_t(first), uint32_t(n), lines) != ListResult::kDone) failed = true;
      return lines;
    };
    const driver::TableEnd end = driver::runTable(s, table, state);
    if (end.chosen) {
      // cardOfRow counts from 0 and the card number from 1.
      store::MoveToCard(cardfile, store::MoveMode::kNumber, list.cardOfRow(uint32_t(state.selected)) + 1);
      return;
    }
    const KeyCode k = end.key;
    ListResult r = ListResult::kDone;
    // The card shown stays the card it was, whatever the rows do.
    const uint32_t selectedCard = list.rowCount() ? list.cardOfRow(uint32_t(state.selected)) : 0;
    if (end.headingColumn >= 0) {
      const int column = columnAt(list, end.headingColumn);
      // A second press on the same heading turns the direction round. The number's heading gives
      // -1, which brings back the cardfile's order.
      const bool again = column >= 0 && column == list.sortColumn();
      r = list.sortBy(column, again && !list.sortDescending());
    } else if (k == driver::kKeyQuit) {
      return;
    } else if (k == driver::kKeyEsc) {
      // Esc first clears a filter, and closes the list only when there is none.
      if (list.filter().empty()) return;
      r = list.setFilter("");
    } else if (k == driver::kKeyBackspace) {
      // One byte is one character in code page 437. A shorter text that is not empty makes
      // setFilter look at all cards again.
      if (!list.filter().empty()) r = list.setFilter(list.filter().substr(0, list.filter().size() - 1));
    } else if (k == driver::altLetter('C') || pressedOn(end, w.commandRow(), kColumnsColumn, kColumnsLabel)) {
      if (chooseColumns(rt, s, design, list)) {
        std::vector<int> objects;
        for (const ListColumn& c : list.columns()) objects.push_back(c.object);
        // Only what the user chose is kept; a file that cannot be written
        // leaves the choice for this time.
        (void)setListColumnsSetting(cardfile.cardfileName, objects);
        // setColumns leaves the sort column's number alone, and that number may now mean another
        // column or none, so the order is reset.
        r = list.sortBy(-1, false);
      }
    } else if (k == driver::altLetter('S') || pressedOn(end, w.commandRow(), kSortColumn, kSortLabel)) {
      if (!maySort || list.sortColumn() < 0 || list.sortDescending()) {
        s.tone(440, 60);
        continue;
      }
      const std::string key(design.object(list.columns()[size_t(list.sortColumn())].object).name());
      const SortResult sorted = SortCardfile(cardfile, makeKeyList({key}), 0);
      setTitleNotice(rt, sorted == SortResult::kSorted ? "CardFile sorted" : "CardFile not sorted");
      // The cardfile's order is now the list's: show it as the cardfile's.
      // The rows kept name cards by their old places: filter afresh.
      const std::string typed = list.filter();
      r = list.sortBy(-1, false);
      // Without this step the typed text would count as a narrowing of itself, and setFilter would
      // look only at the old rows' indices. The empty filter makes every card a row first; with
      // the column already dropped, it sorts nothing.
      if (r == ListResult::kDone) r = list.setFilter("");
      if (r == ListResult::kDone) r = list.setFilter(typed);
      // The sort may have moved the cards, so selectedCard can be out of date. The selection comes
      // from the cardfile's current index, and the continue skips the code at the loop's end that
      // uses selectedCard.
      state.selected = int(list.rowOfCard(cardfile.currentIndex));
      failed = r != ListResult::kDone;
      continue;
    } else if (const uint8_t c = driver::charOf(k); c >= 32 && c != 127 && driver::scanOf(k) != 0) {
      // At 40 bytes further letters are ignored and r stays kDone.
      if (list.filter().size() < kMostFilterBytes) r = list.setFilter(list.filter() + char(c));
    } else {
      continue;
    }
    failed = r != ListResult::kDone;
    const uint32_t row = list.rowOfCard(selectedCard);
    // When the filter has dropped the card, the selection goes to the first row; 0 also serves an
    // empty list.
    state.selected = row < list.rowCount() ? int(row) : 0;
  }
}

}  // namespace tv::shell
