// A card with one object of every kind, drawn on a 25-row screen. With
// TV_CARD_SCREENSHOT set to a file name, the test also writes the screen as
// a PNG (docs/card-screenshot.png is made this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cards/card_display.h"
#include "cards_fill_fixture.h"
#include "frontends/headless.h"

namespace tv::cards {
namespace {

using testing::CardEngineFixture;

// Declares the card only. Lists get their capacity here but no lines, which fillLists() writes
// once the card has been placed. Positions are relative to the card, whose top is at row 1, so an
// object at y is drawn on screen row y + 1.
CardBuilder everyKindCard() {
  CardBuilder b("Every Kind");
  b.at(0, 1).size(80, 23).flags(CardFlag::kPutInBox | CardFlag::kArrowButtons);
  b.backgroundText(2, 1, 60, 1, "One object of every kind");
  b.backgroundText(2, 3, 9, 1, "Name:");
  b.text("Name", 30).at(12, 3).size(30, 1).initialText("Ada Lovelace");
  b.backgroundText(2, 5, 9, 1, "Count:");
  // Each buffer has the size of its kind's stored value: 4 bytes for LongNumber, 2 for
  // ShortNumber, 8 for DecimalNumber, which is a double. All are stored little-endian.
  std::vector<uint8_t> count(4), small(2), price(8);
  storeLE<int32_t>(count.data(), 1234567);
  storeLE<int16_t>(small.data(), -42);
  storeLE<double>(price.data(), 1234.5);
  b.object(ObjectKind::LongNumber, "Count")
      .at(12, 5)
      .size(14, 1)
      .numberFormat(NumberFormat::kCommas)
      .initialValue(count);
  b.backgroundText(2, 6, 9, 1, "Small:");
  b.object(ObjectKind::ShortNumber, "Small").at(12, 6).size(8, 1).initialValue(small);
  b.backgroundText(2, 7, 9, 1, "Price:");
  b.object(ObjectKind::DecimalNumber, "Price")
      .at(12, 7)
      .size(14, 1)
      .numberFormat(NumberFormat::kCommas | NumberFormat::kDollarSign)
      .decimalPlaces(2)
      .initialValue(price);
  b.backgroundText(2, 10, 9, 1, "Notes:");
  b.text("Notes", 24).at(12, 10).size(24, 4).list(8).style(StyleFlag::kScrollBar).display(DisplayFlag::kBox);
  b.backgroundText(44, 3, 10, 1, "Colour:");
  // One value byte holds the number of the chosen box, counted from 1, with 0 for none. The 2
  // therefore marks the second box, beside "Green".
  b.checkBoxes("Colour", 3, false).at(52, 3).size(8, 1).grid(1, 3, 0, 0).initialValue(std::vector<uint8_t>{2});
  for (int i = 0; i < 3; ++i) {
    static const char* names[] = {"Red", "Green", "Blue"};
    // The option texts are separate background items, so their rows have to match the grid by
    // hand: one box per row without a gap gives rows 3, 4 and 5.
    b.backgroundText(56, 3 + i, 8, 1, names[i], ItemFlag::kOptionText);
  }
  b.backgroundText(44, 7, 10, 1, "Extras:");
  // Here the value is a set of bits, lowest bit first, so 0x01 checks "Gift wrap" and leaves
  // "Express" open.
  b.checkBoxes("Extras", 2, true)
      .at(52, 7)
      .size(12, 1)
      .grid(1, 2, 0, 0)
      .display(DisplayFlag::kOnOffSwitch)
      .initialValue(std::vector<uint8_t>{0x01});
  b.backgroundText(56, 7, 10, 1, "Gift wrap", ItemFlag::kOptionText);
  b.backgroundText(56, 8, 10, 1, "Express", ItemFlag::kOptionText);
  b.backgroundText(44, 10, 12, 1, "Readings:");
  b.object(ObjectKind::LongNumber, "Readings").at(44, 12).size(10, 3).list(6).display(DisplayFlag::kBox);
  b.backgroundText(60, 10, 12, 1, "Sort by:");
  b.text("Sort by", 14).at(60, 12).size(14, 3).list(5).style(StyleFlag::kChooseOnly).display(DisplayFlag::kBox);
  b.backgroundText(2, 16, 9, 1, "Picture:");
  b.object(ObjectKind::Picture, "Portrait").at(12, 16).size(12, 2).display(DisplayFlag::kBox);
  auto link = b.labels({" Linked card"}, ItemFlag::kLabel | ItemFlag::kLinkLabel);
  // A link of eight zero bytes counts as empty, so this value must have some byte set for the
  // button to be drawn as a link that leads somewhere.
  b.object(ObjectKind::LinkButton, "See also")
      .at(44, 16)
      .size(15, 2)
      .label(link)
      .initialValue(std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 0, 1});
  // No label() call is needed, as kBuiltinLabels supplies the texts. The second button starts at
  // column 30 + 12 + 4 = 46.
  b.button("Continue or Cancel")
      .at(30, 19)
      .size(12, 2)
      .grid(2, 2, 4, 0)
      .display(DisplayFlag::kBuiltinLabels)
      .cancelButton(2);
  b.button("Previous").at(2, 19).size(8, 2).display(DisplayFlag::kArrowButton | DisplayFlag::kNotEditable);
  b.button("Next").at(12, 19).size(8, 2).display(DisplayFlag::kArrowButton);
  return b;
}

// Writes list contents straight into the placed card's bytes. The Card is const, but the headers
// and item rooms it hands out still write through to the card.
void fillLists(const Card& card) {
  // The copy has no bounds check, so the items must fit the list's room: a text list holds
  // capacity times (width + 1) bytes, for "Notes" 8 * 25 = 200. `lines` must agree with the breaks
  // in the data, as nothing here counts them.
  auto setList = [&](int index, std::span<const uint8_t> items, int lines, size_t length) {
    CardObject o = card.object(index);
    auto room = card.listItemsOf(o);
    std::copy(items.begin(), items.end(), room.begin());
    ListHeader h = card.listHeaderOf(o);
    h.lineCount() = uint16_t(lines);
    h.dataLength() = uint16_t(length);
  };
  // A bare CR is a break made by wrapping; LF CR is one made by Enter. No line may be longer than
  // the 24 columns of the object, and the first one, with its trailing space, fills them exactly.
  const std::string notes = "Notes wrap from line to \rline inside the list,\n\rwhich scrolls with its \rbar.";
  // The length includes the closing NUL, which the copy does not write, so the room behind the
  // text must already be zero. Number lists have no NUL: three items of 4 bytes are 12.
  setList(int(card.findObjectIndex("Notes")), std::span(reinterpret_cast<const uint8_t*>(notes.data()), notes.size()),
          4, notes.size() + 1);
  std::vector<uint8_t> readings(12);
  for (int i = 0; i < 3; ++i) storeLE<int32_t>(readings.data() + 4 * i, std::array{3, 141, 5926}[size_t(i)]);
  setList(card.findObjectIndex("Readings"), readings, 3, 12);
  const std::string sorts = "Name\rDate\rSize";
  setList(card.findObjectIndex("Sort by"), std::span(reinterpret_cast<const uint8_t*>(sorts.data()), sorts.size()), 3,
          sorts.size() + 1);
  ListHeader h = card.listHeaderOf(card.object(card.findObjectIndex("Sort by")));
  h.cursorLine() = 1;
  h.cursorOffset() = 5;
}

class CardScreenshot : public CardEngineFixture {};

TEST_F(CardScreenshot, EveryKindIsDrawn) {
  Card card = place(everyKindCard());
  fillLists(card);
  // Without this flag the "Previous" and "Next" buttons would be left out of the picture.
  card.modeFlags() = ModeFlag::kArrowsShown;
  drawCardOn(screen, card);
  auto row = [&](int r) { return screen.textRow(r); };
  EXPECT_NE(row(4).find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(row(6).find("1,234,567"), std::string::npos);
  EXPECT_NE(row(7).find("-42"), std::string::npos);
  EXPECT_NE(row(8).find("$1,234.50"), std::string::npos);
  // The second line of "Notes", which starts at y 10: 1 + 10 + 1 = 12.
  EXPECT_NE(row(12).find("line inside the list,"), std::string::npos);
  EXPECT_NE(row(13).find("3"), std::string::npos);
  EXPECT_NE(row(17).find(" Linked card"), std::string::npos);
  EXPECT_NE(row(20).find(" Continue"), std::string::npos);
  EXPECT_NE(row(20).find("  Cancel"), std::string::npos);
  // Unset in an ordinary run, which then writes no file. When it is set, a failed write fails the
  // test.
  if (const char* path = std::getenv("TV_CARD_SCREENSHOT")) { EXPECT_TRUE(frontends::writePng(screen.frame(), path)); }
}

}  // namespace
}  // namespace tv::cards
