#pragma once
// The program's own cards: its dialogs, shown and filled in by the same card
// engine as the user's cards. Each is declared in data/program_cards.cpp
// with the card builder and made once, on first use.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "data/designer_cards.h"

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
// Its check box: checked at Continue, the next starts show no welcome card.
constexpr std::string_view kWelcomeNotAgain = "Do not show again";
constexpr std::string_view kProtectCard = "Protect Card";
// The designer's dialogs.
constexpr std::string_view kNumberCard = DialogCardName::kNumberCard;
constexpr std::string_view kStringCard = DialogCardName::kStringCard;
constexpr std::string_view kChecksCard = DialogCardName::kChecksCard;
constexpr std::string_view kImageCard = DialogCardName::kImageCard;
constexpr std::string_view kActionCard = DialogCardName::kActionCard;
constexpr std::string_view kCardListCard = DialogCardName::kCardListCard;
constexpr std::string_view kDisplayFlags = DialogCardName::kDisplayFlags;
constexpr std::string_view kCardCard = DialogCardName::kCardCard;
}  // namespace ProgramCard

// The stored bytes of a program card, the designer's dialog cards
// (data/designer_cards.h) among them; an empty vector for an unknown name.
const std::vector<uint8_t>& programCard(std::string_view name);
// Every program card's name, in a fixed order.
std::span<const std::string_view> programCardNames();

}  // namespace tv::data
