/*
 * Edits lists in place through ListValue, a view of a header and the item bytes behind it. A
 * number list has items of one fixed size, so an item is found by multiplying; a text list is one
 * run of text whose lines are found by walking from CR to CR. An insertion checks the room before
 * it changes a byte, then shifts the bytes and updates dataLength and lineCount. A deletion closes
 * the gap, updates both and pulls the cursor and top positions back into what is left. Later calls
 * rely on lineCount and dataLength agreeing with the bytes.
 */
#include "cards/list_value.h"

#include <algorithm>
#include <cstring>

namespace tv::cards {

namespace {

constexpr size_t kTextItemReckoned = 80;
constexpr size_t kMaxListBytes = 0xFFFF;  // offsets in the header are words

// Start of text item `index` (from 0) and the offset just behind its CR
// (or the text end when the item has no CR).
struct Line {
  size_t start, end;
};

// Walks from the start of the text, as line starts are stored nowhere. An index behind the last
// line gives the last line, not an empty one, so callers compare n with lineCount first. In "A CR
// B", index 0 gives {0, 2} and index 1 gives {2, 3}.
Line textLine(const ListValue& list, size_t textLen, uint32_t index) {
  const uint8_t* p = list.items.data();
  size_t start = 0;
  for (uint32_t i = 0;; ++i) {
    size_t end = start;
    while (end < textLen && p[end] != kCr) ++end;
    if (end < textLen) ++end;  // take the CR
    if (i == index || end >= textLen) return {start, end};
    start = end;
  }
}

// Called after the remaining text has been moved into place. Shrinking from 10 to 6 zeroes bytes 6
// to 10, the old NUL among them, and sets dataLength to 7.
void setTextLength(ListValue& list, size_t newLen, size_t oldLen) {
  // Spare room stays zero, the NUL included.
  if (newLen < oldLen + 1) std::memset(list.items.data() + newLen, 0, oldLen + 1 - newLen);
  list.items[newLen] = 0;
  list.header.dataLength() = uint16_t(newLen + 1);
}

// `used` counts the bytes in use from the start of the list; whatever lies behind them is
// overwritten. Nothing is checked here: the caller must know that used + n fits the room.
void insertBytes(ListValue& list, size_t at, size_t used, const uint8_t* bytes, size_t n) {
  uint8_t* p = list.items.data();
  std::memmove(p + at + n, p + at, used - at);
  std::memcpy(p + at, bytes, n);
}

// Each position is kept both as a line number and as a byte offset, so both are limited. endOffset
// is the start of the last item for number lists and the text length for text lists.
void clampPositions(ListValue& list, size_t endOffset) {
  ListHeader& h = list.header;
  uint16_t count = h.lineCount();
  uint16_t lastLine = count ? uint16_t(count - 1) : 0;
  if (h.cursorLine() > lastLine) h.cursorLine() = lastLine;
  if (h.topLine() > lastLine) h.topLine() = lastLine;
  if (h.cursorOffset() > endOffset) h.cursorOffset() = uint16_t(endOffset);
  if (h.topOffset() > endOffset) h.topOffset() = uint16_t(endOffset);
}

}  // namespace

size_t textListLength(const ListValue& list) {
  // dataLength may claim more than the room holds, so the smaller of the two bounds the search for
  // the NUL.
  size_t d = std::min<size_t>(list.header.dataLength(), list.items.size());
  if (d == 0) return 0;
  const uint8_t* p = list.items.data();
  size_t n = 0;
  while (n < d && p[n] != 0) ++n;
  // A list block is not checked: its text may fill the room with no NUL,
  // which must still have a place.
  return std::min(n, list.items.size() - 1);
}

size_t countTextLines(std::span<const uint8_t> text, std::vector<size_t>* starts) {
  if (starts) {
    starts->clear();
    starts->push_back(0);
  }
  size_t lines = 0;
  bool rest = false;  // characters since the last CR
  for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    if (text[i] != kCr) {
      rest = true;
      continue;
    }
    ++lines;
    rest = false;
    // A start is noted only when a character follows the CR, which keeps the starts in step with
    // the count: "A CR B" gives 2 lines and starts {0, 2}, "A CR" gives 1 line and {0}.
    if (starts && i + 1 < text.size() && text[i + 1] != 0) starts->push_back(i + 1);
  }
  return lines + (rest ? 1 : 0);
}

