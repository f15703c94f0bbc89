#pragma once
// Building cards: everything that makes a card (the program's own cards in
// data/, the designer, the import tool) declares objects, background items
// and BlackBox records here and lets build() lay out the bytes and keep the
// header's counts and offsets consistent.
//
//   CardBuilder b("No Yes Cancel");
//   b.at(20, 9).size(35, 7);
//   auto no = b.labels({"   No"});
//   b.button("No").at(0, 4).size(10, 2).label(no);
//   std::vector<uint8_t> card = b.build().bytes;
//
// Objects keep the order they are declared in; background items too, so a
// label item may be declared before or after its button. Values are laid
// out in object order unless an object asks for its own offset.
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tv::cards {

class CardBuilder;

// A background item declared in a builder (its number in declaration order).
struct ItemRef {
  int index = -1;
};

class ObjectSpec {
 public:
  // The record itself, for fields that have no setter here.
  CardObject record() { return CardObject(bytes_.data(), bytes_.size()); }
  int index() const { return index_; }

  ObjectSpec& at(int column, int row);
  ObjectSpec& size(int widthCells, int heightCells);
  ObjectSpec& cells(CellRect rect) { return at(rect.column, rect.row).size(rect.widthCells, rect.heightCells); }
  // Pixel geometry relative to the card's corner (sets the two flag bits).
  ObjectSpec& pixels(PixelRect rect);
  ObjectSpec& display(uint8_t displayFlags);  // ORed in
  ObjectSpec& style(uint8_t styleFlags);      // ORed in; sets DisplayFlag::kHasStyle
  // Items in a grid: `columns` across, `count` in all, with gaps in cells.
  ObjectSpec& grid(int columns, int count, int columnGap = 0, int rowGap = 0);
  ObjectSpec& list(uint16_t capacity);  // makes it a list of that capacity
  ObjectSpec& numberFormat(uint8_t format);
  ObjectSpec& decimalPlaces(int places);
  ObjectSpec& textOptions(uint8_t options);
  ObjectSpec& label(ItemRef item);
  ObjectSpec& cancelButton(int oneBased);
  ObjectSpec& buttonCode(int code);
  ObjectSpec& lastBox(int box);
  // Value at a fixed offset in the value area instead of the next free one.
  ObjectSpec& valueAt(uint16_t offset);
  // Starting contents of the value (cut to the value size); lists get
  // their header's capacity written in any case.
  ObjectSpec& initialValue(std::span<const uint8_t> bytes);
  ObjectSpec& initialText(std::string_view text);

 private:
  friend class CardBuilder;
  std::array<uint8_t, kObjectRecordSize> bytes_{};
  int index_ = 0;
  std::optional<int> label_;
  std::optional<uint16_t> valueOffset_;
  std::vector<uint8_t> initial_;
};

// A BlackBox parameter entry: type byte and, for types 0 and 1, an object.
struct BlackBoxParameter {
  uint8_t type = 0;
  int objectIndex = -1;  // types 0 and 1
  uint16_t word = 0;     // other types
  std::string name;      // shown by the designer; not read by the engine
};

struct BlackBoxDefinition {
  int ownerIndex = 0;
  uint8_t refresh = 0;
  uint32_t routine = 0;  // number in the BlackBoxRegistry
  std::vector<BlackBoxParameter> parameters;
  std::string routineName;
  std::string title;
  std::string description;
  std::vector<uint8_t> icon;
  // Total record length wanted; the icon is padded with zeros to reach it
  // (0 = just as long as the contents).
  uint16_t length = 0;
};

struct CardBuildResult {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string problem;  // why the card could not be built
};

class CardBuilder {
 public:
  explicit CardBuilder(std::string_view name);
  // Takes a card apart into a builder that rebuilds it (values kept,
  // value offsets kept). The card must meet the format's invariants.
  static CardBuilder fromCard(const Card& card);

  CardBuilder& name(std::string_view name);
  CardBuilder& at(int column, int row);
  CardBuilder& size(int widthCells, int heightCells);
  CardBuilder& flags(uint8_t flags);  // ORed in
  CardBuilder& clearFlags(uint8_t flags);
  CardBuilder& modeFlags(uint8_t modeFlags);
  CardBuilder& compact();
  // An indirect card: no objects, a 4-byte empty reference slot as values.
  CardBuilder& indirect();
  // Extra zero bytes at the end of the value area.
  CardBuilder& valuePadding(uint16_t bytes);
  // Sets width and height from designExtentCells when built, plus the
  // given margins.
  CardBuilder& fitSize(int extraColumns = 0, int extraRows = 0);

  ObjectSpec& object(ObjectKind kind, std::string_view name = {});
  ObjectSpec& button(std::string_view name = {}) { return object(ObjectKind::Button, name); }
  ObjectSpec& text(std::string_view name, int widthCells);
  ObjectSpec& checkBoxes(std::string_view name, int count, bool many);
  // Removes an object (its label item stays); later objects move up.
  // False, with nothing changed, when a BlackBox names the object.
  bool removeObject(int index);
  ObjectSpec& objectAt(int index) { return objects_[size_t(index)]; }
  int objectCount() const { return int(objects_.size()); }

  // Background items, drawn in this order.
  ItemRef backgroundText(int column, int row, int widthCells, int heightLines, std::string_view text,
                         uint8_t itemFlags = 0);
  // One line of background text as the designer writes it: ended by CR.
  ItemRef backgroundLine(int column, int row, std::string_view text);
  ItemRef labels(std::initializer_list<std::string_view> labels, uint8_t itemFlags = ItemFlag::kLabel);
  ItemRef labels(const std::vector<std::string>& labels, uint8_t itemFlags = ItemFlag::kLabel);
  ItemRef picture(int xPixels, int yPixels, std::span<const uint8_t> pictureBytes, uint8_t itemFlags);
  // An item given whole (bytes from offset 4 on); for items read back.
  ItemRef rawItem(uint8_t kind, uint8_t itemFlags, std::span<const uint8_t> body);
  int itemCount() const { return int(items_.size()); }
  // Removes a background item; later items move up. False, with nothing
  // changed, when an object's label is that item.
  bool removeItem(int index);

  void blackBox(BlackBoxDefinition definition);

  // Bytes the card would take now (0 when it cannot be built).
  size_t sizeBytes() const;
  CardBuildResult build() const;

 private:
  struct PendingItem {
    uint8_t kind = 0;
    uint8_t flags = 0;
    std::vector<uint8_t> body;  // from offset 4 on
  };
  std::array<uint8_t, kCardHeaderSize> header_{};
  std::string name_;
  bool indirect_ = false;
  uint16_t padding_ = 0;
  std::optional<std::pair<int, int>> fitMargins_;
  std::deque<ObjectSpec> objects_;
  std::vector<PendingItem> items_;
  // BlackBox records as bytes, with the owner and the parameter words that
  // name objects kept as object indices, written as offsets by build().
  struct RawBlackBox {
    std::vector<uint8_t> bytes;
    int ownerIndex;
    std::vector<std::pair<size_t, int>> objectWords;  // record offset -> object index
  };
  std::vector<RawBlackBox> rawBlackBoxes_;
};

// The extent of a design in cells, as the designer computes a card's width
// and height: the furthest right and bottom edges over the objects and the
// background items that are not labels (2 more across with "Put Card in Box").
CellRect designExtentCells(const Card& card);

// For cards declared in code that are known to be sound: the bytes, or a
// stop with the problem when the declaration is wrong.
std::vector<uint8_t> buildOrDie(const CardBuilder& builder);

}  // namespace tv::cards
