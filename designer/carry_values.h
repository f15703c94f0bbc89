#pragma once
// Carrying one card's values from the design it was made with to a changed
// design, object by object: every object of the new design that was in the
// old one (its originalOffset names the old record) takes the old value,
// converted to its new kind, width, list capacity or box form. Objects
// added in the design run, Buttons and objects whose kind changed to
// something unrelated stay cleared.
//
// These are pure functions over byte spans; pictures, which need the
// cardfiles, are handed to the caller's picture map.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "cards/card_record.h"

namespace tv::designer {

// What carrying a value over did to it beyond its form.
struct CarryResult {
  bool failed = false;   // the picture map failed (a picture could not be copied)
  bool clamped = false;  // a number did not fit its new kind and was clamped
  bool cut = false;      // a text, line or list item did not fit and was dropped
  bool lostSomething() const { return clamped || cut; }
  CarryResult& operator|=(const CarryResult& o) {
    failed |= o.failed;
    clamped |= o.clamped;
    cut |= o.cut;
    return *this;
  }
};

// Old picture number (never 0) -> new number (0: the picture is absent);
// none when the picture could not be copied.
using PictureMap = std::function<std::optional<uint32_t>(uint32_t oldNumber)>;

// Bounds of the 16-bit number kind ("Number between -32,767 and +32,767").
constexpr int32_t kShortNumberMax = 32767;

// One number element of kind `from` (4 long, 5 short, 6 decimal) into
// `to`: sign-extended, made a decimal, rounded toward minus infinity, or
// clamped to the range of the new kind. True when it was clamped.
bool convertNumberElement(cards::ObjectKind from, std::span<const uint8_t> in, cards::ObjectKind to,
                          std::span<uint8_t> out);

// The value of one object. `newValue` has been cleared (a list header
// holding its capacity); `oldValue` is the old object's whole value.
CarryResult carryValue(const cards::CardObject& oldObject, std::span<const uint8_t> oldValue,
                       const cards::CardObject& newObject, std::span<uint8_t> newValue, const PictureMap& pictures);

// Every value of one card: `oldDesign`'s value area holds the old card,
// `newDesign`'s has been cleared and receives the new one.
CarryResult carryCardValues(const cards::Card& oldDesign, const cards::Card& newDesign, const PictureMap& pictures);

}  // namespace tv::designer
