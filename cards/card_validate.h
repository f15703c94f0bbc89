#pragma once
// Checking cards that come from outside (a cardfile, a design file). A card
// that passes meets every invariant of the card format, so the card engine
// can trust it without further checks; a reader refuses a card that fails.
#include <cstdint>
#include <span>
#include <string>

#include "cards/card_record.h"

namespace tv::cards {

struct CardProblem {
  bool ok;
  std::string what;  // the first broken invariant; empty when ok
};

// Checks a card. `bytes` is exactly the card: its length equals the card's
// totalSize (the value area is then checked as by validateCardValues), or
// its valueOffset (the design part alone, as a cardfile stores it). A stored
// indirect card must have its reference slot empty.
CardProblem validateCard(std::span<const uint8_t> bytes);

// Checks one card's data (a value area read from a cardfile) against a
// design that has passed validateCard: list headers within their lists,
// Text values and Text lists ended by NUL inside their room, check box
// numbers within the group. `values` is totalSize - valueOffset bytes.
CardProblem validateCardValues(const Card& design, std::span<const uint8_t> values);

}  // namespace tv::cards
