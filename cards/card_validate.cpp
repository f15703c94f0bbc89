/*
 * Checks the bytes of a card and returns the first problem found as a message. validateCard runs
 * the header, BlackBox, background and object checks in that order, since each reads at offsets
 * that the earlier ones have bounded. The background walk also collects the item starts against
 * which the objects' label offsets are matched. validateCardValues checks the value area on its
 * own, so values held apart from their design can be tested against it; it relies on the object
 * checks having passed for that design.
 */
#include "cards/card_validate.h"

#include <set>
#include <vector>

#include "cards/list_value.h"

namespace tv::cards {

namespace {

CardProblem fail(std::string what) { return {false, std::move(what)}; }
CardProblem fine() { return {true, {}}; }

// Numbers objects from 1 for the reader, so index 0 is reported as "object 1", followed by the
// quoted name if there is one.
std::string objectLabel(const Card& card, int index) {
  std::string s = "object " + std::to_string(index + 1);
  std::string_view name = card.object(index).name();
  if (!name.empty()) s += " \"" + std::string(name) + "\"";
  return s;
}

bool hasNul(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes)
    if (b == 0) return true;
  return false;
}

// Offsets of the object records of a card whose header has been checked.
bool isObjectRecordStart(const Card& card, size_t offset) { return card.objectIndexAt(offset) >= 0; }

CardProblem checkHeader(const Card& card, size_t length) {
  // Comes before any accessor call, because the lines below read header fields that a shorter span
  // might not contain.
  if (length < kFirstObjectOffset + 2) return fail("card shorter than its header, name and list end");
  size_t total = card.totalSize();
  if (total >= kCardSizeLimit) return fail("totalSize not below 32768");
  // The designer allows 127 objects of the user's and then adds the two
  // arrow buttons.
  const int objectLimit = kMaxObjects + (card.hasFlag(CardFlag::kArrowButtons) ? 2 : 0);
  if (card.objectCount() > objectLimit) return fail("objectCount above 127 (129 with the arrow buttons)");
  if (card.itemCount() < card.objectCount()) return fail("itemCount below objectCount");
  if (card.hasMode(ModeFlag::kRuntimeBits)) return fail("modeFlags has run-time bits set");
  // The offset is recomputed from the object count and record size instead of being trusted. With
  // the comparisons below it fixes the order of the areas: object records, BlackBox list,
  // background, values, end of card.
  size_t expectBlackBox = kFirstObjectOffset + size_t(card.objectCount()) * card.objectRecordSize();
  if (card.blackBoxOffset() != expectBlackBox) return fail("blackBoxOffset is not behind the last object record");
  // Widened to size_t before adding. The two bytes are the list end word, and this guarantee lets
  // checkBlackBoxes subtract 2 from backgroundOffset without wrapping.
  if (size_t(card.blackBoxOffset()) + 2 > card.backgroundOffset())
    return fail("backgroundOffset leaves no room for the BlackBox list end");
  if (card.backgroundOffset() > card.valueOffset()) return fail("backgroundOffset beyond valueOffset");
  if (card.valueOffset() > total) return fail("valueOffset beyond totalSize");
  // Two lengths are accepted: the whole card, or the design cut off at valueOffset. With totalSize
  // 1000 and valueOffset 900, 1000 or 900 bytes pass and 950 do not.
  if (length != total && length != card.valueOffset()) return fail("card length differs from totalSize");
  if (card.isIndirect()) {
    if (card.objectCount() != 0) return fail("indirect card has objects");
    if (total - card.valueOffset() < kIndirectSlotSize) return fail("indirect card has no reference slot");
    // The length is tested first because a card cut off at valueOffset does not carry the slot's
    // bytes.
    if (length == total && card.indirectSlot() != 0u) return fail("indirect card's stored slot is not empty");
  }
  return fine();
}

CardProblem checkBlackBoxes(const Card& card) {
  size_t pos = card.blackBoxOffset();
  const size_t listEnd = size_t(card.backgroundOffset()) - 2;
  while (true) {
    // pos never exceeds listEnd here: the header check ensures it at the start, and each record's
    // length is held to the space left. The two-byte read therefore ends at backgroundOffset at
    // the latest.
    uint16_t word = loadLE<uint16_t>(card.data() + pos);
    if (word == kBlackBoxListEnd) {
      if (pos != listEnd) return fail("BlackBox list end is not just before backgroundOffset");
      return fine();
    }
    if (pos + 16 > listEnd) return fail("BlackBox list not ended by FFFFh");
    BlackBoxRecord r(card.data() + pos, listEnd - pos);
    if (r.tag() != kBlackBoxTag) return fail("BlackBox record without its tag 1Eh");
    size_t len = r.length();
    // The lower bound also keeps the walk moving; a length of 0 would loop forever on the same
    // record.
    if (len < 16 || len > listEnd - pos) return fail("BlackBox record length outside the list");
    if (r.entrySlot() < BlackBoxRecord::kMinEntrySlot || BlackBoxRecord::kEntryBase + r.entrySlot() + 4 > len)
      return fail("BlackBox entry reference outside its record");
    if ((r.entrySlot() + 7 - BlackBoxRecord::kFirstParameterOffset) % BlackBoxRecord::kParameterSize != 0)
      return fail("BlackBox parameter entries are not whole");
    if (!isObjectRecordStart(card, r.ownerOffset())) return fail("BlackBox owner is not an object record");
    // Only parameters of type 0 and 1 must name an object record; values of other types pass
    // unexamined.
    for (int i = 0; i < r.parameterCount(); ++i) {
      uint8_t type = r.parameterType(i);
      if ((type == 0 || type == 1) && !isObjectRecordStart(card, r.parameterValue(i)))
        return fail("BlackBox parameter names no object record");
    }
    pos += len;
  }
}

// Walks the background items; fills `starts` with each item's offset from
// backgroundOffset.
CardProblem checkBackground(const Card& card, std::set<size_t>& starts) {
  size_t pos = card.backgroundOffset();
  const size_t limit = card.valueOffset();
  int items = card.backgroundItemCount();
  for (int i = 0; i < items; ++i) {
    bool last = i == items - 1;
    if (pos + BackgroundItem::kLabelHeaderSize > limit) return fail("background item outside the card");
    BackgroundItem item = card.backgroundItemAt(pos);
    size_t len = item.length();
    // A length below the label header size is refused so that the next item starts behind this one
    // and the walk stays inside the limit.
    if (!last && (len < BackgroundItem::kLabelHeaderSize || len > limit - pos))
      return fail("background item length outside the card");
    // The last item's length is not relied on; its contents must still fit.
    size_t extent = last ? limit - pos : len;
    // Inner items end at their own length, the last one at valueOffset. If it starts at 640 and
    // valueOffset is 700, its extent is 60.
    std::span<const uint8_t> body(card.data() + pos, extent);
    if (item.kindByte() > uint8_t(BackgroundKind::Picture)) return fail("background item of unknown kind");
    if (item.kind() == BackgroundKind::Text) {
      size_t head = item.isLabel() ? BackgroundItem::kLabelHeaderSize : BackgroundItem::kTextHeaderSize;
      // The size test must come first, since taking a subspan beyond the body would be undefined.
      // The extra byte is for the NUL, so an empty text still needs one.
      if (extent < head + 1 || !hasNul(body.subspan(head))) return fail("background text not ended inside its item");
    } else if (extent < BackgroundItem::kPictureHeaderSize) {
      return fail("picture item shorter than its header");
    } else if (item.isPictureReference() && extent < BackgroundItem::kPictureReferenceSize) {
      // Its picture number would be read and written over the next item.
      return fail("picture item shorter than its picture number");
    }
    // Stored relative to backgroundOffset because that is how an object's labelOffset counts.
    starts.insert(pos - card.backgroundOffset());
    pos += len;
  }
  return fine();
}

CardProblem checkObject(const Card& card, int index, const std::set<size_t>& itemStarts) {
  CardObject o = card.object(index);
  auto bad = [&](const char* what) { return fail(objectLabel(card, index) + ": " + what); };
  // The raw byte is tested before kind() is used, so the code below works only with known kinds.
  if (!isObjectKind(o.kindByte())) return bad("kind not in the table of kinds");
  ObjectKind kind = o.kind();
  if (!o.isCompact() && !hasNul(o.bytes().subspan(18, kObjectNameSize))) return bad("name not ended by NUL");
  if (o.isList()) {
    if (!isListableKind(kind)) return bad("list on a kind that holds no list");
    if (card.isCompact()) return bad("list in a compact card");
    if (o.listCapacity() == 0) return bad("list without capacity");
  }
  if (!o.usesPixelGeometry() && (o.columns() == 0 || o.count() == 0)) return bad("no columns or no items");
  if (kind == ObjectKind::Text && o.width() == 0) return bad("Text of width 0");
  if (isNumberKind(kind)) {
    int places = o.decimalPlaces();
    if (places > kMaxDecimalPlaces) return bad("more than 15 decimal places");
    if (kind != ObjectKind::DecimalNumber && places != 0) return bad("decimal places on a whole number");
  }
  if (kind != ObjectKind::Button) {
    size_t area = size_t(card.totalSize()) - card.valueOffset();
    size_t size = valueSizeOf(o);
    // The offset is compared first so that the subtraction cannot wrap. With an area of 100 and an
    // offset of 90, a size of 20 fails because only 10 bytes remain.
    if (o.valueOffset() > area || size > area - o.valueOffset()) return bad("value outside the value area");
  }
  if (o.hasLabelItem()) {
    // Must precede backgroundItemAt: an offset into the middle of an item, or beyond the
    // background, would otherwise be read as an item header.
    if (itemStarts.count(o.labelOffset()) == 0) return bad("labelOffset is not a background item");
    BackgroundItem label = card.backgroundItemAt(size_t(card.backgroundOffset()) + o.labelOffset());
    bool picture = o.usesPixelGeometry() && o.hasStyle(StyleFlag::kPictureButton);
    if (picture) {
      if (label.kind() != BackgroundKind::Picture) return bad("picture button's label is not a picture");
    } else {
      if (label.kind() != BackgroundKind::Text || !label.isLabel()) return bad("label item is not a label");
      // One NUL-terminated label per button, inside the item.
      auto rest = label.bytes().subspan(BackgroundItem::kLabelHeaderSize);
      int labels = kind == ObjectKind::Button ? o.count() : 1;
      // Each pass consumes one label and its NUL. A group of 3 buttons over the bytes "A", 0, "B",
      // 0 fails on the third pass, when nothing is left.
      for (int i = 0; i < labels; ++i) {
        size_t n = 0;
        while (n < rest.size() && rest[n] != 0) ++n;
        if (n == rest.size()) return bad("label item holds fewer labels than buttons");
        rest = rest.subspan(n + 1);
      }
    }
  }
  // Zero and the count itself are accepted, so a group of 3 allows 0 to 3.
  if (kind == ObjectKind::Button && o.cancelButton() > o.count() && !o.usesPixelGeometry())
    return bad("cancelButton beyond the group");
  return fine();
}

}  // namespace

