// Design runs driven with keys: the dialogs' checks and defaults, the limits,
// and every message the designer raises, with its text on the screen.
#include <gtest/gtest.h>

#include <string>

#include "cards/card_validate.h"
#include "designer/working_card.h"
#include "tests/designer_flow_fixture.h"

namespace {

using namespace tv::cards;
using namespace tv::designer;
using tv::designer::testing::DesignFlowTest;
using Script = tv::testsupport::DesignScript;

// A card that can be finished: one Continue button at the bottom.
Script& withExit(Script& s) { return s.button("Done", false, 1, 0, 16); }

bool sound(const Card& c) {
  const CardProblem p = validateCard(std::span<const uint8_t>(c.data(), c.totalSize()));
  EXPECT_TRUE(p.ok) << p.what;
  return p.ok;
}

TEST_F(DesignFlowTest, ANumberAcceptedAsItIsIsAShortBoxedEditableNumber) {
  Script s;
  s.number("Amount", 2, 0, {}, 0, 0, 0, 6);
  withExit(s).finish("Plain", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 2);
  const CardObject n = c.object(0);
  EXPECT_EQ(n.kind(), ObjectKind::ShortNumber);
  EXPECT_EQ(n.displayFlags(), DisplayFlag::kBox);
  EXPECT_EQ(n.width(), 6);
  EXPECT_EQ(n.height(), 1);
  EXPECT_EQ(c.name(), "Plain");
  EXPECT_FALSE(c.hasFlag(CardFlag::kArrowButtons));
  EXPECT_EQ(c.flags() & CardFlag::kReserved5, CardFlag::kReserved5);
  EXPECT_TRUE(sound(c));
}

TEST_F(DesignFlowTest, DecimalPlacesOutOfRangeOrOnAWholeNumberAreRefusedWithATone) {
  struct Case {
    int kind, places;
    bool accepted;
  } cases[] = {{3, 16, false}, {1, 2, false}, {2, 1, false}, {3, 0, true}, {3, 15, true}};
  for (const Case& c : cases) {
    input.screens.clear();
    input.tones.clear();
    Script s;
    s.addObject(0).type("N").keys({"Tab"}).repeat("Down", c.kind - 1).keys({"Space", "Tab"});
    if (c.places) s.type(std::to_string(c.places));
    s.keys({"Tab", "Tab", "Tab", "Enter"});
    design(s.text);  // accepted: the display options come next
    EXPECT_EQ(seen({"Displayed and editable"}), c.accepted) << c.kind << " " << c.places;
    EXPECT_EQ(input.tones.empty(), c.accepted) << c.kind << " " << c.places;
  }
}

TEST_F(DesignFlowTest, NamesThatDifferInCaseOnlyClashButButtonsMayShareThem) {
  Script s;
  s.number("TOTAL", 2, 0, {}, 0, 0, 0, 6);
  s.addObject(1).type("Total").keys({"Tab", "Tab", "Tab", "Enter"});  // refused: Cancel
  s.keys({"Right", "Enter"});
  s.button("Total", false, 1, 0, 16);
  s.finish("Sums", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"The name you have just entered is already", "being used.  Please enter a different name.",
                    "KeyCode and KEYCODE, are considered identical."}));
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 2);
  EXPECT_EQ(c.object(1).name(), "Total");
  EXPECT_EQ(c.object(1).kind(), ObjectKind::Button);
}

TEST_F(DesignFlowTest, AlteringAnObjectMayKeepItsOwnNameAndChangeItsKind) {
  Script s;
  s.number("Count", 2, 0, {}, 0, 0, 0, 6);
  withExit(s);
  // Alter Object: the button's label is a background item, so the question
  // comes first; "Count" sorts first. It becomes a long number, keeping its
  // name.
  s.keys({"Down", "Enter", "Right", "Enter"}).keys({"Enter"});  // "No": an object
  s.keys({"Tab", "Space", "Tab", "Tab", "Tab", "Tab", "Enter", "Tab", "Tab", "Enter", "Enter", "Enter"});
  s.menuFocus = 3;
  s.finish("Altered", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"Choose the desired object", "Count", "Done"}));
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 2);
  EXPECT_EQ(c.object(0).name(), "Count");
  EXPECT_EQ(c.object(0).kind(), ObjectKind::LongNumber);
  EXPECT_EQ(c.object(0).valueOffset(), 0);  // the only value, moved to the end
  EXPECT_TRUE(sound(c));
}

