#include "shell/find_card_search.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes.h"
#include "store/format.h"

namespace tv::shell {

namespace {

using platform::Arena;
using platform::ArenaRef;

constexpr size_t kEntryBytes = store::kEntrySize;
// Records closer than this are read as one span: reading the bytes between
// them costs less than another read call.
constexpr uint64_t kMergeGapBytes = 8192;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kFirstSortedGroup = 4096;
// Groups are sorted as 8-byte keys in place: every group starts 8-aligned
// (the table buffer is an arena block, 16-aligned).
static_assert(kFirstSortedGroup * kEntryBytes % sizeof(uint64_t) == 0);

// A `CardEntry` in the table buffer (only the record offset is read).
using TableEntryView = store::CardEntry;

class BlockGuard {
 public:
  BlockGuard(Arena& arena, ArenaRef block) : arena_(arena), block_(block) {}
  ~BlockGuard() { arena_.free(block_); }
  BlockGuard(const BlockGuard&) = delete;
  BlockGuard& operator=(const BlockGuard&) = delete;

 private:
  Arena& arena_;
  ArenaRef block_;
};

class ChunkScanner {
 public:
  ChunkScanner(const SearchPlan& plan, RecordSource& source, uint8_t* recordBuffer, uint8_t* window,
               size_t windowBytes)
      : plan_(plan), source_(source), recordSize_(source.recordSize()), dataBegin_(source.dataBegin()),
        dataEnd_(source.dataEnd()), recordBuffer_(recordBuffer), window_(window), windowBytes_(windowBytes) {}

  // Scans `count` entries; the first matching position in table order, or
  // kNone. `error` is set when a bad entry or a short read comes first.
  uint32_t scan(uint8_t* entries, uint32_t count, bool& error) {
    error = false;
    if (window_ == nullptr) return scanOneByOne(entries, count, error);
    if (inFileOrder(entries, 0, count)) return scanGroup(entries, 0, count, true, error);
    // Out of order, the records of a group are put in file order first. A
    // small first group finds an early match soon; the rest of the chunk
    // is one group, so that the file is read through as few times as can be.
    for (uint32_t first = 0; first < count;) {
      const uint32_t n = first == 0 ? std::min(count, kFirstSortedGroup) : count - first;
      const bool ordered = inFileOrder(entries, first, n);
      uint32_t found = scanGroup(entries + size_t(first) * kEntryBytes, first, n, ordered, error);
      if (found != kNone || error) return found;
      first += n;
    }
    return kNone;
  }

  uint32_t foundOffset() const { return foundOffset_; }

 private:
  TableEntryView entry(uint8_t* entries, uint32_t i) const {
    return TableEntryView(entries + size_t(i) * kEntryBytes, kEntryBytes);
  }
  bool validOffset(uint32_t offset) const {
    return offset >= dataBegin_ && uint64_t(offset) + recordSize_ <= dataEnd_;
  }

  bool inFileOrder(uint8_t* entries, uint32_t first, uint32_t count) const {
    for (uint32_t i = first + 1; i < first + count; ++i)
      if (entry(entries, i - 1).recordOffset() > entry(entries, i).recordOffset()) return false;
    return true;
  }

  // Without room for a span, every record is read on its own, in table order.
  uint32_t scanOneByOne(uint8_t* entries, uint32_t count, bool& error) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t offset = entry(entries, i).recordOffset();
      if (!validOffset(offset) || source_.readCardfile(offset, recordBuffer_, recordSize_) < recordSize_) {
        error = true;
        return kNone;
      }
      if (recordMatches(plan_, {recordBuffer_, recordSize_})) {
        foundOffset_ = offset;
        return i;
      }
    }
    return kNone;
  }

