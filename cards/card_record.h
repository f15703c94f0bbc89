#pragma once
// The card record: one contiguous byte block holding a form design (header,
// name, object records, BlackBox list, background items) and the value area
// that stores one card's data. The block is exactly what a cardfile stores.
//
// Everything here is a view onto bytes owned elsewhere (an arena block, a
// std::vector). Views do no checking of their own: a card that comes from
// outside is checked once by validateCard (cards/card_validate.h) and then
// trusted. docs/card-format.md describes the layout and its reasons.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arena.h"
#include "platform/bytes.h"

namespace tv::cards {

// --- sizes and limits -------------------------------------------------------
constexpr size_t kCardHeaderSize = 16;
constexpr size_t kCardNameSize = 16;
constexpr size_t kFirstObjectOffset = kCardHeaderSize + kCardNameSize;  // 32
constexpr size_t kObjectRecordSize = 48;
constexpr size_t kCompactObjectRecordSize = 18;
constexpr size_t kObjectNameSize = 22;    // 21 characters and a NUL
constexpr size_t kCardSizeLimit = 32768;  // totalSize stays below this
constexpr int kMaxObjects = 127;
constexpr int kMaxItems = 255;
constexpr uint16_t kBlackBoxListEnd = 0xFFFF;
constexpr uint8_t kBlackBoxTag = 0x1E;
constexpr size_t kListHeaderSize = 16;
constexpr size_t kLinkValueSize = 88;  // CardId (8) + cardfile name (80)
constexpr size_t kLinkCardIdSize = 8;
constexpr size_t kLinkFileNameSize = 80;
constexpr size_t kIndirectSlotSize = 4;
constexpr size_t kEventRecordSize = 25;
constexpr int kMaxDecimalPlaces = 15;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
// Built-in labels of a button group with DisplayFlag::kBuiltinLabels.
constexpr std::string_view kBuiltinContinueLabel = " Continue";
constexpr std::string_view kBuiltinCancelLabel = "  Cancel";

// --- kinds and flag bits ----------------------------------------------------
enum class ObjectKind : uint8_t {
  Picture = 3,
  LongNumber = 4,     // signed 32-bit
  ShortNumber = 5,    // signed 16-bit
  DecimalNumber = 6,  // IEEE double
  Text = 7,
  CheckBoxes = 11,
  LinkButton = 12,
  Button = 13,
};
bool isObjectKind(uint8_t kind);
bool isNumberKind(ObjectKind kind);
// Kinds that may hold a list (DisplayFlag::kList).
bool isListableKind(ObjectKind kind);

enum class BackgroundKind : uint8_t { Text = 0, Picture = 1 };

namespace CardFlag {  // Card::flags, byte 0
constexpr uint8_t kCompact = 0x01;
constexpr uint8_t kAutoSelect = 0x02;
constexpr uint8_t kPutInBox = 0x04;
constexpr uint8_t kReserved3 = 0x08;
constexpr uint8_t kArrowButtons = 0x10;  // last two objects are the arrow buttons
constexpr uint8_t kReserved5 = 0x20;
}  // namespace CardFlag

namespace ModeFlag {  // Card::modeFlags, byte 1
// Set on a program's password dialog only, never in a stored card: Text
// values show a "*" for each character and are not copied to the clipboard.
constexpr uint8_t kMaskText = 0x01;
constexpr uint8_t kArrowsShown = 0x08;
constexpr uint8_t kIndirect = 0x10;
constexpr uint8_t kShowEmptyLinks = 0x20;
constexpr uint8_t kNoValues = 0x40;
constexpr uint8_t kHideButtons = 0x80;
// Switched at run time only; zero in a stored card.
constexpr uint8_t kRuntimeBits = kArrowsShown | kShowEmptyLinks | kNoValues | kHideButtons;
}  // namespace ModeFlag

namespace DisplayFlag {  // CardObject::displayFlags, byte 1
constexpr uint8_t kNotEditable = 0x01;
constexpr uint8_t kInvisible = 0x02;
constexpr uint8_t kBox = 0x04;
constexpr uint8_t kOnOffSwitch = 0x08;    // Check Boxes
constexpr uint8_t kArrowButton = 0x08;    // Buttons
constexpr uint8_t kSameFileLink = 0x08;   // Link Buttons
constexpr uint8_t kNoSpaces = 0x08;       // Text (recorded only)
constexpr uint8_t kManyBoxes = 0x10;      // Check Boxes
constexpr uint8_t kBuiltinLabels = 0x10;  // Buttons: " Continue" / "  Cancel"
constexpr uint8_t kBlackBoxButton = 0x20;
constexpr uint8_t kList = 0x40;
constexpr uint8_t kHasStyle = 0x80;
}  // namespace DisplayFlag

namespace StyleFlag {  // CardObject::styleFlags, read only with kHasStyle
constexpr uint8_t kScrollBar = 0x01;
constexpr uint8_t kPixelGeometry = 0x02;  // on a Button without kPictureButton: transparent
constexpr uint8_t kPictureButton = 0x04;  // Buttons with kPixelGeometry
constexpr uint8_t kChooseOnly = 0x04;     // lists
}  // namespace StyleFlag

namespace NumberFormat {  // byte 10 of Number kinds
constexpr uint8_t kRightJustify = 0x01;
constexpr uint8_t kCommas = 0x02;
constexpr uint8_t kDollarSign = 0x04;
}  // namespace NumberFormat

namespace TextOption {  // byte 10 of Text
constexpr uint8_t kWordWrap = 0x01;
constexpr uint8_t kSpecialFormat = 0x02;
}  // namespace TextOption

namespace ItemFlag {                   // BackgroundItem::itemFlags
constexpr uint8_t kLabel = 0x01;       // label of a Button / Link Button, drawn by it
constexpr uint8_t kOptionText = 0x02;  // text beside check boxes (not read)
constexpr uint8_t kLinkLabel = 0x04;   // with kLabel: belongs to a Link Button
constexpr uint8_t kEmbedded = 0x08;    // pictures: data inside the item
}  // namespace ItemFlag

// --- geometry ---------------------------------------------------------------
struct CellRect {
  int column = 0, row = 0, widthCells = 0, heightCells = 0;
  bool operator==(const CellRect&) const = default;
};
struct PixelRect {
  int xPixels = 0, yPixels = 0, widthPixels = 0, heightPixels = 0;
  bool operator==(const PixelRect&) const = default;
};

// --- object record ----------------------------------------------------------
// A view of one object record: 48 bytes, or bytes 0..17 in a compact card.
// Fields past byte 17 are reached through the functions that know the record
// may be compact.
struct CardObject : ByteView {
  using ByteView::ByteView;

