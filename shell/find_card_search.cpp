#include "shell/find_card_search.h"

#include <algorithm>
#include <limits>

#include "platform/bytes.h"

namespace tv::shell {

namespace {

using platform::Arena;
using platform::ArenaRef;

constexpr size_t kEntryBytes = 12;
// Records closer than this are read as one span: reading the bytes between
// them costs less than another read call.
constexpr uint64_t kMergeGapBytes = 8192;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// A `CardEntry` in the table buffer. While a span of entries is put in file
// order, the identity's first word (which the search never reads) holds the
// entry's position in the chunk.
struct TableEntryView : ByteView {
  using ByteView::ByteView;
  TV_FIELD(uint32_t, recordOffset, 0)
  TV_FIELD(uint32_t, position, 4)
};
struct RawEntry {
  uint8_t bytes[kEntryBytes];
};
static_assert(sizeof(RawEntry) == kEntryBytes);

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
      : plan_(plan), source_(source), recordSize_(source.recordSize()), recordBuffer_(recordBuffer),
        window_(window), windowBytes_(windowBytes) {}

  // Scans `count` entries; the first matching position in table order, or
  // kNone. `error` is set when a bad entry or a short read comes first.
  uint32_t scan(uint8_t* entries, uint32_t count, bool& error) {
    error = false;
    if (window_ == nullptr) return scanOneByOne(entries, count, error);
    const uint32_t perSpan = uint32_t(std::max<size_t>(1, windowBytes_ / recordSize_));
    for (uint32_t first = 0; first < count; first += perSpan) {
      const uint32_t n = std::min(perSpan, count - first);
      uint32_t found = scanGroup(entries + size_t(first) * kEntryBytes, first, n, error);
      if (found != kNone || error) return found;
    }
    return kNone;
  }

  uint32_t foundOffset() const { return foundOffset_; }

 private:
  TableEntryView entry(uint8_t* entries, uint32_t i) const {
    return TableEntryView(entries + size_t(i) * kEntryBytes, kEntryBytes);
  }
  bool validOffset(uint32_t offset) const {
    return offset >= source_.dataBegin() && uint64_t(offset) + recordSize_ <= source_.dataEnd();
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

  // One group of entries whose records fit the window. Records are read in
  // file order; when the table lists them out of order (a sorted cardfile)
  // the group is put in file order first and the lowest matching table
  // position wins, so the result is that of a scan in table order.
  uint32_t scanGroup(uint8_t* entries, uint32_t base, uint32_t count, bool& error) {
    bool inFileOrder = true;
    for (uint32_t i = 1; i < count && inFileOrder; ++i)
      inFileOrder = entry(entries, i - 1).recordOffset() <= entry(entries, i).recordOffset();
    if (!inFileOrder) {
      for (uint32_t i = 0; i < count; ++i) entry(entries, i).position() = i;
      auto* raw = reinterpret_cast<RawEntry*>(entries);
      std::sort(raw, raw + count, [](const RawEntry& a, const RawEntry& b) {
        return loadLE<uint32_t>(a.bytes) < loadLE<uint32_t>(b.bytes);
      });
    }
    auto positionOf = [&](uint32_t i) { return inFileOrder ? i : uint32_t(entry(entries, i).position()); };

    uint32_t best = kNone;
    uint32_t firstError = kNone;
    uint32_t i = 0;
    while (i < count) {
      const uint32_t offset = entry(entries, i).recordOffset();
      if (positionOf(i) >= std::min(best, firstError)) {
        ++i;
        continue;
      }
      if (!validOffset(offset)) {
        firstError = positionOf(i);
        ++i;
        continue;
      }
      // Merge the following records into one span while they are near and
      // the span still fits the window.
      const uint64_t spanBegin = offset;
      uint64_t spanEnd = uint64_t(offset) + recordSize_;
      uint32_t next = i + 1;
      for (; next < count; ++next) {
        const uint32_t o = entry(entries, next).recordOffset();
        if (!validOffset(o) || o < spanBegin || o > spanEnd + kMergeGapBytes) break;
        const uint64_t end = std::max(spanEnd, uint64_t(o) + recordSize_);
        if (end - spanBegin > windowBytes_) break;
        spanEnd = end;
      }
      const size_t got = source_.readCardfile(spanBegin, window_, size_t(spanEnd - spanBegin));
      for (uint32_t k = i; k < next; ++k) {
        const uint32_t position = positionOf(k);
        if (position >= std::min(best, firstError)) continue;
        const uint32_t o = entry(entries, k).recordOffset();
        const uint64_t at = o - spanBegin;
        if (at + recordSize_ > got) {
          firstError = position;
          continue;
        }
        if (recordMatches(plan_, {window_ + at, recordSize_})) {
          best = position;
          foundOffset_ = o;
        }
      }
      // In file order the first hit or fault is the lowest position.
      if (inFileOrder && (best != kNone || firstError != kNone)) break;
      i = next;
    }
    if (firstError < best) {
      error = true;
      return kNone;
    }
    return best == kNone ? kNone : base + best;
  }

  const SearchPlan& plan_;
  RecordSource& source_;
  const size_t recordSize_;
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
  const uint32_t paragraphs = arena.largestFreeParagraphs();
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

  const uint32_t count = source.cardCount();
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
