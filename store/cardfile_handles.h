#pragma once
// Open cardfiles reachable through the dispatcher. A CardfileHandle is a
// C++ object of its owner (the shell owns two); the card and cardfile
// services take it as a small handle number (0 = none) that the owner
// registers here. The numbers live on the runtime.
#include <cstdint>
#include <vector>

namespace tv::runtime {
class Runtime;
}

namespace tv::store {

class CardfileHandle;

struct CardfileHandles {
  std::vector<CardfileHandle*> slots;  // number n is slots[n - 1]
};

// Registers a handle and returns its number (from 1).
uint32_t registerCardfileHandle(runtime::Runtime& rt, CardfileHandle* handle);
void unregisterCardfileHandle(runtime::Runtime& rt, uint32_t number);
// The handle of a number, or nullptr for 0 and numbers not registered.
CardfileHandle* cardfileHandle(runtime::Runtime& rt, uint32_t number);

}  // namespace tv::store
