#pragma once
// Find a Card and Find Next Card.
//
// The user fills in the "Search Card" (a private copy of the open design);
// the search then reads the cards straight from the cardfile and its table
// file, without making each card current, and only the card found becomes
// current.
#include <cstdint>
#include <functional>
#include <span>

#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::shell {

// Search modes.
namespace SearchMode {
constexpr uint8_t kFromCurrent = 1;
constexpr uint8_t kAfterCurrent = 2;
}  // namespace SearchMode

constexpr int16_t kHelpTopicFindCard = 63;

// The search: the first card from the current one (mode 1) or after it
// (mode 2), in card order, that matches the search card. Returns the
// `SearchResult` (shell/find_card_search.h; or the access check's code);
// on 1, `foundPosition` is the card's number (from 1) and the handle's
// current index and record offset are the card's.
// With `foldAccents`, letters match with or without accents.
uint8_t searchCardfile(runtime::Runtime& rt, store::CardfileHandle& handle, platform::ArenaRef searchCard, uint8_t mode,
                       int32_t& foundPosition, bool foldAccents = false);

// Find a Card from the current card and Find Next Card until no card is
// left, in one walk over the table and the records: `found` is called with
// each matching card's number (from 1), which is then the current card.
// Returns the result of the search after the last match (2: no more).
uint8_t searchEveryCard(runtime::Runtime& rt, store::CardfileHandle& handle, platform::ArenaRef searchCard,
                        bool foldAccents, const std::function<void(int32_t foundPosition)>& found);

// What the two commands need of the shell around them.
struct FindEnvironment {
  runtime::Runtime& rt;
  store::CardfileHandle& cardfile;  // the user's cardfile
  platform::ArenaRef searchCard;    // the "Search Card" program card
  platform::ArenaRef currentCard;   // the "Current Card" program card
  // Clears a card's values (service 25h).
  std::function<void(platform::ArenaRef card)> clearValues;
  // Lets the user fill in `card` for the user's cardfile (service 13h, mode
  // 3, 0x0800, 0x0801) and writes the event that ended it into `event`
  // (25 bytes). Without it the card cannot be shown and nothing is searched.
  std::function<void(platform::ArenaRef card, std::span<uint8_t> event)> fillIn;
  // `ShowCurrentCard`.
  std::function<void()> showCurrentCard;
  bool foldAccents = false;  // letters match with or without accents
};

// The environment of the running program: the card engine clears the
// search card (25h) and lets the user fill it in (13h with the user's
// cardfile, options 3, waitOptions 0x0800, drawOptions 0x0801);
// `showCurrentCard` is the shell's ShowCurrentCard.
FindEnvironment standardFindEnvironment(runtime::Runtime& rt, store::CardfileHandle& cardfile,
                                        platform::ArenaRef searchCard, platform::ArenaRef currentCard,
                                        std::function<void()> showCurrentCard);

// The command procedures of Find, Find a Card (2, 7) and Find Next Card
// (2, 8). They work on the shell variables in the main data area.
void findACard(FindEnvironment& env);
void findNextCard(FindEnvironment& env);

// Called when the user's cardfile is closed: releases the search copy and
// sets `SearchState` back to 1.
void endSearch(runtime::Runtime& rt, platform::ArenaRef searchCard);

}  // namespace tv::shell
