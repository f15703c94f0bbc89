// Card records: moving, inserting, deleting, reading, writing, pictures.
#include "cards/card_fill.h"
#include "runtime/runtime.h"
#include "store/access.h"
#include "store/file_blocks.h"
#include "store/link_values.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

// Gives each test an open cardfile of three cards, "a", "b" and "c", through the shared handle h.
// Tests may close and reopen h to check what reached the disk.
class CardsTest : public StoreTest {
 protected:
  // The base set-up runs first because the folder, the arena and makeCardfile come from it.
  // Passing kNoRef supplies no design card, so the design comes from the cardfile itself.
  void SetUp() override {
    StoreTest::SetUp();
    makeCardfile(path("c.tyf"), {"a", "b", "c"});
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  }
  // A test may end with h closed, for instance when a reopen failed, so only an open handle is
  // closed here. This comes before the base tear-down, while the fixture h was opened with still
  // stands.
  void TearDown() override {
    if (h.isOpen()) closeUnchecked(h);
    StoreTest::TearDown();
  }
  // Records for InsertCards: one per name, side by side.
  static std::vector<uint8_t> recordsOf(CardfileHandle& h, const std::vector<std::string>& names) {
    std::vector<uint8_t> out;
    for (const std::string& n : names) {
      // setValues fills the one value area of h, so each record has to be copied out before the
      // next name replaces it. Afterwards the value area still holds the last name's values.
      setValues(h, n, 7);
      out.insert(out.end(), h.valueArea().begin(), h.valueArea().end());
    }
    return out;
  }
  CardfileHandle h;
};

// Positions are counted from 1, and with three cards position 4 is the end, behind the last card.
// Moves stop at both limits: next from 4 stays at 4, and previous from 1 stays at 1.
TEST_F(CardsTest, MoveModes) {
  struct Case {
    uint32_t startNumber;
    uint16_t mode;
    uint32_t n;
    uint32_t number;
  } cases[] = {
      {1, MoveMode::kNext, 0, 2},
      {3, MoveMode::kNext, 0, 4},
      {4, MoveMode::kNext, 0, 4},
      {1, MoveMode::kPrevious, 0, 1},
      {3, MoveMode::kPrevious, 0, 2},
      {2, MoveMode::kFirst, 0, 1},
      {1, MoveMode::kEnd, 0, 4},
      {3, MoveMode::kNumber, 0, 1},
      {1, MoveMode::kNumber, 2, 2},
      {1, MoveMode::kNumber, 99, 4},
      {1, MoveMode::kNumber, 0xFFFFFFFF, 4},
  };
  // Numbers out of range are clamped: 0 gives 1, while 99 and 0xFFFFFFFF give 4. The largest value
  // would also expose arithmetic that wraps round to a low position.
  for (const Case& c : cases) {
    MoveToCard(h, MoveMode::kNumber, c.startNumber);
    EXPECT_EQ(MoveToCard(h, c.mode, c.n), c.number) << c.startNumber << " mode " << c.mode << " n " << c.n;
    uint32_t total = 0, current = 0;
    GetCardCounts(h, total, current);
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(current, c.number);
    // At the end position there is no record, and the record offset equals the table offset, the
    // first byte behind the data area.
    if (c.number == 4) { EXPECT_EQ(h.currentRecordOffset, h.tableOffset()); }
  }
}

TEST_F(CardsTest, FindByIdentity) {
  MoveToCard(h, MoveMode::kNumber, 3);
  CardId third{};
  ASSERT_EQ(ReadCardId(h, third), CardResult::kSuccess);
  MoveToCard(h, MoveMode::kFirst);
  // The search starts from the first card, so the result 3 comes from the identity and not from
  // the position left by the earlier move.
  EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &third), 3u);
  CardId unknown{};
  unknown.fill(0xEE);
  MoveToCard(h, MoveMode::kNumber, 2);
  // A search for an identity that no card has returns the position it started from, here 2, and
  // leaves card "b" readable.
  EXPECT_EQ(MoveToCard(h, 7, 0, &unknown), 2u);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "b");
}

