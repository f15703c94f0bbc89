#pragma once
// The search over a cardfile's table: entries are read in chunks as large as
// the arena allows, and the records they name are read with few large reads
// (in file order, neighbours merged into one span) and compared in memory.
// No card is made current while the search runs.
#include <cstddef>
#include <cstdint>

#include "platform/arena.h"
#include "shell/find_card_match.h"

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
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual uint32_t cardCount() const = 0;
  virtual uint32_t recordSize() const = 0;
  // Bounds of the data area: every record must lie inside [begin, end).
  virtual uint32_t dataBegin() const = 0;
  virtual uint32_t dataEnd() const = 0;
  // Read up to `length` bytes at `offset` of the table file / the cardfile;
  // the number of bytes read, fewer on a short read or an error.
  virtual size_t readTable(uint64_t offset, uint8_t* dst, size_t length) = 0;
  virtual size_t readCardfile(uint64_t offset, uint8_t* dst, size_t length) = 0;
};

struct SearchHit {
  uint32_t index = 0;         // 0-based position of the card found
  uint32_t recordOffset = 0;  // its record's file offset
};

// Largest span of records read at once; beyond this, bigger reads do not
// make reading faster.
constexpr size_t kMaxRecordSpanBytes = size_t(1) << 20;

// Most the search takes for table entries and records together. Larger
// chunks find nothing sooner, and the arena clears every block it hands
// out, so a block of all free memory would cost more than it saves.
constexpr size_t kMaxSearchBufferBytes = size_t(16) << 20;

// Steps 3 to 6 of the search: finds the first card from `startIndex` on, in
// table order, whose record matches `plan`. Takes its buffers from `arena`
// and frees them before returning.
SearchResult searchRecords(platform::Arena& arena, const SearchPlan& plan, RecordSource& source,
                           uint32_t startIndex, SearchHit& hit);

}  // namespace tv::shell
