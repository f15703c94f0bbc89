// The picture chooser and picture drawing in-process: which put-image draws
// a picture, the previous-pictures browser, the design-mode results and
// the chooser's messages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/pictures.h"
#include "dialogs/services.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "tests/store_fixture.h"
#include "tests/support/noting_presenter.h"

namespace tv::dialogs {
namespace {

namespace fs = std::filesystem;
using driver::kKeyDown;
using driver::kKeyEnter;
using driver::kKeyEsc;
using driver::kKeyRight;

// Builds bare picture data, without the length that precedes a block for AddPicture. The header is
// written over the fill, so with 0xFF every pixel has all its plane bits set.
std::vector<uint8_t> pictureData(uint16_t lines, uint16_t width, uint8_t planes, uint8_t fill) {
  std::vector<uint8_t> d(size_t(pictureDataBytes(lines, width, planes)), fill);
  storeLE<uint16_t>(&d[0], lines);
  storeLE<uint16_t>(&d[2], width);
  d[4] = planes;
  return d;
}

TEST(PictureOutput, APictureWithOtherPlanesThanTheScreenIsConverted) {
  struct Case {
    bool twoColourScreen;
    uint8_t planes;
    ImageOutput expected;
  };
  // A picture goes out directly when its planes match the screen's: four on sixteen colours, one
  // on two. Both mismatches are covered, more planes than the screen and fewer.
  const Case cases[] = {
      {false, 1, ImageOutput::Converted},  // two colours on sixteen
      {false, 4, ImageOutput::Direct},    {true, 4, ImageOutput::Converted},
      {true, 1, ImageOutput::Direct},     {false, 2, ImageOutput::Converted},
  };
  for (const Case& c : cases) {
    driver::Screen s({25, c.twoColourScreen});
    EXPECT_EQ(drawPictureData(s, 8, 8, pictureData(4, 16, c.planes, 0xFF)), c.expected)
        << int(c.planes) << " planes, " << (c.twoColourScreen ? 2 : 16) << " colours";
    // Two full planes give colour 1 + 2 = 3. A single plane means black and white, so its set bits
    // must come out white and not as colour 1.
    EXPECT_EQ(s.pixel(8, 8), c.planes == 2 ? 3 : driver::kWhite);
  }
  driver::Screen s;
  std::vector<uint8_t> bad = pictureData(4, 16, 1, 0xFF);
  // Five lines of 16 pixels need 10 bytes and the data has 8, so drawing it would read past the
  // end.
  storeLE<uint16_t>(&bad[0], 5);  // says more lines than it holds
  EXPECT_EQ(drawPictureData(s, 0, 0, bad), ImageOutput::NotDrawn);
}

class PictureChooserTest : public ::testing::Test {
 protected:
  PictureChooserTest() {
    char name[] = "/tmp/tv-chooser-XXXXXX";
    dir = mkdtemp(name);
    // The current folder belongs to the whole process, so it is kept here and the destructor puts
    // it back for the tests that follow.
    previous = fs::current_path();
    fs::current_path(dir);  // the file chooser starts here; ~LP~ files are made here
    presenter.screen = &screen;
    screen.setPresenter(&presenter);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    // The picture collection is read from the build's data folder. One test below points this
    // elsewhere to make the collection unavailable.
    rt.homeDirectory = std::string(TV_BINARY_DIR) + "/data/";
    store::testing::DesignOptions o;
    o.withBackgroundPicture = false;
    // The block is sized by hand, so the design copied into it must not exceed 4096 bytes.
    design = rt.arena().allocate(platform::paragraphsFor(4096));
    const std::vector<uint8_t> d = store::testing::makeDesign(o);
    std::copy(d.begin(), d.end(), rt.arena().ptr(design));
    EXPECT_EQ(store::OpenCardfile(store::OpenMode::kCreateNew, open, dir + "/P.TYF", rt.arena(), design),
              store::OpenResult::kSuccess);
  }
  ~PictureChooserTest() override {
    store::closeUnchecked(open);
    runtime::stopRuntime(rt);
    // Leaves the temporary folder before deleting it, so that the process does not stay in a
    // folder that is gone.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // Successive pictures are made from different arguments, so they are not alike. The ASSERT
  // leaves only this helper, which is why it returns void; the calling test goes on after a
  // failure.
  void addPictures(int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> block = store::testing::makePicture(uint16_t(4 + i), uint8_t(i));
      uint32_t n = 0;
      ASSERT_EQ(store::AddPicture(open, block, n), 0);
    }
  }
  // The width goes into the header alone, and the lines keep their full length. A file written
  // with 639 is therefore wrong in its width and not in its size.
  void writePct(const std::string& name, int lines, int planes, uint16_t width = 640) {
    std::vector<uint8_t> b(kPctHeaderBytes + size_t(planes) * size_t(lines) * kPctLineBytes, 0x0F);
    b[0] = 0;
    storeLE<uint16_t>(&b[1], uint16_t(lines));
    storeLE<uint16_t>(&b[3], width);
    b[5] = uint8_t(planes);
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // Replaces the whole key list, so keys left over from one run do not reach the next.
  PictureChoice choose(std::initializer_list<driver::KeyCode> keys, uint16_t options = 0) {
    presenter.keys = keys;
    return choosePicture(rt, options, &open);
  }

  std::string dir;
  fs::path previous;
  runtime::Runtime rt{runtime::RuntimeSettings{4 << 20, ""}};
  testsupport::NotingPresenter presenter;
  driver::Screen screen{driver::ScreenSettings{25, false}, &rt.arena()};
  platform::ArenaRef design = platform::kNoRef;
  store::CardfileHandle open;
};

TEST_F(PictureChooserTest, BrowsingPastTheLastPictureStaysOnTheLast) {
  addPictures(2);
  // Previously Included; Next, Next (past the last), Accept.
  const PictureChoice c = choose({kKeyEnter, kKeyEnter, kKeyEnter, kKeyRight, kKeyRight, kKeyEnter});
  ASSERT_FALSE(c.cancelled);
  EXPECT_EQ(c.result, PictureResult::kNumber);
  // The first two Enters open the browser on picture 1, and the next two press Next: one reaches
  // picture 2, the other has nowhere to go. Two Rights pass over Previous to Accept.
  EXPECT_EQ(c.number, 2u);
  EXPECT_TRUE(presenter.sawText("Please choose the desired picture"));
  // Previous below the first stays on the first.
  const PictureChoice first = choose({kKeyEnter, kKeyRight, kKeyEnter, kKeyRight, kKeyEnter});
  // One Right from Next is Previous, pressed while picture 1 is showing; one more Right is Accept.
  EXPECT_EQ(first.number, 1u);
}

TEST_F(PictureChooserTest, NoPreviousPicturesGivesMessage10AndTheDesignerHandlesThemItself) {
  // The first Enter picks the previous pictures and the second closes the message. The Esc is
  // still needed because the chooser then returns to its menu instead of ending.
  const PictureChoice none = choose({kKeyEnter, kKeyEnter, kKeyEsc}, PictureOption::kNoPictures);
  EXPECT_TRUE(none.cancelled);
  EXPECT_TRUE(presenter.sawText("No previous images exist."));
  addPictures(1);
  // One key is enough here: in design mode the choice goes back to the caller at once, without the
  // browser and without a picture number.
  const PictureChoice chosen = choose({kKeyEnter}, PictureOption::kDesign);
  ASSERT_FALSE(chosen.cancelled);
  EXPECT_EQ(chosen.result, PictureResult::kPrevious);
  // Three Downs reach the fourth entry, which must end the chooser in the same way as Esc.
  EXPECT_TRUE(choose({kKeyDown, kKeyDown, kKeyDown, kKeyEnter}).cancelled);  // "Cancel"
  EXPECT_TRUE(choose({kKeyEsc}).cancelled);
}

TEST_F(PictureChooserTest, ACollectionPictureIsStoredOrInDesignModeHandedOverInATemporaryFile) {
  const PictureChoice stored = choose({kKeyDown, kKeyEnter, kKeyRight, kKeyEnter});  // the second picture
  ASSERT_FALSE(stored.cancelled);
  EXPECT_EQ(stored.result, PictureResult::kCollection);
  // This is the number in the cardfile, which had no pictures, and not the picture's place in the
  // collection, where it was the second.
  EXPECT_EQ(stored.number, 1u);
  EXPECT_EQ(open.pictureCount(), 1u);
  EXPECT_TRUE(presenter.sawText("Choose a Tallyvane Picture"));

  // Takes the first temporary name, so the chooser has to go on to the next instead of overwriting
  // a file.
  std::ofstream(dir + "/~LP~1") << "taken";
  const PictureChoice designed = choose({kKeyDown, kKeyEnter, kKeyEnter}, PictureOption::kDesign);
  ASSERT_FALSE(designed.cancelled);
  EXPECT_EQ(designed.temporaryFile, "~LP~2");  // the first free name
  const std::vector<uint8_t> descriptor = store::testing::readWholeFile(dir + "/~LP~2");
  // The temporary file must hold a descriptor with the picture itself inside, not a reference to a
  // file.
  EXPECT_FALSE(inlinePictureOf(descriptor).empty());
  EXPECT_EQ(open.pictureCount(), 1u);  // nothing stored in design mode

  // A store that fails: number 0 and message 9.
  platform::FileFaultPlan plan;
  // Makes the first write fail. The faults are cleared right after the call, before later file
  // work in this test and the fixture's teardown can meet them.
  plan.failWrite = 1;
  platform::setFileFaults(plan);
  const PictureChoice failed = choose({kKeyDown, kKeyEnter, kKeyEnter, kKeyEnter});
  platform::clearFileFaults();
  // A failed store does not count as cancelled. A caller has to look for number 0 as well, or it
  // would keep a number that names no picture.
  EXPECT_FALSE(failed.cancelled);
  EXPECT_EQ(failed.number, 0u);
  EXPECT_TRUE(presenter.sawText("TALLYV was unable to transfer the image you"));

  rt.homeDirectory = dir + "/";  // no collection here: message 1, Cancel ends the chooser
  EXPECT_TRUE(choose({kKeyDown, kKeyEnter, kKeyRight, kKeyEnter}).cancelled);
  EXPECT_TRUE(presenter.sawText("An error occurred while trying to use the"));
}

TEST_F(PictureChooserTest, PctFilesAreCheckedAndMarkedOrReturnedAsReferences) {
  // Down steps over the parent entry and Enter opens A.PCT, which is refused for its width. The
  // second Enter closes the message, and Esc leaves the file list.
  writePct("A.PCT", 60, 1, 639);
  // Straight to the .PCT files: the parent entry, then A.PCT.
  EXPECT_TRUE(choose({kKeyDown, kKeyEnter, kKeyEnter, kKeyEsc}, PictureOption::kStraightToPct).cancelled);
  EXPECT_TRUE(presenter.sawText("The file you have requested is not a .PCT file"));

  // Overwrites the refused file under the same name, so the same keys still lead to it.
  writePct("A.PCT", 60, 1);
  // Start at the top left; the end 2 right and 3 down.
  const std::initializer_list<driver::KeyCode> marking = {kKeyDown, kKeyEnter, kKeyEnter, kKeyRight, kKeyRight,
                                                          kKeyDown, kKeyDown,  kKeyDown,  kKeyEnter};
  presenter.keys = marking;
  PictureChoice ref = choosePicture(rt, PictureOption::kDesign | PictureOption::kStraightToPct, &open);
  ASSERT_FALSE(ref.cancelled);
  EXPECT_EQ(ref.result, PictureResult::kPctRegion);
  EXPECT_EQ(ref.region.path, dir + "/A.PCT");
  EXPECT_EQ(ref.region.rect, (PictureRect{0, 0, 23, 3}));
  EXPECT_TRUE(presenter.sawText("Please mark the start of the Picture"));
  EXPECT_TRUE(presenter.sawText("Please mark the end of the Picture"));
  EXPECT_EQ(open.pictureCount(), 0u);

  // The same marks without design mode: the region is now cut and stored in the cardfile, where
  // before only its path and rectangle came back.
  presenter.keys = marking;
  PictureChoice stored = choosePicture(rt, PictureOption::kStraightToPct, &open);
  ASSERT_FALSE(stored.cancelled);
  EXPECT_EQ(stored.result, PictureResult::kNumber);
  EXPECT_EQ(stored.number, 1u);
  platform::ArenaRef data = platform::kNoRef;
  uint32_t bytes = 0;
  ASSERT_EQ(store::readPicture(open, 1, data, bytes), store::PictureRead::Ok);
  EXPECT_EQ(loadLE<uint16_t>(rt.arena().ptr(data)), 4);       // lines
  EXPECT_EQ(loadLE<uint16_t>(rt.arena().ptr(data) + 2), 24);  // pixels across
  rt.arena().free(data);
}

TEST_F(PictureChooserTest, TheServicesTakeTheirArgumentsAndReportThroughTheFlag) {
  // 16h: an inline descriptor drawn clipped to the box.
  const std::vector<uint8_t> d = inlineDescriptor(pictureData(16, 16, 1, 0xFF));
  const platform::ArenaRef ref = rt.arena().allocate(platform::paragraphsFor(d.size()));
  std::copy(d.begin(), d.end(), rt.arena().ptr(ref));
  // The box corners are inclusive, so 100 to 107 by 50 to 53 shows 8 x 4 pixels of a 16 x 16
  // picture. The left edge is not on a byte boundary, so the clipping has to work to the pixel.
  auto drawClipped = [&] {
    return service::drawPictureClipped(rt, rt.plainRef(ref), 100, 50, 107, 53, runtime::CallArea::Caller);
  };
  ASSERT_TRUE(drawClipped());
  EXPECT_EQ(screen.pixel(107, 53), driver::kWhite);
  EXPECT_NE(screen.pixel(108, 53), driver::kWhite);
  EXPECT_NE(screen.pixel(100, 54), driver::kWhite);
  // The service narrows the clip for its own drawing and must put it back, or whatever is drawn
  // next would be cut to this box.
  EXPECT_EQ(screen.clip(), (driver::PixelRect{0, 0, 639, 199}));
  // A descriptor's first word is its own length. The service has to check it before reading
  // further and report false.
  storeLE<uint16_t>(rt.arena().ptr(ref), 2);  // shorter than a descriptor's head
  EXPECT_FALSE(drawClipped());
  rt.arena().free(ref);

  // 15h: a collection picture stored; its number in the result buffer.
  const platform::ArenaRef out = rt.arena().allocate(platform::paragraphsFor(kChooserResultBytes));
  // The service takes a handle number, not a pointer, so the cardfile is registered first. It is
  // unregistered before the fixture closes it, so the number never outlasts the open cardfile.
  const uint32_t handle = store::registerCardfileHandle(rt, &open);
  auto choose = [&] { return service::choosePicture(rt, 0, handle, rt.plainRef(out), runtime::CallArea::Caller); };
  presenter.keys = {kKeyDown, kKeyEnter, kKeyEnter};
  const service::PictureChoice c = choose();
  ASSERT_TRUE(c.chosen);
  EXPECT_EQ(c.result, PictureResult::kCollection);
  // The return value tells only that a picture was chosen and how; the picture number comes back
  // through the buffer.
  EXPECT_EQ(loadLE<uint32_t>(rt.arena().ptr(out)), 1u);
  presenter.keys = {kKeyEsc};
  EXPECT_FALSE(choose().chosen);
  store::unregisterCardfileHandle(rt, handle);
  rt.arena().free(out);
}

TEST(MarkingWindow, ItsHeightFollowsMemoryTheScreenAndThePicture) {
  struct Case {
    uint64_t lendable;
    uint16_t lines;
    uint8_t planes;
    int screenHeight, expected;
  };
  // A line takes 80 bytes for each plane, so 65536 bytes hold 65536 / 320 = 204 lines of four
  // planes or 819 of one. The least of memory, screen and picture decides. A short picture is
  // raised to 56 lines, but too little memory gives 0 and is not raised.
  const Case cases[] = {
      {65536, 1000, 1, 200, 176},                                // the screen's height less 24
      {65536, 1000, 4, 200, 176},                                // 204 lines of four planes fit
      {65536, 1000, 4, 480, 200},                                // memory: 204 lines, rounded down to 200
      {56 * 320 - 1, 1000, 4, 480, 0},                           // fewer than 56 lines fit: message 12
      {56 * 320, 1000, 4, 480, 56},    {65536, 20, 1, 200, 56},  // a short picture: 56 at the least
      {65536, 90, 1, 200, 96},                                   // its lines, rounded up to 8
  };
  for (const Case& c : cases)
    EXPECT_EQ(markingWindowLines(c.lendable, PctFile{c.lines, c.planes}, c.screenHeight), c.expected)
        << c.lendable << " bytes, " << c.lines << " lines of " << int(c.planes) << " planes, screen " << c.screenHeight;
}

}  // namespace
}  // namespace tv::dialogs