TEST_F(CardsTest, IdentitiesDiffer) {
  std::vector<CardId> ids;
  for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
    CardId id{};
    ASSERT_EQ(ReadCardId(h, id), CardResult::kSuccess);
    ids.push_back(id);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // Bytes 6 and 7 hold a packed date, low byte first: years since 1980 times 512, plus month times
  // 32, plus day. Here 46 * 512 + 12 * 32 + 22 = 23958 = 0x5D96, so byte 6 is 0x96 and byte 7 is
  // 0x5D. The check depends on the day the store's clock gives.
  EXPECT_EQ(ids[0][6] | ids[0][7] << 8, (2026 - 1980) * 512 + 12 * 32 + 22);
}

TEST_F(CardsTest, InsertAtCurrentPositionPutsTheNewCardBefore) {
  MoveToCard(h, MoveMode::kNumber, 2);
  setValues(h, "new", 9);
  ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
  // currentIndex counts from 0 while MoveToCard counts from 1, so index 1 is position 2. After
  // InsertCard the new card is the current one, unlike InsertCards, which moves past what it
  // added.
  EXPECT_EQ(h.currentIndex, 1u);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "new");
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "new", "b", "c"}));
  // At the end, WriteCard appends.
  MoveToCard(h, MoveMode::kEnd);
  setValues(h, "tail", 1);
  ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "new", "b", "c", "tail"}));
  // Elsewhere it overwrites.
  MoveToCard(h, MoveMode::kFirst);
  setValues(h, "A", 1);
  ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
  // Closing and reopening shows that the insert, the append and the overwrite all reached the
  // cardfile and not just the open handle.
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"A", "new", "b", "c", "tail"}));
}

TEST_F(CardsTest, InsertCardsPutsABatchBeforeTheCurrentCardAndMovesPastIt) {
  MoveToCard(h, MoveMode::kNumber, 2);
  // The batch goes in at index 1 and the index then grows by the number of records: 1 + 2 = 3,
  // which is where "b" has moved to.
  ASSERT_EQ(InsertCards(h, recordsOf(h, {"x", "y"})), CardResult::kSuccess);
  EXPECT_EQ(h.currentIndex, 3u);  // "b" is current again
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "b");
  MoveToCard(h, MoveMode::kEnd);
  ASSERT_EQ(InsertCards(h, recordsOf(h, {"t1", "t2", "t3"})), CardResult::kSuccess);
  // No move is needed between the two batches: the first one leaves the position at the end, so
  // "t4" lands behind "t3" and the index again equals the card count.
  ASSERT_EQ(InsertCards(h, recordsOf(h, {"t4"})), CardResult::kSuccess);
  EXPECT_EQ(h.currentIndex, h.cardCount());
  ASSERT_EQ(InsertCards(h, {}), CardResult::kSuccess);  // nothing to do
  const std::vector<std::string> expected = {"a", "x", "y", "b", "c", "t1", "t2", "t3", "t4"};
  EXPECT_EQ(names(h), expected);
  // New identities all differ; given ones are kept.
  std::vector<CardId> ids;
  for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
    CardId id{};
    ASSERT_EQ(ReadCardId(h, id), CardResult::kSuccess);
    // Each identity is compared with all those before it, so every pair is checked, across batches
    // as well as within one.
    for (const CardId& other : ids) EXPECT_NE(id, other);
    ids.push_back(id);
  }
  std::vector<CardId> given(2);
  given[0].fill(0x11);
  given[1].fill(0x22);
  MoveToCard(h, MoveMode::kFirst);
  ASSERT_EQ(InsertCards(h, recordsOf(h, {"k1", "k2"}), given), CardResult::kSuccess);
  // Finding the second given identity at position 2, on card "k2", shows that identities are
  // paired with records in order.
  EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &given[1]), 2u);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "k2");
  // Refused: a part of a record, identities that do not pair up, no access.
  const uint32_t before = h.cardCount();
  std::vector<uint8_t> two = recordsOf(h, {"p", "q"});
  // The record bytes must be a whole number of records; one byte short of two records refuses the
  // whole call rather than inserting the first one.
  EXPECT_EQ(InsertCards(h, std::span(two).first(two.size() - 1)), CardResult::kOther);
  EXPECT_EQ(InsertCards(h, two, std::span(given).first(1)), CardResult::kOther);
  // Protection with no access level granted is enough to refuse the insert. The flag is taken off
  // again so that the rest of the test runs with full access.
  h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected));
  EXPECT_EQ(InsertCards(h, two), CardResult::kRefused);
  h.setFlags(uint16_t(h.flags() & ~HeaderFlag::kProtected));
  // The unchanged count shows that none of the three refused calls added even a part of its batch.
  EXPECT_EQ(h.cardCount(), before);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  std::vector<std::string> all = {"k1", "k2"};
  all.insert(all.end(), expected.begin(), expected.end());
  EXPECT_EQ(names(h), all);
}

