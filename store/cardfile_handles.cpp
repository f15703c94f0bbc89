/*
 * Lends out numbers for handle pointers it does not own; a number freed by unregistering may later
 * name another handle.
 */
#include "store/cardfile_handles.h"

#include "runtime/runtime.h"

namespace tv::store {

uint32_t registerCardfileHandle(runtime::Runtime& rt, CardfileHandle* handle) {
  auto& slots = rt.state<CardfileHandles>().slots;
  // With 1 and 2 taken and 1 freed, a new handle gets 1.
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i] == handle || slots[i] == nullptr) {
      slots[i] = handle;
      return uint32_t(i + 1);
    }
  slots.push_back(handle);
  return uint32_t(slots.size());
}

void unregisterCardfileHandle(runtime::Runtime& rt, uint32_t number) {
  auto& slots = rt.state<CardfileHandles>().slots;
  // Emptied, not erased, so later handles keep their numbers.
  if (number >= 1 && number <= slots.size()) slots[number - 1] = nullptr;
}

CardfileHandle* cardfileHandle(runtime::Runtime& rt, uint32_t number) {
  auto& slots = rt.state<CardfileHandles>().slots;
  return number >= 1 && number <= slots.size() ? slots[number - 1] : nullptr;
}

}  // namespace tv::store
