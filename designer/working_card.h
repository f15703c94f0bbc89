#pragma once
// The card a design run works on, kept in one block of its own, and the byte
// surgery that adding, altering and erasing objects and background items do
// to it. Everything here keeps the header's counts and offsets consistent, so
// the card can be drawn (and validated) after every step.
//
// Layout reminders: object records from offset 32, then the BlackBox list,
// then the background items, then the value area; an object's valueOffset is
// counted from the card's valueOffset, its labelOffset from the card's
// backgroundOffset.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tv::designer {

// The block a run asks for first: 4,095 paragraphs.
constexpr uint32_t kWorkingBlockParagraphs = 4095;
constexpr size_t kWorkingBlockBytes = size_t(kWorkingBlockParagraphs) * 16;
// Header flags a new design starts from ("Put Card in Box" clear).
constexpr uint8_t kNewDesignFlags = cards::CardFlag::kReserved5;
// Where the objects are placed while the designer runs (the card's origin).
constexpr int kOriginColumn = 3;
constexpr int kOriginRow = 4;

using ObjectBytes = std::array<uint8_t, cards::kObjectRecordSize>;

// Positions (column, row relative to the card) of the two arrow buttons of
// the design a run started from.
struct ArrowPositions {
  bool present = false;
  std::array<std::pair<int, int>, 2> cells{};
};

// Whether two object names are the same for the designer: letters compare
// without regard to case, everything else exactly.
bool sameName(std::string_view a, std::string_view b);
// Whether `name` is taken by an object of the card other than `except`
// (an object number, -1 for none); buttons take no names.
bool nameTaken(const cards::Card& card, std::string_view name, int except);

// Label items, built whole (head included).
std::vector<uint8_t> buttonLabelItem(std::string_view text, bool linkButton);
std::vector<uint8_t> textItem(uint8_t itemFlags, int column, int row, int widthCells, int heightLines,
                              std::string_view text);

// The option texts of a check-box object laid out in `columns` columns with
// `spaces` cells between the columns and `lines` empty lines between rows.
struct CheckBoxLayout {
  int optionCells = 0;  // L: the longest option plus 1
  int rows = 0;
  int widthCells = 0, heightLines = 0;  // of the option-text item
  std::string text;
};
CheckBoxLayout layCheckBoxes(const std::vector<std::string>& options, int columns, int spaces, int lines);
// The options of a check-box object's option-text item, in order.
std::vector<std::string> checkBoxOptions(const cards::BackgroundItem& item);

class WorkingCard {
 public:
  explicit WorkingCard(std::span<uint8_t> block) : block_(block) {}

  cards::Card card() const { return cards::Card(block_.data(), block_.size()); }
  std::span<uint8_t> bytes() const { return block_.first(card().totalSize()); }

  // An empty design: the header, an empty name and the empty BlackBox list.
  void startNew();
  // The card as `bytes` (an earlier state of it, for Undo); false when it
  // does not fit the block.
  bool restore(std::span<const uint8_t> bytes);
  // A copy of `design` with its value area zeroed, the gaps closed, its arrow
  // buttons taken off (their places into `arrows`) and every object's
  // original offset set. False, with nothing done, when it does not fit.
  bool startFrom(const cards::Card& design, ArrowPositions& arrows);

  // Whether the card may grow by `bytes` and stay below the card size limit.
  bool hasRoomFor(size_t bytes) const;
  // The value area's size and the background items' end, as a new object's
  // valueOffset and labelOffset.
  uint16_t valueAreaBytes() const;
  uint16_t backgroundBytes() const;

  // Appends the object record, its label item (empty: none) and its value,
  // zero-filled (a Link Button's starts as a new link). Sets the record's
  // valueOffset (not for Buttons) and, with a label, its labelOffset.
  void addObject(const ObjectBytes& record, std::span<const uint8_t> label);
  // Alter: the old value and label go, `record` replaces the old record,
  // and the new label and value are appended as by addObject.
  void replaceObject(int index, const ObjectBytes& record, std::span<const uint8_t> label);
  // Erase: value, label, BlackBox references behind it and the record.
  void eraseObject(int index);
  // Background items: appended at the end; removed by their offset from the
  // card's start (objects whose labels lie behind are adjusted).
  void addBackground(std::span<const uint8_t> item);
  void removeBackground(size_t itemOffset);
  // The offset of background item `index` (from 0, in order).
  size_t backgroundOffsetOf(int index) const;

  // The value and label bytes object `index` keeps (not its record).
  size_t bytesOwnedBy(int index) const;

  // The option-text items of check-box object `index` (offsets from the
  // card's start, in box order): the one item its labelOffset names at its
  // place, as the designer writes it, or else the option-text items lying
  // at the places of its boxes (one per option, as older imports wrote
  // them). Empty for other kinds.
  std::vector<size_t> optionItemsOf(int index) const;
  // Their option texts, in order.
  std::vector<std::string> optionsOf(int index) const;

  // Whether a BlackBox record of the card names the object as a parameter
  // (`asOwnerToo`: or as its own object).
  bool blackBoxUses(int index, bool asOwnerToo) const;

  // Continue: itemCount recounted, flags written back, width and height.
  // A card put in a box has its frame drawn on its own first row and
  // column: whatever lies there (an object's box included) moves one cell
  // in, the whole design with it.
  void finish(uint8_t flags, uint8_t modeFlags);

 private:
  void keepClearOfFrame();
  void insertBytes(size_t at, size_t count);
  void removeBytes(size_t at, size_t count);
  void removeValueOf(int index);
  void removeLabelOf(int index);
  void appendLabelAndValue(int index, std::span<const uint8_t> label);

  std::span<uint8_t> block_;
};

}  // namespace tv::designer
