#pragma once
// The search over a cardfile's table, through the store's block reader
// (store/card_blocks.h): records come in blocks in table order, read with
// few large reads, and are compared in memory. No card is made current
// while the search runs.
#include <cstddef>
#include <cstdint>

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

// Steps 3 to 6 of the search: finds the first card from `startIndex` on, in
// table order, whose record matches `plan`. Takes its buffers from `arena`
// and frees them before returning.
SearchResult searchRecords(platform::Arena& arena, const SearchPlan& plan, RecordSource& source, uint32_t startIndex,
                           SearchHit& hit);

}  // namespace tv::shell
