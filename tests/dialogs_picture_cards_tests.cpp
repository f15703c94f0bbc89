// Pictures on cards of a cardfile: a design's .PCT reference imported when
// the cardfile is created, stored pictures drawn by number, a reference
// that cannot be loaded reported once while the card still draws, and a
// picture two cards share copied once by compaction.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "cards/card_display.h"
#include "dialogs/pictures.h"
#include "runtime/runtime.h"
#include "store/cardfile.h"
#include "store/open_hooks.h"
#include "tests/store_fixture.h"
#include "tests/support/noting_presenter.h"

namespace tv::dialogs {
namespace {

namespace fs = std::filesystem;
using cards::CardBuilder;

// Byte (plane, line, column) of the test .PCT: lines of colour 12 (light
// red: planes 2 and 3) on the left half, 0 elsewhere.
std::vector<uint8_t> redLeftHalf(int lines) {
  // Byte 0, the format, stays 0 from the fill. The line count, the width and the plane count
  // follow at bytes 1, 3 and 5, and then the planes, each stored whole. With 30 lines that is 4 x
  // 30 x 80 = 9600 bytes after the header.
  std::vector<uint8_t> b(kPctHeaderBytes + 4 * size_t(lines) * kPctLineBytes, 0);
  storeLE<uint16_t>(&b[1], uint16_t(lines));
  storeLE<uint16_t>(&b[3], 640);
  b[5] = 4;
  // Planes count from 0, so k = 2 and k = 3 carry the bits worth 4 and 8, together colour 12. The
  // first 40 of a line's 80 bytes are its left 320 pixels.
  for (int k = 2; k < 4; ++k)
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < 40; ++x) b[kPctHeaderBytes + (size_t(k) * lines + y) * 80 + x] = 0xFF;
  return b;
}

// A background picture item keeping a .PCT reference: picture number 0,
// two zero bytes, the descriptor.
std::vector<uint8_t> referenceItemBody(const PctReference& reference) {
  // The number takes four of these six bytes. Creating the cardfile replaces it: the first test
  // below finds 1 where this 0 was.
  std::vector<uint8_t> body(6, 0);
  const std::vector<uint8_t> d = referenceDescriptor(reference);
  body.insert(body.end(), d.begin(), d.end());
  return body;
}

class PictureCards : public ::testing::Test {
 protected:
  PictureCards() {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/tv-piccards-XXXXXX";
    dir = mkdtemp(name);
    presenter.screen = &screen;
    screen.setPresenter(&presenter);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    rt.homeDirectory = dir + "/data/";
    installPictures(rt);
    // Set here, before a test opens the handle, because the import happens while OpenCardfile
    // creates the file.
    open.openHooks = &store::openHooks(rt);
  }
  // Closes the cardfile before stopping the runtime whose arena it was opened on, and removes the
  // folder once nothing in it is open.
  ~PictureCards() override {
    store::closeUnchecked(open);
    runtime::stopRuntime(rt);
    fs::remove_all(dir);
  }
  // A card that does not build is reported with the builder's own text, but the copy is still
  // made, since EXPECT does not end the test. The result is a reference into rt's arena and lasts
  // no longer than that.
  platform::ArenaRef place(const CardBuilder& b) {
    const cards::CardBuildResult built = b.build();
    EXPECT_TRUE(built.problem.empty()) << built.problem;
    return cards::copyCardToArena(rt.arena(), built.bytes);
  }
  // Missing parent folders are made first, which is also how the "cards" folder for LAMP.TYF comes
  // to exist. The stream is a temporary, so the file is closed and complete when the statement
  // ends.
  void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Counts noted screens that contain the text, not occurrences: a screen showing it twice counts
  // once.
  int messages(const std::string& text) const {
    return int(std::count_if(presenter.screens.begin(), presenter.screens.end(),
                             [&](const std::string& s) { return s.find(text) != s.npos; }));
  }

