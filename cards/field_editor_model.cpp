#include "cards/field_editor_model.h"

#include <algorithm>
#include <cstring>

#include "cards/list_value.h"

namespace tv::cards {

// ---------------------------------------------------------------- text ---

TextEditModel::TextEditModel(std::span<uint8_t> bytes, int widthCells, int lineLimit, std::vector<size_t>* lineScratch)
    : bytes_(bytes),
      width_(std::max(1, widthCells)),
      lineLimit_(std::max(1, lineLimit)),
      lineStarts_(lineScratch ? *lineScratch : ownLines_) {
  if (bytes_.empty()) {  // no room: an empty text that nothing can be typed into
    reindex();
    return;
  }
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(bytes_.data(), 0, bytes_.size()));
  if (!nul) {
    bytes_.back() = 0;
    nul = &bytes_.back();
  }
  textLength_ = size_t(nul - bytes_.data());
  reindex();
}

void TextEditModel::reindex() { countTextLines(bytes_.first(textLength_), &lineStarts_); }

bool TextEditModel::endsWithCr() const { return textLength_ > 0 && bytes_[textLength_ - 1] == kCharCr; }

size_t TextEditModel::textEnd() const { return textLength_ - (endsWithCr() ? 1 : 0); }

void TextEditModel::endLastLine() {
  if (endsWithCr()) return;
  const size_t cursor = cursor_;
  insertByte(textLength_, kCharCr);
  cursor_ = cursor;
}

size_t TextEditModel::lineBreak(int line) const {
  if (size_t(line) + 1 < lineStarts_.size()) return lineStarts_[size_t(line) + 1] - 1;
  return textEnd();
}

bool TextEditModel::hardBreak(int line) const {
  if (size_t(line) + 1 >= lineStarts_.size() && !endsWithCr()) return false;
  size_t br = lineBreak(line);
  return br > lineStart(line) && bytes_[br - 1] == kCharLf;
}

std::string_view TextEditModel::lineText(int line) const {
  size_t from = lineStart(line), to = lineEnd(line);
  while (from < to && bytes_[from] < kCharCr) ++from;
  return {reinterpret_cast<const char*>(bytes_.data()) + from, to - from};
}

int TextEditModel::cursorLine() const {
  auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), cursor_);
  return int(it - lineStarts_.begin()) - 1;
}

void TextEditModel::setCursor(size_t offset) {
  cursor_ = std::min(offset, textEnd());
  // Never between the LF and the CR of a hard break: typing there would part them.
  if (cursor_ > 0 && bytes_[cursor_] == kCharCr && bytes_[cursor_ - 1] == kCharLf) --cursor_;
}

void TextEditModel::markChanged(size_t pos) {
  auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
  int line = int(it - lineStarts_.begin()) - 1;
  if (firstChangedLine < 0 || line < firstChangedLine) firstChangedLine = line;
}

void TextEditModel::insertByte(size_t pos, uint8_t b) {
  markChanged(pos);
  std::memmove(&bytes_[pos + 1], &bytes_[pos], textLength_ + 1 - pos);
  bytes_[pos] = b;
  ++textLength_;
  if (cursor_ >= pos) ++cursor_;  // the cursor stays with its character
  reindex();
}

void TextEditModel::eraseByte(size_t pos) {
  markChanged(pos);
  std::memmove(&bytes_[pos], &bytes_[pos + 1], textLength_ - pos);
  --textLength_;
  if (cursor_ > pos) --cursor_;
  reindex();
}

TextEditModel::Snapshot TextEditModel::snapshot() const {
  return {std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + textLength_ + 1), cursor_, firstChangedLine};
}

void TextEditModel::restore(const Snapshot& s) {
  std::memcpy(bytes_.data(), s.text.data(), s.text.size());
  textLength_ = s.text.size() - 1;
  cursor_ = s.cursor;
  firstChangedLine = s.firstChangedLine;
  reindex();
}

