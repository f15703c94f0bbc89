#pragma once
// Helpers for declaring the program's own dialog cards with the card builder:
// captions, labelled buttons, check-box groups laid out as the designer lays
// them, and boxed fields. Shared by the shell's cards (data/) and the
// designer's (designer/).
#include <initializer_list>
#include <string_view>

#include "cards/card_builder.h"

namespace tv::cards {

// A line of background text; like the designer's, it ends with CR.
ItemRef caption(CardBuilder& b, int column, int row, std::string_view text);
// Several lines of background text as one item, each line ended by CR.
ItemRef captionLines(CardBuilder& b, int column, int row, std::initializer_list<std::string_view> lines);
// A button with its own label item, the label declared just before it.
ObjectSpec& labelledButton(CardBuilder& b, std::string_view name, CellRect cells, std::string_view label);
// A check-box group laid out as the designer lays one column of options:
// each item is L + 5 cells wide (L = longest option + 1) and the option
// texts follow a TAB advance of 4, rows apart by `linesBetween` + 1.
ObjectSpec& choiceGroup(CardBuilder& b, std::string_view name, int column, int row,
                        std::initializer_list<std::string_view> options, bool many, int linesBetween = 1,
                        uint8_t textFlags = ItemFlag::kOptionText);
// One check box that turns something on or off.
ObjectSpec& onOffBox(CardBuilder& b, std::string_view name, int column, int row, std::string_view text);
// A one-line Text field of `chars` characters (width chars + 1).
ObjectSpec& textField(CardBuilder& b, std::string_view name, int column, int row, int chars);
ObjectSpec& numberField(CardBuilder& b, ObjectKind kind, std::string_view name, int column, int row, int width);
// The closing pair of a compact dialog: the built-in " Continue" and
// "  Cancel", 12 x 2 each, `apart` columns between them; button 2 cancels.
ObjectSpec& continueCancel(CardBuilder& b, int column, int row, int apart);

}  // namespace tv::cards
