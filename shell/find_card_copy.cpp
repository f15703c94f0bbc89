/*
 * Gives the search card its own duplicate of the design behind the current card, and takes it away
 * again. makeSearchCopy finishes its checks before it allocates, so a refusal leaves nothing to
 * undo; it then copies the bytes, sets the search card's reference and records the pair in a table
 * held in the runtime's state. releaseSearchCopy finds the block through that table and reverses
 * those steps, after which a new copy can be made.
 */
#include "shell/find_card_copy.h"

#include <cstring>

#include "cards/card_record.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::shell {

using platform::ArenaRef;
using platform::kNoRef;

namespace {

// A view of the card at `ref`, cut to its totalSize; invalid when the
// reference does not name a whole card inside the arena.
cards::Card cardAt(platform::Arena& arena, ArenaRef ref) {
  if (ref == kNoRef || !arena.contains(ref, cards::kFirstObjectOffset)) return {};
  // The size comes from the card's own header, so the header is checked against the arena before
  // this read and the whole card after it.
  const size_t total = loadLE<uint16_t>(arena.ptr(ref) + 4);
  if (total < cards::kFirstObjectOffset || !arena.contains(ref, total)) return {};
  return cards::Card(arena.ptr(ref), total);
}

}  // namespace

ArenaRef SearchCopyTable::copyOf(ArenaRef searchCard) const {
  for (size_t i = 0; i < count; ++i)
    if (pairs[i].searchCard == searchCard) return pairs[i].copy;
  return kNoRef;
}

CopyState makeSearchCopy(runtime::Runtime& rt, ArenaRef searchCardRef, ArenaRef currentCardRef) {
  platform::Arena& arena = rt.arena();
  SearchCopyTable& table = rt.state<SearchCopyTable>();
  const cards::Card current = cardAt(arena, currentCardRef);
  if (!current.valid()) return kCopyNoDesign;
  const cards::Card design = cards::followIndirect(arena, current);
  // An indirect "Current Card" that still stands for itself has no design.
  if (design.isIndirect()) return kCopyNoDesign;

  const cards::Card search = cardAt(arena, searchCardRef);
  if (!search.valid() || !search.isIndirect() || search.valueArea().size() < cards::kIndirectSlotSize ||
      search.indirectSlot() != kNoRef || table.copyOf(searchCardRef) != kNoRef)
    return kCopyRefused;
  if (table.count == SearchCopyTable::kCapacity) return kCopyNoMemory;

  const size_t total = design.totalSize();
  // Counted in units of 16 bytes: 100 bytes take 7 units, and 96 also take 7, so the division's
  // remainder is always covered.
  const runtime::ResizeResult block = runtime::resizeBlock(rt, kNoRef, uint32_t(total / 16 + 1), true);
  if (!block.ok || block.block == kNoRef) return kCopyNoMemory;
  std::memcpy(arena.ptr(block.block), design.data(), total);
  cards::setIndirectTarget(search, block.block);
  table.pairs[table.count++] = {searchCardRef, block.block};
  return kCopyDone;
}

void releaseSearchCopy(runtime::Runtime& rt, ArenaRef searchCardRef) {
  SearchCopyTable& table = rt.state<SearchCopyTable>();
  for (size_t i = 0; i < table.count; ++i) {
    if (table.pairs[i].searchCard != searchCardRef) continue;
    runtime::resizeBlock(rt, table.pairs[i].copy, 0, false);
    const cards::Card search = cardAt(rt.arena(), searchCardRef);
    if (search.valid()) cards::setIndirectTarget(search, kNoRef);
    // The last pair fills the gap, keeping the used entries contiguous: releasing entry 0 of 3
    // moves entry 2 there and leaves a count of 2.
    table.pairs[i] = table.pairs[--table.count];
    table.pairs[table.count] = {};
    return;
  }
}

}  // namespace tv::shell
