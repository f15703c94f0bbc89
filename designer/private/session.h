#pragma once
// One design run's state, shared by the main flow and the property dialogs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "designer/working_card.h"
#include "driver/screen.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

struct Session {
  runtime::Runtime& rt;
  driver::Screen& screen;
  WorkingCard work;
  bool changing = false;
  uint8_t savedFlags = kNewDesignFlags;
  uint8_t savedModeFlags = 0;
  ArrowPositions arrows{};
  int menuChoice = 2;  // "Add Object" the first time
  // Screen cells of what was added or altered last: the menu's panel keeps
  // clear of it.
  std::optional<driver::CellRect> workedOn{};
  int rows = 25;

  // The object being built or altered.
  ObjectBytes editing{};
  bool altering = false;
  int alteringIndex = -1;
  cards::CardObject editingObject() { return cards::CardObject(editing.data(), editing.size()); }

  int offset() const { return rows / 2 - 12; }
};

// What a property dialog made: the record and its label item (empty: none).
struct MadeObject {
  ObjectBytes record{};
  std::vector<uint8_t> label;
  bool labelWithName = false;  // "Label it with its name": background text left of it
};

// Redraws the frame and the working card (after every dialog).
void drawDesign(Session& s);
void recordTopic(Session& s, int16_t topic);
// A Yes / No question of one line; No is the default, Escape says No.
bool askYes(Session& s, std::string_view question);
// An object's cells on the screen while it is designed.
driver::CellRect screenCellsOf(const cards::CardObject& o);
bool overlaps(const driver::CellRect& a, const driver::CellRect& b);

// The property dialogs; false when cancelled. The editing object holds the
// template (adding) or a copy of the object (altering).
bool numberDialog(Session& s, MadeObject& made);
bool textDialog(Session& s, MadeObject& made);
bool checkBoxesDialog(Session& s, MadeObject& made);
bool pictureDialog(Session& s, MadeObject& made);
bool buttonDialog(Session& s, MadeObject& made);

// The templates of the kinds.
ObjectBytes objectTemplate(cards::ObjectKind kind);

// A picture chosen with the picture chooser as a background item (the
// picture inside it, or a reference to a .PCT rectangle) of `labelFlags`
// (0, or those of a picture button's label), placed by moving; its size in
// `widthPixels` and `heightPixels`. False when cancelled or refused
// (message 34 for a previous image, 8 when the card would grow too large).
bool chooseBackgroundPicture(Session& s, uint8_t labelFlags, std::vector<uint8_t>& item, int& widthPixels,
                             int& heightPixels);

// Background text: a new item (altering: `oldItem` is its offset) into
// `item`; false when cancelled.
bool backgroundTextDialog(Session& s, size_t oldItem, std::vector<uint8_t>& item);

}  // namespace tv::designer
