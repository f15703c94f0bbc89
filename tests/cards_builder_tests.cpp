// The card builder: header counts and offsets follow what was declared,
// cards taken apart rebuild to the same bytes, and what cannot be a card
// is refused.
#include <gtest/gtest.h>

#include <vector>

#include "cards/card_builder.h"
#include "cards/card_validate.h"
#include "data/program_cards.h"

namespace {

using namespace tv::cards;

TEST(CardBuilder, KeepsOffsetsAndCountsConsistent) {
  CardBuilder b("Mixed");
  // at() and size() before the first object place the card itself; after an object call they apply
  // to that object.
  b.at(2, 3).size(60, 18);
  b.text("Town", 20).at(1, 1);
  b.object(ObjectKind::DecimalNumber, "Price").at(1, 3).size(10, 1).decimalPlaces(2);
  b.backgroundText(1, 12, 10, 1, "Note\r");
  b.checkBoxes("Colours", 9, true).at(1, 5).size(8, 1).grid(3, 9, 1, 0);
  // The reference covers the run of labels: button 0 of the group takes " OK" and button 1 takes "
  // Stop".
  ItemRef label = b.labels({" OK", " Stop"});
  b.button("Go").at(30, 10).size(8, 2).grid(2, 2, 2, 0).label(label).cancelButton(2);
  b.object(ObjectKind::ShortNumber, "Ages").at(40, 1).size(5, 4).list(7);
  CardBuildResult r = b.build();
  ASSERT_TRUE(r.ok) << r.problem;
  Card card(r.bytes.data(), r.bytes.size());

  EXPECT_EQ(card.objectCount(), 5);
  EXPECT_EQ(card.itemCount(), 7);
  // The header takes 32 bytes and each object record 48, so the section starts at 272. With no
  // BlackBox declared it still takes 2 bytes, which puts the background at 274 and the values at
  // 302.
  EXPECT_EQ(card.blackBoxOffset(), 32 + 5 * 48);
  EXPECT_EQ(card.backgroundOffset(), card.blackBoxOffset() + 2);
  EXPECT_EQ(card.valueOffset(), card.backgroundOffset() + (8 + 6) + (4 + 4 + 6));
  // Values in object order: 21 + 8 + 2 + (7 * 2 + 16); the button has none.
  EXPECT_EQ(card.totalSize(), card.valueOffset() + 21 + 8 + 2 + 30);
  // Value offsets count from the start of the value section, not of the card. "Town" takes 20
  // characters plus a terminator, the decimal 8 bytes, and nine check boxes 2 bytes at one bit
  // each: 21, 29, 31. The button between "Colours" and "Ages" moves nothing.
  EXPECT_EQ(card.findObject("Price")->valueOffset(), 21);
  EXPECT_EQ(card.findObject("Colours")->valueOffset(), 29);
  EXPECT_EQ(card.findObject("Ages")->valueOffset(), 31);
  EXPECT_EQ(card.listHeaderOf(*card.findObject("Ages")).capacity(), 7);
  EXPECT_EQ(card.buttonLabel(*card.findObject("Go"), 1), " Stop");
  CardProblem p = validateCard(r.bytes);
  EXPECT_TRUE(p.ok) << p.what;
}

TEST(CardBuilder, RebuildsEveryProgramCardByteForByte) {
  for (std::string_view name : tv::data::programCardNames()) {
    SCOPED_TRACE(std::string(name));
    std::vector<uint8_t> bytes = tv::data::programCard(name);
    CardBuildResult r = CardBuilder::fromCard(Card(bytes.data(), bytes.size())).build();
    // A failed build ends the whole test, while differing bytes are only recorded and the loop
    // goes on to the next card.
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.bytes, bytes);
  }
}