  TV_FIELD(uint8_t, kindByte, 0)
  TV_FIELD(uint8_t, displayFlags, 1)
  TV_FIELD(uint8_t, styleFlags, 2)
  TV_FIELD(uint8_t, lastBox, 3)
  TV_FIELD(uint16_t, reserved4, 4)
  TV_FIELD(uint8_t, column, 6)
  TV_FIELD(uint8_t, row, 7)
  TV_FIELD(uint8_t, width, 8)
  TV_FIELD(uint8_t, height, 9)
  TV_FIELD(uint8_t, columnGap, 10)
  TV_FIELD(uint8_t, numberFormat, 10)  // Number kinds
  TV_FIELD(uint8_t, textOptions, 10)   // Text
  TV_FIELD(uint8_t, rowGap, 11)
  TV_FIELD(uint8_t, decimalPlaces, 11)  // Number kinds
  TV_FIELD(uint8_t, columns, 12)
  TV_FIELD(uint8_t, count, 13)
  TV_FIELD(uint16_t, labelOffset, 14)  // from the card's backgroundOffset
  TV_FIELD(uint16_t, valueOffset, 16)  // from the card's valueOffset
  TV_FIELD(uint8_t, cancelButton, 16)  // Buttons: 1-based, 0 = none
  TV_FIELD(uint8_t, buttonCode, 17)    // Buttons
  // Pixel geometry (kHasStyle + kPixelGeometry): bytes 6..13 as four words.
  TV_FIELD(uint16_t, xPixels, 6)
  TV_FIELD(uint16_t, yPixels, 8)
  TV_FIELD(uint16_t, widthPixels, 10)
  TV_FIELD(uint16_t, heightPixels, 12)

