// Rebuilding a cardfile with a changed design: values, identities,
// pictures, protection, the current card, and the new file's name.
#include <sys/stat.h>
#include <unistd.h>

#include "designer_rebuild_fixture.h"

namespace tv::store::testing {
namespace {

using designer::countCardsLosingValues;
using designer::rebuildCardfile;

class Rebuild : public RebuildTest {
 protected:
  void SetUp() override {
    RebuildTest::SetUp();
    file = path("people.tyf");
    makePeople(file);
    openPeople(h, file);
  }
  void TearDown() override {
    if (h.isOpen()) closeUnchecked(h);
    RebuildTest::TearDown();
  }

  std::vector<uint8_t> pictureData(uint32_t n) { return storedPicture(h, n); }

  std::string file;
  CardfileHandle h;
};

TEST_F(Rebuild, CarriesEveryCardOverToTheNewDesign) {
  const std::vector<CardId> ids = identities(h);
  CardId bob{};
  MoveToCard(h, MoveMode::kNumber, 2);  // the card shown: Bob
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  std::vector<uint8_t> photo2 = pictureData(2), photo3 = pictureData(3);

  ASSERT_EQ(rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kDone);
  // The handle describes the rebuilt file, on the card that was current.
  EXPECT_EQ(h.currentIndex, 1u);
  EXPECT_EQ(nameOf(h), "Bob");
  EXPECT_EQ(count(h), -5);
  cards::Card design = cardAt(h.cardInUse);
  EXPECT_EQ(design.findObjectIndex("Notes"), -1);
  EXPECT_EQ(design.object(People::kCount).kind(), cards::ObjectKind::ShortNumber);
  EXPECT_EQ(cards::followIndirect(arena, cardAt(current)).data(), design.data());
  EXPECT_TRUE(h.flags() & HeaderFlag::kOwnsDesign);
  EXPECT_EQ(identities(h), ids);
  EXPECT_TRUE(leftovers().empty());

  struct Expect {
    const char* name;
    int32_t count;
    uint32_t photo;
    uint8_t flags;
  };
  // Ada's 40000 is clamped; the two cards that shared picture 2 share its
  // one copy; the unused picture 1 is gone.
  const std::vector<Expect> expected = {{"Ada", 32767, 1, 10}, {"Bob", -5, 1, 0}, {"Cy", 7, 2, 0}};
  EXPECT_EQ(h.pictureCount(), 2u);
  EXPECT_EQ(pictureData(1), photo2);
  EXPECT_EQ(pictureData(2), photo3);
  const int added = design.findObjectIndex("Added");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "open" : "reopened");
    ASSERT_EQ(h.cardCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
      MoveToCard(h, MoveMode::kNumber, i + 1);
      ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
      EXPECT_EQ(nameOf(h), expected[i].name);
      EXPECT_EQ(count(h), expected[i].count);
      EXPECT_EQ(loadLE<uint32_t>(value(h, People::kPhoto).data()), expected[i].photo);
      EXPECT_EQ(value(h, People::kFlags)[0], expected[i].flags);
      EXPECT_EQ(loadLE<int32_t>(value(h, added).data()), 0);
    }
    // Ada's link still finds Bob.
    MoveToCard(h, MoveMode::kNumber, 1);
    ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
    std::string linked;
    SplitLinkValue(value(h, People::kFriend).first<88>(), bob, linked);
    EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &bob), 2u);
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    openPeople(h, file);
  }
  EXPECT_EQ(identities(h), ids);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Rebuild, AnEmptyCardfileStaysEmpty) {
  closeUnchecked(h);
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateReplace, h, path("none.tyf"), arena, place(peopleDesign())),
            OpenResult::kSuccess);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  openPeople(h, path("none.tyf"));
  ASSERT_EQ(rebuildCardfile(h, path("none.tyf"), changedDesign(h)), designer::RebuildResult::kDone);
  EXPECT_EQ(h.cardCount(), 0u);
  EXPECT_EQ(h.currentIndex, 0u);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  openPeople(h, path("none.tyf"));
  EXPECT_EQ(h.cardCount(), 0u);
  EXPECT_NE(cardAt(h.cardInUse).findObjectIndex("Added"), -1);
}

