/*
 * Gives one dialog its own arena copy of a card and reads and writes that copy by object number.
 * The value accessors go through value(), which finds the card in the arena anew at each call.
 * They do not test ok(), so the caller does that first.
 */
#include "cards/dialog_card.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "runtime/runtime.h"

namespace tv::cards {

DialogCard::DialogCard(runtime::Runtime& rt, std::span<const uint8_t> bytes, std::optional<size_t> mainDataSlot)
    : rt_(rt), slot_(mainDataSlot) {
  if (!bytes.empty()) block_ = platform::ArenaBlock(rt.arena(), copyCardToArena(rt.arena(), bytes));
  if (ok()) homeRow_ = card().row();
  if (slot_) storeLE<uint32_t>(rt.mainData() + *slot_, block_.get());
}

// The slot is cleared in the body, before the member block_ is destroyed.
DialogCard::~DialogCard() {
  if (slot_) storeLE<uint32_t>(rt_.mainData() + *slot_, 0);
}

Card DialogCard::card() const { return cardInArena(rt_.arena(), block_.get()); }
std::span<uint8_t> DialogCard::value(int object) const { return card().valueOf(card().object(object)); }

std::string DialogCard::text(int object) const {
  const std::span<uint8_t> v = value(object);
  size_t n = 0;
  while (n < v.size() && v[n]) ++n;
  return std::string(reinterpret_cast<const char*>(v.data()), n);
}

void DialogCard::setText(int object, std::string_view text) const {
  const std::span<uint8_t> v = value(object);
  std::fill(v.begin(), v.end(), uint8_t(0));
  // One byte is kept back, so the zero fill leaves a NUL at the end: a 9-byte value takes at most
  // 8 characters.
  if (!v.empty()) std::memcpy(v.data(), text.data(), std::min(text.size(), v.size() - 1));
}

int DialogCard::choice(int object) const {
  const std::span<uint8_t> v = value(object);
  return v.empty() ? 0 : v[0];
}
void DialogCard::setChoice(int object, int n) const {
  const std::span<uint8_t> v = value(object);
  // An object without a value area is left alone, and choice() reads it as 0.
  if (!v.empty()) v[0] = uint8_t(n);
}
bool DialogCard::checked(int object, int box) const { return isBoxChecked(card().object(object), value(object), box); }
void DialogCard::setChecked(int object, int box, bool on) const {
  setBoxChecked(card().object(object), value(object), box, on);
}
int DialogCard::number(int object) const {
  const std::span<uint8_t> v = value(object);
  // The cast restores the sign: stored bytes FFh FFh read as -1.
  return v.size() >= 2 ? int16_t(loadLE<uint16_t>(v.data())) : 0;
}
void DialogCard::setNumber(int object, int n) const {
  const std::span<uint8_t> v = value(object);
  if (v.size() >= 2) storeLE<uint16_t>(v.data(), uint16_t(int16_t(n)));
}

}  // namespace tv::cards
