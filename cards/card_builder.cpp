/*
 * Collects a card's header, objects, background items and BlackBox records as separate pieces, and
 * turns them into one block of bytes in build(). Until then, links between pieces are kept as
 * index numbers: a label is an item number, and a BlackBox owner or object parameter is an object
 * number. Removing a piece therefore renumbers the links, and build() changes them to byte offsets
 * once sizes are known. fromCard goes the other way, from offsets back to numbers.
 * designExtentCells measures a finished card and gives build() the size for fitSize.
 */
#include "cards/card_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace tv::cards {

namespace {

// The NUL is written even for an empty text, so each entry keeps its place in a run of texts.
void appendText(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// The body of a label item: each label ended by NUL.
template <typename Labels>
std::vector<uint8_t> labelBody(const Labels& labels) {
  std::vector<uint8_t> body;
  for (std::string_view l : labels) appendText(body, l);
  return body;
}

}  // namespace

// --- ObjectSpec -------------------------------------------------------------

ObjectSpec& ObjectSpec::at(int column, int row) {
  record().column() = uint8_t(column);
  record().row() = uint8_t(row);
  return *this;
}

ObjectSpec& ObjectSpec::size(int widthCells, int heightCells) {
  record().width() = uint8_t(widthCells);
  record().height() = uint8_t(heightCells);
  return *this;
}

ObjectSpec& ObjectSpec::pixels(PixelRect rect) {
  // Going through style() also sets kHasStyle, so the pixel flag does not stand without the flag
  // that announces the style byte.
  style(StyleFlag::kPixelGeometry);
  record().xPixels() = uint16_t(rect.xPixels);
  record().yPixels() = uint16_t(rect.yPixels);
  record().widthPixels() = uint16_t(rect.widthPixels);
  record().heightPixels() = uint16_t(rect.heightPixels);
  return *this;
}

ObjectSpec& ObjectSpec::display(uint8_t displayFlags) {
  record().displayFlags() = uint8_t(record().displayFlags() | displayFlags);
  return *this;
}

ObjectSpec& ObjectSpec::style(uint8_t styleFlags) {
  display(DisplayFlag::kHasStyle);
  record().styleFlags() = uint8_t(record().styleFlags() | styleFlags);
  return *this;
}

ObjectSpec& ObjectSpec::grid(int columns, int count, int columnGap, int rowGap) {
  record().columns() = uint8_t(columns);
  record().count() = uint8_t(count);
  record().columnGap() = uint8_t(columnGap);
  record().rowGap() = uint8_t(rowGap);
  return *this;
}

ObjectSpec& ObjectSpec::list(uint16_t capacity) {
  display(DisplayFlag::kList);
  record().setListCapacity(capacity);
  return *this;
}

ObjectSpec& ObjectSpec::numberFormat(uint8_t format) {
  record().numberFormat() = format;
  return *this;
}

ObjectSpec& ObjectSpec::decimalPlaces(int places) {
  record().decimalPlaces() = uint8_t(places);
  return *this;
}

ObjectSpec& ObjectSpec::textOptions(uint8_t options) {
  record().textOptions() = options;
  return *this;
}

ObjectSpec& ObjectSpec::label(ItemRef item) {
  label_ = item.index;
  return *this;
}

ObjectSpec& ObjectSpec::cancelButton(int oneBased) {
  record().cancelButton() = uint8_t(oneBased);
  return *this;
}

ObjectSpec& ObjectSpec::buttonCode(int code) {
  record().buttonCode() = uint8_t(code);
  return *this;
}

ObjectSpec& ObjectSpec::lastBox(int box) {
  record().lastBox() = uint8_t(box);
  return *this;
}

ObjectSpec& ObjectSpec::valueAt(uint16_t offset) {
  // Also moves what follows: build() lays the next object without an offset of its own directly
  // behind this one.
  valueOffset_ = offset;
  return *this;
}

ObjectSpec& ObjectSpec::initialValue(std::span<const uint8_t> bytes) {
  initial_.assign(bytes.begin(), bytes.end());
  return *this;
}

ObjectSpec& ObjectSpec::initialText(std::string_view text) {
  initial_.assign(text.begin(), text.end());
  // The NUL counts towards the value size, so when build() cuts a text that fills the whole value,
  // the NUL is what gets lost.
  initial_.push_back(0);
  return *this;
}

// --- CardBuilder ------------------------------------------------------------

CardBuilder::CardBuilder(std::string_view name) : name_(name) {}

CardBuilder& CardBuilder::name(std::string_view name) {
  name_ = name;
  return *this;
}

CardBuilder& CardBuilder::at(int column, int row) {
  // The position and size bytes are set by number in the raw header, which build() copies whole
  // before it fills in counts and offsets.
  header_[12] = uint8_t(column);
  header_[13] = uint8_t(row);
  return *this;
}

CardBuilder& CardBuilder::size(int widthCells, int heightCells) {
  header_[14] = uint8_t(widthCells);
  header_[15] = uint8_t(heightCells);
  return *this;
}

CardBuilder& CardBuilder::flags(uint8_t flags) {
  header_[0] |= flags;
  return *this;
}

CardBuilder& CardBuilder::clearFlags(uint8_t flags) {
  header_[0] &= uint8_t(~flags);
  return *this;
}

CardBuilder& CardBuilder::modeFlags(uint8_t modeFlags) {
  header_[1] |= modeFlags;
  return *this;
}

CardBuilder& CardBuilder::compact() { return flags(CardFlag::kCompact); }

CardBuilder& CardBuilder::indirect() {
  // The member and the mode flag belong together: build() goes by the member when it refuses
  // objects and reserves the reference slot, while a reader of the finished card sees the flag.
  indirect_ = true;
  return modeFlags(ModeFlag::kIndirect);
}

CardBuilder& CardBuilder::valuePadding(uint16_t bytes) {
  padding_ = bytes;
  return *this;
}

CardBuilder& CardBuilder::fitSize(int extraColumns, int extraRows) {
  fitMargins_ = std::make_pair(extraColumns, extraRows);
  return *this;
}

ObjectSpec& CardBuilder::object(ObjectKind kind, std::string_view name) {
  // Objects sit in a deque, so the returned reference stays good while more objects are added at
  // the end. Removing an object ends that, as an erase may move the others.
  ObjectSpec& entry = objects_.emplace_back();
  entry.index_ = int(objects_.size()) - 1;
  entry.record().setKind(kind);
  entry.record().setName(name);
  // A single item is the starting grid; callers with more items, such as checkBoxes, overwrite it.
  entry.grid(1, 1);
  return entry;
}

ObjectSpec& CardBuilder::text(std::string_view name, int widthCells) {
  return object(ObjectKind::Text, name).size(widthCells, 1);
}

ObjectSpec& CardBuilder::checkBoxes(std::string_view name, int count, bool many) {
  // One column, so the boxes stand below each other until the caller sets another grid.
  ObjectSpec& entry = object(ObjectKind::CheckBoxes, name).grid(1, count);
  if (many) entry.display(DisplayFlag::kManyBoxes);
  return entry;
}

// All BlackBox links are checked before anything is changed, so a refusal leaves the builder as it
// was. Indices the caller holds for later objects are out of date after a success.
bool CardBuilder::removeObject(int index) {
  if (index < 0 || index >= objectCount()) return false;
  for (const RawBlackBox& r : rawBlackBoxes_) {
    if (r.ownerIndex == index) return false;
    for (const auto& w : r.objectWords)
      if (w.second == index) return false;
  }
  objects_.erase(objects_.begin() + index);
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i].index_ = int(i);
  for (RawBlackBox& r : rawBlackBoxes_) {
    // After removing object 2, an owner numbered 3 becomes 2 and an owner numbered 1 stays.
    // Equality cannot occur here, since the check above has refused it.
    if (r.ownerIndex > index) --r.ownerIndex;
    for (auto& w : r.objectWords)
      if (w.second > index) --w.second;
  }
  return true;
}

