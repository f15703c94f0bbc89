/*
 * Reads and edits a card in place: the views work out where objects, values, background items and
 * BlackBox records lie and hand out spans into the same block, so a write through one view shows
 * in the others. Label offsets count from the background offset, value offsets from the value
 * area, and BlackBox owners from the start of the card. Accessors such as object, valueOf and
 * backgroundItemAt take stored offsets as they are, so the card must have been validated.
 * wholeCardAt is the way in from an arena reference and does check its bounds; the registry at the
 * end maps entry numbers to routines.
 */
#include "cards/card_record.h"

#include <algorithm>
#include <cstring>

#include "cards/card_record_blackbox.h"

namespace tv::cards {

namespace {

// Text up to the first NUL inside `bytes`, or all of it.
std::string_view cString(std::span<const uint8_t> bytes) {
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  size_t n = 0;
  while (n < bytes.size() && p[n] != '\0') ++n;
  return {p, n};
}

}  // namespace

bool isObjectKind(uint8_t kind) {
  // The enum has a fixed underlying type, so a byte that names no kind is still a legal value; it
  // matches no case and falls through to false.
  switch (ObjectKind(kind)) {
    case ObjectKind::Picture:
    case ObjectKind::LongNumber:
    case ObjectKind::ShortNumber:
    case ObjectKind::DecimalNumber:
    case ObjectKind::Text:
    case ObjectKind::CheckBoxes:
    case ObjectKind::LinkButton:
    case ObjectKind::Button: return true;
  }
  return false;
}

bool isNumberKind(ObjectKind kind) {
  return kind == ObjectKind::LongNumber || kind == ObjectKind::ShortNumber || kind == ObjectKind::DecimalNumber;
}

bool isListableKind(ObjectKind kind) { return isNumberKind(kind) || kind == ObjectKind::Text; }

// --- CardObject -------------------------------------------------------------

bool CardObject::hasLabelItem() const {
  if (kind() != ObjectKind::Button && kind() != ObjectKind::LinkButton) return false;
  // Arrow buttons draw arrows; a built-in-label group carries no label item.
  if (kind() == ObjectKind::Button &&
      (hasDisplay(DisplayFlag::kArrowButton) || hasDisplay(DisplayFlag::kBuiltinLabels)))
    return false;
  // A transparent button draws nothing; a picture button's label is a picture item.
  return !(hasStyle(StyleFlag::kPixelGeometry) && !hasStyle(StyleFlag::kPictureButton));
}

std::string_view CardObject::name() const {
  // A compact record ends at byte 18, just where the name would begin.
  if (isCompact()) return {};
  return cString(bytes().subspan(18, kObjectNameSize));
}

void CardObject::setName(std::string_view name) const {
  if (isCompact()) return;
  auto field = bytes().subspan(18, kObjectNameSize);
  // Clearing first leaves nothing of a longer old name behind, and the copy below stops one byte
  // short so that the last byte stays NUL.
  std::fill(field.begin(), field.end(), 0);
  size_t n = std::min(name.size(), kObjectNameSize - 1);
  if (n) std::memcpy(field.data(), name.data(), n);
}

uint16_t CardObject::listCapacity() const {
  if (isCompact() || !isList()) return 0;
  return loadLE<uint16_t>(at(46));
}

// Writes without asking whether the object is a list, whereas listCapacity answers 0 until the
// list flag is set.
void CardObject::setListCapacity(uint16_t capacity) const {
  if (!isCompact()) storeLE<uint16_t>(at(46), capacity);
}

uint16_t CardObject::originalOffset() const { return isCompact() ? 0 : loadLE<uint16_t>(at(40)); }

void CardObject::setOriginalOffset(uint16_t offset) const {
  if (!isCompact()) storeLE<uint16_t>(at(40), offset);
}

std::vector<size_t> pictureReferenceOffsets(const Card& card) {
  std::vector<size_t> out;
  size_t offset = card.backgroundOffset();
  for (int i = 0; i < card.backgroundItemCount(); ++i) {
    // Once fewer than 12 bytes remain before the value area, neither this item nor a later one can
    // hold a whole picture number.
    if (offset + BackgroundItem::kPictureReferenceSize > card.valueOffset()) break;
    const BackgroundItem item = card.backgroundItemAt(offset);
    if (item.isPictureReference()) out.push_back(offset);
    // A zero length would keep the walk on this item and list it again for each item still to be
    // counted.
    if (item.length() == 0) break;
    offset += item.length();
  }
  return out;
}

void clearValues(const Card& card) {
  const std::span<uint8_t> values = card.valueArea();
  std::fill(values.begin(), values.end(), 0);
  // The fill above wiped the list headers too, so the capacities must be written after it. They
  // come from the object records, which lie outside the value area.
  for (CardObject o : card.objects())
    if (o.isList()) card.listHeaderOf(o).capacity() = o.listCapacity();
}

size_t itemValueSize(const CardObject& object) {
  switch (object.kind()) {
    case ObjectKind::Picture:
    case ObjectKind::LongNumber: return 4;
    case ObjectKind::ShortNumber: return 2;
    case ObjectKind::DecimalNumber: return 8;
    case ObjectKind::Text: return size_t(object.width()) + 1;
    case ObjectKind::CheckBoxes:
      // One bit for each box, rounded up to whole bytes: 9 boxes take (9 + 7) / 8 = 2 bytes.
      // Without many boxes, a single byte holds the number of the checked one.
      return object.hasDisplay(DisplayFlag::kManyBoxes) ? (size_t(object.count()) + 7) / 8 : 1;
    case ObjectKind::LinkButton: return kLinkValueSize;
    case ObjectKind::Button: return 0;
  }
  return 0;
}

// A list of 10 texts of width 20 takes 10 * 21 + 16 = 226 bytes. The list flag on a kind that
// cannot be a list is ignored, and the size is that of a single value.
size_t valueSizeOf(const CardObject& object) {
  if (object.isList() && isListableKind(object.kind()))
    return size_t(object.listCapacity()) * itemValueSize(object) + kListHeaderSize;
  return itemValueSize(object);
}

bool isBoxChecked(const CardObject& object, std::span<const uint8_t> value, int box) {
  if (box < 1 || value.empty()) return false;
  if (!object.hasDisplay(DisplayFlag::kManyBoxes)) return value[0] == box;
  size_t byte = size_t(box - 1) / 8;
  // Box 10 is bit 1 of byte 1, since 9 / 8 = 1 and 9 % 8 = 1. A box past the end of the value
  // reads as unchecked.
  return byte < value.size() && (value[byte] >> ((box - 1) % 8) & 1) != 0;
}

void setBoxChecked(const CardObject& object, std::span<uint8_t> value, int box, bool checked) {
  if (box < 1 || value.empty()) return;
  if (!object.hasDisplay(DisplayFlag::kManyBoxes)) {
    // Checking a box replaces the earlier choice; unchecking a box that is not the chosen one
    // leaves the choice alone.
    if (checked) value[0] = uint8_t(box);
    else if (value[0] == box) value[0] = 0;
    return;
  }
  size_t byte = size_t(box - 1) / 8;
  if (byte >= value.size()) return;
  uint8_t bit = uint8_t(1u << ((box - 1) % 8));
  value[byte] = uint8_t(checked ? value[byte] | bit : value[byte] & ~bit);
}

// Looks at the card id only, so a link with a cardfile name but a zero id is still empty, and so
// is a value without bytes.
bool isEmptyLink(std::span<const uint8_t> value) {
  size_t n = std::min(value.size(), kLinkCardIdSize);
  return std::all_of(value.begin(), value.begin() + ptrdiff_t(n), [](uint8_t b) { return b == 0; });
}

void markNewLink(std::span<uint8_t> value) {
  std::fill(value.begin(), value.end(), 0);
  std::fill_n(value.begin(), std::min<size_t>(4, value.size()), 0xFF);
}

int itemColumnGap(const CardObject& object) {
  if (isNumberKind(object.kind()) || object.kind() == ObjectKind::Text) return 0;
  return object.columnGap();
}

int itemRowGap(const CardObject& object) {
  if (isNumberKind(object.kind()) || object.kind() == ObjectKind::Text) return 0;
  return object.rowGap();
}

CellRect itemCells(const CardObject& object, int index) {
  // A zero column count would divide by zero; a validated card has none.
  int columns = std::max<int>(1, object.columns());
  int width = object.width(), height = object.height();
  // Items fill row by row: with 3 columns, width 10 and gap 2, item 4 is in the second row, 1 *
  // (10 + 2) = 12 cells right of the object's column.
  return {object.column() + (index % columns) * (width + itemColumnGap(object)),
          object.row() + (index / columns) * (height + itemRowGap(object)), width, height};
}

CellRect objectCells(const CardObject& object) {
  int columns = std::max<int>(1, object.columns());
  int count = std::max<int>(1, object.count());
  int colGap = itemColumnGap(object), rowGap = itemRowGap(object);
  // Rounds up, so 7 items in 3 columns make 3 rows. Gaps lie only between items, hence one gap is
  // taken off again in each direction below.
  int rows = (count + columns - 1) / columns;
  int across = columns * (object.width() + colGap) - colGap;
  if (object.hasScrollBar()) across += 2;
  int down = rows * (object.height() + rowGap) - rowGap;
  return {object.column(), object.row(), across, down};
}

PixelRect objectPixels(const CardObject& object) {
  // The pixel form stores four words over bytes 6 to 13, where the cell form keeps its position,
  // size, gaps and counts. objectCells would read halves of those words, so this test has to come
  // first.
  if (object.usesPixelGeometry())
    return {object.xPixels(), object.yPixels(), object.widthPixels(), object.heightPixels()};
  CellRect c = objectCells(object);
  return {c.column * 8, c.row * 8, c.widthCells * 8, c.heightCells * 8};
}

// --- BackgroundItem ---------------------------------------------------------

std::string_view BackgroundItem::text() const {
  if (size() <= kTextHeaderSize) return {};
  return cString(bytes().subspan(kTextHeaderSize));
}

std::string_view BackgroundItem::label(int index) const {
  if (index < 0 || size() <= kLabelHeaderSize) return {};
  auto rest = bytes().subspan(kLabelHeaderSize);
  for (int i = 0; i < index; ++i) {
    std::string_view s = cString(rest);
    // The text ran to the end without a NUL, so no further label follows, and skipping past its
    // end would leave the item.
    if (s.size() >= rest.size()) return {};
    rest = rest.subspan(s.size() + 1);
  }
  return cString(rest);
}

bool BackgroundItem::isPictureReference() const {
  return kind() == BackgroundKind::Picture && !(itemFlags() & ItemFlag::kEmbedded);
}

std::span<uint8_t> BackgroundItem::pictureBytes() const {
  if (size() <= kPictureHeaderSize) return {};
  return bytes().subspan(kPictureHeaderSize);
}

// --- BlackBoxRecord ---------------------------------------------------------

int BlackBoxRecord::parameterCount() const {
  // Parameters fill the bytes from 13 up to and including 6 + entrySlot. An entrySlot of 12 leaves
  // 19 - 13 = 6 bytes, which is 2 parameters; the smallest slot, 6, leaves none.
  int bytesOfParameters = int(entrySlot()) + 7 - int(kFirstParameterOffset);
  return bytesOfParameters > 0 ? bytesOfParameters / int(kParameterSize) : 0;
}

uint8_t BlackBoxRecord::parameterType(int index) const {
  return *at(kFirstParameterOffset + size_t(index) * kParameterSize);
}

uint16_t BlackBoxRecord::parameterValue(int index) const {
  return loadLE<uint16_t>(at(kFirstParameterOffset + size_t(index) * kParameterSize + 1));
}

std::string_view BlackBoxRecord::text(int index) const {
  // The texts start right behind the 4-byte entry reference. They carry no index, so reaching one
  // means stepping over those before it.
  size_t at = kEntryBase + entrySlot() + 4;
  for (int i = 0;; ++i) {
    if (at >= size()) return {};
    std::string_view t = cString(bytes().subspan(at));
    if (i == index) return t;
    // Skips the NUL as well. A text that ran to the end without one puts the position past the
    // record, and the next round returns empty.
    at += t.size() + 1;
  }
}

// --- EventRecord ------------------------------------------------------------

void EventRecord::set(uint8_t kind, uint16_t value, std::span<const uint8_t, kCardNameSize> name) const {
  eventKind() = kind;
  eventValue() = value;
  auto r = reserved();
  std::fill(r.begin(), r.end(), 0);
  std::copy(name.begin(), name.end(), cardName().begin());
}

// --- Card -------------------------------------------------------------------

std::string_view Card::name() const { return cString(nameField()); }

void Card::setName(std::string_view name) const {
  auto field = nameField();
  std::fill(field.begin(), field.end(), 0);
  // A name of 16 or more characters fills the field and leaves no NUL, which name() allows for.
  if (!name.empty()) std::memcpy(field.data(), name.data(), std::min(name.size(), kCardNameSize));
}

CardObject Card::object(int index) const { return CardObject(at(objectOffset(index)), objectRecordSize()); }

// Accepts only the exact start of a record: with 48-byte records offset 80 gives index 1, and
// offset 90 gives -1.
int Card::objectIndexAt(size_t offset) const {
  if (offset < kFirstObjectOffset) return -1;
  size_t rel = offset - kFirstObjectOffset;
  if (rel % objectRecordSize() != 0) return -1;
  size_t index = rel / objectRecordSize();
  return index < objectCount() ? int(index) : -1;
}

int Card::findObjectIndex(std::string_view name) const {
  // Compact records all report an empty name, so a search for an empty name would otherwise match
  // the first object.
  if (isCompact()) return -1;
  // When several objects share a name, the first in record order is found.
  for (int i = 0; i < objectCount(); ++i)
    if (object(i).name() == name) return i;
  return -1;
}

std::optional<CardObject> Card::findObject(std::string_view name) const {
  int i = findObjectIndex(name);
  if (i < 0) return std::nullopt;
  return object(i);
}

std::span<uint8_t> Card::valueArea() const {
  return bytes().subspan(valueOffset(), size_t(totalSize()) - valueOffset());
}

std::span<uint8_t> Card::valueOf(const CardObject& object) const {
  // In a Button, bytes 16 and 17 hold the cancel button and the button code instead of a value
  // offset. Offset 0 with size 0 gives an empty span.
  return valueArea().subspan(object.kind() == ObjectKind::Button ? 0 : object.valueOffset(), valueSizeOf(object));
}

ListHeader Card::listHeaderOf(const CardObject& object) const {
  if (!object.isList() || !isListableKind(object.kind())) return ListHeader();
  return ListHeader(valueOf(object).first(kListHeaderSize));
}

std::span<uint8_t> Card::listItemsOf(const CardObject& object) const {
  if (!object.isList() || !isListableKind(object.kind())) return {};
  return valueOf(object).subspan(kListHeaderSize);
}

BackgroundItem Card::backgroundItemAt(size_t offset) const {
  // Items are bounded by the value area; the last one's length is not relied on.
  size_t limit = valueOffset();
  size_t length = limit - offset;
  if (length >= BackgroundItem::kHeaderSize) {
    // Reads the stored length through a view of the header alone. It is used only if it covers
    // that header and ends before the value area; otherwise the item runs up to the value area.
    size_t stored = BackgroundItem(at(offset), BackgroundItem::kHeaderSize).length();
    if (stored >= BackgroundItem::kHeaderSize && stored < length) length = stored;
  }
  return BackgroundItem(at(offset), length);
}

std::optional<BackgroundItem> Card::labelItemOf(const CardObject& object) const {
  if (!object.hasLabelItem()) return std::nullopt;
  return backgroundItemAt(size_t(backgroundOffset()) + object.labelOffset());
}

std::string_view Card::buttonLabel(const CardObject& object, int index) const {
  if (object.kind() == ObjectKind::Button && object.hasDisplay(DisplayFlag::kBuiltinLabels)) {
    if (index == 0) return kBuiltinContinueLabel;
    if (index == 1) return kBuiltinCancelLabel;
    return {};
  }
  auto item = labelItemOf(object);
  // A picture button's label item is a picture and has no text to return.
  if (!item || item->kind() != BackgroundKind::Text) return {};
  return item->label(index);
}

BlackBoxRecord Card::BlackBoxes::Iterator::operator*() const {
  return BlackBoxRecord(card.data() + offset, loadLE<uint16_t>(card.data() + offset + 2));
}

Card::BlackBoxes::Iterator& Card::BlackBoxes::Iterator::operator++() {
  // Steps by the record's own length, so the walk needs lengths that are not zero.
  offset += loadLE<uint16_t>(card.data() + offset + 2);
  return *this;
}

bool Card::BlackBoxes::Iterator::atEnd() const {
  // The list ends at its end mark or where fewer than two bytes remain before the background
  // items. The bounds test comes first because the mark itself takes two bytes.
  return offset + 2 > card.backgroundOffset() || loadLE<uint16_t>(card.data() + offset) == kBlackBoxListEnd;
}

Card cardView(std::span<uint8_t> bytes) {
  // Too short to hold totalSize, so the buffer is returned uncut.
  if (bytes.size() < kCardHeaderSize) return Card(bytes);
  size_t total = Card(bytes.first(kCardHeaderSize)).totalSize();
  return Card(bytes.first(std::min(total, bytes.size())));
}

// --- indirect cards ---------------------------------------------------------

void setIndirectTarget(const Card& indirect, platform::ArenaRef target) {
  if (!indirect.isIndirect() || indirect.valueArea().size() < kIndirectSlotSize) return;
  indirect.indirectSlot() = target;
}

Card followIndirect(platform::Arena& arena, const Card& card) {
  if (!card.isIndirect() || card.valueArea().size() < kIndirectSlotSize) return card;
  return wholeCardAt(arena, card.indirectSlot()).value_or(card);
}

std::optional<Card> wholeCardAt(platform::Arena& arena, platform::ArenaRef ref) {
  // The first 32 bytes must be known to lie in the arena before totalSize can be read from them;
  // the whole card is then tested with that size.
  if (ref == platform::kNoRef || !arena.contains(ref, kFirstObjectOffset)) return std::nullopt;
  const size_t total = Card(arena.ptr(ref), kFirstObjectOffset).totalSize();
  if (total < kFirstObjectOffset || !arena.contains(ref, total)) return std::nullopt;
  return Card(arena.ptr(ref), total);
}

platform::ArenaRef copyCardToArena(platform::Arena& arena, std::span<const uint8_t> card) {
  platform::ArenaRef ref = arena.allocate(platform::paragraphsFor(card.size()));
  if (ref == platform::kNoRef) return ref;
  std::memcpy(arena.ptr(ref), card.data(), card.size());
  return ref;
}

Card cardInArena(platform::Arena& arena, platform::ArenaRef ref) {
  // No bounds are checked, so the reference must come from a successful copyCardToArena.
  size_t total = Card(arena.ptr(ref), kCardHeaderSize).totalSize();
  return Card(arena.ptr(ref), total);
}

// --- BlackBoxRegistry -------------------------------------------------------

void BlackBoxRegistry::add(uint32_t number, std::string name, BlackBoxRoutine routine) {
  // Adding a number a second time replaces its name and routine.
  routines_[number] = Entry{std::move(name), std::move(routine)};
}

const BlackBoxRoutine* BlackBoxRegistry::find(uint32_t number) const {
  auto it = routines_.find(number);
  return it == routines_.end() ? nullptr : &it->second.routine;
}

std::string_view BlackBoxRegistry::nameOf(uint32_t number) const {
  auto it = routines_.find(number);
  return it == routines_.end() ? std::string_view() : std::string_view(it->second.name);
}

bool BlackBoxRegistry::run(const Card& card, const BlackBoxRecord& record) const {
  // The entry reference is the registry key. An unknown number or an empty routine gives false,
  // just as a routine that itself returns false does, so the caller cannot tell these apart.
  const BlackBoxRoutine* routine = find(record.entryReference());
  return routine && *routine && (*routine)(card, record);
}

}  // namespace tv::cards
