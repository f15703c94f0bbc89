// Pictures end to end: a PNG converted by tallyvane-tool into a .PCT file,
// a rectangle of it marked in the picture chooser for a card's Picture
// object, stored in the cardfile, and shown on the card after reopening in
// sixteen and in two colours; a picture of the collection the same way.
// With TV_PICTURE_SCREENSHOT set to a file name the reopened card is also
// written there (docs/picture-card.png is made this way).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/design_script.h"
#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;

const std::string kTool = std::string(TV_BINARY_DIR) + "/tallyvane-tool";

constexpr char kLayout[] = R"(card name="Photo Card" width=76 height=21
label at=2,1 text="Name:"
text name=Name at=9,1 width=21 box
picture name=Photo at=2,3 width=40 height=12
buttons at=46,18
arrows at=2,18
)";

std::string repeat(const std::string& line, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += line;
  return s;
}

class PicturesEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    fx::EndToEndTest::SetUp();
    std::ofstream(path("photo.layout")) << kLayout;
    std::ofstream(path("photo.csv")) << "Name,Photo\nLighthouse,0\n";
    ASSERT_EQ(tool({"import", path("PHOTO.TYF"), "--csv", path("photo.csv"), "--layout", path("photo.layout")}), 0);
    fs::copy_file(std::string(TV_BINARY_DIR) + "/data/TALLYV.PIC", dir / "data" / "TALLYV.PIC");
  }
  int tool(const std::vector<std::string>& args, std::string* out = nullptr) const {
    std::string command = "'" + kTool + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " > '" + path("tool.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    if (out) *out = fx::readText(path("tool.out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fx::HeadlessRun runPng(const std::string& script, int planes = 4) const {
    fx::HeadlessOptions o;
    o.png = true;
    return run({path("PHOTO.TYF"), "--planes", std::to_string(planes)}, script, o);
  }
  // Edit this Card, the Picture object's chooser, a choice of its menu.
  std::string toChooser(int choice) const {
    return std::string(kContinue) + fx::menuPick(ShellCommand::EditCard) + "key Tab\nkey Enter\nscreen menu.txt\n" +
           repeat("key Down\n", choice - 1) + "key Enter\n";
  }
  // From the Picture object: the card's " Continue", then leave.
  std::string saveAndLeave() const { return "key Tab\nkey Enter\n" + fx::leaveScript(); }
};

TEST_F(PicturesEndToEnd, APngConvertedToPctIsMarkedStoredAndShownAfterReopening) {
  std::string said;
  ASSERT_EQ(
      tool({"picture", std::string(TV_SOURCE_DIR) + "/docs/picture-lighthouse.png", inRun("LIGHT.PCT"), "--dither"},
           &said),
      0)
      << said;
  // The file chooser lists the parent and LIGHT.PCT; the start at the top
  // left, the end 39 bytes right and 95 lines down.
  const std::string script = toChooser(3) + "screen files.txt\nkey Down\nkey Enter\nscreen start.txt\nkey Enter\n" +
                             repeat("key Right\n", 39) + repeat("key Down\n", 95) + "screen end.txt\npng end.png\n" +
                             "key Enter\nscreen marked.txt\npng marked.png\n" + saveAndLeave();
  auto r = runPng(script);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "menu.txt"), "Choose the type of Picture desired:"));
  EXPECT_TRUE(contains(shot(r, "menu.txt"), "A New Picture from a Paint (.PCT) File"));
  EXPECT_TRUE(contains(shot(r, "files.txt"), "LIGHT.PCT")) << shot(r, "files.txt");
  EXPECT_TRUE(contains(shot(r, "start.txt"), "Please mark the start of the Picture"));
  EXPECT_TRUE(contains(shot(r, "end.txt"), "Please mark the end of the Picture"));
  std::string info;
  ASSERT_EQ(tool({"info", path("PHOTO.TYF")}, &info), 0);
  EXPECT_TRUE(contains(info, "Total Number of Images: 1")) << info;
  ASSERT_EQ(tool({"export", path("PHOTO.TYF")}, &info), 0);
  EXPECT_TRUE(contains(info, "Lighthouse,1")) << info;

  // Reopened: the picture fills the object's 320 x 96 pixels at (24, 40),
  // the sun's yellow in its upper right; in two colours as well.
  for (int planes : {4, 1}) {
    auto shown = runPng("key Enter\npng shown.png\n", planes);
    const fx::Image img = fx::readPng(fs::path(shown.workDir) / "shown.png");
    ASSERT_EQ(img.width, 640) << planes;
    int yellow = 0, white = 0, black = 0;
    for (int y = 40; y < 136; ++y)
      for (int x = 24; x < 344; ++x) {
        const uint32_t p = img.at(x, y);
        yellow += p == 0xFFFF55, white += p == 0xFFFFFF, black += p == 0x000000;
      }
    if (planes == 4) {
      EXPECT_GT(yellow, 500);  // the sun, dithered
      if (const char* out = std::getenv("TV_PICTURE_SCREENSHOT"))
        fs::copy_file(fs::path(shown.workDir) / "shown.png", out, fs::copy_options::overwrite_existing);
    } else {
      EXPECT_GT(white, 2000) << "converted for two colours";
      EXPECT_GT(black, 2000);
    }
    EXPECT_EQ(img.at(24 + 330, 60), img.at(600, 60)) << "nothing drawn right of the object";
  }
}