// Wraps `line` and, as long as characters are pushed on, the lines after it.
// False when a line would have to be added beyond the line limit or the room.
bool TextEditModel::wrapForward(int line) {
  while (line < lineCount()) {
    const int len = lineLength(line);
    if (len < width_) return true;
    const size_t start = lineStart(line);
    const size_t br = lineBreak(line);
    const bool last = line == lineCount() - 1;
    const bool hard = hardBreak(line);
    const int content = hard ? len - 1 : len;
    // After the last space among the first `width` characters, else width - 1.
    int brk = -1;
    for (int i = std::min(width_, content) - 1; i >= 0; --i)
      if (bytes_[start + size_t(i)] == ' ') {
        brk = i + 1;
        break;
      }
    if (brk < 0) brk = std::min(width_ - 1, content);
    const size_t pos = start + size_t(brk);
    if (last || hard) {
      // A new line: on the last line behind the break; on a line with a hard
      // break the rest keeps its LF CR as a line of its own, so the LF stays
      // directly before its CR. A break at the very end leaves an empty line,
      // which counts only when a CR ends it.
      const bool endNeeded = last && pos == textLength_;
      if (lineCount() >= lineLimit_ || textLength_ + 2 + (endNeeded ? 1 : 0) > bytes_.size()) return false;
      if (endNeeded) endLastLine();
      insertByte(pos, kCharCr);
      ++line;
      continue;
    }
    if (pos == br) return true;  // the line already ends at the space it breaks at
    // Soft break: the CR moves back to the break; the rest joins the next line.
    markChanged(pos);
    std::memmove(&bytes_[pos + 1], &bytes_[pos], br - pos);
    bytes_[pos] = kCharCr;
    if (cursor_ >= pos && cursor_ < br) ++cursor_;
    reindex();
    ++line;
  }
  return true;
}

void TextEditModel::pullBack(int line) {
  while (line < lineCount() - 1 && !hardBreak(line)) {
    const int room = width_ - lineLength(line);
    const size_t br = lineBreak(line);
    const size_t nextStart = lineStart(line + 1);
    if (lineLength(line + 1) <= room) {
      eraseByte(br);  // the two lines join
      return;
    }
    int space = -1;
    for (int i = room - 1; i >= 0; --i)
      if (bytes_[nextStart + size_t(i)] == ' ') {
        space = i;
        break;
      }
    if (space < 0) return;
    // The words up to that space move up; the CR moves behind them.
    const size_t to = nextStart + size_t(space);
    markChanged(br);
    std::memmove(&bytes_[br], &bytes_[br + 1], to - br);
    bytes_[to] = kCharCr;
    if (cursor_ > br && cursor_ <= to) --cursor_;
    reindex();
    ++line;
  }
}

// Whether the first word of the cursor's line could move up to the line before.
bool TextEditModel::pullBackTriggered() const {
  const int line = cursorLine();
  if (line == 0) return false;
  const size_t prevStart = lineStart(line - 1);
  const size_t distance = cursor_ - prevStart;
  if (distance > size_t(width_)) return false;
  const size_t look = size_t(width_) - distance + 2;
  const size_t lineStop = lineBreak(line);
  for (size_t i = 0; i < look; ++i) {
    const size_t p = cursor_ + i;
    if (p >= lineStop) return true;  // the whole rest of the line is shorter
    if (bytes_[p] == ' ') return true;
  }
  return false;
}

bool TextEditModel::tryPullBackTrigger() {
  if (!pullBackTriggered()) return false;
  pullBack(cursorLine() - 1);
  return true;
}

EditResult TextEditModel::type(uint8_t ch) {
  if (bytes_.empty()) return EditResult::Refused;
  const Snapshot before = snapshot();
  const bool insert = bytes_[cursor_] <= kCharCr || insertMode;
  if (insert) {
    if (textLength_ + 2 > bytes_.size()) {
      right();  // a dropped insertion moves the cursor on instead
      return EditResult::Done;
    }
    insertByte(cursor_, ch);
    --cursor_;  // the cursor stands on the typed character while wrapping
  } else {
    markChanged(cursor_);
    bytes_[cursor_] = ch;
  }
  if (ch == ' ') tryPullBackTrigger();
  if (lineLength(cursorLine()) >= width_ && !wrapForward(cursorLine())) {
    restore(before);
    return EditResult::Refused;
  }
  ++cursor_;
  // Past the field's right column the cursor goes on to the next line.
  const int line = cursorLine();
  if (cursorColumn() >= width_ && line + 1 < lineCount()) cursor_ = lineStart(line + 1);
  return EditResult::Done;
}