// Works as removeObject does, with labels as the links: first the check over the objects, then the
// erase, then the renumbering. An ItemRef the caller still holds for a later item is not adjusted
// and would name the wrong one.
bool CardBuilder::removeItem(int index) {
  if (index < 0 || index >= itemCount()) return false;
  for (const ObjectSpec& o : objects_)
    if (o.label_ && *o.label_ == index) return false;
  items_.erase(items_.begin() + index);
  for (ObjectSpec& o : objects_)
    if (o.label_ && *o.label_ > index) --*o.label_;
  return true;
}

ItemRef CardBuilder::backgroundText(int column, int row, int widthCells, int heightLines, std::string_view text,
                                    uint8_t itemFlags) {
  // The body begins behind the item header, so its first four bytes are the position and size, and
  // the text follows them.
  PendingItem item{uint8_t(BackgroundKind::Text),
                   itemFlags,
                   {uint8_t(column), uint8_t(row), uint8_t(widthCells), uint8_t(heightLines)}};
  appendText(item.body, text);
  items_.push_back(std::move(item));
  return {int(items_.size()) - 1};
}

ItemRef CardBuilder::backgroundLine(int column, int row, std::string_view text) {
  // The width is taken before the CR is added: "Name" gives width 4, though five characters and a
  // NUL are stored.
  return backgroundText(column, row, int(text.size()), 1, std::string(text) + "\r");
}

