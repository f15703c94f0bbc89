// Compaction and copying a design into a new cardfile.
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

// Each test starts from one open cardfile in a known state: cards a, b and c in that order, four
// stored pictures, and one deleted record. SetUp leaves "b" current, so a test can read or write
// it without moving first. The pictures and identities gathered on the way are what the tests
// later compare with the result of compactCardfile or copyDesignToNewCardfile. The table of cards
// and the pictures are checked both through the open handle and, in some tests, after closing and
// opening again.
class CompactTest : public StoreTest {
 protected:
  // Pictures 1 (design item), 2 (cards "a" and "c"), 3 (unused), 4 (card "b",
  // which is then deleted), and a deleted card "gone".
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(OpenCardfile(OpenMode::kCreateNew, h, path("p.tyf"), arena, place(makeDesign())), OpenResult::kSuccess);
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    uint32_t n = 0;
    // Fill and size both differ, so a mixed-up picture cannot compare equal: fill 0x11 is 17 and
    // 17 / 8 gives size 2, while 0x44 is 68 and gives 8.
    for (uint8_t fill : std::initializer_list<uint8_t>{0x11, 0x22, 0x33, 0x44}) {
      pictures.push_back(makePicture(uint16_t(fill / 8), fill));
      ASSERT_EQ(AddPicture(h, pictures.back(), n), 0);
    }
    // The open design shows picture 1 in its background item.
    cards::Card design = cardAt(h.cardInUse);
    // The item's picture number is a 32-bit little-endian value 8 bytes into the background item.
    // It is changed in memory first, then the design is written straight into the file behind the
    // 26-byte header, up to where the values begin.
    storeLE<uint32_t>(design.data() + design.backgroundOffset() + 8, 1);
    ASSERT_TRUE(platform::writeAt(h.cardfile, 26, design.bytes().first(design.valueOffset())).ok());
    for (auto [name, picture] : {std::pair{"a", 2}, {"gone", 3}, {"b", 4}, {"c", 2}}) {
      setValues(h, name, 0);
      setPicture(h, uint32_t(picture));
      // Inserting at the end each time gives the order a, gone, b, c.
      MoveToCard(h, MoveMode::kEnd);
      ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
    }
    // kNumber counts from 1, so this is "gone"; after the delete, "b" takes number 2.
    MoveToCard(h, MoveMode::kNumber, 2);
    ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
    // The loop ends when kNext steps past the last card and currentIndex, which counts from 0,
    // equals the card count.
    for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      CardId id{};
      ASSERT_EQ(ReadCardId(h, id), CardResult::kSuccess);
      ids.push_back(id);
    }
    MoveToCard(h, MoveMode::kNumber, 2);  // "b"
    // Picture 4 loses its last user.
    ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
    // ReadCard has just loaded the card's values, so only the picture changes and the name "b" is
    // written back with it.
    setPicture(h, 0);
    ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
  }
  void TearDown() override {
    // A test may end with the handle closed, or stop early at a failed assertion with it open.
    if (h.isOpen()) closeUnchecked(h);
    StoreTest::TearDown();
  }

  std::vector<uint8_t> pictureData(uint32_t n) { return storedPicture(h, n); }

  CardfileHandle h;
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<CardId> ids;
};

TEST_F(CompactTest, KeepsOrderIdentitiesAndOnlyUsedPictures) {
  ASSERT_EQ(compactCardfile(h, path("p.tyf")), CompactResult::kDone);
  EXPECT_TRUE(platform::fileExists(h.tableFileName));
  EXPECT_EQ(h.header().unusedBytes(), 0u);
  EXPECT_EQ(h.currentIndex, 1u);  // the card that was current
  EXPECT_EQ(nameOf(h), "b");
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
  // Design picture first, then the cards' shared one, copied once.
  ASSERT_EQ(h.pictureCount(), 2u);
  cards::Card design = cardAt(h.cardInUse);
  EXPECT_EQ(loadLE<uint32_t>(design.data() + design.backgroundOffset() + 8), 1u);
  std::vector<uint32_t> shown;
  for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
    ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
    shown.push_back(pictureOf(h));
  }
  // The two cards that shared picture 2 still share one number, and 0, for no picture, stays 0.
  // Pictures 3 and 4 had no user and are dropped.
  EXPECT_EQ(shown, (std::vector<uint32_t>{2, 0, 2}));
  // The stored data is compared with the made picture without its first 4 bytes.
  EXPECT_EQ(pictureData(1), std::vector<uint8_t>(pictures[0].begin() + 4, pictures[0].end()));
  EXPECT_EQ(pictureData(2), std::vector<uint8_t>(pictures[1].begin() + 4, pictures[1].end()));
  // Links by identity still find their cards.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &ids[i]), i + 1);
  // Nothing is left behind, and the file on disk is a clean, whole cardfile.
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  for (const char* litter : {"~LC~1", "~LW~1", "~LW~2"}) EXPECT_FALSE(platform::fileExists(path(litter))) << litter;
  std::vector<uint8_t> file = readWholeFile(path("p.tyf"));
  CardfileHeader hd(file.data(), 26);
  EXPECT_EQ(hd.flags(), 0u);
  // An exact size, for 3 cards and 2 pictures, so a leftover tail would show.
  EXPECT_EQ(file.size(), hd.tableOffset() + tableBytes(3, 2, 0) + 64);
  // The stored design's picture item keeps its flags as they were.
  EXPECT_EQ(file[26 + design.backgroundOffset() + 1], 0);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
}