CardProblem validateCard(std::span<const uint8_t> bytes) {
  // Views are mutable by type only; validation never writes.
  Card card(const_cast<uint8_t*>(bytes.data()), bytes.size());
  if (CardProblem p = checkHeader(card, bytes.size()); !p.ok) return p;
  if (CardProblem p = checkBlackBoxes(card); !p.ok) return p;
  std::set<size_t> itemStarts;
  if (CardProblem p = checkBackground(card, itemStarts); !p.ok) return p;
  for (int i = 0; i < card.objectCount(); ++i)
    if (CardProblem p = checkObject(card, i, itemStarts); !p.ok) return p;
  if (card.hasFlag(CardFlag::kArrowButtons)) {
    int n = card.objectCount();
    // The count is tested first, since with fewer than two objects the indexes would be negative.
    if (n < 2 || !card.object(n - 1).isArrowButton() || !card.object(n - 2).isArrowButton())
      return fail("arrow-button card whose last two objects are not arrow buttons");
  }
  // A card cut off at valueOffset has no values to check, and an indirect card has its reference
  // slot there instead.
  if (bytes.size() == card.totalSize() && !card.isIndirect()) return validateCardValues(card, card.valueArea());
  return fine();
}

CardProblem validateCardValues(const Card& design, std::span<const uint8_t> values) {
  if (values.size() != size_t(design.totalSize()) - design.valueOffset())
    return fail("card data differs in size from the design's value area");
  if (design.isIndirect()) return fine();
  for (int i = 0; i < design.objectCount(); ++i) {
    CardObject o = design.object(i);
    if (o.kind() == ObjectKind::Button) continue;
    auto bad = [&](const char* what) { return fail(objectLabel(design, i) + ": " + what); };
    // This subspan is not checked here; it stays in range because checkObject bounded the offset
    // and size against an area that the test above found equal in size.
    std::span<const uint8_t> v = values.subspan(o.valueOffset(), valueSizeOf(o));
    if (o.isList()) {
      ListHeader h(const_cast<uint8_t*>(v.data()), kListHeaderSize);
      size_t room = v.size() - kListHeaderSize;
      size_t itemSize = itemValueSize(o);
      std::span<const uint8_t> items = v.subspan(kListHeaderSize);
      // Must come before the data is indexed or cut by dataLength below.
      if (h.dataLength() > room) return bad("list data longer than the list");
      if (h.lineCount() > o.listCapacity()) return bad("list holds more lines than its capacity");
      // A position equal to the data length is allowed, that is, just behind the last byte.
      if (h.topOffset() > h.dataLength() || h.cursorOffset() > h.dataLength())
        return bad("list position beyond its data");
      if (o.kind() == ObjectKind::Text) {
        if (h.dataLength() > 0 && items[h.dataLength() - 1] != 0) return bad("text list not ended by NUL");
        // The lines are counted in the data as well, because the header's lineCount is a separate
        // field: it may say 3 while the data holds 6, which a capacity of 5 must refuse.
        if (countTextLines(items.first(h.dataLength())) > o.listCapacity())
          return bad("list holds more lines than its capacity");
      } else {
        if (h.dataLength() % itemSize != 0) return bad("number list data not whole items");
      }
      if (h.topLine() >= o.listCapacity() || h.cursorLine() >= o.listCapacity())
        return bad("list line beyond its capacity");
      continue;
    }
    if (o.kind() == ObjectKind::Text && !hasNul(v)) return bad("text value not ended by NUL");
    // Without kManyBoxes the first byte is compared as a box number: a group of 4 accepts 0 to 4.
    // With the flag set it is not compared with the count.
    if (o.kind() == ObjectKind::CheckBoxes && !o.hasDisplay(DisplayFlag::kManyBoxes) && v[0] > o.count())
      return bad("checked box beyond the group");
  }
  return fine();
}

}  // namespace tv::cards
