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
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;
using Names = std::vector<std::string>;

// The save chooser: a typed name, then Enter to the buttons and on "Continue".
std::string saveAs(const std::string& name) { return "type " + name + "\nkey Enter\n"; }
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
  tv::store::closeUnchecked(h);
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

// The top and bottom rows of the double-lined box on a screen dump, or -1.
std::pair<int, int> boxRows(const std::string& screen) {
  int top = -1, bottom = -1, row = 0;
  for (size_t at = 0; at < screen.size(); ++row) {
    size_t end = screen.find('\n', at);
    if (end == std::string::npos) end = screen.size();
    const std::string line = screen.substr(at, end - at);
    if (top < 0 && (contains(line, "\u2554") || contains(line, "\u250c"))) top = row;
    if (contains(line, "\u255a") || contains(line, "\u2514")) bottom = row;
    at = end + 1;
  }
  return {top, bottom};
}

// On a tall screen the boxes keep their height and stand around the row that
// their middle logical row maps to (on 43 rows logical row 12 is row 21).
TEST_F(CardfileCommandsEndToEnd, BoxesKeepTheirHeightOnATallScreen) {
  make("PEOPLE.TYF", {"Ann", "Bob"});
  make("NOTES.TYF", {"Old"});
  fx::HeadlessOptions tall;
  tall.rows = 43;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string script;
    int top, bottom;
  } cases[] = {
      {"open failure", {inRun("MISSING.TYF")}, std::string(kContinue) + "screen box.txt\n", 16, 26},
      {"Show Info", {inRun("PEOPLE.TYF")}, std::string(kContinue) + kShowInfo + "screen box.txt\n", 14, 32},
      {"Duplicate Card",
       {inRun("PEOPLE.TYF")},
       std::string(kContinue) + kNewCardfile + saveAs("NOTES") + kYes + "screen box.txt\n",
       15,
       28},
  };
  for (const Case& c : cases) {
    auto r = EndToEndTest::run(c.args, c.script, tall);
    const std::string box = shot(r, "box.txt");
    EXPECT_EQ(boxRows(box), std::make_pair(c.top, c.bottom)) << c.what << "\n" << box;
  }
}

// A command-line cardfile that cannot be opened says so, whatever the
// reason: a name too long for the program is no exception.
TEST_F(CardfileCommandsEndToEnd, ACommandLineCardfileThatCannotBeOpenedShowsTheMessage) {
  const std::string tooLong = "/" + std::string(60, 'x') + "/" + std::string(28, 'y') + ".TYF";  // 94 characters
  ASSERT_EQ(tooLong.size(), 94u);
  for (const std::string& name : {inRun("MISSING.TYF"), tooLong}) {
    auto r = EndToEndTest::run({name}, std::string(kContinue) + "screen box.txt\nkey Enter\nscreen after.txt\n");
    const std::string box = shot(r, "box.txt");
    EXPECT_TRUE(contains(box, "could not be")) << name << "\n" << box;
    EXPECT_TRUE(contains(shot(r, "after.txt"), "CardFiles")) << name;
    // The title, and standard error, say why.
    const std::string why = name == tooLong ? "the name is too long" : "not found";
    EXPECT_TRUE(contains(r.stderrText, name + ": " + why)) << r.stderrText;
  }
}

// A cardfile that differs from the typed name only in the case of its
// extension is the same cardfile: the question comes, no second file.
TEST_F(CardfileCommandsEndToEnd, ANameTakenInAnotherCaseOfTheExtensionIsAskedAbout) {
  for (const char* typed : {"notes.tyf", "notes", "notes.TYF"}) {
    SCOPED_TRACE(typed);
    make("PEOPLE.TYF", {"Ann"});
    make("notes.tyf", {"Old"});
    auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + saveAs(typed) + kYes +
                                   "screen duplicate.txt\nkey Esc\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(contains(shot(r, "duplicate.txt"), "This File already exists!!")) << shot(r, "duplicate.txt");
    EXPECT_FALSE(fs::exists(inRun("notes.TYF")));
    EXPECT_EQ(fx::readCardNames(inRun("notes.tyf")), (Names{"Old"}));
  }
}

