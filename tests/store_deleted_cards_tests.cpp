// Deleted cards: found in the unused space, put back with their
// identities, before and after a restart; none after compaction.
#include "store/deleted_cards.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

// Each test works on a cardfile with the cards a, b, c and d, deletes some of them by number, and
// looks at what findDeletedCards offers. An entry's record offset and identity are then handed to
// putBackCard, which inserts the card at the current position. Closing and opening again shows
// whether the same holds for what is on disk, not just for the open handle.
class DeletedCardsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    makeCardfile(path("d.tyf"), {"a", "b", "c", "d"});
    open();
  }
  void TearDown() override {
    if (h.isOpen()) closeUnchecked(h);
    StoreTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on; the same is true of
  // reopen and deleteNumber.
  void open() {
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("d.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  }
  void reopen() {
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    open();
  }
  // Makes the card current as a side effect, so a test that needs another position must move after
  // calling it. It returns a value, which rules out ASSERT here.
  CardId idOf(uint32_t number) {
    MoveToCard(h, MoveMode::kNumber, number);
    CardId id{};
    EXPECT_EQ(ReadCardId(h, id), CardResult::kSuccess);
    return id;
  }
  void deleteNumber(uint32_t number) {
    MoveToCard(h, MoveMode::kNumber, number);
    ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  }
  // The Name in each deleted record, in the order the list gives them.
  std::vector<std::string> deletedNames() {
    std::vector<std::string> out;
    for (const DeletedCard& d : findDeletedCards(h)) {
      std::vector<uint8_t> record(h.recordBytes);
      EXPECT_EQ(readDataArea(h, d.recordOffset, record), record.size());
      // The name is read from the record's first byte up to its terminating zero.
      out.emplace_back(reinterpret_cast<const char*>(record.data()));
    }
    return out;
  }
  CardfileHandle h;
};

TEST_F(DeletedCardsTest, ADeletedCardGoesBackAtItsPlaceWithItsIdentity) {
  const CardId b = idOf(2);
  const uint32_t unused = h.header().unusedBytes();
  deleteNumber(2);
  const std::vector<DeletedCard> list = findDeletedCards(h);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].idKnown);
  EXPECT_EQ(list[0].id, b);
  // Number 2 is now "c"; the card put back goes in front of it and becomes number 2 again.
  MoveToCard(h, MoveMode::kNumber, 2);
  ASSERT_EQ(putBackCard(h, list[0].recordOffset, list[0].id), CardResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(idOf(2), b);
  // The record is used again where it lies, so the unused space returns to its size before the
  // delete.
  EXPECT_EQ(h.header().unusedBytes(), unused);
  EXPECT_TRUE(findDeletedCards(h).empty());
  reopen();
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(idOf(2), b);
}

TEST_F(DeletedCardsTest, AfterARestartTheListIsNewestFirstAndKeepsTheIdentities) {
  const CardId a = idOf(1), c = idOf(3);
  // Card 3 goes first so that the numbers still fit; "a" is then the newest deletion and heads the
  // list.
  deleteNumber(3);
  deleteNumber(1);
  reopen();
  EXPECT_EQ(deletedNames(), (std::vector<std::string>{"a", "c"}));
  const std::vector<DeletedCard> list = findDeletedCards(h);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, a);
  EXPECT_EQ(list[1].id, c);
  // Put back at the end, with its identity: a link to it finds it again.
  MoveToCard(h, MoveMode::kEnd);
  ASSERT_EQ(putBackCard(h, list[1].recordOffset, list[1].id), CardResult::kSuccess);
  reopen();
  EXPECT_EQ(names(h), (std::vector<std::string>{"b", "d", "c"}));
  // Found by identity at index 2, the third place in b, d, c.
  MoveToCard(h, MoveMode::kFind, 0, &c);
  EXPECT_EQ(h.currentIndex, 2u);
  EXPECT_EQ(deletedNames(), (std::vector<std::string>{"a"}));
}

TEST_F(DeletedCardsTest, ARecordWithoutItsLogIsStillOfferedWithoutAnIdentity) {
  deleteNumber(2);
  reopen();
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  // The log's last byte (its hash) damaged: the log is not taken.
  std::vector<uint8_t> bytes = readWholeFile(path("d.tyf"));
  // Flipping every bit is sure to change the byte. The record itself is still in the unused space,
  // so the card is listed, but with idKnown false.
  bytes.back() ^= 0xFF;
  writeWholeFile(path("d.tyf"), bytes);
  open();
  const std::vector<DeletedCard> list = findDeletedCards(h);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].idKnown);
  EXPECT_EQ(deletedNames(), (std::vector<std::string>{"b"}));
}

TEST_F(DeletedCardsTest, OnlyARecordNothingNamesCanBePutBack) {
  deleteNumber(4);
  const std::vector<DeletedCard> list = findDeletedCards(h);
  ASSERT_EQ(list.size(), 1u);
  MoveToCard(h, MoveMode::kFirst);
  const uint32_t live = h.currentRecordOffset;
  // A record in use, an offset one byte into the deleted record, the start of the table, and 0:
  // only the exact start of an unnamed record is accepted, even with a valid identity.
  for (uint32_t offset : {live, list[0].recordOffset + 1, h.tableOffset(), uint32_t(0)})
    EXPECT_EQ(putBackCard(h, offset, list[0].id), CardResult::kOther) << offset;
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
  // Once back, it is no longer deleted.
  ASSERT_EQ(putBackCard(h, list[0].recordOffset, list[0].id), CardResult::kSuccess);
  EXPECT_EQ(putBackCard(h, list[0].recordOffset, list[0].id), CardResult::kOther);
  EXPECT_EQ(h.cardCount(), 4u);
}

TEST_F(DeletedCardsTest, CompactionLeavesNoDeletedCards) {
  deleteNumber(1);
  // The first delete moves "b" up to number 1, so "a" and "b" go and c and d remain.
  deleteNumber(1);
  ASSERT_EQ(findDeletedCards(h).size(), 2u);
  ASSERT_EQ(compactCardfile(h, path("d.tyf")), CompactResult::kDone);
  EXPECT_TRUE(findDeletedCards(h).empty());
  reopen();
  EXPECT_TRUE(findDeletedCards(h).empty());
  EXPECT_EQ(names(h), (std::vector<std::string>{"c", "d"}));
}

TEST_F(DeletedCardsTest, AReaderSeesTheListAndWritesNothing) {
  deleteNumber(2);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  // Taken after the close, so the delete is already in these bytes.
  const std::vector<uint8_t> before = readWholeFile(path("d.tyf"));
  ASSERT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("d.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  const std::vector<DeletedCard> list = findDeletedCards(h);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].idKnown);
  // kRefused is the answer to a handle opened for reading; an unsuitable offset gives kOther.
  EXPECT_EQ(putBackCard(h, list[0].recordOffset, list[0].id), CardResult::kRefused);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  // Compared after the close, so a write made while closing would show too.
  EXPECT_EQ(readWholeFile(path("d.tyf")), before);
}

}  // namespace
}  // namespace tv::store::testing
