// Opening, creating and closing cardfiles; the temporary table file.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "store/format.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

TEST_F(StoreTest, NewCardfileIsHeaderDesignAndEmptyTable) {
  std::vector<uint8_t> design = makeDesign();
  const uint16_t valueOffset = cards::Card(design.data(), design.size()).valueOffset();
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateNew, h, path("a.tyf"), arena, place(design)), OpenResult::kSuccess);
  // The end marker reads as the entry of position 0.
  EXPECT_EQ(h.currentRecordOffset, 26u + valueOffset);
  EXPECT_EQ(TableSize(h), 8u);  // "File Size" = 26 + valueOffset + 8
  for (uint16_t mode : {MoveMode::kNext, MoveMode::kPrevious, MoveMode::kFirst, MoveMode::kEnd})
    EXPECT_EQ(MoveToCard(h, mode), 1u);
  EXPECT_EQ(ReadCard(h), CardResult::kNoCurrentCard);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_FALSE(platform::fileExists(temporaryFileName(path("a.tyf"), "~LW~", 1)));

  std::vector<uint8_t> file = readWholeFile(path("a.tyf"));
  ASSERT_EQ(file.size(), 26u + valueOffset + 72);
  CardfileHeader hd(file.data(), 26);
  EXPECT_EQ(hd.unusedBytes(), 0u);
  EXPECT_EQ(hd.tableOffset(), 26u + valueOffset);
  EXPECT_EQ(hd.cardCount(), 0u);
  EXPECT_EQ(hd.pictureCount(), 0u);
  EXPECT_EQ(hd.magic(), kCardfileMagic);
  EXPECT_EQ(hd.flags(), 0u);
  EXPECT_TRUE(std::equal(design.begin(), design.begin() + valueOffset, file.begin() + 26));
  for (size_t i = 0; i < 72; ++i) EXPECT_EQ(file[26 + valueOffset + i], i < 8 ? 0xFF : 0) << i;
}

TEST_F(StoreTest, ModesOnExistingAndMissingFiles) {
  makeCardfile(path("old.tyf"), {"one"});
  const std::vector<uint8_t> before = readWholeFile(path("old.tyf"));
  struct Case {
    uint16_t mode;
    const char* file;
    OpenResult result;
  } cases[] = {
      {OpenMode::kCreateNew, "old.tyf", OpenResult::kExists},
      {OpenMode::kOpenMatching, "missing.tyf", OpenResult::kNotFound},
      {OpenMode::kOpenWithDesign, "missing.tyf", OpenResult::kNotFound},
      {OpenMode::kOpenOrCreate, "made.tyf", OpenResult::kSuccess},
      {OpenMode::kOpenMatching, "old.tyf", OpenResult::kSuccess},
      {OpenMode::kOpenWithDesign, "old.tyf", OpenResult::kSuccess},
  };
  for (const Case& c : cases) {
    CardfileHandle h;
    EXPECT_EQ(OpenCardfile(c.mode, h, path(c.file), arena, place(makeDesign())), c.result) << c.mode << c.file;
    EXPECT_EQ(h.isOpen(), c.result == OpenResult::kSuccess);
    if (h.isOpen()) { EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess); }
  }
  EXPECT_EQ(readWholeFile(path("old.tyf")), before);
  EXPECT_TRUE(platform::fileExists(path("made.tyf")));
  EXPECT_FALSE(platform::fileExists(path("missing.tyf")));

  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateReplace, h, path("old.tyf"), arena, place(makeDesign())),
            OpenResult::kSuccess);
  EXPECT_EQ(h.cardCount(), 0u);
  closeUnchecked(h);
}

