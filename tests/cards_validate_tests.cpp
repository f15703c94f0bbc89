// The card validator: every program card passes, and a table of cards each
// broken in one invariant is refused, naming what is broken.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_validate.h"
#include "cards/list_value.h"
#include "data/program_cards.h"

namespace {

using namespace tv::cards;
using tv::data::programCard;
namespace PC = tv::data::ProgramCard;

// A card with a kind of every sort besides what the Sort Card has.
std::vector<uint8_t> kitchenSink() {
  CardBuilder b("Kitchen Sink");
  b.object(ObjectKind::Picture, "Photo").pixels({8, 8, 64, 48});
  b.object(ObjectKind::LongNumber, "Count").at(12, 1).size(8, 1);
  b.object(ObjectKind::DecimalNumber, "Price").at(12, 3).size(10, 1).decimalPlaces(2);
  b.text("Town", 20).at(12, 5);
  b.backgroundText(12, 7, 8, 2, "Pick\rsome\r", ItemFlag::kOptionText);
  b.checkBoxes("Colours", 9, true).at(12, 7).size(8, 1).grid(3, 9);
  ItemRef link = b.labels({" Elsewhere"}, ItemFlag::kLabel | ItemFlag::kLinkLabel);
  b.object(ObjectKind::LinkButton, "Other").at(30, 10).size(12, 2).label(link);
  ItemRef go = b.labels({" Go", " Stop"});
  b.button("Go").at(30, 13).size(8, 2).grid(2, 2, 1, 0).label(go).cancelButton(2);
  // With kArrowButtons set, the validator wants the card's last two objects to be arrow buttons,
  // so these two must stay behind the other objects added here.
  b.button().at(1, 16).size(8, 2).display(0x09);  // the two arrows
  b.button().at(10, 16).size(8, 2).display(0x09);
  b.flags(CardFlag::kArrowButtons);
  BlackBoxDefinition bare;  // no parameters, empty texts: 26 bytes
  bare.ownerIndex = 1;
  b.blackBox(bare);
  return buildOrDie(b);
}

// An embedded picture item holding no picture bytes, with an item behind it.
std::vector<uint8_t> emptyEmbeddedPicture() {
  CardBuilder b("Empty Picture");
  // Embedded, the item needs no picture number and passes even with no picture bytes. The table
  // below clears the flag in the built card, and the same 8 bytes are then too short.
  b.picture(8, 8, {}, ItemFlag::kEmbedded);
  b.backgroundText(1, 1, 5, 1, "After\r");
  return buildOrDie(b);
}

// One row of the table: base builds a fresh card that passes, breakIt spoils it, and what must
// occur in the reported problem. Rows may share a text when one check can fail in several ways.
struct Corruption {
  const char* what;  // the part of the problem text expected
  std::function<std::vector<uint8_t>()> base;
  // The Card is a view over the vector's bytes, so a row can change a field through it. A row that
  // makes the vector grow must not use the view afterwards, as the storage may have moved.
  std::function<void(std::vector<uint8_t>&, Card)> breakIt;
};

std::vector<uint8_t> sortCard() { return programCard(PC::kSortCard); }
std::vector<uint8_t> noYesCancel() { return programCard(PC::kNoYesCancel); }
std::vector<uint8_t> currentCard() { return programCard(PC::kCurrentCard); }
std::vector<uint8_t> protectCard() { return programCard(PC::kProtectCard); }

// The Sort Card's first BlackBox record.
BlackBoxRecord firstBlackBox(Card c) { return *c.blackBoxes().begin(); }

// Each row aims at one rule and has to get past the checks made before it, or another problem
// would be reported. In the No Yes Cancel card three 48-byte records starting at 32 end at 176,
// the two-byte end of the BlackBox list follows, and the background begins at 178; the offsets
// 177, 178 and 180 below come from that.
const Corruption kCorruptions[] = {
    {"shorter than", noYesCancel, [](auto& b, Card) { b.resize(20); }},
    {"totalSize not below 32768", noYesCancel, [](auto&, Card c) { c.totalSize() = 40000; }},
    {"length differs", noYesCancel, [](auto& b, Card) { b.push_back(0); }},
    {"objectCount above 127", noYesCancel,
     [](auto&, Card c) {
       c.objectCount() = 128;
       // itemCount is raised along with objectCount, because it may not be below it; otherwise
       // that rule could be the one reported.
       c.itemCount() = 130;
     }},
    {"itemCount below objectCount", noYesCancel, [](auto&, Card c) { c.itemCount() = 2; }},
    {"run-time bits", noYesCancel, [](auto&, Card c) { c.modeFlags() = ModeFlag::kNoValues; }},
    {"blackBoxOffset", noYesCancel, [](auto&, Card c) { c.blackBoxOffset() = 178; }},
    {"no room for the BlackBox list end", noYesCancel, [](auto&, Card c) { c.backgroundOffset() = 177; }},
    {"backgroundOffset beyond valueOffset", noYesCancel, [](auto&, Card c) { c.valueOffset() = 177; }},
    {"valueOffset beyond totalSize", sortCard, [](auto&, Card c) { c.valueOffset() = 2504; }},
    {"BlackBox list end is not just before", noYesCancel,
     [](auto& b, Card c) {
       // An end word early, with bytes between it and the background.
       c.backgroundOffset() = 180;
       // The end word stays at 176 while the two new bytes push the background to 180, so the list
       // no longer ends just before it. backgroundOffset is set first because the insertion may
       // move the vector's storage and leave c pointing at freed memory.
       b.insert(b.begin() + 178, {0, 0});
       c = Card(b.data(), b.size());
       // Both header fields follow the new length, 211 + 2 = 213, so that neither the length check
       // nor the value area fails first.
       c.totalSize() = uint16_t(b.size());
       c.valueOffset() = uint16_t(b.size());
     }},
    {"not ended by FFFFh", sortCard, [](auto&, Card c) { tv::storeLE<uint16_t>(c.data() + 1001, 0); }},
    {"without its tag", sortCard, [](auto&, Card c) { firstBlackBox(c).tag() = 0x1F; }},
    {"BlackBox record length", sortCard, [](auto&, Card c) { firstBlackBox(c).length() = 900; }},
    {"BlackBox record length", sortCard, [](auto&, Card c) { firstBlackBox(c).length() = 3; }},
    {"entry reference outside", kitchenSink, [](auto&, Card c) { firstBlackBox(c).entrySlot() = 12; }},
    {"entry reference outside", sortCard, [](auto&, Card c) { firstBlackBox(c).entrySlot() = 2; }},
    {"owner is not an object", sortCard, [](auto&, Card c) { firstBlackBox(c).ownerOffset() = 33; }},
    {"owner is not an object", sortCard, [](auto&, Card c) { firstBlackBox(c).ownerOffset() = 224; }},
    {"parameter names no object", sortCard,
     [](auto&, Card c) {
       // Records start at 32 + 48 x index, so near 1000 only 992 and 1040 could name an object.
       tv::storeLE<uint16_t>(firstBlackBox(c).data() + BlackBoxRecord::kFirstParameterOffset + 1, 1000);
     }},
    {"background item outside", noYesCancel, [](auto&, Card c) { c.itemCount() = 9; }},
    {"background item length", sortCard, [](auto&, Card c) { c.backgroundItemAt(1003).length() = 0; }},
    {"background item length", sortCard, [](auto&, Card c) { c.backgroundItemAt(1003).length() = 2000; }},
    {"unknown kind", sortCard, [](auto&, Card c) { c.backgroundItemAt(1003).kindByte() = 2; }},
    {"not ended inside its item", sortCard, [](auto&, Card c) { c.data()[c.valueOffset() - 1] = 'x'; }},
    {"not ended inside its item", noYesCancel, [](auto&, Card c) { c.data()[187] = 'x'; }},
    {"picture item shorter", noYesCancel,
     [](auto&, Card c) {
       BackgroundItem last = c.backgroundItemAt(200);
       last.kindByte() = 1;
       c.valueOffset() = 205;  // 5 bytes of the last item left in the design
     }},
    {"shorter than its picture number", emptyEmbeddedPicture,
     [](auto&, Card c) {
       BackgroundItem picture = c.backgroundItemAt(c.backgroundOffset());
       picture.itemFlags() = 0;  // now it names a picture in the table, in 8 bytes
     }},
    {"kind not in the table", noYesCancel, [](auto&, Card c) { c.object(1).kindByte() = 9; }},
    {"name not ended", noYesCancel, [](auto&, Card c) { std::fill_n(c.object(0).data() + 18, 22, 'N'); }},
    {"list on a kind", kitchenSink,
     [](auto&, Card c) { c.findObject("Colours")->displayFlags() = DisplayFlag::kList; }},
    {"list without capacity", sortCard, [](auto&, Card c) { c.object(1).setListCapacity(0); }},
    {"no columns", noYesCancel, [](auto&, Card c) { c.object(2).columns() = 0; }},
    {"no columns or no items", kitchenSink, [](auto&, Card c) { c.findObject("Colours")->count() = 0; }},
    {"Text of width 0", kitchenSink, [](auto&, Card c) { c.findObject("Town")->width() = 0; }},
    {"more than 15 decimal places", kitchenSink, [](auto&, Card c) { c.findObject("Price")->decimalPlaces() = 16; }},
    {"decimal places on a whole number", kitchenSink,
     [](auto&, Card c) { c.findObject("Count")->decimalPlaces() = 1; }},
    {"value outside the value area", sortCard, [](auto&, Card c) { c.object(1).valueOffset() = 1200; }},
    {"value outside the value area", sortCard, [](auto&, Card c) { c.object(1).setListCapacity(11); }},
    {"value outside the value area", kitchenSink, [](auto&, Card c) { c.findObject("Other")->valueOffset() = 0xFFFF; }},
    {"labelOffset is not a background item", noYesCancel, [](auto&, Card c) { c.object(1).labelOffset() = 23; }},
    {"labelOffset is not a background item", noYesCancel, [](auto&, Card c) { c.object(1).labelOffset() = 400; }},
    {"label item is not a label", sortCard, [](auto&, Card c) { c.object(2).labelOffset() = 0; }},
    {"fewer labels than buttons", noYesCancel, [](auto&, Card c) { c.object(0).count() = 2; }},
    {"cancelButton beyond the group", noYesCancel, [](auto&, Card c) { c.object(2).cancelButton() = 2; }},
    {"last two objects are not arrow buttons", noYesCancel, [](auto&, Card c) { c.flags() = CardFlag::kArrowButtons; }},
    {"indirect card has objects", noYesCancel, [](auto&, Card c) { c.modeFlags() = ModeFlag::kIndirect; }},
    {"stored slot is not empty", currentCard, [](auto&, Card c) { c.indirectSlot() = 0x1234; }},
    {"no reference slot", currentCard,
     [](auto& b, Card c) {
       b.resize(36);
       // The header has to agree with the shortened length, or the length check could report first
       // and the missing slot would go untested.
       c.totalSize() = 36;
     }},
    // Values of the design itself are checked as card data.
    {"list data longer than the list", sortCard, [](auto&, Card c) { c.listHeaderOf(c.object(1)).dataLength() = 261; }},
    {"more lines than its capacity", sortCard, [](auto&, Card c) { c.listHeaderOf(c.object(1)).lineCount() = 11; }},
    {"position beyond its data", sortCard, [](auto&, Card c) { c.listHeaderOf(c.object(0)).cursorOffset() = 3; }},
    {"line beyond its capacity", sortCard, [](auto&, Card c) { c.listHeaderOf(c.object(1)).topLine() = 10; }},
    {"text list not ended by NUL", sortCard,
     [](auto&, Card c) {
       c.listHeaderOf(c.object(1)).dataLength() = 2;
       // dataLength 2 makes byte 1 of the items the last one that counts, the place where the NUL
       // has to be.
       c.listItemsOf(c.object(1))[1] = 'x';
     }},
    {"text value not ended by NUL", kitchenSink,
     [](auto&, Card c) {
       auto v = c.valueOf(*c.findObject("Town"));
       std::fill(v.begin(), v.end(), 'x');
     }},
    // "Protection" is a one-of-two group.
    {"checked box beyond the group", protectCard, [](auto&, Card c) { c.valueOf(*c.findObject("Protection"))[0] = 3; }},
};

TEST(ValidateCard, AcceptsEveryProgramCardAndTheKitchenSink) {
  for (std::string_view name : tv::data::programCardNames()) {
    CardProblem p = validateCard(programCard(name));
    EXPECT_TRUE(p.ok) << name << ": " << p.what;
  }
  CardProblem p = validateCard(kitchenSink());
  EXPECT_TRUE(p.ok) << p.what;
}

TEST(ValidateCard, RefusesEachBrokenInvariant) {
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.base();
    // The untouched card must pass, so that the refusal below can come only from breakIt.
    ASSERT_TRUE(validateCard(bytes).ok);
    c.breakIt(bytes, Card(bytes.data(), bytes.size()));
    CardProblem p = validateCard(bytes);
    EXPECT_FALSE(p.ok);
    // Comparing the text as well catches a card refused for some reason other than the one the row
    // is about.
    EXPECT_NE(p.what.find(c.what), std::string::npos) << "reported: " << p.what;
  }
}

