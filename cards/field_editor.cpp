/*
 * Edits or draws one field of a card, a text or number value or a list of either. editorFieldFor
 * describes the field, and editField runs a FieldSession over it. The session sets up a model in
 * start(), then run() loops: it waits for an event, passes it to textKey or numberKey and scrolls
 * the cursor line into view, until a key leaves the field. Text is edited in the card's own bytes,
 * while a number is edited as text and goes back through writeBackItem. On leaving, finish()
 * brings a list's header up to date.
 */
#include "cards/field_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cards/numbers.h"
#include "driver/glyphs.h"
#include "driver/presenter.h"
#include "driver/transliterate.h"
#include "driver/utf8.h"

namespace tv::cards {

using ScreenRect = driver::CellRect;
using driver::KeyCode;
using driver::Screen;
// Keys are told apart by their scan codes (Shift-Tab shares Tab's).
using driver::kHotSpotCodes;
using driver::kKeyBackspace;
using driver::kKeyDel;
using driver::kKeyDown;
using driver::kKeyEnd;
using driver::kKeyEnter;
using driver::kKeyHome;
using driver::kKeyIns;
using driver::kKeyLeft;
using driver::kKeyRight;
using driver::kKeyTab;
using driver::kKeyUp;
using driver::scanOf;

// Characters 20h..AFh and E0h..F5h are typed; codes whose high byte is F0h
// or more are hot-spot and mouse answers, not keys.
bool isTypedKey(KeyCode key) {
  const uint8_t ch = driver::charOf(key), scan = driver::scanOf(key);
  if (driver::isNonKeyAnswer(key)) return false;
  // These keys are refused whatever character they carry, so that they reach the scan code
  // switches in textKey and numberKey instead of being typed.
  if (scan == scanOf(kKeyTab) || scan == scanOf(kKeyEnter) || scan == scanOf(kKeyBackspace)) return false;
  return (ch >= 0x20 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xF5);
}

namespace {

// The one character a masked field shows as it is: the dot of the
// placeholder that stands for a stored password, which cannot be typed.
constexpr char kPlaceholderDot = char(0xFA);

uint8_t objectKindOf(FieldKind k) {
  switch (k) {
    case FieldKind::Int32: return kNumberInt32;
    case FieldKind::Int16: return kNumberInt16;
    case FieldKind::Double: return kNumberDouble;
    default: return kValueText;
  }
}

// One run of the editor over one field.
class FieldSession {
 public:
  // A field counts as at least one cell each way, so later sums such as width_ - 1 do not go below
  // 0. Choosing and viewing need a list header to work on, so without one both modes are ignored.
  FieldSession(Screen& screen, platform::Arena* arena, const EditorField& f)
      : s_(screen),
        arena_(arena),
        f_(f),
        height_(std::max(1, f.rect.heightCells())),
        width_(std::max(1, f.rect.widthCells())),
        isText_(f.kind() == FieldKind::Text),
        chooseOnly_((f.mode & FieldMode::kChooseOnly) && f.header.valid()),
        viewOnly_((f.mode & FieldMode::kViewOnly) && f.header.valid()) {}

  KeyCode run();

 private:
  // --- setup and leaving ---
  void start();
  void finish();
  // --- drawing ---
  void drawRow(int row);
  void drawRows(int fromRow);
  void markSelection(int row);
  void scrollIntoView();
  void chooseCursorLine();
  void drawScrollBar();
  // --- the clipboard ---
  void clipboardKey(KeyCode key);
  std::string currentLineText() const;
  // --- a list looked at ---
  KeyCode runViewOnly();
  void scrollViewBy(int lines);
  // --- numbers ---
  size_t itemSize() const { return numberKindSize(objectKindOf(f_.kind())); }
  // The caller keeps index within the room for items; subspan does not clamp it.
  std::span<uint8_t> item(int index) const { return f_.items.subspan(size_t(index) * itemSize(), itemSize()); }
  std::string formatItem(int index) const;
  void writeBackItem();
  void selectItem(int index);
  // --- keys ---
  std::optional<KeyCode> textKey(KeyCode key, const driver::EventResult& ev);
  std::optional<KeyCode> numberKey(KeyCode key, const driver::EventResult& ev);
  std::optional<KeyCode> verticalMove(KeyCode key, bool atEdge);
  void setInsertMode(bool on);
  bool leavesAtEdges() const { return f_.mode & FieldMode::kLeaveAtEdges; }
  int cursorLine() const { return isText_ ? text_->cursorLine() : current_; }
  int lineCount() const { return isText_ ? text_->lineCount() : count_; }
  // Held to the last column: behind the last character of a full 10-cell line the cursor would
  // stand at column 10, outside the field, and is shown at 9.
  int cursorColumn() const { return std::min(width_ - 1, isText_ ? text_->cursorColumn() : int(number_->cursor())); }
  std::optional<KeyCode> pressInField(const driver::EventResult& ev);
  void installHotSpots();
  void withdrawHotSpots();

