#pragma once
// Frees an arena block when the scope that took it ends, however it ends.
#include "platform/arena.h"

namespace tv::shell {

class ArenaBlockGuard {
 public:
  ArenaBlockGuard(platform::Arena& arena, platform::ArenaRef block) : arena_(arena), block_(block) {}
  ~ArenaBlockGuard() { release(); }
  ArenaBlockGuard(const ArenaBlockGuard&) = delete;
  ArenaBlockGuard& operator=(const ArenaBlockGuard&) = delete;
  // Frees the block now.
  void release() {
    arena_.free(block_);
    block_ = platform::kNoRef;
  }

 private:
  platform::Arena& arena_;
  platform::ArenaRef block_;
};

}  // namespace tv::shell
