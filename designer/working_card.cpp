#include "designer/working_card.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "cards/card_builder.h"
#include "platform/bytes.h"

namespace tv::designer {

using namespace tv::cards;

namespace {

// Check boxes count as labelled whatever hasLabelItem says, because their option texts are a
// background item reached through labelOffset too.
bool hasLabel(const CardObject& o) { return o.kind() == ObjectKind::CheckBoxes || o.hasLabelItem(); }

// Words of a BlackBox record that name object records: the owner, and the
// parameter entries of types 0 and 1.
template <typename F>
void forEachObjectWord(const Card& card, F&& f) {
  for (BlackBoxRecord r : card.blackBoxes()) {
    f(r.ownerOffset(), true);
    for (int i = 0; i < r.parameterCount(); ++i)
      if (r.parameterType(i) <= 1)
        f(LeRef<uint16_t>(r.data() + BlackBoxRecord::kFirstParameterOffset +
                          size_t(i) * BlackBoxRecord::kParameterSize + 1),
          false);
  }
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to uint8_t matters: tolower is undefined for the negative values a plain char can
  // hold above 127.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// Two empty names compare equal, so an empty `name` is reported as taken when another object that
// is not a button has none.
bool nameTaken(const Card& card, std::string_view name, int except) {
  for (int i = 0; i < card.objectCount(); ++i) {
    const CardObject o = card.object(i);
    if (i == except || o.kind() == ObjectKind::Button) continue;
    if (sameName(o.name(), name)) return true;
  }
  return false;
}

// The stored length covers the header, the text and its NUL. The NUL is never written explicitly:
// the vector is one byte longer than header and text and starts zeroed.
std::vector<uint8_t> buttonLabelItem(std::string_view text, bool linkButton) {
  std::vector<uint8_t> item(BackgroundItem::kLabelHeaderSize + text.size() + 1, 0);
  item[0] = uint8_t(BackgroundKind::Text);
  item[1] = uint8_t(ItemFlag::kLabel | (linkButton ? ItemFlag::kLinkLabel : 0));
  storeLE<uint16_t>(item.data() + 2, uint16_t(item.size()));
  std::memcpy(item.data() + BackgroundItem::kLabelHeaderSize, text.data(), text.size());
  return item;
}

// Position and size are stored in one byte each, so values outside 0 to 255 would be cut to their
// low byte.
std::vector<uint8_t> textItem(uint8_t itemFlags, int column, int row, int widthCells, int heightLines,
                              std::string_view text) {
  std::vector<uint8_t> item(BackgroundItem::kTextHeaderSize + text.size() + 1, 0);
  item[0] = uint8_t(BackgroundKind::Text);
  item[1] = itemFlags;
  storeLE<uint16_t>(item.data() + 2, uint16_t(item.size()));
  item[4] = uint8_t(column);
  item[5] = uint8_t(row);
  item[6] = uint8_t(widthCells);
  item[7] = uint8_t(heightLines);
  std::memcpy(item.data() + BackgroundItem::kTextHeaderSize, text.data(), text.size());
  return item;
}

// For "Yes", "No", "Maybe" in 2 columns with 3 spaces and 1 empty line, optionCells is 6, rows 2
// and heightLines 3. The text is TAB 4 "Yes", TAB 11 "No", two CRs, TAB 4 "Maybe"; the 11 is 6 + 5
// + 3 less the 3 letters of "Yes", so "No" starts 14 cells after "Yes" does.
CheckBoxLayout layCheckBoxes(const std::vector<std::string>& options, int columns, int spaces, int lines) {
  CheckBoxLayout l;
  size_t longest = 0;
  for (const std::string& o : options) longest = std::max(longest, o.size());
  l.optionCells = int(longest) + 1;
  // Keeps the division and the remainder below from being by zero.
  columns = std::max(1, columns);
  const int count = int(options.size());
  l.rows = (count + columns - 1) / columns;
  l.widthCells = columns * (l.optionCells + 4) + (columns - 1) * spaces;
  l.heightLines = (l.rows - 1) * (lines + 1) + 1;
  for (int i = 0; i < count; ++i) {
    const bool rowStart = i % columns == 0;
    // One CR ends the row and the other `lines` of them make the empty lines.
    if (rowStart && i > 0) l.text.append(size_t(lines + 1), '\r');
    l.text.push_back('\t');
    // Every option text starts 4 cells into its box's item, as the first
    // of a row does: the boxes are L + 5 cells apart plus the spaces.
    const int advance = rowStart ? 4 : l.optionCells + 5 + spaces - int(options[size_t(i - 1)].size());
    l.text.push_back(char(uint8_t(advance)));
    l.text.append(options[size_t(i)]);
  }
  return l;
}

// The reverse of layCheckBoxes: an option runs from behind a TAB and its count to the next TAB or
// CR, and the CRs between rows are stepped over.
std::vector<std::string> checkBoxOptions(const BackgroundItem& item) {
  std::vector<std::string> options;
  const std::string_view text = item.text();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\t') {
      // The count byte must be skipped together with its TAB, as a count of 9 or 13 would
      // otherwise read as another TAB or a CR.
      i += 2;
      size_t end = i;
      while (end < text.size() && text[end] != '\t' && text[end] != '\r') ++end;
      // A TAB at the very end of the text puts `i` past the end; the clamp then gives an empty
      // option instead of an exception from substr.
      options.emplace_back(text.substr(std::min(i, text.size()), end > i ? end - i : 0));
      i = end;
    } else {
      ++i;
    }
  }
  return options;
}

bool WorkingCard::restore(std::span<const uint8_t> bytes) {
  if (bytes.size() > block_.size()) return false;
  std::copy(bytes.begin(), bytes.end(), block_.begin());
  return true;
}

// With no objects, the BlackBox list starts where the first object record would. Its end mark
// takes 2 bytes, so the background and value sections are both empty and begin, like the card's
// end, right behind it.
void WorkingCard::startNew() {
  std::fill(block_.begin(), block_.begin() + kFirstObjectOffset + 2, uint8_t(0));
  const Card c = card();
  storeLE<uint16_t>(block_.data() + kFirstObjectOffset, kBlackBoxListEnd);
  c.blackBoxOffset() = uint16_t(kFirstObjectOffset);
  c.backgroundOffset() = c.valueOffset() = c.totalSize() = uint16_t(kFirstObjectOffset + 2);
}

bool WorkingCard::startFrom(const Card& design, ArrowPositions& arrows) {
  // Both tests come before the first write, so a refused design leaves the block as it was.
  if (design.totalSize() > block_.size() || design.valueOffset() > design.totalSize()) return false;
  std::memcpy(block_.data(), design.data(), design.valueOffset());
  std::fill(block_.begin() + design.valueOffset(), block_.begin() + design.totalSize(), uint8_t(0));
  const Card c = card();
  // Close the gap behind the BlackBox list and the one behind the last item.
  size_t listEnd = c.blackBoxOffset();
  // Ends behind the last record, or stays at the list's start when the list is empty.
  for (auto it = c.blackBoxes().begin(); !it.atEnd(); ++it) listEnd = it.offset + (*it).length();
  listEnd += 2;  // the end mark
  if (listEnd < c.backgroundOffset()) {
    const size_t gap = c.backgroundOffset() - listEnd;
    removeBytes(listEnd, gap);
    // Label offsets need no change here, being counted from the background offset that moves with
    // the items.
    c.backgroundOffset() = uint16_t(c.backgroundOffset() - gap);
    c.valueOffset() = uint16_t(c.valueOffset() - gap);
  }
  size_t itemsEnd = c.backgroundOffset();
  for (BackgroundItem item : c.backgroundItems()) itemsEnd += item.length();
  if (itemsEnd < c.valueOffset()) {
    const size_t gap = c.valueOffset() - itemsEnd;
    removeBytes(itemsEnd, gap);
    c.valueOffset() = uint16_t(c.valueOffset() - gap);
  }
  arrows = {};
  // The arrow buttons are the last two object records. Their places must be read before the
  // records are removed, and the BlackBox words of the remaining objects stay right because those
  // records lie in front of the gap.
  if (c.hasFlag(CardFlag::kArrowButtons) && c.objectCount() >= 2) {
    arrows.present = true;
    for (int i = 0; i < 2; ++i) {
      const CardObject o = c.object(c.objectCount() - 2 + i);
      arrows.cells[size_t(i)] = {o.column(), o.row()};
    }
    const size_t at = c.objectOffset(c.objectCount() - 2);
    removeBytes(at, 2 * kObjectRecordSize);
    c.objectCount() = uint8_t(c.objectCount() - 2);
    c.itemCount() = uint8_t(c.itemCount() - 2);
    c.blackBoxOffset() = uint16_t(c.blackBoxOffset() - 2 * kObjectRecordSize);
    c.backgroundOffset() = uint16_t(c.backgroundOffset() - 2 * kObjectRecordSize);
    c.valueOffset() = uint16_t(c.valueOffset() - 2 * kObjectRecordSize);
  }
  for (int i = 0; i < c.objectCount(); ++i) c.object(i).setOriginalOffset(uint16_t(c.objectOffset(i)));
  return true;
}

// The adding methods do not ask this themselves. A caller must count everything that will be
// added: record, label and value for an object.
bool WorkingCard::hasRoomFor(size_t bytes) const { return card().totalSize() + bytes < kCardSizeLimit; }
uint16_t WorkingCard::valueAreaBytes() const { return uint16_t(card().totalSize() - card().valueOffset()); }
uint16_t WorkingCard::backgroundBytes() const { return uint16_t(card().valueOffset() - card().backgroundOffset()); }

// Precondition: the grown card fits the block. Section offsets are left to the caller, and the
// opened bytes are zeroed, which is what makes a new value start at zero.
void WorkingCard::insertBytes(size_t at, size_t count) {
  const Card c = card();
  const size_t total = c.totalSize();
  std::memmove(block_.data() + at + count, block_.data() + at, total - at);
  std::fill(block_.begin() + at, block_.begin() + at + count, uint8_t(0));
  c.totalSize() = uint16_t(total + count);
}

void WorkingCard::removeBytes(size_t at, size_t count) {
  const Card c = card();
  const size_t total = c.totalSize();
  std::memmove(block_.data() + at, block_.data() + at + count, total - at - count);
  c.totalSize() = uint16_t(total - count);
}

// Expects the record to be in place already, as its kind decides the value's size. With 120
// background and 40 value bytes, a 15-byte label gets labelOffset 120 and the value gets
// valueOffset 40, unaffected by the label's insertion.
void WorkingCard::appendLabelAndValue(int index, std::span<const uint8_t> label) {
  const Card c = card();
  CardObject o = c.object(index);
  if (!label.empty()) {
    // Read before the insertion: afterwards the end of the background would lie behind the new
    // label.
    o.labelOffset() = backgroundBytes();
    const size_t at = c.valueOffset();
    insertBytes(at, label.size());
    std::memcpy(block_.data() + at, label.data(), label.size());
    c.valueOffset() = uint16_t(c.valueOffset() + label.size());
    c.itemCount() = uint8_t(c.itemCount() + 1);
  }
  if (o.kind() == ObjectKind::Button) return;
  o.valueOffset() = valueAreaBytes();
  const size_t size = valueSizeOf(o);
  const size_t at = c.totalSize();
  insertBytes(at, size);
  if (o.kind() == ObjectKind::LinkButton) markNewLink(std::span<uint8_t>(block_.data() + at, size));
}

// The record goes in right behind the last one, at the start of the BlackBox list. Existing
// records do not move, so BlackBox words stay valid. itemCount counts background items as well as
// objects and therefore grows once more when there is a label.
void WorkingCard::addObject(const ObjectBytes& record, std::span<const uint8_t> label) {
  const Card c = card();
  const size_t at = c.blackBoxOffset();
  insertBytes(at, kObjectRecordSize);
  std::memcpy(block_.data() + at, record.data(), record.size());
  c.blackBoxOffset() = uint16_t(c.blackBoxOffset() + kObjectRecordSize);
  c.backgroundOffset() = uint16_t(c.backgroundOffset() + kObjectRecordSize);
  c.valueOffset() = uint16_t(c.valueOffset() + kObjectRecordSize);
  c.objectCount() = uint8_t(c.objectCount() + 1);
  c.itemCount() = uint8_t(c.itemCount() + 1);
  appendLabelAndValue(c.objectCount() - 1, label);
}

void WorkingCard::removeValueOf(int index) {
  const Card c = card();
  const CardObject gone = c.object(index);
  if (gone.kind() == ObjectKind::Button) return;
  const size_t size = valueSizeOf(gone);
  const uint16_t from = gone.valueOffset();
  // A value that would reach past the card's end is left alone, and no other offset is touched.
  if (size_t(c.valueOffset()) + from + size > c.totalSize()) return;
  removeBytes(c.valueOffset() + from, size);
  // With values of 10, 4 and 6 bytes at 0, 10 and 14, removing the second moves the third from 14
  // to 10.
  for (int i = 0; i < c.objectCount(); ++i) {
    CardObject o = c.object(i);
    if (i != index && o.kind() != ObjectKind::Button && o.valueOffset() > from)
      o.valueOffset() = uint16_t(o.valueOffset() - size);
  }
}

void WorkingCard::removeLabelOf(int index) {
  const Card c = card();
  const CardObject o = c.object(index);
  if (o.kind() == ObjectKind::CheckBoxes) {
    // From the last down, so the offsets still to go stay where they are.
    std::vector<size_t> items = optionItemsOf(index);
    std::sort(items.rbegin(), items.rend());
    for (size_t at : items) removeBackground(at);
    return;
  }
  if (!hasLabel(o)) return;
  removeBackground(c.backgroundOffset() + o.labelOffset());
}

std::vector<size_t> WorkingCard::optionItemsOf(int index) const {
  const Card c = card();
  const CardObject o = c.object(index);
  std::vector<size_t> found;
  if (o.kind() != ObjectKind::CheckBoxes) return found;
  std::vector<size_t> offsets;
  const auto items = c.backgroundItems();
  for (auto it = items.begin(); it != items.end(); ++it) offsets.push_back(it.offset);
  auto optionTextAt = [&](size_t at, int column, int row) {
    const BackgroundItem item = c.backgroundItemAt(at);
    return item.kind() == BackgroundKind::Text && (item.itemFlags() & ItemFlag::kOptionText) &&
           item.column() == column && item.row() == row;
  };
  const size_t named = size_t(c.backgroundOffset()) + o.labelOffset();
  if (std::find(offsets.begin(), offsets.end(), named) != offsets.end() && optionTextAt(named, o.column(), o.row()))
    return {named};
  for (int b = 0; b < std::max<int>(1, o.count()); ++b) {
    const CellRect cells = itemCells(o, b);
    for (size_t at : offsets)
      if (optionTextAt(at, cells.column, cells.row) && std::find(found.begin(), found.end(), at) == found.end()) {
        found.push_back(at);
        break;
      }
  }
  return found;
}

std::vector<std::string> WorkingCard::optionsOf(int index) const {
  std::vector<std::string> options;
  for (size_t at : optionItemsOf(index))
    for (std::string& o : checkBoxOptions(card().backgroundItemAt(at))) options.push_back(std::move(o));
  return options;
}

// The old value and label must go first, since they are found through the old record. The record
// itself keeps its place, so BlackBox references to it survive the change.
void WorkingCard::replaceObject(int index, const ObjectBytes& record, std::span<const uint8_t> label) {
  removeValueOf(index);
  removeLabelOf(index);
  const Card c = card();
  std::memcpy(block_.data() + c.objectOffset(index), record.data(), record.size());
  appendLabelAndValue(index, label);
}

void WorkingCard::eraseObject(int index) {
  removeValueOf(index);
  removeLabelOf(index);
  const Card c = card();
  const size_t at = c.objectOffset(index);
  // Done before the record's bytes go, while blackBoxOffset still leads to the list. Words behind
  // `at` move down by one record; a word equal to `at` names the erased object and is not changed,
  // and blackBoxUses tells whether there is one.
  forEachObjectWord(c, [&](LeRef<uint16_t> word, bool) {
    if (word > at) word = uint16_t(word - kObjectRecordSize);
  });
  removeBytes(at, kObjectRecordSize);
  c.objectCount() = uint8_t(c.objectCount() - 1);
  c.itemCount() = uint8_t(c.itemCount() - 1);
  c.blackBoxOffset() = uint16_t(c.blackBoxOffset() - kObjectRecordSize);
  c.backgroundOffset() = uint16_t(c.backgroundOffset() - kObjectRecordSize);
  c.valueOffset() = uint16_t(c.valueOffset() - kObjectRecordSize);
}

void WorkingCard::addBackground(std::span<const uint8_t> item) {
  const Card c = card();
  const size_t at = c.valueOffset();
  insertBytes(at, item.size());
  std::memcpy(block_.data() + at, item.data(), item.size());
  c.valueOffset() = uint16_t(c.valueOffset() + item.size());
  c.itemCount() = uint8_t(c.itemCount() + 1);
}

// An offset outside the background section, a zero length or an item reaching into the value area
// makes this a no-op.
void WorkingCard::removeBackground(size_t itemOffset) {
  const Card c = card();
  if (itemOffset < c.backgroundOffset() || itemOffset + BackgroundItem::kHeaderSize > c.valueOffset()) return;
  const size_t length = loadLE<uint16_t>(block_.data() + itemOffset + 2);
  if (length == 0 || itemOffset + length > c.valueOffset()) return;
  const uint16_t relative = uint16_t(itemOffset - c.backgroundOffset());
  removeBytes(itemOffset, length);
  c.valueOffset() = uint16_t(c.valueOffset() - length);
  c.itemCount() = uint8_t(c.itemCount() - 1);
  // Removing 20 bytes at relative offset 40 turns a label offset of 60 into 40. The owner of the
  // removed item keeps its old labelOffset, which replaceObject then overwrites.
  for (CardObject o : c.objects())
    if (hasLabel(o) && o.labelOffset() > relative) o.labelOffset() = uint16_t(o.labelOffset() - length);
}

// Items differ in length, so the offset is found by walking the ones before it. An `index` equal
// to the number of items gives the end of the last one.
size_t WorkingCard::backgroundOffsetOf(int index) const {
  const Card c = card();
  size_t offset = c.backgroundOffset();
  for (int i = 0; i < index; ++i) offset += c.backgroundItemAt(offset).length();
  return offset;
}

size_t WorkingCard::bytesOwnedBy(int index) const {
  const Card c = card();
  const CardObject o = c.object(index);
  size_t bytes = o.kind() == ObjectKind::Button ? 0 : valueSizeOf(o);
  if (o.kind() == ObjectKind::CheckBoxes) {
    for (size_t at : optionItemsOf(index)) bytes += c.backgroundItemAt(at).length();
  } else if (hasLabel(o)) bytes += c.backgroundItemAt(c.backgroundOffset() + o.labelOffset()).length();
  return bytes;
}

bool WorkingCard::blackBoxUses(int index, bool asOwnerToo) const {
  const Card c = card();
  const size_t at = c.objectOffset(index);
  bool used = false;
  forEachObjectWord(c, [&](LeRef<uint16_t> word, bool owner) {
    if (word == at && (asOwnerToo || !owner)) used = true;
  });
  return used;
}

void WorkingCard::keepClearOfFrame() {
  const Card c = card();
  // Button labels are drawn on their buttons and have no place of their own.
  auto placed = [](const BackgroundItem& item) {
    return item.kind() == BackgroundKind::Picture || !(item.itemFlags() & ItemFlag::kLabel);
  };
  bool onColumn = false, onRow = false;
  for (CardObject o : c.objects()) {
    // An object's box is drawn 5 pixels left of it and 2 above.
    const PixelRect p = objectPixels(o);
    const bool box = o.hasDisplay(DisplayFlag::kBox);
    // The first cell covers pixels 0 to 7. An object at x 8 is clear of it, but with a box its
    // left edge lies at 3 and the design has to move.
    onColumn |= p.xPixels - (box ? 5 : 0) < 8;
    onRow |= p.yPixels - (box ? 2 : 0) < 8;
  }
  for (BackgroundItem item : c.backgroundItems()) {
    if (!placed(item)) continue;
    const bool text = item.kind() == BackgroundKind::Text;
    onColumn |= text ? item.column() == 0 : item.xPixels() < 8;
    onRow |= text ? item.row() == 0 : item.yPixels() < 8;
  }
  const int dx = onColumn ? 1 : 0, dy = onRow ? 1 : 0;
  if (!dx && !dy) return;
  // Everything placed moves by the same amount, so the parts keep their distances: one cell where
  // the position is in cells, 8 pixels where it is in pixels.
  for (CardObject o : c.objects()) {
    if (o.usesPixelGeometry()) {
      o.xPixels() = uint16_t(o.xPixels() + 8 * dx);
      o.yPixels() = uint16_t(o.yPixels() + 8 * dy);
    } else {
      o.column() = uint8_t(o.column() + dx);
      o.row() = uint8_t(o.row() + dy);
    }
  }
  for (BackgroundItem item : c.backgroundItems()) {
    if (!placed(item)) continue;
    if (item.kind() == BackgroundKind::Text) {
      item.column() = uint8_t(item.column() + dx);
      item.row() = uint8_t(item.row() + dy);
    } else {
      item.xPixels() = uint16_t(item.xPixels() + 8 * dx);
      item.yPixels() = uint16_t(item.yPixels() + 8 * dy);
    }
  }
}

// The order matters: the shift away from the frame can enlarge the design, so the extent is
// measured after it. The box test uses the `flags` passed in, as the header's own are not written
// yet.
void WorkingCard::finish(uint8_t flags, uint8_t modeFlags) {
  const Card c = card();
  c.itemCount() = uint8_t(c.objectCount() + c.backgroundItemCount());
  if (flags & CardFlag::kPutInBox) keepClearOfFrame();
  c.flags() = flags;
  c.modeFlags() = modeFlags;
  c.column() = 0;
  c.row() = 0;
  const CellRect extent = designExtentCells(c);
  c.width() = uint8_t(std::min(extent.widthCells, 255));
  c.height() = uint8_t(std::min(extent.heightCells, 255));
}

}  // namespace tv::designer
