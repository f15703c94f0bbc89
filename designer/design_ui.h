#pragma once
// The designer's small interaction pieces: rows and columns of push buttons
// chosen with keys or the mouse, questions, one-line prompts, number prompts,
// the list of object names and its dialog cards filled in by the card engine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cards/dialog_card.h"
#include "driver/screen.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

struct PushButton {
  int row = 0, column = 0;
  int widthCells = 12;  // with its two rounded ends
  std::string label;
};

// Draws the buttons and lets the user choose one: arrows and Tab move the
// focus, Enter or a click chooses. Returns the chosen number from 0, or
// none for Escape. `leaveKeys`: keys that end the choice with the focus
// number negated minus one (for a prompt's Up and Tab back to its input).
std::optional<int> chooseButton(runtime::Runtime& rt, const std::vector<PushButton>& buttons, int start,
                                std::vector<driver::KeyCode> leaveKeys = {}, driver::KeyCode* leftWith = nullptr);

// A question in a window with a row of buttons; the chosen button from 0,
// none for Escape. Rows are relative to a 25-row screen.
std::optional<int> askQuestion(runtime::Runtime& rt, driver::CellRect window, std::vector<std::string_view> lines,
                               int textRow, int textColumn, std::vector<PushButton> buttons, int start = 0);

// A one-line prompt: the prompt text and an input line in a window of
// 65 x 11 at column 7, row 7, and a row of buttons under it. Returns the
// chosen button (Enter in the input line chooses the first), none for
// Escape; `text` holds the input.
std::optional<int> promptLine(runtime::Runtime& rt, std::string_view prompt, std::string& text, size_t maxLength,
                              const std::vector<std::string_view>& buttonLabels);

// A number prompt (65 x 8 at column 7, row 10) showing `current`, with
// Continue and Cancel under it as a one-line prompt has; a value
// out of [low, high] shows message 24 with the limits and asks again. None
// for Escape or Cancel.
std::optional<int> promptNumber(runtime::Runtime& rt, std::string_view prompt, int current, int low, int high);

// The sorted list of object names with a Cancel button; the chosen object's
// number, none when cancelled.
std::optional<int> chooseObjectByName(runtime::Runtime& rt, const cards::Card& card);

// Draws one of the designer's dialog cards (data/designer_cards.h; moved
// down by the dialog offset) and fills it in: true when it ended with its
// Continue button.
bool presentDialog(runtime::Runtime& rt, const cards::DialogCard& dialog);

}  // namespace tv::designer