  ObjectKind kind() const { return ObjectKind(uint8_t(kindByte())); }
  void setKind(ObjectKind k) const { kindByte() = uint8_t(k); }
  bool isCompact() const { return size() < kObjectRecordSize; }

  bool hasDisplay(uint8_t bit) const { return (displayFlags() & bit) != 0; }
  // Style bits count only when the object says it has style flags.
  bool hasStyle(uint8_t bit) const { return hasDisplay(DisplayFlag::kHasStyle) && (styleFlags() & bit) != 0; }
  bool isList() const { return hasDisplay(DisplayFlag::kList); }
  bool usesPixelGeometry() const { return hasStyle(StyleFlag::kPixelGeometry); }
  bool hasScrollBar() const { return isList() && hasStyle(StyleFlag::kScrollBar); }
  bool isArrowButton() const { return kind() == ObjectKind::Button && hasDisplay(DisplayFlag::kArrowButton); }
  // Buttons and Link Buttons whose label is a background item (a text
  // label item, or the picture item of a picture button).
  bool hasLabelItem() const;

  // Name (empty for a compact record). The stored field is NUL-terminated.
  std::string_view name() const;
  void setName(std::string_view name) const;  // cut to 21 characters
  // List capacity, 0 for a compact record or a non-list.
  uint16_t listCapacity() const;
  void setListCapacity(uint16_t capacity) const;
  // While a design is being changed: the record's offset in the design as
  // it was before (0 for an object added since, and for a compact record).
  uint16_t originalOffset() const;
  void setOriginalOffset(uint16_t offset) const;
};

// Bytes one item of a list (or the single value) of this object takes.
size_t itemValueSize(const CardObject& object);
// Bytes the object keeps in the value area (list header included).
size_t valueSizeOf(const CardObject& object);

// Check Boxes values. `box` counts from 1. With "Many Boxes can be Checked"
// box i is bit (i - 1) mod 8 of byte (i - 1) div 8; otherwise the value is
// the number of the one checked box (0 = none).
bool isBoxChecked(const CardObject& object, std::span<const uint8_t> value, int box);
void setBoxChecked(const CardObject& object, std::span<uint8_t> value, int box, bool checked);

// Link values: an all-zero CardId is an empty link. A new link made by the
// designer starts with four FFh bytes (no card chosen yet, not empty).
bool isEmptyLink(std::span<const uint8_t> value);
void markNewLink(std::span<uint8_t> value);

// Layout of items in cells, relative to the card. Number and Text objects
// reuse the gap bytes, so their gaps count as 0.
int itemColumnGap(const CardObject& object);
int itemRowGap(const CardObject& object);
CellRect itemCells(const CardObject& object, int index);
// The whole object, in cells (scroll bar included for lists).
CellRect objectCells(const CardObject& object);
// The object in pixels relative to the card's corner, either form.
PixelRect objectPixels(const CardObject& object);

// --- background items -------------------------------------------------------
// A view of one background item. The view spans the item's own bytes (the
// last item of a card spans up to the value area, since its length field is
// not relied on).
struct BackgroundItem : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kHeaderSize = 4;  // kind, flags and length: every item has them
  static constexpr size_t kTextHeaderSize = 8;
  static constexpr size_t kLabelHeaderSize = 4;
  static constexpr size_t kPictureHeaderSize = 8;