size_t listItemSizeForKind(uint8_t kind) {
  switch (kind) {
    case 4: return 4;
    case 5: return 2;
    case 6: return 8;
    default: return kTextItemReckoned;
  }
}

bool isNumberListKind(uint8_t kind) { return kind == 4 || kind == 5 || kind == 6; }

ListValue ListValue::inBlock(platform::Arena& arena, platform::ArenaRef block, uint8_t kind) {
  std::span<uint8_t> bytes = arena.block(block);
  if (bytes.size() < kListHeaderSize) return {};
  return {ListHeader(bytes.first(kListHeaderSize)), bytes.subspan(kListHeaderSize), !isNumberListKind(kind),
          listItemSizeForKind(kind)};
}

ListValue ListValue::ofObject(const Card& card, const CardObject& object) {
  ListHeader header = card.listHeaderOf(object);
  if (!header.valid()) return {};
  return {header, card.listItemsOf(object), object.kind() == ObjectKind::Text, itemValueSize(object)};
}

platform::ArenaRef makeListBlock(platform::Arena& arena, const ListVariableRecord& record, uint8_t kind,
                                 uint32_t itemCount) {
  size_t itemSize = listItemSizeForKind(kind);
  size_t bytes = size_t(itemCount) * itemSize + kListHeaderSize;
  platform::ArenaRef block = platform::kNoRef;
  // An oversized request skips the allocation and so ends in the same failure branch as a full
  // arena.
  if (bytes <= kMaxListBytes) block = arena.allocate(platform::paragraphsFor(bytes));
  if (block == platform::kNoRef) {
    record.itemSize() = 0;
    return platform::kNoRef;
  }
  uint32_t paragraphs = arena.blockParagraphs(block);
  ListHeader header(arena.ptr(block), kListHeaderSize);
  // With dataLength 0, textListLength reports an empty text whatever the item bytes hold, so
  // clearing the header is enough to make the list empty.
  std::memset(header.data(), 0, kListHeaderSize);
  // One paragraph is set aside for the header. The rest is taken from the block's real size, so
  // the capacity can differ from itemCount.
  size_t capacity = (size_t(paragraphs - 1) * platform::kParagraph) / itemSize;
  header.capacity() = uint16_t(std::min<size_t>(capacity, 0xFFFF));
  record.position() = 0;
  record.itemSize() = uint16_t(itemSize);
  return block;
}

void listPosition(const ListHeader& header, uint16_t& current, uint16_t& count) {
  uint16_t line = header.cursorLine();
  // With 5 lines, cursorLine 2 reports 3, while cursorLine 5 stays 5. An empty list reports 0 of
  // 0.
  current = line < header.lineCount() ? uint16_t(line + 1) : line;
  count = header.lineCount();
}

