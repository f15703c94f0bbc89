/*
 * Hands out zeroed blocks from one memory mapping, tracked by two ordered maps keyed by byte
 * offset: free runs and live blocks. Each paragraph after the first belongs to exactly one entry.
 * Allocating and growing move paragraphs to the live map; freeing and shrinking move them back and
 * merge them with free neighbours, so two free runs never touch. Nothing here locks, so threads
 * sharing an arena must take turns.
 */
#include "platform/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace tv::platform {

Arena::Arena(size_t budgetBytes) {
  // With the spare paragraph added, the cap makes the mapping at most 2^32 - 16 bytes, so even the
  // offset just past the last block fits in 32 bits.
  size_t paragraphs = std::min<size_t>(budgetBytes / kParagraph, (uint64_t(1) << 28) - 2);
  totalParagraphs_ = uint32_t(paragraphs);
  // One paragraph in front stays unused so that offset 0 means "none".
  bytes_ = (paragraphs + 1) * kParagraph;
  // Anonymous mappings commit pages lazily: a large budget costs nothing
  // until it is used.
  void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  base_ = static_cast<uint8_t*>(p);
  if (totalParagraphs_ > 0) free_[kParagraph] = totalParagraphs_;
}

Arena::~Arena() { munmap(base_, bytes_); }

ArenaRef Arena::allocate(uint32_t paragraphs) {
  // Counts calls, not successes: set to 2, the first call goes on as usual and the second fails,
  // after which the countdown is off.
  if (failCountdown_ > 0 && --failCountdown_ == 0) return kNoRef;
  if (paragraphs == 0) paragraphs = 1;
  // First fit keeps long-lived blocks low and the large free block high.
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < paragraphs) continue;
    uint32_t offset = it->first;
    // Taking 3 paragraphs from a run of 10 at offset 16 leaves 7 at offset 64.
    uint32_t rest = it->second - paragraphs;
    free_.erase(it);
    if (rest > 0) free_[offset + paragraphs * kParagraph] = rest;
    used_[offset] = paragraphs;
    // Freed blocks keep their old bytes, so the clearing has to happen on each allocation.
    std::memset(base_ + offset, 0, size_t(paragraphs) * kParagraph);
    return offset;
  }
  return kNoRef;
}

void Arena::free(ArenaRef block) {
  auto it = used_.find(block);
  if (it == used_.end()) return;
  uint32_t offset = it->first;
  uint32_t size = it->second;
  used_.erase(it);
  // Finds the run behind the block. It is merged first, so that a run in front can then take in
  // both at once.
  auto next = free_.lower_bound(offset);
  if (next != free_.end() && next->first == offset + size * kParagraph) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second * kParagraph == offset) {
      prev->second += size;
      return;
    }
  }
  free_[offset] = size;
}

bool Arena::resizeInPlace(ArenaRef block, uint32_t paragraphs) {
  auto it = used_.find(block);
  if (it == used_.end() || paragraphs == 0) return false;
  uint32_t old = it->second;
  if (paragraphs == old) return true;
  uint32_t end = block + old * kParagraph;
  if (paragraphs < old) {
    it->second = paragraphs;
    uint32_t freed = old - paragraphs;
    uint32_t start = block + paragraphs * kParagraph;
    auto next = free_.find(end);
    if (next != free_.end()) {
      freed += next->second;
      free_.erase(next);
    }
    // Shrinking a block at 16 from 8 paragraphs to 5 frees 3 at offset 96, joined with any run
    // that began at 144.
    free_[start] = freed;
    return true;
  }
  auto next = free_.find(end);
  uint32_t need = paragraphs - old;
  if (next == free_.end() || next->second < need) return false;
  uint32_t rest = next->second - need;
  free_.erase(next);
  if (rest > 0) free_[end + need * kParagraph] = rest;
  std::memset(base_ + end, 0, size_t(need) * kParagraph);
  it->second = paragraphs;
  return true;
}

uint32_t Arena::largestFreeParagraphs() const {
  uint32_t best = 0;
  for (auto& [offset, size] : free_) best = std::max(best, size);
  return best;
}

uint32_t Arena::freeParagraphs() const {
  uint32_t sum = 0;
  for (auto& [offset, size] : free_) sum += size;
  return sum;
}

uint32_t Arena::blockParagraphs(ArenaRef block) const {
  auto it = used_.find(block);
  return it == used_.end() ? 0 : it->second;
}

}  // namespace tv::platform
