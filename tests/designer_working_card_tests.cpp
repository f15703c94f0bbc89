// The working card's byte surgery: every add, alter and erase leaves a card
// the validator accepts, with the offsets of what lies behind moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "cards/card_validate.h"
#include "designer/working_card.h"

namespace {

using namespace tv::cards;
using namespace tv::designer;

// The block is filled with AAh so that a byte startNew or an add forgets to write shows up as
// something other than zero. Each test begins with an empty design.
class WorkingCardTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> block = std::vector<uint8_t>(kWorkingBlockBytes, 0xAA);
  // The span points into block's storage, so block must be declared before this member and must
  // not be resized while a test runs.
  WorkingCard work{std::span<uint8_t>(block)};

  void SetUp() override { work.startNew(); }

  // The card as the designer hands it over: sound for every reader.
  void expectSound() {
    // The card is a view of the working bytes, so setting its mode flags to 0 changes what
    // validateCard reads. Both flag bytes are written back afterwards, which lets a test check the
    // card midway and carry on with it.
    Card c = work.card();
    const uint8_t flags = c.flags(), mode = c.modeFlags();
    c.modeFlags() = 0;
    const CardProblem p = validateCard(work.bytes());
    EXPECT_TRUE(p.ok) << p.what;
    c.modeFlags() = mode;
    c.flags() = flags;
  }

  // Builds the record in r through the view o, then returns r by value; the view must not outlive
  // this call. Height, columns and count keep the 1 given by the template.
  ObjectBytes object(ObjectKind kind, std::string_view name, int column = 0, int row = 0, int width = 5) {
    ObjectBytes r = objectTemplate(kind);
    CardObject o(r.data(), r.size());
    o.setName(name);
    o.column() = uint8_t(column);
    o.row() = uint8_t(row);
    o.width() = uint8_t(width);
    return r;
  }
  // The record starts as all zeros, so whatever isn't set here, such as the name and the offsets,
  // is zero until the caller or the working card fills it in.
  ObjectBytes objectTemplate(ObjectKind kind) {
    ObjectBytes r{};
    CardObject o(r.data(), r.size());
    o.setKind(kind);
    o.width() = 1, o.height() = 1, o.columns() = 1, o.count() = 1;
    return r;
  }
  // Shorthand for an object without a label or option item, 5 wide in column 0.
  void add(ObjectKind kind, std::string_view name, int row = 0) { work.addObject(object(kind, name, 0, row), {}); }
};

TEST_F(WorkingCardTest, ANewDesignIsAnEmptyCardWithTheEmptyBlackBoxList) {
  const Card c = work.card();
  // The black-box list starts at 32 and takes 2 bytes even when empty, so background, values and
  // the end of the card all fall at 34.
  EXPECT_EQ(c.blackBoxOffset(), 32);
  EXPECT_EQ(c.backgroundOffset(), 34);
  EXPECT_EQ(c.valueOffset(), 34);
  EXPECT_EQ(c.totalSize(), 34);
  EXPECT_EQ(c.objectCount(), 0);
  expectSound();
}

