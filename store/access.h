#pragma once
// Access to an open cardfile: the check that guards the card services, and
// the seam for the password check at open.
#include <cstdint>
#include <functional>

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

// The password check of a protected cardfile at open: returns 0 and sets
// the granted level in the handle's flags, or 9 to refuse the open.
// The runtime installs the program's check at start (store/protection.h,
// installPasswordCheck: the prompt, message 6, three attempts). Without one
// a protected cardfile is refused rather than opened unchecked.
using PasswordCheck = std::function<uint16_t(CardfileHandle&)>;
void setPasswordCheck(PasswordCheck check);
uint16_t runPasswordCheck(CardfileHandle& handle);

}  // namespace tv::store
