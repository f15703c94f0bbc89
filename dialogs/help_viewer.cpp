/*
 * Runs a modal window that shows the pages of an installed help file, with lists to choose pages
 * from and a history to go back through. installHelp opens the file and binds F1; F1 and the
 * service call both end in showHelp, which saves the display, builds a HelpWindow and calls its
 * run. run waits for events and hands them to showPage, runList or backUp, which share the current
 * page, the focus and the history ring. Quitting travels through done_: the inner loops set it and
 * the loops around them test it, so a quit key inside a list or page picker unwinds the whole
 * window.
 */
#include "dialogs/help_viewer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::dialogs {

using driver::CellRect;
using driver::KeyCode;
using driver::Screen;
using namespace help;

namespace {

// Bytes of the caller's file name that installHelpService reads before it stops looking for the
// NUL; what was read by then is the name.
constexpr size_t kNameLimit = 80;
// Bounds the table size given in value[0], so a large count copies at most 4096 bytes.
constexpr size_t kTopicTableLimit = 4096;

// Kept by the runtime between calls. topicTable is a copy of the caller's bytes, while topicWord
// is a reference into the arena that is read anew for each request, so the program changes its
// topic by writing the word. hookAdded survives a second installHelp, which keeps the stop hook
// from being added twice.
struct HelpState {
  HelpFile file;
  bool on = false;
  bool hookAdded = false;
  bool showing = false;  // F1 inside the window does nothing
  std::vector<uint8_t> topicTable;
  platform::ArenaRef topicWord = platform::kNoRef;
};

HelpState& helpState(runtime::Runtime& rt) { return rt.state<HelpState>(); }

void beep(runtime::Runtime& rt) {
  if (Screen* s = rt.display()) s->tone(880, 120);
}

// ---- Layout (25-row screen; rows move down by CentreOffset) ---------------------

constexpr int kWindowWidth = kWindowRight - kWindowLeft + 1;   // 77
constexpr int kWindowHeight = kWindowBottom - kWindowTop + 1;  // 21
constexpr int kButtonRow = kWindowBottom - 1;
constexpr int kBarColumn = kWindowRight - 2;                       // the bar's two columns end inside the frame
constexpr int kBarTop = kFirstLineRow, kBarBottom = kBarTop + 14;  // 13 track positions
// The bar spans rows 5 to 19. Its two end rows page back and forward, which leaves rows 6 to 18,
// positions 1 to 13, for pageForTrack.
constexpr int kTrackPositions = kBarBottom - kBarTop - 1;
// Columns 3 to 74 hold the 72 cells of a full line and leave column 75 empty before the bar at 76.
constexpr int kTextLeft = kFirstLineColumn, kTextRight = kBarColumn - 2;
constexpr int kListTop = kFirstLineRow + 3;  // under the two lines of the prompt
constexpr int kListBottom = kTextBottomRow;
// Rows 8 to 20, so 13 entries show at once.
constexpr int kListRows = kListBottom - kListTop + 1;
// Entries that PgUp and PgDn move the selection by, about half of those shown.
constexpr int kListPage = 6;

struct HelpButton {
  int column;
  const char* label;
};
// A button answers to clicks over its label plus 2 cells, so Related Topics covers columns 17 to
// 32. The order must match ButtonIndex, because focus_ and buttonAt use positions in this array as
// button codes.
constexpr std::array<HelpButton, 5> kButtons{
    {{7, "Cancel"}, {17, "Related Topics"}, {35, "Table of Contents"}, {56, "Index"}, {65, "   Back Up"}}};
enum ButtonIndex { kCancel = 0, kRelated, kContents, kIndex, kBackUp };

constexpr char kListPrompt[] = "Please select a page.\r    (Use arrow keys to move cursor.)";

enum class ListKind : uint8_t { Contents = 0, Related = 1, Index = 2 };

// Back Up's ring: what was on view when a page was chosen from a list.
struct HistoryEntry {
  uint16_t page = 0;
  uint16_t selected = 0, top = 0;  // the list's position
  uint8_t listState = 0;           // 1: the list was open
  ListKind list = ListKind::Contents;
};
constexpr size_t kHistorySize = 9;

// Puts a comma wherever a multiple of three digits is left to write: in 12345 that is at i = 2,
// with 3 digits left, giving 12,345. The longest result, 65,535, has six characters, which is the
// label width choosePage relies on.
std::string withThousands(uint16_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Folds ASCII letters only; other bytes come back unchanged.
uint8_t folded(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }

// A letter or digit typed in a list: the next entry after `selected` that
// can be chosen and begins with it (round from the top); -1 for other keys
// and when none does.
template <typename Choosable>
int letterJump(const std::vector<HelpListEntry>& list, int selected, KeyCode key, const Choosable& choosable) {
  const uint8_t ch = folded(driver::charOf(key));
  if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) || driver::isNonKeyAnswer(key)) return -1;
  const int count = int(list.size());
  for (int step = 1; step <= count; ++step) {
    // Steps run from 1 to count, so the selected entry itself is tried last and is the answer when
    // no other entry matches. With 5 entries and entry 3 selected the order is 4, 0, 1, 2, 3.
    const int i = (selected + step) % count;
    if (!choosable(i)) continue;
    const std::string text = helpPlainText(list[size_t(i)].text);
    // Leading spaces are skipped, so an indented entry is found by its first visible character; a
    // blank entry never matches.
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && folded(uint8_t(text[first])) == ch) return i;
  }
  return -1;
}