TEST_F(PicturesEndToEnd, ARectangleMarkedWithTheMouseIsWhatIsStored) {
  ASSERT_EQ(tool({"picture", std::string(TV_SOURCE_DIR) + "/docs/picture-lighthouse.png", inRun("LIGHT.PCT")}), 0);
  // The window's first line is at y 16: the end corner first, the start
  // last, columns 8..71 and lines 0..9 either way.
  auto r = runPng(toChooser(3) + "key Down\nkey Enter\nclick 70 25\nclick 9 16\n" + saveAndLeave());
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  auto shown = runPng("key Enter\npng shown.png\n");
  const fx::Image img = fx::readPng(fs::path(shown.workDir) / "shown.png");
  ASSERT_EQ(img.width, 640);
  const uint32_t paper = img.at(24 + 200, 40 + 50);
  EXPECT_NE(img.at(24 + 63, 40 + 9), paper);  // the sky, to the rectangle's corner
  EXPECT_EQ(img.at(24 + 64, 40), paper);      // 64 pixels across
  EXPECT_EQ(img.at(24, 40 + 10), paper);      // 10 lines down
}

TEST_F(PicturesEndToEnd, ACollectionPictureIsStoredAndShown) {
  // The collection's grid starts on its first picture, the house.
  auto r = runPng(toChooser(2) + "screen grid.txt\npng grid.png\nkey Enter\n" + saveAndLeave());
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "grid.txt"), "Choose a Tallyvane Picture"));
  for (const char* name : {"House", "Phone", "Envelope", "Book", "Star", "Check"})
    EXPECT_TRUE(contains(shot(r, "grid.txt"), name)) << name;
  std::string info;
  ASSERT_EQ(tool({"info", path("PHOTO.TYF")}, &info), 0);
  EXPECT_TRUE(contains(info, "Total Number of Images: 1")) << info;
  auto shown = runPng("key Enter\npng shown.png\n");
  const fx::Image img = fx::readPng(fs::path(shown.workDir) / "shown.png");
  ASSERT_EQ(img.width, 640);
  int red = 0;  // the house's roof
  for (int y = 40; y < 72; ++y)
    for (int x = 24; x < 56; ++x) red += img.at(x, y) == 0xFF5555;
  EXPECT_GT(red, 50);
}

TEST_F(PicturesEndToEnd, NotAPctFileAndNoPreviousPictures) {
  std::ofstream(inRun("WIDE.PCT"), std::ios::binary) << std::string("\0\x04\0\x7F\x02\x01", 6) << std::string(320, 'x');
  auto r = runPng(toChooser(3) + "key Down\nkey Enter\nscreen refused.txt\nkey Enter\n" +
                  "key Up\nkey Up\nkey Enter\nscreen none.txt\n" + "key Enter\nkey Esc\n" + saveAndLeave());
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "refused.txt"), "The file you have requested is not a .PCT file"))
      << shot(r, "refused.txt");
  EXPECT_TRUE(contains(shot(r, "none.txt"), "No previous images exist.")) << shot(r, "none.txt");
  std::string info;
  ASSERT_EQ(tool({"info", path("PHOTO.TYF")}, &info), 0);
  EXPECT_TRUE(contains(info, "Total Number of Images: 0")) << info;
}

