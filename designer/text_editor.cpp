#include "designer/text_editor.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace tv::designer {

namespace k = tv::driver;

namespace {
// What separates words: spaces, and the ends of lines the user made.
bool isGap(uint8_t ch) { return ch == ' ' || ch == '\n'; }
}  // namespace

// Reads the form that stored() writes. Carriage returns are dropped because layout finds the
// wrapped lines anew; the byte after a tab is its width in cells, not a character. The line limit
// is not applied here, only to later edits.
TextEditor::TextEditor(int widthCells, int maxLines, std::string_view stored)
    : width_(std::max(1, widthCells)), maxLines_(std::max(1, maxLines)) {
  for (size_t i = 0; i < stored.size() && stored[i] != 0; ++i) {
    const uint8_t c = uint8_t(stored[i]);
    if (c == '\r') continue;
    if (c == '\t') {
      const uint8_t n = i + 1 < stored.size() ? uint8_t(stored[++i]) : 1;
      units_.push_back({c, n});
    } else {
      units_.push_back({c, uint8_t(c == '\n' ? 0 : 1)});
    }
  }
  layout();
}

// Rebuilds all line starts; there is at least one, even for an empty text. With width 5, "ab cdef"
// reaches the e at column 5, goes back to breakAt 3 and gives the lines "ab " and "cdef".
void TextEditor::layout() {
  lines_.assign(1, 0);
  size_t start = 0, breakAt = 0;  // breakAt: just after the line's last space
  int column = 0;
  auto newLine = [&](size_t at) {
    start = at;
    lines_.push_back(start);
    column = 0;
    breakAt = 0;
  };
  size_t i = 0;
  while (i < units_.size()) {
    const Unit u = units_[i];
    if (u.ch == '\n') {
      newLine(++i);
      continue;
    }
    // The test for column > 0 lets a unit wider than the whole line stand at its start; without it
    // the loop would open new lines at the same unit forever.
    if (column > 0 && column + u.advance > width_) {
      if (u.ch == ' ') {
        newLine(++i);  // a space at the edge stays at the end of its line
      } else {
        // The word moves to the next line; one longer than the line is
        // broken at the edge.
        newLine(breakAt > start ? breakAt : i);
        i = start;
      }
      continue;
    }
    column += u.advance;
    if (u.ch == ' ' || u.ch == '\t') breakAt = i + 1;
    ++i;
  }
}

// An index where a wrapped line meets the next belongs to the later line, since the last start not
// beyond it wins.
int TextEditor::lineOf(size_t index) const {
  int line = 0;
  for (size_t i = 1; i < lines_.size(); ++i)
    if (lines_[i] <= index) line = int(i);
  return line;
}

size_t TextEditor::lineEnd(int line) const {
  const size_t next = size_t(line) + 1 < lines_.size() ? lines_[size_t(line) + 1] : units_.size();
  // The user's line end is not part of the line's text. The first test protects an empty last
  // line, where the unit before is the previous line's '\n' and the end would fall before the
  // start.
  if (next > lineStart(line) && next <= units_.size() && units_[next - 1].ch == '\n') return next - 1;
  return next;
}

int TextEditor::columnOf(size_t index) const {
  int column = 0;
  for (size_t i = lineStart(lineOf(index)); i < index && i < units_.size(); ++i) column += units_[i].advance;
  return column;
}

// A column inside a wide tab gives the tab itself: with a tab of 4 cells at the line's start,
// column 2 gives the line's first index.
size_t TextEditor::indexAt(int line, int column) const {
  size_t i = lineStart(line);
  int c = 0;
  const size_t end = lineEnd(line);
  while (i < end && c + units_[i].advance <= column) c += units_[i++].advance;
  return i;
}

void TextEditor::placeCursor(int line, int column) {
  cursor_ = indexAt(std::clamp(line, 0, lineCount() - 1), std::max(0, column));
}

int TextEditor::cursorLine() const { return lineOf(cursor_); }
int TextEditor::cursorColumn() const { return columnOf(cursor_); }