ItemRef CardBuilder::labels(std::initializer_list<std::string_view> labels, uint8_t itemFlags) {
  return rawItem(uint8_t(BackgroundKind::Text), itemFlags, labelBody(labels));
}

ItemRef CardBuilder::labels(const std::vector<std::string>& labels, uint8_t itemFlags) {
  return rawItem(uint8_t(BackgroundKind::Text), itemFlags, labelBody(labels));
}

ItemRef CardBuilder::picture(int xPixels, int yPixels, std::span<const uint8_t> pictureBytes, uint8_t itemFlags) {
  // Pixel positions take two bytes each, low byte first: x = 300 is stored as 0x2C, 0x01.
  PendingItem item{uint8_t(BackgroundKind::Picture),
                   itemFlags,
                   {uint8_t(xPixels), uint8_t(xPixels >> 8), uint8_t(yPixels), uint8_t(yPixels >> 8)}};
  item.body.insert(item.body.end(), pictureBytes.begin(), pictureBytes.end());
  items_.push_back(std::move(item));
  return {int(items_.size()) - 1};
}

ItemRef CardBuilder::rawItem(uint8_t kind, uint8_t itemFlags, std::span<const uint8_t> body) {
  items_.push_back(PendingItem{kind, itemFlags, std::vector<uint8_t>(body.begin(), body.end())});
  return {int(items_.size()) - 1};
}

// Builds the record in three steps: a zeroed fixed part with the parameter entries, then the texts
// and the icon appended behind it, then the header fields. The owner and the object parameters
// stay as indices beside the bytes, because object offsets are not known before build().
void CardBuilder::blackBox(BlackBoxDefinition definition) {
  RawBlackBox raw;
  raw.ownerIndex = definition.ownerIndex;
  // The slot moves up by one entry size for each parameter, which leaves the parameter table room
  // in front of the routine reference. It is kept in a single byte, and that limits how many
  // parameters a record can have.
  uint8_t slot = uint8_t(BlackBoxRecord::kMinEntrySlot + definition.parameters.size() * BlackBoxRecord::kParameterSize);
  std::vector<uint8_t>& b = raw.bytes;
  // Covers everything up to the end of the four-byte routine reference, so the texts appended
  // below start right behind it.
  b.assign(BlackBoxRecord::kEntryBase + slot + 4, 0);
  size_t at = BlackBoxRecord::kFirstParameterOffset;
  for (const BlackBoxParameter& p : definition.parameters) {
    b[at] = p.type;
    // Types 0 and 1 leave their word at zero here; build() stores the object's offset in it. Other
    // types carry a plain word that needs no later change.
    if (p.type == 0 || p.type == 1) raw.objectWords.push_back({at + 1, p.objectIndex});
    else storeLE<uint16_t>(&b[at + 1], p.word);
    at += BlackBoxRecord::kParameterSize;
  }
  appendText(b, definition.routineName);
  appendText(b, definition.title);
  appendText(b, definition.description);
  for (const BlackBoxParameter& p : definition.parameters) appendText(b, p.name);
  b.insert(b.end(), definition.icon.begin(), definition.icon.end());
  // A wanted length only lengthens the record: one smaller than the contents has no effect.
  if (b.size() < definition.length) b.resize(definition.length, 0);
  // The header last: the texts above have moved the bytes.
  BlackBoxRecord record(b.data(), b.size());
  record.tag() = kBlackBoxTag;
  record.refresh() = definition.refresh;
  record.length() = uint16_t(b.size());
  record.entrySlot() = slot;
  record.entryReference() = definition.routine;
  rawBlackBoxes_.push_back(std::move(raw));
}

