#pragma once
// The box chooser: how a Check Boxes object is filled in. The display's box
// grid runs the choice; this decides where it starts and what a choice does
// to the value.
#include <cstdint>
#include <functional>

#include "cards/card_record.h"
#include "driver/keys.h"
#include "driver/widgets.h"

namespace tv::cards {

// Kept for one fill: the cell where the last box choice ended ((0, 0) at
// the start of a fill).
struct BoxChoiceEnd {
  int column = 0;
  int row = 0;
};

// The group's geometry on the screen (startBox and mode left at their defaults).
driver::BoxGridLayout boxGroupOf(const Card& card, const CardObject& object);

// Starting box (from 1). Mouse mode: box 1. Key mode: `lastBox` when the
// focus came back, else box 1, then moved down and right towards the end
// position of the last choice.
int startingBox(const driver::BoxGridLayout& group, bool mouseMode, bool cameBack, int lastBox, BoxChoiceEnd end);

// Applies a chosen box to the value: many boxes set its bit (toggle with
// "On/Off Switch"); one box makes it the value (0 with the switch when it was
// already the checked one).
void applyBoxChoice(const Card& card, const CardObject& object, int box);

struct BoxChooserOutcome {
  driver::KeyCode key = 0;  // the key (or hot-spot press) that left the group
  bool mouseMode = false;   // the focus loop goes on in mouse mode
};

// Runs the chooser until a key or a press elsewhere leaves it; after each
// choice the value changes, the group is redrawn and `afterChange` runs (the
// object's BlackBoxes).
BoxChooserOutcome runBoxChooser(driver::Screen& screen, const Card& card, const CardObject& object, bool mouseMode,
                                bool cameBack, BoxChoiceEnd& end, const std::function<void()>& afterChange);

}  // namespace tv::cards
