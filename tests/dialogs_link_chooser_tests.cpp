// The link target chooser in-process: the cardfile name a link keeps for
// its target, and the ways the chooser ends without a target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_builder.h"
#include "dialogs/link_chooser.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "store/cardfile.h"
#include "tests/support/fixture_cardfiles.h"
#include "tests/support/noting_presenter.h"

namespace tv::dialogs {
namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

TEST(LinkFileName, WholePathThenRelativeToTheHolderThenNothing) {
  // The folder is 61 characters with its slash, so the cases built on it pass 79 as whole paths:
  // with "/sub/" and a 24-character file name the target has 61 + 5 + 24 = 90. That forces
  // linkFileName to try the form relative to the holder.
  const std::string longFolder = "/" + std::string(60, 'f');
  struct Case {
    const char* what;
    std::string target, holder;
    std::optional<std::string> expected;
  };
  // The 79 and 80 cases sit on either side of the limit: slash, 74 letters and ".TYF" make 79, one
  // letter more makes 80. Relative to a holder in the same folder the second loses its slash and
  // is 79 again. In the last long case the file name alone has 84 characters, so the relative form
  // fails too.
  const Case cases[] = {
      {"a path that fits", "/cards/OTHER.TYF", "/home/HOLD.TYF", "/cards/OTHER.TYF"},
      {"79 characters fit", "/" + std::string(74, 'x') + ".TYF", "/h/HOLD.TYF", "/" + std::string(74, 'x') + ".TYF"},
      {"80 do not: beside the holder", "/" + std::string(75, 'x') + ".TYF", "/" + std::string(75, 'x') + ".TYF.H",
       std::string(75, 'x') + ".TYF"},
      {"below the holder's folder", longFolder + "/sub/" + std::string(20, 'o') + ".TYF", longFolder + "/HOLD.TYF",
       "sub/" + std::string(20, 'o') + ".TYF"},
      {"a sibling folder", longFolder + "/b/" + std::string(20, 'o') + ".TYF", longFolder + "/a/HOLD.TYF",
       "../b/" + std::string(20, 'o') + ".TYF"},
      {"too long from anywhere", longFolder + "/" + std::string(80, 'o') + ".TYF", longFolder + "/HOLD.TYF",
       std::nullopt},
      {"nothing chosen", "", "/h/HOLD.TYF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(linkFileName(c.target, c.holder), c.expected) << c.what;
}

using fx::NotingPresenter;

class LinkChooserTest : public ::testing::Test {
 protected:
  // The screen and the presenter are tied to each other before the runtime starts, so that what is
  // drawn gets noted from the beginning. The cardfile holds two cards, Ann and then Bob, and its
  // link points into the same file.
  LinkChooserTest() {
    dir = fs::temp_directory_path() / ("tv_link_chooser_" + std::to_string(getpid()));
    fs::create_directories(dir);
    presenter.screen = &screen;
    screen.setPresenter(&presenter);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    fx::FixtureDesignOptions o;
    o.withLink = true;
    o.linkToSameFile = true;
    fx::makeCardfile((dir / "A.TYF").string(), fx::fixtureDesign(o), {"Ann", "Bob"});
    EXPECT_EQ(store::OpenCardfile(store::OpenMode::kOpenWithDesign, open, (dir / "A.TYF").string(), rt.arena(),
                                  platform::kNoRef),
              store::OpenResult::kSuccess);
    // 0xAB marks bytes nobody has written. Zero would not do, because an accepted link to the same
    // file writes zeros itself.
    std::fill(value.begin(), value.end(), 0xAB);
  }
  // The cardfile was opened on rt's arena, so it is closed while the runtime still runs. The
  // folder goes last, when the file in it is no longer open.
  ~LinkChooserTest() override {
    store::closeUnchecked(open);
    runtime::stopRuntime(rt);
    fs::remove_all(dir);
  }
  // Reads the object out of the card in use, so the cardfile must be open. The result of
  // findObject is dereferenced unchecked: the design has to hold an object named "Link".
  cards::CardObject linkButton() { return *cards::cardInArena(rt.arena(), open.cardInUse).findObject("Link"); }
  bool valueUnchanged() const {
    return std::all_of(value.begin(), value.end(), [](uint8_t b) { return b == 0xAB; });
  }

  fs::path dir;
  // Declared before the screen, whose initialiser takes the address of this arena. Members are
  // destroyed in reverse order, so the arena also outlives the screen.
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  NotingPresenter presenter;
  driver::Screen screen{driver::ScreenSettings{25, false}, &rt.arena()};
  store::CardfileHandle open;
  std::array<uint8_t, cards::kLinkValueSize> value{};
};

TEST_F(LinkChooserTest, WithoutAnOpenCardfileItEndsAtOnce) {
  const cards::CardObject link = linkButton();
  // A handle that was never opened has to end the chooser just as a null pointer does, with
  // nothing drawn and the value untouched.
  store::CardfileHandle closed;
  EXPECT_FALSE(chooseLinkTarget(rt, nullptr, link, value));
  EXPECT_FALSE(chooseLinkTarget(rt, &closed, link, value));
  EXPECT_TRUE(presenter.screens.empty());
  EXPECT_TRUE(valueUnchanged());
}

TEST_F(LinkChooserTest, WithoutMemoryForTheCopiesMessage12EndsIt) {
  std::vector<platform::ArenaRef> taken;
  // Takes the smallest blocks until the arena refuses, so that no fragment is left for the
  // chooser's copies. The references are kept because the blocks are given back at the end of the
  // test.
  for (platform::ArenaRef b; (b = rt.arena().allocate(1)) != platform::kNoRef;) taken.push_back(b);
  presenter.keys = {driver::kKeyEnter};
  EXPECT_FALSE(chooseLinkTarget(rt, &open, linkButton(), value));
  EXPECT_TRUE(presenter.sawText("There was not enough free memory to complete"));
  EXPECT_TRUE(valueUnchanged());
  for (platform::ArenaRef b : taken) rt.arena().free(b);
}

TEST_F(LinkChooserTest, AcceptWritesTheIdentityAndAnEmptyNameForTheSameFile) {
  // The first Enter moves from Ann to Bob, the two Rights carry the focus to Accept, and the last
  // Enter presses it.
  presenter.keys = {driver::kKeyEnter, driver::kKeyRight, driver::kKeyRight, driver::kKeyEnter};  // Next, Accept
  EXPECT_TRUE(chooseLinkTarget(rt, &open, linkButton(), value));
  EXPECT_FALSE(presenter.sawText("Would you like to link"));
  EXPECT_EQ(open.currentIndex, 0u);  // the open cardfile did not move
  // Moves the test's own handle to Bob, so that the expected identity comes from the store and not
  // from the chooser.
  store::MoveToCard(open, store::MoveMode::kNext);
  store::CardId bob{};
  ASSERT_EQ(store::ReadCardId(open, bob), store::CardResult::kSuccess);
  EXPECT_TRUE(std::equal(bob.begin(), bob.end(), value.begin()));
  // The identity fills the first 8 bytes and the file name the rest. Every byte of the rest must
  // have changed from 0xAB to 0, so writing just a terminator would not pass.
  EXPECT_TRUE(std::all_of(value.begin() + 8, value.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace tv::dialogs
