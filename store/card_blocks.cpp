#include "store/card_blocks.h"

#include <algorithm>
#include <cstring>

#include "store/cardfile.h"
#include "store/private/table.h"

namespace tv::store {

namespace {
constexpr size_t kKeyBytes = sizeof(uint64_t);
// Records closer than this are read as one span: reading the bytes between
// them costs less than another read call.
constexpr uint64_t kMergeGapBytes = 8192;
}  // namespace

uint32_t HandleRecords::cardCount() const { return handle_.cardCount(); }
uint32_t HandleRecords::recordSize() const { return handle_.recordBytes; }
uint32_t HandleRecords::dataBegin() const { return handle_.dataStart(); }
uint32_t HandleRecords::dataEnd() const { return handle_.tableOffset(); }
size_t HandleRecords::readTable(uint64_t offset, uint8_t* dst, size_t length) {
  return handle_.isOpen() ? detail::readTable(handle_, offset, {dst, length}) : 0;
}
size_t HandleRecords::readCardfile(uint64_t offset, uint8_t* dst, size_t length) {
  return readDataArea(handle_, offset, {dst, length});
}

size_t CardBlocks::usefulBytes(uint64_t cards, uint32_t recordSize, size_t most) {
  const uint64_t perCard = kEntrySize + kKeyBytes + recordSize;
  const uint64_t window = std::min<uint64_t>(cards * recordSize, kMaxRecordSpanBytes);
  return size_t(std::min<uint64_t>(std::max<uint64_t>(cards, 1) * perCard + window, most));
}

CardBlocks::CardBlocks(RecordSource& source, std::span<uint8_t> memory, uint32_t first)
    : source_(source), recordSize_(source.recordSize()), next_(first) {
  // Keys first (8-byte aligned in an arena block), entries, records, window.
  const size_t perCard = kEntrySize + kKeyBytes + recordSize_;
  const size_t bytes = memory.size();
  windowBytes_ = std::min(kMaxRecordSpanBytes, bytes / 4);
  if (windowBytes_ < 2 * size_t(recordSize_) || bytes - windowBytes_ < perCard) windowBytes_ = 0;
  const size_t cards = std::min<size_t>((bytes - windowBytes_) / perCard, UINT32_MAX / 2);
  if (cards == 0) return;
  capacity_ = uint32_t(cards);
  keys_ = reinterpret_cast<uint64_t*>(memory.data());
  entries_ = memory.data() + cards * kKeyBytes;
  records_ = entries_ + cards * kEntrySize;
  window_ = windowBytes_ ? memory.data() + bytes - windowBytes_ : nullptr;
  blockCards_ = uint32_t(std::clamp<size_t>(kMaxRecordSpanBytes / std::max<uint32_t>(recordSize_, 1), 1, cards));
}

bool CardBlocks::next() {
  count_ = 0;
  const uint32_t total = source_.cardCount();
  if (failed_ || !ok() || next_ >= total) return false;
  const uint32_t n = std::min(blockCards_, total - next_);
  first_ = next_;
  const size_t want = size_t(n) * kEntrySize;
  if (source_.readTable(uint64_t(next_) * kEntrySize, entries_, want) < want) {
    failed_ = true;
    return false;
  }
  // Cards up to the first entry that names no record inside the data area.
  const uint64_t begin = source_.dataBegin(), end = source_.dataEnd();
  uint32_t valid = 0;
  while (valid < n) {
    const uint64_t o = entry(valid).recordOffset();
    if (o < begin || o + recordSize_ > end) break;
    ++valid;
  }
  count_ = readRecords(valid);
  if (count_ < n) failed_ = true;
  next_ += count_;
  blockCards_ = uint32_t(std::min<uint64_t>(capacity_, uint64_t(blockCards_) * 2));
  return count_ > 0;
}

// Reads the records of the block's first n entries into their slots; the
// number of leading cards whose records came whole.
uint32_t CardBlocks::readRecords(uint32_t n) {
  if (n == 0 || recordSize_ == 0) return n;
  // The usual layout: records one after another in table order, one read.
  bool contiguous = true;
  for (uint32_t i = 1; i < n && contiguous; ++i)
    contiguous = entry(i).recordOffset() == uint64_t(entry(i - 1).recordOffset()) + recordSize_;
  if (!contiguous) return readScattered(n);
  const size_t want = size_t(n) * recordSize_;
  return uint32_t(source_.readCardfile(entry(0).recordOffset(), records_, want) / recordSize_);
}

// Records out of order or with gaps between them (deleted cards, pictures,
// a sorted table): read in file order, spans of near records through the
// window, each copied to its slot.
uint32_t CardBlocks::readScattered(uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) keys_[i] = (uint64_t(entry(i).recordOffset()) << 32) | i;
  if (!std::is_sorted(keys_, keys_ + n)) std::sort(keys_, keys_ + n);
  auto offset = [&](uint32_t k) { return uint32_t(keys_[k] >> 32); };
  auto slot = [&](uint32_t k) { return records_ + size_t(uint32_t(keys_[k])) * recordSize_; };
  uint32_t firstBad = n;
  auto bad = [&](uint32_t k) { firstBad = std::min(firstBad, uint32_t(keys_[k])); };
  for (uint32_t i = 0; i < n;) {
    const uint64_t spanBegin = offset(i);
    uint64_t spanEnd = spanBegin + recordSize_;
    uint32_t j = i + 1;
    if (window_ != nullptr) {
      for (; j < n; ++j) {
        const uint64_t o = offset(j);
        if (o > spanEnd + kMergeGapBytes) break;
        const uint64_t e = std::max(spanEnd, o + recordSize_);
        if (e - spanBegin > windowBytes_) break;
        spanEnd = e;
      }
    }
    if (j == i + 1) {
      if (source_.readCardfile(spanBegin, slot(i), recordSize_) < recordSize_) bad(i);
    } else {
      const size_t got = source_.readCardfile(spanBegin, window_, size_t(spanEnd - spanBegin));
      for (uint32_t k = i; k < j; ++k) {
        const uint64_t at = offset(k) - spanBegin;
        if (at + recordSize_ > got) bad(k);
        else std::memcpy(slot(k), window_ + at, recordSize_);
      }
    }
    i = j;
  }
  return firstBad;
}

std::span<uint8_t> CardfileWalk::take(CardfileHandle& h, uint32_t first, size_t mostBytes, size_t keepFreeBytes,
                                      platform::ArenaBlock& block) {
  block.reset();
  if (h.arena == nullptr) return {};
  const uint64_t cards = h.cardCount() > first ? h.cardCount() - first : 1;
  const size_t useful = CardBlocks::usefulBytes(cards, h.recordBytes, mostBytes);
  // First fit takes it from the front of a free block: the largest keeps
  // at least `kept` paragraphs free.
  const uint32_t largest = h.arena->largestFreeParagraphs(), kept = platform::paragraphsFor(keepFreeBytes);
  const uint32_t paragraphs = std::min(largest > kept ? largest - kept : 0, platform::paragraphsFor(useful));
  if (paragraphs == 0 || !(block = platform::ArenaBlock::allocate(*h.arena, paragraphs))) return {};
  return {block.data(), size_t(paragraphs) * platform::kParagraph};
}

CardfileWalk::CardfileWalk(CardfileHandle& h, uint32_t first, size_t mostBytes, size_t keepFreeBytes)
    : source_(h), blocks_(source_, take(h, first, mostBytes, keepFreeBytes, block_), first) {}

CardfileWalk::~CardfileWalk() = default;

}  // namespace tv::store
