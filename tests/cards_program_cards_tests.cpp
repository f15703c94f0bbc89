// The program's own cards: the two cards whose bytes are fixed exactly
// (No Yes Cancel, Sort Card), the layouts others depend on, and the Sort
// Card's BlackBox routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "cards/list_value.h"
#include "data/program_blackboxes.h"
#include "data/program_cards.h"

namespace {

using namespace tv::cards;
using namespace tv::data;

// The expected bytes are written at the offsets of the record layout
// directly, independent of the views and the builder under test.
struct Expected {
  // Zero-filled, so a test writes only the bytes that differ from zero, and the comparison still
  // covers the rest. The writers use at(), which throws when an offset lies outside the record.
  std::vector<uint8_t> bytes;
  explicit Expected(size_t n) : bytes(n, 0) {}
  void u8(size_t at, uint8_t v) { bytes.at(at) = v; }
  void u16(size_t at, uint16_t v) {
    // Low byte first: 211 is stored as D3 00.
    bytes.at(at) = uint8_t(v);
    bytes.at(at + 1) = uint8_t(v >> 8);
  }
  // Writes no terminator and relies on the zero fill for it. Only the first offset is checked, so
  // the text must end inside the record.
  void str(size_t at, std::string_view s) { std::memcpy(&bytes.at(at), s.data(), s.size()); }
};

TEST(ProgramCards, NoYesCancelIsTheDocumented211Bytes) {
  // The parts add up without gaps: a 32-byte header, three objects of 48 bytes up to 176, a 2-byte
  // end mark up to 178, and labels of 10 + 12 + 11 bytes up to 211.
  Expected e(211);
  // Objects and background items together: three buttons and three labels.
  e.u8(2, 6);      // itemCount
  e.u8(3, 3);      // objectCount
  e.u16(4, 211);   // totalSize
  e.u16(6, 211);   // valueOffset: no values
  e.u16(8, 178);   // backgroundOffset
  e.u16(10, 176);  // blackBoxOffset
  e.u8(12, 20);
  e.u8(13, 9);
  e.u8(14, 35);
  e.u8(15, 7);
  e.str(16, "No Yes Cancel");
  struct Button {
    size_t at;
    const char* name;
    uint8_t column, width;
    uint16_t label;
    uint8_t cancel;
  };
  // The label field is an offset from the background area at 178, not from the start of the card.
  // The labels lie in another order than the buttons: No at 0, Cancel at 10, Yes at 22.
  for (Button b :
       {Button{32, "No", 0, 10, 0, 0}, Button{80, "Yes", 12, 11, 22, 0}, Button{128, "Cancel", 25, 10, 10, 1}}) {
    e.u8(b.at + 0, 13);    // kind Button
    e.u8(b.at + 1, 0x80);  // displayFlags
    e.u8(b.at + 6, b.column);
    e.u8(b.at + 7, 4);
    e.u8(b.at + 8, b.width);
    e.u8(b.at + 9, 2);
    e.u8(b.at + 12, 1);  // columns
    e.u8(b.at + 13, 1);  // count
    e.u16(b.at + 14, b.label);
    // Number of the cancelling button within its object, counted from 1. Zero means that the
    // object has none.
    e.u8(b.at + 16, b.cancel);
    e.str(b.at + 18, b.name);
  }
  // End mark of the BlackBox chain. With no records in it, the mark directly follows the last
  // object.
  e.u16(176, 0xFFFF);
  struct Label {
    size_t at;
    uint16_t length;
    const char* text;
  };
  for (Label l : {Label{178, 10, "   No"}, Label{188, 12, " Cancel"}, Label{200, 11, "   Yes"}}) {
    e.u8(l.at, 0);
    e.u8(l.at + 1, 0x01);
    // The length covers 4 bytes of header, the text and its terminating zero, so "   No" gives 4 +
    // 5 + 1 = 10. It also leads to the next label: 178 + 10 = 188.
    e.u16(l.at + 2, l.length);
    e.str(l.at + 4, l.text);
  }
  EXPECT_EQ(programCard(ProgramCard::kNoYesCancel), e.bytes);
}

TEST(ProgramCards, SortCardHasTheDocumentedLayout) {
  std::vector<uint8_t> bytes = programCard(ProgramCard::kSortCard);
  // The offsets checked below chain up to this size: four 48-byte objects end at 224, BlackBoxes
  // and end mark at 1003, background at 1091, and 1412 bytes of values end at 2503.
  ASSERT_EQ(bytes.size(), 2503u);
  Card card(bytes.data(), bytes.size());
  EXPECT_EQ(card.flags(), 0x26);
  EXPECT_EQ(card.modeFlags(), 0);
  EXPECT_EQ(card.itemCount(), 8);
  EXPECT_EQ(card.objectCount(), 4);
  EXPECT_EQ(card.totalSize(), 2503);
  EXPECT_EQ(card.valueOffset(), 1091);
  EXPECT_EQ(card.backgroundOffset(), 1003);
  EXPECT_EQ(card.blackBoxOffset(), 224);
  EXPECT_EQ((CellRect{card.column(), card.row(), card.width(), card.height()}), (CellRect{4, 4, 71, 20}));

  CardObject vars = card.object(0), items = card.object(1), sort = card.object(2), cancel = card.object(3);
  EXPECT_EQ(vars.name(), "List of Card Vars");
  EXPECT_EQ(vars.kind(), ObjectKind::Text);
  EXPECT_EQ(vars.displayFlags(), 0xC4);
  EXPECT_EQ(vars.styleFlags(), 0x05);
  EXPECT_EQ((CellRect{vars.column(), vars.row(), vars.width(), vars.height()}), (CellRect{5, 3, 27, 12}));
  EXPECT_EQ(vars.textOptions(), 0x01);
  EXPECT_EQ(vars.columns(), 1);
  EXPECT_EQ(vars.count(), 1);
  EXPECT_EQ(vars.valueOffset(), 0);
  EXPECT_EQ(vars.listCapacity(), 40);
  // A 16-byte list header plus 40 lines of 27 + 1 bytes: 16 + 1120 = 1136. The next list's value
  // starts right there.
  EXPECT_EQ(valueSizeOf(vars), 1136u);

  EXPECT_EQ(items.name(), "List of Sort Items");
  EXPECT_EQ(items.displayFlags(), 0xC4);
  EXPECT_EQ(items.styleFlags(), 0x04);
  EXPECT_EQ((CellRect{items.column(), items.row(), items.width(), items.height()}), (CellRect{40, 4, 25, 10}));
  EXPECT_EQ(items.valueOffset(), 1136);
  EXPECT_EQ(items.listCapacity(), 10);
  // Same rule with 10 lines of 25 + 1 bytes: 16 + 260 = 276.
  EXPECT_EQ(valueSizeOf(items), 276u);

  EXPECT_EQ(sort.name(), "Sort File");
  EXPECT_EQ((CellRect{sort.column(), sort.row(), sort.width(), sort.height()}), (CellRect{16, 17, 13, 2}));
  // Counted from the start of the background area, so the 30-byte heading before it gives 30. The
  // Cancel label follows after another 15 bytes, at 45.
  EXPECT_EQ(sort.labelOffset(), 30);
  EXPECT_EQ(sort.cancelButton(), 0);
  EXPECT_EQ(cancel.name(), "Cancel");
  EXPECT_EQ((CellRect{cancel.column(), cancel.row(), cancel.width(), cancel.height()}), (CellRect{40, 17, 10, 2}));
  EXPECT_EQ(cancel.labelOffset(), 45);
  EXPECT_EQ(cancel.cancelButton(), 1);

  std::vector<std::tuple<size_t, int, int>> boxes;  // offset, length, refresh
  for (BlackBoxRecord r : card.blackBoxes())
    boxes.emplace_back(size_t(r.data() - card.data()), r.length(), r.refresh());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], std::make_tuple(size_t(224), 397, 3));
  EXPECT_EQ(boxes[1], std::make_tuple(size_t(621), 380, 2));
  // The second record ends at 621 + 380 = 1001, where the end mark takes the last two bytes before
  // the background at 1003.
  EXPECT_EQ(tv::loadLE<uint16_t>(&bytes[1001]), 0xFFFF);
  std::vector<uint16_t> owners;
  for (BlackBoxRecord r : card.blackBoxes()) owners.push_back(r.ownerOffset());
  // Owners are given as object offsets in the card: 32 is the first list and 80, one 48-byte
  // record on, the second.
  EXPECT_EQ(owners, (std::vector<uint16_t>{32, 80}));

  // A text item needs nine bytes beyond its characters, a label only five: "Objects on the Card:"
  // with its CR is 21 + 9 = 30, " Sort File" is 10 + 5 = 15.
  std::vector<std::pair<int, std::string>> background;  // length, text or first label
  for (BackgroundItem item : card.backgroundItems())
    background.emplace_back(item.length(), std::string(item.isLabel() ? item.label(0) : item.text()));
  EXPECT_EQ(background,
            (std::vector<std::pair<int, std::string>>{
                {30, "Objects on the Card:\r"}, {15, " Sort File"}, {12, " Cancel"}, {31, "Objects to Sort with:\r"}}));
  BackgroundItem first = card.backgroundItemAt(1003);
  EXPECT_EQ((CellRect{first.column(), first.row(), first.width(), first.height()}), (CellRect{4, 1, 25, 1}));
  // 57 is the sum of the three lengths before it, 30 + 15 + 12.
  BackgroundItem last = card.backgroundItemAt(1003 + 57);
  EXPECT_EQ((CellRect{last.column(), last.row(), last.width(), last.height()}), (CellRect{39, 2, 30, 1}));

  // Values: 1136 + 276 bytes, the list headers holding only their capacity.
  EXPECT_EQ(card.valueArea().size(), 1412u);
  std::vector<uint8_t> expectedValues(1412, 0);
  // The capacity sits at byte 12 of a list header, low byte first, so one byte is enough for 40
  // and for 10.
  expectedValues[12] = 40;
  expectedValues[1136 + 12] = 10;
  EXPECT_TRUE(std::equal(expectedValues.begin(), expectedValues.end(), card.valueArea().begin()));
}

