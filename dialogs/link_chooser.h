#pragma once
// The link target chooser: while a card is filled in, the user sets a Link
// Button's target by browsing the cards of the open cardfile or of another
// one and accepting one of them.
//
// The open cardfile is browsed through a copy of its handle that only
// reads (store::copyForBrowsing), so its position, current card and table
// file stay as they were; another cardfile is opened for the browsing and
// closed after it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "cards/card_record.h"

namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::dialogs {

// The cardfile name a link value keeps for `target` (an absolute path),
// set from a card of the cardfile `holder`: the path itself when it fits
// the value's 80 bytes (79 characters and the NUL), else the path relative
// to the holder's folder when that fits; nullopt when neither does. A name
// is never cut: a shortened name could be another file.
std::optional<std::string> linkFileName(const std::string& target, const std::string& holder);

// The chooser. `open` is the open cardfile (nullptr or closed: cancelled at
// once), `linkButton` the Link Button being set, `value` its 88-byte link
// value, filled in on Accept: the target's identity, then its cardfile's
// name (empty for the open cardfile), zero-padded. Returns whether a target
// was accepted; otherwise the value is unchanged.
bool chooseLinkTarget(runtime::Runtime& rt, store::CardfileHandle* open, const cards::CardObject& linkButton,
                      std::span<uint8_t> value);

// Registers the chooser with the card engine, which calls it when a Link
// Button is set while a card is filled in.
void installLinkChooser(runtime::Runtime& rt);

}  // namespace tv::dialogs