std::string TextEditor::shownLine(int line) const {
  std::string s;
  for (size_t i = lineStart(line); i < lineEnd(line); ++i) {
    if (units_[i].ch == '\t') s.append(units_[i].advance, ' ');
    else s.push_back(char(units_[i].ch));
  }
  return s;
}

// Each shown line ends in '\r', wrapped or not, and only a line end the user made has '\n' before
// it. With width 5, "ab cd ef" becomes "ab cd \ref\r" and a final zero.
std::string TextEditor::stored() const {
  std::string s;
  for (int line = 0; line < lineCount(); ++line) {
    const size_t next = size_t(line) + 1 < lines_.size() ? lines_[size_t(line) + 1] : units_.size();
    for (size_t i = lineStart(line); i < next; ++i) {
      s.push_back(char(units_[i].ch));
      if (units_[i].ch == '\t') s.push_back(char(units_[i].advance));
    }
    s.push_back('\r');
  }
  s.push_back('\0');
  return s;
}

// Needs the units and cursor from before the edit, so callers copy both first. The second layout
// is needed because the line starts still describe the refused text.
bool TextEditor::change(const std::vector<Unit>& before, size_t cursorBefore) {
  layout();
  if (lineCount() <= maxLines_) return true;
  // One line too many: the edit is taken back.
  units_ = before;
  cursor_ = cursorBefore;
  layout();
  return false;
}

void TextEditor::typeCharacter(uint8_t ch) {
  const std::vector<Unit> before = units_;
  const size_t cursorBefore = cursor_;
  const bool atEnd = cursor_ >= units_.size() || cursor_ == lineEnd(cursorLine());
  const Unit u{ch, 1};
  // Overwriting still inserts at a line's end, so a '\n' is not replaced and lines do not join.
  // Before a tab at column 4, 12 or 20 it inserts too; at other columns the character takes the
  // tab's place.
  if (insert_ || atEnd || (units_[cursor_].ch == '\t' && cursorColumn() % 8 == 4)) {
    units_.insert(units_.begin() + std::ptrdiff_t(cursor_), u);
  } else {
    units_[cursor_] = u;
  }
  ++cursor_;
  change(before, cursorBefore);
}

