/*
 * Lays named fields over raw card bytes at fixed offsets, so the search can read a card where it
 * lies.
 */
#pragma once
// The few card-record fields the search reads.
// TODO(find): replace by the card engine's views once cards/card_record.h lands.
#include <cstdint>

#include "platform/bytes.h"

namespace tv::shell::find_detail {

struct CardHeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 32;  // header and name
  TV_FIELD(uint8_t, flags, 0)
  TV_FIELD(uint8_t, modeFlags, 1)
  TV_FIELD(uint8_t, objectCount, 3)
  TV_FIELD(uint16_t, totalSize, 4)
  TV_FIELD(uint16_t, valueOffset, 6)
};

struct CardObjectView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 48;
  // Ends just after valueOffset (16 + 2 = 18), so listCapacity at 46 exists only in the full
  // 48-byte form and must not be read from a compact object.
  static constexpr size_t kCompactSize = 18;
  TV_FIELD(uint8_t, kind, 0)
  TV_FIELD(uint8_t, displayFlags, 1)
  TV_FIELD(uint8_t, width, 8)
  TV_FIELD(uint8_t, count, 13)
  TV_FIELD(uint16_t, valueOffset, 16)
  TV_FIELD(uint16_t, listCapacity, 46)
};

struct ListHeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 16;
  TV_FIELD(uint16_t, dataLength, 4)
  TV_FIELD(uint16_t, lineCount, 6)
};

constexpr uint8_t kCompactCard = 0x01;
constexpr uint8_t kIndirectCard = 0x10;
// The same bit as kIndirectCard: the value alone does not tell them apart, so each must be tested
// on its own flag byte.
constexpr uint8_t kManyBoxes = 0x10;
constexpr uint8_t kListObject = 0x40;

enum Kind : uint8_t { kPicture = 3, kNumber32 = 4, kNumber16 = 5, kNumberDecimal = 6, kText = 7,
                      kCheckBoxes = 11, kLinkButton = 12, kButton = 13 };

}  // namespace tv::shell::find_detail