TEST_F(StoreTest, DesignComparisonOfModesOneAndTwo) {
  makeCardfile(path("d.tyf"), {"x"});
  struct Case {
    const char* what;
    DesignOptions options;
    OpenResult result;
  } cases[] = {
      {"same design", {}, OpenResult::kSuccess},
      {"a moved Button does not matter", {.buttonColumn = 30}, OpenResult::kSuccess},
      {"one box became many", {.manyBoxes = true}, OpenResult::kDesignMismatch},
      {"another record size", {.textWidth = 21}, OpenResult::kDesignMismatch},
  };
  for (const Case& c : cases)
    for (uint16_t mode : {OpenMode::kOpenOrCreate, OpenMode::kOpenMatching}) {
      CardfileHandle h;
      EXPECT_EQ(OpenCardfile(mode, h, path("d.tyf"), arena, place(makeDesign(c.options))), c.result) << c.what;
      if (h.isOpen()) closeUnchecked(h);
    }
}

TEST_F(StoreTest, FilesThatAreNoCardfileGiveResultFour) {
  makeCardfile(path("good.tyf"), {"a", "b"});
  const std::vector<uint8_t> good = readWholeFile(path("good.tyf"));
  // Writes a 32-bit word into a copy of the good file. The header words changed below are the
  // table offset at 4, the card count at 8 and the magic at 20.
  auto withWord = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    storeLE<uint32_t>(&b[at], v);
    return b;
  };
  const size_t designAt = kDesignOffset;
  const uint16_t valueOffset = loadLE<uint16_t>(&good[designAt + 6]);
  std::vector<uint8_t> valuesBehindTheEnd = good;  // a record size that would be negative
  // The word at design byte 4 is where the design ends and the one at byte 6 is where its values
  // begin, so their difference is the record size. One less than valueOffset gives -1, which would
  // be 65535 as an unsigned 16-bit number.
  storeLE<uint16_t>(&valuesBehindTheEnd[designAt + 4], uint16_t(valueOffset - 1));
  // An empty cardfile whose table would be read from its own header: the
  // unused-bytes word there looks like the table's end marker.
  makeCardfile(path("empty.tyf"), {});
  std::vector<uint8_t> tableInHeader = readWholeFile(path("empty.tyf"));
  storeLE<uint32_t>(&tableInHeader[0], 0xFFFFFFFF);
  // With no cards the end marker is looked for at the table offset itself, so an offset of 0 leads
  // to the first header word.
  storeLE<uint32_t>(&tableInHeader[4], 0);
  // Some of the numbers below: 0x40000000 cards of 12 bytes are 3 * 2^32 bytes, which is 0 in
  // 32-bit arithmetic, so the size has to be reckoned wider. The end marker of two cards is 24
  // bytes into the table, behind two entries. Writing 0xFFFF as a 32-bit word at 26 + 4 also sets
  // the design word at byte 6 to 0.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"shorter than 24 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 23)},
      {"other magic", withWord(20, 0x12345678)},
      {"design cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"table beyond the file", withWord(4, 0x7FFFFFF0)},
      {"absurd card count", withWord(8, 0x40000000)},
      {"record offset outside the data area", withWord(loadLE<uint32_t>(&good[4]), 3)},
      {"end marker missing", withWord(loadLE<uint32_t>(&good[4]) + 24, 0)},
      {"design that breaks the card format", withWord(26 + 4, 0xFFFF)},
      {"design whose values begin behind its end", valuesBehindTheEnd},
      {"table before the data start", tableInHeader},
  };
  for (const Case& c : cases) {
    writeWholeFile(path("bad.tyf"), c.bytes);
    CardfileHandle h;
    EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("bad.tyf"), arena, platform::kNoRef),
              OpenResult::kNotCardfile)
        << c.what;
    EXPECT_FALSE(h.isOpen());
    EXPECT_FALSE(platform::fileExists(temporaryFileName(path("bad.tyf"), "~LW~", 1))) << c.what;
  }
}