// One showing of the help window. It lives for a single call of run, so the Back Up history starts
// empty each time help is opened. Rows are kept in 25-row terms and pass through row() just before
// drawing or hit testing.
class HelpWindow {
 public:
  HelpWindow(runtime::Runtime& rt, Screen& s, HelpState& state)
      : rt_(rt), s_(s), file_(state.file), off_(rt.screen.centreOffset) {}

  void run(uint16_t topic);

 private:
  int row(int r) const { return r + off_; }
  CellRect textArea() const { return {row(kFirstLineRow), kTextLeft, row(kTextBottomRow), kTextRight}; }

  void drawFrame();
  void drawTitle();
  void drawButtons();
  void toggleFocus();
  void drawStyledText(int r, int column, int lastColumn, std::string_view text);
  void showNote(std::string_view note);
  // Shows page n when it is another page that reads; false otherwise.
  bool showPage(uint16_t n, bool force = false);
  void drawPage();
  bool activate(int button);
  int buttonAt(int r, int c) const;
  uint16_t pageForTrack(int position) const;

  // A list over the text area; returns when the user leaves it or chooses.
  void runList(ListKind kind, uint16_t selected = 0, uint16_t top = 0, bool restoring = false);
  std::optional<std::vector<HelpListEntry>> listFor(ListKind kind) const;
  void drawList(const std::vector<HelpListEntry>& list, int selected, int top);
  // A page of an index entry with several pages, or 0.
  uint16_t choosePage(const std::vector<uint16_t>& pages);
  void remember(ListKind kind, int selected, int top);
  void backUp();

  runtime::Runtime& rt_;
  Screen& s_;
  // Belongs to HelpState and must stay open for as long as run is looping.
  const HelpFile& file_;
  int off_;
  // 0 until a page has been read; showPage then changes it together with page_, so the number in
  // the title matches the text on view.
  uint16_t pageNumber_ = 0;
  std::optional<HelpPage> page_;
  const char* listShown_ = nullptr;  // the list shown in place of the page, if any
  int focus_ = kCancel;
  int pendingButton_ = -1;  // a button clicked while a list was shown, to act next
  // Set by Cancel and by the quit key in the lists, notes and page picker; run ends when it sees
  // it.
  bool done_ = false;
  std::array<HistoryEntry, kHistorySize> history_{};
  // historyNext_ is the slot to be written next, historyCount_ the number of entries that can
  // still be gone back to, at most 9.
  size_t historyCount_ = 0, historyNext_ = 0;
};

void HelpWindow::drawTitle() {
  // A list names itself: the page behind it is not what is shown.
  const std::string title =
      listShown_ ? " Help -- " + std::string(listShown_) + " " : " Help -- Page " + std::to_string(pageNumber_) + " ";
  bool wasInverse = s_.inverse();
  s_.setInverse(true);
  // Cleared first because a shorter title would leave the ends of a longer one standing.
  s_.clearCells({row(kWindowTop), kWindowLeft + 1, row(kWindowTop), kWindowRight - 1});
  // Centred in the 75 cells inside the frame: a title of 17 characters starts at column 3 + (75 -
  // 17) / 2 = 32.
  s_.drawText(row(kWindowTop), kWindowLeft + 1 + (kWindowWidth - 2 - int(title.size())) / 2, title);
  s_.setInverse(wasInverse);
}

void HelpWindow::drawButtons() {
  for (const HelpButton& b : kButtons) {
    std::string_view label = b.label;
    s_.drawPushButton(row(kButtonRow), b.column, int(label.size()), label, false);
  }
}

// run calls this before and after each wait with the same focus_. The focus may change only after
// the second call, or the two calls would act on different buttons.
void HelpWindow::toggleFocus() {
  const HelpButton& b = kButtons[size_t(focus_)];
  int width = int(std::string_view(b.label).size()) + 2;
  s_.drawFocusFrame(b.column * 8, row(kButtonRow) * 8, width * 8, 8);
}

