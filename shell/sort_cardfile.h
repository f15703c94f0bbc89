#pragma once
// Sorting the open cardfile: its card entries are put in the order of up to
// ten key objects, named in a key list (a Text list value whose lines are
// object names). Only the 12-byte table entries move; the records stay
// where they are, and the close takes the new order into the cardfile.
//
// The sort works in the arena's free memory. Each card's key values are
// decoded once into a compact sort record whose bytes compare as the cards
// do (memcmp), its table position last, so that ties keep their order. As
// many cards as memory holds are sorted at a time; when that is fewer than
// the cardfile's, the sorted runs go to a sort file (~LS~n beside the
// cardfile) and are merged, as many runs at once as memory allows. The new
// order replaces the old in one journalled table edit: a failure or a stop
// at any point leaves the old order or the new.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cards/card_record.h"

namespace tv::store {
class CardfileHandle;
}

namespace tv::shell {

// SortCardfile results; the byte goes into the SortResult variable.
enum class [[nodiscard]] SortResult : uint8_t{
    kSorted = 0,
    kNoKeys = 1,      // no line names an object of the design
    kShortWrite = 2,  // no memory for the keys, or the new order could not be written
    kReadFailed = 5,  // the sorted entries could not be read back
    kNoMemory = 6,    // fewer than three cards fit into the free memory
    kNotOpen = 8,     // CheckAccess's codes
    kRefused = 9,
    kSortFileFailed = 15,  // no sort file, or a read or write of the runs failed
};
constexpr uint8_t resultByte(SortResult r) { return uint8_t(r); }

namespace SortOption {
constexpr uint16_t kExactCase = 0x0002;  // texts compare byte for byte
}

// The "Sort Card" list holds this many names, and the tool takes as many.
constexpr int kMaxSortKeys = 10;

// What a sort did, for tests and benchmarks.
struct SortStats {
  uint32_t keys = 0;
  uint32_t runLength = 0;  // cards sorted in memory at a time
  uint32_t runs = 0;
  uint32_t mergePasses = 0;  // 0 when one run held every card
  uint32_t mergeWidth = 0;   // runs merged at once
  std::string sortFileName;  // empty when none was made
};

// Sorts the open cardfile by the objects the key list names (the list
// header, then its text). `options` bit 1: texts compare byte for byte.
// The current position keeps its number; the card standing there now
// becomes the current card.
SortResult SortCardfile(store::CardfileHandle& handle, std::span<const uint8_t> keyList, uint16_t options,
                        SortStats* stats = nullptr);

// The object indexes that the names of a key text match in `design`, in
// key order: each name up to a "\" or a character of code 13 or below,
// compared with bit 5 of every character cleared and trailing blanks
// ignored; the first matching object that is no Button wins; names that
// match nothing are passed over.
std::vector<int> matchSortKeys(const cards::Card& design, std::span<const uint8_t> keyText);

// A key list value (list header and text) naming `names`, lines apart by
// LF CR, as the "Sort Card" makes it.
std::vector<uint8_t> makeKeyList(const std::vector<std::string>& names);

}  // namespace tv::shell