TEST_F(StoreTest, SecondOpenOfAnOpenCardfileIsRefused) {
  makeCardfile(path("l.tyf"), {"a"});
  CardfileHandle first, second;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, first, path("l.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, second, path("l.tyf"), arena, platform::kNoRef),
            OpenResult::kOther);
  EXPECT_EQ(OpenCardfile(OpenMode::kCreateReplace, second, path("l.tyf"), arena, place(makeDesign())),
            OpenResult::kOther);
  EXPECT_EQ(CloseCardfile(first), CloseResult::kSuccess);
  EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, second, path("l.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(names(second), std::vector<std::string>{"a"});
}

TEST_F(StoreTest, TableFileNamesCountInHexLowestDigitFirst) {
  EXPECT_EQ(temporaryFileName("/d/x.tyf", "~LW~", 1), "/d/~LW~1");
  EXPECT_EQ(temporaryFileName("/d/x.tyf", "~LW~", 10), "/d/~LW~A");
  EXPECT_EQ(temporaryFileName("/d/x.tyf", "~LW~", 16), "/d/~LW~01");
  EXPECT_EQ(temporaryFileName("/d/x.tyf", "~LW~", 17), "/d/~LW~11");
  EXPECT_EQ(temporaryFileName("x.tyf", "~LW~", 255), "~LW~FF");
  // Names that running programs hold are passed over.
  makeCardfile(path("n.tyf"), {});
  platform::FileHandle held[2] = {platform::kNoFile, platform::kNoFile};
  for (int i = 0; i < 2; ++i) {
    const std::string name = path(i == 0 ? "~LW~1" : "~LW~2");
    writeWholeFile(name, {});
    ASSERT_EQ(platform::openFile(name, platform::FileMode::ReadWrite, held[i]), platform::FileError::None);
    ASSERT_EQ(platform::lockFile(held[i]), platform::FileError::None);
  }
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("n.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(h.tableFileName, path("~LW~3"));
  EXPECT_EQ(h.flags() & 0xFF, 3);
  closeUnchecked(h);
  for (platform::FileHandle& f : held) platform::closeFile(f);
}

TEST_F(StoreTest, ModeFiveTakesTheDesignAndCloseReleasesIt) {
  makeCardfile(path("m.tyf"), {"a"});
  platform::ArenaRef card = place(makeEmptyIndirectCard());
  const uint32_t freeBefore = arena.freeParagraphs();
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("m.tyf"), arena, card), OpenResult::kSuccess);
  EXPECT_NE(cardAt(card).indirectSlot(), 0u);
  EXPECT_EQ(cardAt(card).indirectSlot(), h.cardInUse);
  EXPECT_EQ(cardAt(h.cardInUse).name(), "Test Design");
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_EQ(cardAt(card).indirectSlot(), 0u);
  EXPECT_EQ(arena.freeParagraphs(), freeBefore);
  // No memory for the design: result 6.
  arena.failAllocationAfter(1);
  EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("m.tyf"), arena, card), OpenResult::kNoMemory);
  arena.failAllocationAfter(0);
}

// A program that stops between a change and the close, in a child process.
void changeAndStop(const std::string& file, platform::Arena& arena, const std::vector<std::string>& added) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef) != OpenResult::kSuccess) _exit(2);
    for (const std::string& name : added) {
      std::span<uint8_t> v = h.valueArea();
      std::fill(v.begin(), v.end(), 0);
      std::memcpy(v.data(), name.data(), name.size());
      MoveToCard(h, MoveMode::kEnd);
      if (InsertCard(h) != CardResult::kSuccess) _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StoreTest, ChangedAndNotClosedCardfileNeedsItsTableFile) {
  makeCardfile(path("c.tyf"), {"a"});
  changeAndStop(path("c.tyf"), arena, {"b", "c"});
  const std::vector<uint8_t> stopped = readWholeFile(path("c.tyf"));
  EXPECT_EQ(CardfileHeader(const_cast<uint8_t*>(stopped.data()), 26).flags() & 0xFF, 1);
  {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }
  EXPECT_FALSE(platform::fileExists(path("~LW~1")));
  changeAndStop(path("c.tyf"), arena, {"d"});
  platform::deleteFile(path("~LW~1"));
  CardfileHandle h;
  EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef),
            OpenResult::kTableFileMissing);
}

