// A copy of an open cardfile's handle for browsing: it moves and reads on
// its own, and leaves the open handle, its table file and the cardfile as
// they were, whatever is done with the copy.
#include <gtest/gtest.h>

#include "store/cardfile.h"
#include "tests/store_fixture.h"

namespace tv::store::testing {
namespace {

class BrowsingCopy : public StoreTest {};

TEST_F(BrowsingCopy, MovesAndReadsWithoutTouchingTheOpenCardfile) {
  makeCardfile(path("A.TYF"), {"Ann", "Bob", "Cy"});
  CardfileHandle open;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, open, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  MoveToCard(open, MoveMode::kNext);
  ASSERT_EQ(ReadCard(open), CardResult::kSuccess);
  const std::string tableName = open.tableFileName;
  const std::vector<uint8_t> tableBefore = readWholeFile(tableName), fileBefore = readWholeFile(path("A.TYF"));

  const cards::Card design = cardAt(open.cardInUse);
  platform::ArenaRef copyDesign = cards::copyCardToArena(arena, design.bytes().first(design.totalSize()));
  {
    CardfileHandle copy;
    ASSERT_TRUE(copyForBrowsing(open, copyDesign, copy));
    EXPECT_EQ(copy.currentIndex, 1u);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    MoveToCard(copy, MoveMode::kFirst);
    ASSERT_EQ(ReadCard(copy), CardResult::kSuccess);
    EXPECT_EQ(nameOf(copy), "Ann");
    CardId id{};
    EXPECT_EQ(ReadCardId(copy, id), CardResult::kSuccess);
    // A change through the copy does not reach the files: its descriptors only read.
    EXPECT_NE(WriteCard(copy), CardResult::kSuccess);
    EXPECT_NE(InsertCard(copy), CardResult::kSuccess);
    EXPECT_EQ(CloseCardfile(copy), CloseResult::kSuccess);
  }
  EXPECT_EQ(open.currentIndex, 1u);
  EXPECT_EQ(nameOf(open), "Bob");  // the open card's values are the open design's, not the copy's
  EXPECT_TRUE(open.isOpen());
  EXPECT_EQ(readWholeFile(tableName), tableBefore);
  EXPECT_EQ(readWholeFile(path("A.TYF")), fileBefore);
  // The open handle goes on working, its lock and table file kept.
  MoveToCard(open, MoveMode::kNext);
  ASSERT_EQ(ReadCard(open), CardResult::kSuccess);
  EXPECT_EQ(nameOf(open), "Cy");
  CardfileHandle second;
  EXPECT_NE(OpenCardfile(OpenMode::kOpenWithDesign, second, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(CloseCardfile(open), CloseResult::kSuccess);
  EXPECT_FALSE(std::filesystem::exists(tableName));
  arena.free(copyDesign);
}

TEST_F(BrowsingCopy, NeedsAnOpenCardfileAndADesign) {
  CardfileHandle closed, copy;
  platform::ArenaRef design = place(makeDesign());
  EXPECT_FALSE(copyForBrowsing(closed, design, copy));
  makeCardfile(path("A.TYF"), {"Ann"});
  CardfileHandle open;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, open, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_FALSE(copyForBrowsing(open, platform::kNoRef, copy));
  EXPECT_FALSE(copy.isOpen());
  EXPECT_EQ(CloseCardfile(open), CloseResult::kSuccess);
}

}  // namespace
}  // namespace tv::store::testing
