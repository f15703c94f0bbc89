#pragma once
// Link values (runtime services 2Ah..2Ch): a card's identity and the name
// of its cardfile, as link buttons keep them.
#include <cstdint>
#include <span>
#include <string>

#include "store/format.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::store {

constexpr size_t kLinkValueBytes = 88;
constexpr size_t kLinkNameBytes = 80;
// Identity and the zero-terminated name (at most 79 characters) of a link value.
void SplitLinkValue(std::span<const uint8_t, kLinkValueBytes> linkValue, CardId& id, std::string& name);
// Builds a link value; the name is cut to 79 characters and NUL-padded.
void JoinLinkValue(std::span<uint8_t, kLinkValueBytes> linkValue, const CardId& id, const std::string& name);
// The parts of the link value of the link button pressed last on this
// runtime's cards, as the card engine recorded it (an empty link before any
// press).
void GetLinkTarget(runtime::Runtime& rt, CardId& id, std::string& name);

}  // namespace tv::store