// FNV-1a 64, the journal's hash.
uint64_t journalHash(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  // FNV-1a mixes the byte in before it multiplies; the other order gives other values. The product
  // wraps at 64 bits, as unsigned numbers do, and an empty span gives the starting value.
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// A journal record laid out as the table file's last 112 bytes hold it.
struct JournalFields {
  uint64_t position = 0;
  uint32_t removeBytes = 0;
  uint64_t savedBytes = 0;
  uint64_t scratchPosition = 0;
  uint64_t savedHash = 0;
  // These are views into the caller's vectors, which must live until journalRecord() has copied
  // them. A span left empty gives 26 zero bytes in the record.
  std::span<const uint8_t> oldHeader, newHeader;  // 26 bytes each
};
std::vector<uint8_t> journalRecord(const JournalFields& f) {
  // Starting from zeros gives the bytes that no field covers, 20 to 23 and 100 to 103, a known
  // value before the hash is taken.
  std::vector<uint8_t> record(112, 0);
  storeLE<uint64_t>(&record[0], 0x314E524A574C5654ull);
  storeLE<uint64_t>(&record[8], f.position);
  storeLE<uint32_t>(&record[16], f.removeBytes);
  storeLE<uint64_t>(&record[24], f.savedBytes);
  storeLE<uint64_t>(&record[32], f.scratchPosition);
  storeLE<uint64_t>(&record[40], f.savedHash);
  // The old header fills bytes 48 to 73 and the new one 74 to 99; min keeps a shorter span from
  // being read past its end.
  std::copy_n(f.oldHeader.begin(), std::min<size_t>(26, f.oldHeader.size()), &record[48]);
  std::copy_n(f.newHeader.begin(), std::min<size_t>(26, f.newHeader.size()), &record[74]);
  // This comes last because it covers the 104 bytes before it; a field changed afterwards would
  // make the hash wrong.
  storeLE<uint64_t>(&record[104], journalHash(std::span(record).first(104)));
  return record;
}

// A record at the end of the table file whose hash holds but whose counts
// do not (more bytes removed than saved, or a position that wraps round)
// is no journal: recovery must not cut or shift the table by
// it. Laid out as the table file's journal record is.
TEST_F(StoreTest, AJournalRecordWhoseCountsDoNotHoldTogetherIsIgnored) {
  makeCardfile(path("j.tyf"), {"a"});
  changeAndStop(path("j.tyf"), arena, {"b", "c"});
  const std::vector<uint8_t> header = readWholeFile(path("j.tyf"));
  const std::vector<uint8_t> table = readWholeFile(path("~LW~1"));
  ASSERT_GE(table.size(), 36u);
  const uint64_t end = table.size();
  struct Counts {
    uint64_t position, removeBytes, savedBytes;
  };
  const Counts cases[] = {
      {end, end - 12, 0},      // more removed than saved: the file cut to 12 bytes
      {UINT64_MAX - 3, 0, 8},  // position + saved wraps: the file cut to 4 bytes
  };
  for (const Counts& c : cases) {
    JournalFields f;
    f.position = c.position;
    f.removeBytes = uint32_t(c.removeBytes);
    f.savedBytes = c.savedBytes;
    f.scratchPosition = end - c.savedBytes;
    f.newHeader = std::span(header).first(26);  // the new header: the one on disk
    const std::vector<uint8_t> record = journalRecord(f);
    std::vector<uint8_t> withRecord = table;  // its last savedBytes are the "saved" ones
    withRecord.insert(withRecord.end(), record.begin(), record.end());
    writeWholeFile(path("~LW~1"), withRecord);

    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("j.tyf"), arena, platform::kNoRef), OpenResult::kSuccess)
        << "position " << c.position;
    EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b", "c"}));
    h = CardfileHandle();  // dropped unclosed: the table file stays for the next case
  }
}