void HelpWindow::drawFrame() {
  drawTitle();
  drawButtons();
}

// Walks the bytes of a line, switching fonts on control bytes and advancing the column on
// printable ones. Text past lastColumn is not drawn but still counts columns. The remaining bytes
// below 32, such as the section mark of list texts, draw nothing and take no column.
void HelpWindow::drawStyledText(int r, int column, int lastColumn, std::string_view text) {
  const auto& styles = file_.styles();
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = uint8_t(text[i]);
    switch (c) {
      case kNormalStyle: s_.selectNormalFont(); break;
      case kStyle1: s_.selectTextStyle(styles[0]); break;
      case kStyle2: s_.selectTextStyle(styles[1]); break;
      case kLinkStyle: s_.selectTextStyle(styles[2]); break;
      case kTab:
        // The byte after a tab is a column count and is consumed here, so it is not taken for a
        // character or style code. From column 3, a tab with count 5 puts the next character at
        // column 8. A tab that ends the text does nothing.
        if (i + 1 < text.size()) column += uint8_t(text[++i]);
        break;
      default:
        if (c >= 32) {
          if (column <= lastColumn) s_.drawGlyph(r, column, c);
          ++column;
        }
    }
  }
  // Keeps a style left open at the end of one line from running into the next text drawn.
  s_.selectNormalFont();
}

// Redraws the text area, scroll bar and title from page_. Pictures go first, so the text lines are
// drawn over them. With no page read the area is left blank.
void HelpWindow::drawPage() {
  s_.clearCells(textArea());
  if (page_) {
    for (const HelpPicture& p : page_->pictures) {
      uint8_t ink = s_.ink();
      // Colours from 16 up leave the current ink in place; the ink is put back after each picture.
      if (p.colour < 16) s_.setInk(p.colour);
      for (int y = 0; y < p.heightCells; ++y)
        for (int x = 0; x < p.widthCells; ++x) {
          // Each cell is 8 bytes and cells are stored row by row: in a picture 4 cells wide, the
          // cell at y = 1, x = 2 starts at byte (1 * 4 + 2) * 8 = 48.
          const uint8_t* cell = p.bits.data() + (size_t(y) * size_t(p.widthCells) + size_t(x)) * 8;
          s_.drawCellBitmap(row(p.row + y), p.column + x, std::span<const uint8_t, 8>(cell, 8));
        }
      s_.setInk(ink);
    }
    for (size_t i = 0; i < page_->lines.size(); ++i)
      drawStyledText(row(kFirstLineRow + int(i)), kTextLeft, kTextRight, page_->lines[i]);
  }
  // The bar counts from 0, so its range is the page count less one and the thumb stands at the
  // page number less one.
  s_.drawScrollBar(kBarColumn, row(kBarTop), row(kBarBottom), std::max(0, int(file_.pageCount()) - 1));
  s_.setScrollThumb(int(pageNumber_) - 1);
  // Must be cleared before drawTitle, which would otherwise still name the list instead of the
  // page.
  listShown_ = nullptr;
  drawTitle();
}

// Callers may pass the page number plus or minus one without checking: page 0 and numbers past the
// last are refused here. force redraws the current page, which is needed when a list has been
// drawn over it.
bool HelpWindow::showPage(uint16_t n, bool force) {
  if (n < 1 || n > file_.pageCount() || (n == pageNumber_ && !force)) return false;
  // Read into a local first, so a failed read leaves the page number and page as they were.
  std::optional<HelpPage> p = file_.page(n);
  if (!p) return false;  // a damaged page is not shown
  pageNumber_ = n;
  page_ = std::move(p);
  drawPage();
  return true;
}

// Covers the text area until a key or mouse press, then brings the page back. Quit also sets
// done_, so the window closes instead of returning to the page.
void HelpWindow::showNote(std::string_view note) {
  s_.clearCells(textArea());
  s_.drawText(row(kFirstLineRow + 1), kTextLeft + 2, note);
  for (;;) {
    driver::EventResult e = s_.nextEvent();
    if (e.code == driver::kKeyQuit) done_ = true;
    if (e.code == driver::kKeyQuit || e.isKey() || e.code == driver::kMousePressOutside) break;
  }
  drawPage();
}

// Takes screen cells, not pixels, and answers an index into kButtons or -1. The end column is
// exclusive: Cancel starts at 7, is 8 cells wide and covers 7 to 14.
int HelpWindow::buttonAt(int r, int c) const {
  if (r != row(kButtonRow)) return -1;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    int width = int(std::string_view(kButtons[i].label).size()) + 2;
    if (c >= kButtons[i].column && c < kButtons[i].column + width) return int(i);
  }
  return -1;
}

