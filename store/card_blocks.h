#pragma once
// Walks over the cards of a cardfile in table order, a block at a time: the
// block's table entries in one read, and the records they name with few
// large reads in file order (neighbours merged into one span) into one
// buffer in table order. Every walk over all cards reads through here:
// Find, compaction, export, printing a cardfile, the tool's commands.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/arena.h"
#include "store/format.h"

namespace tv::store {
class CardfileHandle;

// What a walk needs of a cardfile: its counts and the two files.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual uint32_t cardCount() const = 0;
  virtual uint32_t recordSize() const = 0;
  // Bounds of the data area: every record must lie inside [begin, end).
  virtual uint32_t dataBegin() const = 0;
  virtual uint32_t dataEnd() const = 0;
  // Read up to `length` bytes at `offset` of the table / the cardfile; the
  // number of bytes read, fewer on a short read or an error.
  virtual size_t readTable(uint64_t offset, uint8_t* dst, size_t length) = 0;
  virtual size_t readCardfile(uint64_t offset, uint8_t* dst, size_t length) = 0;
};

// An open cardfile, read through the store (its table wherever the handle
// keeps it, records only inside the data area).
class HandleRecords : public RecordSource {
 public:
  explicit HandleRecords(CardfileHandle& handle) : handle_(handle) {}
  uint32_t cardCount() const override;
  uint32_t recordSize() const override;
  uint32_t dataBegin() const override;
  uint32_t dataEnd() const override;
  size_t readTable(uint64_t offset, uint8_t* dst, size_t length) override;
  size_t readCardfile(uint64_t offset, uint8_t* dst, size_t length) override;

 private:
  CardfileHandle& handle_;
};

// Largest span of records read at once, and the size of the first block's
// records: a walk that stops early (a Find that matches soon) has read
// little; later blocks double up to what the memory holds.
constexpr size_t kMaxRecordSpanBytes = size_t(1) << 20;

class CardBlocks {
 public:
  // `memory` is the walk's own, used whole, 8-byte aligned (an arena block
  // is); `first` the first card's index.
  CardBlocks(RecordSource& source, std::span<uint8_t> memory, uint32_t first = 0);
  // Memory for a walk of `cards` cards of `recordSize` bytes: enough for
  // the whole when that is less than `most`.
  static size_t usefulBytes(uint64_t cards, uint32_t recordSize, size_t most);

  bool ok() const { return capacity_ > 0; }  // room for a card
  // The next block. False at the end of the cards or at a fault: an entry
  // naming no record inside the data area, or a short read. A fault ends a
  // block early, so that every card before it is still delivered.
  bool next();
  bool failed() const { return failed_; }

  uint32_t first() const { return first_; }  // index of the block's first card
  uint32_t count() const { return count_; }
  const uint8_t* record(uint32_t i) const { return records_ + size_t(i) * recordSize_; }
  std::span<const uint8_t> records() const { return {records_, size_t(count_) * recordSize_}; }
  // The block's entry i: its record offset and identity.
  CardEntry entry(uint32_t i) const { return CardEntry(entries_ + size_t(i) * kEntrySize, kEntrySize); }

 private:
  uint32_t readRecords(uint32_t n);
  uint32_t readScattered(uint32_t n);

  RecordSource& source_;
  const uint32_t recordSize_;
  uint32_t capacity_ = 0;    // cards a block can hold
  uint32_t blockCards_ = 0;  // cards of the next block
  uint8_t* entries_ = nullptr;
  uint64_t* keys_ = nullptr;
  uint8_t* records_ = nullptr;
  uint8_t* window_ = nullptr;
  size_t windowBytes_ = 0;
  uint32_t next_ = 0, first_ = 0, count_ = 0;
  bool failed_ = false;
};

// A walk over an open cardfile's cards from card `first` on, with memory
// from the handle's arena: as much as the walk can use, up to `mostBytes`,
// or what is free but `keepFreeBytes` (in one block, for a caller that needs
// memory for each card). Check blocks().ok() (no memory for a card otherwise).
class CardfileWalk {
 public:
  static constexpr size_t kMostBytes = size_t(1) << 20;
  explicit CardfileWalk(CardfileHandle& handle, uint32_t first = 0, size_t mostBytes = kMostBytes,
                        size_t keepFreeBytes = 0);
  ~CardfileWalk();
  CardfileWalk(const CardfileWalk&) = delete;
  CardfileWalk& operator=(const CardfileWalk&) = delete;
  CardBlocks& blocks() { return blocks_; }

 private:
  static std::span<uint8_t> take(CardfileHandle& handle, uint32_t first, size_t mostBytes, size_t keepFreeBytes,
                                 platform::ArenaBlock& block);
  HandleRecords source_;
  platform::ArenaBlock block_;
  CardBlocks blocks_;
};

}  // namespace tv::store
