// Changing the design of an open cardfile: the run starts from a copy of
// its design, keeps every old object's original offset and refuses to erase
// what a BlackBox uses.
#include <gtest/gtest.h>

#include <filesystem>

#include "cards/card_builder.h"
#include "designer/working_card.h"
#include "store/cardfile.h"
#include "tests/designer_flow_fixture.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

using namespace tv::cards;
using namespace tv::designer;
namespace fs = std::filesystem;
using Script = tv::testsupport::DesignScript;

class DesignChangeTest : public tv::designer::testing::DesignFlowTest {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tv_design_" + std::to_string(getpid()));
    fs::create_directories(dir);
    tv::testsupport::makeCardfile(file(), design(), {});
    ASSERT_EQ(
        tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, handle, file(), rt.arena(), tv::platform::kNoRef),
        tv::store::OpenResult::kSuccess);
  }
  virtual std::vector<uint8_t> design() {
    CardBuilder b("Old Card");
    b.object(ObjectKind::ShortNumber, "A").at(0, 0).size(5, 1);
    b.object(ObjectKind::ShortNumber, "B").at(0, 2).size(5, 1);
    ItemRef label = b.labels({" Go"});
    b.button("Go").at(0, 4).size(5, 2).style(0).label(label);
    // A picture of 16 x 8 pixels, kept in the design.
    std::vector<uint8_t> picture(7 + 2 * 8, 0);
    picture[3] = 8;
    picture[5] = 16;
    b.picture(80, 16, picture, ItemFlag::kEmbedded);
    BlackBoxDefinition box;
    box.ownerIndex = 0;
    box.routine = 1;
    BlackBoxParameter p;
    p.type = 0;
    p.objectIndex = 1;
    box.parameters = {p};
    box.routineName = "R";
    b.blackBox(box);
    return buildOrDie(b);
  }
  void TearDown() override {
    tv::store::closeUnchecked(handle);
    fs::remove_all(dir);
  }
  std::string file() const { return (dir / "OLD.TYF").string(); }

  // Plays one script and leaves its screens in input for seen(). Assigning a fresh presenter to
  // the same member drops old keys and screens, yet the pointer that the screen holds stays valid.
  // After kFinished the caller owns the block in changed and has to free it.
  uint8_t change(const std::string& script, tv::platform::ArenaRef& changed) {
    input = tv::designer::testing::RecordingPresenter{};
    feed(script);
    // Escapes close whatever the script leaves open, so a short script ends the run as cancelled.
    for (int i = 0; i < 30; ++i) input.pushKey(tv::driver::kKeyEsc);
    uint8_t result = 0;
    changeCardDesign(rt, handle, file(), result, &changed);
    return result;
  }

  fs::path dir;
  tv::store::CardfileHandle handle;
};

TEST_F(DesignChangeTest, AnObjectABlackBoxUsesIsNotErased) {
  tv::platform::ArenaRef changed = tv::platform::kNoRef;
  // Erase Object, "No" (an object), B (the second name), message 38.
  const uint8_t result =
      change("key Down\nkey Down\nkey Enter\nkey Right\nkey Enter\nkey Down\nkey Enter\nkey Enter\n", changed);
  EXPECT_EQ(result, DesignResult::kCancelled);
  EXPECT_TRUE(seen({"This variable is being used by a BlackBox", "as the BlackBox remains attached to the card."}));
}

TEST_F(DesignChangeTest, AFinishedChangeHandsBackTheDesignWithOriginalOffsets) {
  tv::platform::ArenaRef changed = tv::platform::kNoRef;
  // Continue at once: the card's name as it was, no arrows.
  const uint8_t result = change("key Up\nkey Enter\nkey Tab\nkey Tab\nkey Enter\nkey Right\nkey Enter\n", changed);
  ASSERT_EQ(result, DesignResult::kFinished);
  ASSERT_NE(changed, tv::platform::kNoRef);
  const Card c = cardInArena(rt.arena(), changed);
  EXPECT_EQ(c.name(), "Old Card");
  ASSERT_EQ(c.objectCount(), 3);
  // The first object record of the old design lies at 32 and the next ones follow 48 bytes apart:
  // 32 + 48 = 80 for B and 32 + 2 * 48 = 128 for Go.
  EXPECT_EQ(c.object(0).originalOffset(), 32);
  EXPECT_EQ(c.object(1).originalOffset(), 80);
  EXPECT_EQ(c.object(2).originalOffset(), 128);
  rt.arena().free(changed);
}

