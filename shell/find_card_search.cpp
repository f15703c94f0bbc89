#include "shell/find_card_search.h"

#include <algorithm>
#include <optional>

namespace tv::shell {

namespace {

using platform::Arena;
using platform::ArenaRef;

// The first card of the block from card `from` on that matches, or the
// block's count.
uint32_t firstMatch(const SearchPlan& plan, SpanMatcher& matcher, const store::CardBlocks& blocks, uint32_t recordSize,
                    uint32_t from) {
  const std::span<const uint8_t> records = blocks.records();
  for (uint32_t i = from; i < blocks.count();) {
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

std::span<uint8_t> SearchWalk::take(Arena& arena, RecordSource& source, uint32_t startIndex, size_t mostBytes,
                                    platform::ArenaBlock& block) {
  // No more than the rest of the table can use.
  const uint32_t count = source.cardCount();
  const uint64_t remaining = count > startIndex ? count - startIndex : 1;
  const size_t useful = store::CardBlocks::usefulBytes(remaining, source.recordSize(), mostBytes);
  const uint32_t paragraphs = std::min(arena.largestFreeParagraphs(), platform::paragraphsFor(useful));
  if (paragraphs == 0 || !(block = platform::ArenaBlock::allocate(arena, paragraphs))) return {};
  return {block.data(), size_t(paragraphs) * platform::kParagraph};
}

SearchWalk::SearchWalk(Arena& arena, RecordSource& source, uint32_t startIndex, size_t mostBytes)
    : blocks_(source, take(arena, source, startIndex, mostBytes, block_), startIndex),
      recordSize_(source.recordSize()),
      cardCount_(source.cardCount()),
      startIndex_(startIndex) {}

SearchResult SearchWalk::next(const SearchPlan& plan, SearchHit& hit, bool oneBlock) {
  if (!blocks_.ok()) return kSearchNoMemory;
  if (startIndex_ >= cardCount_ || plan.fieldCount == 0) return kSearchNotFound;
  // Blocks come in table order, so the first match is the lowest position;
  // a fault ends its block before the faulty card.
  for (bool fresh = false;; fresh = true) {
    if (!started_ || inBlock_ >= blocks_.count()) {
      if (oneBlock && fresh) return blocks_.failed() ? kSearchFailed : kSearchNotFound;
      if (!blocks_.next()) return blocks_.failed() ? kSearchFailed : kSearchNotFound;
      started_ = true;
      inBlock_ = 0;
      matcher_.reset();
    }
    // One matcher for the block: it keeps its place from match to match.
    if (!matcher_ || matcherPlan_ != &plan) {
      matcher_.emplace(plan, blocks_.records());
      matcherPlan_ = &plan;
    }
    const uint32_t i = firstMatch(plan, *matcher_, blocks_, recordSize_, inBlock_);
    inBlock_ = std::min(i + 1, blocks_.count());
    if (i < blocks_.count()) {
      hit.index = blocks_.first() + i;
      hit.recordOffset = blocks_.entry(i).recordOffset();
      return kSearchFound;
    }
  }
}

SearchResult searchRecords(Arena& arena, const SearchPlan& plan, RecordSource& source, uint32_t startIndex,
                           SearchHit& hit) {
  // First one small block just after the start (the next match is often
  // near), then the rest with all the memory a search takes.
  uint32_t from = startIndex;
  {
    SearchWalk near(arena, source, startIndex, kFirstSearchBufferBytes);
    const SearchResult r = near.next(plan, hit, true);
    if (r != kSearchNotFound || !near.more()) return r;
    from = near.nextIndex();
  }
  SearchWalk rest(arena, source, from);
  return rest.next(plan, hit);
}

}  // namespace tv::shell