TEST(CardBuilder, RemovingAnObjectRelinksLabelsAndBlackBoxes) {
  std::vector<uint8_t> sort = tv::data::programCard(tv::data::ProgramCard::kSortCard);
  CardBuilder b = CardBuilder::fromCard(Card(sort.data(), sort.size()));
  // A refused removal must leave the builder as it was, because index 2 below still has to mean
  // "Sort File".
  EXPECT_FALSE(b.removeObject(0));  // a BlackBox belongs to it
  EXPECT_FALSE(b.removeObject(1));
  ASSERT_TRUE(b.removeObject(2));  // "Sort File"
  CardBuildResult r = b.build();
  ASSERT_TRUE(r.ok) << r.problem;
  Card card(r.bytes.data(), r.bytes.size());
  EXPECT_EQ(card.objectCount(), 3);
  EXPECT_EQ(card.buttonLabel(*card.findObject("Cancel"), 0), " Cancel");
  std::vector<uint16_t> owners;
  for (BlackBoxRecord rec : card.blackBoxes()) {
    owners.push_back(rec.ownerOffset());
    // The parameter holds the offset of an object record. Records behind the removed one move down
    // by 48 bytes, so an offset that was not adjusted could miss the start of a record.
    EXPECT_GE(card.objectIndexAt(rec.parameterValue(0)), 0);
  }
  // Owners are named by record offset: object 0 is at 32 and object 1 at 32 + 48 = 80.
  EXPECT_EQ(owners, (std::vector<uint16_t>{32, 80}));
  CardProblem p = validateCard(r.bytes);
  EXPECT_TRUE(p.ok) << p.what;
}

TEST(CardBuilder, RefusesWhatCannotBeACard) {
  {
    CardBuilder b("Too big");
    b.text("Huge", 200).size(200, 10).list(200);  // 200 * 201 + 16 bytes
    CardBuildResult r = b.build();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.problem.empty());
  }
  {
    CardBuilder b("Compact list");
    b.compact().text({}, 10).list(3);
    EXPECT_FALSE(b.build().ok);
  }
  {
    CardBuilder b("Many");
    for (int i = 0; i < 128; ++i) b.button();
    EXPECT_FALSE(b.build().ok);
  }
  {
    CardBuilder b("Lost label");
    // No item has been declared, so the reference points at nothing. The error comes out of
    // build(), not out of label().
    b.button("B").label(ItemRef{3});
    EXPECT_FALSE(b.build().ok);
  }
}

TEST(CardBuilder, FitsTheCardAroundItsContents) {
  CardBuilder b("Fit");
  b.flags(CardFlag::kPutInBox).fitSize();
  b.text("Name", 20).at(3, 2);                           // right edge 3 + 20 + 2
  b.button("Go").at(1, 6).size(10, 2).grid(2, 2, 4, 0);  // 1 + 14 * 1 + 10 + 2 = 27
  b.backgroundText(2, 9, 12, 2, "a\rb\r");               // bottom edge 11
  CardBuildResult r = b.build();
  ASSERT_TRUE(r.ok);
  Card card(r.bytes.data(), r.bytes.size());
  // The widest object decides: the button group's 27 beats the text's 25 and the background's 2 +
  // 12 = 14.
  EXPECT_EQ(card.width(), 27 + 2);  // the box adds 2 across
  EXPECT_EQ(card.height(), 11 + 1);
}

}  // namespace

namespace {

TEST(CardBuilder, RemovingAnItemKeepsLabelsPointingRight) {
  CardBuilder b("Items");
  b.backgroundText(0, 0, 5, 1, "Top\r");
  ItemRef ok = b.labels({" OK"});
  b.button("OK").at(0, 2).size(5, 2).label(ok);
  EXPECT_FALSE(b.removeItem(ok.index));  // the button's label stays
  EXPECT_TRUE(b.removeItem(0));
  CardBuildResult r = b.build();
  ASSERT_TRUE(r.ok);
  Card card(r.bytes.data(), r.bytes.size());
  EXPECT_EQ(card.itemCount(), 2);
  // With the text in front of it gone, the label is the first item, and the button's stored offset
  // has to follow it to 0.
  EXPECT_EQ(card.object(0).labelOffset(), 0);
  EXPECT_EQ(card.buttonLabel(card.object(0), 0), " OK");
  EXPECT_TRUE(validateCard(r.bytes).ok);
}

}  // namespace