  Screen& s_;
  platform::Arena* arena_;
  EditorField f_;
  int height_, width_;
  bool isText_;
  bool chooseOnly_;
  bool viewOnly_;
  // The line shown in the field's first row; row r shows line topLine_ + r.
  int topLine_ = 0;
  int selected_ = -1;  // choose-only lists: the selected line
  // Text
  std::optional<TextEditModel> text_;
  std::array<uint8_t, 1> emptyText_{};  // display-only view of a list that is empty
  // Numbers
  int count_ = 1;
  // The index of the item whose text number_ holds. The two change together, or writeBackItem
  // would store the text in the wrong item.
  int current_ = 0;
  bool emptyNumbers_ = false;  // display only: shown as one item 0, nothing written
  std::optional<NumberEditModel> number_;
  // Hot spots
  platform::ArenaRef table_ = platform::kNoRef;
  // The table that was current before the session's own, put back by withdrawHotSpots.
  platform::ArenaRef previousTable_ = platform::kNoRef;
};

void FieldSession::start() {
  const bool list = f_.header.valid();
  // Either count being 0 makes the list empty. Its stored positions are then ignored, and it is
  // treated as one empty line or one item 0.
  const bool empty = list && (f_.header.lineCount() == 0 || f_.header.dataLength() == 0);
  if (isText_) {
    std::span<uint8_t> room = f_.items;
    if (empty) {
      if (f_.displayOnly() || viewOnly_) {
        room = emptyText_;
      } else if (!room.empty()) {
        // An edit of an empty list begins with an empty string, whatever bytes the room still
        // held.
        room[0] = 0;
      }
    }
    // Drawing shares one line index per thread, so a card is drawn without allocating.
    static thread_local std::vector<size_t> drawingLines;
    text_.emplace(room, width_, f_.lineLimit, f_.displayOnly() ? &drawingLines : nullptr);
    if (list) {
      text_->setCursor(empty ? 0 : f_.header.cursorOffset());
      // The model counts the lines itself from the text and the width, so the stored line numbers
      // are held to what it found.
      topLine_ = empty ? 0 : std::clamp<int>(f_.header.topLine(), 0, text_->lineCount() - 1);
      if (chooseOnly_) selected_ = empty ? 0 : std::min<int>(f_.header.cursorLine(), text_->lineCount() - 1);
    }
    return;
  }
  // The number of whole items the room can hold: 10 bytes of 2-byte items give 5. The max keeps
  // the division from having a zero divisor.
  const int capacity = int(f_.items.size() / std::max<size_t>(1, itemSize()));
  if (list) {
    count_ = std::clamp<int>(f_.header.lineCount(), 0, std::min(capacity, f_.lineLimit));
    // count_ can be 0 here even if the header is not empty, when the room holds no item.
    if (empty || count_ == 0) {
      count_ = 1;
      if (f_.displayOnly() || viewOnly_) {
        emptyNumbers_ = true;
      } else if (capacity > 0) {
        std::fill_n(f_.items.begin(), itemSize(), 0);
      }
    }
    // The header keeps the cursor as a byte offset: offset 12 in a list of 4-byte items is item 3.
    current_ = emptyNumbers_ ? 0 : std::clamp<int>(f_.header.cursorOffset() / int(itemSize()), 0, count_ - 1);
    topLine_ = emptyNumbers_ ? 0 : std::clamp<int>(f_.header.topLine(), 0, count_ - 1);
    if (chooseOnly_) selected_ = emptyNumbers_ ? 0 : std::min<int>(f_.header.cursorLine(), count_ - 1);
  }
  // The count drops to 0 only here, after the clamps above, which need count_ - 1 to be at least
  // 0. With 0 items writeBackItem does nothing and numberKey answers only the keys that leave.
  if (capacity == 0) count_ = 0;
  number_.emplace(count_ ? formatItem(current_) : std::string(), f_.kind(), f_.numberFormat, width_);
}

// While emptyNumbers_ is set, zero bytes stand in for the item, so leftover bytes of an empty list
// are not shown.
std::string FieldSession::formatItem(int index) const {
  static constexpr std::array<uint8_t, 8> kZero{};
  return FormatNumber(emptyNumbers_ ? std::span<const uint8_t>(kZero) : item(index), objectKindOf(f_.kind()),
                      conversionFlagsFor(f_.numberFormat), 1);
}

// An item's text goes back into the item only when the user changed it, so
// showing and leaving a number keeps every bit of it.
void FieldSession::writeBackItem() {
  if (!number_ || count_ == 0 || !number_->changed()) return;
  ReadNumber(number_->text(), objectKindOf(f_.kind()), item(current_));
  // The text is made anew from the stored bytes, so the field shows the value the item now holds
  // in the field's own format.
  number_->reset(formatItem(current_));
}

// Moves the edit to another item. The write-back comes first because it stores into item current_.
// An index out of range goes to the nearest item; count_ must be at least 1, which the callers see
// to.
void FieldSession::selectItem(int index) {
  writeBackItem();
  current_ = std::clamp(index, 0, count_ - 1);
  number_->reset(formatItem(current_));
}

// Stores the pending number and, for a list, its measures. A single field has no header and is
// done after the write-back. In a choose-only list the header's cursor stays as chooseCursorLine
// last set it, so moving about and leaving with Tab keeps the former choice.
void FieldSession::finish() {
  if (!isText_) writeBackItem();
  if (!f_.header.valid()) return;
  ListHeader h = f_.header;
  if (isText_) {
    h.topOffset() = uint16_t(text_->lineStart(topLine_));
    // The length includes the closing NUL: a text of 10 characters is stored as 11.
    h.dataLength() = uint16_t(text_->textLength() + 1);
    h.lineCount() = uint16_t(text_->lineCount());
    h.topLine() = uint16_t(topLine_);
    if (!chooseOnly_) {
      h.cursorOffset() = uint16_t(text_->cursor());
      h.cursorLine() = uint16_t(text_->cursorLine());
    }
  } else {
    // Offsets and length are in bytes: three 4-byte items with the second at the top give
    // topOffset 4 and dataLength 12.
    h.topOffset() = uint16_t(topLine_ * int(itemSize()));
    h.dataLength() = uint16_t(count_ * int(itemSize()));
    h.lineCount() = uint16_t(count_);
    h.topLine() = uint16_t(topLine_);
    if (!chooseOnly_) {
      h.cursorOffset() = uint16_t(current_ * int(itemSize()));
      h.cursorLine() = uint16_t(current_);
    }
  }
}

// ------------------------------------------------------------ drawing ---

void FieldSession::drawRow(int row) {
  const int screenRow = f_.rect.top + row;
  const int line = topLine_ + row;
  ScreenRect rowRect{screenRow, f_.rect.left, screenRow, f_.rect.right};
  // Clearing first removes the rest of a longer line drawn before and leaves rows below the last
  // line blank.
  s_.clearCells(rowRect);
  if (line < lineCount()) {
    std::string_view shown;
    // numberText and stars are declared outside the branches that fill them because shown only
    // points into them and is used after those branches end.
    std::string numberText;
    if (isText_) {
      shown = text_->lineText(line);
    } else if (line == current_ && !f_.displayOnly()) {
      shown = number_->text();
    } else {
      numberText = line == current_ ? std::string(number_->text()) : formatItem(line);
      shown = numberText;
    }
    std::string stars;
    // Each character but the placeholder dot becomes a star, so the length still shows: "abc" is
    // drawn as "***". The stars go into a copy, and the field's text stays as it is.
    if (f_.masked) {
      stars.assign(shown);
      for (char& c : stars)
        if (c != kPlaceholderDot) c = '*';
      shown = stars;
    }
    if (!shown.empty()) s_.drawClippedLine(screenRow, f_.rect.left, f_.rect.right, shown);
  }
  // This comes last, on a row just cleared and drawn, because inverting a row that is already
  // inverse would turn it back to normal. Where nothing is chosen selected_ is -1, which no line
  // matches.
  if (line == selected_) markSelection(row);
}

// The chosen line in inverse colours: a pattern over its letters would
// leave them unreadable, and a terminal shows inverse cells as they are.
void FieldSession::markSelection(int row) {
  s_.invertCells({f_.rect.top + row, f_.rect.left, f_.rect.top + row, f_.rect.right});
}

// Draws from a row to the bottom of the field. Callers pass a line number less topLine_: a
// negative result, for a line above the view, draws from row 0, and one past the last row draws
// nothing.
void FieldSession::drawRows(int fromRow) {
  for (int r = std::max(0, fromRow); r < height_; ++r) drawRow(r);
}

void FieldSession::drawScrollBar() {
  if (!f_.scrollBar) return;
  // The range is the number of top lines that still fill the view: 20 lines in 5 rows give 16, for
  // tops 0 to 15.
  s_.drawScrollBar(f_.rect.right + 1, f_.rect.top, f_.rect.bottom, std::max(0, lineCount() - (height_ - 1)));
  s_.setScrollThumb(topLine_);
}

void FieldSession::scrollIntoView() {
  const int line = cursorLine();
  int n = 0;
  if (line >= topLine_ + height_) n = line - (topLine_ + height_ - 1);
  else if (line < topLine_) n = line - topLine_;
  if (n == 0) return;
  // topLine_ changes before any row is drawn, since drawRow works out its line from it.
  topLine_ += n;
  const int rows = std::abs(n);
  if (rows < height_) {
    if (n > 0) {
      s_.scrollUp(f_.rect, rows);
      for (int r = height_ - rows; r < height_; ++r) drawRow(r);
      if (f_.scrollBar) s_.scrollThumbDown(rows);
    } else {
      s_.scrollDown(f_.rect, rows);
      for (int r = 0; r < rows; ++r) drawRow(r);
      if (f_.scrollBar) s_.scrollThumbUp(rows);
    }
  } else {
    // A jump of a full height or more leaves no row worth moving, so the whole field is drawn.
    drawRows(0);
    if (f_.scrollBar) s_.setScrollThumb(topLine_);
  }
}

// ------------------------------------------------------------- hot spots ---

void FieldSession::installHotSpots() {
  // Kept before the tests below, because withdrawHotSpots installs it again even when no table was
  // made.
  previousTable_ = s_.hotSpots();
  if (!arena_) return;
  // Header, two grid entries, the end entry: 60 bytes.
  table_ = arena_->allocate(4);
  // Without room for a table the edit goes on, just without hot spots of its own.
  if (table_ == platform::kNoRef) return;
  auto block = arena_->block(table_);
  driver::HotSpotTableHeaderView h(block.first(driver::HotSpotTableHeaderView::kSize));
  h.firstEntry() = table_ + uint32_t(driver::HotSpotTableHeaderView::kSize);
  h.chainMark() = previousTable_ ? 1 : 0xFFFF;
  h.chained() = previousTable_ ? 1 : 0;
  h.previous() = previousTable_;
  size_t at = driver::HotSpotTableHeaderView::kSize;
  driver::HotSpotGridEntryView field(block.subspan(at, driver::kHotSpotEntrySize));
  field.type() = 0x42;
  field.originXPixels() = uint16_t(f_.rect.left * 8);
  field.originYPixels() = uint16_t(f_.rect.top * 8);
  // A choose-only line is one wide cell, since only the row of a press matters there; otherwise
  // each screen cell counts, so that a press can place the cursor. The width has to fit a byte: a
  // 40-cell line would need 320 and gets 255.
  field.cellWidthPixels() = uint8_t(chooseOnly_ ? std::min(255, width_ * 8) : 8);
  field.cellHeightPixels() = 8;
  field.columns() = uint8_t(chooseOnly_ ? 1 : width_);
  field.rows() = uint8_t(height_);
  field.code() = kFieldPressCode;
  at += driver::kHotSpotEntrySize;
  if (f_.scrollBar) {
    // The bar's two arrows: its top and bottom cells, two cells wide.
    driver::HotSpotGridEntryView arrows(block.subspan(at, driver::kHotSpotEntrySize));
    arrows.type() = 0x0B;
    arrows.originXPixels() = uint16_t((f_.rect.right + 1) * 8);
    arrows.originYPixels() = uint16_t(f_.rect.top * 8);
    arrows.cellWidthPixels() = 16;
    arrows.cellHeightPixels() = 8;
    arrows.columns() = 1;
    // The two arrows are one grid of two rows, with the step carrying the second to the bottom
    // cell: 32 pixels down in a field of 5 rows. Grid index 2 is therefore the lower arrow, which
    // the loops test for. A field one row high has one arrow cell.
    arrows.rows() = height_ > 1 ? 2 : 1;
    arrows.rowStepPixels() = int16_t((height_ - 1) * 8);
    arrows.code() = kScrollArrowCode;
    at += driver::kHotSpotEntrySize;
  }
  // The end mark follows the last entry written; without a scroll bar it takes the place of the
  // arrows.
  block[at] = driver::kHotSpotEnd;
  s_.installHotSpots(table_);
}

void FieldSession::withdrawHotSpots() {
  // The former table goes back before this one is freed, so the screen is not left with a
  // reference to a freed block.
  s_.installHotSpots(previousTable_);
  if (arena_ && table_) arena_->free(table_);
  table_ = platform::kNoRef;
}

// ---------------------------------------------------------------- keys ---

void FieldSession::setInsertMode(bool on) {
  // The model and the screen's fill mode must agree on insert or overtype. The fill mode is read
  // first, so that members not set here keep their values.
  if (isText_) text_->insertMode = on;
  else number_->insertMode = on;
  driver::FillMode m = s_.fillMode();
  m.insert = on ? 0xFF : 0x00;
  m.reserved1 = m.reserved2 = 0xFF;
  s_.setFillMode(m);
}

// Returns the key to leave with when the cursor is at an edge of a field that may be left there;
// an empty result keeps the session going.
std::optional<KeyCode> FieldSession::verticalMove(KeyCode key, bool atEdge) {
  if (atEdge && leavesAtEdges()) return key;
  return std::nullopt;
}

// A choose-only list: the cursor line becomes the chosen one, shown so and
// kept in the list's header.
void FieldSession::chooseCursorLine() {
  const int old = selected_;
  // selected_ changes before the old row is drawn, so drawRow leaves that row unmarked. The new
  // row is drawn after scrolling, because its place depends on topLine_.
  selected_ = cursorLine();
  if (old >= topLine_ && old < topLine_ + height_) drawRow(old - topLine_);
  scrollIntoView();
  drawRow(selected_ - topLine_);
  ListHeader h = f_.header;
  h.cursorOffset() = uint16_t(isText_ ? text_->lineStart(selected_) : size_t(current_) * itemSize());
  h.cursorLine() = uint16_t(selected_);
}

std::optional<KeyCode> FieldSession::pressInField(const driver::EventResult& ev) {
  // A press counts only if the release also answers with the field's code; dragging out of the
  // field before letting go cancels it.
  const driver::EventResult release = s_.trackButton();
  if (release.code != kFieldPressCode) return std::nullopt;
  const int row = std::max(0, ev.gridRow - 1), column = std::max(0, ev.gridColumn - 1);
  const int line = std::min(topLine_ + row, lineCount() - 1);
  if (isText_) {
    text_->moveTo(line, chooseOnly_ ? 0 : column);
  } else {
    selectItem(line);
    number_->setCursorColumn(column);
  }
  if (chooseOnly_) {
    chooseCursorLine();
    // A press that chooses is reported as Enter, the key that chooses from the keyboard.
    return driver::kKeyEnter;
  }
  return std::nullopt;
}

// Applies one key to the text. A returned key ends the session with that key; an empty result
// stays in the field, after the changed rows have been drawn.
std::optional<KeyCode> FieldSession::textKey(KeyCode key, const driver::EventResult& ev) {
  TextEditModel& m = *text_;
  const uint8_t ch = driver::charOf(key), scan = driver::scanOf(key);
  // Reset for each key, so a value of 0 or more after the switch means that this key changed the
  // text from that line on.
  m.firstChangedLine = -1;
  const int linesBefore = m.lineCount();
  if (isTypedKey(key)) {
    // In a choose-only list a typed key just moves the cursor; the text is not changed.
    if (chooseOnly_) m.right();
    else m.type(ch);
  } else {
    switch (scan) {
      case scanOf(kKeyUp):
        if (auto k = verticalMove(key, m.up() == EditResult::AtEdge)) return k;
        break;
      case scanOf(kKeyDown):
        if (auto k = verticalMove(key, m.down() == EditResult::AtEdge)) return k;
        break;
      case scanOf(kKeyLeft): m.left(); break;
      case scanOf(kKeyRight):
        // Right at the edge of the text leaves as Down does, so the caller has one key to handle
        // for moving on.
        if (auto k = verticalMove(driver::kKeyDown, m.right() == EditResult::AtEdge)) return k;
        break;
      case scanOf(kKeyIns): setInsertMode(!m.insertMode); break;
      case scanOf(kKeyHome): m.home(); break;
      case scanOf(kKeyEnd): m.end(); break;
      case scanOf(kKeyDel):
        if (!chooseOnly_) m.del();
        break;
      case scanOf(kKeyBackspace):
        if (!chooseOnly_) m.backspace();
        break;
      case scanOf(kFieldPressCode):
        if (auto k = pressInField(ev)) return k;
        break;
      case scanOf(kKeyEnter): {
        if (chooseOnly_) {
          chooseCursorLine();
          return key;
        }
        if (m.enter() == EditResult::AtEdge && leavesAtEdges()) return key;
        break;
      }
      case scanOf(kKeyTab): return key;
      case scanOf(kHotSpotCodes): return key;
      default: break;
    }
  }
  if (m.firstChangedLine >= 0) {
    // Lines before the first changed one keep their place and need no drawing. The bar is drawn
    // again only if the number of lines, and so its range, changed.
    drawRows(m.firstChangedLine - topLine_);
    if (f_.scrollBar && linesBefore != m.lineCount()) drawScrollBar();
  }
  return std::nullopt;
}

// The counterpart of textKey for numbers, with the same meaning of its result. redrawFrom is the
// first line to draw again, or -1 for none; it is a line of the list, not a row of the screen.
std::optional<KeyCode> FieldSession::numberKey(KeyCode key, const driver::EventResult& ev) {
  NumberEditModel& m = *number_;
  const uint8_t ch = driver::charOf(key), scan = driver::scanOf(key);
  const int before = count_;
  int redrawFrom = -1;
  if (count_ == 0)
    return scan == scanOf(kKeyTab) || scan == scanOf(kHotSpotCodes) ? std::optional<KeyCode>(key) : std::nullopt;
  if (isTypedKey(key)) {
    if (chooseOnly_) m.right();
    else m.type(ch);
    redrawFrom = current_;
  } else {
    switch (scan) {
      case scanOf(kKeyUp):
        if (current_ == 0) {
          if (auto k = verticalMove(key, true)) return k;
        } else {
          selectItem(current_ - 1);
          redrawFrom = current_;
        }
        break;
      case scanOf(kKeyDown):
        if (current_ + 1 >= count_) {
          if (auto k = verticalMove(key, true)) return k;
        } else {
          selectItem(current_ + 1);
          // Going down, the item just left is drawn too, since its text may have been formatted
          // anew; going up, it lies below the new one and is covered anyway.
          redrawFrom = current_ - 1;
        }
        break;
      case scanOf(kKeyLeft): m.left(); break;
      case scanOf(kKeyRight): m.right(); break;
      case scanOf(kKeyIns): setInsertMode(!m.insertMode); break;
      case scanOf(kKeyHome): m.home(); break;
      case scanOf(kKeyEnd): m.end(); break;
      case scanOf(kKeyBackspace):
        if (!chooseOnly_) m.backspace();
        redrawFrom = current_;
        break;
      case scanOf(kKeyDel):
        if (chooseOnly_) break;
        if (m.del() == EditResult::Refused) {
          if (current_ + 1 < count_) {
            // An empty item with items after it is removed.
            auto bytes = f_.items;
            const size_t at = size_t(current_) * itemSize();
            // The items behind close the gap: with 5 items and current_ 1, items 2 to 4 move to 1
            // to 3, and the freed fifth place is zeroed. The ranges overlap, hence memmove.
            // current_ then names the item that followed.
            std::memmove(&bytes[at], &bytes[at + itemSize()], size_t(count_ - current_ - 1) * itemSize());
            --count_;
            std::fill_n(&bytes[size_t(count_) * itemSize()], itemSize(), 0);
          }
          // The last item is not removed; its text comes back from the stored bytes.
          m.reset(formatItem(current_));
        }
        redrawFrom = current_;
        break;
      case scanOf(kFieldPressCode):
        if (auto k = pressInField(ev)) return k;
        redrawFrom = 0;
        break;
      case scanOf(kKeyEnter): {
        if (chooseOnly_) {
          chooseCursorLine();
          return key;
        }
        const int capacity = int(f_.items.size() / itemSize());
        // In a full list Enter adds nothing: it steps to the next item, or leaves from the last
        // one if the mode allows it.
        if (count_ >= std::min(f_.lineLimit, capacity)) {
          if (current_ + 1 >= count_) {
            if (leavesAtEdges()) return key;
          } else {
            selectItem(current_ + 1);
            redrawFrom = current_ - 1;
          }
          break;
        }
        // A new item goes before the current one when the cursor stands at
        // the field's left edge, else after it.
        const int at = m.cursor() == 0 ? current_ : current_ + 1;
        writeBackItem();
        auto bytes = f_.items;
        // With 3 items and at 1, items 1 and 2 move to 2 and 3, item 1 becomes 0 and count_ 4. The
        // test above has made sure of room for one more; a new item at the end moves nothing.
        std::memmove(&bytes[size_t(at + 1) * itemSize()], &bytes[size_t(at) * itemSize()],
                     size_t(count_ - at) * itemSize());
        std::fill_n(&bytes[size_t(at) * itemSize()], itemSize(), 0);
        ++count_;
        redrawFrom = current_;
        // Right in both cases: if the new item went in after the current one, this is the new
        // item; if it went in before, this is the old item, now one place further down.
        current_ = current_ + 1;
        m.reset(formatItem(current_));
        break;
      }
      case scanOf(kKeyTab): return key;
      case scanOf(kHotSpotCodes): return key;
      default: break;
    }
  }
  if (redrawFrom >= 0) {
    drawRows(redrawFrom - topLine_);
    if (f_.scrollBar && before != count_) drawScrollBar();
  }
  return std::nullopt;
}

// Runs the session and returns the key that ended it, or 0 for a field that is only drawn.
KeyCode FieldSession::run() {
  start();
  // A display-only field ends here, before hot spots and finish(), so its list header is not
  // written.
  if (f_.displayOnly()) {
    drawRows(0);
    drawScrollBar();
    return 0;
  }
  // The field's bar becomes the current one: from the fill's area, or drawn.
  if (f_.scrollBar && (f_.scrollArea.empty() || !s_.loadScrollBar(f_.scrollArea))) drawScrollBar();
  if (viewOnly_) return runViewOnly();
  setInsertMode(false);
  installHotSpots();
  // Rows are drawn only as they scroll in; the field is taken to be on the screen already.
  scrollIntoView();
  KeyCode leaveWith = 0;
  // A key that cannot be typed is dropped here and does not act in the field.
  KeyCode firstKey = isTypedKey(f_.firstKey) ? f_.firstKey : KeyCode(0);
  driver::HotSpotHit firstPress;
  if (f_.enteredByPress && chooseOnly_ && (s_.buttonState() & 1)) {
    // The hit test has to follow installHotSpots, since it looks for the field's own press code. A
    // press that hit anything else is forgotten.
    firstPress = s_.hitTest(s_.pointerX(), s_.pointerY());
    if (firstPress.code != kFieldPressCode) firstPress = {};
  }
  for (;;) {
    // The cursor line is in view here, because scrollIntoView runs before the loop and at the end
    // of each pass that stays in it.
    const int row = f_.rect.top + (cursorLine() - topLine_);
    const int column = f_.rect.left + (chooseOnly_ ? 0 : cursorColumn());
    // The cursor cell (a choose-only list: its whole line) is shown inverted
    // while the event is awaited; the display's own cursor wait does not
    // report hot-spot presses.
    // The chosen line is inverse already and stays so under the cursor.
    const ScreenRect mark =
        chooseOnly_ ? ScreenRect{row, f_.rect.left, row, f_.rect.right} : ScreenRect{row, column, row, column};
    const bool marks = !chooseOnly_ || cursorLine() != selected_;
    driver::EventResult ev;
    if (firstKey) {
      // The key that started the edit is the first one typed.
      ev.code = std::exchange(firstKey, KeyCode(0));
    } else if (const driver::HotSpotHit press = std::exchange(firstPress, driver::HotSpotHit{}); press.hit) {
      // The press that started the edit of a choose-only list chooses, as
      // a click does once it is being edited.
      ev = {press.code, s_.pointerX(), s_.pointerY(), s_.buttonState(), press.gridColumn, press.gridRow};
    } else {
      if (marks) s_.invertCells(mark);
      ev = s_.nextEvent();
      // The second inversion restores the cells. mark and marks are fixed before the wait, so both
      // calls cover the same cells.
      if (marks) s_.invertCells(mark);
    }
    const KeyCode key = ev.code;
    // Tested before the field's own keys, so a key the screen counts as significant leaves the
    // field even if the switches below have a use for it.
    if (key == driver::kKeyQuit || (ev.isKey() && s_.isSignificantKey(key))) {
      leaveWith = key;
      break;
    }
    if (scanOf(key) == scanOf(kScrollArrowCode)) {
      // An arrow moves the cursor one line, and the view follows only when the cursor would leave
      // it.
      const bool down = s_.lastGridIndex() == 2;
      if (isText_) {
        if (down) text_->down();
        else text_->up();
      } else if (count_ > 0) {
        if (down && current_ + 1 < count_) selectItem(current_ + 1);
        else if (!down && current_ > 0) selectItem(current_ - 1);
        drawRows(0);
      }
      scrollIntoView();
      s_.pause(100);
      continue;
    }
    if (key == driver::kKeyCtrlIns || key == driver::kKeyShiftIns || key == driver::kKeyShiftDel) {
      clipboardKey(key);
      scrollIntoView();
      continue;
    }
    const uint16_t normalized = scanOf(key) == scanOf(kFieldPressCode) ? kFieldPressCode : key;
    auto leave = isText_ ? textKey(normalized, ev) : numberKey(normalized, ev);
    if (leave) {
      leaveWith = *leave;
      break;
    }
    scrollIntoView();
  }
  // Every way out of the loop comes through here, so a number still being typed is stored even
  // when kKeyQuit ended the edit.
  withdrawHotSpots();
  finish();
  if (f_.scrollBar && !f_.scrollArea.empty()) s_.storeScrollBar(f_.scrollArea);
  return leaveWith;
}

// The field's text, or a list's current (chosen) line, as the clipboard
// takes it.
std::string FieldSession::currentLineText() const {
  if (!isText_) return std::string(number_ ? number_->text() : std::string_view());
  // A choose-only list gives its chosen line, which may differ from the line the cursor is on.
  const int line = chooseOnly_ && selected_ >= 0 ? selected_ : text_->cursorLine();
  const std::string_view t = text_->lineText(line);
  return std::string(t.substr(0, std::min(t.size(), size_t(text_->lineEnd(line) - text_->lineStart(line)))));
}

// Ctrl+Ins copies, Shift+Del cuts, Shift+Ins pastes: the pasted text is
// typed, character by character, through the same checks as the keyboard's;
// a character the card cannot show becomes "?" with a tone.
void FieldSession::clipboardKey(KeyCode key) {
  driver::Presenter* presenter = s_.presenter();
  if (!presenter) return;
  const driver::EventResult none;
  // The answers of textKey and numberKey are dropped, so a pasted line break at the edge of the
  // field does not leave it.
  auto press = [&](KeyCode k) { isText_ ? textKey(k, none) : numberKey(k, none); };
  const bool editable = !chooseOnly_;
  if (key == driver::kKeyCtrlIns || key == driver::kKeyShiftDel) {
    // A masked field refuses cutting as well as copying, so its text is not deleted either.
    if (f_.masked) return;  // a password never leaves its field
    presenter->setClipboardText(driver::utf8FromCp437(currentLineText()));
    if (key == driver::kKeyCtrlIns || !editable) return;
    // The line (a single field: its text) goes.
    press(driver::kKeyHome);
    // Counted once before the loop, because the line gets shorter with each Del.
    const size_t chars = currentLineText().size();
    for (size_t i = 0; i < chars; ++i) press(driver::kKeyDel);
    return;
  }
  if (!editable) return;
  // A character the card cannot hold comes in as its nearest form (ã as a,
  // € as EUR), as import --transliterate makes it; "?" where there is none.
  size_t unmatched = 0;
  const std::string text = driver::transliterateForCp437(presenter->clipboardText(), nullptr, &unmatched);
  bool substituted = unmatched > 0;
  for (size_t at = 0; at < text.size();) {
    // decodeUtf8 moves at forward; the loop has no step of its own.
    const char32_t u = driver::decodeUtf8(text, at);
    // CR is skipped, so a line break of CR and LF makes one Enter, not two.
    if (u == '\r') continue;
    if (u == '\n') {
      if (!f_.header.valid()) break;  // a single field takes the first line
      press(driver::kKeyEnter);
      continue;
    }
    // A tab is pasted as a space, since the Tab key would not be typed.
    const int ch = driver::cp437FromUnicode(u == '\t' ? char32_t(' ') : u);
    KeyCode typed = ch < 0 ? 0 : driver::keyForCharacter(uint8_t(ch));
    if (!typed || !isTypedKey(typed)) {
      typed = driver::keyForCharacter('?');
      substituted = true;
    }
    press(typed);
  }
  // One tone for the whole paste, however many characters were replaced.
  if (substituted) s_.tone(880, 60);
}

void FieldSession::scrollViewBy(int lines) {
  // A list's text ends with a line break: the empty line after it is not shown.
  int shown = lineCount();
  if (isText_ && shown > 1 && text_->lineLength(shown - 1) == 0) --shown;
  // With 12 lines in 5 rows the top line runs from 0 to 7; a list shorter than the field stays at
  // 0. Home and End rely on this clamp when they ask for a move of the whole line count.
  const int top = std::clamp(topLine_ + lines, 0, std::max(0, shown - height_));
  if (top == topLine_) return;
  topLine_ = top;
  drawRows(0);
  if (f_.scrollBar) s_.setScrollThumb(topLine_);
}

KeyCode FieldSession::runViewOnly() {
  installHotSpots();
  // Entered by a press on one of the bar's arrows: that press scrolls.
  if (f_.scrollBar && s_.pointerX() / 8 > f_.rect.right && s_.pointerX() / 8 <= f_.rect.right + 2) {
    const int row = s_.pointerY() / 8;
    if (row == f_.rect.top) scrollViewBy(-1);
    else if (row == f_.rect.bottom) scrollViewBy(1);
  }
  // The list and its bar are framed while they have the focus.
  const int frameRight = (f_.rect.right + 1 + (f_.scrollBar ? 2 : 0)) * 8;
  auto frame = [&] {
    s_.drawFocusFrame(f_.rect.left * 8, f_.rect.top * 8, frameRight - f_.rect.left * 8, height_ * 8);
  };
  KeyCode leaveWith = 0;
  for (;;) {
    frame();
    const driver::EventResult ev = s_.nextEvent();
    // frame() is called on both sides of the wait, so scrolling and redrawing take place outside
    // such a pair.
    frame();
    const KeyCode key = ev.code;
    // The moving keys are the list's even where they would end the wait.
    const int lines = key == driver::kKeyUp     ? -1
                      : key == driver::kKeyDown ? 1
                      : key == driver::kKeyPgUp ? -height_
                      : key == driver::kKeyPgDn ? height_
                      : key == driver::kKeyHome ? -lineCount()
                      : key == driver::kKeyEnd  ? lineCount()
                                                : 0;
    if (lines) {
      scrollViewBy(lines);
      continue;
    }
    if (key == driver::kKeyQuit || (ev.isKey() && s_.isSignificantKey(key))) {
      leaveWith = key;
      break;
    }
    if (scanOf(key) == scanOf(kScrollArrowCode)) {
      scrollViewBy(s_.lastGridIndex() == 2 ? 1 : -1);
      s_.pause(100);
      continue;
    }
    if (scanOf(key) == scanOf(kFieldPressCode)) {
      // A press on the list itself chooses nothing; its release is waited out and the view stays.
      s_.trackButton();
      continue;
    }
    switch (driver::scanOf(key)) {
      case scanOf(kKeyTab):  // and Shift-Tab
      case scanOf(kKeyEnter):
      case scanOf(kHotSpotCodes):  // a press on another hot spot
        leaveWith = key;
        break;
      default: break;
    }
    // The break inside the switch ends just the switch, so the loop is left here once a leaving
    // key was set.
    if (leaveWith) break;
  }
  withdrawHotSpots();
  if (f_.scrollBar && !f_.scrollArea.empty()) s_.storeScrollBar(f_.scrollArea);
  // Only where the view stands is kept; an empty list is left as it was.
  const bool empty = isText_ ? text_->textLength() == 0 : emptyNumbers_;
  if (!empty) {
    // finish() is not used for a view, because it would also store the cursor and the counts.
    ListHeader h = f_.header;
    h.topLine() = uint16_t(topLine_);
    h.topOffset() = uint16_t(isText_ ? text_->lineStart(topLine_) : size_t(topLine_) * itemSize());
  }
  return leaveWith;
}

}  // namespace

// Builds the editor's description of a card object. The header is set for lists alone, and its
// being valid is how the session tells a list from a single field. What concerns one particular
// edit, such as firstKey or scrollArea, is left for the caller to fill in.
EditorField editorFieldFor(const Card& card, const CardObject& object, bool displayOnly) {
  EditorField f;
  const ScreenRect cells = [&] {
    // Screen cells are the card's place plus the object's: card column 10, object column 5 and
    // width 8 give cells 15 to 22. A size of 0 counts as 1.
    const int left = card.column() + object.column(), top = card.row() + object.row();
    return ScreenRect{top, left, top + std::max(1, int(object.height())) - 1,
                      left + std::max(1, int(object.width())) - 1};
  }();
  const bool list = object.isList();
  f.rect = cells;
  if (!list) f.rect.bottom = f.rect.top;  // a single field is one row high
  FieldKind kind = FieldKind::Text;
  switch (object.kind()) {
    case ObjectKind::LongNumber: kind = FieldKind::Int32; break;
    case ObjectKind::ShortNumber: kind = FieldKind::Int16; break;
    case ObjectKind::DecimalNumber: kind = FieldKind::Double; break;
    default: break;
  }
  // The kind is assigned first, as this sets the whole mode byte; the flags are added to it
  // afterwards.
  f.mode = uint8_t(uint8_t(kind) << FieldMode::kKindShift);
  if (displayOnly) f.mode |= FieldMode::kDisplayOnly;
  // A field with a scroll bar or a choose-only list keeps the cursor at its edges; others let the
  // arrow keys move on to the next field.
  if (!object.hasStyle(StyleFlag::kScrollBar) && !object.hasStyle(StyleFlag::kChooseOnly))
    f.mode |= FieldMode::kLeaveAtEdges;
  if (list && object.hasStyle(StyleFlag::kChooseOnly)) f.mode |= FieldMode::kChooseOnly;
  if (kind != FieldKind::Text) f.numberFormat = object.numberFormat();
  f.scrollBar = object.hasScrollBar();
  f.masked = kind == FieldKind::Text && card.hasMode(ModeFlag::kMaskText);
  if (list) {
    f.header = card.listHeaderOf(object);
    f.items = card.listItemsOf(object);
    f.lineLimit = std::max(1, int(object.listCapacity()));
  } else {
    f.items = card.valueOf(object);
    f.lineLimit = 1;
  }
  return f;
}

KeyCode editField(Screen& screen, platform::Arena* arena, const EditorField& field) {
  FieldSession session(screen, arena, field);
  return session.run();
}

// Needs no arena, because a display-only session returns before it would allocate a hot-spot
// table.
void drawValueField(Screen& screen, const Card& card, const CardObject& object) {
  editField(screen, nullptr, editorFieldFor(card, object, true));
}

}  // namespace tv::cards