TEST_F(DesignFlowTest, ARegularButtonOkOfWidthSixIsCentredAndEightCellsWide) {
  Script s;
  s.addObject(4).type("OK").keys({"Tab", "Space", "Tab", "Tab", "Tab", "Enter"});
  s.keys({"Enter"});                                                                        // the text: its name
  s.keys({"Left", "Left", "Enter", "Enter", "Enter", "Enter", "Right", "Right", "Enter"});  // Increase x 4, Accept
  s.place(2, 2);
  s.finish("Buttons", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"The Current width of the Button is: 6"}));
  const Card c = made();
  const CardObject b = c.object(0);
  EXPECT_EQ(b.width(), 8);
  EXPECT_EQ(b.height(), 2);
  EXPECT_EQ(c.labelItemOf(b)->label(0), "  OK");
  EXPECT_EQ(b.column(), 2);
}

TEST_F(DesignFlowTest, TheHundredAndTwentySeventhObjectIsAddedTheNextOnlySoundsTwoTones) {
  Script s;
  // Each in a place of its own, 18 to a row.
  for (int i = 0; i < 126; ++i) s.number("N" + std::to_string(i + 1), 2, 0, {}, 0, i % 18 * 4, i / 18, 2);
  withExit(s);        // the 127th
  s.keys({"Enter"});  // Add Object, refused: back at the menu
  s.finish("Full", false, false, true, 0, 17, 10, 17);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  EXPECT_EQ(c.objectCount(), 129);  // and the two arrows
  EXPECT_TRUE(sound(c));
  ASSERT_EQ(input.tones.size(), 2u);
  EXPECT_EQ(input.tones[0], input.tones[1]);  // one after the other, with no wait between
}

TEST_F(DesignFlowTest, ContinueWithoutAnExitButtonSaysSoAndWithoutObjectsCancels) {
  Script s;
  s.number("Alone", 2, 0, {}, 0, 0, 0, 6);
  s.keys({"Up", "Enter", "Enter"});  // Continue: message 18, then its Continue
  EXPECT_EQ(design(s.text), DesignResult::kCancelled);
  EXPECT_TRUE(seen({"You have not added a button to allow the user", "to exit when filling out a card.  This does",
                    "Cancel button for a friendlier system."}));
  EXPECT_EQ(design("key Up\nkey Enter\n"), DesignResult::kCancelled);
}

TEST_F(DesignFlowTest, EveryMessageOfTheDialogsIsReachedWithItsText) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string_view> lines;
  };
  Script tooSmall;
  tooSmall.addObject(0).type("N").keys(
      {"Tab", "Tab", "Tab", "Tab", "Tab", "Enter", "Tab", "Tab", "Enter", "Enter", "Enter"});
  Script noName;
  noName.addObject(0).keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});
  Script emptyList;
  emptyList.addObject(1).type("L").keys({"Tab", "Space", "Tab", "Tab", "Enter", "Tab", "Tab", "Enter"});
  Script manyRows;
  manyRows.addObject(2).type("C").keys({"Tab", "Space", "Tab", "Tab", "Enter"});
  for (int i = 1; i <= 26; ++i) manyRows.type("o" + std::to_string(i)).keys({"Enter"});
  manyRows.keys({"Tab", "Right", "Enter", "Backspace"}).type("1").keys({"Enter"});
  Script tooLong;
  tooLong.addObject(2).type("C").keys({"Tab", "Space", "Tab", "Tab", "Enter"});
  for (int i = 0; i < 40; ++i) tooLong.type(std::string(55, char('a' + i % 26))).keys({"Enter"});
  // 43: the only background item is the check boxes' option texts.
  Script labelsOnly;
  labelsOnly.checkBoxes("Yes or no", false, {"Yes", "No"}, 1, 0, 0, 0, 0);
  labelsOnly.keys({"Down", "Enter", "Enter"});  // Alter Object, "Yes": the background
  // A background text needs two cells across: one is too small.
  Script narrowText;
  narrowText.addObject(7).keys({"Enter"}).place(10, 2, -1, 0).keys({"Left", "Enter"});
  const Case cases[] = {
      {"13", tooSmall.text, {"The area you have specified is too small.", "they will occupy."}},
      {"13, a background text one cell wide",
       narrowText.text,
       {"The area you have specified is too small.", "they will occupy."}},
      {"16", noName.text, {"You have not entered a name.  Names must be", "at least one character long."}},
      {"48", emptyList.text, {"You have tried to specify a list that is not", "fit on the card."}},
      {"47",
       manyRows.text,
       {"You have tried to specify a list that is not", "greater than zero, but still small enough to"}},
      {"49", tooLong.text, {"The Check Object is getting too large for", "choose FINISH to end this object."}},
      {"43", labelsOnly.text, {"Only background items exist on this card."}},
  };
  for (const Case& c : cases) {
    input.screens.clear();
    design(c.script);
    EXPECT_TRUE(seen(c.lines)) << c.what;
  }
}