TEST_F(Rebuild, KeepsTheProtection) {
  std::array<uint8_t, 64> pw{};
  pw[0] = 'm';
  pw[48] = 'v';
  ASSERT_TRUE(writePasswordBlock(h, pw));
  h.setFlags(uint16_t(h.flags() | HeaderFlag::kProtected | (3 << HeaderFlag::kAccessShift)));
  ASSERT_EQ(rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kDone);
  EXPECT_TRUE(h.isProtected());
  EXPECT_EQ(h.accessLevel(), 3);
  std::array<uint8_t, 64> back{};
  ASSERT_TRUE(readPasswordBlock(h, back));
  EXPECT_EQ(back, pw);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  std::vector<uint8_t> bytes = readWholeFile(file);
  EXPECT_TRUE(CardfileHeader(bytes.data(), 26).flags() & HeaderFlag::kProtected);

  // Without master access nothing is rebuilt.
  OpenHooks hooks;
  hooks.checkPassword = [](CardfileHandle& opened) {
    opened.setFlags(uint16_t((opened.flags() & ~HeaderFlag::kAccessMask) | (2 << HeaderFlag::kAccessShift)));
    return uint16_t(0);
  };
  h.openHooks = &hooks;
  openPeople(h, file);
  h.openHooks = nullptr;
  const std::vector<uint8_t> before = readWholeFile(file);
  EXPECT_EQ(rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kFailed);
  EXPECT_EQ(readWholeFile(file), before);
}

// A name already taken is never written through, not even a link to
// another file.
TEST_F(Rebuild, TakesAFreeNameAndNeverWritesThroughATakenOne) {
  // A plain ~LC~1 nobody holds is left by a stopped design change: it goes.
  writeWholeFile(path("~LC~1"), {1, 2, 3});
  writeWholeFile(path("victim"), {9, 9});
  ASSERT_EQ(symlink(path("victim").c_str(), path("~LC~2").c_str()), 0);
  ASSERT_EQ(rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kDone);
  EXPECT_FALSE(platform::nameTaken(path("~LC~1")));
  EXPECT_EQ(readWholeFile(path("victim")), (std::vector<uint8_t>{9, 9}));
  EXPECT_FALSE(platform::fileExists(path("~LC~3")));

  // With all nine taken by links, the rebuild fails and the cardfile is as it was.
  for (char d = '1'; d <= '9'; ++d) {
    if (d == '2') continue;
    ASSERT_EQ(symlink(path("victim").c_str(), path(std::string("~LC~") + d).c_str()), 0);
  }
  const std::vector<std::string> names = this->names(h);
  EXPECT_EQ(rebuildCardfile(h, file, changedPeopleDesign(cardAt(h.cardInUse))), designer::RebuildResult::kFailed);
  EXPECT_EQ(this->names(h), names);
  EXPECT_EQ(readWholeFile(path("victim")), (std::vector<uint8_t>{9, 9}));
}