// Position 1 (top) is page 1, position 13 the last page, the rest spread
// evenly between them.
uint16_t HelpWindow::pageForTrack(int position) const {
  int n = file_.pageCount();
  position = std::clamp(position, 1, kTrackPositions);
  // The added 6 rounds to the nearest of the 12 steps. With 100 pages, position 7 gives 1 + (6 *
  // 99 + 6) / 12 = 51 and position 13 gives 1 + 1194 / 12 = 100; with one page every position
  // gives 1.
  return uint16_t(1 + ((position - 1) * (n - 1) + (kTrackPositions - 1) / 2) / (kTrackPositions - 1));
}

bool HelpWindow::activate(int button) {
  switch (button) {
    case kCancel: done_ = true; return true;
    case kRelated: runList(ListKind::Related); return true;
    case kContents: runList(ListKind::Contents); return true;
    case kIndex: runList(ListKind::Index); return true;
    case kBackUp: backUp(); return true;
  }
  return false;
}

// Opens the window, shows the topic's page and loops until Esc, quit or Cancel. A file without
// pages opens no window at all.
void HelpWindow::run(uint16_t topic) {
  if (file_.pageCount() == 0) return;
  const uint16_t first = file_.pageForTopic(topic);
  // The window can open in the middle of other drawing, so the ink, font, clip, hot spots and key
  // list in force at that moment are reset here. showHelp has saved the display state beforehand
  // and puts it back afterwards.
  s_.setInk(driver::kBlack);
  s_.setPaper(driver::kWhite);
  s_.setInverse(false);
  s_.setDimmed(false);
  s_.clearClip();
  s_.selectNormalFont();
  s_.withdrawHotSpots();
  s_.installSecondHotSpots(platform::kNoRef);
  s_.withdrawKeyList();
  if (!runtime::openWindow(rt_, {row(kWindowTop), kWindowLeft}, kWindowWidth, kWindowHeight)) {
    runtime::showError(rt_, runtime::ErrorMessage::kNoMemory, 0);
    return;
  }
  drawFrame();
  // If the topic's page does not read, page 1 is tried instead. If that fails as well, the window
  // stays open with pageNumber_ at 0.
  if (!showPage(first, true)) showPage(1, true);
  while (!done_) {
    toggleFocus();
    driver::EventResult e = s_.nextEvent();
    toggleFocus();
    KeyCode k = e.code;
    if (k == driver::kKeyQuit || k == driver::kKeyEsc) break;
    if (k == driver::kKeyPgUp) {
      // From page 1 this asks for page 0, which showPage refuses, so paging stops at the ends
      // without a test here.
      showPage(uint16_t(pageNumber_ - 1));
    } else if (k == driver::kKeyPgDn) {
      showPage(uint16_t(pageNumber_ + 1));
    } else if (k == driver::kKeyLeft) {
      focus_ = (focus_ + int(kButtons.size()) - 1) % int(kButtons.size());
    } else if (k == driver::kKeyRight) {
      focus_ = (focus_ + 1) % int(kButtons.size());
    } else if (k == driver::kKeyHome) {
      focus_ = 0;
    } else if (k == driver::kKeyEnd) {
      focus_ = int(kButtons.size()) - 1;
    } else if (k == driver::kKeyTab || k == driver::kKeyShiftTab) {
      const int n = int(kButtons.size());
      focus_ = (focus_ + (k == driver::kKeyTab ? 1 : n - 1)) % n;
    } else if (k == driver::kKeyEnter) {
      activate(focus_);
    } else if (k == driver::kMousePressOutside) {
      // Mouse positions come in pixels; cells are 8 pixels each way.
      const int r = e.yPixels / 8, c = e.xPixels / 8;
      if (int b = buttonAt(r, c); b >= 0) {
        focus_ = b;
        s_.trackButton();
        activate(b);
      } else if (c >= kBarColumn && c <= kBarColumn + 1 && r >= row(kBarTop) && r <= row(kBarBottom)) {
        // Row 5 goes one page back, row 19 one forward, and rows 6 to 18 become track positions 1
        // to 13.
        if (r == row(kBarTop)) showPage(uint16_t(pageNumber_ - 1));
        else if (r == row(kBarBottom)) showPage(uint16_t(pageNumber_ + 1));
        else showPage(pageForTrack(r - row(kBarTop)));
      }
    }
    // A button clicked while a list was shown acts now, as a click on the
    // page would have.
    while (pendingButton_ >= 0 && !done_) {
      // Cleared before activate, because the button may open another list in which a button is
      // clicked again. Clearing it afterwards would lose that click. The loop carries on until no
      // click is left over.
      const int b = pendingButton_;
      pendingButton_ = -1;
      activate(b);
    }
    // F1 and every other key do nothing here.
  }
  runtime::closeWindow(rt_, {row(kWindowTop), kWindowLeft}, kWindowWidth, kWindowHeight);
}

