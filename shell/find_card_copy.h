#pragma once
// The search card's private copy of the open cardfile's design.
//
// The "Search Card" is an indirect program card. The first Find a Card after
// a cardfile is opened points it at a copy of the design (same objects, own
// value area), so that the user's search values never touch the card in use;
// the copy lives until the cardfile is closed.
#include <array>
#include <cstdint>

#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// `CopyState`
enum CopyState : uint16_t {
  kCopyDone = 1,
  kCopyNoDesign = 2,  // the open cardfile has no design
  kCopyRefused = 3,   // the search card is not indirect, or already has a copy
  kCopyNoMemory = 4,
};

// Pairs of (search card, its copy), so that a copy can be released.
struct SearchCopyTable {
  struct Pair {
    platform::ArenaRef searchCard = platform::kNoRef;
    platform::ArenaRef copy = platform::kNoRef;
  };
  static constexpr size_t kCapacity = 8;
  std::array<Pair, kCapacity> pairs{};
  size_t count = 0;

  platform::ArenaRef copyOf(platform::ArenaRef searchCard) const;
};

// Makes the copy of the card that `currentCard` stands for (an indirect
// card is followed) and points `searchCard` at it.
CopyState makeSearchCopy(runtime::Runtime& rt, platform::ArenaRef searchCard, platform::ArenaRef currentCard);

// Frees the copy, empties the search card's reference and forgets the pair.
// A card without a recorded copy is left alone.
void releaseSearchCopy(runtime::Runtime& rt, platform::ArenaRef searchCard);

}  // namespace tv::shell
