/*
 * Keeps each runtime's open hooks and runs a handle's password check.
 */
#include "store/open_hooks.h"

#include "runtime/runtime.h"
#include "store/cardfile.h"

namespace tv::store {

OpenHooks& openHooks(runtime::Runtime& rt) { return rt.state<OpenHooks>(); }

uint16_t runPasswordCheck(CardfileHandle& handle) {
  // Calling an empty std::function would throw, so it is refused too.
  if (handle.openHooks == nullptr || !handle.openHooks->checkPassword) return CardCode::kRefused;
  return handle.openHooks->checkPassword(handle);
}

}  // namespace tv::store