  TV_FIELD(uint8_t, kindByte, 0)
  TV_FIELD(uint8_t, itemFlags, 1)
  TV_FIELD(uint16_t, length, 2)
  TV_FIELD(uint8_t, column, 4)  // text
  TV_FIELD(uint8_t, row, 5)
  TV_FIELD(uint8_t, width, 6)
  TV_FIELD(uint8_t, height, 7)
  TV_FIELD(uint16_t, xPixels, 4)  // picture
  TV_FIELD(uint16_t, yPixels, 6)
  TV_FIELD(uint32_t, pictureNumber, 8)  // a picture kept in the table: its number there
  // A picture item that holds the number of a picture in the table (not
  // the picture itself): kPictureReferenceSize bytes at the least.
  static constexpr size_t kPictureReferenceSize = kPictureHeaderSize + 4;
  bool isPictureReference() const;

  BackgroundKind kind() const { return BackgroundKind(uint8_t(kindByte())); }
  bool isLabel() const { return (itemFlags() & ItemFlag::kLabel) != 0; }
  // Text of a text item (up to its NUL; CRs and TAB counts included).
  std::string_view text() const;
  // Label number `index` (from 0) of a label item; empty when absent.
  std::string_view label(int index) const;
  // Picture items: the bytes behind the two position words.
  std::span<uint8_t> pictureBytes() const;
};

// --- BlackBox record --------------------------------------------------------
// Layout beyond the fields the card engine reads (tag, refresh, length,
// ownerOffset, entrySlot, entry reference) is this program's own:
//   7..12         reserved, zero
//   13..6+slot    parameter entries of 3 bytes: type, word argument
//                 (types 0 and 1: offset of an object record)
//   7+slot..11+slot reserved, zero
//   12+slot       entry reference: number of a program routine (BlackBoxRegistry)
//   16+slot..     NUL-ended texts: routine name, title, description, one
//                 name per parameter; then icon bytes up to `length`
struct BlackBoxRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kFirstParameterOffset = 13;
  static constexpr size_t kParameterSize = 3;
  static constexpr size_t kEntryBase = 12;  // entry reference at 12 + entrySlot
  static constexpr uint8_t kMinEntrySlot = 6;

  TV_FIELD(uint8_t, tag, 0)
  TV_FIELD(uint8_t, refresh, 1)  // 0/1 nothing, 2 owner, 3+ whole card
  TV_FIELD(uint16_t, length, 2)
  TV_FIELD(uint16_t, ownerOffset, 4)  // from the card's start
  TV_FIELD(uint8_t, entrySlot, 6)

  ::tv::LeRef<uint32_t> entryReference() const { return ::tv::LeRef<uint32_t>(at(kEntryBase + entrySlot())); }
  int parameterCount() const;
  uint8_t parameterType(int index) const;
  uint16_t parameterValue(int index) const;
  // Texts behind the entry reference; empty where the record ends first.
  std::string_view routineName() const { return text(0); }
  std::string_view title() const { return text(1); }
  std::string_view description() const { return text(2); }
  std::string_view parameterName(int index) const { return text(3 + index); }

 private:
  std::string_view text(int index) const;
};

// --- list header ------------------------------------------------------------
struct ListHeader : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kListHeaderSize;
  TV_FIELD(uint16_t, topOffset, 0)
  TV_FIELD(uint16_t, cursorOffset, 2)
  TV_FIELD(uint16_t, dataLength, 4)
  TV_FIELD(uint16_t, lineCount, 6)
  TV_FIELD(uint16_t, topLine, 8)
  TV_FIELD(uint16_t, cursorLine, 10)
  TV_FIELD(uint16_t, capacity, 12)
  TV_FIELD(uint16_t, reserved, 14)
};

