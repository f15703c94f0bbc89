#include "store/access.h"

#include "store/cardfile.h"

namespace tv::store {
uint16_t CheckAccess(const CardfileHandle& handle, uint8_t requiredLevel) {
  if (!handle.isOpen()) return CardCode::kNotOpen;
  // Levels count only under protection: granted 1, asked 2 is refused.
  if (handle.isProtected() && handle.accessLevel() < requiredLevel) return CardCode::kRefused;
  // Opened only to read: viewing, whatever the passwords allow.
  if (handle.readOnly && requiredLevel > 0) return CardCode::kRefused;
  return CardCode::kOk;
}

}  // namespace tv::store
