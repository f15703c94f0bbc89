/*
 * Creates list blocks and inserts or deletes single items in them. A block is a header followed by
 * item bytes: kinds 4 to 6 hold fixed-size items, and other kinds hold text lines ended by CR with
 * a NUL after the last. Inserting and deleting shift the bytes in place and then update the
 * header's line count and data length, which later calls rely on to find the end of the data.
 */
#include "runtime/list_values.h"

#include <algorithm>
#include <cstring>

#include "runtime/runtime.h"
#include "runtime/windows.h"

namespace tv::runtime {

namespace {

bool isNumberKind(uint8_t kind) { return kind >= 4 && kind <= 6; }

constexpr uint8_t kLF = 10, kCR = 13;

// Offset (in the item bytes) where text line n (from 1) starts; the offset
// of the NUL (the text's end) when there are fewer lines.
size_t textLineStart(std::span<const uint8_t> data, size_t used, uint16_t n) {
  size_t pos = 0;
  for (uint16_t line = 1; line < n && pos < used; ++line) {
    while (pos < used && data[pos] != kCR && data[pos] != 0) ++pos;
    if (pos < used && data[pos] == kCR) ++pos;
  }
  return std::min(pos, used);
}

// Bytes of the text proper (up to its NUL) within dataLength.
size_t textLength(std::span<const uint8_t> data, size_t dataLength) {
  size_t limit = std::min(dataLength, data.size());
  size_t n = 0;
  while (n < limit && data[n] != 0) ++n;
  return n;
}

// Call this after the new line count and data length are stored, since the limits are taken from
// them. Values already in range stay as they are.
void clampHeader(ListHeaderView h) {
  uint16_t lastLine = h.lineCount() > 0 ? uint16_t(h.lineCount() - 1) : 0;
  h.cursorLine() = std::min<uint16_t>(h.cursorLine(), lastLine);
  h.topLine() = std::min<uint16_t>(h.topLine(), lastLine);
  h.cursorOffset() = std::min<uint16_t>(h.cursorOffset(), h.dataLength());
  h.topOffset() = std::min<uint16_t>(h.topOffset(), h.dataLength());
}

}  // namespace

uint16_t listItemBytes(uint8_t kind) {
  switch (kind) {
    case 4: return 4;
    case 5: return 2;
    case 6: return 8;
    // For text this is the room planned per line when a block is made, not a fixed line size.
    default: return 80;
  }
}

bool makeListBlock(Runtime& rt, uint8_t* record, uint8_t kind, uint16_t count) {
  uint16_t item = listItemBytes(kind);
  // Rounded up to whole 16-byte paragraphs, so the capacity worked out below can exceed `count`.
  uint32_t paragraphs = (uint32_t(count) * item + kListHeaderBytes + 15) / 16;
  ResizeResult r = resizeBlock(rt, platform::kNoRef, paragraphs, true);
  if (r.block == platform::kNoRef) {
    // On failure the item size and block reference are zeroed, and the record's first word is left
    // alone.
    storeLE<uint16_t>(record + 2, 0);
    storeLE<uint32_t>(record + 4, 0);
    return false;
  }
  ListHeaderView h(rt.arena().ptr(r.block), kListHeaderBytes);
  std::memset(h.data(), 0, kListHeaderBytes);
  h.capacity() = uint16_t(((paragraphs - 1) * 16) / item);
  storeLE<uint16_t>(record, 0);
  storeLE<uint16_t>(record + 2, item);
  storeLE<uint32_t>(record + 4, r.block);
  return true;
}

ListPosition listPosition(ListHeaderView h) {
  uint16_t line = h.cursorLine();
  // The cursor line counts from 0 and the result from 1: of 3 lines, cursor 0 gives 1 and cursor 2
  // gives 3. A cursor at the end stays 3, and an empty list gives 0.
  return {uint16_t(line < h.lineCount() ? line + 1 : line), h.lineCount()};
}

bool listInsertItem(std::span<uint8_t> list, uint8_t kind, uint16_t n) {
  if (list.size() < kListHeaderBytes) return false;
  ListHeaderView h(list.data(), kListHeaderBytes);
  std::span<uint8_t> data = list.subspan(kListHeaderBytes);
  if (n == 0) n = 1;
  if (n > h.capacity()) return false;
  uint16_t count = h.lineCount();
  if (isNumberKind(kind)) {
    size_t item = listItemBytes(kind);
    size_t used = std::min<size_t>(size_t(count) * item, data.size());
    // A position past the end extends the list up to it: with 3 items and n = 6 the new count is
    // 6, and items 4 to 6 are zeroed.
    size_t newCount = n <= count ? count + 1u : n;
    size_t newUsed = newCount * item;
    if (newUsed > data.size() || newUsed > 0xFFFF) return false;
    if (n <= count) {
      size_t at = size_t(n - 1) * item;
      std::memmove(data.data() + at + item, data.data() + at, used - at);
      std::memset(data.data() + at, 0, item);
    } else {
      std::memset(data.data() + used, 0, newUsed - used);
    }
    h.lineCount() = uint16_t(newCount);
    h.dataLength() = uint16_t(newUsed);
    return true;
  }
  size_t text = textLength(data, h.dataLength());
  size_t lines = n <= count ? 1 : size_t(n - count);
  size_t grow = 2 * lines;
  // Checked before any byte moves, so a refused insert leaves the list unchanged. The extra 1 is
  // the NUL, and the data length must fit in 16 bits.
  if (text + grow + 1 > data.size() || text + grow + 1 > 0xFFFF) return false;
  size_t at = n <= count ? textLineStart(data, text, n) : text;
  std::memmove(data.data() + at + grow, data.data() + at, text - at);
  for (size_t i = 0; i < lines; ++i) {
    // An empty line is the pair LF, CR. As lines are counted by CR, each pair adds exactly one.
    data[at + 2 * i] = kLF;
    data[at + 2 * i + 1] = kCR;
  }
  data[text + grow] = 0;
  h.dataLength() = uint16_t(text + grow + 1);
  h.lineCount() = uint16_t(count + lines);
  return true;
}

void listDeleteItem(std::span<uint8_t> list, uint8_t kind, uint16_t n) {
  if (list.size() < kListHeaderBytes) return;
  ListHeaderView h(list.data(), kListHeaderBytes);
  std::span<uint8_t> data = list.subspan(kListHeaderBytes);
  uint16_t count = h.lineCount();
  if (n == 0 || n > count) return;
  if (isNumberKind(kind)) {
    size_t item = listItemBytes(kind);
    // Only whole items that lie inside the block count, so the move below stays within it.
    size_t used = std::min<size_t>(size_t(count) * item, data.size() / item * item);
    size_t at = size_t(n - 1) * item;
    if (at + item > used) return;
    std::memmove(data.data() + at, data.data() + at + item, used - at - item);
    h.dataLength() = uint16_t(used - item);
  } else {
    size_t text = textLength(data, h.dataLength());
    size_t start = textLineStart(data, text, n);
    size_t end = start;
    while (end < text && data[end] != kCR) ++end;
    if (end < text) ++end;  // the CR goes too
    std::memmove(data.data() + start, data.data() + end, text - end);
    text -= end - start;
    if (text < data.size()) data[text] = 0;
    h.dataLength() = uint16_t(std::min(text + 1, data.size()));
  }
  h.lineCount() = uint16_t(count - 1);
  clampHeader(h);
}

}  // namespace tv::runtime