// ---- Lists -------------------------------------------------------------------

std::optional<std::vector<HelpListEntry>> HelpWindow::listFor(ListKind kind) const {
  if (kind == ListKind::Contents) return file_.contents();
  if (kind == ListKind::Index) return file_.index();
  // The related list is built from the current page's numbers; a page whose title does not read is
  // left out. These entries never start a section and carry no further pages.
  std::vector<HelpListEntry> list;
  if (page_)
    for (uint16_t p : page_->related)
      if (std::optional<std::string> t = file_.title(p)) list.push_back({*t, p, false, {}});
  return list;
}

// Repaints the whole list for each change. listShown_ must already be set, since drawTitle takes
// the heading from it.
void HelpWindow::drawList(const std::vector<HelpListEntry>& list, int selected, int top) {
  drawTitle();
  s_.clearCells(textArea());
  s_.drawTextBlock({row(kFirstLineRow), kTextLeft + 2, row(kFirstLineRow + 1), kTextRight}, kListPrompt);
  for (int i = 0; i < kListRows && top + i < int(list.size()); ++i) {
    const HelpListEntry& e = list[size_t(top + i)];
    const int r = row(kListTop + i);
    // Entries without a page are headings and stand at indent 1; those that can be chosen stand at
    // indent 3.
    drawStyledText(r, kTextLeft + (e.page == 0 ? 1 : 3), kTextRight - 1, e.text);
    // Inverts what is already drawn, so it has to follow the text.
    if (top + i == selected) s_.invertCells({r, kTextLeft + 1, r, kTextRight - 1});
  }
}

// Stores the page being left, so it must run before showPage changes pageNumber_. After a tenth
// call slot 0 holds the newest entry, historyNext_ is 1 and the count stays at 9.
void HelpWindow::remember(ListKind kind, int selected, int top) {
  history_[historyNext_] = {pageNumber_, uint16_t(selected), uint16_t(top), 1, kind};
  historyNext_ = (historyNext_ + 1) % kHistorySize;
  historyCount_ = std::min(historyCount_ + 1, kHistorySize);
}

void HelpWindow::backUp() {
  if (historyCount_ == 0) return;
  // Adding the ring size before taking one off keeps the unsigned index from wrapping below zero:
  // from slot 0 it gives 8.
  historyNext_ = (historyNext_ + kHistorySize - 1) % kHistorySize;
  --historyCount_;
  const HistoryEntry h = history_[historyNext_];
  // The page goes back first and the list is opened over it, so leaving the list with Esc shows
  // the page it was opened from.
  showPage(h.page);
  if (h.listState) runList(h.list, h.selected, h.top, true);
}

// Offers the pages as buttons, six to a row and at most 18. The answer is 0 on Esc, on quit and
// when the window does not open; quit sets done_ too. pages must not be empty, as the arrow keys
// take remainders by its count.
uint16_t HelpWindow::choosePage(const std::vector<uint16_t>& pages) {
  constexpr int kTop = 8, kLeft = 11, kWidth = 58, kHeight = 11, kPerRow = 6, kSpacing = 9, kLabel = 6;
  if (!runtime::openWindow(rt_, {row(kTop), kLeft}, kWidth, kHeight)) return 0;
  s_.drawTextBlock({row(kTop + 1), kLeft + 3, row(kTop + 2), kLeft + kWidth - 2}, kListPrompt);
  const int count = int(std::min(pages.size(), kMaxIndexPages));
  auto place = [&](int i) {
    // Button 7 falls in the second row and second column: row 8 + 4 + 2 = 14, column 11 + 3 + 9 =
    // 23.
    return std::pair{row(kTop + 4 + 2 * (i / kPerRow)), kLeft + 3 + kSpacing * (i % kPerRow)};
  };
  for (int i = 0; i < count; ++i) {
    auto [r, c] = place(i);
    std::string label = withThousands(pages[size_t(i)]);
    // Padded on the left to six characters, so the numbers line up at their last digit.
    label.insert(0, size_t(std::max(0, kLabel - int(label.size()))), ' ');
    s_.drawPushButton(r, c, kLabel, label, false);
  }
  int focus = 0;
  uint16_t chosen = 0;
  for (bool leave = false; !leave;) {
    auto [fr, fc] = place(focus);
    s_.drawFocusFrame(fc * 8, fr * 8, (kLabel + 2) * 8, 8);
    driver::EventResult e = s_.nextEvent();
    s_.drawFocusFrame(fc * 8, fr * 8, (kLabel + 2) * 8, 8);
    switch (e.code) {
      case driver::kKeyQuit: done_ = true; [[fallthrough]];
      case driver::kKeyEsc: leave = true; break;
      case driver::kKeyEnter:
        chosen = pages[size_t(focus)];
        leave = true;
        break;
      // Left and Right wrap round through all buttons, while Up and Down stay put when no button
      // lies above or below.
      case driver::kKeyLeft: focus = (focus + count - 1) % count; break;
      case driver::kKeyRight: focus = (focus + 1) % count; break;
      case driver::kKeyUp:
        if (focus >= kPerRow) focus -= kPerRow;
        break;
      case driver::kKeyDown:
        if (focus + kPerRow < count) focus += kPerRow;
        break;
      case driver::kMousePressOutside:
        for (int i = 0; i < count; ++i) {
          auto [r, c] = place(i);
          if (e.yPixels / 8 == r && e.xPixels / 8 >= c && e.xPixels / 8 < c + kLabel + 2) {
            chosen = pages[size_t(i)];
            leave = true;
          }
        }
        break;
      default: break;
    }
  }
  runtime::closeWindow(rt_, {row(kTop), kLeft}, kWidth, kHeight);
  return chosen;
}

