#pragma once
// The field editor's editing models, free of any screen: the text of a Text
// field or list edited in place in its value bytes (word wrap forward, pull
// back, hard and soft breaks), and the work text of one number item.
// EditField (cards/field_editor.h) drives these and draws what they change.
//
// Text layout: characters ended by NUL; lines end with CR; a line the user
// ended with Enter ends with LF CR (hard break), one broken by word wrap with
// CR alone (soft break). The length of a line counts its characters up to its
// CR, the LF of a hard break included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tv::cards {

constexpr uint8_t kCharCr = 13;
constexpr uint8_t kCharLf = 10;

// What a key did to a model.
enum class EditResult : uint8_t {
  Done,     // handled (possibly nothing changed, as a silent refusal)
  Refused,  // refused as a whole: value and cursor are as before the key
  AtEdge,   // a move that found no line beyond the first or last one
};

// Text of a Text object, edited in place. `bytes` is the whole value room
// ((width + 1) bytes for a single field, listCapacity x (width + 1) for a
// list); the text with its NUL never outgrows it.
class TextEditModel {
 public:
  // Makes the room's contents well-formed first: a missing NUL is put in the
  // last byte. widthCells >= 1, lineLimit >= 1. `lineScratch`, when given,
  // holds the line index instead of the model's own vector (drawing reuses
  // one, so it allocates nothing once warmed up).
  TextEditModel(std::span<uint8_t> bytes, int widthCells, int lineLimit, std::vector<size_t>* lineScratch = nullptr);
  TextEditModel(const TextEditModel&) = delete;
  TextEditModel& operator=(const TextEditModel&) = delete;

  // --- state ---
  size_t cursor() const { return cursor_; }
  // Puts the cursor at a byte offset, clamped into the text.
  void setCursor(size_t offset);
  int lineCount() const { return int(lineStarts_.size()); }
  int cursorLine() const;
  int cursorColumn() const { return int(cursor_ - lineStart(cursorLine())); }
  size_t textLength() const { return textLength_; }  // bytes before the NUL
  size_t lineStart(int line) const { return lineStarts_[size_t(line)]; }
  // Offset of the line's CR (or of the NUL for a last line without one).
  size_t lineBreak(int line) const;
  // Characters up to the CR, the LF of a hard break included.
  int lineLength(int line) const { return int(lineBreak(line) - lineStart(line)); }
  bool hardBreak(int line) const;
  // Where End puts the cursor: before the LF of a hard break.
  size_t lineEnd(int line) const { return lineBreak(line) - (hardBreak(line) ? 1 : 0); }
  // The characters of a line as drawn: up to its CR, without the LF of a hard
  // break and without control characters left at its start.
  std::string_view lineText(int line) const;
  std::span<const uint8_t> bytes() const { return bytes_; }
  int widthCells() const { return width_; }
  int lineLimit() const { return lineLimit_; }
  bool insertMode = false;
  // First line whose text a key changed (for redrawing), or -1; reset by the caller.
  int firstChangedLine = -1;

  // --- keys ---
  EditResult type(uint8_t ch);
  EditResult del();
  EditResult backspace();
  EditResult left();
  // Right at the end of the value does nothing; at a line end, or past the
  // field's right column, it goes to the start of the next line (AtEdge on
  // the last line, so the caller may leave as for Down).
  EditResult right();
  EditResult up();
  EditResult down();
  void home();
  void end();
  // A hard break at the cursor. AtEdge when the line limit is reached and the
  // cursor is on the last line (the caller leaves or does nothing); at the
  // limit elsewhere the cursor goes to the next line's start.
  EditResult enter();
  // Puts the cursor on `line` (clamped) at `column` or the line's end.
  void moveTo(int line, int column);

 private:
  void reindex();
  // A text may end with the CR of its last line (as imported) or without one
  // (as typed); either way no empty line follows that CR.
  bool endsWithCr() const;
  // The furthest the cursor goes: the NUL, or the last line's CR.
  size_t textEnd() const;
  // Puts a CR behind the last line unless one is there (the cursor stays).
  void endLastLine();
  void insertByte(size_t pos, uint8_t b);
  void eraseByte(size_t pos);
  void markChanged(size_t pos);
  bool wrapForward(int line);
  void pullBack(int line);
  bool pullBackTriggered() const;
  bool tryPullBackTrigger();
  // What a refused edit puts back.
  struct Snapshot {
    std::vector<uint8_t> text;
    size_t cursor;
    int firstChangedLine;
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& s);

  std::span<uint8_t> bytes_;
  int width_;
  int lineLimit_;
  size_t textLength_ = 0;
  size_t cursor_ = 0;
  std::vector<size_t> ownLines_;
  std::vector<size_t>& lineStarts_;
};

// Number kinds of the field editor's mode (bits 2 and 3).
enum class FieldKind : uint8_t { Text = 0, Int32 = 1, Int16 = 2, Double = 3 };

// The work text of one number item: at most 79 characters and a NUL.
class NumberEditModel {
 public:
  static constexpr size_t kBufferBytes = 80;

  // `text` is the item as formatted; widthCells bounds the cursor (it never
  // passes the field's right column) and the text's length.
  NumberEditModel(std::string_view text, FieldKind kind, uint8_t numberFormat, int widthCells);

  std::string_view text() const { return {buffer_.data(), length_}; }
  size_t cursor() const { return cursor_; }
  // Whether the text differs from the one the item was shown with.
  bool changed() const { return text() != original_; }
  bool insertMode = false;

  EditResult type(uint8_t ch);
  EditResult del();  // Refused when the text is already empty
  EditResult backspace();
  EditResult left();
  EditResult right();
  void home() { cursor_ = 0; }
  void end();
  void setCursorColumn(int column);
  // Replaces the text (another item becomes current).
  void reset(std::string_view text);

 private:
  // Places a character at the cursor: inserted at the end or in insert mode,
  // else replacing; the cursor moves right. `replaceLeadingBelow`: at the first
  // position a leading character below this code is replaced even in insert mode.
  EditResult place(char ch, char replaceLeadingBelow);
  EditResult placeSign(char ch);
  bool roomForInsert() const;
  size_t maxCursor() const;

  std::array<char, kBufferBytes> buffer_{};
  size_t length_ = 0;
  size_t cursor_ = 0;
  FieldKind kind_;
  uint8_t format_;
  int width_;
  std::string original_;
};

}  // namespace tv::cards