// Replaces the card's offsets by item and object numbers, so the pieces can be edited and laid out
// anew. The contents are copied, and the builder does not depend on the card afterwards.
CardBuilder CardBuilder::fromCard(const Card& card) {
  CardBuilder b(card.name());
  // The flags, mode, position and size come across with the header. Its old counts and offsets do
  // too, but build() overwrites those.
  std::copy(card.data(), card.data() + kCardHeaderSize, b.header_.begin());
  b.indirect_ = card.isIndirect();
  // Items first, so labels can be matched to their item numbers.
  std::map<size_t, int> itemAt;
  size_t pos = card.backgroundOffset();
  for (int i = 0; i < card.backgroundItemCount(); ++i) {
    // The view already ends where the item's own length says, when it can.
    BackgroundItem item = card.backgroundItemAt(pos);
    // Keyed by the distance from the start of the background area, the same form in which a record
    // stores its label offset.
    itemAt[pos - card.backgroundOffset()] = i;
    b.rawItem(item.kindByte(), item.itemFlags(), item.bytes().subspan(BackgroundItem::kHeaderSize));
    // Items have no table of positions; the next one is found by adding this one's stored length.
    pos += item.length();
  }
  for (int i = 0; i < card.objectCount(); ++i) {
    CardObject o = card.object(i);
    ObjectSpec& entry = b.objects_.emplace_back();
    entry.index_ = i;
    std::copy(o.bytes().begin(), o.bytes().end(), entry.bytes_.begin());
    if (o.hasLabelItem()) {
      auto it = itemAt.find(o.labelOffset());
      if (it != itemAt.end()) entry.label_ = it->second;
    }
    if (o.kind() != ObjectKind::Button) {
      // Pinning each value to its old offset keeps gaps and overlaps between values as they were.
      // Buttons have no value, and build() skips them as well.
      entry.valueOffset_ = o.valueOffset();
      auto v = card.valueOf(o);
      entry.initial_.assign(v.begin(), v.end());
    }
  }
  for (BlackBoxRecord r : card.blackBoxes()) {
    RawBlackBox raw;
    raw.bytes.assign(r.data(), r.data() + r.length());
    raw.ownerIndex = card.objectIndexAt(r.ownerOffset());
    // Types 0 and 1 hold an object's offset, which would go stale when objects are added or
    // removed, so they are turned into indices. The other types stay in the copied bytes.
    for (int p = 0; p < r.parameterCount(); ++p)
      if (r.parameterType(p) <= 1)
        raw.objectWords.push_back(
            {BlackBoxRecord::kFirstParameterOffset + size_t(p) * 3 + 1, card.objectIndexAt(r.parameterValue(p))});
    b.rawBlackBoxes_.push_back(std::move(raw));
  }
  return b;
}

size_t CardBuilder::sizeBytes() const {
  // Runs the complete build and drops the bytes, so it costs as much as building; avoid it in
  // tight loops.
  CardBuildResult r = build();
  return r.ok ? r.bytes.size() : 0;
}

