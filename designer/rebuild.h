#pragma once
// Rebuilding the open cardfile for a changed design. Every card is read
// with the old design, its values are carried over to the new one
// (designer/carry_values.h) and it is inserted into a new cardfile beside
// the old one ("~LC~" and a digit) under the identity it had, so links still
// find it; the pictures the cards show are copied once each. The new file
// takes over the old one's protection and is then renamed over the
// cardfile's name in one step: at every moment the name holds either the
// whole old cardfile or the whole new one. A rebuild that fails deletes
// its new file and leaves the open cardfile as it was.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "store/cardfile.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::designer {

// Results of rebuildCardfile; their bytes are the designer's result bytes
// for them (DesignResult::kFinished, DesignResult::kRebuildFailed).
// kDiskFull: failed for want of room (the caller may try again); its byte
// is kFailed's.
enum class [[nodiscard]] RebuildResult : uint8_t{kDone = 1, kFailed = 4, kDiskFull = 5};
constexpr uint8_t resultByte(RebuildResult r) {
  return r == RebuildResult::kDiskFull ? uint8_t(RebuildResult::kFailed) : uint8_t(r);
}

// Rebuilds the cardfile open in `handle` (which must own its design block
// and grant master access) with `newDesign`, a whole card whose objects
// carry their originalOffset (a longer buffer, such as the designer's
// working block, is taken up to the card's totalSize). On success the handle describes the rebuilt
// file, owns the new design (the caller's indirect card points at it) and
// stands on the card that was current. `fileName` empty: the handle's own.
RebuildResult rebuildCardfile(store::CardfileHandle& handle, const std::string& fileName,
                              std::span<const uint8_t> newDesign);

// The number of cards whose values would not come over whole: a number
// clamped to its new kind's range, a text, line or list cut short. None
// when a card cannot be read (the rebuild would fail on it too). The
// handle stays on its card.
std::optional<uint32_t> countCardsLosingValues(store::CardfileHandle& handle, std::span<const uint8_t> newDesign);

// Copied cards enter the new file in batches through the store's bulk
// insert: `records` holds whole records side by side, `ids` their
// identities. They go in at `rebuilt`'s position, which moves past them.
store::CardResult insertCopiedCards(store::CardfileHandle& rebuilt, std::span<const uint8_t> records,
                                    std::span<const store::CardId> ids);
// The size of one batch, in bytes of records (a few megabytes; the fault
// tests make it small so that a rebuild crosses many batches).
inline size_t rebuildBatchBytes = size_t(4) << 20;

// The question asked before a rebuild in which `cards` cards lose values.
std::string valuesLostMessage(uint32_t cards);
// At the designer's Continue: when cards would lose values, says how many
// and lets the user go back. True: go on and rebuild; false: back to the
// design, unchanged.
bool confirmDesignChange(runtime::Runtime& rt, store::CardfileHandle& handle, std::span<const uint8_t> newDesign);

}  // namespace tv::designer