// Shows a list and loops until a page is chosen or the list is left. A choice records the current
// position in the history and shows the new page; leaving redraws the old one. A list with no
// entry to choose, including one that could not be read, shows a note instead.
void HelpWindow::runList(ListKind kind, uint16_t selectedAt, uint16_t topAt, bool restoring) {
  const char* none = kind == ListKind::Contents ? "There is no Table of Contents at this time."
                     : kind == ListKind::Index  ? "There is no Index at this time."
                                                : "There is no Related Topics for this page.";
  std::optional<std::vector<HelpListEntry>> read = listFor(kind);
  std::vector<HelpListEntry> list = read.value_or(std::vector<HelpListEntry>{});
  const int count = int(list.size());
  auto choosable = [&](int i) { return i >= 0 && i < count && list[size_t(i)].page != 0; };
  int first = 0;
  while (first < count && !choosable(first)) ++first;
  if (first >= count) {
    showNote(none);
    return;
  }
  // Ends at first at the latest, which is known to be choosable by now.
  int last = count - 1;
  while (!choosable(last)) --last;
  // The nearest entry that can be chosen from i in direction dir (or i's
  // other side when that way holds none).
  auto settle = [&](int i, int dir) {
    // Clamping makes moves past either end stop at the outermost entry that can be chosen. With a
    // heading at 3 and entries at 2 and 4, Down from 2 asks for 3 and lands on 4, and Up from 4
    // lands on 2.
    i = std::clamp(i, first, last);
    for (int j = i; j >= first && j <= last; j += dir)
      if (choosable(j)) return j;
    for (int j = i; j >= first && j <= last; j -= dir)
      if (choosable(j)) return j;
    return first;
  };
  listShown_ = kind == ListKind::Contents ? "Table of Contents" : kind == ListKind::Index ? "Index" : "Related Topics";
  // A remembered position goes through settle and the clamp, so it still lands on a valid entry.
  int selected = restoring ? settle(selectedAt, 1) : first;
  int top = restoring ? std::clamp(int(topAt), 0, std::max(0, count - 1)) : 0;
  auto sectionStart = [&](int i) {
    while (i > 0 && !list[size_t(i)].startsSection) --i;
    return i;
  };
  for (;;) {
    // Scrolls just far enough to show the selection. With top 0 and entry 20 selected, top becomes
    // 20 - 13 + 1 = 8 and the entry stands on the last row.
    if (selected < top) top = selected;
    if (selected >= top + kListRows) top = selected - kListRows + 1;
    drawList(list, selected, top);
    driver::EventResult e = s_.nextEvent();
    KeyCode k = e.code;
    int lastShown = std::min(count, top + kListRows) - 1;
    if (k == driver::kKeyQuit) {
      done_ = true;
      break;
    }
    if (k == driver::kKeyEsc || k == driver::kKeyTab || k == driver::kKeyShiftTab) break;  // back to the buttons
    if (k == driver::kMousePressOutside) {
      if (const int b = buttonAt(e.yPixels / 8, e.xPixels / 8); b >= 0) {
        focus_ = b;
        s_.trackButton();
        // Left for run to carry out once this list has returned; acting here would open one list
        // inside another.
        pendingButton_ = b;
        break;
      }
    }
    if (const int jump = letterJump(list, selected, k, choosable); jump >= 0) {
      selected = jump;
      continue;
    }
    if (k == driver::kKeyUp) selected = settle(selected - 1, -1);
    else if (k == driver::kKeyDown) selected = settle(selected + 1, 1);
    else if (k == driver::kKeyPgUp) selected = settle(selected - kListPage, -1);
    else if (k == driver::kKeyPgDn) selected = settle(selected + kListPage, 1);
    else if (k == driver::kKeyHome) selected = settle(top, 1);
    else if (k == driver::kKeyEnd) selected = settle(lastShown, -1);
    else if (k == driver::kKeyCtrlHome) selected = first;
    else if (k == driver::kKeyCtrlEnd) selected = last;
    else if (k == driver::kKeyCtrlPgUp) {
      // Goes to the first entry of the section before the selected one. With sections starting at
      // 0 and 5 and entry 7 selected, start is 5, the search resumes at 4 and ends at 0. In the
      // first section it goes to that section's first entry.
      int start = sectionStart(selected);
      selected = settle(start > 0 ? sectionStart(start - 1) : 0, 1);
    } else if (k == driver::kKeyCtrlPgDn) {
      int next = selected + 1;
      while (next < count && !list[size_t(next)].startsSection) ++next;
      // In the last section no later start is found and the selection stays.
      if (next < count) selected = settle(next, 1);
    } else if (k == driver::kKeyEnter || k == driver::kMousePressOutside) {
      if (k == driver::kMousePressOutside) {
        // A press must fall on a shown row, on an entry with a page and inside the text columns;
        // otherwise the list simply waits again.
        int r = e.yPixels / 8 - row(kListTop);
        if (r < 0 || r >= kListRows || !choosable(top + r) || e.xPixels / 8 < kTextLeft || e.xPixels / 8 > kTextRight)
          continue;
        selected = top + r;
      }
      const HelpListEntry& entry = list[size_t(selected)];
      uint16_t to = entry.page;
      if (kind == ListKind::Index && entry.pages.size() > 1) {
        // A click may just have moved the selection, so the list is repainted before the page
        // picker opens over it.
        drawList(list, selected, top);
        to = choosePage(entry.pages);
        if (done_) break;
        if (to == 0) continue;
      }
      const uint16_t left = pageNumber_;
      const size_t countBefore = historyCount_, nextBefore = historyNext_;
      // Must come before showPage, which replaces the page number stored here.
      remember(kind, selected, top);
      // Forced, because choosing the page already current must still replace the list on screen.
      if (showPage(to, true)) return;
      historyCount_ = countBefore;  // the page did not read: nothing was left
      historyNext_ = nextBefore;
      showPage(left, true);
    }
  }
  // Reached when the list is left without a choice; it restores the page and clears listShown_.
  drawPage();
}

}  // namespace