// An edit stopped before its header was written goes back by the saved
// bytes, but only when they are whole: torn ones would put garbage into
// the table (here a card's identity, which no other check reads).
TEST_F(StoreTest, RecoveryPutsBackOnlyWholeSavedBytes) {
  makeCardfile(path("s.tyf"), {"a"});
  changeAndStop(path("s.tyf"), arena, {"b"});
  const std::vector<uint8_t> header = readWholeFile(path("s.tyf"));
  const std::vector<uint8_t> table = readWholeFile(path("~LW~1"));
  const std::vector<uint8_t> newHeader(26, 0);
  for (bool torn : {false, true}) {
    // The whole table saved behind itself, as an edit at position 0 saves it.
    std::vector<uint8_t> file = table;
    file.insert(file.end(), table.begin(), table.end());
    JournalFields f;
    f.savedBytes = table.size();
    f.scratchPosition = table.size();
    f.savedHash = journalHash(table);
    f.oldHeader = std::span(header).first(26);  // not committed: the header on disk is the old one
    f.newHeader = newHeader;
    const std::vector<uint8_t> record = journalRecord(f);
    if (torn) file[table.size() + 5] ^= 0xFF;  // a byte of card 1's identity
    file.insert(file.end(), record.begin(), record.end());
    writeWholeFile(path("~LW~1"), file);
    CardfileHandle h;
    const OpenResult opened = OpenCardfile(OpenMode::kOpenWithDesign, h, path("s.tyf"), arena, platform::kNoRef);
    if (torn) {
      EXPECT_NE(opened, OpenResult::kSuccess);
      EXPECT_EQ(readWholeFile(path("~LW~1")), file) << "torn saved bytes were put back";
    } else {
      ASSERT_EQ(opened, OpenResult::kSuccess);
      EXPECT_EQ(readWholeFile(path("~LW~1")), table);
      EXPECT_EQ(names(h), (std::vector<std::string>{"a", "b"}));
    }
    h = CardfileHandle();  // dropped unclosed: the table file stays for the next case
  }
}

TEST_F(StoreTest, TableFileOfABareNameIsMadeInTheCurrentFolder) {
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  makeCardfile("bare.tyf", {"a"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, "bare.tyf", arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(h.tableFileName, "~LW~1");
  EXPECT_TRUE(platform::fileExists(path("~LW~1")));
  closeUnchecked(h);
  std::filesystem::current_path(cwd);
}

TEST_F(StoreTest, ReopeningAndSavingKeepsTheBytes) {
  // Every card read and written back unchanged, pictures in place: the
  // closed file is byte for byte what it was.
  makeCardfile(path("r.tyf"), {"a", "b", "c"});
  {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("r.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    uint32_t n = 0;
    std::vector<uint8_t> pic = makePicture(4, 0x5A);
    ASSERT_EQ(AddPicture(h, pic, n), 0);
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  }
  const std::vector<uint8_t> before = readWholeFile(path("r.tyf"));
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("r.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
    ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
    ASSERT_EQ(WriteCard(h), CardResult::kSuccess);
  }
  std::array<uint8_t, 64> pw{};
  ASSERT_TRUE(readPasswordBlock(h, pw));
  ASSERT_TRUE(writePasswordBlock(h, pw));
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_EQ(readWholeFile(path("r.tyf")), before);
}

}  // namespace
}  // namespace tv::store::testing

namespace tv::store::testing {
namespace {

// Bit 12 of the stored flags belongs to the handle in memory: a file that
// holds it must neither make the store free the caller's card nor keep a
// design block after a failed open.
TEST_F(StoreTest, StoredDesignOwnershipBitIsIgnored) {
  makeCardfile(path("o.tyf"), {"a"});
  std::vector<uint8_t> bytes = readWholeFile(path("o.tyf"));
  for (uint16_t flags : {uint16_t(0x1000), uint16_t(0x1005), uint16_t(0x0005)}) {
    storeLE<uint16_t>(&bytes[24], flags);
    writeWholeFile(path("o.tyf"), bytes);
    const OpenResult expected = (flags & 0xFF) ? OpenResult::kTableFileMissing : OpenResult::kSuccess;
    platform::ArenaRef card = place(makeDesign());
    const uint32_t freeBefore = arena.freeParagraphs();
    CardfileHandle h;
    EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("o.tyf"), arena, platform::kNoRef), expected);
    if (h.isOpen()) { EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess); }
    EXPECT_EQ(arena.freeParagraphs(), freeBefore) << flags;
    EXPECT_EQ(OpenCardfile(OpenMode::kOpenMatching, h, path("o.tyf"), arena, card), expected);
    if (h.isOpen()) { EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess); }
    EXPECT_TRUE(arena.isBlock(card)) << flags;
    arena.free(card);
  }
}

}  // namespace
}  // namespace tv::store::testing