// --- event record -----------------------------------------------------------
namespace EventKind {
constexpr uint8_t kNothing = 0;  // nothing or cancelled
constexpr uint8_t kObject = 1;   // an object ended the card
constexpr uint8_t kMenu = 2;     // menu choice: menu in high byte, item in low
constexpr uint8_t kKey = 3;
constexpr uint8_t kEndingKey = 4;  // a key that ended a card
}  // namespace EventKind

struct EventRecord : ByteView {
  using ByteView::ByteView;
  static constexpr size_t kSize = kEventRecordSize;
  TV_FIELD(uint8_t, eventKind, 0)
  TV_FIELD(uint16_t, eventValue, 1)
  TV_BYTES(reserved, 3, 6)
  TV_BYTES(cardName, 9, 16)
  // Sets every field at once, as the fill service does (reserved zeroed).
  void set(uint8_t kind, uint16_t value, std::span<const uint8_t, kCardNameSize> name) const;
};

// --- the card ---------------------------------------------------------------
class Card : public ByteView {
 public:
  using ByteView::ByteView;

  TV_FIELD(uint8_t, flags, 0)
  TV_FIELD(uint8_t, modeFlags, 1)
  TV_FIELD(uint8_t, itemCount, 2)
  TV_FIELD(uint8_t, objectCount, 3)
  TV_FIELD(uint16_t, totalSize, 4)
  TV_FIELD(uint16_t, valueOffset, 6)
  TV_FIELD(uint16_t, backgroundOffset, 8)
  TV_FIELD(uint16_t, blackBoxOffset, 10)
  TV_FIELD(uint8_t, column, 12)
  TV_FIELD(uint8_t, row, 13)
  TV_FIELD(uint8_t, width, 14)
  TV_FIELD(uint8_t, height, 15)
  TV_BYTES(nameField, 16, 16)

  bool hasFlag(uint8_t bit) const { return (flags() & bit) != 0; }
  bool hasMode(uint8_t bit) const { return (modeFlags() & bit) != 0; }
  bool isCompact() const { return hasFlag(CardFlag::kCompact); }
  bool isIndirect() const { return hasMode(ModeFlag::kIndirect); }
  size_t objectRecordSize() const { return isCompact() ? kCompactObjectRecordSize : kObjectRecordSize; }
  int backgroundItemCount() const { return int(itemCount()) - int(objectCount()); }

  // Card name up to its NUL (16 characters when the field has none).
  std::string_view name() const;
  void setName(std::string_view name) const;

  // Objects by number (from 0) or by record offset from the card's start.
  CardObject object(int index) const;
  size_t objectOffset(int index) const { return kFirstObjectOffset + size_t(index) * objectRecordSize(); }
  // Index of the object whose record begins at `offset`, -1 if none.
  int objectIndexAt(size_t offset) const;
  std::optional<CardObject> findObject(std::string_view name) const;
  int findObjectIndex(std::string_view name) const;

  // The value area and one object's value bytes inside it.
  std::span<uint8_t> valueArea() const;
  std::span<uint8_t> valueOf(const CardObject& object) const;
  // List header of a list object (invalid view for anything else).
  ListHeader listHeaderOf(const CardObject& object) const;
  // Item bytes of a list object behind its header.
  std::span<uint8_t> listItemsOf(const CardObject& object) const;

  // Background items, in order; offset counted from the card's start.
  BackgroundItem backgroundItemAt(size_t offset) const;
  // Label item of a Button / Link Button, if it has one.
  std::optional<BackgroundItem> labelItemOf(const CardObject& object) const;
  // Label text of button `index` (from 0) of a button object, the built-in
  // labels included.
  std::string_view buttonLabel(const CardObject& object, int index) const;

  // Indirect cards: the 4-byte slot at the head of the value area.
  ::tv::LeRef<uint32_t> indirectSlot() const { return ::tv::LeRef<uint32_t>(at(valueOffset())); }

