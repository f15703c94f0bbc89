/*
 * Lets a test describe a card object by object, then gives it the whole card and writes values
 * into that card or into bare records of the same layout. Each add call reserves bytes at the end
 * of the value area and returns the index by which the other methods know the object. The card is
 * built from the same stored offsets that the setters use, so a search card and the records
 * compared with it agree on where a value lies. Add every object before asking for the card or the
 * record size, since a later one makes records longer than buffers already made.
 */
#pragma once
// Builds card designs for the search tests: objects of each value kind,
// laid out one after another in the value area.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "platform/bytes.h"

namespace tv::shell::find_test {

class DesignBuilder {
 public:
  // One byte more than the width, so that a text of full width still ends in a NUL.
  size_t addText(uint8_t width) { return add(Kind::Text, 0, width, 1, 0, size_t(width) + 1); }
  size_t addNumber32() { return add(Kind::LongNumber, 0, 10, 1, 0, 4); }
  size_t addNumber16() { return add(Kind::ShortNumber, 0, 6, 1, 0, 2); }
  size_t addDecimal() { return add(Kind::DecimalNumber, 0, 12, 1, 0, 8); }
  size_t addPicture() { return add(Kind::Picture, 0, 8, 1, 0, 4); }
  size_t addLink() { return add(Kind::LinkButton, 0, 8, 1, 0, 88); }
  size_t addCheckBoxes(uint8_t count, bool many) {
    // Many boxes take a bit each, rounded up to whole bytes (9 boxes: 16 / 8 = 2 bytes); otherwise
    // one byte holds the single choice.
    return add(Kind::CheckBoxes, many ? 0x10 : 0, 4, count, 0, many ? (size_t(count) + 7) / 8 : 1);
  }
  size_t addTextList(uint8_t width, uint16_t capacity) {
    // A 16-byte list header comes before the lines, each with a byte beyond its width: width 10
    // and capacity 4 give 4 * 11 + 16 = 60.
    return add(Kind::Text, 0x40, width, 1, capacity, size_t(capacity) * (width + 1) + 16);
  }
  size_t addNumberList(uint16_t capacity) {
    return add(Kind::LongNumber, 0x40, 10, 1, capacity, size_t(capacity) * 4 + 16);
  }
  size_t addButton() { return add(Kind::Button, 0, 8, 1, 0, 0); }

  size_t recordSize() const { return valueBytes_; }
  // Counted from the start of the value area, so it indexes a record directly but not a whole
  // card.
  uint16_t valueOffsetOf(size_t object) const { return uint16_t(objects_[object].valueOffset); }

  // The whole card, built by the card builder, values empty.
  std::vector<uint8_t> card() const {
    cards::CardBuilder b("Find Test");
    b.at(2, 2).size(70, 20);
    for (size_t i = 0; i < objects_.size(); ++i) {
      const Object& o = objects_[i];
      const std::string name = "Field " + std::to_string(i);
      // Fills a column of 18 rows before moving 30 to the right: object 20 lands at row 3, column
      // 31.
      const int row = int(i % 18) + 1, column = int(i / 18) * 30 + 1;
      cards::ObjectSpec* entry;
      switch (o.kind) {
        case cards::ObjectKind::Text: entry = &b.text(name, o.width); break;
        case cards::ObjectKind::CheckBoxes:
          entry = &b.checkBoxes(name, o.count, o.displayFlags & cards::DisplayFlag::kManyBoxes);
          break;
        case cards::ObjectKind::Button: entry = &b.button(name).label(b.labels({" OK"})); break;
        case cards::ObjectKind::LinkButton:
          entry =
              &b.object(o.kind, name).label(b.labels({" Link"}, cards::ItemFlag::kLabel | cards::ItemFlag::kLinkLabel));
          break;
        default: entry = &b.object(o.kind, name); break;
      }
      entry->at(column, row);
      if (o.kind != cards::ObjectKind::CheckBoxes) entry->size(o.width, 1);
      if (o.listCapacity) entry->list(o.listCapacity).size(o.width, 2);
      // A button has no value bytes, so it gets no offset; the others get the one reserved in
      // add().
      if (o.kind != cards::ObjectKind::Button) entry->valueAt(uint16_t(o.valueOffset));
    }
    return cards::buildOrDie(b);
  }
  void clearValues() {}