TEST(ProgramCards, EveryCardIsSoundAndCarriesItsName) {
  for (std::string_view name : programCardNames()) {
    SCOPED_TRACE(std::string(name));
    const std::vector<uint8_t>& bytes = programCard(name);
    // An unknown name yields an empty vector, as the last check of this test shows, so stop here
    // before a Card is laid over no bytes.
    ASSERT_FALSE(bytes.empty());
    CardProblem p = validateCard(bytes);
    EXPECT_TRUE(p.ok) << p.what;
    // Card wants a writable pointer, but these bytes are held as const. Nothing in this loop may
    // write through the card.
    Card card(const_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(card.name(), name);
    // Designer dialogs are compact; every other card has named objects.
    EXPECT_EQ(card.isCompact(), name.back() == '!' || name == ProgramCard::kCardCard);
  }
  EXPECT_TRUE(programCard("No Such Card").empty());
}

TEST(ProgramCards, IndirectCardsAre38BytesWithAnEmptySlot) {
  for (std::string_view name : {ProgramCard::kCurrentCard, ProgramCard::kNewCard, ProgramCard::kSearchCard}) {
    std::vector<uint8_t> bytes = programCard(name);
    Card card(bytes.data(), bytes.size());
    // The 32-byte header, the 2-byte end mark of an empty BlackBox chain and the 4-byte slot.
    // Background and values both start at 34, so the background is empty and the slot is the whole
    // value area.
    EXPECT_EQ(bytes.size(), 38u);
    EXPECT_TRUE(card.isIndirect());
    EXPECT_EQ(card.objectCount(), 0);
    EXPECT_EQ(card.blackBoxOffset(), 32);
    EXPECT_EQ(card.backgroundOffset(), 34);
    EXPECT_EQ(card.valueOffset(), 34);
    EXPECT_EQ(card.indirectSlot().get(), 0u);
  }
}

TEST(ProgramCards, ObjectsOthersAddressByOffsetOrValue) {
  // Event conditions compare object offsets; the option file stores the
  // Preference Card's values as they lie.
  auto offsetOf = [](std::string_view cardName, std::string_view object) {
    std::vector<uint8_t> bytes = programCard(cardName);
    Card card(bytes.data(), bytes.size());
    return card.objectOffset(card.findObjectIndex(object));
  };
  // Object records start at 0x20 and are 0x30 bytes long, so the three offsets are simply first,
  // second and third object. Reordering the objects of these cards would change what the
  // conditions match.
  EXPECT_EQ(offsetOf(ProgramCard::kAddPosition, "Insert in Current"), 0x20u);
  EXPECT_EQ(offsetOf(ProgramCard::kAddPosition, "Add to End of File"), 0x50u);
  EXPECT_EQ(offsetOf(ProgramCard::kAddPosition, "Cancel the Add"), 0x80u);
  EXPECT_EQ(offsetOf(ProgramCard::kDuplicateCard, "Rename the CardFile"), 0x20u);
  EXPECT_EQ(offsetOf(ProgramCard::kDuplicateCard, "Replace the CardFile"), 0x50u);
  EXPECT_EQ(offsetOf(ProgramCard::kDuplicateCard, "Cancel"), 0x80u);

  std::vector<uint8_t> bytes = programCard(ProgramCard::kPreferenceCard);
  Card pref(bytes.data(), bytes.size());
  EXPECT_EQ(pref.valueArea().size(), 154u);
  struct Value {
    const char* name;
    uint16_t offset;
    size_t size;
  };
  // Each value begins where the one before ends: 75 + 76 = 151, then 2 and 1 more make the 154
  // bytes of the whole area. A changed size shifts everything behind it.
  for (Value v : {Value{"Menu Key List", 0, 75}, Value{"Option Match List", 75, 76},
                  Value{"Total Control Keys", 151, 2}, Value{"Preference Options", 153, 1}}) {
    auto o = pref.findObject(v.name);
    ASSERT_TRUE(o) << v.name;
    EXPECT_EQ(o->valueOffset(), v.offset) << v.name;
    EXPECT_EQ(valueSizeOf(*o), v.size) << v.name;
  }
  EXPECT_EQ(pref.valueOf(*pref.findObject("Preference Options"))[0], 0x01);  // Confirm all Deletions

  std::vector<uint8_t> info = programCard(ProgramCard::kShowInfoCard);
  Card show(info.data(), info.size());
  // A name that is not found gives a negative index. The checks go by name, so the order of these
  // objects is free.
  for (const char* name : {"File Name", "Protect Status", "Total Cards", "Current Card", "File Size", "Unused Amount",
                           "Total Images", "Continue"})
    EXPECT_GE(show.findObjectIndex(name), 0) << name;
  EXPECT_EQ(valueSizeOf(*show.findObject("File Name")), 56u);
}

TEST(ProgramCards, DesignerDialogsPlaceTheirControls) {
  struct Control {
    int index;
    ObjectKind kind;
    int column, row, count;
  };
  struct Dialog {
    std::string_view name;
    int column, row;
    std::vector<Control> controls;
  };
  using K = ObjectKind;
  // Positions are relative to the card. In the action card the button role and the link target
  // share column 2, row 5, which works because only one of them is visible at a time.
  const Dialog dialogs[] = {
      {ProgramCard::kNumberCard,
       4,
       5,
       {{NumberCardObject::kName, K::Text, 25, 2, 1},
        {NumberCardObject::kKind, K::CheckBoxes, 2, 5, 3},
        {NumberCardObject::kDecimalPlaces, K::ShortNumber, 65, 9, 1},
        {NumberCardObject::kFormat, K::CheckBoxes, 38, 11, 3},
        {NumberCardObject::kList, K::CheckBoxes, 2, 13, 1},
        {NumberCardObject::kButtons, K::Button, 5, 16, 2},
        {NumberCardObject::kLabelIt, K::CheckBoxes, 2, 18, 1}}},
      {ProgramCard::kStringCard,
       5,
       5,
       {{StringCardObject::kName, K::Text, 9, 2, 1},
        {StringCardObject::kList, K::CheckBoxes, 2, 5, 1},
        {StringCardObject::kOptions, K::CheckBoxes, 2, 9, 3},
        {StringCardObject::kButtons, K::Button, 20, 16, 2},
        {StringCardObject::kLabelIt, K::CheckBoxes, 2, 18, 1}}},
      {ProgramCard::kChecksCard,
       17,
       5,
       {{ChecksCardObject::kName, K::Text, 15, 2, 1},
        {ChecksCardObject::kHowMany, K::CheckBoxes, 5, 5, 2},
        {ChecksCardObject::kOnOffSwitch, K::CheckBoxes, 5, 10, 1},
        {ChecksCardObject::kButtons, K::Button, 8, 13, 2}}},
      {ProgramCard::kImageCard,
       10,
       8,
       {{ImageCardObject::kName, K::Text, 30, 2, 1}, {ImageCardObject::kButtons, K::Button, 10, 5, 2}}},
      {ProgramCard::kActionCard,
       5,
       5,
       {{ActionCardObject::kName, K::Text, 9, 2, 1},
        {ActionCardObject::kButtonRole, K::CheckBoxes, 2, 5, 3},
        {ActionCardObject::kLinkTarget, K::CheckBoxes, 2, 5, 2},
        {ActionCardObject::kStyle, K::CheckBoxes, 40, 5, 3},
        {ActionCardObject::kBox, K::CheckBoxes, 40, 12, 1},
        {ActionCardObject::kButtons, K::Button, 18, 16, 2}}},
      {ProgramCard::kCardListCard,
       10,
       6,
       {{CardListCardObject::kItemCount, K::ShortNumber, 31, 2, 1},
        {CardListCardObject::kChooseOnly, K::CheckBoxes, 2, 5, 2},
        {CardListCardObject::kButtons, K::Button, 10, 14, 2}}},
      {ProgramCard::kDisplayFlags,
       15,
       7,
       {{DisplayFlagsObject::kMode, K::CheckBoxes, 5, 2, 3},
        {DisplayFlagsObject::kBox, K::CheckBoxes, 5, 9, 1},
        {DisplayFlagsObject::kButtons, K::Button, 10, 12, 2}}},
      {ProgramCard::kCardCard,
       15,
       5,
       {{CardCardObject::kName, K::Text, 20, 2, 1},
        {CardCardObject::kOptions, K::CheckBoxes, 2, 5, 2},
        {CardCardObject::kButtons, K::Button, 10, 10, 2}}},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(std::string(d.name));
    std::vector<uint8_t> bytes = programCard(d.name);
    Card card(bytes.data(), bytes.size());
    EXPECT_EQ(card.column(), d.column);
    EXPECT_EQ(card.row(), d.row);
    // Equality makes the table complete: an object added to a dialog fails here until it is listed
    // above.
    EXPECT_EQ(card.objectCount(), int(d.controls.size()));
    for (const Control& c : d.controls) {
      CardObject o = card.object(c.index);
      EXPECT_EQ(o.kind(), c.kind) << c.index;
      EXPECT_EQ(o.column(), c.column) << c.index;
      EXPECT_EQ(o.row(), c.row) << c.index;
      EXPECT_EQ(o.count(), c.count) << c.index;
    }
    // The Continue / Cancel pair (last but for a box under it).
    const auto pair =
        std::find_if(d.controls.begin(), d.controls.end(), [](const Control& c) { return c.kind == K::Button; });
    // Stops before pair is dereferenced, should a dialog in the table have no button entry.
    ASSERT_NE(pair, d.controls.end());
    CardObject buttons = card.object(pair->index);
    EXPECT_EQ(card.buttonLabel(buttons, 0), " Continue");
    EXPECT_EQ(card.buttonLabel(buttons, 1), "  Cancel");
    // Counted from 1, whereas buttonLabel counts from 0: button 2 is the one labelled with index
    // 1, Cancel.
    EXPECT_EQ(buttons.cancelButton(), 2);
    // The card reaches round its controls (and its box) on an 80-column screen.
    EXPECT_LE(card.column() + card.width(), 80);
    CellRect last = objectCells(buttons);
    // Rows count from 0, so the height must exceed the last row used. Buttons that start at row 16
    // and are 2 rows high end at row 17 and need a height of at least 18.
    EXPECT_GT(card.height(), last.row + last.heightCells - 1);
  }
}

TEST(ProgramCards, ActionCardSwitchesBetweenButtonAndLinkForms) {
  std::vector<uint8_t> bytes = programCard(ProgramCard::kActionCard);
  Card card(bytes.data(), bytes.size());
  CardObject role = card.object(ActionCardObject::kButtonRole);
  CardObject link = card.object(ActionCardObject::kLinkTarget);
  EXPECT_EQ(role.valueOffset(), link.valueOffset());  // one shared value
  EXPECT_FALSE(role.hasDisplay(DisplayFlag::kInvisible));
  EXPECT_TRUE(link.hasDisplay(DisplayFlag::kInvisible));
  // Reads the background afresh on each call, because showActionCardFor changes the card's bytes
  // between calls. Labels are skipped, so what counts is the free text standing on the card.
  auto drawnTexts = [&] {
    std::vector<std::string> texts;
    for (BackgroundItem item : card.backgroundItems())
      if (!item.isLabel()) texts.emplace_back(item.text());
    return texts;
  };
  auto mentions = [](const std::vector<std::string>& texts, std::string_view s) {
    for (const std::string& t : texts)
      if (t.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(mentions(drawnTexts(), "A Completion Button"));
  EXPECT_FALSE(mentions(drawnTexts(), "A Link to a Card in Another File"));
  showActionCardFor(card, true);
  // role and link were made before the switch and still show the new flags, since they look into
  // the card's bytes and hold no copy.
  EXPECT_TRUE(role.hasDisplay(DisplayFlag::kInvisible));
  EXPECT_FALSE(link.hasDisplay(DisplayFlag::kInvisible));
  EXPECT_FALSE(mentions(drawnTexts(), "A Completion Button"));
  EXPECT_TRUE(mentions(drawnTexts(), "A Link to a Card in Another File"));
  // The style choices belong to both forms, so their text has to survive the switch.
  EXPECT_TRUE(mentions(drawnTexts(), "Regular Button"));
  showActionCardFor(card, false);
  // Switching there and back must restore every byte, not just the visible flags.
  EXPECT_EQ(std::vector<uint8_t>(bytes), programCard(ProgramCard::kActionCard));
}

// --- the Sort Card's BlackBoxes ---------------------------------------------

class SortCardLists : public ::testing::Test {
 protected:
  // The order of these members matters: card points into bytes, and both lists are made from card.
  // Each must be initialised before the next uses it.
  std::vector<uint8_t> bytes = programCard(ProgramCard::kSortCard);
  Card card{bytes.data(), bytes.size()};
  ListValue vars = ListValue::ofObject(card, card.object(0));
  ListValue sortList = ListValue::ofObject(card, card.object(1));

  // Puts a list into a known state the way the BlackBoxes expect it: text, terminating zero, a
  // length that counts the zero, and the line count. The count is taken as given and not derived
  // from the text. The cursor stays where it was, so tests that depend on it set it afterwards.
  // The text must fit the list, as nothing checks it.
  void setText(ListValue& list, std::string_view text, int lines) {
    std::memcpy(list.items.data(), text.data(), text.size());
    list.items[text.size()] = 0;
    list.header.dataLength() = uint16_t(text.size() + 1);
    list.header.lineCount() = uint16_t(lines);
  }
  // Stops at the first zero, so leftovers of a longer earlier text do not show. That is why the
  // tests check dataLength as well.
  std::string text(const ListValue& list) { return std::string(reinterpret_cast<const char*>(list.items.data())); }
  // Finds the record by its place in the chain: 0 is the transfer into the sort list, 1 the erase
  // from it. A number past the end returns false, so a missing record fails the caller's ASSERT.
  bool run(int box) {
    int i = 0;
    for (BlackBoxRecord r : card.blackBoxes())
      if (i++ == box) return programBlackBoxes().run(card, r);
    return false;
  }
};

TEST_F(SortCardLists, TransferAppendsTheSelectedNameWithSeparators) {
  setText(vars, "Age\n\rName\n\rTown\n\r", 3);
  // "Age" takes offsets 0 to 2 and its separator 3 and 4, so the next name starts at 5. The cursor
  // offset selects the line to transfer.
  vars.header.cursorOffset() = 5;  // "Name"
  ASSERT_TRUE(run(0));
  EXPECT_EQ(text(sortList), "Name");
  EXPECT_EQ(sortList.header.dataLength(), 5);
  EXPECT_EQ(sortList.header.lineCount(), 1);
  vars.header.cursorOffset() = 0;
  ASSERT_TRUE(run(0));
  ASSERT_TRUE(run(0));  // the same name may be added twice
  EXPECT_EQ(text(sortList), "Name\n\rAge\n\rAge");
  // The separator goes between names and not behind the last: 4 + 2 + 3 + 2 + 3 = 14 characters,
  // and the zero makes 15.
  EXPECT_EQ(sortList.header.dataLength(), 15);
  EXPECT_EQ(sortList.header.lineCount(), 3);
}

TEST_F(SortCardLists, TransferStopsAtTenNames) {
  setText(vars, "A\n\r", 1);
  // Runs 11 and 12 find the list full. They still succeed, but add nothing.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(run(0));
  EXPECT_EQ(sortList.header.lineCount(), 10);
  // Ten one-letter names and nine 2-byte separators, 28 characters in all.
  EXPECT_EQ(text(sortList).size(), 10u + 9u * 2u);
}

TEST_F(SortCardLists, EraseTakesOneSeparatorWithTheLine) {
  struct Case {
    const char* before;
    int lines;
    uint16_t cursor;
    const char* after;
  } cases[] = {
      {"Age\n\rName\n\rTown", 3, 5, "Age\n\rTown"},   // middle: the separator behind
      {"Age\n\rName\n\rTown", 3, 0, "Name\n\rTown"},  // first
      {"Age\n\rName\n\rTown", 3, 11, "Age\n\rName"},  // last: the separator before
      {"Age", 1, 0, ""},                              // the only line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    setText(sortList, c.before, c.lines);
    // Set after setText, which leaves the cursor of the previous case in place.
    sortList.header.cursorOffset() = c.cursor;
    ASSERT_TRUE(run(1));
    EXPECT_EQ(text(sortList), c.after);
    EXPECT_EQ(sortList.header.lineCount(), c.lines - 1);
    EXPECT_EQ(sortList.header.dataLength(), std::strlen(c.after) + 1);
    // The cursor may not stay behind the end of the text. In the last-line case it starts at 11
    // while only the 9 characters of "Age", the separator and "Name" remain, so the erase has to
    // pull it back.
    EXPECT_LE(sortList.header.cursorOffset(), std::strlen(c.after));
  }
  setText(sortList, "", 0);
  // Erasing from an empty list still reports success, and the unsigned line count must stay 0 and
  // not wrap round.
  ASSERT_TRUE(run(1));  // an empty list: nothing
  EXPECT_EQ(sortList.header.lineCount(), 0);
}

}  // namespace
