#pragma once
// Services on list values (the list header and items of cards/card_record.h):
// make a list block in the arena, report the position, insert an empty item,
// delete an item, and locate item n. The runtime wraps them as its numbered
// list services; the condition code uses locateListItem for list items.
//
// Text lists: the items are the lines of one text ended by NUL; every item
// ends with CR, or with LF CR when the user ended it with Enter; dataLength
// counts the final NUL. Number lists: lineCount items of the kind's size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "platform/bytes.h"

namespace tv::cards {

// Item size the list services reckon for a kind byte: 4, 5 and 6 are the
// number kinds (4, 2 and 8 bytes); any other kind is text with 80 bytes.
size_t listItemSizeForKind(uint8_t kind);
bool isNumberListKind(uint8_t kind);

// One list value: its header and the item bytes behind it (the whole room).
struct ListValue {
  ListHeader header;
  std::span<uint8_t> items;
  bool text = false;
  size_t itemSize = 0;

  // A list block made by makeListBlock.
  static ListValue inBlock(platform::Arena& arena, platform::ArenaRef block, uint8_t kind);
  // The value of a list object of a card (text item size width + 1).
  static ListValue ofObject(const Card& card, const CardObject& object);
  bool valid() const { return header.valid(); }
};

// Length of a text list's text before its NUL, within dataLength and
// always leaving the room's last byte for the NUL.
size_t textListLength(const ListValue& list);

// The lines of a list text (its bytes, up to a NUL): every CR ends a line,
// and characters behind the last CR make one more line. The empty text has
// none (an empty list, shown as one empty line). Every reader, writer and
// editor of list texts counts lines with this, so that none of them sees a
// line the others do not. `starts`, when given, receives each line's offset
// (one empty line at 0 for the empty text).
size_t countTextLines(std::span<const uint8_t> text, std::vector<size_t>* starts = nullptr);

// The variable record that service 1Ch fills in.
struct ListVariableRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = 4;
  TV_FIELD(uint16_t, position, 0)
  TV_FIELD(uint16_t, itemSize, 2)  // 0 after a failed make
};

// 1Ch: a block for itemCount items of the kind (+ header), header zeroed,
// capacity set to what the whole paragraphs hold. The record's position
// becomes 0 and its itemSize the item size; on failure itemSize becomes 0
// and kNoRef is returned. Lists whose bytes would not fit 16-bit offsets
// (more than 65,535 bytes) fail as well.
platform::ArenaRef makeListBlock(platform::Arena& arena, const ListVariableRecord& record, uint8_t kind,
                                 uint32_t itemCount);

// 1Dh: current = cursorLine + 1 while it lies on a line, else cursorLine;
// count = lineCount.
void listPosition(const ListHeader& header, uint16_t& current, uint16_t& count);

// 1Eh: inserts one empty item before item n (n = 0 counts as 1), or appends
// empty items until there are n when n is beyond the last. An empty text
// item is LF CR, an empty number item is zeros. False (nothing changed)
// when n or the new count is above capacity or the items would not fit.
bool insertEmptyListItem(ListValue& list, uint32_t n);

// 1Fh: removes item n (from 1); n = 0 or beyond the last does nothing.
// When a middle line of a text list goes, the line before it ends with
// LF CR. The cursor and top positions are clamped to the new end.
void deleteListItem(ListValue& list, uint32_t n);

// 41h: where item n lies (n = 0 counts as 1), from the first item byte;
// an n beyond the last gives the end of the data with length 0. A text
// item's length stops before its line end (LF CR or CR).
struct ListItemSpan {
  size_t offset = 0;
  size_t length = 0;
};
ListItemSpan locateListItem(const ListValue& list, uint32_t n);

}  // namespace tv::cards
