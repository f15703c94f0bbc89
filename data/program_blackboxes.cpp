#include "data/program_blackboxes.h"

#include <cstring>

#include "cards/list_value.h"

namespace tv::data {

using namespace tv::cards;

namespace {

// The Text list that parameter `index` of the record names.
ListValue listParameter(const Card& card, const BlackBoxRecord& record, int index) {
  if (index >= record.parameterCount() || record.parameterType(index) > 1) return {};
  int object = card.objectIndexAt(record.parameterValue(index));
  if (object < 0) return {};
  CardObject o = card.object(object);
  if (o.kind() != ObjectKind::Text || !o.isList()) return {};
  return ListValue::ofObject(card, o);
}

// End of the line text that starts at `start`: its first byte of code 13 or below.
size_t lineTextEnd(const ListValue& list, size_t start, size_t length) {
  while (start < length && list.items[start] > kCr) ++start;
  return start;
}

}  // namespace

bool addToSortList(const Card& card, const BlackBoxRecord& record) {
  ListValue source = listParameter(card, record, 0);
  ListValue dest = listParameter(card, record, 1);
  if (!source.valid() || !dest.valid()) return false;
  ListHeader& d = dest.header;
  if (d.lineCount() >= d.capacity() || source.header.lineCount() == 0) return true;

  size_t sourceLength = textListLength(source);
  size_t from = source.header.cursorOffset();
  if (from >= sourceLength) return true;
  size_t copied = lineTextEnd(source, from, sourceLength) - from;

  bool empty = d.dataLength() == 0 || dest.items[0] == 0;
  size_t destLength = empty ? 0 : textListLength(dest);
  size_t separator = empty ? 0 : 2;
  if (destLength + separator + copied + 1 > dest.items.size()) return true;

  uint8_t* p = dest.items.data() + destLength;
  if (separator) {
    *p++ = kLf;
    *p++ = kCr;
  }
  std::memcpy(p, source.items.data() + from, copied);
  p[copied] = 0;
  d.dataLength() = uint16_t(destLength + separator + copied + 1);
  d.lineCount() = uint16_t((empty ? 0 : d.lineCount()) + 1);
  return true;
}

bool eraseFromSortList(const Card& card, const BlackBoxRecord& record) {
  ListValue list = listParameter(card, record, 0);
  if (!list.valid()) return false;
  ListHeader& h = list.header;
  if (h.lineCount() == 0) return true;
  size_t length = textListLength(list);
  size_t start = std::min<size_t>(h.cursorOffset(), length);
  while (start > 0 && list.items[start - 1] > kCr) --start;  // to the start of its line
  size_t end = lineTextEnd(list, start, length);
  size_t cutFrom = start, cutTo = end;
  if (end < length) {
    // The separator behind it: LF CR, or a lone CR or LF.
    cutTo = end + 1;
    if (list.items[end] == kLf && cutTo < length && list.items[cutTo] == kCr) ++cutTo;
  } else if (start >= 1) {
    // The last line takes the separator before it.
    cutFrom = start - 1;
    if (list.items[cutFrom] == kCr && cutFrom >= 1 && list.items[cutFrom - 1] == kLf) --cutFrom;
  }
  uint8_t* p = list.items.data();
  std::memmove(p + cutFrom, p + cutTo, length - cutTo);
  size_t newLength = length - (cutTo - cutFrom);
  std::memset(p + newLength, 0, length + 1 - newLength);
  h.dataLength() = uint16_t(newLength + 1);
  h.lineCount() = uint16_t(h.lineCount() - 1);

  // Keep the selection on a line that still exists.
  if (h.lineCount() == 0) {
    h.cursorOffset() = 0;
    h.cursorLine() = 0;
  } else if (h.cursorOffset() >= newLength || h.cursorLine() >= h.lineCount()) {
    size_t last = newLength;
    while (last > 0 && p[last - 1] > kCr) --last;
    h.cursorOffset() = uint16_t(last);
    h.cursorLine() = uint16_t(h.lineCount() - 1);
  } else {
    // The line behind the removed one now starts where that one started.
    h.cursorOffset() = uint16_t(start);
  }
  if (h.topOffset() > h.cursorOffset()) {
    h.topOffset() = h.cursorOffset();
    h.topLine() = h.cursorLine();
  }
  return true;
}

void registerProgramBlackBoxes(BlackBoxRegistry& registry) {
  registry.add(BlackBoxRoutineNumber::kSortMoveToSortList, "ADDSLIST", addToSortList);
  registry.add(BlackBoxRoutineNumber::kSortRemoveFromSortList, "ERASE FROM SORT LIST", eraseFromSortList);
}

const BlackBoxRegistry& programBlackBoxes() {
  static const BlackBoxRegistry registry = [] {
    BlackBoxRegistry r;
    registerProgramBlackBoxes(r);
    return r;
  }();
  return registry;
}

}  // namespace tv::data