// The last picture number is as much in range as the first.
TEST_F(CompactTest, KeepsTheNewestPicture) {
  MoveToCard(h, MoveMode::kNumber, 2);  // "b"
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  // The count is 4, which is also the highest picture number. The pictures in use are then 1, 2
  // and 4, and compaction renumbers 4 to 3.
  setPicture(h, h.pictureCount());
  ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
  ASSERT_EQ(compactCardfile(h, path("p.tyf")), CompactResult::kDone);
  ASSERT_EQ(h.pictureCount(), 3u);
  // No move is needed, since compaction keeps "b" current.
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "b");
  EXPECT_EQ(pictureOf(h), 3u);
  EXPECT_EQ(pictureData(3), std::vector<uint8_t>(pictures[3].begin() + 4, pictures[3].end()));
}

TEST_F(CompactTest, TakesTheNextFreeNameAndKeepsProtection) {
  writeWholeFile(path("~LC~1"), {1, 2, 3});
  platform::FileHandle busy;
  ASSERT_EQ(platform::openFile(path("~LC~1"), platform::FileMode::ReadWrite, busy), platform::FileError::None);
  // The locked file holds the first temporary name, so compaction has to work under another one
  // and leave this file's bytes alone.
  ASSERT_EQ(platform::lockFile(busy), platform::FileError::None);
  std::array<uint8_t, 64> pw{};
  pw[0] = 'x';
  ASSERT_TRUE(writePasswordBlock(h, pw));
  h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected | (3 << HeaderFlag::kAccessShift)));
  ASSERT_EQ(compactCardfile(h, path("p.tyf")), CompactResult::kDone);
  EXPECT_TRUE(h.isProtected());
  EXPECT_EQ(h.accessLevel(), 3);
  std::array<uint8_t, 64> back{};
  ASSERT_TRUE(readPasswordBlock(h, back));
  EXPECT_EQ(back, pw);
  EXPECT_EQ(readWholeFile(path("~LC~1")), (std::vector<uint8_t>{1, 2, 3}));
  platform::closeFile(busy);
}

TEST_F(CompactTest, FailureLeavesTheOpenCardfileAsItWas) {
  const std::vector<std::string> before = names(h);
  // Fails the first write, then the second, and so on, using the same handle again after each
  // failure. The loop ends at the first n for which compaction succeeds; the limit of 200 stops it
  // if that never happens.
  for (uint64_t n = 1;; ++n) {
    platform::FileFaultPlan plan;
    plan.failWrite = n;
    platform::setFileFaults(plan);
    CompactResult r = compactCardfile(h, path("p.tyf"));
    // Faults are cleared before the checks, so they act on the compaction alone.
    platform::clearFileFaults();
    if (r == CompactResult::kDone) break;
    ASSERT_EQ(r, CompactResult::kFailed);
    ASSERT_TRUE(h.isOpen());
    EXPECT_EQ(names(h), before) << "write " << n;
    EXPECT_FALSE(platform::fileExists(path("~LC~1"))) << "write " << n;
    ASSERT_LT(n, 200u);
  }
  EXPECT_EQ(names(h), before);
}

TEST_F(CompactTest, CopyDesignMakesAnEmptyCardfileWithTheDesignPictures) {
  CardfileHandle fresh;
  ASSERT_EQ(copyDesignToNewCardfile(h, fresh, path("copy.tyf")), CompactResult::kDone);
  EXPECT_EQ(fresh.cardCount(), 0u);
  EXPECT_EQ(fresh.pictureCount(), 1u);
  ASSERT_EQ(CloseCardfile(fresh), CloseResult::kSuccess);
  // Opening again loads the design from the new file, so the checks below see what was stored
  // there.
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, fresh, path("copy.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  cards::Card design = cardAt(fresh.cardInUse);
  EXPECT_EQ(loadLE<uint32_t>(design.data() + design.backgroundOffset() + 8), 1u);
  EXPECT_EQ(design.itemCount(), cardAt(h.cardInUse).itemCount());
  closeUnchecked(fresh);
  // The open cardfile is untouched, and cannot be the target.
  EXPECT_EQ(h.pictureCount(), 4u);
  // The target is the file that h itself has open, so the copy is refused and h keeps its three
  // cards.
  EXPECT_EQ(copyDesignToNewCardfile(h, fresh, path("p.tyf")), CompactResult::kFailed);
  EXPECT_EQ(names(h).size(), 3u);
  CardfileHandle closed;
  EXPECT_EQ(copyDesignToNewCardfile(closed, fresh, path("x.tyf")), CompactResult::kNotOpen);
  EXPECT_EQ(compactCardfile(closed, path("x.tyf")), CompactResult::kNotOpen);
}

}  // namespace
}  // namespace tv::store::testing