EditResult TextEditModel::del() {
  if (cursor_ >= textEnd()) return EditResult::Done;  // the NUL, or the CR that ends the last line
  if (bytes_[cursor_] == kCharCr) {
    const Snapshot before = snapshot();
    eraseByte(cursor_);
    if (!wrapForward(cursorLine())) {
      restore(before);
      return EditResult::Refused;
    }
    return EditResult::Done;
  }
  eraseByte(cursor_);
  if (!tryPullBackTrigger() && cursorLine() < lineCount() - 1) pullBack(cursorLine());
  return EditResult::Done;
}

EditResult TextEditModel::backspace() {
  const size_t before = cursor_;
  left();
  if (cursor_ != before) return del();
  return EditResult::Done;
}

EditResult TextEditModel::left() {
  if (cursor_ == 0) return EditResult::Done;
  const int line = cursorLine();
  if (cursor_ == lineStart(line)) cursor_ = lineEnd(line - 1);
  else --cursor_;
  return EditResult::Done;
}

EditResult TextEditModel::right() {
  if (cursor_ >= textEnd()) return EditResult::Done;
  const int line = cursorLine();
  if (cursor_ >= lineEnd(line) || cursorColumn() + 1 >= width_) {
    if (line + 1 >= lineCount()) return cursor_ >= lineEnd(line) ? EditResult::Done : EditResult::AtEdge;
    cursor_ = lineStart(line + 1);
    return EditResult::Done;
  }
  ++cursor_;
  return EditResult::Done;
}

void TextEditModel::moveTo(int line, int column) {
  line = std::clamp(line, 0, lineCount() - 1);
  const size_t start = lineStart(line);
  cursor_ = std::min(start + size_t(std::max(0, column)), lineEnd(line));
}

EditResult TextEditModel::up() {
  const int line = cursorLine();
  if (line == 0) return EditResult::AtEdge;
  moveTo(line - 1, cursorColumn());
  return EditResult::Done;
}

EditResult TextEditModel::down() {
  const int line = cursorLine();
  if (line + 1 >= lineCount()) return EditResult::AtEdge;
  moveTo(line + 1, cursorColumn());
  return EditResult::Done;
}

void TextEditModel::home() { cursor_ = lineStart(cursorLine()); }
void TextEditModel::end() { cursor_ = lineEnd(cursorLine()); }

EditResult TextEditModel::enter() {
  const int line = cursorLine();
  if (lineCount() >= lineLimit_) {
    if (line + 1 >= lineCount()) return EditResult::AtEdge;
    cursor_ = lineStart(line + 1);
    return EditResult::Done;
  }
  // At the very end the new line is empty and counts only when a CR ends it.
  const bool endNeeded = cursor_ == textLength_;
  if (textLength_ + 3 + (endNeeded ? 1 : 0) > bytes_.size()) return EditResult::Refused;  // no room for LF CR
  // Behind a line that already holds `width` characters the LF would make
  // it longer than the field: refused.
  if (cursorColumn() + 1 > width_) return EditResult::Refused;
  if (endNeeded) endLastLine();
  const size_t at = cursor_;
  insertByte(at, kCharLf);
  insertByte(at + 1, kCharCr);
  // The line before may take words of this one; the cursor stands on the LF
  // meanwhile and moves with it.
  cursor_ = at;
  if (!tryPullBackTrigger()) markChanged(cursor_);
  cursor_ += 2;  // the start of the new line
  const int newLine = cursorLine();
  if (newLine < lineCount() - 1) pullBack(newLine);
  return EditResult::Done;
}

// -------------------------------------------------------------- number ---