TextEditor::Outcome TextEditor::key(k::KeyCode key) {
  const std::vector<Unit> before = units_;
  const size_t cursorBefore = cursor_;
  const int line = cursorLine();
  switch (key) {
    case k::kKeyEsc:
    case k::kKeyQuit: return Outcome::Cancelled;
    case kAcceptTextKey: return Outcome::Accepted;
    case k::kKeyEnter:
      units_.insert(units_.begin() + std::ptrdiff_t(cursor_), Unit{'\n', 0});
      ++cursor_;
      change(before, cursorBefore);
      return Outcome::Going;
    case k::kKeyTab: {
      const int column = cursorColumn();
      const int stop = std::min(width_, (column / kTabStopCells + 1) * kTabStopCells);
      if (insert_) {
        units_.insert(units_.begin() + std::ptrdiff_t(cursor_), Unit{'\t', uint8_t(std::max(1, stop - column))});
        ++cursor_;
        change(before, cursorBefore);
        return Outcome::Going;
      }
      const size_t at = indexAt(line, stop);
      if (columnOf(at) >= stop || at < lineEnd(line)) {
        cursor_ = at;
        return Outcome::Going;
      }
      // The line ends short of the stop: spaces take the cursor there.
      size_t end = lineEnd(line);
      const int missing = stop - columnOf(end);
      units_.insert(units_.begin() + std::ptrdiff_t(end), size_t(std::max(0, missing)), Unit{' ', 1});
      cursor_ = end + size_t(std::max(0, missing));
      change(before, cursorBefore);
      return Outcome::Going;
    }
    case k::kKeyShiftTab: {
      const int column = cursorColumn();
      const int stop = column == 0 ? 0 : ((column - 1) / kTabStopCells) * kTabStopCells;
      cursor_ = indexAt(line, stop);
      return Outcome::Going;
    }
    case k::kKeyBackspace:
      if (cursor_ == 0) return Outcome::Going;
      units_.erase(units_.begin() + std::ptrdiff_t(--cursor_));
      change(before, cursorBefore);
      return Outcome::Going;
    case k::kKeyDel:
      if (cursor_ >= units_.size()) return Outcome::Going;
      units_.erase(units_.begin() + std::ptrdiff_t(cursor_));
      change(before, cursorBefore);
      return Outcome::Going;
    case k::kKeyIns: insert_ = !insert_; return Outcome::Going;
    case k::kKeyLeft:
      if (cursor_ > 0) --cursor_;
      return Outcome::Going;
    case k::kKeyRight:
      if (cursor_ < units_.size()) ++cursor_;
      return Outcome::Going;
    case k::kKeyUp:
    case k::kKeyDown: {
      const int to = line + (key == k::kKeyUp ? -1 : 1);
      if (to >= 0 && to < lineCount()) cursor_ = indexAt(to, cursorColumn());
      return Outcome::Going;
    }
    case k::kKeyHome: cursor_ = lineStart(line); return Outcome::Going;
    case k::kKeyEnd: cursor_ = lineEnd(line); return Outcome::Going;
    case k::kKeyCtrlHome: cursor_ = 0; return Outcome::Going;
    case k::kKeyCtrlEnd: cursor_ = units_.size(); return Outcome::Going;
    case k::kKeyCtrlRight:
      while (cursor_ < units_.size() && !isGap(units_[cursor_].ch)) ++cursor_;
      while (cursor_ < units_.size() && isGap(units_[cursor_].ch)) ++cursor_;
      return Outcome::Going;
    case k::kKeyCtrlLeft:
      while (cursor_ > 0 && isGap(units_[cursor_ - 1].ch)) --cursor_;
      while (cursor_ > 0 && !isGap(units_[cursor_ - 1].ch)) --cursor_;
      return Outcome::Going;
    default: break;
  }
  const uint8_t ch = k::charOf(key);
  if (!k::isNonKeyAnswer(key) && ((ch >= 0x20 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xF5))) typeCharacter(ch);
  return Outcome::Going;
}

bool editText(runtime::Runtime& rt, const k::CellRect& window, std::string& text, bool insertMode) {
  k::Screen* s = rt.display();
  if (!s) return false;
  TextEditor editor(window.widthCells(), window.heightCells(), text);
  // Ins is a toggle, so this relies on a new editor starting in overwrite mode.
  if (insertMode) editor.key(k::kKeyIns);
  const k::FillMode oldFill = s->fillMode();
  for (;;) {
    // Everything is drawn again each time, as one edit can rewrap all the lines after it.
    s->clearCells(window);
    for (int i = 0; i < editor.lineCount(); ++i) s->drawText(window.top + i, window.left, editor.shownLine(i));
    k::FillMode mode = oldFill;
    mode.insert = editor.insertMode() ? 1 : 0;
    s->setFillMode(mode);
    // After a last line that is exactly full, the cursor's column equals the width and is held at
    // the window's edge.
    const int column = std::min(window.left + editor.cursorColumn(), window.right);
    const k::EventResult e = s->nextEventWithCursor(window.top + editor.cursorLine(), column);
    const k::KeyCode key = e.code;
    if (key != k::kKeyQuit && !e.isKey()) {
      if (key == k::kMouseRightPress) continue;
      // A mouse user puts the cursor where the click lands, and ends the
      // text by clicking beside it.
      if (window.contains(e.yPixels / 8, e.xPixels / 8)) {
        editor.placeCursor(e.yPixels / 8 - window.top, e.xPixels / 8 - window.left);
        continue;
      }
      s->setFillMode(oldFill);
      text = editor.stored();
      return true;
    }
    // A key the screen counts as significant accepts the text before the editor sees it.
    const TextEditor::Outcome o = s->isSignificantKey(key) ? TextEditor::Outcome::Accepted : editor.key(key);
    if (o == TextEditor::Outcome::Going) continue;
    s->setFillMode(oldFill);
    if (o == TextEditor::Outcome::Cancelled) return false;
    text = editor.stored();
    return true;
  }
}

}  // namespace tv::designer