TEST_F(WorkingCardTest, AddingAppendsRecordLabelAndValueWithTheirOffsets) {
  add(ObjectKind::ShortNumber, "Age");
  work.addObject(object(ObjectKind::Button, "OK", 0, 2, 8), buttonLabelItem("  OK", false));
  work.addObject(object(ObjectKind::LinkButton, "Next", 0, 4, 8), buttonLabelItem("Next", true));
  const Card c = work.card();
  ASSERT_EQ(c.objectCount(), 3);
  // The item count covers objects and background items together: 3 objects and 2 labels.
  EXPECT_EQ(c.itemCount(), 5);
  EXPECT_EQ(c.object(0).valueOffset(), 0);
  EXPECT_EQ(c.object(2).valueOffset(), 2);  // behind the short number
  // Label offsets count from the start of the background items, so the first label is at 0.
  EXPECT_EQ(c.object(1).labelOffset(), 0);
  EXPECT_EQ(c.labelItemOf(c.object(1))->label(0), "  OK");
  EXPECT_EQ(c.labelItemOf(c.object(2))->itemFlags(), ItemFlag::kLabel | ItemFlag::kLinkLabel);
  // A new link: four FFh bytes, then zeros.
  const std::span<uint8_t> link = c.valueOf(c.object(2));
  ASSERT_EQ(link.size(), kLinkValueSize);
  EXPECT_EQ(std::vector<uint8_t>(link.begin(), link.begin() + 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(link.begin() + 4, link.end()), std::vector<uint8_t>(84, 0));
  expectSound();
}

TEST_F(WorkingCardTest, ErasingAnObjectInTheMiddleLowersEveryOffsetBehindIt) {
  add(ObjectKind::LongNumber, "A", 0);
  // The option item stores 5 text bytes: a TAB, its width of 4 and "Yes".
  work.addObject(object(ObjectKind::CheckBoxes, "B", 0, 2), textItem(ItemFlag::kOptionText, 0, 2, 9, 1, "\t\x04Yes"));
  work.addObject(object(ObjectKind::Text, "C", 0, 4, 10), {});
  work.addObject(object(ObjectKind::Button, "D", 0, 6, 6), buttonLabelItem(" Go", false));
  work.addBackground(textItem(0, 20, 0, 6, 1, "Hello\r"));
  Card c = work.card();
  c.valueArea()[c.object(2).valueOffset()] = 'x';  // C's value, to follow it
  // Copied as a number before the erase, since the card view would show the new size afterwards.
  const uint16_t size = c.totalSize();
  work.eraseObject(1);
  c = work.card();
  ASSERT_EQ(c.objectCount(), 3);
  EXPECT_EQ(c.itemCount(), 5);
  // What goes is one object record, the check boxes' single value byte and their option item of 8
  // + 5 + 1 = 14 bytes, the last being the closing NUL.
  EXPECT_EQ(c.totalSize(), size - kObjectRecordSize - 1 - (8 + 5 + 1));
  EXPECT_EQ(c.object(1).name(), "C");
  EXPECT_EQ(c.object(1).valueOffset(), 4);  // was 5, behind B's one byte
  EXPECT_EQ(c.valueArea()[c.object(1).valueOffset()], 'x');
  EXPECT_EQ(c.object(2).labelOffset(), 0);  // the option texts before it are gone
  EXPECT_EQ(c.labelItemOf(c.object(2))->label(0), " Go");
  expectSound();
  // A background item: the label offsets behind it move too.
  work.eraseObject(0);
  // With the option texts gone, item 0 is D's label and item 1 is "Hello". Removing item 1 leaves
  // two objects and one label, hence the count of 3 below.
  work.removeBackground(work.backgroundOffsetOf(1));
  c = work.card();
  EXPECT_EQ(c.itemCount(), 3);
  EXPECT_EQ(c.backgroundItemAt(work.backgroundOffsetOf(0)).label(0), " Go");
  expectSound();
}

TEST_F(WorkingCardTest, AlteringMovesTheValueToTheEndAndReplacesTheLabel) {
  work.addObject(object(ObjectKind::Button, "OK", 0, 0, 6), buttonLabelItem(" OK", false));
  add(ObjectKind::ShortNumber, "N", 2);
  add(ObjectKind::LongNumber, "M", 4);
  ObjectBytes altered = object(ObjectKind::DecimalNumber, "N2", 0, 2);
  // Before this, N has 2 bytes at 0 and M has 4 at 2. N's bytes are taken out, M falls to 0, and
  // the 8 bytes of the decimal number go in at 4.
  work.replaceObject(1, altered, {});
  // A button has no value, so this replacement leaves the value area alone. The old label is
  // removed as the new one is added, which is why one background item remains.
  work.replaceObject(0, object(ObjectKind::Button, "OK", 0, 0, 10), buttonLabelItem("  Done", false));
  const Card c = work.card();
  EXPECT_EQ(c.object(1).name(), "N2");
  EXPECT_EQ(c.object(2).valueOffset(), 0);  // M moved down over N's old value
  EXPECT_EQ(c.object(1).valueOffset(), 4);  // the altered one at the end
  EXPECT_EQ(c.totalSize() - c.valueOffset(), 4 + 8);
  EXPECT_EQ(c.backgroundItemCount(), 1);
  EXPECT_EQ(c.labelItemOf(c.object(0))->label(0), "  Done");
  expectSound();
}

TEST_F(WorkingCardTest, ExistingDesignLosesItsArrowsAndGapsAndKeepsOriginalOffsets) {
  add(ObjectKind::ShortNumber, "A");
  add(ObjectKind::Text, "B", 2);
  // The two arrows have neither value nor item, so each adds just its record. They differ in
  // column, 40 and 50, to show that the positions are reported in order.
  for (int i = 0; i < 2; ++i) {
    ObjectBytes arrow = objectTemplate(ObjectKind::Button);
    CardObject o(arrow.data(), arrow.size());
    o.displayFlags() = DisplayFlag::kNotEditable | DisplayFlag::kArrowButton;
    o.column() = uint8_t(40 + 10 * i);
    o.row() = 9;
    o.width() = 8, o.height() = 2;
    work.addObject(arrow, {});
  }
  // The card is a view, so assigning through this temporary changes the design's own bytes.
  work.card().flags() = CardFlag::kArrowButtons | CardFlag::kPutInBox;
  // The design is copied out and the second working card gets a block of its own, so source and
  // target do not overlap.
  std::vector<uint8_t> design(work.bytes().begin(), work.bytes().end());
  std::vector<uint8_t> other(kWorkingBlockBytes, 0);
  WorkingCard changed{std::span<uint8_t>(other)};
  ArrowPositions arrows;
  ASSERT_TRUE(changed.startFrom(cardView(std::span<uint8_t>(design)), arrows));
  const Card c = changed.card();
  EXPECT_EQ(c.objectCount(), 2);
  // Two arrow records of 48 bytes each are gone.
  EXPECT_EQ(c.totalSize(), design.size() - 96);
  EXPECT_TRUE(arrows.present);
  EXPECT_EQ(arrows.cells[0], (std::pair<int, int>{40, 9}));
  EXPECT_EQ(arrows.cells[1], (std::pair<int, int>{50, 9}));
  // The offsets are those the records had in the source design: the first object right behind the
  // 32-byte head, the second 48 bytes on.
  EXPECT_EQ(c.object(0).originalOffset(), 32);
  EXPECT_EQ(c.object(1).originalOffset(), 80);
  // An object added during the run has none.
  ObjectBytes added = object(ObjectKind::ShortNumber, "C");
  changed.addObject(added, {});
  EXPECT_EQ(changed.card().object(2).originalOffset(), 0);
}

// A BlackBox that names the object right behind an erased one follows it
// to its new place: its owner and its parameter must still name that object.
TEST(WorkingCardBlackBoxes, ErasingMovesTheReferencesToTheObjectsBehind) {
  CardBuilder b("Boxes");
  b.object(ObjectKind::ShortNumber, "A").at(0, 0).size(5, 1);
  b.object(ObjectKind::ShortNumber, "B").at(0, 2).size(5, 1);
  b.object(ObjectKind::ShortNumber, "C").at(0, 4).size(5, 1);
  BlackBoxDefinition box;
  box.ownerIndex = 2;
  box.routine = 1;
  BlackBoxParameter p;
  p.type = 0;
  p.objectIndex = 2;
  box.parameters = {p};
  box.routineName = "R";
  b.blackBox(box);
  std::vector<uint8_t> design = b.build().bytes;
  std::vector<uint8_t> block(kWorkingBlockBytes, 0);
  WorkingCard work{std::span<uint8_t>(block)};
  ArrowPositions arrows;
  ASSERT_TRUE(work.startFrom(cardView(std::span<uint8_t>(design)), arrows));
  work.eraseObject(1);
  const Card c = work.card();
  ASSERT_EQ(c.objectCount(), 2);
  ASSERT_EQ(c.object(1).name(), "C");
  int records = 0;
  for (BlackBoxRecord r : c.blackBoxes()) {
    ++records;
    EXPECT_EQ(r.ownerOffset(), c.objectOffset(1));
    EXPECT_EQ(r.parameterValue(0), c.objectOffset(1));
  }
  EXPECT_EQ(records, 1);
  EXPECT_TRUE(validateCard(work.bytes()).ok);
}

TEST(WorkingCardNames, LettersCompareWithoutCaseAndButtonsTakeNoNames) {
  std::vector<uint8_t> block(kWorkingBlockBytes);
  WorkingCard work{std::span<uint8_t>(block)};
  work.startNew();
  ObjectBytes total{}, button{};
  CardObject t(total.data(), total.size()), b(button.data(), button.size());
  t.setKind(ObjectKind::ShortNumber);
  t.setName("TOTAL");
  b.setKind(ObjectKind::Button);
  b.setName("Exit");
  work.addObject(total, {});
  work.addObject(button, {});
  struct Case {
    const char* name;
    int except;
    bool taken;
  } cases[] = {{"Total", -1, true},   {"total", -1, true}, {"Total", 0, false},  // altering itself
               {"Totals", -1, false}, {"Exit", -1, false},                       // buttons are not compared
               {"TOTAL ", -1, false}};
  for (const Case& c : cases) EXPECT_EQ(nameTaken(work.card(), c.name, c.except), c.taken) << c.name;
  EXPECT_TRUE(sameName("KeyCode", "KEYCODE"));
  EXPECT_FALSE(sameName("a-b", "a_b"));
}

TEST(CheckBoxLayout, OptionsAreLaidOutRowByRowUnderTheirBoxes) {
  const CheckBoxLayout l = layCheckBoxes({"Yes", "No"}, 2, 58, 0);
  EXPECT_EQ(l.optionCells, 4);
  EXPECT_EQ(l.rows, 1);
  EXPECT_EQ(l.widthCells, 2 * 8 + 58);
  // The second text starts 4 cells into its box's item, L + 5 + spaces on.
  EXPECT_EQ(l.text, std::string("\t\x04Yes\t") + char(4 + 5 + 58 - 3) + "No");
  const CheckBoxLayout three = layCheckBoxes({"Red", "Green", "Blue"}, 2, 0, 1);
  EXPECT_EQ(three.rows, 2);
  EXPECT_EQ(three.heightLines, 3);
  EXPECT_EQ(three.text, std::string("\t\x04Red\t") + char(6 + 5 - 3) + "Green\r\r\t\x04" + "Blue");
  // Read back.
  const std::vector<uint8_t> item =
      textItem(ItemFlag::kOptionText, 0, 0, three.widthCells, three.heightLines, three.text);
  std::vector<uint8_t> bytes = item;
  const BackgroundItem view(bytes.data(), bytes.size());
  EXPECT_EQ(checkBoxOptions(view), (std::vector<std::string>{"Red", "Green", "Blue"}));
}

}  // namespace

namespace {

TEST_F(WorkingCardTest, TheCardsExtentFollowsItsObjectsAndFreeBackgroundItems) {
  // A number 6 wide at (2, 1): right edge 2 + 6 + 2, bottom 1 + 1.
  work.addObject(object(ObjectKind::ShortNumber, "N", 2, 1, 6), {});
  // Option texts count by their corner only; labels not at all.
  work.addObject(object(ObjectKind::CheckBoxes, "C", 0, 3, 9),
                 textItem(ItemFlag::kOptionText, 0, 3, 60, 1, "\t\x04Yes"));
  // A background text reaching column 30 and row 7.
  work.addBackground(textItem(0, 20, 5, 10, 2, "a\rb\r"));
  work.finish(kNewDesignFlags, 0);
  EXPECT_EQ(work.card().width(), 30);
  EXPECT_EQ(work.card().height(), 8);
  work.finish(kNewDesignFlags | CardFlag::kPutInBox, 0);
  // The box adds 2 across, and the check boxes in the first column move the
  // design one cell right, off the box's frame.
  EXPECT_EQ(work.card().width(), 33);
  EXPECT_EQ(work.card().height(), 8);
  expectSound();
}

}  // namespace
