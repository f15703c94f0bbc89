#pragma once
// Browsing the cards of the open cardfile and the card commands.
//
// The current card is shown in the middle of the screen through the
// program card "Current Card", an indirect card that the open makes stand
// for the open cardfile's design. Every procedure works on the shell
// variables in the main data area and reaches the runtime through its
// services; none takes arguments beyond the runtime.
//
// The shell wires them in once, at start-up, before opening the
// command-line cardfile:
//
//   attachBrowsing(rt, userHandleNumber, &preferenceOptions);
//
// and its dispatch calls the command of each row of the command table
// (nextCard for (2, 1), ...; FollowLink when an object ended the card).
#include <cstdint>

#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

class Shell;

// Help topics the card commands set.
constexpr int16_t kHelpTopicNewCard = 67;
constexpr int16_t kHelpTopicDeleteCard = 68;
constexpr int16_t kHelpTopicEditCard = 69;

// `userHandle`: the user's cardfile as the services know it
// (store::registerCardfileHandle); `preferenceOptions`: the shell's
// preference bits (bit 0 "Confirm all Deletions"), read at each Delete Card.
void attachBrowsing(runtime::Runtime& rt, uint32_t userHandle, const uint8_t* preferenceOptions);
// Find's "Search Card", released when the cardfile closes with a search set up.
void attachSearchCard(runtime::Runtime& rt, platform::ArenaRef searchCard);
// The "Current Card" (kNoRef when memory is short).
platform::ArenaRef currentCardRef(runtime::Runtime& rt);

// Shows the current card, or the "No Cards Msg" in a cardfile without
// cards; nothing when no cardfile is open.
void ShowCurrentCard(runtime::Runtime& rt);
// Centres the card (CardRow, CardColumn). A card too high for the screen
// closes the cardfile with the "will not fit" message: false.
bool PlaceCard(runtime::Runtime& rt);
// Switches the card's arrow display on, enabling the arrows that lead
// somewhere; clearArrowButtons switches it off again.
void SetArrowButtons(runtime::Runtime& rt);
void clearArrowButtons(runtime::Runtime& rt);
// Clears and frames the area around a card that does not draw its own box.
void DrawCardFrame(runtime::Runtime& rt);

// The main loop's wait with a card: presents the current card in browse
// mode and puts the event into CurrentEvent, an arrow press turned into
// the menu choice Previous Card or Next Card. A card that cannot be
// presented (no design, no memory) leaves the wait to the menus.
void presentCurrentCard(runtime::Runtime& rt);
// The main loop's wait without a card: a menu choice or key into CurrentEvent.
void waitForCommand(runtime::Runtime& rt);

// The commands.
void nextCard(runtime::Runtime& rt);
void previousCard(runtime::Runtime& rt);
void firstCard(runtime::Runtime& rt);
void lastCard(runtime::Runtime& rt);
void newCard(runtime::Runtime& rt);
void deleteCard(runtime::Runtime& rt);
void editThisCard(runtime::Runtime& rt);
void previousLinkedCard(runtime::Runtime& rt);
// An object of the shown card ended it and no command matched: a Link
// Button's target is followed (any other object is ignored).
void FollowLink(runtime::Runtime& rt);

// The same, for the shell's dispatch.
void nextCard(Shell& shell);
void previousCard(Shell& shell);
void firstCard(Shell& shell);
void lastCard(Shell& shell);
void newCard(Shell& shell);
void deleteCard(Shell& shell);
void editThisCard(Shell& shell);
void previousLinkedCard(Shell& shell);
void FollowLink(Shell& shell);

}  // namespace tv::shell