// A question given up on leaves the card under it as it was.
TEST_F(CardfileCommandsEndToEnd, AQuestionGivenUpOnPutsTheCardBack) {
  make("PEOPLE.TYF", {"Ann", "Bob"});
  make("NOTES.TYF", {"Old"});
  const std::pair<const char*, std::string> cases[] = {
      {"same card question", kNewCardfile + saveAs("FRESH") + "key Esc\n"},
      {"Duplicate Card", kNewCardfile + saveAs("NOTES") + kYes + "key Esc\n"},
  };
  for (const auto& [what, keys] : cases) {
    auto r = run("PEOPLE.TYF", std::string(kContinue) + "screen before.txt\n" + keys + "screen after.txt\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << what << r.stderrText;
    EXPECT_TRUE(contains(shot(r, "before.txt"), "Ann")) << what;
    EXPECT_EQ(shot(r, "after.txt"), shot(r, "before.txt")) << what;
  }
}

TEST_F(CardfileCommandsEndToEnd, NewCardfileWithTheSameCardMakesAnEmptyTyfAndOpensIt) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + saveAs("NOTES.DAT") + "screen question.txt\n" +
                                 kYes + "screen opened.txt\n" + kShowInfo);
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

// Names outside ASCII: the chooser and Show CardFile Info show them in the
// screen's characters, and a typed one names the file in UTF-8 as every
// other program spells it.
TEST_F(CardfileCommandsEndToEnd, NamesOutsideAsciiAreShownAndTypedAsTheFileSystemSpellsThem) {
  make("PEOPLE.TYF", {"Ann"});
  make(
      "\xC3\x9C"
      "ber.TYF",
      {"Zoe"});
  fs::create_directories(dir / "run" / "Caf\xC3\xA9");
  auto r = run("PEOPLE.TYF", std::string(kContinue) + fx::menuPick(ShellCommand::RetrieveCardfile) +
                                 "screen chooser.txt\nkey Esc\n" + kNewCardfile + saveAs("Cr\xC3\xA8me") + kYes +
                                 kShowInfo + "screen info.txt\n");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string chooser = shot(r, "chooser.txt");
  EXPECT_TRUE(contains(chooser, "Caf\xC3\xA9")) << chooser;
  EXPECT_TRUE(contains(chooser,
                       "\xC3\x9C"
                       "ber.TYF"))
      << chooser;
  EXPECT_TRUE(fs::exists(inRun("Cr\xC3\xA8me.TYF")));
  EXPECT_TRUE(contains(shot(r, "info.txt"), "Cr\xC3\xA8me.TYF")) << shot(r, "info.txt");
}

TEST_F(CardfileCommandsEndToEnd, ContinueWithAnEmptyNameSoundsTwoTonesAndStays) {
  make("PEOPLE.TYF", {"Ann"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + "key Enter\n");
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

// Replacing the open cardfile with a new one is refused, and said to be so.
TEST_F(CardfileCommandsEndToEnd, NewCardfileOverTheOpenOneIsRefusedAsTheOpenCardfile) {
  make("PEOPLE.TYF", {"Ann", "Bob"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCardfile + saveAs("PEOPLE") + kYes + kReplace + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(r.stderrText, inRun("PEOPLE.TYF") + ": not made: it is the open cardfile")) << r.stderrText;
  EXPECT_FALSE(contains(r.stderrText, "disk is full")) << r.stderrText;
  EXPECT_EQ(factsOf(inRun("PEOPLE.TYF")).value_or(Facts{}).cards, 2u);
}

// The protection dialog shows typed passwords as stars and takes a new
// Master password only when it is typed the same twice.
TEST_F(CardfileCommandsEndToEnd, ProtectionShowsStarsAndAsksForANewMasterPasswordTwice) {
  const std::string protect = std::string(kContinue) + fx::menuPick(ShellCommand::CardfileProtection) +
                              "key Down\nkey Enter\nkey Tab\ntype Zed9\nscreen typed.txt\n" +
                              "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nscreen again.txt\n";
  struct Case {
    const char* second;
    bool protectedAfter;
  } cases[] = {{"Zed9", true}, {"Zed8", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    make("PEOPLE.TYF", {"Ann"});
    auto r = run("PEOPLE.TYF", protect + "type " + c.second + "\nkey Enter\n" +
                                   (c.protectedAfter ? "" : "key Enter\nkey Esc\n") + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string typed = shot(r, "typed.txt");
    EXPECT_TRUE(contains(typed, "****")) << typed;
    EXPECT_FALSE(contains(typed, "Zed9")) << typed;
    EXPECT_TRUE(contains(shot(r, "again.txt"), "Password again")) << shot(r, "again.txt");
    tv::platform::Arena arena(size_t(4) << 20);
    tv::store::CardfileHandle h;
    // Without a password check an open of a protected cardfile fails.
    const bool opened = tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, inRun("PEOPLE.TYF"), arena,
                                                tv::platform::kNoRef) == tv::store::OpenResult::kSuccess;
    EXPECT_EQ(!opened, c.protectedAfter);
    if (opened) tv::store::closeUnchecked(h);
    fs::remove(inRun("PEOPLE.TYF"));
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
    ASSERT_EQ(tv::store::CloseCardfile(h), tv::store::CloseResult::kSuccess);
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