  // Value setters: `buf` is a whole card, or one record when `record` is set.
  void setBytes(std::vector<uint8_t>& buf, size_t object, std::initializer_list<uint8_t> bytes, bool record = false) {
    uint8_t* p = at(buf, object, record);
    for (uint8_t b : bytes) *p++ = b;
  }
  void setText(std::vector<uint8_t>& buf, size_t object, const std::string& text, bool record = false) {
    uint8_t* p = at(buf, object, record);
    std::memset(p, 0, objects_[object].size);
    // Cuts the text to leave the last cleared byte as its NUL. The object must have a size above
    // 0, or size - 1 wraps round.
    std::memcpy(p, text.data(), std::min(text.size(), objects_[object].size - 1));
  }
  void setNumber32(std::vector<uint8_t>& buf, size_t object, int32_t v, bool record = false) {
    storeLE<int32_t>(at(buf, object, record), v);
  }
  void setNumber16(std::vector<uint8_t>& buf, size_t object, int16_t v, bool record = false) {
    storeLE<int16_t>(at(buf, object, record), v);
  }
  void setDecimal(std::vector<uint8_t>& buf, size_t object, double v, bool record = false) {
    storeLE<double>(at(buf, object, record), v);
  }
  void setLink(std::vector<uint8_t>& buf, size_t object, uint8_t idByte, const std::string& file, bool record = false) {
    uint8_t* p = at(buf, object, record);
    std::memset(p, 0, 88);
    std::memset(p, idByte, 8);
    // The name starts after the 8 id bytes and stops at 79, which keeps byte 87 zero as its end.
    std::memcpy(p + 8, file.data(), std::min<size_t>(file.size(), 79));
  }
  void setTextList(std::vector<uint8_t>& buf, size_t object, const std::string& text, uint16_t lines,
                   bool record = false) {
    uint8_t* p = at(buf, object, record);
    std::memset(p, 0, objects_[object].size);
    storeLE<uint16_t>(p + 4, uint16_t(text.empty() ? 0 : text.size() + 1));
    // Stored as given, not counted from the text, so a test can have text present with 0 lines.
    storeLE<uint16_t>(p + 6, lines);
    std::memcpy(p + 16, text.data(), std::min(text.size(), objects_[object].size - 17));
  }
  // Bytes after the last item keep what they held, and the caller must stay within the list's
  // capacity. {3, 17, 42} stores 12 as the byte count, 3 as the item count, and the numbers at 16,
  // 20 and 24.
  void setNumberList(std::vector<uint8_t>& buf, size_t object, const std::vector<int32_t>& items, bool record = false) {
    uint8_t* p = at(buf, object, record);
    storeLE<uint16_t>(p + 4, uint16_t(items.size() * 4));
    storeLE<uint16_t>(p + 6, uint16_t(items.size()));
    uint8_t* q = p + 16;
    for (int32_t v : items) storeLE<int32_t>(q, v), q += 4;
  }
  // Changes only the card; the setters go on using the offset from add(), so they still write to
  // the old place.
  void setObjectValueOffset(std::vector<uint8_t>& card, size_t object, uint16_t offset) {
    cards::cardView(card).object(int(object)).valueOffset() = offset;
  }

 private:
  using Kind = cards::ObjectKind;
  struct Object {
    Kind kind;
    uint8_t displayFlags, width, count;
    uint16_t listCapacity;
    size_t valueOffset, size;
  };
  size_t add(Kind kind, uint8_t displayFlags, uint8_t width, uint8_t count, uint16_t capacity, size_t size) {
    objects_.push_back({kind, displayFlags, width, count, capacity, valueBytes_, size});
    // The old total is this object's offset, the new one the next object's: a text of width 24, a
    // 32-bit number and single-choice boxes lie at 0, 25 and 29, for a record of 30 bytes.
    valueBytes_ += size;
    return objects_.size() - 1;
  }
  uint8_t* at(std::vector<uint8_t>& buf, size_t object, bool record) {
    const size_t base = record ? 0 : loadLE<uint16_t>(buf.data() + 6);  // the card's valueOffset
    return buf.data() + base + objects_[object].valueOffset;
  }

  std::vector<Object> objects_;
  size_t valueBytes_ = 0;
};

}  // namespace tv::shell::find_test
