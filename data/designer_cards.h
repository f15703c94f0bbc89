#pragma once
// The designer's own dialog cards: compact program cards (objects reached by
// number), declared with the card builder and shown and filled in by the card
// engine like every other program card.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tv::data {

namespace DialogCardName {
constexpr std::string_view kNumberCard = "NUMBER CARD!!!!";
constexpr std::string_view kStringCard = "STRING CARD!!!!";
constexpr std::string_view kChecksCard = "CHECKS CARD!!!!";
constexpr std::string_view kImageCard = "IMAGE CARD!!!!!";
constexpr std::string_view kActionCard = "ACTION CARD!!!!";
constexpr std::string_view kCardListCard = "CARD LIST CARD!";
constexpr std::string_view kDisplayFlags = "DISPLAY FLAGS!!";
constexpr std::string_view kCardCard = "CARD CARD !!!!!";
}  // namespace DialogCardName

// Object numbers (from 0) of the designer's compact dialog cards. Every
// dialog ends with a Continue/Cancel group (built-in labels; button 2
// cancels). "one of n" groups hold the number of the chosen line (1..n),
// "many" groups one bit per line, on/off boxes 1 when checked.
// kLabelIt: "Label it with its name", under the buttons.
namespace NumberCardObject {
constexpr int kName = 0, kKind = 1, kDecimalPlaces = 2, kFormat = 3, kList = 4, kButtons = 5, kLabelIt = 6;
}
namespace StringCardObject {
constexpr int kName = 0, kList = 1, kOptions = 2, kButtons = 3, kLabelIt = 4;
}
namespace ChecksCardObject {
constexpr int kName = 0, kHowMany = 1, kOnOffSwitch = 2, kButtons = 3;
}
namespace ImageCardObject {
constexpr int kName = 0, kButtons = 1;
}
// The Button group (object 1) and the Link Button group (object 2) share one
// value; the Link group and its option texts start hidden
// (showActionCardFor switches).
namespace ActionCardObject {
constexpr int kName = 0, kButtonRole = 1, kLinkTarget = 2, kStyle = 3, kBox = 4, kButtons = 5;
}
namespace CardListCardObject {
constexpr int kItemCount = 0, kChooseOnly = 1, kButtons = 2;
}
namespace DisplayFlagsObject {
constexpr int kMode = 0, kBox = 1, kButtons = 2;
}
// kOptions: bit 0 "Automatically select Text and Numbers", bit 1 "Put Card in Box".
namespace CardCardObject {
constexpr int kName = 0, kOptions = 1, kButtons = 2;
}

// The stored bytes of a dialog card; an empty vector for an unknown name.
constexpr size_t kDialogCardCount = 8;
const std::vector<uint8_t>& dialogCard(std::string_view name);
std::span<const std::string_view> dialogCardNames();

// Shows the Button form (false) or the Link Button form (true) of the
// "ACTION CARD!!!!": which of the two left groups is visible and whose
// option texts are drawn.
void showActionCardFor(const cards::Card& actionCard, bool linkButton);

}  // namespace tv::data
