#pragma once
// Access to an open cardfile: the check that guards the card services (the
// password check at open is one of the open hooks, store/open_hooks.h).
#include <cstdint>

namespace tv::store {
class CardfileHandle;

// AccessLevel values.
namespace Access {
constexpr uint8_t kViewing = 0;
constexpr uint8_t kAdding = 1;
constexpr uint8_t kEditing = 2;
constexpr uint8_t kMaster = 3;
}  // namespace Access

// Runtime service 3Ch: 0 allowed, 8 nothing open, 9 the cardfile is
// protected and the granted level is below `requiredLevel`, or it was
// opened only to read and more than viewing is asked.
uint16_t CheckAccess(const CardfileHandle& handle, uint8_t requiredLevel);

}  // namespace tv::store
