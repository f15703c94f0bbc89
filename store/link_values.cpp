/*
 * Packs and unpacks link values: 8 identity bytes, then an 80-byte name field.
 */
#include "store/link_values.h"

#include <algorithm>
#include <cstring>

#include "cards/card_fill.h"

namespace tv::store {

void SplitLinkValue(std::span<const uint8_t, kLinkValueBytes> link, CardId& id, std::string& name) {
  std::copy_n(link.begin(), kCardIdSize, id.begin());
  const char* text = reinterpret_cast<const char*>(link.data() + kCardIdSize);
  // The bound of 79 ends the name even when the field holds no zero.
  name.assign(text, strnlen(text, kLinkNameBytes - 1));
}

void JoinLinkValue(std::span<uint8_t, kLinkValueBytes> link, const CardId& id, const std::string& name) {
  std::fill(link.begin(), link.end(), 0);
  std::copy(id.begin(), id.end(), link.begin());
  size_t n = std::min(name.size(), kLinkNameBytes - 1);
  // A name with a zero inside ends there; the bytes behind it stay zero from the fill above.
  n = strnlen(name.c_str(), n);
  std::memcpy(link.data() + kCardIdSize, name.data(), n);
}

// GetLinkTarget hands the engine's link to SplitLinkValue, which takes exactly 88 bytes.
static_assert(cards::kLinkValueSize == kLinkValueBytes);

void GetLinkTarget(runtime::Runtime& rt, CardId& id, std::string& name) {
  SplitLinkValue(cards::cardEngineState(rt).lastLinkPressed, id, name);
}

}  // namespace tv::store
