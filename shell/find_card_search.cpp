#include "shell/find_card_search.h"

#include <algorithm>

namespace tv::shell {

namespace {

using platform::Arena;
using platform::ArenaRef;

// The first card of the block that matches, or the block's count.
uint32_t firstMatch(const SearchPlan& plan, const store::CardBlocks& blocks, uint32_t recordSize) {
  const std::span<const uint8_t> records = blocks.records();
  SpanMatcher matcher(plan, records);
  for (uint32_t i = 0; i < blocks.count();) {
    const uint8_t* record = blocks.record(i);
    if (plan.textOnly && recordSize > 0) {
      // Pass over the records that hold no candidate for any text field.
      const uint8_t* possible = matcher.firstPossibleRecord(record);
      if (possible > record) {
        i = uint32_t(
            std::min<uint64_t>((uint64_t(possible - records.data()) + recordSize - 1) / recordSize, blocks.count()));
        continue;
      }
    }
    if (matcher.matches(record, recordSize)) return i;
    ++i;
  }
  return blocks.count();
}

}  // namespace

SearchResult searchRecords(Arena& arena, const SearchPlan& plan, RecordSource& source, uint32_t startIndex,
                           SearchHit& hit) {
  // No more than the rest of the table can use.
  const uint32_t count = source.cardCount();
  const uint32_t recordSize = source.recordSize();
  const uint64_t remaining = count > startIndex ? count - startIndex : 1;
  const size_t useful = store::CardBlocks::usefulBytes(remaining, recordSize, kMaxSearchBufferBytes);
  const uint32_t paragraphs = std::min(arena.largestFreeParagraphs(), platform::paragraphsFor(useful));
  const ArenaRef block = paragraphs ? arena.allocate(paragraphs) : platform::kNoRef;
  if (block == platform::kNoRef) return kSearchNoMemory;
  platform::ArenaBlock guard(arena, block);
  store::CardBlocks blocks(source, {arena.ptr(block), size_t(paragraphs) * platform::kParagraph}, startIndex);
  if (!blocks.ok()) return kSearchNoMemory;
  if (startIndex >= count || plan.fieldCount == 0) return kSearchNotFound;

  // Blocks come in table order, so the first match is the lowest position;
  // a fault ends its block before the faulty card.
  while (blocks.next()) {
    const uint32_t i = firstMatch(plan, blocks, recordSize);
    if (i < blocks.count()) {
      hit.index = blocks.first() + i;
      hit.recordOffset = blocks.entry(i).recordOffset();
      return kSearchFound;
    }
  }
  return blocks.failed() ? kSearchFailed : kSearchNotFound;
}

}  // namespace tv::shell