TEST_F(Rebuild, KeepsTheCardfilesModeAndGroup) {
  const mode_t oldMask = umask(022);
  struct Case {
    mode_t mode;
    gid_t group;
  };
  const bool root = geteuid() == 0;
  for (Case c : {Case{0640, root ? gid_t(65534) : getegid()}, Case{0600, getegid()}}) {
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    ASSERT_EQ(chown(file.c_str(), uid_t(-1), c.group), 0);
    ASSERT_EQ(rebuildCardfile(h, file, changedPeopleDesign(cardAt(h.cardInUse))), designer::RebuildResult::kDone);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
    EXPECT_EQ(st.st_gid, c.group);
    ASSERT_EQ(stat(h.tableFileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, c.mode & 0077) << "the table file is no more readable";
  }
  umask(oldMask);
}

TEST_F(Rebuild, RefusesADesignThatIsNoCard) {
  std::vector<uint8_t> bad = changedDesign(h);
  storeLE<uint16_t>(bad.data() + 6, 9);  // valueOffset inside the header
  const std::vector<uint8_t> before = readWholeFile(file);
  EXPECT_EQ(rebuildCardfile(h, file, bad), designer::RebuildResult::kFailed);
  EXPECT_EQ(rebuildCardfile(h, file, std::span(bad).first(10)), designer::RebuildResult::kFailed);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(readWholeFile(file), before);
}

TEST_F(Rebuild, CountsTheCardsThatWouldLoseValues) {
  MoveToCard(h, MoveMode::kNumber, 3);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  // Only Ada's Count (40000) does not fit; Notes is erased, not cut.
  EXPECT_EQ(countCardsLosingValues(h, changedDesign(h)), 1u);
  // A Name of 2 characters cuts "Ada" and "Bob", not "Cy".
  cards::CardBuilder narrow = cards::CardBuilder::fromCard(cardAt(h.cardInUse));
  narrow.objectAt(People::kName).record().width() = 3;
  narrow.objectAt(People::kName).record().setOriginalOffset(uint16_t(cardAt(h.cardInUse).objectOffset(People::kName)));
  EXPECT_EQ(countCardsLosingValues(h, cards::buildOrDie(narrow)), 2u);
  // The handle stays on its card, and nothing was written.
  EXPECT_EQ(h.currentIndex, 2u);
  EXPECT_EQ(nameOf(h), "Cy");
  EXPECT_TRUE(leftovers().empty());
}

// A background picture that the changed design keeps comes over from the
// cardfile (shared with the cards, copied once); one added in the design
// run is imported from its picture file, which here cannot be had.
TEST_F(Rebuild, KeptBackgroundPicturesComeFromTheCardfile) {
  auto withPicture = [](std::vector<uint8_t> design, std::initializer_list<std::pair<uint16_t, uint32_t>> items) {
    cards::CardBuilder b = cards::CardBuilder::fromCard(cards::cardView(design));
    for (auto [x, number] : items) {
      std::vector<uint8_t> body(8, 0);  // x, y, the picture's number
      storeLE<uint16_t>(body.data(), x);
      storeLE<uint32_t>(body.data() + 4, number);
      b.rawItem(uint8_t(cards::BackgroundKind::Picture), 0, body);
    }
    return cards::buildOrDie(b);
  };
  closeUnchecked(h);
  ASSERT_EQ(
      OpenCardfile(OpenMode::kCreateReplace, h, path("pic.tyf"), arena, place(withPicture(peopleDesign(), {{0, 0}}))),
      OpenResult::kSuccess);
  uint32_t n = 0;
  for (uint8_t fill : std::initializer_list<uint8_t>{0x11, 0x22}) ASSERT_EQ(AddPicture(h, makePicture(4, fill), n), 0);
  const std::vector<uint8_t> shown = storedPicture(h, 2);
  cards::Card design = cardAt(h.cardInUse);
  const size_t item = cards::pictureReferenceOffsets(design).at(0);
  design.backgroundItemAt(item).pictureNumber() = 2;
  ASSERT_TRUE(writeDesign(h));
  setValues(h, "Ada", 0);
  storeLE<uint32_t>(value(h, People::kPhoto).data(), 2);
  ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  openPeople(h, path("pic.tyf"));

  ASSERT_EQ(rebuildCardfile(h, path("pic.tyf"), withPicture(changedDesign(h), {{0, 2}, {64, 2}})),
            designer::RebuildResult::kDone);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  openPeople(h, path("pic.tyf"));
  design = cardAt(h.cardInUse);
  const std::vector<size_t> items = cards::pictureReferenceOffsets(design);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(design.backgroundItemAt(items[0]).pictureNumber(), 1u);
  EXPECT_EQ(design.backgroundItemAt(items[0]).itemFlags(), 0);
  EXPECT_EQ(design.backgroundItemAt(items[1]).pictureNumber(), 0u);
  EXPECT_EQ(h.pictureCount(), 1u);
  EXPECT_EQ(storedPicture(h, 1), shown);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(loadLE<uint32_t>(value(h, People::kPhoto).data()), 1u);
}

// Changes made since the cardfile was opened (its table only in the table
// file so far) come over, and the old table file goes.
TEST_F(Rebuild, TakesTheChangesOfTheSession) {
  MoveToCard(h, MoveMode::kEnd);
  setValues(h, "Dee", 1);
  ASSERT_EQ(InsertCard(h), CardResult::kSuccess);
  MoveToCard(h, MoveMode::kNumber, 1);
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  const std::string oldTable = h.tableFileName;
  ASSERT_EQ(rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kDone);
  // The session's table file takes the old one's name: one name in use.
  EXPECT_EQ(h.tableFileName, oldTable);
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_FALSE(platform::fileExists(oldTable));
  openPeople(h, file);
  EXPECT_EQ(names(h), (std::vector<std::string>{"Bob", "Cy", "Dee"}));
}

}  // namespace
}  // namespace tv::store::testing