TEST_F(CardsTest, DeletingKeepsTheIndexAndCountsUnusedBytes) {
  MoveToCard(h, MoveMode::kNumber, 2);
  // The index stays at 1, so the following card "c" moves into the gap and becomes current.
  // Deleting that one too leaves index 1 with one card, which is the end position, and a further
  // delete finds no card.
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "c");
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  EXPECT_EQ(h.currentIndex, 1u);
  EXPECT_EQ(h.currentRecordOffset, h.tableOffset());
  EXPECT_EQ(DeleteCard(h), CardResult::kNoCurrentCard);
  MoveToCard(h, MoveMode::kFirst);
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);  // the only card
  EXPECT_EQ(h.cardCount(), 0u);
  // A deleted record leaves the table but its bytes stay in the data area and are added to the
  // unused count, so three deletions give three record sizes.
  EXPECT_EQ(h.header().unusedBytes(), 3 * h.recordBytes);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(h.cardCount(), 0u);
  EXPECT_EQ(ReadCard(h), CardResult::kNoCurrentCard);
}

TEST_F(CardsTest, ServicesOnAClosedHandleOrWithoutAccess) {
  CardfileHandle closed;
  CardId id{};
  uint32_t n = 0;
  EXPECT_EQ(InsertCard(closed), CardResult::kNotOpen);
  EXPECT_EQ(DeleteCard(closed), CardResult::kNotOpen);
  EXPECT_EQ(ReadCard(closed), CardResult::kNotOpen);
  EXPECT_EQ(WriteCard(closed), CardResult::kNotOpen);
  EXPECT_EQ(ReadCardId(closed, id), CardResult::kNotOpen);
  EXPECT_EQ(AddPicture(closed, makePicture(2, 1), n), CardCode::kNotOpen);
  // A move on a closed handle has no error result to give; it answers position 1, just as an empty
  // cardfile does.
  EXPECT_EQ(MoveToCard(closed, MoveMode::kNext), 1u);
  // Both counts start at 9 so that the check proves they are set to zero, not merely left alone.
  uint32_t total = 9, current = 9;
  GetCardCounts(closed, total, current);
  EXPECT_EQ(total + current, 0u);

  // A viewing user may read but not change.
  h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected));
  EXPECT_EQ(CheckAccess(h, 0), 0);
  EXPECT_EQ(InsertCard(h), CardResult::kRefused);
  EXPECT_EQ(DeleteCard(h), CardResult::kRefused);
  EXPECT_EQ(WriteCard(h), CardResult::kRefused);
  EXPECT_EQ(AddPicture(h, makePicture(2, 1), n), CardCode::kRefused);
  EXPECT_EQ(compactCardfile(h, path("c.tyf")), CompactResult::kRefused);
  EXPECT_EQ(ReadCard(h), CardResult::kSuccess);
  // The level bits are still zero here, so OR is enough to set them. A user with editing access
  // passes a check for level 2 and fails one for level 3.
  h.setFlags(uint16_t(h.flags() | (Access::kEditing << HeaderFlag::kAccessShift)));
  EXPECT_EQ(CheckAccess(h, 2), 0);
  EXPECT_EQ(CheckAccess(h, 3), CardCode::kRefused);
  h.setFlags(uint16_t(h.flags() & ~(HeaderFlag::kProtected | HeaderFlag::kAccessMask)));
}

