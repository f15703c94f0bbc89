// Carrying a card's values from one design to a changed one: every
// conversion of numbers, texts, lists, check boxes, links and pictures,
// and what each one reports as lost.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "designer/carry_values.h"

namespace {

using namespace tv::cards;
using tv::designer::carryCardValues;
using tv::designer::CarryResult;
using tv::designer::carryValue;
using tv::designer::PictureMap;
using Bytes = std::vector<uint8_t>;

// An object record on its own: kind, item width, list capacity (0: not a
// list), box count and form.
struct Obj {
  ObjectKind kind;
  uint8_t width = 10;
  uint16_t list = 0;
  uint8_t count = 1;
  bool many = false;
};

std::array<uint8_t, kObjectRecordSize> record(const Obj& o) {
  std::array<uint8_t, kObjectRecordSize> b{};
  CardObject r(b.data(), b.size());
  r.setKind(o.kind);
  r.width() = o.width;
  r.count() = o.count;
  r.columns() = 1;
  r.displayFlags() = uint8_t((o.many ? DisplayFlag::kManyBoxes : 0) | (o.list ? DisplayFlag::kList : 0));
  r.setListCapacity(o.list);
  return b;
}

Bytes i32(int32_t v) {
  Bytes b(4);
  tv::storeLE<int32_t>(b.data(), v);
  return b;
}
Bytes i16(int16_t v) {
  Bytes b(2);
  tv::storeLE<int16_t>(b.data(), v);
  return b;
}
// The bits go through a uint64_t so the bytes come out low byte first on a host of either byte
// order.
Bytes f64(double d) {
  Bytes b(8);
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  tv::storeLE<uint64_t>(b.data(), bits);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A plain text value of `width` + 1 bytes.
Bytes text(const std::string& s, size_t width) {
  // At most width characters are copied into width + 1 zero bytes, so the NUL is there without
  // being written.
  Bytes b(width + 1, 0);
  std::memcpy(b.data(), s.data(), std::min(s.size(), width));
  return b;
}
// A list value: header (dataLength, lineCount, capacity), then the items
// padded to the room.
Bytes list(uint16_t lines, const Bytes& items, uint16_t capacity, size_t room) {
  EXPECT_LE(items.size(), room) << "a case whose list does not fit its room";
  // Taking the larger size keeps the copy below inside the buffer even for a badly written case,
  // which the check above has then already reported.
  Bytes b(kListHeaderSize + std::max(room, items.size()), 0);
  ListHeader h(b.data(), kListHeaderSize);
  h.dataLength() = uint16_t(items.size());
  h.lineCount() = lines;
  h.capacity() = capacity;
  std::copy(items.begin(), items.end(), b.begin() + kListHeaderSize);
  return b;
}
Bytes textItems(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
Bytes boxes(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
Bytes link(uint8_t fill) {
  Bytes b(kLinkValueSize, 0);
  // The leading bytes are filled with the caller's nonzero value so that the link is not empty.
  // Nine name characters are then copied without a NUL; the zeroed rest of the buffer ends the
  // name.
  std::fill(b.begin(), b.begin() + 8, fill);
  std::memcpy(b.data() + 8, "OTHER.TYF", 9);
  return b;
}

// The expected value is given whole, padding included, so stray bytes from the old value would
// show. clamped means a number was out of the new kind's range, cut that part of a text or list
// with something in it was dropped.
struct Case {
  const char* what;
  Obj from;
  Bytes oldValue;
  Obj to;
  Bytes expected;  // the whole new value
  bool clamped = false;
  bool cut = false;
};

// Numbers round down and are held to the new range: -2.7 becomes -3, and 40000 as a short becomes
// 32767. The lower limit for a short is -32767, not -32768. Only a nonzero item beyond the new
// capacity counts as cut: 1, 2, 3, 4, 5 into three items does, 1, 0, 0, 0 into one does not.
TEST(CarryValues, EveryConversionOfKindWidthListAndBoxes) {
  using K = ObjectKind;
  const Obj lng{K::LongNumber}, shrt{K::ShortNumber}, dec{K::DecimalNumber};
  // A list line cut to a narrower item keeps one character less than the width: "abcdefgh" in
  // width 4 gives "abc". A list of 2 texts of width 5 has 2 x 6 = 12 bytes. "abcd" and "fghi",
  // each with LF CR, and the NUL would need 13, so the last break is shortened to a CR. Check
  // boxes differ from texts: a checked box that has no place in the new group is dropped without
  // cut being set.
  const std::vector<Case> cases = {
      {"same kind", lng, i32(123456), lng, i32(123456)},
      {"short to long", shrt, i16(-5), lng, i32(-5)},
      {"short to decimal", shrt, i16(-3), dec, f64(-3.0)},
      {"long to decimal", lng, i32(2000000000), dec, f64(2000000000.0)},
      {"decimal to long", dec, f64(2.7), lng, i32(2)},
      {"negative decimal to long", dec, f64(-2.7), lng, i32(-3)},
      {"decimal beyond the long range", dec, f64(3e10), lng, i32(2147483647), true},
      {"long to short", lng, i32(1234), shrt, i16(1234)},
      {"long to short, clamped", lng, i32(40000), shrt, i16(32767), true},
      {"negative long to short, clamped", lng, i32(-40000), shrt, i16(-32767), true},
      {"decimal to short, clamped", dec, f64(-1e6), shrt, i16(-32767), true},
      {"decimal to short", dec, f64(99.9), shrt, i16(99)},
      {"number list to a shorter list", Obj{K::LongNumber, 10, 5},
       list(5, cat({i32(1), i32(2), i32(3), i32(4), i32(5)}), 5, 20), Obj{K::ShortNumber, 10, 3},
       list(3, cat({i16(1), i16(2), i16(3)}), 0, 6), false, true},
      {"zero items beyond the capacity are no loss", Obj{K::LongNumber, 10, 4},
       list(4, cat({i32(1), i32(0), i32(0), i32(0)}), 4, 16), Obj{K::LongNumber, 10, 1}, list(1, i32(1), 0, 4)},
      {"number list to one number", Obj{K::ShortNumber, 10, 3}, list(2, cat({i16(7), i16(8)}), 3, 6), lng, i32(7),
       false, true},
      {"one number to a list", dec, f64(1.5), Obj{K::DecimalNumber, 10, 2}, list(1, f64(1.5), 0, 16)},
      {"empty number list to one number", Obj{K::LongNumber, 10, 3}, list(0, {}, 3, 12), lng, i32(0)},
      {"text cut to the new width", Obj{K::Text, 20}, text("Hello World", 20), Obj{K::Text, 6}, text("Hello", 6), false,
       true},
      {"text into a wider one", Obj{K::Text, 6}, text("Hello", 6), Obj{K::Text, 20}, text("Hello", 20)},
      {"text to list", Obj{K::Text, 10}, text("alpha", 10), Obj{K::Text, 10, 3}, list(1, textItems("alpha\r"), 0, 33)},
      {"list to text: the first line", Obj{K::Text, 10, 3}, list(2, textItems("one\n\rtwo"), 3, 33), Obj{K::Text, 10},
       text("one", 10), false, true},
      {"list of one line to text", Obj{K::Text, 10, 3}, list(1, textItems("only"), 3, 33), Obj{K::Text, 10},
       text("only", 10)},
      {"5-line list into capacity 3", Obj{K::Text, 8, 5}, list(5, textItems("l1\rl2\n\rl3\rl4\rl5"), 5, 45),
       Obj{K::Text, 8, 3}, list(3, textItems("l1\rl2\n\rl3\r"), 0, 27), false, true},
      {"list lines cut to the new width", Obj{K::Text, 10, 2}, list(2, textItems("abcdefgh\rxy"), 2, 22),
       Obj{K::Text, 4, 2}, list(2, textItems("abc\rxy\r"), 0, 10), false, true},
      {"empty lines beyond the capacity are no loss", Obj{K::Text, 8, 3}, list(3, textItems("a\r\r"), 3, 27),
       Obj{K::Text, 8, 1}, list(1, textItems("a\r"), 0, 9)},
      {"hard breaks kept while the room allows", Obj{K::Text, 6, 2}, list(2, textItems("abcd\n\rfghij\n\r"), 2, 14),
       Obj{K::Text, 5, 2}, list(2, textItems("abcd\n\rfghi\r"), 0, 12), false, true},
      {"a final CR ends the last line", Obj{K::Text, 4, 3}, list(3, textItems("ab\rcd\r"), 3, 15), Obj{K::Text, 4, 3},
       list(2, textItems("ab\rcd\r"), 0, 15)},
      {"one box to one box", Obj{K::CheckBoxes, 4, 0, 5}, boxes({4}), Obj{K::CheckBoxes, 4, 0, 6}, boxes({4})},
      {"one box beyond the new group", Obj{K::CheckBoxes, 4, 0, 5}, boxes({5}), Obj{K::CheckBoxes, 4, 0, 3},
       boxes({0})},
      // The group's last box is a box like any other.
      {"one box, the last of the group, to a group as large", Obj{K::CheckBoxes, 4, 0, 5}, boxes({5}),
       Obj{K::CheckBoxes, 4, 0, 5}, boxes({5})},
      {"one box, the last of the new group, to many", Obj{K::CheckBoxes, 4, 0, 12}, boxes({10}),
       Obj{K::CheckBoxes, 4, 0, 10, true}, boxes({0x00, 0x02})},
      {"many boxes to fewer", Obj{K::CheckBoxes, 4, 0, 12, true}, boxes({0xFF, 0x0F}),
       Obj{K::CheckBoxes, 4, 0, 9, true}, boxes({0xFF, 0x01})},
      {"many boxes, only box 10, to one box of 12", Obj{K::CheckBoxes, 4, 0, 12, true}, boxes({0x00, 0x02}),
       Obj{K::CheckBoxes, 4, 0, 12}, boxes({10})},
      {"many boxes, none set, to one box", Obj{K::CheckBoxes, 4, 0, 12, true}, boxes({0, 0}),
       Obj{K::CheckBoxes, 4, 0, 12}, boxes({0})},
      {"one box to many", Obj{K::CheckBoxes, 4, 0, 12}, boxes({9}), Obj{K::CheckBoxes, 4, 0, 12, true},
       boxes({0x00, 0x01})},
      {"one box to many, beyond the new group", Obj{K::CheckBoxes, 4, 0, 12}, boxes({11}),
       Obj{K::CheckBoxes, 4, 0, 10, true}, boxes({0x00, 0x00})},
      {"link value", Obj{K::LinkButton}, link(0xA5), Obj{K::LinkButton}, link(0xA5)},
      {"picture number", Obj{K::Picture}, i32(2), Obj{K::Picture}, i32(7)},
      {"no picture", Obj{K::Picture}, i32(0), Obj{K::Picture}, i32(0)},
      {"an absent picture", Obj{K::Picture}, i32(3), Obj{K::Picture}, i32(0)},
      {"text to number: nothing comes over", Obj{K::Text, 10}, text("12", 10), lng, i32(0)},
      {"number to picture: nothing comes over", lng, i32(5), Obj{K::Picture}, i32(0)},
  };
  // Old picture 2 became 7; old picture 3 is absent from the cardfile.
  const PictureMap pictures = [](uint32_t n) -> std::optional<uint32_t> {
    EXPECT_NE(n, 0u) << "number 0 is never looked up";
    // Result 0 means the picture is absent and the new value becomes 0, with no failure. An empty
    // optional is something else: it reports a copy that failed.
    return n == 2 ? 7u : 0u;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The records are kept in named variables because the objects made next only view them.
    auto oldRecord = record(c.from), newRecord = record(c.to);
    CardObject oldObject(oldRecord.data(), oldRecord.size()), newObject(newRecord.data(), newRecord.size());
    // A value of the wrong length would make the case meaningless, so both sides are measured
    // against valueSizeOf before anything is carried.
    ASSERT_EQ(c.oldValue.size(), valueSizeOf(oldObject));
    ASSERT_EQ(c.expected.size(), valueSizeOf(newObject));
    Bytes value(valueSizeOf(newObject), 0);  // cleared; list capacity left 0 to compare headers plainly
    CarryResult r = carryValue(oldObject, c.oldValue, newObject, value, pictures);
    // The comparison covers a list's header too. The capacity in it stays 0, as carryValue does
    // not fill it in, and the cases expect that.
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(r.clamped, c.clamped);
    EXPECT_EQ(r.cut, c.cut);
    EXPECT_FALSE(r.failed);
  }
}

// A whole card: objects found through their original offsets, values at
// their new places, added objects and buttons left alone, a failed picture
// copy reported.
TEST(CarryValues, CardValuesFollowTheOriginalOffsets) {
  // Four objects, so that the new design can move one, convert one and drop one, while the button,
  // which has no value, comes along.
  CardBuilder before("Old");
  before.text("Name", 12).at(1, 1);
  before.object(ObjectKind::LongNumber, "Count").at(1, 2).size(8, 1);
  before.object(ObjectKind::Picture, "Photo").at(1, 3).size(8, 4);
  before.button("OK").at(1, 8).size(8, 2);
  Bytes oldBytes = buildOrDie(before);
  Card oldCard(oldBytes.data(), oldBytes.size());
  std::memcpy(oldCard.valueOf(oldCard.object(0)).data(), "Ada", 3);
  tv::storeLE<int32_t>(oldCard.valueOf(oldCard.object(1)).data(), 41);
  tv::storeLE<uint32_t>(oldCard.valueOf(oldCard.object(2)).data(), 1);

  // Reordered: an added number first, Count made short, Name, the button;
  // Photo erased.
  CardBuilder after("New");
  // Added gets no original offset, which marks it as new, so its value is left at 0.
  after.object(ObjectKind::LongNumber, "Added").at(20, 1).size(8, 1);
  // The offset of the old record is what ties the two objects together. The new index need not
  // match the old one, so objects can be reordered, and even change kind, and still find their
  // values.
  after.object(ObjectKind::ShortNumber, "Count")
      .at(1, 2)
      .size(8, 1)
      .record()
      .setOriginalOffset(uint16_t(oldCard.objectOffset(1)));
  after.text("Name", 12).at(1, 1).record().setOriginalOffset(uint16_t(oldCard.objectOffset(0)));
  after.button("OK").at(1, 8).size(8, 2).record().setOriginalOffset(uint16_t(oldCard.objectOffset(3)));
  Bytes newBytes = buildOrDie(after);
  Card newCard(newBytes.data(), newBytes.size());
  // A check on the setup: index 2 in the new card must really point back to Name, the old object
  // 0, or the results below would prove nothing.
  ASSERT_EQ(newCard.object(2).originalOffset(), oldCard.objectOffset(0));

  int asked = 0;
  // The callback only counts and answers 1, so a lookup would show in asked.
  CarryResult r = carryCardValues(oldCard, newCard, [&](uint32_t) -> std::optional<uint32_t> {
    ++asked;
    return 1u;
  });
  // Erasing Photo drops its picture but is not reported as a loss, and the 41 in Count fits a
  // short, so nothing was clamped.
  EXPECT_FALSE(r.lostSomething());
  EXPECT_EQ(asked, 0);  // the picture was erased with its object
  EXPECT_EQ(tv::loadLE<int32_t>(newCard.valueOf(newCard.object(0)).data()), 0);
  // 41 was stored as a 32-bit number and is read as 16 bits, since Count is now a ShortNumber.
  EXPECT_EQ(tv::loadLE<int16_t>(newCard.valueOf(newCard.object(1)).data()), 41);
  EXPECT_STREQ(reinterpret_cast<const char*>(newCard.valueOf(newCard.object(2)).data()), "Ada");

  // With the picture kept, a copy that fails fails the card.
  after.object(ObjectKind::Picture, "Photo")
      .at(1, 3)
      .size(8, 4)
      .record()
      .setOriginalOffset(uint16_t(oldCard.objectOffset(2)));
  // The same builder is built a second time, so this card has new bytes and starts without the
  // values carried before.
  Bytes withPhoto = buildOrDie(after);
  Card photoCard(withPhoto.data(), withPhoto.size());
  // The empty optional stands for a failed copy; unlike a result of 0 it makes the whole card
  // fail.
  r = carryCardValues(oldCard, photoCard, [](uint32_t) { return std::optional<uint32_t>(); });
  EXPECT_TRUE(r.failed);
}

}  // namespace