bool insertEmptyListItem(ListValue& list, uint32_t n) {
  if (!list.valid()) return false;
  ListHeader& h = list.header;
  if (n == 0) n = 1;
  uint32_t count = h.lineCount();
  uint32_t capacity = h.capacity();
  // With 3 items, n = 2 inserts one and gives 4, while n = 6 appends three and gives 6.
  uint32_t newCount = n <= count ? count + 1 : n;
  if (n > capacity || newCount > capacity) return false;

  if (!list.text) {
    size_t size = list.itemSize;
    if (size_t(newCount) * size > list.items.size() || size_t(newCount) * size > kMaxListBytes) return false;
    size_t used = size_t(count) * size;
    if (n <= count) {
      // Eight zeros cover the widest number item that listItemSizeForKind knows.
      static constexpr uint8_t kZeros[8] = {};
      insertBytes(list, size_t(n - 1) * size, used, kZeros, size);
    } else {
      std::memset(list.items.data() + used, 0, size_t(newCount) * size - used);
    }
    h.dataLength() = uint16_t(newCount * size);
    h.lineCount() = uint16_t(newCount);
    return true;
  }

  static constexpr uint8_t kEmptyLine[2] = {kLf, kCr};
  size_t len = textListLength(list);
  if (n <= count) {
    if (len + 2 + 1 > list.items.size()) return false;
    Line line = textLine(list, len, n - 1);
    // Passing len + 1 as the used size moves the NUL along with the text.
    insertBytes(list, line.start, len + 1, kEmptyLine, 2);
    list.header.dataLength() = uint16_t(len + 2 + 1);
  } else {
    // An unended last line is ended with LF CR first, so the new items
    // stay lines of their own.
    bool needEnd = count > 0 && len > 0 && list.items[len - 1] != kCr;
    // Each new line and the missing line end take two bytes. For "AB" with count 1 and n = 3 that
    // is (2 + 1) * 2 = 6, so dataLength becomes 2 + 6 + 1 = 9.
    size_t added = size_t(newCount - count + (needEnd ? 1 : 0)) * 2;
    if (len + added + 1 > list.items.size() || len + added + 1 > kMaxListBytes) return false;
    uint8_t* p = list.items.data() + len;
    if (needEnd) {
      *p++ = kLf;
      *p++ = kCr;
    }
    for (uint32_t i = count; i < newCount; ++i) {
      *p++ = kLf;
      *p++ = kCr;
    }
    *p = 0;
    list.header.dataLength() = uint16_t(len + added + 1);
  }
  h.lineCount() = uint16_t(newCount);
  return true;
}

void deleteListItem(ListValue& list, uint32_t n) {
  if (!list.valid()) return;
  ListHeader& h = list.header;
  uint32_t count = h.lineCount();
  if (n == 0 || n > count || list.items.empty()) return;

  if (!list.text) {
    size_t size = list.itemSize;
    size_t used = std::min(size_t(count) * size, list.items.size());
    size_t at = size_t(n - 1) * size;
    if (at + size > used) return;
    uint8_t* p = list.items.data();
    // Deleting item 2 of five 4-byte items moves bytes 8 to 19 down to 4 and zeroes bytes 16 to
    // 19. The offsets are then limited to 12, the start of the new last item.
    std::memmove(p + at, p + at + size, used - at - size);
    std::memset(p + used - size, 0, size);
    h.lineCount() = uint16_t(count - 1);
    h.dataLength() = uint16_t(used - size);
    clampPositions(list, count > 1 ? size_t(count - 2) * size : 0);
    return;
  }

  size_t len = textListLength(list);
  Line line = textLine(list, len, n - 1);
  uint8_t* p = list.items.data();
  std::memmove(p + line.start, p + line.end, len - line.end);
  size_t newLen = len - (line.end - line.start);
  // A middle line gone: the line before it ends with LF CR. The removed
  // item took at least its CR, so the LF has room.
  if (n > 1 && n < count && line.start >= 1 && p[line.start - 1] == kCr &&
      (line.start < 2 || p[line.start - 2] != kLf) && line.end > line.start) {
    uint8_t lf = kLf;
    // "A CR B CR C" without its second line is first "A CR C"; the LF goes in before the CR and
    // gives "A LF CR C". The NUL is not moved here, because setTextLength writes it afterwards.
    insertBytes(list, line.start - 1, newLen, &lf, 1);
    ++newLen;
  }
  setTextLength(list, newLen, len);
  h.lineCount() = uint16_t(count - 1);
  clampPositions(list, newLen);
}

ListItemSpan locateListItem(const ListValue& list, uint32_t n) {
  if (!list.valid()) return {};
  if (n == 0) n = 1;
  uint32_t count = list.header.lineCount();
  if (!list.text) {
    size_t used = std::min<size_t>(list.header.dataLength(), list.items.size());
    size_t at = size_t(n - 1) * list.itemSize;
    if (n > count || at + list.itemSize > used) return {used, 0};
    return {at, list.itemSize};
  }
  size_t len = textListLength(list);
  if (n > count) return {len, 0};
  Line line = textLine(list, len, n - 1);
  size_t end = line.end;
  // The CR has to go first, since the LF stands before it: in "AB LF CR" the length drops from 4
  // to 3 to 2.
  if (end > line.start && list.items[end - 1] == kCr) --end;
  if (end > line.start && list.items[end - 1] == kLf) --end;
  return {line.start, end - line.start};
}

}  // namespace tv::cards