  std::string dir;
  runtime::Runtime rt{runtime::RuntimeSettings{8 << 20, ""}};
  testsupport::NotingPresenter presenter;
  driver::Screen screen{driver::ScreenSettings{25, false}, &rt.arena()};
  store::CardfileHandle open;
};

TEST_F(PictureCards, AReferenceIsImportedAtCreationAndDrawnByNumber) {
  writeFile("cards/LAMP.PCT", redLeftHalf(30));
  CardBuilder b("Lamp Card");
  b.at(0, 2).size(60, 10);
  // Stored with a path that no longer exists: found beside the new cardfile.
  b.picture(16, 8, referenceItemBody({{0, 0, 63, 9}, "/gone/away/LAMP.PCT"}), 0);
  const platform::ArenaRef design = place(b);
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kCreateNew, open, dir + "/cards/LAMP.TYF", rt.arena(), design),
            store::OpenResult::kSuccess);
  EXPECT_EQ(open.pictureCount(), 1u);
  const cards::Card card = cards::cardInArena(rt.arena(), open.cardInUse);
  // The item was built with number 0. Finding 1 in the card in use shows that creation stored the
  // cut and wrote its number back into the design.
  EXPECT_EQ((*card.backgroundItems().begin()).pictureNumber(), 1u);
  platform::ArenaRef data = platform::kNoRef;
  uint32_t bytes = 0;
  ASSERT_EQ(store::readPicture(open, 1, data, bytes), store::PictureRead::Ok);
  // 64 pixels are 8 bytes a line, so four planes of 10 lines take 320 bytes besides the header.
  // Had the planes been equal, one would have been kept.
  EXPECT_EQ(bytes, pictureDataBytes(10, 64, 4)) << "planes 0 and 1 empty, 2 and 3 full: not all equal";
  // readPicture leaves the data in a block of the arena, which the caller has to free.
  rt.arena().free(data);
  fs::remove(dir + "/cards/LAMP.PCT");  // drawn from the cardfile now
  cards::drawCard(rt, card, &open);
  EXPECT_EQ(screen.pixel(16, 16 + 8), driver::kLightRed);
  EXPECT_EQ(screen.pixel(16 + 63, 16 + 17), driver::kLightRed);
  EXPECT_NE(screen.pixel(16 + 64, 16 + 8), driver::kLightRed);  // the rectangle's edge
  EXPECT_TRUE(presenter.screens.empty()) << "no message";
}

TEST_F(PictureCards, AMissingReferenceShowsMessage13OnceAndTheCardStillDraws) {
  CardBuilder b("Missing");
  b.at(0, 2).size(60, 10);
  b.picture(0, 0, referenceItemBody({{0, 0, 63, 9}, "/gone/NOWHERE.PCT"}), 0);
  b.backgroundText(2, 5, 20, 1, "Still drawn");
  const platform::ArenaRef card = place(b);
  // Two keys serve all three draws. The first draw uses both, so a message in a later draw would
  // find no key waiting.
  presenter.keys = {driver::kKeyEnter, driver::kKeyEsc};  // Try Again, then Cancel
  cards::drawCard(rt, cards::cardInArena(rt.arena(), card));
  cards::drawCard(rt, cards::cardInArena(rt.arena(), card));
  EXPECT_EQ(messages("This File cannot be loaded."), 2) << "shown, tried again, shown";
  // The text is on row 5 of a card that starts at row 2, hence screen row 7.
  EXPECT_NE(screen.textRow(7).find("Still drawn"), std::string::npos);
  // Forgets the two earlier messages, so that the check after the third draw sees only what that
  // draw shows.
  presenter.screens.clear();
  cards::drawCard(rt, cards::cardInArena(rt.arena(), card));
  EXPECT_TRUE(presenter.screens.empty()) << "not again";
}

TEST_F(PictureCards, APictureObjectDrawsItsNumberClippedToItsBox) {
  CardBuilder b("Photo");
  b.at(0, 0).size(60, 10);
  b.object(cards::ObjectKind::Picture, "Photo").at(2, 2).size(4, 2);
  const platform::ArenaRef design = place(b);
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kCreateNew, open, dir + "/P.TYF", rt.arena(), design),
            store::OpenResult::kSuccess);
  const std::vector<uint8_t> big = [] {  // 64 x 40, one plane, all white
    // A block for AddPicture starts with a four-byte length that counts itself. The picture data
    // follows: lines at byte 4, width at 6, planes at 8.
    std::vector<uint8_t> wide(4 + pictureDataBytes(40, 64, 1), 0xFF);
    storeLE<uint32_t>(wide.data(), uint32_t(wide.size()));
    storeLE<uint16_t>(&wide[4], 40);
    storeLE<uint16_t>(&wide[6], 64);
    wide[8] = 1;
    return wide;
  }();
  uint32_t n = 0;
  ASSERT_EQ(store::AddPicture(open, big, n), 0);
  const cards::Card card = cards::cardInArena(rt.arena(), open.cardInUse);
  // A picture object's value is the picture's 32-bit number. It is written straight into the card
  // in the arena, which is what drawCard is given, so the card need not be stored first.
  storeLE<uint32_t>(card.valueOf(card.object(0)).data(), n);
  cards::drawCard(rt, card, &open);
  EXPECT_EQ(screen.pixel(16, 16), driver::kWhite);
  EXPECT_EQ(screen.pixel(16 + 31, 16 + 15), driver::kWhite);
  EXPECT_NE(screen.pixel(16 + 32, 16), driver::kWhite);  // 4 cells wide
  EXPECT_NE(screen.pixel(16, 16 + 16), driver::kWhite);  // 2 cells high
}