NumberEditModel::NumberEditModel(std::string_view text, FieldKind kind, uint8_t numberFormat, int widthCells)
    : kind_(kind), format_(numberFormat), width_(std::max(1, widthCells)) {
  reset(text);
}

void NumberEditModel::reset(std::string_view text) {
  length_ = std::min(text.size(), kBufferBytes - 1);
  std::memcpy(buffer_.data(), text.data(), length_);
  buffer_[length_] = 0;
  original_.assign(buffer_.data(), length_);
  cursor_ = 0;
}

size_t NumberEditModel::maxCursor() const { return std::min(length_, size_t(width_ - 1)); }

// The text grows only while it stays left of the field's right column and
// inside the 80-byte buffer.
bool NumberEditModel::roomForInsert() const { return length_ + 1 < kBufferBytes && length_ + 1 <= size_t(width_ - 1); }

EditResult NumberEditModel::place(char ch, char replaceLeadingBelow) {
  if (cursor_ >= size_t(width_ - 1)) return EditResult::Refused;  // on the right column
  if (cursor_ == 0 && length_ > 0 && buffer_[0] < replaceLeadingBelow) {
    buffer_[0] = ch;
  } else if (cursor_ == length_ || insertMode) {
    if (!roomForInsert()) return EditResult::Refused;
    std::memmove(&buffer_[cursor_ + 1], &buffer_[cursor_], length_ + 1 - cursor_);
    buffer_[cursor_] = ch;
    ++length_;
  } else {
    buffer_[cursor_] = ch;
  }
  ++cursor_;
  return EditResult::Done;
}

EditResult NumberEditModel::placeSign(char ch) {
  if (cursor_ != 0) return EditResult::Refused;
  if (length_ > 0 && (buffer_[0] < '.' || !insertMode)) {
    if (size_t(width_ - 1) == 0) return EditResult::Refused;
    buffer_[0] = ch;
    cursor_ = 1;
    return EditResult::Done;
  }
  return place(ch, 0);
}

EditResult NumberEditModel::type(uint8_t c) {
  const char ch = char(c);
  if (ch >= '0' && ch <= '9') return place(ch, '.');
  if (ch == '+' || ch == '-') return placeSign(ch);
  if (ch == '$') return (format_ & NumberFormat::kDollarSign) ? placeSign(ch) : EditResult::Refused;
  if (ch == ',') return (format_ & NumberFormat::kCommas) ? place(ch, '.') : EditResult::Refused;
  if (ch == '.' && kind_ == FieldKind::Double) {
    const auto before = buffer_;
    const size_t lengthBefore = length_, cursorBefore = cursor_;
    if (char* dot = static_cast<char*>(std::memchr(buffer_.data(), '.', length_))) {
      const size_t at = size_t(dot - buffer_.data());
      std::memmove(dot, dot + 1, length_ - at);
      --length_;
      if (cursor_ > at) --cursor_;
    }
    // At the first position a leading character up to "-" gives way.
    if (place('.', '-' + 1) == EditResult::Done) return EditResult::Done;
    buffer_ = before;
    length_ = lengthBefore;
    cursor_ = cursorBefore;
    return EditResult::Refused;
  }
  return EditResult::Refused;
}

EditResult NumberEditModel::del() {
  if (length_ == 0) return EditResult::Refused;
  if (cursor_ < length_) {
    std::memmove(&buffer_[cursor_], &buffer_[cursor_ + 1], length_ - cursor_);
    --length_;
  }
  return EditResult::Done;
}

EditResult NumberEditModel::backspace() {
  if (cursor_ == 0) return EditResult::Done;
  --cursor_;
  return del();
}

EditResult NumberEditModel::left() {
  if (cursor_ > 0) --cursor_;
  return EditResult::Done;
}

EditResult NumberEditModel::right() {
  if (cursor_ < maxCursor()) ++cursor_;
  return EditResult::Done;
}

void NumberEditModel::end() { cursor_ = maxCursor(); }

void NumberEditModel::setCursorColumn(int column) { cursor_ = std::min(size_t(std::max(0, column)), maxCursor()); }

}  // namespace tv::cards
