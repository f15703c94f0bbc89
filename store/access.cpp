/*
 * Decides whether an open cardfile's granted level covers a request, and holds the one password
 * check shared by the whole process.
 */
#include "store/access.h"

#include "store/cardfile.h"

namespace tv::store {
namespace {
PasswordCheck& passwordCheck() {
  static PasswordCheck check;
  return check;
}
}  // namespace

uint16_t CheckAccess(const CardfileHandle& handle, uint8_t requiredLevel) {
  if (!handle.isOpen()) return CardCode::kNotOpen;
  // Levels count only under protection: granted 1, asked 2 is refused.
  if (handle.isProtected() && handle.accessLevel() < requiredLevel) return CardCode::kRefused;
  // Opened only to read: viewing, whatever the passwords allow.
  if (handle.readOnly && requiredLevel > 0) return CardCode::kRefused;
  return CardCode::kOk;
}

void setPasswordCheck(PasswordCheck check) { passwordCheck() = std::move(check); }

uint16_t runPasswordCheck(CardfileHandle& handle) {
  // Calling an empty std::function would throw, so its absence is answered here.
  if (!passwordCheck()) return CardCode::kRefused;
  return passwordCheck()(handle);
}

}  // namespace tv::store