// Measures first and writes second. The first half fixes the offset of each part, in the order
// header, objects, BlackBox list, background items, values; the second fills a zeroed buffer of
// exactly that size. The builder itself is not changed, so it can be edited and built again.
CardBuildResult CardBuilder::build() const {
  CardBuildResult result;
  // Some failures come after the buffer has been filled in part, so a caller must test ok and not
  // whether bytes is empty.
  auto fail = [&](std::string why) {
    result.problem = std::move(why);
    return result;
  };
  if (objects_.size() > size_t(kMaxObjects)) return fail("more than 127 objects");
  if (objects_.size() + items_.size() > size_t(kMaxItems)) return fail("more than 255 objects and items");
  if (indirect_ && !objects_.empty()) return fail("an indirect card has no objects");
  const bool compactCard = (header_[0] & CardFlag::kCompact) != 0;
  const size_t recordSize = compactCard ? kCompactObjectRecordSize : kObjectRecordSize;

  // Offsets of every part.
  const size_t blackBoxOffset = kFirstObjectOffset + objects_.size() * recordSize;
  // The two bytes are the end mark, which is there even when the card has no BlackBoxes.
  size_t listBytes = 2;
  for (const RawBlackBox& r : rawBlackBoxes_) listBytes += r.bytes.size();
  const size_t backgroundOffset = blackBoxOffset + listBytes;
  std::vector<size_t> itemOffsets;  // from backgroundOffset
  size_t itemBytes = 0;
  for (const PendingItem& item : items_) {
    itemOffsets.push_back(itemBytes);
    itemBytes += BackgroundItem::kHeaderSize + item.body.size();
  }
  const size_t valueOffset = backgroundOffset + itemBytes;

  // Values in object order, unless placed.
  std::vector<size_t> valueOffsets(objects_.size(), 0);
  // An indirect card has no objects, so its reference slot is the whole value area apart from
  // padding.
  size_t nextValue = indirect_ ? kIndirectSlotSize : 0, valueEnd = nextValue;
  for (size_t i = 0; i < objects_.size(); ++i) {
    const ObjectSpec& entry = objects_[i];
    // The view type wants a writable pointer, hence the cast; build() is const, so nothing may be
    // written through this view.
    CardObject o(const_cast<uint8_t*>(entry.bytes_.data()), recordSize);
    if (compactCard && o.isList()) return fail("a compact card holds no lists");
    if (o.kind() == ObjectKind::Button) continue;
    size_t size = valueSizeOf(o);
    // With sizes 10, 4 and 6 and the second placed at 20, the values start at 0, 20 and 24.
    valueOffsets[i] = entry.valueOffset_ ? *entry.valueOffset_ : nextValue;
    nextValue = valueOffsets[i] + size;
    // The maximum matters when a value is placed further back: after an end at 30, a 4-byte value
    // at 0 sets nextValue to 4, but the area still has to reach 30.
    valueEnd = std::max(valueEnd, nextValue);
  }
  valueEnd += padding_;
  const size_t totalSize = valueOffset + valueEnd;
  // Must come before the casts below, because counts and offsets are stored in 16 bits or less and
  // a larger card would be cut silently.
  if (totalSize >= kCardSizeLimit) return fail("card of 32768 bytes or more");

  std::vector<uint8_t>& out = result.bytes;
  // Zero filling gives meaning to what is not written later: padding, gaps between placed values,
  // the empty reference slot and the rest of short initial contents.
  out.assign(totalSize, 0);
  std::copy(header_.begin(), header_.end(), out.begin());
  Card card(out.data(), out.size());
  // The view has nothing but these bytes to go by, so the header must be filled in before the
  // loops below ask it for objects and values.
  card.itemCount() = uint8_t(objects_.size() + items_.size());
  card.objectCount() = uint8_t(objects_.size());
  card.totalSize() = uint16_t(totalSize);
  card.valueOffset() = uint16_t(valueOffset);
  card.backgroundOffset() = uint16_t(backgroundOffset);
  card.blackBoxOffset() = uint16_t(blackBoxOffset);
  card.setName(name_);

  for (size_t i = 0; i < objects_.size(); ++i) {
    const ObjectSpec& entry = objects_[i];
    // A builder entry has the full record size; for a compact card just the front part is copied.
    std::copy(entry.bytes_.begin(), entry.bytes_.begin() + ptrdiff_t(recordSize),
              out.begin() + ptrdiff_t(card.objectOffset(int(i))));
    CardObject o = card.object(int(i));
    if (entry.label_) {
      // label() takes a number without checking it, so a default ItemRef, index -1, is caught
      // here.
      if (*entry.label_ < 0 || size_t(*entry.label_) >= items_.size()) return fail("label names no background item");
      o.labelOffset() = uint16_t(itemOffsets[size_t(*entry.label_)]);
    }
    if (o.kind() == ObjectKind::Button) continue;
    // Has to be stored before valueOf, which finds the value through the record.
    o.valueOffset() = uint16_t(valueOffsets[i]);
    std::span<uint8_t> value = card.valueOf(o);
    size_t n = std::min(entry.initial_.size(), value.size());
    std::copy(entry.initial_.begin(), entry.initial_.begin() + ptrdiff_t(n), value.begin());
    // Written after the initial contents, which begin with the list header and could carry another
    // capacity.
    if (o.isList()) card.listHeaderOf(o).capacity() = o.listCapacity();
  }

  size_t pos = blackBoxOffset;
  for (const RawBlackBox& r : rawBlackBoxes_) {
    if (r.ownerIndex < 0 || size_t(r.ownerIndex) >= objects_.size()) return fail("BlackBox owner is no object");
    std::copy(r.bytes.begin(), r.bytes.end(), out.begin() + ptrdiff_t(pos));
    BlackBoxRecord rec(out.data() + pos, r.bytes.size());
    rec.ownerOffset() = uint16_t(card.objectOffset(r.ownerIndex));
    // The word positions count from the start of the record, so the record's own place in the card
    // is added.
    for (const auto& [at, index] : r.objectWords) {
      if (index < 0 || size_t(index) >= objects_.size()) return fail("BlackBox parameter names no object");
      storeLE<uint16_t>(out.data() + pos + at, uint16_t(card.objectOffset(index)));
    }
    pos += r.bytes.size();
  }
  // pos now stands behind the last record, on the two bytes set aside for the end mark.
  storeLE<uint16_t>(out.data() + pos, kBlackBoxListEnd);

  for (size_t i = 0; i < items_.size(); ++i) {
    const PendingItem& item = items_[i];
    BackgroundItem placed(out.data() + backgroundOffset + itemOffsets[i],
                          BackgroundItem::kHeaderSize + item.body.size());
    placed.kindByte() = item.kind;
    placed.itemFlags() = item.flags;
    // The stored length includes the item header; fromCard relies on this to step from item to
    // item.
    placed.length() = uint16_t(placed.size());
    std::copy(item.body.begin(), item.body.end(), placed.data() + BackgroundItem::kHeaderSize);
  }
  if (fitMargins_) {
    // Comes last because the extent is read from the finished objects and items. It replaces any
    // size given earlier.
    CellRect extent = designExtentCells(card);
    card.width() = uint8_t(extent.widthCells + fitMargins_->first);
    card.height() = uint8_t(extent.heightCells + fitMargins_->second);
  }
  result.ok = true;
  return result;
}