TEST_F(CardsTest, NoMemoryForTheTableBuffer) {
  setValues(h, "x", 1);
  // Makes the next allocation fail; 0 switches this off again. The insert must give up before it
  // changes the table, which the unchanged list of names confirms.
  arena.failAllocationAfter(1);
  EXPECT_EQ(InsertCard(h), CardResult::kNoMemory);
  arena.failAllocationAfter(0);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CardsTest, PicturesAreStoredAndReadBack) {
  std::vector<uint8_t> first = makePicture(3, 0x11), second = makePicture(40, 0x22);
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(AddPicture(h, first, n1), 0);
  ASSERT_EQ(AddPicture(h, second, n2), 0);
  EXPECT_EQ(n1, 1u);
  EXPECT_EQ(n2, 2u);
  // Pictures and cards share the table: cards can still be added.
  setValues(h, "d", 4);
  MoveToCard(h, MoveMode::kEnd);
  ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c", "d"}));
  for (auto [n, pic] : {std::pair{n1, &first}, std::pair{n2, &second}}) {
    platform::ArenaRef data = platform::kNoRef;
    uint32_t bytes = 0;
    ASSERT_EQ(readPicture(h, n, data, bytes), PictureRead::Ok);
    // A picture block starts with a four-byte length. Reading returns only the bytes behind it,
    // hence the size less 4 and the comparison from offset 4.
    ASSERT_EQ(bytes, pic->size() - 4);
    EXPECT_TRUE(std::equal(pic->begin() + 4, pic->end(), arena.ptr(data)));
    EXPECT_GE(arena.blockParagraphs(data) * 16, bytes);
    // The block that readPicture allocates belongs to the caller, who has to free it.
    arena.free(data);
  }
  platform::ArenaRef data;
  uint32_t bytes;
  // Picture numbers run from 1, so with two pictures stored both 0 and 3 name none.
  EXPECT_EQ(readPicture(h, 0, data, bytes), PictureRead::NoPicture);
  EXPECT_EQ(readPicture(h, 3, data, bytes), PictureRead::NoPicture);
  // A block of a megabyte or more is refused going in.
  std::vector<uint8_t> huge(kMaxPictureBlockBytes + 8, 0);
  storeLE<uint32_t>(huge.data(), kMaxPictureBlockBytes);
  uint32_t n = 0;
  EXPECT_NE(AddPicture(h, huge, n), 0);
  std::vector<uint8_t> lying = makePicture(2, 0);
  // The length word is replaced by 500, which no longer fits the block passed in, and AddPicture
  // refuses it.
  storeLE<uint32_t>(lying.data(), 500);
  EXPECT_NE(AddPicture(h, lying, n), 0);
}

// Every reader of records and pictures goes through readDataArea: a span
// is read only when it lies wholly between the design and the table.
TEST_F(CardsTest, DataAreaReadsStayInsideTheDataArea) {
  const uint64_t begin = h.dataStart(), end = h.tableOffset();
  // With no pictures and no deleted records, the data area is exactly the three records, which
  // fixes the limits the cases below probe.
  ASSERT_EQ(end - begin, 3 * uint64_t(h.recordBytes));
  std::vector<uint8_t> buf(3 * h.recordBytes);
  struct Case {
    uint64_t offset;
    size_t bytes;
    size_t read;
  };
  const Case cases[] = {
      {begin, buf.size(), buf.size()},  // all three records at once
      {end - 1, 1, 1},                  // the last byte
      {begin - 1, 1, 0},                // the design's last byte
      {end - 1, 2, 0},                  // one byte into the table
  };
  // The result is the number of bytes read, and a span that crosses a limit gives 0, not the part
  // that would fit: two bytes from the last one read nothing.
  for (const Case& c : cases)
    EXPECT_EQ(readDataArea(h, c.offset, std::span(buf).first(c.bytes)), c.read) << c.offset << "+" << c.bytes;
  CardfileHandle closed;
  EXPECT_EQ(readDataArea(closed, begin, std::span(buf).first(1)), 0u);
}