TEST_F(DesignFlowTest, ABackgroundTextOfTwoLinesIsStoredAsTyped) {
  Script s;
  s.backgroundText({"Book list", "of mine"}, 10, 0, 20);
  withExit(s).finish("Texts", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  BackgroundItem item = *c.backgroundItems().begin();
  EXPECT_EQ(item.itemFlags(), 0);
  EXPECT_EQ(item.text(), "Book list\n\rof mine\r");
  EXPECT_EQ(item.height(), 2);
  EXPECT_EQ(item.width(), 20);
  EXPECT_EQ(item.column(), 10);
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, ABackgroundTextThatWouldMakeTheCardTooLargeIsRefused) {
  Script s;
  s.textObject("Notes", 1040, 0, 2, 30, 4);  // 32,256 bytes of list
  withExit(s);
  s.addObject(7).keys({"Enter"}).place(40, 0, 33, 0).type(std::string(400, 'x')).keys({"F10"});
  s.keys({"Enter"});  // the message's Cancel
  s.finish("Big", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"Not enough free memory existed to perform", "lists and pictures"}));
  const Card c = made();
  EXPECT_EQ(c.backgroundItemCount(), 1);  // the button's label alone
  EXPECT_LT(c.totalSize(), kCardSizeLimit);
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, ErasingAnObjectInTheMiddleAndABackgroundItemLeavesASoundCard) {
  Script s;
  s.number("First", 2, 0, {}, 0, 0, 0, 6);
  s.textObject("Middle", 0, 0, 2, 10);
  s.number("Last", 1, 0, {}, 0, 0, 4, 6);
  s.backgroundText({"Note"}, 30, 0, 6);
  withExit(s);
  // Erase Object, "No" (an object): the names sorted without regard to
  // case are Done, First, Last, Middle.
  // Each erase asks first: "Yes".
  s.keys({"Down", "Down", "Enter", "Right", "Enter", "Down", "Down", "Down", "Enter", "Left", "Enter"});
  // Erase Object, "Yes" (the background): the only free item is "Note".
  s.keys({"Enter", "Enter", "Enter", "Left", "Enter"});
  s.menuFocus = 4;
  s.finish("Erased", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"Use Tab or the mouse to select the desired background object"}));
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 3);
  EXPECT_EQ(c.object(0).name(), "First");
  EXPECT_EQ(c.object(1).name(), "Last");
  EXPECT_EQ(c.object(1).valueOffset(), 2);  // behind First's two bytes, no longer behind Middle's
  EXPECT_EQ(c.totalSize() - c.valueOffset(), 2 + 4);
  EXPECT_EQ(c.backgroundItemCount(), 1);  // Done's label
  EXPECT_EQ(c.labelItemOf(c.object(2))->label(0), "Done");
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, YesAndNoAllowTwoColumnsAndFiftyEightSpaces) {
  Script s;
  s.addObject(2).type("Answer").keys({"Tab", "Space", "Tab", "Tab", "Enter"});
  s.type("Yes").keys({"Enter"}).type("No").keys({"Enter", "Tab", "Right", "Enter"});
  s.keys({"Backspace"}).type("3").keys({"Enter", "Enter"});  // message 24, then again
  s.keys({"Backspace"}).type("2").keys({"Enter"});
  s.keys({"Backspace"}).type("59").keys({"Enter", "Enter"});
  s.keys({"Backspace", "Backspace"}).type("58").keys({"Enter"});
  s.keys({"Tab", "Tab", "Enter"}).place(0, 0);
  withExit(s).finish("Answers", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"The number you have entered is larger or", "The Maximun Value is: 2", "The Minimum Value is: 1"}));
  EXPECT_TRUE(seen({"The Maximun Value is: 58", "The Minimum Value is: 0"}));
  const Card c = made();
  const CardObject o = c.object(0);
  EXPECT_EQ(o.columns(), 2);
  EXPECT_EQ(o.columnGap(), 58);
  EXPECT_EQ(o.width(), 4 + 5);
  EXPECT_EQ(c.labelItemOf(o).has_value(), false);  // option texts are no button label
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, PicturesAndTransparentButtonsArePlacedInPixels) {
  Script s;
  s.addObject(3).type("Photo").keys({"Tab", "Enter"});  // the name, Continue
  s.keys({"Tab", "Tab", "Enter"});                      // display options
  s.repeat("Right", 5).keys({"Enter"}).repeat("Right", 40).repeat("Down", 30).keys({"Enter"});
  s.addObject(4).type("Hot").keys({"Tab", "Space", "Tab", "Down", "Down", "Space", "Tab", "Tab", "Enter"});
  s.repeat("Down", 3).keys({"Enter"}).repeat("Right", 15).keys({"Enter"});
  s.finish("Pixels", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 2);
  const CardObject p = c.object(0), b = c.object(1);
  EXPECT_EQ(p.kind(), ObjectKind::Picture);
  EXPECT_TRUE(p.usesPixelGeometry());
  EXPECT_EQ(p.xPixels(), 5);
  EXPECT_EQ(p.widthPixels(), 41);
  EXPECT_EQ(p.heightPixels(), 31);
  EXPECT_EQ(c.valueOf(p).size(), 4u);
  EXPECT_TRUE(b.usesPixelGeometry() && !b.hasStyle(StyleFlag::kPictureButton));  // transparent
  EXPECT_FALSE(b.hasLabelItem());
  EXPECT_EQ(b.yPixels(), 3);
  EXPECT_EQ(c.backgroundItemCount(), 0);
  EXPECT_TRUE(sound(c));
  EXPECT_EQ(designerHelpTopic(rt), DesignerTopic::kCardDialog);
}

