#pragma once
// The program's own cards: its dialogs, shown and filled in by the same card
// engine as the user's cards. Each is declared in data/program_cards.cpp
// with the card builder and made once, on first use.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "designer/dialog_cards.h"

namespace tv::data {

// Names as stored in the cards.
namespace ProgramCard {
constexpr std::string_view kCurrentCard = "Current Card";
constexpr std::string_view kNewCard = "New Card";
constexpr std::string_view kSearchCard = "Search Card";
constexpr std::string_view kNoCardsMsg = "No Cards Msg";
constexpr std::string_view kAddPosition = "Add Position";
constexpr std::string_view kNoYesCancel = "No Yes Cancel";
constexpr std::string_view kDuplicateCard = "Duplicate Card";
constexpr std::string_view kCancelButton = "Cancel Button";
constexpr std::string_view kShowInfoCard = "Show Info Card";
constexpr std::string_view kPreferenceCard = "Preference Card";
constexpr std::string_view kSortCard = "Sort Card";
constexpr std::string_view kWelcomeCard = "welcome card";
constexpr std::string_view kProtectCard = "Protect Card";
// The designer's dialogs.
constexpr std::string_view kNumberCard = designer::DialogCardName::kNumberCard;
constexpr std::string_view kStringCard = designer::DialogCardName::kStringCard;
constexpr std::string_view kChecksCard = designer::DialogCardName::kChecksCard;
constexpr std::string_view kImageCard = designer::DialogCardName::kImageCard;
constexpr std::string_view kActionCard = designer::DialogCardName::kActionCard;
constexpr std::string_view kCardListCard = designer::DialogCardName::kCardListCard;
constexpr std::string_view kDisplayFlags = designer::DialogCardName::kDisplayFlags;
constexpr std::string_view kCardCard = designer::DialogCardName::kCardCard;
}  // namespace ProgramCard

// The designer's dialog cards are declared with the designer
// (designer/dialog_cards.h); programCard serves them too.
namespace NumberCardObject = designer::NumberCardObject;
namespace StringCardObject = designer::StringCardObject;
namespace ChecksCardObject = designer::ChecksCardObject;
namespace ImageCardObject = designer::ImageCardObject;
namespace ActionCardObject = designer::ActionCardObject;
namespace CardListCardObject = designer::CardListCardObject;
namespace DisplayFlagsObject = designer::DisplayFlagsObject;
namespace CardCardObject = designer::CardCardObject;
using designer::showActionCardFor;

// The stored bytes of a program card; an empty vector for an unknown name.
const std::vector<uint8_t>& programCard(std::string_view name);
// Every program card's name, in a fixed order.
std::span<const std::string_view> programCardNames();

}  // namespace tv::data