TEST_F(DesignChangeTest, AHandleWithoutMasterRightsOrItsDesignIsRefused) {
  tv::store::CardfileHandle closed;
  uint8_t result = 0;
  // This handle was never opened, so there is no design to start from.
  changeCardDesign(rt, closed, file(), result);
  EXPECT_EQ(result, DesignResult::kNotStarted);
  const Card indirect = cardInArena(rt.arena(), copyCardToArena(rt.arena(), indirectCard()));
  setIndirectTarget(indirect, handle.cardInUse);  // already standing for a card
  designNewCard(rt, indirect, result);
  EXPECT_EQ(result, DesignResult::kNotStarted);
}

}  // namespace

namespace {

TEST_F(DesignChangeTest, ABackgroundPictureIsChosenWhereItLiesAndErased) {
  tv::platform::ArenaRef changed = tv::platform::kNoRef;
  // Erase Object, "Yes" (the background): the picture is the only choice.
  const uint8_t result = change(
      "key Down\nkey Down\nkey Enter\nkey Enter\nkey Enter\nkey Left\nkey Enter\nkey Up\nkey Up\nkey Up\nkey Enter\n"
      "key Tab\nkey Tab\nkey Enter\nkey Right\nkey Enter\n",
      changed);
  ASSERT_EQ(result, DesignResult::kFinished);
  const Card c = cardInArena(rt.arena(), changed);
  EXPECT_EQ(c.backgroundItemCount(), 1);  // the button's label
  EXPECT_EQ(c.objectCount(), 3);
  rt.arena().free(changed);
}

}  // namespace

namespace {

// A design whose only buttons are its two arrows.
class ArrowsOnlyChangeTest : public DesignChangeTest {
 protected:
  std::vector<uint8_t> design() override {
    CardBuilder b("Arrows");
    // The flag on the card and the flag on both buttons go together: they mark the pair as the
    // card's arrows, which do not count as a way out.
    b.flags(CardFlag::kArrowButtons);
    b.object(ObjectKind::ShortNumber, "A").at(0, 0).size(5, 1);
    for (int column : {40, 50})
      b.button().at(column, 10).size(8, 2).display(DisplayFlag::kNotEditable | DisplayFlag::kArrowButton).grid(1, 1);
    return buildOrDie(b);
  }
};

TEST_F(ArrowsOnlyChangeTest, TheOldArrowsAreNoExitButtonAndComeBackWhereTheyWere) {
  tv::platform::ArenaRef changed = tv::platform::kNoRef;
  // Cancelled: "Discard this design?" "Yes".
  EXPECT_EQ(change("key Up\nkey Enter\nkey Enter\nkey Esc\nkey Left\nkey Enter\n", changed), DesignResult::kCancelled);
  EXPECT_TRUE(seen({"You have not added a button to allow the user"}));
  // With a Continue button added, "Yes" offers the arrows where they were.
  Script s;
  s.button("Done", false, 1, 0, 14).finish("Arrows", false, false, true, 0, 0, 0, 0);
  ASSERT_EQ(change(s.text, changed), DesignResult::kFinished);
  const Card c = cardInArena(rt.arena(), changed);
  ASSERT_EQ(c.objectCount(), 4);
  EXPECT_TRUE(c.object(2).isArrowButton() && c.object(3).isArrowButton());
  EXPECT_EQ(c.object(2).column(), 40);
  EXPECT_EQ(c.object(3).column(), 50);
  EXPECT_EQ(c.object(3).row(), 10);
  rt.arena().free(changed);
}

}  // namespace

namespace {

TEST_F(DesignChangeTest, AChangeTheCheckRefusesGoesBackToTheDesign) {
  int asked = 0;
  designerHooks(rt).confirmFinish = [&](tv::runtime::Runtime&, const Card& c) {
    EXPECT_EQ(c.name(), "Old Card");
    return ++asked > 1;  // back to the design the first time
  };
  tv::platform::ArenaRef changed = tv::platform::kNoRef;
  const std::string finish =
      "key Tab\nkey Tab\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n";  // card dialog, arrows "Yes", placed
  const uint8_t result = change("key Up\nkey Enter\n" + finish + "key Enter\n" + finish, changed);
  designerHooks(rt).confirmFinish = nullptr;
  ASSERT_EQ(result, DesignResult::kFinished);
  EXPECT_EQ(asked, 2);
  const Card c = cardInArena(rt.arena(), changed);
  EXPECT_EQ(c.objectCount(), 5);  // the three and the arrows, once
  EXPECT_TRUE(c.hasFlag(CardFlag::kArrowButtons));
  rt.arena().free(changed);
}

}  // namespace