// A reordering that names a record outside the data area is refused: once
// written, the cardfile would no longer open.
TEST_F(CardsTest, TableEntriesNamingNoRecordAreNotWritten) {
  std::array<uint8_t, 3 * kEntrySize> entries{};
  ASSERT_TRUE(readTableEntries(h, 0, 3, entries));
  std::array<uint8_t, 3 * kEntrySize> bad = entries;
  // An entry begins with its record's offset, so this alters the second card only. The table
  // offset is the first value too high, and the data start less one is the last value too low.
  storeLE<uint32_t>(&bad[kEntrySize], h.tableOffset());  // the table's own bytes
  EXPECT_FALSE(writeTableEntries(h, 0, bad));
  storeLE<uint32_t>(&bad[kEntrySize], h.dataStart() - 1);  // into the design
  EXPECT_FALSE(writeTableEntries(h, 0, bad));
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
}

// A record that fails its check is not handed on, and the zeros put in its
// place are never written over it.
TEST_F(CardsTest, AnUnreadableRecordIsNotWrittenOver) {
  MoveToCard(h, MoveMode::kNumber, 2);
  const uint32_t at = h.currentRecordOffset;
  const std::vector<uint8_t> noNul(21, 'x');  // the Name text without its NUL
  // Writes straight to the file behind the store's back. The 21 bytes cover the whole Name field,
  // so no terminating NUL is left and the record fails its check.
  ASSERT_TRUE(platform::writeAt(h.cardfile, at, noNul).ok());
  EXPECT_EQ(ReadCard(h), CardResult::kOther);
  EXPECT_EQ(nameOf(h), "");
  // The failed read leaves zeros in the value area, and writing them would destroy what is stored.
  // The refusal ends once another card has been read successfully, as the steps on card 3 show.
  EXPECT_EQ(WriteCard(h), CardResult::kOther);
  std::vector<uint8_t> stored(21);
  ASSERT_TRUE(platform::readAt(h.cardfile, at, stored).ok());
  EXPECT_EQ(stored, noNul);
  // A card that reads is written as before.
  MoveToCard(h, MoveMode::kNumber, 3);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  setValues(h, "z", 9);
  EXPECT_EQ(WriteCard(h), CardResult::kSuccess);
}

TEST_F(CardsTest, DamagedPictureEntriesAreRefusedOnRead) {
  uint32_t n = 0;
  ASSERT_EQ(AddPicture(h, makePicture(3, 0x11), n), 0);
  uint32_t offset = pictureBlockOffset(h, n);
  // A length that runs past the data area.
  std::array<uint8_t, 4> big{};
  // 900000 is below the megabyte limit, so the refusal has to come from comparing the length with
  // the data area and not from the size limit alone.
  storeLE<uint32_t>(big.data(), 900000);
  ASSERT_TRUE(platform::writeAt(h.cardfile, offset, big).ok());
  platform::ArenaRef data;
  uint32_t bytes;
  EXPECT_EQ(readPicture(h, n, data, bytes), PictureRead::Unreadable);
}

TEST_F(CardsTest, LinkValues) {
  CardId id{1, 2, 3, 4, 5, 6, 7, 8};
  std::array<uint8_t, kLinkValueBytes> link{};
  // The filler shows that the terminating NUL is written by JoinLinkValue and was not there
  // before.
  link.fill(0xAA);
  // A link value is the 8-byte identity followed by the name. Of the 100 characters 79 are kept,
  // in bytes 8 to 86, and byte 87 holds the NUL.
  JoinLinkValue(link, id, std::string(100, 'n'));
  EXPECT_EQ(link[8 + 78], 'n');
  EXPECT_EQ(link[8 + 79], 0);
  CardId back{};
  std::string name;
  SplitLinkValue(link, back, name);
  EXPECT_EQ(back, id);
  EXPECT_EQ(name, std::string(79, 'n'));
  runtime::RuntimeSettings settings;
  settings.memoryBytes = runtime::kMinimumMemoryBytes;
  runtime::Runtime rt(settings);
  cards::cardEngineState(rt).lastLinkPressed = link;
  GetLinkTarget(rt, back, name);
  EXPECT_EQ(back, id);
  EXPECT_EQ(name.size(), 79u);
}