  // One group of entries. Records are read in file order; when the table
  // lists them out of order (a sorted cardfile) the group is put in file
  // order first and the lowest matching table position wins, so the result
  // is that of a scan in table order.
  uint32_t scanGroup(uint8_t* entries, uint32_t base, uint32_t count, bool inFileOrder, bool& error) {
    uint32_t found;
    if (inFileOrder) {
      found = scanKeys(TableOrder{entries}, count, true, error);
    } else {
      // The entries become 8-byte keys, record offset above table position,
      // written over the entries from the front (key i never reaches an
      // entry not yet read), and sorted.
      auto* keys = reinterpret_cast<uint64_t*>(entries);
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t key = (uint64_t(entry(entries, i).recordOffset()) << 32) | i;
        std::memcpy(entries + size_t(i) * sizeof(uint64_t), &key, sizeof key);
      }
      std::sort(keys, keys + count);
      found = scanKeys(SortedKeys{keys}, count, false, error);
    }
    return found == kNone ? kNone : base + found;
  }

  struct TableOrder {
    uint8_t* entries;
    uint32_t offset(uint32_t i) const { return loadLE<uint32_t>(entries + size_t(i) * kEntryBytes); }
    uint32_t position(uint32_t i) const { return i; }
  };
  struct SortedKeys {
    const uint64_t* keys;
    uint32_t offset(uint32_t i) const { return uint32_t(keys[i] >> 32); }
    uint32_t position(uint32_t i) const { return uint32_t(keys[i]); }
  };

  // The first of the keys [first, end), in rising offset order, whose
  // record lies at `offset` or later.
  template <typename Keys>
  static uint32_t firstAtOrAfter(const Keys& keys, uint32_t first, uint32_t end, uint64_t offset) {
    while (first < end) {
      const uint32_t mid = first + (end - first) / 2;
      if (keys.offset(mid) < offset) {
        first = mid + 1;
      } else {
        end = mid;
      }
    }
    return first;
  }

  template <typename Keys>
  uint32_t scanKeys(const Keys& keys, uint32_t count, bool inFileOrder, bool& error) {
    uint32_t best = kNone;
    uint32_t firstError = kNone;
    uint32_t i = 0;
    while (i < count) {
      const uint32_t offset = keys.offset(i);
      if (keys.position(i) >= std::min(best, firstError)) {
        ++i;
        continue;
      }
      if (!validOffset(offset)) {
        firstError = keys.position(i);
        ++i;
        continue;
      }
      // Merge the following records into one span while they are near and
      // the span still fits the window.
      const uint64_t spanBegin = offset;
      uint64_t spanEnd = uint64_t(offset) + recordSize_;
      uint32_t next = i + 1;
      for (; next < count; ++next) {
        const uint32_t o = keys.offset(next);
        if (!validOffset(o) || o < spanBegin || o > spanEnd + kMergeGapBytes) break;
        const uint64_t end = std::max(spanEnd, uint64_t(o) + recordSize_);
        if (end - spanBegin > windowBytes_) break;
        spanEnd = end;
      }
      const size_t got = source_.readCardfile(spanBegin, window_, size_t(spanEnd - spanBegin));
      if (got < spanEnd - spanBegin) {
        for (uint32_t k = i; k < next; ++k)
          if (keys.offset(k) - spanBegin + recordSize_ > got) firstError = std::min(firstError, keys.position(k));
      }
      SpanMatcher matcher(plan_, {window_, got});
      for (uint32_t k = i; k < next;) {
        const uint32_t o = keys.offset(k);
        const uint64_t at = o - spanBegin;
        if (at + recordSize_ > got) {
          ++k;
          continue;
        }
        if (plan_.textOnly) {
          // Skip the records that hold no candidate for any text field.
          const uint64_t possible = uint64_t(matcher.firstPossibleRecord(window_ + at) - window_) + spanBegin;
          if (possible > o) {
            k = firstAtOrAfter(keys, k + 1, next, possible);
            continue;
          }
        }
        const uint32_t position = keys.position(k);
        if (position < std::min(best, firstError) && matcher.matches(window_ + at, recordSize_)) {
          best = position;
          foundOffset_ = o;
          if (inFileOrder) break;
        }
        ++k;
      }
      // In file order the first hit or fault is the lowest position.
      if (inFileOrder && (best != kNone || firstError != kNone)) break;
      i = next;
    }
    if (firstError < best) {
      error = true;
      return kNone;
    }
    return best;
  }

  const SearchPlan& plan_;
  RecordSource& source_;
  const size_t recordSize_;
  const uint64_t dataBegin_, dataEnd_;
  uint8_t* recordBuffer_;
  uint8_t* window_;
  const size_t windowBytes_;
  uint32_t foundOffset_ = 0;
};

}  // namespace

SearchResult searchRecords(Arena& arena, const SearchPlan& plan, RecordSource& source, uint32_t startIndex,
                           SearchHit& hit) {
  const uint32_t recordSize = source.recordSize();
  const ArenaRef record = arena.allocate(platform::paragraphsFor(recordSize));
  if (record == platform::kNoRef) return kSearchNoMemory;
  BlockGuard recordGuard(arena, record);
  // No more than the rest of the table and a span of records can use.
  const uint32_t count = source.cardCount();
  const uint64_t remaining = count > startIndex ? count - startIndex : 1;
  const uint64_t useful = remaining * kEntryBytes + std::min<uint64_t>(remaining * recordSize, kMaxRecordSpanBytes);
  const uint32_t paragraphs = std::min(
      arena.largestFreeParagraphs(), platform::paragraphsFor(std::min<uint64_t>(useful, kMaxSearchBufferBytes)));
  const ArenaRef table = paragraphs ? arena.allocate(paragraphs) : platform::kNoRef;
  if (table == platform::kNoRef) return kSearchNoMemory;
  BlockGuard tableGuard(arena, table);

  // The table block is shared between table entries and the span of records
  // read at once, in proportion to their sizes; a block too small for a
  // useful span is all entries, and records are read one by one.
  const size_t bytes = size_t(paragraphs) * platform::kParagraph;
  size_t windowBytes = 0;
  if (recordSize > 0 && bytes >= kEntryBytes + 2 * size_t(recordSize)) {
    windowBytes = std::min(bytes / (recordSize + kEntryBytes) * recordSize, kMaxRecordSpanBytes);
    if (windowBytes < 2 * size_t(recordSize)) windowBytes = 0;
  }
  const uint32_t perChunk = uint32_t(std::min<size_t>((bytes - windowBytes) / kEntryBytes, kNone));
  uint8_t* entries = arena.ptr(table);
  uint8_t* window = windowBytes ? entries + (bytes - windowBytes) : nullptr;

  if (startIndex >= count) return kSearchNotFound;
  if (plan.fieldCount == 0) return kSearchNotFound;

  ChunkScanner scanner(plan, source, arena.ptr(record), window, windowBytes);
  for (uint32_t s = startIndex; s < count;) {
    const uint32_t n = std::min(perChunk, count - s);
    const size_t want = size_t(n) * kEntryBytes;
    if (source.readTable(uint64_t(s) * kEntryBytes, entries, want) < want) return kSearchFailed;
    bool error = false;
    const uint32_t found = scanner.scan(entries, n, error);
    if (error) return kSearchFailed;
    if (found != kNone) {
      hit.index = s + found;
      hit.recordOffset = scanner.foundOffset();
      return kSearchFound;
    }
    s += n;
  }
  return kSearchNotFound;
}

}  // namespace tv::shell
