// The block reader gives every card's record and identity in table order,
// whatever the layout (gaps of deleted cards, a reordered table) and the
// memory it has, and stops at a bad entry with every card before it read.
#include "store/card_blocks.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

using Cards = std::vector<std::string>;

// Reads the same cards twice, in blocks through walk() and one at a time through oneByOne(), and
// compares names and identities pairwise. oneByOne() serves as the reference, so both helpers must
// return the cards in the same form and order. The tests change the table or the file first, then
// repeat the walk under several byte limits, since the limit must not alter the result.
class CardBlocksTest : public StoreTest {
 protected:
  // Names and identities through the block reader.
  static std::pair<Cards, std::vector<CardId>> walk(CardfileHandle& h, uint32_t first, size_t mostBytes, bool& failed) {
    std::pair<Cards, std::vector<CardId>> out;
    CardfileWalk w(h, first, mostBytes);
    CardBlocks& blocks = w.blocks();
    EXPECT_TRUE(blocks.ok());
    // Each block must begin where the last one ended, so a skipped or repeated card shows up even
    // if the names happen to agree.
    uint32_t expected = first;
    while (blocks.next()) {
      EXPECT_EQ(blocks.first(), expected);
      for (uint32_t i = 0; i < blocks.count(); ++i) {
        // Reads up to the NUL, which relies on the name being the first value in the record.
        out.first.emplace_back(reinterpret_cast<const char*>(blocks.record(i)));
        CardId id{};
        std::copy_n(blocks.entry(i).cardId().begin(), id.size(), id.begin());
        out.second.push_back(id);
      }
      expected += blocks.count();
    }
    // next() returns false both at the end of the table and at a bad entry; only failed() tells
    // them apart.
    failed = blocks.failed();
    return out;
  }
  // The same, card by card through the card services.
  static std::pair<Cards, std::vector<CardId>> oneByOne(CardfileHandle& h, uint32_t first) {
    std::pair<Cards, std::vector<CardId>> out;
    // `first` counts from 0 but card numbers from 1, hence the + 1. Moving on from the last card
    // leaves currentIndex equal to cardCount(), which ends the loop.
    for (MoveToCard(h, MoveMode::kNumber, first + 1); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      EXPECT_EQ(ReadCard(h), CardResult::kSuccess);
      out.first.push_back(nameOf(h));
      CardId id{};
      EXPECT_EQ(ReadCardId(h, id), CardResult::kSuccess);
      out.second.push_back(id);
    }
    return out;
  }
};

TEST_F(CardBlocksTest, EveryLayoutAndMemoryGivesTheCardsInTableOrder) {
  Cards names;
  for (int i = 0; i < 300; ++i) names.push_back("c" + std::to_string(i));
  makeCardfile(path("w.tyf"), names);
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("w.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  struct Shape {
    const char* what;
    std::function<void()> make;
  };
  const Shape shapes[] = {
      {"in file order", [] {}},
      {"gaps of deleted cards",
       [&] {
         // Goes downwards because a deletion renumbers the cards after it. 280 is a multiple of 7,
         // so the unsigned counter lands exactly on 0 after 40 deletions, leaving 260 cards.
         for (uint32_t n = 280; n > 0; n -= 7) {
           MoveToCard(h, MoveMode::kNumber, n);
           ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
         }
       }},
      {"a reordered table",
       [&] {
         std::vector<uint8_t> entries(size_t(h.cardCount()) * kEntrySize);
         ASSERT_TRUE(readTableEntries(h, 0, h.cardCount(), entries));
         // Unequal steps scatter the order instead of mirroring it: with 260 cards the swaps run
         // from 0 and 259 to 153 and 157.
         for (size_t a = 0, b = h.cardCount() - 1; a < b; a += 3, b -= 2)
           std::swap_ranges(&entries[a * kEntrySize], &entries[(a + 1) * kEntrySize], &entries[b * kEntrySize]);
         ASSERT_TRUE(writeTableEntries(h, 0, entries));
       }},
  };
  const uint32_t freeBefore = arena.freeParagraphs();
  // The shapes build on each other: the reordering works on the table that already has gaps.
  for (const Shape& shape : shapes) {
    shape.make();
    for (uint32_t first : {0u, 1u, 150u}) {
      const auto expected = oneByOne(h, first);
      for (size_t most : {size_t(256), size_t(2048), size_t(64) << 10, CardfileWalk::kMostBytes}) {
        // Starts as the wrong answer, so walk() has to set it.
        bool failed = true;
        EXPECT_EQ(walk(h, first, most, failed), expected) << shape.what << " from " << first << " in " << most;
        EXPECT_FALSE(failed);
      }
    }
  }
  EXPECT_EQ(arena.freeParagraphs(), freeBefore);  // each walk gave its memory back
  closeUnchecked(h);
}

TEST_F(CardBlocksTest, ABadEntryEndsTheWalkAfterTheCardsBeforeIt) {
  makeCardfile(path("b.tyf"), {"a", "b", "c", "d"});
  std::vector<uint8_t> file = readWholeFile(path("b.tyf"));
  const uint32_t table = CardfileHeader(file.data(), kHeaderSize).tableOffset();
  // Index 2 is card 3, and an entry's first four bytes hold its record's offset. Card 4 stays
  // valid, yet must not be returned.
  storeLE<uint32_t>(&file[table + 2 * kEntrySize], table);  // card 3's record where the table begins
  writeWholeFile(path("b.tyf"), file);
  CardfileHandle h;
  ASSERT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("b.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  for (size_t most : {size_t(256), CardfileWalk::kMostBytes}) {
    bool failed = false;
    EXPECT_EQ(walk(h, 0, most, failed).first, (Cards{"a", "b"})) << most;
    EXPECT_TRUE(failed);
  }
}

}  // namespace
}  // namespace tv::store::testing
