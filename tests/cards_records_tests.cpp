// Card record views: value sizes per kind, value encodings, item layout,
// indirect cards, BlackBox texts and event records.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "data/program_cards.h"
#include "platform/arena.h"

namespace {

using namespace tv::cards;

// A lone 48-byte record to set fields on.
struct Record {
  std::array<uint8_t, kObjectRecordSize> bytes{};
  // The returned object is a view over these bytes, not a copy, so what is set through it lands in
  // the record. The Record must outlive its view.
  CardObject view() { return CardObject(bytes.data(), bytes.size()); }
};

// A Text adds one byte for its NUL, so width 55 takes 56. Many-box groups pack one bit a box,
// rounded up to whole bytes: 8 boxes take 1 byte, 9 take 2, 17 take 3. A list takes a 16-byte
// header and then capacity times the item size: 40 texts of width 27 come to 40 x 28 + 16 = 1136
// bytes.
TEST(CardRecords, ValueSizePerKind) {
  struct Case {
    ObjectKind kind;
    uint8_t display, width, count;
    uint16_t capacity;
    size_t size;
  } cases[] = {
      {ObjectKind::Picture, 0, 0, 1, 0, 4},
      {ObjectKind::LongNumber, 0, 8, 1, 0, 4},
      {ObjectKind::ShortNumber, 0, 8, 1, 0, 2},
      {ObjectKind::DecimalNumber, 0, 8, 1, 0, 8},
      {ObjectKind::Text, 0, 55, 1, 0, 56},
      {ObjectKind::CheckBoxes, 0, 5, 9, 0, 1},  // one box: 1 byte whatever the count
      {ObjectKind::CheckBoxes, DisplayFlag::kManyBoxes, 5, 8, 0, 1},
      {ObjectKind::CheckBoxes, DisplayFlag::kManyBoxes, 5, 9, 0, 2},
      {ObjectKind::CheckBoxes, DisplayFlag::kManyBoxes, 5, 17, 0, 3},
      {ObjectKind::LinkButton, 0, 10, 1, 0, 88},
      {ObjectKind::Button, 0, 10, 3, 0, 0},
      {ObjectKind::Text, DisplayFlag::kList, 27, 1, 40, 40 * 28 + 16},
      {ObjectKind::ShortNumber, DisplayFlag::kList, 5, 1, 7, 7 * 2 + 16},
      {ObjectKind::DecimalNumber, DisplayFlag::kList, 5, 1, 3, 3 * 8 + 16},
  };
  for (const Case& c : cases) {
    Record r;
    CardObject o = r.view();
    o.setKind(c.kind);
    o.displayFlags() = c.display;
    o.width() = c.width;
    o.count() = c.count;
    o.setListCapacity(c.capacity);
    EXPECT_EQ(valueSizeOf(o), c.size) << int(c.kind) << " width " << int(c.width) << " count " << int(c.count);
  }
}

// The two forms of a group store different things. With kManyBoxes, box n (counted from 1) is bit
// (n - 1) % 8 of byte (n - 1) / 8. Without it the single byte holds the number of the checked box
// itself, so at most one can be checked and 0 means none.
TEST(CardRecords, CheckBoxValues) {
  Record r;
  CardObject many = r.view();
  many.setKind(ObjectKind::CheckBoxes);
  many.displayFlags() = DisplayFlag::kManyBoxes;
  many.count() = 9;
  std::array<uint8_t, 2> v{};
  setBoxChecked(many, v, 9, true);
  EXPECT_EQ(v, (std::array<uint8_t, 2>{0x00, 0x01}));  // box 9: bit 0 of the second byte
  setBoxChecked(many, v, 8, true);
  // Box 8 gives (8 - 1) / 8 = 0 and (8 - 1) % 8 = 7, so it is the top bit of the first byte, 0x80.
  EXPECT_EQ(v[0], 0x80);
  EXPECT_TRUE(isBoxChecked(many, v, 9));
  setBoxChecked(many, v, 9, false);
  EXPECT_FALSE(isBoxChecked(many, v, 9));
  EXPECT_FALSE(isBoxChecked(many, v, 17));  // beyond the value: never checked

  Record s;
  CardObject one = s.view();
  one.setKind(ObjectKind::CheckBoxes);
  one.count() = 3;
  std::array<uint8_t, 1> w{};
  setBoxChecked(one, w, 2, true);
  EXPECT_EQ(w[0], 2);
  setBoxChecked(one, w, 3, true);  // choosing another replaces it
  EXPECT_EQ(w[0], 3);
  setBoxChecked(one, w, 2, false);  // unchecking another box leaves it
  EXPECT_EQ(w[0], 3);
  EXPECT_TRUE(isBoxChecked(one, w, 3));
}

// Whether a link is empty does not depend on byte 80, where a file name may sit, but a nonzero
// byte 7 is enough to make it a link. markNewLink must also leave a value that does not count as
// empty: byte 3 becomes 0xFF, and the old name at byte 80 is cleared.
TEST(CardRecords, LinkValues) {
  std::array<uint8_t, kLinkValueSize> link{};
  EXPECT_TRUE(isEmptyLink(link));
  link[80] = 'A';  // a file name alone does not make a link
  EXPECT_TRUE(isEmptyLink(link));
  link[7] = 1;
  EXPECT_FALSE(isEmptyLink(link));
  markNewLink(link);
  EXPECT_FALSE(isEmptyLink(link));
  EXPECT_EQ(link[3], 0xFF);
  EXPECT_EQ(link[4], 0);
  EXPECT_EQ(link[80], 0);
}

// Items are placed row by row. The step from one to the next is size plus gap: 10 + 4 = 14 across
// and 1 + 1 = 2 down. With 2 columns, item 4 is in row 2, column 0, so it lies at column 2 and row
// 3 + 2 x 2 = 7.
TEST(CardRecords, ItemLayoutAndBounds) {
  Record r;
  CardObject o = r.view();
  o.setKind(ObjectKind::CheckBoxes);
  o.column() = 2;
  o.row() = 3;
  o.width() = 10;
  o.height() = 1;
  o.columnGap() = 4;
  o.rowGap() = 1;
  o.columns() = 2;
  o.count() = 5;
  EXPECT_EQ(itemCells(o, 0), (CellRect{2, 3, 10, 1}));
  EXPECT_EQ(itemCells(o, 1), (CellRect{16, 3, 10, 1}));
  EXPECT_EQ(itemCells(o, 4), (CellRect{2, 7, 10, 1}));
  EXPECT_EQ(objectCells(o), (CellRect{2, 3, 24, 5}));  // 2 x 14 - 4 across, 3 x 2 - 1 down
  // A cell is 8 pixels each way, so the cell rectangle 2, 3, 24, 5 becomes 16, 24, 192, 40.
  EXPECT_EQ(objectPixels(o), (PixelRect{16, 24, 192, 40}));

  // Number and Text reuse the gap bytes for their formats.
  Record t;
  CardObject list = t.view();
  list.setKind(ObjectKind::Text);
  list.width() = 20;
  list.height() = 6;
  list.textOptions() = TextOption::kWordWrap | TextOption::kSpecialFormat;
  list.rowGap() = 9;
  list.columns() = 1;
  list.count() = 1;
  list.displayFlags() = DisplayFlag::kList | DisplayFlag::kHasStyle;
  list.styleFlags() = StyleFlag::kScrollBar;
  EXPECT_EQ(objectCells(list), (CellRect{0, 0, 22, 6}));  // the scroll bar adds 2

  Record p;
  CardObject picture = p.view();
  picture.setKind(ObjectKind::Picture);
  picture.displayFlags() = DisplayFlag::kHasStyle;
  picture.styleFlags() = StyleFlag::kPixelGeometry;
  picture.xPixels() = 300;
  picture.yPixels() = 21;
  picture.widthPixels() = 640;
  picture.heightPixels() = 5;
  EXPECT_EQ(objectPixels(picture), (PixelRect{300, 21, 640, 5}));
  picture.displayFlags() = 0;  // style flags unread without bit 7
  EXPECT_FALSE(picture.usesPixelGeometry());
}

// Buttons and link buttons take their texts from a label item, except arrows, built-in labels and
// pixel-placed buttons without kPictureButton. The style byte counts only when display bit 7 is
// set: kPixelGeometry with display 0x80 drops the label, with display 0x00 it changes nothing.
TEST(CardRecords, WhichButtonsHaveALabelItem) {
  struct Case {
    ObjectKind kind;
    uint8_t display, style;
    bool label;
  } cases[] = {
      {ObjectKind::Button, 0x80, 0, true},
      {ObjectKind::Button, 0x09, 0, false},                          // arrow
      {ObjectKind::Button, DisplayFlag::kBuiltinLabels, 0, false},   // " Continue" / "  Cancel"
      {ObjectKind::Button, 0x80, StyleFlag::kPixelGeometry, false},  // transparent
      {ObjectKind::Button, 0x80, StyleFlag::kPixelGeometry | StyleFlag::kPictureButton, true},
      {ObjectKind::Button, 0x00, StyleFlag::kPixelGeometry, true},  // style unread
      {ObjectKind::LinkButton, 0x80, 0, true},
      {ObjectKind::LinkButton, 0x80, StyleFlag::kPixelGeometry, false},
      {ObjectKind::LinkButton, DisplayFlag::kSameFileLink, 0, true},
      {ObjectKind::Text, 0, 0, false},
  };
  for (const Case& c : cases) {
    Record r;
    CardObject o = r.view();
    o.setKind(c.kind);
    o.displayFlags() = c.display;
    o.styleFlags() = c.style;
    EXPECT_EQ(o.hasLabelItem(), c.label) << int(c.kind) << " " << int(c.display) << " " << int(c.style);
  }
}

TEST(CardRecords, NamesAndLookups) {
  std::vector<uint8_t> bytes = tv::data::programCard(tv::data::ProgramCard::kNoYesCancel);
  Card card(bytes.data(), bytes.size());
  EXPECT_EQ(card.findObjectIndex("Yes"), 1);
  EXPECT_EQ(card.findObjectIndex("yes"), -1);
  EXPECT_FALSE(card.findObject("Maybe"));
  // An object offset is 32 + 48 x index in a card with full records, so 128 is object 2. 129 is
  // inside a record and 176 is where the three-object table ends; neither starts an object.
  EXPECT_EQ(card.objectIndexAt(128), 2);
  EXPECT_EQ(card.objectIndexAt(129), -1);
  EXPECT_EQ(card.objectIndexAt(176), -1);
  EXPECT_EQ(card.buttonLabel(card.object(2), 0), " Cancel");

  // A 16-character card name fills its field without a NUL.
  card.setName("ABCDEFGHIJKLMNOPQ");
  // The 17th letter is dropped, and the reader must stop at the end of the 16-byte field by
  // itself, as there is no NUL to find.
  EXPECT_EQ(card.name(), "ABCDEFGHIJKLMNOP");
  // Object names stop at 21 characters.
  card.object(0).setName("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(card.object(0).name(), "abcdefghijklmnopqrstu");

  std::vector<uint8_t> compact = tv::data::programCard(tv::data::ProgramCard::kCardCard);
  Card dialog(compact.data(), compact.size());
  EXPECT_EQ(dialog.objectRecordSize(), kCompactObjectRecordSize);
  EXPECT_EQ(dialog.object(0).name(), "");
  EXPECT_EQ(dialog.object(0).listCapacity(), 0);
  EXPECT_EQ(dialog.buttonLabel(dialog.object(tv::data::CardCardObject::kButtons), 1), "  Cancel");
}

TEST(CardRecords, IndirectCardsAreFollowedOnce) {
  tv::platform::Arena arena(64 * 1024);
  auto load = [&](std::string_view name) { return copyCardToArena(arena, tv::data::programCard(name)); };
  tv::platform::ArenaRef current = load(tv::data::ProgramCard::kCurrentCard);
  tv::platform::ArenaRef search = load(tv::data::ProgramCard::kSearchCard);
  tv::platform::ArenaRef design = load(tv::data::ProgramCard::kNoYesCancel);
  Card indirect = cardInArena(arena, current);

  // An empty slot: the indirect card itself, with nothing on it.
  EXPECT_EQ(followIndirect(arena, indirect).data(), indirect.data());
  EXPECT_EQ(followIndirect(arena, indirect).objectCount(), 0);

  setIndirectTarget(indirect, design);
  Card target = followIndirect(arena, indirect);
  EXPECT_EQ(target.name(), "No Yes Cancel");
  EXPECT_EQ(target.size(), 211u);

  // A target that is itself indirect is not followed further.
  Card second = cardInArena(arena, search);
  // The slot of the Current Card still names the design set above, so following two steps would
  // give "No Yes Cancel"; the name "Current Card" shows that only one is taken.
  setIndirectTarget(second, current);
  EXPECT_EQ(followIndirect(arena, second).name(), "Current Card");

  // A slot that names no place in the arena is not followed.
  indirect.indirectSlot() = 0xFFFFFF00u;
  EXPECT_EQ(followIndirect(arena, indirect).data(), indirect.data());

  // Not an indirect card: never followed, slot or not.
  Card plain = cardInArena(arena, design);
  setIndirectTarget(plain, current);
  EXPECT_EQ(followIndirect(arena, plain).data(), plain.data());

  tv::platform::Arena tiny(64);
  // The card is 211 bytes and the arena 64, so the copy cannot fit; the failure comes back as
  // kNoRef, which callers have to check.
  EXPECT_EQ(copyCardToArena(tiny, tv::data::programCard(tv::data::ProgramCard::kNoYesCancel)), tv::platform::kNoRef);
}

TEST(CardRecords, BlackBoxRecordTexts) {
  std::vector<uint8_t> bytes = tv::data::programCard(tv::data::ProgramCard::kSortCard);
  Card card(bytes.data(), bytes.size());
  auto it = card.blackBoxes().begin();
  BlackBoxRecord transfer = *it;
  EXPECT_EQ(transfer.tag(), kBlackBoxTag);
  EXPECT_EQ(transfer.routineName(), "ADDSLIST");
  EXPECT_EQ(transfer.title(), "Transfer Card Var to Sort List");
  EXPECT_EQ(transfer.description(), "Add to Sort List");
  ASSERT_EQ(transfer.parameterCount(), 2);
  // Parameter values that name objects are record offsets: 32 is the card's first object and 80
  // its second.
  EXPECT_EQ(transfer.parameterValue(0), 32);
  EXPECT_EQ(transfer.parameterValue(1), 80);
  EXPECT_EQ(transfer.parameterName(1), "Destination List");
  BlackBoxRecord erase = *++it;
  EXPECT_EQ(erase.routineName(), "ERASE FROM SORT LIST");
  EXPECT_EQ(erase.parameterName(0), "SORT LIST TO ERASE FROM");
  EXPECT_EQ(erase.parameterName(1), "");  // icon bytes are zero
  int attached = 0;
  // Records are picked by their owner's record offset, 80, not by its index; the callback adds up
  // refresh() over them.
  card.forEachBlackBoxOf(80, [&](BlackBoxRecord r) { attached += r.refresh(); });
  EXPECT_EQ(attached, 2);
}

TEST(CardRecords, EventRecordIsWrittenWhole) {
  std::array<uint8_t, kEventRecordSize> bytes;
  // Filling with 0xAA first makes a byte that set() skips show up below; in a zeroed buffer, bytes
  // 3 to 8 would look right without being written.
  bytes.fill(0xAA);
  EventRecord e(bytes.data(), bytes.size());
  std::vector<uint8_t> card = tv::data::programCard(tv::data::ProgramCard::kNoYesCancel);
  Card c(card.data(), card.size());
  e.set(EventKind::kObject, 128, c.nameField());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 128);
  EXPECT_EQ(bytes[2], 0);
  for (int i = 3; i < 9; ++i) EXPECT_EQ(bytes[size_t(i)], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[9])), "No Yes Cancel");
}

}  // namespace
