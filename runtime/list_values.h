#pragma once
// List values (16-byte list header, then the items) and the list value
// services 1Ch to 1Fh. Number kinds 4, 5, 6 have items of 4, 2 and 8 bytes;
// any other kind is a text list whose items are lines ended by CR (an empty
// item is LF CR), the text ended by a NUL, 80 bytes reckoned per item.
#include <cstdint>
#include <span>

#include "platform/bytes.h"

namespace tv::runtime {

class Runtime;

constexpr size_t kListHeaderBytes = 16;

struct ListHeaderView : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kListHeaderBytes;
  TV_FIELD(uint16_t, topOffset, 0)
  TV_FIELD(uint16_t, cursorOffset, 2)
  TV_FIELD(uint16_t, dataLength, 4)
  TV_FIELD(uint16_t, lineCount, 6)
  TV_FIELD(uint16_t, topLine, 8)
  TV_FIELD(uint16_t, cursorLine, 10)
  TV_FIELD(uint16_t, capacity, 12)
};

// Item size of a value kind in a list (80 for text).
uint16_t listItemBytes(uint8_t kind);

// 1Ch: allocates a list block for n items of `kind` and zeroes its header.
// `record` is an 8-byte variable record: word 0 := 0, word 2 := the item
// size (0 on failure), and the block's arena reference at byte 4.
bool makeListBlock(Runtime& rt, uint8_t* record, uint8_t kind, uint16_t count);

// 1Dh.
struct ListPosition {
  uint16_t current = 0;
  uint16_t count = 0;
};
ListPosition listPosition(ListHeaderView header);

// 1Eh and 1Fh on a list value of `list.size()` bytes (header included).
// Nothing is written outside the span; an insert that would not fit fails.
bool listInsertItem(std::span<uint8_t> list, uint8_t kind, uint16_t n);
void listDeleteItem(std::span<uint8_t> list, uint8_t kind, uint16_t n);

}  // namespace tv::runtime