TEST_F(DesignFlowTest, APictureButtonAsksForThePictureChooserWhichIsNotThereYet) {
  Script s;
  s.addObject(4).type("Pic").keys({"Tab", "Space", "Tab", "Down", "Space", "Tab", "Tab", "Enter"});
  s.keys({"Enter"});
  design(s.text);
  EXPECT_TRUE(seen({"Choosing pictures is not available in"}));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, ARegularButtonAlteredToTransparentLosesItsLabel) {
  Script s;
  s.button("Go", false, 1, 4, 2);
  // Alter: the label makes the background question come first ("No").
  s.keys({"Down", "Enter", "Right", "Enter", "Enter"});
  s.keys({"Tab", "Tab", "Down", "Down", "Space", "Tab", "Tab", "Enter"});  // Transparent
  s.keys({"Enter"}).repeat("Right", 20).keys({"Enter"});
  s.menuFocus = 3;
  s.finish("Clear", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  ASSERT_EQ(c.objectCount(), 1);
  const CardObject b = c.object(0);
  EXPECT_TRUE(b.usesPixelGeometry());
  EXPECT_FALSE(b.hasLabelItem());
  EXPECT_EQ(b.xPixels(), 4 * 8);  // where the regular button was
  EXPECT_EQ(b.yPixels(), 2 * 8);
  EXPECT_EQ(c.backgroundItemCount(), 0);
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, WithoutMemoryForTheWorkingBlockTheRunEndsAsCancelled) {
  const Card card = cardInArena(rt.arena(), copyCardToArena(rt.arena(), indirectCard()));
  rt.arena().failAllocationAfter(1);  // the working block
  uint8_t result = 0;
  designNewCard(rt, card, result);
  rt.arena().failAllocationAfter(0);
  EXPECT_EQ(result, DesignResult::kCancelled);
  EXPECT_EQ(card.indirectSlot(), 0u);
  EXPECT_TRUE(input.screens.empty());  // nothing was shown
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, TheObjectListIsSortedWithoutRegardToCase) {
  Script s;
  s.number("Banana", 2, 0, {}, 0, 0, 0, 6);
  s.number("apple", 2, 0, {}, 0, 0, 2, 6);
  s.keys({"Down", "Enter"}).keys({"Enter"});  // Alter Object: no background, the list; the first name
  design(s.text);
  bool listed = false;
  for (const std::string& dump : input.screens) {
    if (dump.find("Choose the desired object") == std::string::npos) continue;
    listed = true;
    EXPECT_LT(dump.find("apple"), dump.find("Banana")) << dump;
  }
  EXPECT_TRUE(listed);
}

}  // namespace

