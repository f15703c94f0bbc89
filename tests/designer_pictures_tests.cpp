// Pictures in a design run: background pictures kept inside the design (a
// collection picture handed over in a ~LP~ file) or as a .PCT reference,
// picture buttons, and the refusals (a previous image, a card too large),
// with the picture chooser replaced by what it would hand back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_validate.h"
#include "dialogs/pictures.h"
#include "tests/designer_flow_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace tv::cards;
using namespace tv::designer;
using tv::designer::testing::DesignFlowTest;
using Script = tv::testsupport::DesignScript;

// Makes one-plane picture data: a five-byte header with the lines, the width and a 1, then rows
// filled with a fixed pattern. Each row takes whole bytes, so 10 lines of 16 pixels need 5 + 10 *
// 2 = 25 bytes. The tests compare these bytes with what ends up in the card.
std::vector<uint8_t> pictureData(uint16_t lines, uint16_t width) {
  std::vector<uint8_t> d(size_t(tv::dialogs::pictureDataBytes(lines, width, 1)), 0xF0);
  tv::storeLE<uint16_t>(&d[0], lines);
  tv::storeLE<uint16_t>(&d[2], width);
  d[4] = 1;
  return d;
}

// Runs designs in a temporary working directory, with the picture chooser replaced by a hook that
// returns whatever next holds at that moment. A test therefore sets next, through transferred() or
// by hand, before it calls design(). An empty next stands for no choice.
class DesignPictures : public DesignFlowTest {
 protected:
  DesignPictures() {
    char name[] = "/tmp/tv-designpic-XXXXXX";
    // mkdtemp fills in the X characters of the array itself, which is why the name is not a
    // constant.
    dir = mkdtemp(name);
    previous = fs::current_path();
    fs::current_path(dir);  // where ~LP~ files are made
    designerHooks(rt).choosePicture = [this](tv::runtime::Runtime&) { return next; };
  }
  ~DesignPictures() override {
    // The working directory is restored before the temporary one is deleted, so later tests do not
    // start in a directory that no longer exists.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  // The chooser hands over a picture of `lines` x `width` in a ~LP~ file.
  void transferred(uint16_t lines, uint16_t width) {
    ChosenPicture c;
    // The name comes back relative to the working directory, so tests put dir in front of it to
    // look for the file.
    c.temporaryFile = tv::dialogs::writeTemporaryPicture(pictureData(lines, width));
    ASSERT_FALSE(c.temporaryFile.empty());
    next = c;
  }
  static bool sound(const Card& c) {
    const CardProblem p = validateCard(std::span<const uint8_t>(c.data(), c.totalSize()));
    EXPECT_TRUE(p.ok) << p.what;
    return p.ok;
  }
  // Background, "  Picture", then moved 3 right and 2 down.
  static Script& backgroundPicture(Script& s) {
    s.addObject(7).keys({"Right", "Enter"});
    return s.repeat("Right", 3).repeat("Down", 2).keys({"Enter"});
  }

  std::string dir;
  fs::path previous;
  std::optional<ChosenPicture> next;
};

TEST_F(DesignPictures, ATransferredPictureIsKeptInsideTheItemAndItsFileRemoved) {
  transferred(10, 16);
  // The name is taken before the run, while the chosen picture still holds it.
  const std::string file = next->temporaryFile;
  Script s;
  backgroundPicture(s).button("Done", false, 1, 0, 16).finish("Pics", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_FALSE(fs::exists(dir + "/" + file));
  const Card c = made();
  ASSERT_TRUE(sound(c));
  const BackgroundItem item = *c.backgroundItems().begin();
  EXPECT_EQ(item.kind(), BackgroundKind::Picture);
  EXPECT_EQ(item.itemFlags(), ItemFlag::kEmbedded);
  EXPECT_GT(item.xPixels(), 0);
  EXPECT_GT(item.yPixels(), 0);
  // An embedded picture's data starts 8 bytes into the item. Below, it has to match the
  // transferred data byte for byte, header included.
  const auto data = tv::dialogs::inlinePictureOf(item.bytes().subspan(8));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), pictureData(10, 16));
}