#include "store/open_hooks.h"

namespace tv::store::testing {
namespace {

TEST_F(StoreTest, CreateImportsReferencedPicturesThroughTheIndirectCard) {
  std::vector<uint8_t> design = makeDesign({.backgroundPicture = 0});
  platform::ArenaRef target = place(design);
  platform::ArenaRef card = place(makeEmptyIndirectCard());
  // An indirect card whose slot is empty cannot be a design.
  CardfileHandle h;
  EXPECT_EQ(OpenCardfile(OpenMode::kCreateNew, h, path("i.tyf"), arena, card), OpenResult::kDesignMismatch);
  EXPECT_FALSE(platform::fileExists(path("i.tyf")));
  cards::setIndirectTarget(cardAt(card), target);

  std::vector<uint8_t> picture = makePicture(4, 0x77);
  int calls = 0;
  OpenHooks hooks;
  hooks.importPicture = [&](platform::Arena& a, std::span<const uint8_t> item, const std::string&) {
    ++calls;
    EXPECT_EQ(item[0], 1);  // a picture item
    platform::ArenaRef block = a.allocate(platform::paragraphsFor(picture.size()));
    std::memcpy(a.ptr(block), picture.data(), picture.size());
    return block;
  };
  h.openHooks = &hooks;
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateNew, h, path("i.tyf"), arena, card), OpenResult::kSuccess);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.cardInUse, target);
  EXPECT_EQ(h.pictureCount(), 1u);
  cards::Card used = cardAt(target);
  EXPECT_EQ(loadLE<uint32_t>(used.data() + used.backgroundOffset() + 8), 1u);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  std::vector<uint8_t> file = readWholeFile(path("i.tyf"));
  EXPECT_EQ(loadLE<uint32_t>(&file[26 + used.backgroundOffset() + 8]), 1u);
}

}  // namespace
}  // namespace tv::store::testing

namespace tv::store::testing {
namespace {

// Every cardfile kept in the source tree as a fixture comes back byte for
// byte after an open, every card read and written back, and a close.
TEST_F(StoreTest, FixtureCardfilesRoundTrip) {
  std::vector<std::filesystem::path> fixtures;
  for (const char* folder : {"tests", "data"}) {
    std::filesystem::path root = std::filesystem::path(TV_SOURCE_DIR) / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (e.is_regular_file() && (ext == ".tyf" || ext == ".syn")) fixtures.push_back(e.path());
    }
  }
  for (const auto& fixture : fixtures) {
    const std::vector<uint8_t> before = readWholeFile(fixture.string());
    writeWholeFile(path("fixture.tyf"), before);
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("fixture.tyf"), arena, platform::kNoRef),
              OpenResult::kSuccess)
        << fixture;
    for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      ASSERT_EQ(ReadCard(h), CardResult::kSuccess) << fixture;
      ASSERT_EQ(WriteCard(h), CardResult::kSuccess) << fixture;
    }
    std::array<uint8_t, 64> pw{};
    ASSERT_TRUE(readPasswordBlock(h, pw));
    ASSERT_TRUE(writePasswordBlock(h, pw));
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    std::vector<uint8_t> after = readWholeFile(path("fixture.tyf"));
    // Flags bits 12-14 are not kept on disk (ownership, granted level).
    std::vector<uint8_t> want = before;
    if (want.size() >= 26) want[25] &= uint8_t(~0x70);
    if (after.size() >= 26) after[25] &= uint8_t(~0x70);
    EXPECT_EQ(after, want) << fixture;
  }
}

}  // namespace
}  // namespace tv::store::testing

