#pragma once
// The field editor: shows and edits the value of one Number or Text object
// in place, inside its rectangle of cells. Drawing a card runs it display
// only (it lays the value out and returns at once); filling in a card runs it
// in edit mode until the user leaves the field.
//
// Showing a number never changes it: display-only runs write nothing, and
// leaving a field writes an item back only when its text was changed.
#include <cstdint>
#include <span>

#include "cards/card_record.h"
#include "cards/field_editor_model.h"
#include "driver/keys.h"
#include "driver/screen.h"
#include "platform/arena.h"

namespace tv::cards {

namespace FieldMode {
constexpr uint8_t kDisplayOnly = 0x01;
constexpr uint8_t kKindShift = 2;  // bits 2 and 3: FieldKind
constexpr uint8_t kKindMask = 0x0C;
constexpr uint8_t kLeaveAtEdges = 0x10;  // Up/Down/Enter past the edges leave the field
constexpr uint8_t kChooseOnly = 0x20;
// A list looked at while browsing: Up, Down, PgUp, PgDn, Home, End and the
// scroll bar's arrows move the lines shown; nothing is edited or selected,
// and only the list's top line is written back.
constexpr uint8_t kViewOnly = 0x40;
}  // namespace FieldMode

// Codes the editor's own hot spots report.
constexpr driver::KeyCode kFieldPressCode = 0xF000;
constexpr driver::KeyCode kScrollArrowCode = 0xF100;

struct EditorField {
  driver::CellRect rect;  // the field on the screen (width x height cells)
  uint8_t mode = 0;       // FieldMode bits
  uint8_t numberFormat = 0;
  int lineLimit = 1;              // 1 for a single field, listCapacity for a list
  std::span<uint8_t> items;       // the value (a list's bytes behind its header)
  ListHeader header;              // a list's header in place; invalid for a single field
  bool scrollBar = false;         // a scroll bar in the two columns right of the field
  std::span<uint8_t> scrollArea;  // the fill's area for this list's bar (edit mode), or empty
  driver::KeyCode firstKey = 0;   // a typed key that started the edit: handled first
  bool enteredByPress = false;    // a left press (still held) on the field started the edit
  // A password: each character drawn as "*" (a placeholder's dots as they
  // are), nothing copied to the clipboard.
  bool masked = false;

  FieldKind kind() const { return FieldKind((mode & FieldMode::kKindMask) >> FieldMode::kKindShift); }
  bool displayOnly() const { return mode & FieldMode::kDisplayOnly; }
};

// Whether a key types a character into a field (20h..AFh, E0h..F5h; not
// Tab, Enter, Backspace nor a mouse answer).
bool isTypedKey(driver::KeyCode key);

// The field of a Number or Text object of `card` (positions on the screen),
// as drawing and filling in hand it to the editor.
EditorField editorFieldFor(const Card& card, const CardObject& object, bool displayOnly);

// Runs the editor. Returns the key that made it leave (0 display only): a
// significant key, Tab, Shift-Tab, Enter, Up/Down past an edge (with
// kLeaveAtEdges), a press on another hot spot (FFxxh), or kKeyQuit.
// `arena` holds the editor's own hot-spot table (chained in front of the
// installed one); without it the mouse works only through the fill's table.
driver::KeyCode editField(driver::Screen& screen, platform::Arena* arena, const EditorField& field);

// Display-only drawing of one Number or Text object (the value field routine
// of card drawing).
void drawValueField(driver::Screen& screen, const Card& card, const CardObject& object);

}  // namespace tv::cards
