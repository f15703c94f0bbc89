#pragma once
// The program's memory: one arena whose size stands for the machine's free
// memory. Blocks are counted in paragraphs of 16 bytes; a reference is the
// 32-bit byte offset of a block (or of any byte) inside the arena, so records
// can store references to one another. Offset 0 is never handed out and
// means "none". Pointers into the arena stay valid while their block lives.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>

namespace tv::platform {

using ArenaRef = uint32_t;
constexpr ArenaRef kNoRef = 0;
constexpr uint32_t kParagraph = 16;

inline uint32_t paragraphsFor(size_t bytes) { return uint32_t((bytes + kParagraph - 1) / kParagraph); }

class Arena {
 public:
  // budgetBytes is rounded down to paragraphs; at most 4 GiB - 16.
  explicit Arena(size_t budgetBytes);
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // All-or-nothing: a block of exactly `paragraphs`, zero-filled, or kNoRef.
  ArenaRef allocate(uint32_t paragraphs);
  // Frees a block returned by allocate/resize; kNoRef is ignored.
  void free(ArenaRef block);
  // Changes a block's size in place (growing only into free space behind
  // it). False, with the block unchanged, when that space is not free.
  bool resizeInPlace(ArenaRef block, uint32_t paragraphs);

  uint32_t largestFreeParagraphs() const;
  uint32_t freeParagraphs() const;
  uint32_t budgetParagraphs() const { return totalParagraphs_; }
  // Size of a live block, 0 for anything else.
  uint32_t blockParagraphs(ArenaRef block) const;
  bool isBlock(ArenaRef block) const { return used_.count(block) != 0; }

  uint8_t* ptr(ArenaRef ref) { return base_ + ref; }
  const uint8_t* ptr(ArenaRef ref) const { return base_ + ref; }
  std::span<uint8_t> block(ArenaRef b) { return {base_ + b, size_t(blockParagraphs(b)) * kParagraph}; }
  // Whether [ref, ref + length) lies inside the arena's storage.
  bool contains(ArenaRef ref, size_t length) const {
    return ref >= kParagraph && ref <= bytes_ && length <= bytes_ - ref;
  }
  // Reference of a pointer into the arena.
  ArenaRef refOf(const uint8_t* p) const { return ArenaRef(p - base_); }

  // Fault injection for tests: the n-th allocation from now (1 = the next)
  // fails as if memory were short. 0 turns it off.
  void failAllocationAfter(uint32_t n) { failCountdown_ = n; }

 private:
  uint8_t* base_ = nullptr;
  size_t bytes_ = 0;
  uint32_t totalParagraphs_ = 0;
  std::map<uint32_t, uint32_t> free_;  // byte offset -> paragraphs, coalesced
  std::map<uint32_t, uint32_t> used_;  // byte offset -> paragraphs
  uint32_t failCountdown_ = 0;
};

// Owns one block of an arena and frees it when it goes, however the scope
// that took it ends; release() hands the block on instead.
class ArenaBlock {
 public:
  ArenaBlock() = default;
  // Takes `block` (kNoRef: owns nothing).
  ArenaBlock(Arena& arena, ArenaRef block) : arena_(&arena), block_(block) {}
  // A new block of `paragraphs`, or an empty owner when the arena has no room.
  static ArenaBlock allocate(Arena& arena, uint32_t paragraphs) { return {arena, arena.allocate(paragraphs)}; }
  ~ArenaBlock() { reset(); }
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;
  ArenaBlock(ArenaBlock&& other) noexcept : arena_(other.arena_), block_(std::exchange(other.block_, kNoRef)) {}
  ArenaBlock& operator=(ArenaBlock&& other) noexcept {
    if (this != &other) {
      reset();
      arena_ = other.arena_;
      block_ = std::exchange(other.block_, kNoRef);
    }
    return *this;
  }

  ArenaRef get() const { return block_; }
  explicit operator bool() const { return block_ != kNoRef; }
  uint8_t* data() const { return arena_->ptr(block_); }
  // The block, no longer owned: the caller frees it or hands it on.
  ArenaRef release() { return std::exchange(block_, kNoRef); }
  // Frees the block now.
  void reset() {
    if (block_ != kNoRef) arena_->free(block_);
    block_ = kNoRef;
  }

 private:
  Arena* arena_ = nullptr;
  ArenaRef block_ = kNoRef;
};

}  // namespace tv::platform