namespace tv::store::testing {
namespace {

TEST_F(StoreTest, ReplacingKeepsTheOldFileUntilTheNewOneIsWhole) {
  makeCardfile(path("r.tyf"), {"a", "b"});
  const std::vector<uint8_t> before = readWholeFile(path("r.tyf"));
  CardfileHandle h;
  platform::FileFaultPlan plan;
  plan.failWrite = 1;
  platform::setFileFaults(plan);
  EXPECT_EQ(OpenCardfile(OpenMode::kCreateReplace, h, path("r.tyf"), arena, place(makeDesign())),
            OpenResult::kDiskFull);
  platform::clearFileFaults();
  EXPECT_EQ(readWholeFile(path("r.tyf")), before);
  EXPECT_FALSE(platform::fileExists(path("~LC~1")));
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateReplace, h, path("r.tyf"), arena, place(makeDesign())), OpenResult::kSuccess);
  EXPECT_EQ(h.cardCount(), 0u);
  EXPECT_EQ(h.cardfileName, path("r.tyf"));
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  std::vector<uint8_t> design = makeDesign();
  EXPECT_EQ(readWholeFile(path("r.tyf")).size(), 26u + cards::Card(design.data(), design.size()).valueOffset() + 72);
}

// A create whose writes fail one after another: each failure is reported,
// the handle is closed, its design memory is as it was, and nothing the
// create made stays (a replaced cardfile stays whole until the new one has
// its name).
TEST_F(StoreTest, ACreateThatFailsAtAnyWriteLeavesNothingBehind) {
  makeCardfile(path("old.tyf"), {"a"});
  const std::vector<uint8_t> old = readWholeFile(path("old.tyf"));
  auto folder = [this] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (uint16_t mode : {OpenMode::kCreateNew, OpenMode::kCreateReplace, OpenMode::kOpenOrCreate}) {
    const std::string file = mode == OpenMode::kCreateReplace ? "old.tyf" : "new.tyf";
    bool made = false;
    for (uint64_t n = 1; !made && n < 20; ++n) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", write " + std::to_string(n));
      const platform::ArenaRef card = place(makeDesign());
      const uint32_t freeBefore = arena.freeParagraphs();
      CardfileHandle h;
      platform::FileFaultPlan plan;
      plan.failWrite = n;
      platform::setFileFaults(plan);
      const OpenResult r = OpenCardfile(mode, h, path(file), arena, card);
      platform::clearFileFaults();
      made = r == OpenResult::kSuccess;
      if (made) {
        EXPECT_GT(n, 1u);
        ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
        std::filesystem::remove(path("new.tyf"));
        writeWholeFile(path("old.tyf"), old);
        continue;
      }
      EXPECT_FALSE(h.isOpen());
      EXPECT_EQ(arena.freeParagraphs(), freeBefore);
      // A replacement that fails once it has taken the old one's name (its
      // table file cannot be made) goes too: the old one was given up.
      if (mode == OpenMode::kCreateReplace && folder().empty()) {
        writeWholeFile(path("old.tyf"), old);
        continue;
      }
      EXPECT_EQ(folder(), std::vector<std::string>{"old.tyf"});
      EXPECT_EQ(readWholeFile(path("old.tyf")), old);
    }
    EXPECT_TRUE(made);
  }
}

}  // namespace
}  // namespace tv::store::testing
