// The "Sort Card" lists: ListObjectNames fills the object list in
// alphabetical order, and the card's two BlackBox routines move names into
// the sort list (ten at most) and out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_record.h"
#include "data/program_blackboxes.h"
#include "data/program_cards.h"
#include "platform/arena.h"
#include "shell/sort_command.h"

namespace tv::shell {
namespace {

using cards::Card;
using cards::ObjectKind;

// A list's text as lines (LF CR separated, the last one's LF CR kept off).
std::vector<std::string> lines(std::span<const uint8_t> value) {
  std::vector<std::string> out;
  std::string text(reinterpret_cast<const char*>(value.data() + cards::kListHeaderSize));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

class SortCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card = data::programCard(data::ProgramCard::kSortCard);
    cards::ListHeader(vars().data(), 16).capacity() = 40;
    cards::ListHeader(items().data(), 16).capacity() = 10;
  }
  Card sortCard() { return cards::cardView(card); }
  std::span<uint8_t> vars() { return sortCard().valueOf(*sortCard().findObject("List of Card Vars")); }
  std::span<uint8_t> items() { return sortCard().valueOf(*sortCard().findObject("List of Sort Items")); }
  cards::ListHeader header(std::span<uint8_t> v) { return cards::ListHeader(v.data(), 16); }
  // Enter on the selected line of a list: the BlackBox attached to it.
  void enterOn(std::span<uint8_t> list, size_t cursorOffset) {
    header(list).cursorOffset() = uint16_t(cursorOffset);
    const Card c = sortCard();
    const size_t owner = list.data() == vars().data() ? 32 : 80;
    c.forEachBlackBoxOf(owner, [&](const cards::BlackBoxRecord& r) { data::programBlackBoxes().run(c, r); });
  }
  // Offset of line `n` (from 0) of a list's text.
  size_t lineOffset(std::span<uint8_t> list, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = std::string_view(reinterpret_cast<const char*>(&list[16])).find('\n', at) + 2;
    return at;
  }

  std::vector<uint8_t> card;
  platform::Arena arena{1 << 20};
};

TEST_F(SortCardTest, ObjectNamesAreListedAlphabeticallyByKind) {
  cards::CardBuilder b("Design");
  b.size(70, 20);
  b.text("street", 10).at(1, 1);
  b.object(ObjectKind::ShortNumber, "Age").at(1, 2).size(5, 1);
  b.button("OK").at(1, 3).size(6, 2).label(b.labels({" OK"}));
  b.checkBoxes("Zones", 2, true).at(1, 6);
  b.object(ObjectKind::Picture, "[Photo]").at(30, 1).size(4, 2);
  b.object(ObjectKind::DecimalNumber, "Amount").at(1, 8).size(9, 1);
  b.object(ObjectKind::LongNumber, "ZIP").at(1, 9).size(9, 1);
  b.text("Street Name", 10).at(1, 10);
  std::vector<uint8_t> design = cards::buildOrDie(b);
  ListObjectNames(arena, cards::cardView(design), ObjectNameMask::kSortKeys, vars());
  // Letters without regard to case; "street" before the longer "Street Name";
  // "[" (5Bh) after the letters; the Button left out.
  EXPECT_EQ(lines(vars()),
            (std::vector<std::string>{"Age", "Amount", "street", "Street Name", "ZIP", "Zones", "[Photo]"}));
  EXPECT_EQ(header(vars()).lineCount(), 7);
  const std::string text(reinterpret_cast<const char*>(&vars()[16]));
  EXPECT_EQ(header(vars()).dataLength(), text.size() + 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\r");

  std::fill(vars().begin() + 16, vars().end(), 0);
  header(vars()).lineCount() = 0;
  ListObjectNames(arena, cards::cardView(design), ObjectNameMask::kText | ObjectNameMask::kButton, vars());
  EXPECT_EQ(lines(vars()), (std::vector<std::string>{"OK", "street", "Street Name"}));
}

TEST_F(SortCardTest, MoreThanFortyObjectsOfferTheFirstFortyInAlphabeticalOrder) {
  cards::CardBuilder b("Many");
  b.size(79, 24);
  std::vector<std::string> firstForty;
  for (int i = 0; i < 45; ++i) {
    // Named down the alphabet, so that the five left out would sort first.
    const std::string name = "N" + std::to_string(99 - i);
    b.object(ObjectKind::ShortNumber, name).at(1 + (i / 22) * 10, 1 + i % 22).size(5, 1);
    if (i < 40) firstForty.push_back(name);
  }
  std::sort(firstForty.begin(), firstForty.end());
  std::vector<uint8_t> design = cards::buildOrDie(b);
  ListObjectNames(arena, cards::cardView(design), ObjectNameMask::kSortKeys, vars());
  EXPECT_EQ(lines(vars()), firstForty);
}

TEST_F(SortCardTest, EnterMovesNamesIntoTheSortListAndOutAgain) {
  cards::CardBuilder b("Design");
  b.size(70, 20);
  for (const char* name : {"City", "Name", "Zip"}) b.text(name, 10).at(1, int(b.objectCount()) + 1);
  std::vector<uint8_t> design = cards::buildOrDie(b);
  ListObjectNames(arena, cards::cardView(design), ObjectNameMask::kSortKeys, vars());
  enterOn(vars(), lineOffset(vars(), 1));  // Name
  enterOn(vars(), lineOffset(vars(), 0));  // City
  enterOn(vars(), lineOffset(vars(), 1));  // Name again: the same name may go twice
  EXPECT_EQ(lines(items()), (std::vector<std::string>{"Name", "City", "Name"}));
  const std::string text(reinterpret_cast<const char*>(&items()[16]));
  EXPECT_EQ(text, "Name\n\rCity\n\rName");  // the last line ends at the NUL
  EXPECT_EQ(header(items()).dataLength(), text.size() + 1);

  // Ten at most: further names add nothing.
  for (int i = 0; i < 12; ++i) enterOn(vars(), lineOffset(vars(), 2));
  EXPECT_EQ(header(items()).lineCount(), 10);
  EXPECT_EQ(lines(items()).size(), 10u);

  // Out again: a middle line, the last line, down to none.
  enterOn(items(), lineOffset(items(), 1));
  EXPECT_EQ(lines(items())[1], "Name");
  EXPECT_EQ(header(items()).lineCount(), 9);
  for (int left = 9; left > 0; --left) enterOn(items(), lineOffset(items(), left - 1));
  EXPECT_EQ(header(items()).lineCount(), 0);
  EXPECT_EQ(items()[16], 0);
  enterOn(items(), 0);  // nothing to remove
  EXPECT_EQ(header(items()).lineCount(), 0);
}

}  // namespace
}  // namespace tv::shell
