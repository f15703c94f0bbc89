#pragma once
// The List of Cards window: the cards of the open cardfile as rows, moved
// through with the keys, the mouse and the scroll bar, filtered by typing
// and ordered by a column's heading.
namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::shell {

constexpr int kHelpTopicListOfCards = 65;

// Runs the window over `cardfile` until the user chooses a card (it becomes
// the current card) or leaves it with Esc (the current card stays).
// `foldAccents`: the filter's letters match with or without accents.
void listOfCards(runtime::Runtime& rt, store::CardfileHandle& cardfile, bool foldAccents);

}  // namespace tv::shell
