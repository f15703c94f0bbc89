// The cardfile commands end to end: the real program, run headless on
// fixture cardfiles, checked on the screen and on the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "platform/arena.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using tv::data::ShellCommand;
using fx::contains;
using fx::kContinue;
using Names = std::vector<std::string>;

// The save chooser: a typed name, then Enter to the buttons and on "Continue".
std::string saveAs(const std::string& name) { return "type " + name + "\nkey Enter\nkey Enter\n"; }
// "No Yes Cancel" opens on "No"; "Duplicate Card" on "Rename the CardFile".
constexpr char kYes[] = "key Right\nkey Enter\n";
constexpr char kReplace[] = "key Right\nkey Enter\n";

// The numbers of a cardfile's header, read through the store.
struct Facts {
  uint32_t cards = 0, unused = 0, pictures = 0;
  std::string cardName;
};
std::optional<Facts> factsOf(const std::string& path) {
  tv::platform::Arena arena(size_t(4) << 20);
  tv::store::CardfileHandle h;
  if (tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, path, arena, tv::platform::kNoRef) !=
      tv::store::OpenResult::kSuccess)
    return std::nullopt;
  Facts f{h.cardCount(), h.header().unusedBytes(), h.pictureCount(),
          std::string(tv::cards::cardInArena(arena, h.cardInUse).name())};
  tv::store::CloseCardfile(h);
  return f;
}

class CardfileCommandsEndToEnd : public fx::EndToEndTest {
 protected:
  // Made when the test runs: the shell's menu tables are not ready while
  // this file's globals are initialised.
  const std::string kNewCardfile = fx::menuPick(ShellCommand::NewCardfile),
                    kCompact = fx::menuPick(ShellCommand::CompactCardfile),
                    kShowInfo = fx::menuPick(ShellCommand::ShowCardfileInfo);
  const std::string kLeave = fx::leaveScript();

  void make(const std::string& name, const Names& cards, const std::string& cardName = "Fixture Card") {
    fx::FixtureDesignOptions o;
    o.cardName = cardName;
    ASSERT_EQ(fx::makeCardfile(inRun(name), fx::fixtureDesign(o), cards).size(), cards.size());
  }

  fx::HeadlessRun run(const std::string& cardfile, const std::string& script) const {
    return EndToEndTest::run({inRun(cardfile)}, script);
  }
};

TEST_F(CardfileCommandsEndToEnd, NewCardfileWithTheSameCardMakesAnEmptyTyfAndOpensIt) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + saveAs("NOTES.DAT") +
                                 "screen question.txt\n" + kYes + "screen opened.txt\n" + kShowInfo);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "question.txt"), "using the same card as your current"));
  EXPECT_FALSE(fs::exists(inRun("NOTES.DAT")));
  const std::optional<Facts> made = factsOf(inRun("NOTES.TYF"));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->cards, 0u);
  EXPECT_EQ(made->cardName, "Fixture Card");
  EXPECT_TRUE(contains(shot(r, "opened.txt"), "There are no cards in this CardFile."));
  // The new cardfile is the open one.
  EXPECT_TRUE(contains(r.screenText, "NOTES.TYF")) << r.screenText;
  EXPECT_EQ(fx::readCardNames(inRun("PEOPLE.TYF")), (Names{"Ann", "Bob", "Cy"}));
}

TEST_F(CardfileCommandsEndToEnd, ContinueWithAnEmptyNameSoundsTwoTonesAndStays) {
  make("PEOPLE.TYF", {"Ann"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + "key Enter\nkey Enter\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_EQ(r.tones, (std::vector<fx::ToneHeard>{{330, 100}, {220, 100}}));
  EXPECT_FALSE(contains(r.screenText, "using the same card as your current"));
}

TEST_F(CardfileCommandsEndToEnd, NewCardfileOntoATakenNameAsksBeforeReplacingIt) {
  struct Case {
    const char* what;
    std::string answer;
    uint32_t cardsLeft;
    std::string cardName;
  } cases[] = {
      {"Replace the CardFile", kReplace, 0, "Fixture Card"},
      {"Cancel", "key Esc\n", 2, "Old Card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
    make("NOTES.TYF", {"Old 1", "Old 2"}, "Old Card");
    auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + saveAs("NOTES") + kYes +
                                   "screen duplicate.txt\n" + c.answer + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string asked = shot(r, "duplicate.txt");
    EXPECT_TRUE(contains(asked, "This File already exists!!")) << asked;
    EXPECT_TRUE(contains(asked, "Replace the CardFile")) << asked;
    const std::optional<Facts> after = factsOf(inRun("NOTES.TYF"));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->cards, c.cardsLeft);
    EXPECT_EQ(after->cardName, c.cardName);
  }
}

TEST_F(CardfileCommandsEndToEnd, ShowInfoGivesTheCountsOfTheOpenCardfile) {
  make("TEN.TYF", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  auto r = run("TEN.TYF", std::string(kContinue) + kShowInfo);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  const int total = r.rowContaining("Total Cards:");
  ASSERT_GE(total, 0) << r.screenText;
  EXPECT_TRUE(contains(r.rows[size_t(total)], " 10")) << r.rows[size_t(total)];
  const int images = r.rowContaining("Total Number of Images:");
  ASSERT_GE(images, 0) << r.screenText;
  EXPECT_TRUE(contains(r.rows[size_t(images)], " 0")) << r.rows[size_t(images)];
  EXPECT_TRUE(contains(r.screenText, "The Cardfile is Unprotected")) << r.screenText;
  const int current = r.rowContaining("Current Card:");
  ASSERT_GE(current, 0);
  EXPECT_TRUE(contains(r.rows[size_t(current)], " 1")) << r.rows[size_t(current)];
}

TEST_F(CardfileCommandsEndToEnd, CompactDropsTheUnusedBytesAndKeepsTheCards) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy", "Dee"});
  {
    // Deleting a card leaves its record behind as unused bytes.
    tv::platform::Arena arena(size_t(4) << 20);
    tv::store::CardfileHandle h;
    ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, inRun("PEOPLE.TYF"), arena,
                                      tv::platform::kNoRef),
              tv::store::OpenResult::kSuccess);
    tv::store::MoveToCard(h, tv::store::MoveMode::kNumber, 2);
    ASSERT_EQ(tv::store::DeleteCard(h), tv::store::CardResult::kSuccess);
    ASSERT_EQ(tv::store::CloseCardfile(h), 1);
  }
  ASSERT_GT(factsOf(inRun("PEOPLE.TYF"))->unused, 0u);
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kCompact + kShowInfo + "screen info.txt\nkey Enter\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string info = shot(r, "info.txt");
  const size_t unused = info.find("Unused:");
  ASSERT_NE(unused, std::string::npos) << info;
  const std::string row = info.substr(unused, info.find('\n', unused) - unused);
  EXPECT_TRUE(contains(row, " 0")) << row;
  EXPECT_EQ(factsOf(inRun("PEOPLE.TYF"))->unused, 0u);
  EXPECT_EQ(fx::readCardNames(inRun("PEOPLE.TYF")), (Names{"Ann", "Cy", "Dee"}));
}

}  // namespace
