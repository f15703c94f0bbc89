// Drawing cards: what each object kind puts on the screen, and when not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_display.h"
#include "cards_fill_fixture.h"

namespace tv::cards {
namespace {

using testing::CardEngineFixture;

class CardDisplay : public CardEngineFixture {
 protected:
  // Copies the screen so that a test can compare it with a later state. The braces hold two
  // pointers, which select the vector's range constructor, not a list of two bytes.
  std::vector<uint8_t> pixels() const {
    driver::Frame f = screen.frame();
    return {f.pixels, f.pixels + size_t(f.widthPixels) * size_t(f.heightPixels)};
  }
  // `n` cells of the text layer from (row, column): their characters, a
  // blank where nothing was drawn, "?" for interface glyphs.
  std::string text(int row, int column, size_t n) const {
    // A drawn space and an untouched cell both come out as ' '. Tests that must tell them apart
    // compare screen.cell() with kNoGlyph.
    std::string s;
    for (int c = column; c < column + int(n); ++c) {
      const driver::GlyphCode g = screen.cell(row, c);
      s += g == driver::kNoGlyph ? ' ' : g < 128 ? char(g) : '?';
    }
    return s;
  }
};

TEST_F(CardDisplay, EmptyCardDrawsNothingNotEvenItsFrame) {
  CardBuilder b("Empty");
  b.at(10, 5).size(20, 5).flags(CardFlag::kPutInBox);
  Card card = place(b);
  // Compared against the screen before drawing, not against blank, so whatever the fixture has
  // already put there does not matter.
  const auto before = pixels();
  drawCardOn(screen, card);
  EXPECT_EQ(pixels(), before);
}

TEST_F(CardDisplay, InvisibleObjectIsNotDrawnEvenWithABox) {
  CardBuilder b("Hidden");
  b.at(10, 5).size(40, 8);
  // Box and initial text are both set, so either would change pixels if the invisible flag did not
  // win over them.
  b.text("Secret", 10).at(2, 2).size(10, 1).display(DisplayFlag::kInvisible | DisplayFlag::kBox).initialText("boo");
  b.button("Go").at(2, 4).size(10, 2).display(DisplayFlag::kInvisible | DisplayFlag::kBox |
                                              DisplayFlag::kBuiltinLabels);
  Card card = place(b);
  const auto before = pixels();
  drawCardOn(screen, card);
  EXPECT_EQ(pixels(), before);
}

TEST_F(CardDisplay, CheckBoxesShowTheirValue) {
  CardBuilder b("Boxes");
  b.at(0, 2).size(80, 10);
  b.checkBoxes("One", 3, false).at(2, 1).size(5, 1).grid(3, 3, 1, 0);
  // Nine boxes need two bytes, lowest bit first: bit 0 of the first byte is box index 0, and bit 0
  // of the second is index 8.
  b.checkBoxes("Many", 9, true).at(2, 3).size(5, 1).grid(9, 9, 1, 0).initialValue(std::vector<uint8_t>{0x01, 0x01});
  Card card = place(b);
  drawCardOn(screen, card);
  // One box holding 0: all three alike. Box i's symbol is at column 3 + 6i.
  const auto glyph = [&](int row, int box) { return screen.cell(row, 3 + 6 * box); };
  EXPECT_EQ(glyph(3, 0), glyph(3, 1));
  EXPECT_EQ(glyph(3, 1), glyph(3, 2));
  // The value counts boxes from 1, so 2 checks the box with index 1. From here on glyph(3, 1)
  // serves as the checked symbol and glyph(3, 0) as the open one for the row of many boxes.
  card.valueOf(card.object(0))[0] = 2;
  drawCardOn(screen, card);
  EXPECT_NE(glyph(3, 1), glyph(3, 0));
  EXPECT_EQ(glyph(3, 0), glyph(3, 2));
  // Many boxes: boxes 1 and 9 checked.
  EXPECT_EQ(glyph(5, 0), glyph(3, 1));
  EXPECT_EQ(glyph(5, 8), glyph(3, 1));
  EXPECT_EQ(glyph(5, 4), glyph(3, 0));
}

TEST_F(CardDisplay, LinkButtonsByLinkAndEditMode) {
  CardBuilder b("Links");
  b.at(0, 2).size(80, 10);
  auto empty = b.labels({" Empty"}, ItemFlag::kLabel | ItemFlag::kLinkLabel);
  auto set = b.labels({" Set"}, ItemFlag::kLabel | ItemFlag::kLinkLabel);
  b.object(ObjectKind::LinkButton, "Empty").at(2, 1).size(10, 2).label(empty);
  b.object(ObjectKind::LinkButton, "Set")
      .at(20, 1)
      .size(10, 2)
      .label(set)
      .initialValue(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 5});
  b.button("Plain").at(40, 1).size(10, 2).display(DisplayFlag::kBuiltinLabels);
  Card card = place(b);
  card.modeFlags() = ModeFlag::kHideButtons;
  drawCardOn(screen, card);
  EXPECT_EQ(text(3, 3, 6), "      ");
  // Hiding buttons does not hide a link that is set. The card starts at row 2 and the button at y
  // 1, hence row 3; labels begin one column inside the button.
  EXPECT_EQ(text(3, 21, 4), " Set");
  EXPECT_EQ(text(3, 41, 9), "         ");  // ordinary buttons hidden
  // The assignment replaces all mode flags, so kHideButtons is gone as well and the plain button
  // appears together with the empty link.
  card.modeFlags() = ModeFlag::kShowEmptyLinks;
  drawCardOn(screen, card);
  EXPECT_EQ(text(3, 3, 6), " Empty");
  EXPECT_EQ(text(3, 41, 8), " Continu");
}

TEST_F(CardDisplay, WithoutValuesOnlyFrameBackgroundAndButtonsAreDrawn) {
  CardBuilder b("No Values");
  b.at(0, 2).size(80, 10).flags(CardFlag::kPutInBox);
  b.backgroundText(2, 1, 20, 1, "Label text");
  b.text("Name", 10).at(2, 3).size(10, 1).initialText("value");
  b.object(ObjectKind::LongNumber, "Count").at(2, 4).size(10, 1).initialValue(std::vector<uint8_t>{7, 0, 0, 0});
  b.checkBoxes("Box", 1, false).at(2, 5).size(5, 1);
  b.button("OK").at(2, 7).size(10, 2).display(DisplayFlag::kBuiltinLabels);
  Card card = place(b);
  card.modeFlags() = ModeFlag::kNoValues;
  drawCardOn(screen, card);
  EXPECT_EQ(text(3, 2, 10), "Label text");
  EXPECT_EQ(text(5, 2, 5), "     ");
  EXPECT_EQ(text(6, 2, 1), " ");
  // Column 3 is where the box symbol would be, one column inside the object.
  EXPECT_EQ(text(7, 3, 2), "  ");
  EXPECT_EQ(text(9, 3, 8), " Continu");
  // The same card drawn again without the flag shows its values, so kNoValues affects the drawing
  // and leaves the stored values alone.
  card.modeFlags() = 0;
  drawCardOn(screen, card);
  EXPECT_EQ(text(5, 2, 5), "value");
  EXPECT_EQ(text(6, 2, 1), "7");
}

TEST_F(CardDisplay, ButtonGroupLaysItemsRowByRow) {
  CardBuilder b("Grid");
  b.at(0, 2).size(80, 12);
  auto labels = b.labels({" One", " Two", " Three"});
  // Two buttons per row, three in all, with gaps of 2 columns and 1 row. The second label is at 4
  // + 1 + (10 + 2) = 17, and the second row starts at 3 + (2 + 1) = 6.
  b.button("Group").at(4, 1).size(10, 2).grid(2, 3, 2, 1).label(labels);
  Card card = place(b);
  drawCardOn(screen, card);
  EXPECT_EQ(text(3, 5, 4), " One");
  EXPECT_EQ(text(3, 17, 4), " Two");
  EXPECT_EQ(text(6, 5, 6), " Three");  // second row, under the first
}

TEST_F(CardDisplay, ArrowButtonsOnlyWhenShown) {
  CardBuilder b("Arrows");
  b.at(0, 2).size(80, 12).flags(CardFlag::kArrowButtons);
  // Apart from name and position, the two buttons differ only in kNotEditable, so that flag must
  // account for the different glyphs checked below.
  b.button("Prev").at(2, 8).size(8, 2).display(DisplayFlag::kArrowButton | DisplayFlag::kNotEditable);
  b.button("Next").at(12, 8).size(8, 2).display(DisplayFlag::kArrowButton);
  Card card = place(b);
  drawCardOn(screen, card);
  // Asks for the cell itself, since text() would also give a blank for a drawn space. Row 10 is
  // the card's 2 plus the button's 8.
  EXPECT_EQ(screen.cell(10, 2), driver::kNoGlyph);
  card.modeFlags() = ModeFlag::kArrowsShown;
  drawCardOn(screen, card);
  EXPECT_NE(screen.cell(10, 2), driver::kNoGlyph);
  EXPECT_NE(screen.cell(10, 4), screen.cell(10, 14));  // the two glyph strings differ
  EXPECT_FALSE(screen.dimmed());
}

TEST_F(CardDisplay, ListsShowFromTheirFirstShownLineWithScrollBar) {
  CardBuilder b("Lists");
  b.at(0, 2).size(80, 20);
  b.text("Lines", 10).at(2, 1).size(10, 3).list(8).style(StyleFlag::kScrollBar).display(DisplayFlag::kBox);
  b.object(ObjectKind::LongNumber, "Numbers").at(30, 1).size(10, 3).list(5);
  Card card = place(b);
  const std::string lines = "one\rtwo\rthree\rfour\rfive";
  auto items = card.listItemsOf(card.object(0));
  std::copy(lines.begin(), lines.end(), items.begin());
  ListHeader h = card.listHeaderOf(card.object(0));
  h.lineCount() = 5;
  h.dataLength() = uint16_t(lines.size() + 1);
  h.topLine() = 1;
  h.topOffset() = 4;
  drawCardOn(screen, card);
  EXPECT_EQ(text(3, 2, 5), "two  ");
  EXPECT_EQ(text(5, 2, 5), "four ");
  const driver::ScrollBar bar = screen.currentScrollBar();
  // The bar stands just right of the text, at 2 + 10 = 12, and spans the three visible rows. With
  // five lines and three shown, the first shown line can be 0, 1 or 2, which agrees with a range
  // of 3; the thumb is topLine.
  EXPECT_EQ(bar.column, 12);
  EXPECT_EQ(bar.topRow, 3);
  EXPECT_EQ(bar.bottomRow, 5);
  EXPECT_EQ(bar.range, 3);
  EXPECT_EQ(bar.thumb, 1);
  // A Number list that has never been filled shows one item, 0, and is not
  // written by being shown.
  EXPECT_EQ(text(3, 30, 2), "0 ");
  EXPECT_EQ(card.listHeaderOf(card.object(1)).lineCount(), 0);
}

TEST_F(CardDisplay, ShowCardFollowsIndirectAndHidesButtonsForTheDrawing) {
  CardBuilder target("Target");
  target.at(0, 2).size(80, 10);
  target.button("OK").at(2, 1).size(10, 2).display(DisplayFlag::kBuiltinLabels);
  target.text("Name", 10).at(2, 5).size(10, 1).initialText("shown");
  // Both cards are placed in the arena, because the indirect card stores an arena reference to its
  // target, not a pointer.
  Card design = place(target);
  CardBuilder ind("Current Card");
  ind.indirect();
  Card current = place(ind);
  setIndirectTarget(current, rt.arena().refOf(design.data()));
  showCard(rt, &current, kShowHideButtons);
  EXPECT_EQ(text(7, 2, 5), "shown");
  EXPECT_EQ(screen.cell(3, 3), driver::kNoGlyph);
  // Hiding applies to this one drawing. If the mode flag stayed set on the target, its buttons
  // would be missing from later drawings too.
  EXPECT_FALSE(design.hasMode(ModeFlag::kHideButtons));
  showCard(rt, nullptr, 0);  // nothing happens
}

}  // namespace
}  // namespace tv::cards