  // Ranges for range-for loops.
  class Objects;
  class BackgroundItems;
  class BlackBoxes;
  Objects objects() const;
  BackgroundItems backgroundItems() const;
  BlackBoxes blackBoxes() const;
  // The BlackBox records attached to the object at `ownerOffset`.
  template <typename F>
  void forEachBlackBoxOf(size_t ownerOffset, F&& f) const;
};

class Card::Objects {
 public:
  explicit Objects(Card card) : card_(card) {}
  struct Iterator {
    Card card;
    int index;
    CardObject operator*() const { return card.object(index); }
    Iterator& operator++() {
      ++index;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return index != o.index; }
  };
  Iterator begin() const { return {card_, 0}; }
  Iterator end() const { return {card_, card_.objectCount()}; }

 private:
  Card card_;
};

class Card::BackgroundItems {
 public:
  explicit BackgroundItems(Card card) : card_(card) {}
  struct Iterator {
    Card card;
    size_t offset;
    int left;
    BackgroundItem operator*() const { return card.backgroundItemAt(offset); }
    Iterator& operator++() {
      offset += card.backgroundItemAt(offset).length();
      --left;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return left != o.left; }
  };
  Iterator begin() const { return {card_, card_.backgroundOffset(), card_.backgroundItemCount()}; }
  Iterator end() const { return {card_, 0, 0}; }

 private:
  Card card_;
};

class Card::BlackBoxes {
 public:
  explicit BlackBoxes(Card card) : card_(card) {}
  struct Iterator {
    Card card;
    size_t offset;
    BlackBoxRecord operator*() const;
    Iterator& operator++();
    bool atEnd() const;
    bool operator!=(const Iterator& o) const { return atEnd() != o.atEnd() || (!atEnd() && offset != o.offset); }
  };
  Iterator begin() const { return {card_, card_.blackBoxOffset()}; }
  Iterator end() const { return {card_, card_.backgroundOffset()}; }

 private:
  Card card_;
};

inline Card::Objects Card::objects() const { return Objects(*this); }
inline Card::BackgroundItems Card::backgroundItems() const { return BackgroundItems(*this); }
inline Card::BlackBoxes Card::blackBoxes() const { return BlackBoxes(*this); }

template <typename F>
void Card::forEachBlackBoxOf(size_t ownerOffset, F&& f) const {
  for (BlackBoxRecord r : blackBoxes())
    if (r.ownerOffset() == ownerOffset) f(r);
}

// A card view over a whole buffer whose first bytes are a card header; the
// view is cut to the card's totalSize when the buffer is longer.
Card cardView(std::span<uint8_t> bytes);

// Empties a card's values: all zero, every list header holding its
// object's capacity (what the clear service does).
void clearValues(const Card& card);

// Offsets of the background picture items that name a picture stored in
// the cardfile (BackgroundItem::isPictureReference, the whole reference
// inside the card), in order.
std::vector<size_t> pictureReferenceOffsets(const Card& card);

// --- indirect cards ---------------------------------------------------------
// Points an indirect card at a card in the arena (kNoRef empties the slot).
void setIndirectTarget(const Card& indirect, platform::ArenaRef target);
// The card every service works on: an indirect card's target, followed once
// (a target that is itself indirect is not followed again); the card itself
// when it is not indirect or its slot is empty or does not name a card
// inside the arena.
Card followIndirect(platform::Arena& arena, const Card& card);
// The card at `ref` when the whole of it (its header and name, and its
// totalSize bytes) lies inside the arena; nothing otherwise.
std::optional<Card> wholeCardAt(platform::Arena& arena, platform::ArenaRef ref);

// Copies a card into a fresh arena block; kNoRef when memory is short.
platform::ArenaRef copyCardToArena(platform::Arena& arena, std::span<const uint8_t> card);
// The card stored in an arena block made by copyCardToArena.
Card cardInArena(platform::Arena& arena, platform::ArenaRef ref);

}  // namespace tv::cards