// ---- Topic table ---------------------------------------------------------------

uint16_t menuItemTopic(std::span<const uint8_t> table, int menu, int item) {
  if (menu < 1 || item < 1) return 0;
  // Offsets and topics are 16-bit little-endian and each read is checked against the table's size.
  // For menus {5, 6} and {7} the offsets are 4 and 8, so menu 2, item 1 reads offset 8 at byte 2
  // and topic 7 at byte 8.
  size_t at = 2 * size_t(menu - 1);
  if (at + 2 > table.size()) return 0;
  size_t list = loadLE<uint16_t>(table.data() + at) + 2 * size_t(item - 1);
  if (list + 2 > table.size()) return 0;
  return loadLE<uint16_t>(table.data() + list);
}

std::vector<uint8_t> buildMenuTopicTable(const std::vector<std::vector<uint16_t>>& topicsPerMenu) {
  std::vector<uint8_t> table(2 * topicsPerMenu.size());
  for (size_t m = 0; m < topicsPerMenu.size(); ++m) {
    // The table's size at this moment is where the menu's list will begin, so the offset is stored
    // before its topics are appended. Offsets are 16 bits, which limits where a list may start.
    storeLE<uint16_t>(table.data() + 2 * m, uint16_t(table.size()));
    for (uint16_t t : topicsPerMenu[m]) {
      table.push_back(uint8_t(t));
      table.push_back(uint8_t(t >> 8));
    }
  }
  return table;
}

// ---- Installation and the window ----------------------------------------------

bool helpIsOn(runtime::Runtime& rt) { return helpState(rt).on; }

uint16_t currentHelpTopic(runtime::Runtime& rt) {
  HelpState& st = helpState(rt);
  // The reference is checked against the arena at each read, and a word that is not there counts
  // as topic 0.
  if (st.topicWord == platform::kNoRef || !rt.arena().contains(st.topicWord, 2)) return 0;
  return loadLE<uint16_t>(rt.arena().ptr(st.topicWord));
}