TEST(ValidateCard, AcceptsTheDesignPartAlone) {
  // A cardfile stores a design's first valueOffset bytes; its value area
  // comes from each card's data.
  std::vector<uint8_t> bytes = sortCard();
  // The cut leaves totalSize in the header unchanged, so the validator has to accept a length
  // equal to valueOffset besides the full one. The offset is read before resize shortens the
  // vector.
  bytes.resize(Card(bytes.data(), bytes.size()).valueOffset());
  CardProblem p = validateCard(bytes);
  EXPECT_TRUE(p.ok) << p.what;
}

TEST(ValidateCard, ChecksCardDataAgainstItsDesign) {
  std::vector<uint8_t> design = sortCard();
  Card card(design.data(), design.size());
  std::vector<uint8_t> values(card.valueArea().begin(), card.valueArea().end());
  EXPECT_TRUE(validateCardValues(card, values).ok);
  // One byte short is enough to be refused: the data must cover the whole value area the design
  // describes.
  values.pop_back();
  EXPECT_FALSE(validateCardValues(card, values).ok);
}

// A text list holds no more lines than its capacity, counted in its text the
// way the editor and the reader count them, whatever its header says.
TEST(ValidateCard, CountsTheLinesOfAListText) {
  std::vector<uint8_t> design = sortCard();
  Card card(design.data(), design.size());
  const CardObject items = card.object(1);  // "List of Sort Items", capacity 10
  ASSERT_EQ(items.listCapacity(), 10);
  // Each call starts from a new copy of the card's values, so one text leaves nothing behind for
  // the next.
  auto withText = [&](const std::string& text, uint16_t lineCount) {
    std::vector<uint8_t> values(card.valueArea().begin(), card.valueArea().end());
    // An object's valueOffset counts from the start of the value area, not of the card, so it
    // applies directly to this copy.
    uint8_t* v = values.data() + items.valueOffset();
    ListHeader h(v, kListHeaderSize);
    std::copy(text.begin(), text.end(), v + kListHeaderSize);
    // The count includes the ending NUL. The copy above does not write one; it is the byte the
    // card's own value area holds there.
    h.dataLength() = uint16_t(text.size() + 1);
    h.lineCount() = lineCount;
    return validateCardValues(card, values).ok;
  };
  std::string full, over;
  for (int i = 0; i < 10; ++i) full += "x\n\r";
  EXPECT_TRUE(withText(full, 10));
  over = full + "y";
  EXPECT_FALSE(withText(over, 10));
  EXPECT_FALSE(withText(over + "\r", 10));
  EXPECT_FALSE(withText(full, 11));
}