TEST_F(PicturesEndToEnd, ADesignWithPicturesOfEveryKindMakesACardfileThatShowsThem) {
  ASSERT_EQ(tool({"picture", std::string(TV_SOURCE_DIR) + "/docs/picture-lighthouse.png", inRun("LIGHT.PCT")}), 0);
  fx::DesignScript d;
  // A background picture of the collection (the house), moved 20 pixels right.
  d.addObject(7).keys({"Right", "Enter"}).keys({"Down", "Enter", "Enter"}).repeat("Right", 20).keys({"Enter"});
  // A background picture from a rectangle of LIGHT.PCT: 64 x 40 pixels, moved 200 right.
  d.addObject(7).keys({"Right", "Enter"}).keys({"Down", "Down", "Enter", "Down", "Enter"});
  d.keys({"Enter"}).repeat("Right", 7).repeat("Down", 39).keys({"Enter"});
  d.repeat("Right", 200).keys({"Enter"});
  // A picture button: the star, moved 400 right.
  d.addObject(4).type("Star").keys({"Tab", "Space", "Tab", "Down", "Space", "Tab", "Tab", "Enter"});
  d.keys({"Down", "Enter", "Right", "Right", "Right", "Right", "Enter"}).repeat("Right", 400).keys({"Enter"});
  d.screen("designed.txt").png("designed.png");
  d.finish("Picture Card", false, false, false);
  fx::HeadlessOptions o;
  o.png = true;
  const std::string script = std::string(kContinue) + fx::menuPick(ShellCommand::NewCardfile) +
                             "type PICS\nkey Enter\n" + d.text + "screen made.txt\npng made.png\n";
  auto r = run({}, script, o);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "made.txt"), "There are no cards in this CardFile.")) << shot(r, "made.txt");
  std::string info;
  ASSERT_EQ(tool({"info", inRun("PICS.TYF")}, &info), 0) << info;
  EXPECT_TRUE(contains(info, "Total Number of Images: 1")) << "the reference, imported\n" << info;
  ASSERT_EQ(tool({"check", inRun("PICS.TYF")}, &info), 0) << info;
  fs::remove(inRun("LIGHT.PCT"));           // the card shows the stored copy
  fs::remove(dir / "data" / "TALLYV.PIC");  // and the collection's pictures live in the design
  const auto shown =
      run({inRun("PICS.TYF")}, std::string(kContinue) + fx::menuPick(ShellCommand::NewCard) + "png shown.png\n", o);
  const fx::Image img = fx::readPng(fs::path(shown.workDir) / "shown.png");
  ASSERT_EQ(img.width, 640);
  int house = 0, lighthouse = 0, star = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t p = img.at(x, y);
      house += x < 150 && p == 0xFF5555;
      lighthouse += x >= 150 && x < 350 && (p == 0x5555FF || p == 0xFF55FF || p == 0x0000AA || p == 0xAA00AA);
      star += x >= 350 && p == 0xFFFF55;
    }
  EXPECT_GT(house, 50);
  EXPECT_GT(lighthouse, 500);
  EXPECT_GT(star, 50);
  EXPECT_FALSE(contains(shown.stderrText, "cannot")) << shown.stderrText;
  // A card added with the Star ("Add to the End") and browsed shows the
  // same pictures, the star on its button included.
  const auto browsed = run({inRun("PICS.TYF")},
                           std::string(kContinue) + fx::menuPick(ShellCommand::NewCard) + "key Enter\nclick 244 116\n" +
                               fx::menuPick(ShellCommand::FirstCard) + "png browsed.png\n",
                           o);
  const fx::Image seen = fx::readPng(fs::path(browsed.workDir) / "browsed.png");
  ASSERT_EQ(seen.width, 640);
  int browsedHouse = 0, browsedStar = 0;
  for (int y = 0; y < seen.height; ++y)
    for (int x = 0; x < 640; ++x) {
      browsedHouse += x < 150 && seen.at(x, y) == 0xFF5555;
      browsedStar += x >= 350 && seen.at(x, y) == 0xFFFF55;
    }
  EXPECT_GT(browsedHouse, 50);
  EXPECT_GT(browsedStar, 50);
}

}  // namespace
