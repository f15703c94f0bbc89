#pragma once
// The multi-line editor of background text. `TextEditor` is the editing
// model (keys in, laid-out lines and the stored form out) so its rules can be
// tested without a screen; `editText` runs it in a window on the screen.
//
// Stored form: every line ends with CR; a line the user ended with Enter has
// LF before its CR; TAB is followed by the number of columns it advances;
// the text ends with NUL.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/keys.h"
#include "driver/screen.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

// The key that ends the editing accepted.
constexpr driver::KeyCode kAcceptTextKey = driver::kKeyF10;
constexpr int kTabStopCells = 5;

class TextEditor {
 public:
  enum class Outcome { Going, Accepted, Cancelled };

  // `stored`: an existing text in the stored form (CRs are dropped and the
  // text laid out again), or empty.
  TextEditor(int widthCells, int maxLines, std::string_view stored = {});

  Outcome key(driver::KeyCode key);
  // A click in the window: the cursor to that line and column, or as near
  // as the text allows.
  void placeCursor(int line, int column);

  bool insertMode() const { return insert_; }
  int lineCount() const { return int(lines_.size()); }
  // Line `i` as it is shown (TABs as spaces, no LF).
  std::string shownLine(int i) const;
  int cursorLine() const;
  int cursorColumn() const;
  // The stored form, NUL included.
  std::string stored() const;

 private:
  struct Unit {
    uint8_t ch = 0;
    uint8_t advance = 1;  // columns it takes (TAB: its count; LF: 0)
  };
  void layout();
  bool change(const std::vector<Unit>& before, size_t cursorBefore);
  void typeCharacter(uint8_t ch);
  size_t lineEnd(int line) const;  // index after the line's last shown unit (before LF)
  size_t lineStart(int line) const { return lines_[size_t(line)]; }
  int columnOf(size_t index) const;  // within its line
  size_t indexAt(int line, int column) const;
  int lineOf(size_t index) const;

  int width_, maxLines_;
  std::vector<Unit> units_;
  std::vector<size_t> lines_;  // starts
  size_t cursor_ = 0;
  bool insert_ = false;
};

// Edits in the window (its top-left cell, right column and bottom row);
// `text` in and out in the stored form. A click in the window places the
// cursor; one outside it accepts as F10 does. False when cancelled.
bool editText(runtime::Runtime& rt, const driver::CellRect& window, std::string& text, bool insertMode);

}  // namespace tv::designer