TEST_F(CardsTest, FileGapHelpers) {
  platform::FileHandle f;
  ASSERT_EQ(platform::openFile(path("gap"), platform::FileMode::CreateNew, f), platform::FileError::None);
  std::vector<uint8_t> bytes(1000);
  // As 7 is odd, the pattern repeats only every 256 bytes, so data shifted by 12 or 64-byte pieces
  // in the wrong order would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  ASSERT_TRUE(platform::writeAt(f, 0, bytes).ok());
  std::array<uint8_t, 64> buf{};
  // The 900 bytes from offset 100 on move up by 12 through a 64-byte buffer, so in several pieces.
  // Moved front to back, each piece would overwrite the start of the next one before it was read.
  ASSERT_EQ(OpenFileGap(f, 100, 12, buf), 0);
  std::vector<uint8_t> want = bytes;
  want.insert(want.begin() + 100, 12, 0);
  platform::closeFile(f);
  EXPECT_EQ(readWholeFile(path("gap")), want);
  ASSERT_EQ(platform::openFile(path("gap"), platform::FileMode::ReadWrite, f), platform::FileError::None);
  // Moves the bytes from 112 on down to 100, which undoes the gap. The file keeps its 1012 bytes,
  // so just the first 1000 are compared and the caller has to deal with the tail.
  ASSERT_EQ(CloseFileGap(f, 100, 112, buf), 0);
  platform::closeFile(f);
  std::vector<uint8_t> closed = readWholeFile(path("gap"));
  ASSERT_EQ(closed.size(), 1012u);  // never shortened
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), closed.begin()));
  EXPECT_EQ(OpenFileGap(f, 0, 4, {}), 6);
}

}  // namespace
}  // namespace tv::store::testing

namespace tv::store::testing {
namespace {

TEST_F(StoreTest, ProtectedCardfileOpensOnlyThroughThePasswordCheck) {
  makeCardfile(path("p.tyf"), {"a"});
  {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected));
    // setFlags changes the header in memory; writeHeader puts the protection on disk, where the
    // next open will find it.
    ASSERT_TRUE(writeHeader(h));
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }
  CardfileHandle h;
  // Without a check installed, a protected cardfile is not opened unchecked.
  EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef),
            OpenResult::kPasswordFailed);
  EXPECT_FALSE(platform::fileExists(path("~LW~1")));
  OpenHooks hooks;
  // The check runs during the open and grants access by setting the level in the handle's flags.
  // The old level bits are cleared first, since OR alone could mix two levels. Returning 0 lets
  // the open go on.
  hooks.checkPassword = [](CardfileHandle& opened) {
    opened.setFlags(
        uint16_t((opened.flags() & ~HeaderFlag::kAccessMask) | (Access::kAdding << HeaderFlag::kAccessShift)));
    return uint16_t(0);
  };
  // The handle holds a plain pointer, so the hooks must outlive any open that uses them.
  h.openHooks = &hooks;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(h.accessLevel(), Access::kAdding);
  // Adding access allows a new card but not compacting the cardfile.
  EXPECT_EQ(InsertCard(h), CardResult::kSuccess);
  EXPECT_EQ(compactCardfile(h, path("p.tyf")), CompactResult::kRefused);
  closeUnchecked(h);
}

TEST_F(CardsTest, WriteCardIdReplacesTheIdentity) {
  CardId id{9, 9, 9, 9, 9, 9, 9, 9};
  MoveToCard(h, MoveMode::kNumber, 2);
  ASSERT_EQ(WriteCardId(h, id), CardResult::kSuccess);
  MoveToCard(h, MoveMode::kEnd);
  EXPECT_EQ(WriteCardId(h, id), CardResult::kNoCurrentCard);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  // After the reopen the search finds the new identity at position 2 with the values of "b", so
  // the identity was saved and the record left as it was.
  EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &id), 2u);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "b");
}

}  // namespace
}  // namespace tv::store::testing
