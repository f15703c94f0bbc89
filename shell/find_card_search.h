#pragma once
// The search over a cardfile's table, through the store's block reader
// (store/card_blocks.h): records come in blocks in table order, read with
// few large reads, and are compared in memory. No card is made current
// while the search runs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/arena.h"
#include "shell/find_card_match.h"
#include "store/card_blocks.h"

namespace tv::shell {

// `SearchResult`: 1 found, 2 not found, 3 not enough memory, 4 no search
// card or a file error; other values are the access check's code.
enum SearchResult : uint8_t {
  kSearchFound = 1,
  kSearchNotFound = 2,
  kSearchNoMemory = 3,
  kSearchFailed = 4,
};

// What the search needs of an open cardfile: its counts and the two files.
using store::RecordSource;

struct SearchHit {
  uint32_t index = 0;         // 0-based position of the card found
  uint32_t recordOffset = 0;  // its record's file offset
};

using store::kMaxRecordSpanBytes;

// Most the search takes for its blocks: a block this small stays in the
// processor's cache between its read and its comparison, larger ones find
// nothing sooner, and the arena clears every block it hands out.
constexpr size_t kMaxSearchBufferBytes = size_t(1) << 20;

// The first walk of a search reads this much (entries and records): a
// Find Next whose card is near costs what lies between, not a whole block.
constexpr size_t kFirstSearchBufferBytes = size_t(64) << 10;

// Steps 3 to 6 of the search: finds the first card from `startIndex` on, in
// table order, whose record matches `plan`. Takes its buffers from `arena`
// and frees them before returning.
SearchResult searchRecords(platform::Arena& arena, const SearchPlan& plan, RecordSource& source, uint32_t startIndex,
                           SearchHit& hit);

// A search carried on from match to match through the same blocks, for a
// caller that asks for every match of a cardfile it does not change in
// between (the tool's find): the table and the records are read once.
class SearchWalk {
 public:
  // At most `mostBytes` of `arena`, held until the walk ends.
  SearchWalk(platform::Arena& arena, RecordSource& source, uint32_t startIndex,
             size_t mostBytes = kMaxSearchBufferBytes);
  // The next card that matches `plan`, after the one found last; with
  // `oneBlock`, only in what is left of the current block or the next one
  // (kSearchNotFound then, and more() says whether cards follow).
  SearchResult next(const SearchPlan& plan, SearchHit& hit, bool oneBlock = false);
  bool more() const { return !blocks_.failed() && nextIndex() < cardCount_; }
  // The card after the walk's last block: where a walk that stops goes on.
  uint32_t nextIndex() const { return started_ ? blocks_.first() + blocks_.count() : startIndex_; }

 private:
  static std::span<uint8_t> take(platform::Arena& arena, RecordSource& source, uint32_t startIndex, size_t mostBytes,
                                 platform::ArenaBlock& block);
  platform::ArenaBlock block_;
  store::CardBlocks blocks_;
  uint32_t recordSize_ = 0, cardCount_ = 0, startIndex_ = 0;
  uint32_t inBlock_ = 0;  // the next card of the block to compare
  std::optional<SpanMatcher> matcher_;
  const SearchPlan* matcherPlan_ = nullptr;
  bool started_ = false;
};

}  // namespace tv::shell