TEST_F(DesignPictures, APctRegionIsKeptAsAReferenceWithItsRectangleAndPath) {
  ChosenPicture c;
  c.pictureFile = "/photos/LAMP.PCT";
  c.x1 = 40, c.y1 = 9, c.x2 = 8, c.y2 = 2;  // marked right to left, bottom to top
  next = c;
  Script s;
  backgroundPicture(s).button("Done", false, 1, 0, 16).finish("Pics", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card card = made();
  ASSERT_TRUE(sound(card));
  const BackgroundItem item = *card.backgroundItems().begin();
  EXPECT_EQ(item.itemFlags(), 0);
  EXPECT_EQ(item.pictureNumber(), 0u);
  // In an item that refers to a file, the reference starts at byte 14, behind the picture number,
  // which is zero here.
  const auto ref = tv::dialogs::referenceOf(item.bytes().subspan(14));
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->path, "/photos/LAMP.PCT");
  // The corners are put in order first: x 40 and 8 become 8 and 40, y 9 and 2 become 2 and 9. The
  // right edge then grows to the end of its group of eight pixels, from 40 to 47, while the lines
  // stay as marked.
  EXPECT_EQ(ref->rect, (tv::dialogs::PictureRect{8, 2, 47, 9}));
}

TEST_F(DesignPictures, APictureButtonIsItsPictureItemAndTakesItsSize) {
  transferred(12, 24);
  Script s;
  s.addObject(4).type("Pic").keys({"Tab", "Space", "Tab", "Down", "Space", "Tab", "Tab", "Enter"});
  // Only the position is asked for, because the size follows from the picture: 24 pixels wide and
  // 12 high.
  s.repeat("Right", 4).keys({"Enter"});
  s.finish("Pics", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  const Card c = made();
  ASSERT_TRUE(sound(c));
  const CardObject b = c.object(0);
  EXPECT_TRUE(b.hasStyle(StyleFlag::kPictureButton));
  EXPECT_EQ(b.widthPixels(), 24);
  EXPECT_EQ(b.heightPixels(), 12);
  const auto label = c.labelItemOf(b);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->kind(), BackgroundKind::Picture);
  EXPECT_EQ(label->itemFlags(), ItemFlag::kEmbedded | ItemFlag::kLabel);
  // The button and its picture are separate records in the card, so their positions have to agree.
  EXPECT_EQ(label->xPixels(), b.xPixels());
  EXPECT_EQ(c.backgroundItemCount(), 1);

  // A Link Button's picture is marked as its label too.
  transferred(8, 8);
  // A new picture was transferred for this run because next would otherwise still name the first
  // run's file.
  Script link;
  link.addObject(5).type("Go").keys({"Tab", "Space", "Tab", "Down", "Space", "Tab", "Tab", "Enter"});
  link.keys({"Enter"});
  link.button("Done", false, 1, 0, 16).finish("Links", false, false, false);
  ASSERT_EQ(design(link.text), DesignResult::kFinished);
  const Card l = made();
  ASSERT_TRUE(sound(l));
  const auto linkLabel = l.labelItemOf(l.object(0));
  ASSERT_TRUE(linkLabel);
  EXPECT_EQ(linkLabel->itemFlags(), ItemFlag::kEmbedded | ItemFlag::kLabel | ItemFlag::kLinkLabel);
  EXPECT_EQ(l.valueOf(l.object(0)).size(), kLinkValueSize);
}

TEST_F(DesignPictures, APreviousImageGivesMessage34AndATooLargeCardMessage8) {
  ChosenPicture previousImage;
  previousImage.previousImage = true;
  next = previousImage;
  Script s;
  s.addObject(7).keys({"Right", "Enter"});
  // No placing keys follow, as a previous image is refused before there is anything to place.
  s.keys({"Enter"});  // the message's Continue
  s.button("Done", false, 1, 0, 16).finish("Pics", false, false, false);
  ASSERT_EQ(design(s.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"You do not have access to previous images while"}));
  EXPECT_EQ(made().backgroundItemCount(), 1);  // the button's label alone

  // A row of 520 pixels takes 65 bytes, and 506 * 65 + 5 = 32,895, which by itself is more than a
  // card may hold.
  transferred(506, 520);  // 32,895 bytes of picture
  const std::string file = next->temporaryFile;
  Script big;
  big.addObject(7).keys({"Right", "Enter"});
  big.keys({"Enter"});  // the message's Cancel
  big.button("Done", false, 1, 0, 16).finish("Pics", false, false, false);
  ASSERT_EQ(design(big.text), DesignResult::kFinished);
  EXPECT_TRUE(seen({"Not enough free memory existed to perform"}));
  // The temporary file has to go even when its picture is refused, or each failed attempt would
  // leave one behind.
  EXPECT_FALSE(fs::exists(dir + "/" + file));
  EXPECT_EQ(made().backgroundItemCount(), 1);
  EXPECT_LT(made().totalSize(), kCardSizeLimit);
}

}  // namespace