// Measures from the card's corner, since object and item positions are relative to it. The
// returned position is the card's own.
CellRect designExtentCells(const Card& card) {
  int right = 0, bottom = 0;
  for (CardObject o : card.objects()) {
    int r, b;
    if (o.usesPixelGeometry()) {
      // Each term is rounded down to cells by itself: x = 100 and width 50 give 12 + 6 + 3 = 21.
      r = o.xPixels() / 8 + o.widthPixels() / 8 + 3;
      b = o.yPixels() / 8 + o.heightPixels() / 8 + 1;
    } else if (o.kind() == ObjectKind::CheckBoxes || o.kind() == ObjectKind::LinkButton ||
               o.kind() == ObjectKind::Button) {
      int columns = std::max<int>(1, o.columns());
      // The gap counts between columns but not after the last: column 2, width 5, gap 1 and three
      // columns give 2 + 6 * 2 + 5 + 2 = 21.
      r = o.column() + (o.width() + o.columnGap()) * (columns - 1) + o.width() + 2;
      // The division gives the number of rows below the first: five items in three columns give (5
      // - 1) / 3 = 1, so two rows.
      b = o.row() + (o.height() + o.rowGap()) * ((std::max<int>(1, o.count()) - 1) / columns) + o.height();
    } else {
      r = o.column() + o.width() + 2;
      b = o.row() + o.height();
    }
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  for (BackgroundItem item : card.backgroundItems()) {
    // Labels are drawn as part of their buttons and have no place of their own on the card.
    if (item.itemFlags() & (ItemFlag::kLabel | ItemFlag::kLinkLabel)) continue;
    if (item.kind() == BackgroundKind::Text) {
      // Option texts lie inside their check boxes' items: their corner counts.
      const bool optionText = item.itemFlags() & ItemFlag::kOptionText;
      right = std::max(right, item.column() + (optionText ? 0 : item.width()));
      bottom = std::max(bottom, item.row() + (optionText ? 0 : item.height()));
    } else if (item.itemFlags() & ItemFlag::kEmbedded) {
      // The picture's own data gives its height (bytes 3-4) and width (5-6).
      const std::span<uint8_t> data = item.pictureBytes();
      // Both size words end at byte 6, so shorter data cannot be read and the item is left out of
      // the extent.
      if (data.size() < 7) continue;
      const int height = loadLE<uint16_t>(data.data() + 3), width = loadLE<uint16_t>(data.data() + 5);
      right = std::max(right, (item.xPixels() + width) / 8 + 2);
      bottom = std::max(bottom, (item.yPixels() + height) / 8 + 2);
    }
  }
  // The frame needs room across, while the extra row below is added with or without it.
  if (card.hasFlag(CardFlag::kPutInBox)) right += 2;
  return {card.column(), card.row(), right, bottom + 1};
}

std::vector<uint8_t> buildOrDie(const CardBuilder& builder) {
  CardBuildResult r = builder.build();
  if (!r.ok) {
    std::fprintf(stderr, "card cannot be built: %s\n", r.problem.c_str());
    std::abort();
  }
  // The bytes are a member of a local, which a plain return would copy; the move avoids that.
  return std::move(r.bytes);
}

}  // namespace tv::cards