// Runs the window to its end between saving and restoring the display. showing stops F1, pressed
// while the window waits for events, from opening a second one. The current window and its pixel
// rectangle are kept separately, since they live in the runtime and not in the display.
void showHelp(runtime::Runtime& rt, uint16_t topic) {
  HelpState& st = helpState(rt);
  Screen* s = rt.display();
  if (!s) return;
  if (!st.on) {
    beep(rt);
    return;
  }
  if (st.showing) return;
  st.showing = true;
  std::unique_ptr<driver::DriverState> saved = s->saveState();
  const runtime::CellWindow window = rt.windows.window;
  const runtime::PixelRect pixels = rt.windows.pixelRect;
  HelpWindow(rt, *s, st).run(topic);
  rt.windows.window = window;
  rt.windows.pixelRect = pixels;
  s->restoreState(*saved);
  st.showing = false;
}

namespace {

// The F1 routine: in an open pull-down menu the highlighted item's topic,
// elsewhere the program's current topic.
void helpKey(runtime::Runtime& rt) {
  HelpState& st = helpState(rt);
  Screen* s = rt.display();
  if (!s) return;
  driver::MenuPosition m = s->openMenuItem();
  uint16_t topic = 0;
  if (m.menu != 0 && m.item != 0) topic = menuItemTopic(st.topicTable, m.menu, m.item);
  // An item whose table entry is 0 or absent also falls back to the current topic.
  if (topic == 0) topic = currentHelpTopic(rt);
  showHelp(rt, topic);
}

}  // namespace

bool installHelp(runtime::Runtime& rt, const std::string& fileName, std::span<const uint8_t> topicTable,
                 platform::ArenaRef topicWord) {
  HelpState& st = helpState(rt);
  // A repeated install starts from a closed file, so a failure leaves help off and not on the
  // earlier file.
  st.file.close();
  st.on = false;
  // Copied, so the caller's table need not outlive the call.
  st.topicTable.assign(topicTable.begin(), topicTable.end());
  st.topicWord = topicWord;
  Screen* s = rt.display();
  std::string dir = s ? s->homeDirectory() : rt.homeDirectory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (;;) {
    bool notOpened = false;
    HelpHeaderCheck check = st.file.open(dir + fileName, &notOpened);
    if (check == HelpHeaderCheck::Valid) {
      st.on = true;
      break;
    }
    if (!notOpened) break;  // a file that is not a help file this program reads: help stays off
    // An answer of 0 is Try Again and goes round the loop; anything else leaves with help off.
    if (runtime::showError(rt, runtime::ErrorMessage::kHelpFileMissing,
                           runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit) != 0)
      break;
  }
  if (!st.hookAdded) {
    st.hookAdded = true;
    // The hook closes the file and takes the F1 routine away, which holds a reference to this
    // runtime.
    rt.addStopHook([](runtime::Runtime& r) {
      HelpState& h = helpState(r);
      h.file.close();
      h.on = false;
      if (Screen* scr = r.display()) scr->setHotKey(driver::kKeyF1, {});
    });
  }
  // With help off the key stays with us so that it only sounds the tone.
  if (s) s->setHotKey(driver::kKeyF1, [&rt] { helpKey(rt); });
  return st.on;
}

runtime::Flag installHelpService(runtime::Runtime& rt, runtime::ServiceArgs& a) {
  platform::ArenaRef nameRef = rt.resolve(a.ref[0]);
  std::string name;
  // The arena is checked for each byte, so a name without a NUL ends at the arena's end or after
  // 80 bytes.
  for (size_t i = 0; i < kNameLimit && nameRef != platform::kNoRef && rt.arena().contains(nameRef + uint32_t(i), 1);
       ++i) {
    char c = char(*rt.arena().ptr(nameRef + uint32_t(i)));
    if (c == 0) break;
    name += c;
  }
  // Only a plain file name: the file is looked for in the program's folder.
  if (name.empty() || name.find('/') != std::string::npos) name = kHelpFileName;
  std::vector<uint8_t> table;
  platform::ArenaRef tableRef = rt.resolve(a.ref[1]);
  uint32_t tableBytes = std::min<uint32_t>(a.value[0], kTopicTableLimit);
  // A table that does not lie wholly in the arena is treated as empty; F1 in a menu then uses the
  // current topic.
  if (tableRef != platform::kNoRef && rt.arena().contains(tableRef, tableBytes)) {
    const uint8_t* p = rt.arena().ptr(tableRef);
    table.assign(p, p + tableBytes);
  }
  platform::ArenaRef word = rt.resolve(a.ref[2]);
  if (word != platform::kNoRef && !rt.arena().contains(word, 2)) word = platform::kNoRef;
  return runtime::flagFrom(installHelp(rt, name, table, word));
}

// Answers whether help is on, not whether a window was shown.
runtime::Flag showHelpService(runtime::Runtime& rt, runtime::ServiceArgs&) {
  showHelp(rt, currentHelpTopic(rt));
  return runtime::flagFrom(helpIsOn(rt));
}

}  // namespace tv::dialogs