TEST_F(PictureCards, CompactionCopiesAPictureTwoCardsShareOnce) {
  writeFile("A.PCT", redLeftHalf(20));
  store::testing::DesignOptions o;
  // Without a background picture the cardfile starts with none, so the two cuts below become
  // pictures 1 and 2.
  o.withBackgroundPicture = false;
  const std::vector<uint8_t> d = store::testing::makeDesign(o);
  const platform::ArenaRef design = cards::copyCardToArena(rt.arena(), d);
  ASSERT_EQ(store::OpenCardfile(store::OpenMode::kCreateNew, open, dir + "/C.TYF", rt.arena(), design),
            store::OpenResult::kSuccess);
  std::vector<std::vector<uint8_t>> cuts;
  // The cuts differ in size, 8 x 4 and 640 x 20 pixels, so the comparison at the end can tell
  // which one survived.
  for (const PictureRect r : {PictureRect{0, 0, 7, 3}, PictureRect{0, 0, 639, 19}}) {
    const platform::ArenaRef block = loadReferencedPicture(rt.arena(), {r, dir + "/A.PCT"}, "", "");
    ASSERT_NE(block, platform::kNoRef);
    const auto b = rt.arena().block(block);
    // Copied out because the block is freed below. The leading length bounds the copy, as the
    // arena's block may be longer than the picture.
    cuts.emplace_back(b.begin(), b.begin() + loadLE<uint32_t>(b.data()));
    uint32_t n = 0;
    ASSERT_EQ(store::AddPicture(open, cuts.back(), n), 0);
    rt.arena().free(block);
  }
  const cards::Card card = cards::cardInArena(rt.arena(), open.cardInUse);
  const auto photo = *card.findObject("Photo");
  for (int i = 0; i < 2; ++i) {
    storeLE<uint32_t>(card.valueOf(photo).data(), 2);  // both cards show picture 2; picture 1 is unused
    ASSERT_EQ(store::InsertCard(open), store::CardResult::kSuccess);
  }
  // Picture 1 has no user and is dropped, so picture 2 moves up to number 1 and both cards must be
  // rewritten to say 1. A copy made for each card would leave a count of 2.
  ASSERT_EQ(store::compactCardfile(open, dir + "/C.TYF"), store::CompactResult::kDone);
  EXPECT_EQ(open.pictureCount(), 1u);
  for (uint32_t i = 1; i <= 2; ++i) {
    // Moving only picks the card; ReadCard brings it into the arena. The view is then taken again
    // from cardInUse instead of using the one from before compaction.
    store::MoveToCard(open, store::MoveMode::kNumber, i);
    ASSERT_EQ(store::ReadCard(open), store::CardResult::kSuccess);
    const cards::Card now = cards::cardInArena(rt.arena(), open.cardInUse);
    EXPECT_EQ(loadLE<uint32_t>(now.valueOf(*now.findObject("Photo")).data()), 1u) << "card " << i;
  }
  platform::ArenaRef data = platform::kNoRef;
  uint32_t bytes = 0;
  ASSERT_EQ(store::readPicture(open, 1, data, bytes), store::PictureRead::Ok);
  // cuts[1] still has its four length bytes in front, while readPicture returns the data without
  // them. Both the comparison and the size check allow for that.
  EXPECT_TRUE(std::equal(cuts[1].begin() + 4, cuts[1].end(), rt.arena().ptr(data)));
  EXPECT_EQ(bytes + 4, cuts[1].size());
  rt.arena().free(data);
}

}  // namespace
}  // namespace tv::dialogs