namespace {

TEST_F(DesignFlowTest, AlteringCheckBoxesOffersTheOptionsWithInsertAndDelete) {
  Script s;
  s.checkBoxes("Pick", false, {"A", "B", "C"}, 1, 0, 0, 0, 0);
  withExit(s);
  // Alter: "No" (an object); Pick is the second name after Done.
  s.keys({"Down", "Enter", "Right", "Enter", "Down", "Enter"});
  s.keys({"Tab", "Tab", "Tab", "Enter"});               // the dialog as it is
  s.keys({"Enter"});                                    // #1: A kept
  s.keys({"Tab", "Right", "Right", "Right", "Enter"});  // #2: B deleted
  s.keys({"Tab", "Right", "Right", "Enter"});           // #2 again (C): insert before it
  s.type("Z").keys({"Enter"});                          // #2: Z
  s.keys({"Tab", "Right", "Enter"});                    // #3: C, Finish
  s.keys({"Enter"});                                    // one column
  s.keys({"Backspace"}).type("0").keys({"Enter"});      // no lines between
  s.keys({"Tab", "Tab", "Enter", "Enter"});             // display options, the place as it was
  s.menuFocus = 3;
  s.finish("Picks", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  const CardObject pick = c.object(0);
  EXPECT_EQ(pick.count(), 3);
  std::vector<std::string> options;
  for (BackgroundItem item : c.backgroundItems())
    if (item.itemFlags() & ItemFlag::kOptionText) options = checkBoxOptions(item);
  EXPECT_EQ(options, (std::vector<std::string>{"A", "Z", "C"}));
  EXPECT_TRUE(sound(c));
}

}  // namespace

namespace {

// A card put in a box has its frame on its first row and column: a design
// reaching there (an object's box drawn 5 pixels left and 2 above it
// included) moves one cell in as a whole; any other stays where it was put.
TEST_F(DesignFlowTest, ACardPutInABoxMovesOffItsFrameAsAWhole) {
  struct Place {
    int column, row;
  };
  struct Case {
    bool box;
    Place number, done, numberAfter, doneAfter;
    bool over = false;  // Done put over the number: "Yes"
  } cases[] = {
      {true, {2, 2}, {2, 1}, {2, 2}, {2, 1}, true},  // clear of the frame
      {true, {1, 2}, {2, 1}, {2, 2}, {3, 1}, true},  // the number's box on the left frame
      {true, {2, 1}, {2, 3}, {2, 2}, {2, 4}},        // and on the top frame
      {true, {2, 2}, {0, 4}, {3, 2}, {1, 4}},        // a button in the first column
      {false, {0, 0}, {0, 4}, {0, 0}, {0, 4}},       // no box, no frame on the card
  };
  for (const Case& c : cases) {
    Script s;
    s.number("Amount", 2, 0, {}, 0, c.number.column, c.number.row, 6);
    s.button("Done", false, 1, c.done.column, c.done.row);
    if (c.over) s.keys({"Left", "Enter"});
    s.finish("Boxed", false, c.box, true, 10, 8, 20, 8);
    ASSERT_EQ(design(s.text), DesignResult::kFinished);
    const Card m = made();
    const int shift = c.numberAfter.column - c.number.column;
    EXPECT_EQ(m.object(0).column(), c.numberAfter.column) << c.box << c.number.column;
    EXPECT_EQ(m.object(0).row(), c.numberAfter.row) << c.box << c.number.row;
    EXPECT_EQ(m.object(1).column(), c.doneAfter.column);
    EXPECT_EQ(m.object(1).row(), c.doneAfter.row);
    EXPECT_EQ(m.object(2).column(), 10 + shift);  // the arrows move with the rest
    EXPECT_TRUE(sound(m));
  }
}

}  // namespace