// Whatever passes the validator can be walked by every accessor without
// reading outside the card (the sanitizers watch). Every byte of each card
// is set to a few telling values in turn.
void walk(Card card) {
  for (CardObject o : card.objects()) {
    (void)o.name();
    std::span<uint8_t> v = card.valueOf(o);
    // XOR with 0 changes nothing but reads and writes the byte, so a value span reaching outside
    // the buffer trips the sanitizers.
    for (uint8_t& b : v) b ^= 0;
    for (int i = 0; i < o.count(); ++i) (void)card.buttonLabel(o, i);
    (void)objectCells(o);
    if (o.isList()) {
      ListValue list = ListValue::ofObject(card, o);
      // Items count from 1, so this also asks for one number below the first line and one past the
      // last.
      for (uint32_t n = 0; n <= list.header.lineCount() + 1u; ++n) {
        ListItemSpan s = locateListItem(list, n);
        // An ASSERT in a helper returns from the helper only; the sweep below has to look for the
        // fatal failure itself.
        ASSERT_LE(s.offset + s.length, list.items.size());
      }
      // These edits change the card in place, so the rest of the walk, with the rebuild at its
      // end, runs on the edited list.
      insertEmptyListItem(list, 2);
      deleteListItem(list, 1);
    }
  }
  for (BackgroundItem item : card.backgroundItems()) {
    (void)item.text();
    (void)item.label(3);
  }
  for (BlackBoxRecord r : card.blackBoxes()) {
    (void)r.routineName();
    (void)r.parameterName(r.parameterCount());
    // The name above is asked for one index past the last parameter, the values just for those
    // that exist.
    for (int i = 0; i < r.parameterCount(); ++i) (void)r.parameterValue(i);
  }
  (void)designExtentCells(card);
  EXPECT_TRUE(CardBuilder::fromCard(card).build().ok);
}

TEST(ValidateCard, WhatPassesIsSafeToWalk) {
  const uint8_t kValues[] = {0x00, 0x01, 0x7F, 0xFF};
  for (std::string_view name : {PC::kSortCard, PC::kNoYesCancel, PC::kCurrentCard, PC::kActionCard}) {
    const std::vector<uint8_t> original = programCard(name);
    int passed = 0;
    for (size_t at = 0; at < original.size(); ++at) {
      for (uint8_t value : kValues) {
        std::vector<uint8_t> bytes = original;
        // An unchanged card would pass and count in passed, which is meant to show that altered
        // cards get through.
        if (bytes[at] == value) continue;
        bytes[at] = value;
        if (!validateCard(bytes).ok) continue;
        ++passed;
        walk(Card(bytes.data(), bytes.size()));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    EXPECT_GT(passed, 0) << name;  // the sweep reached cards that pass
  }
  std::vector<uint8_t> sink = kitchenSink();
  for (size_t at = 0; at < sink.size(); ++at) {
    std::vector<uint8_t> bytes = sink;
    bytes[at] = 0xFF;
    if (validateCard(bytes).ok) walk(Card(bytes.data(), bytes.size()));
  }
}

}  // namespace
