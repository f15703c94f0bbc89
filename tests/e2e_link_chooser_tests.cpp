// Setting a link while filling in a card, end to end: the link target
// chooser on the open cardfile and on another one, the links followed
// afterwards, and the open cardfile left as it was by the browsing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/arena.h"
#include "platform/files.h"
#include "shell/menu_bar.h"
#include "store/cardfile.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using fx::readText;
using tv::data::ShellCommand;
using Names = std::vector<std::string>;

// In Edit this Card the focus starts on the Name field; Tab goes on to the
// Link Button, whose Enter opens the chooser.
constexpr char kToLink[] = "key Tab\nkey Enter\n";
// From the Link Button to the card's " Continue".
constexpr char kLinkToContinue[] = "key Tab\nkey Enter\n";
// In the browsing row the focus starts on "  Next"; Accept is two to the right.
constexpr char kNextCard[] = "key Enter\n";
constexpr char kAccept[] = "key Right\nkey Right\nkey Enter\n";

class LinkChooserEndToEnd : public fx::EndToEndTest {
 protected:
  std::vector<tv::store::CardId> make(const std::string& name, const Names& cards, bool sameFile = false) {
    fx::FixtureDesignOptions o;
    o.withLink = true;
    o.linkToSameFile = sameFile;
    auto ids = fx::makeCardfile(path(name), fx::fixtureDesign(o), cards);
    EXPECT_EQ(ids.size(), cards.size());
    return ids;
  }
  fx::HeadlessRun runOn(const std::string& cardfile, const std::string& script) const {
    fx::HeadlessOptions o;
    o.png = true;
    return run({path(cardfile)}, script, o);
  }
  const std::string kEdit = fx::menuPick(ShellCommand::EditCard);
  const std::string kLeave = fx::leaveScript();
};

TEST_F(LinkChooserEndToEnd, LinkToACardOfTheSameFileIsSetAndFollowedAndBack) {
  const auto ids = make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r =
      runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + "screen question.txt\npng question.png\n" +
                              "key Enter\nscreen browse.txt\npng browse.png\n" + kNextCard + "screen bob.txt\n" +
                              kAccept + kLinkToContinue + "screen edited.txt\n" + "key Enter\nscreen followed.txt\n" +
                              fx::menuPick(ShellCommand::PreviousLinkedCard) + "screen back.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string question = shot(r, "question.txt");
  EXPECT_TRUE(contains(question, "Would you like to link this card to")) << question;
  EXPECT_TRUE(contains(question, "another card in the same cardfile?"));
  EXPECT_TRUE(contains(shot(r, "browse.txt"), "Accept")) << shot(r, "browse.txt");
  EXPECT_TRUE(contains(shot(r, "bob.txt"), "Bob")) << shot(r, "bob.txt");
  EXPECT_TRUE(contains(shot(r, "followed.txt"), "Bob")) << shot(r, "followed.txt");
  EXPECT_TRUE(contains(shot(r, "back.txt"), "Ann")) << shot(r, "back.txt");
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, ids[1]);
  EXPECT_EQ(link->fileName, "");
}

TEST_F(LinkChooserEndToEnd, LinkToAnotherCardfileKeepsItsPathAndIsFollowedAndBack) {
  make("PEOPLE.TYF", {"Ann", "Bob"});
  fx::FixtureDesignOptions o;
  o.withLink = true;
  const auto other = fx::makeCardfile(inRun("OTHER.TYF"), fx::fixtureDesign(o), {"Zoe", "Yan"});
  ASSERT_EQ(other.size(), 2u);
  // "  No" to the question; in the file chooser the parent entry comes
  // first, then OTHER.TYF.
  const std::string chooseOther = "key Right\nkey Enter\nkey Down\nkey Enter\n";
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + chooseOther + "screen zoe.txt\n" + kAccept +
                                   kLinkToContinue + "key Enter\nscreen followed.txt\n" +
                                   fx::menuPick(ShellCommand::PreviousLinkedCard) + "screen back.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "zoe.txt"), "Zoe")) << shot(r, "zoe.txt");
  EXPECT_TRUE(contains(shot(r, "followed.txt"), "Zoe")) << shot(r, "followed.txt");
  EXPECT_TRUE(contains(shot(r, "back.txt"), "Ann")) << shot(r, "back.txt");
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, other[0]);
  EXPECT_EQ(fs::path(link->fileName), fs::absolute(inRun("OTHER.TYF")));

  // Moved beside the cardfile that links to it, it is found there.
  fs::rename(inRun("OTHER.TYF"), path("OTHER.TYF"));
  auto moved = runOn("PEOPLE.TYF", std::string(kContinue) + "key Enter\n");
  EXPECT_TRUE(contains(moved.screenText, "Zoe")) << moved.screenText;
}

// The open cardfile chosen under another name (here a link to it beside
// the program's folder) is the same cardfile: browsed as such, not opened a
// second time, and the link keeps no file name.
TEST_F(LinkChooserEndToEnd, TheOpenCardfileUnderAnotherNameIsTheSameCardfile) {
  const auto ids = make("PEOPLE.TYF", {"Ann", "Bob"});
  fs::create_symlink(path("PEOPLE.TYF"), inRun("ALIAS.TYF"));
  // "  No" to the question; in the file chooser the parent entry comes
  // first, then ALIAS.TYF.
  const std::string chooseAlias = "key Right\nkey Enter\nkey Down\nkey Enter\n";
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + chooseAlias + "screen browse.txt\n" +
                                   kNextCard + kAccept + kLinkToContinue + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "browse.txt"), "Ann")) << shot(r, "browse.txt");
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, ids[1]);
  EXPECT_EQ(link->fileName, "");
}

TEST_F(LinkChooserEndToEnd, BrowsingAnotherCardfileOnlyReadsIt) {
  make("PEOPLE.TYF", {"Ann"});
  fx::FixtureDesignOptions o;
  o.withLink = true;
  ASSERT_EQ(fx::makeCardfile(inRun("OTHER.TYF"), fx::fixtureDesign(o), {"Zoe"}).size(), 1u);
  // OTHER.TYF left changed and not closed, as by a program that stopped: a
  // read-write open would repair it, and close it rewritten.
  {
    tv::platform::Arena arena(size_t(1) << 20);
    tv::store::CardfileHandle h;
    ASSERT_EQ(tv::store::OpenCardfile(tv::store::OpenMode::kOpenWithDesign, h, inRun("OTHER.TYF"), arena,
                                      tv::platform::kNoRef),
              tv::store::OpenResult::kSuccess);
    tv::store::MoveToCard(h, tv::store::MoveMode::kEnd);
    ASSERT_EQ(tv::store::InsertCard(h), tv::store::CardResult::kSuccess);
    tv::platform::closeFile(h.tableFile);
    tv::platform::closeFile(h.cardfile);
    h = tv::store::CardfileHandle();
  }
  const std::string before = fx::readText(inRun("OTHER.TYF"));
  const std::string chooseOther = "key Right\nkey Enter\nkey Down\nkey Enter\n";
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + chooseOther + "screen zoe.txt\nkey Esc\n" +
                                   "key Esc\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "zoe.txt"), "Zoe")) << shot(r, "zoe.txt");
  EXPECT_EQ(fx::readText(inRun("OTHER.TYF")), before);
}

// A target whose full path does not fit the link value is kept by its path
// from the linking cardfile's folder, and followed from there; one too far
// away to name either way is refused, the value left as it was.
TEST_F(LinkChooserEndToEnd, ATargetWithALongPathIsKeptRelativeOrRefused) {
  make("PEOPLE.TYF", {"Ann"});
  // Folders of ten letters, one in another, below the run folder; the keys
  // that answer "  No" and walk the file chooser down to OTHER.TYF.
  auto deepTarget = [&](int levels, char firstLetter, std::string& relative, std::string& walk) {
    fs::path deep = dir / "run";
    relative = "run";
    walk = "key Right\nkey Enter\n";
    for (int i = 0; i < levels; ++i) {
      const std::string folder(10, char(firstLetter + i));
      deep /= folder;
      relative += "/" + folder;
      // Past the parent entry (and, at the top, the folders of the trees made before).
      walk += i == 0 && firstLetter != 'a' ? "key Down\nkey Down\nkey Enter\n" : "key Down\nkey Enter\n";
    }
    fs::create_directories(deep);
    fx::FixtureDesignOptions o;
    o.withLink = true;
    relative += "/OTHER.TYF";
    walk += "key Down\nkey Enter\n";
    return fx::makeCardfile((deep / "OTHER.TYF").string(), fx::fixtureDesign(o), {"Zoe"});
  };
  std::string relative, walk;
  const auto other = deepTarget(6, 'a', relative, walk);
  ASSERT_EQ(other.size(), 1u);
  ASSERT_GT(fs::absolute(dir / relative).string().size(), 79u);
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + walk + "screen zoe.txt\n" + kAccept +
                                   kLinkToContinue + "key Enter\nscreen followed.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "zoe.txt"), "Zoe")) << shot(r, "zoe.txt");
  EXPECT_TRUE(contains(shot(r, "followed.txt"), "Zoe")) << shot(r, "followed.txt");
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, other[0]);
  EXPECT_EQ(link->fileName, relative);

  // Eight levels down even the relative path is longer than 79 characters.
  std::string tooFar, tooFarWalk;
  ASSERT_EQ(deepTarget(8, 'p', tooFar, tooFarWalk).size(), 1u);  // a tree of its own beside the first
  ASSERT_GT(tooFar.size(), 79u);
  auto refused = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + tooFarWalk + "screen message.txt\n" +
                                         "key Right\nkey Enter\n" + kLinkToContinue + kLeave);
  EXPECT_EQ(refused.exitCode, 0) << refused.stderrText;
  const std::string message = shot(refused, "message.txt");
  EXPECT_TRUE(contains(message, "too long")) << message;
  EXPECT_TRUE(contains(message, "Try Again"));
  link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, other[0]);  // the link set before, unchanged
  EXPECT_EQ(link->fileName, relative);
}

TEST_F(LinkChooserEndToEnd, ALinkMarkedForTheSameFileNeverAsks) {
  make("PEOPLE.TYF", {"Ann", "Bob"}, true);
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + "screen browse.txt\n");
  const std::string browse = shot(r, "browse.txt");
  EXPECT_FALSE(contains(browse, "Would you like to link")) << browse;
  EXPECT_TRUE(contains(browse, "Accept")) << browse;
  EXPECT_TRUE(contains(browse, "Ann"));
}

TEST_F(LinkChooserEndToEnd, NextOnTheLastAndPreviousOnTheFirstSoundTheToneAndStay) {
  make("PEOPLE.TYF", {"Ann", "Bob"}, true);
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + "key Enter\nscreen last.txt\n" +
                                   "key Enter\nscreen stays.txt\n" + "key Right\nkey Enter\nkey Enter\n" +
                                   "screen first.txt\n");
  EXPECT_TRUE(contains(shot(r, "last.txt"), "Bob"));
  EXPECT_TRUE(contains(shot(r, "stays.txt"), "Bob")) << shot(r, "stays.txt");
  EXPECT_TRUE(contains(shot(r, "first.txt"), "Ann")) << shot(r, "first.txt");
  size_t tones = 0;
  for (size_t at = r.stderrText.find("tone"); at != std::string::npos; at = r.stderrText.find("tone", at + 1)) ++tones;
  EXPECT_EQ(tones, 2u) << r.stderrText;  // Next on Bob, Previous on Ann: the two moves that went nowhere
}

TEST_F(LinkChooserEndToEnd, AFileThatIsNotACardfileShowsMessage13AndOffersToChooseAgain) {
  make("PEOPLE.TYF", {"Ann"});
  { std::ofstream(inRun("JUNK.TYF")) << "not a cardfile at all"; }
  const std::string chooseJunk = "key Right\nkey Enter\nkey Down\nkey Enter\n";
  auto r = runOn("PEOPLE.TYF", std::string(kContinue) + kEdit + kToLink + chooseJunk + "screen message.txt\n" +
                                   "key Enter\nscreen again.txt\nkey Esc\nscreen after.txt\n");
  const std::string message = shot(r, "message.txt");
  EXPECT_TRUE(contains(message, "This File cannot be loaded.")) << message;
  EXPECT_TRUE(contains(message, "Try Again"));
  EXPECT_TRUE(contains(shot(r, "again.txt"), "JUNK.TYF")) << shot(r, "again.txt");  // the file chooser again
  EXPECT_TRUE(contains(shot(r, "after.txt"), "Ann"));  // back in the card, the link unchanged
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->fileName, "");
  EXPECT_EQ(link->target, tv::store::CardId{});
}

// The open cardfile's table file holds the same bytes whether or not the
// chooser browsed it, and its current card stays the one shown.
TEST_F(LinkChooserEndToEnd, BrowsingLeavesTheOpenCardfilesPositionAndTableAlone) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"}, true);
  const std::string toBob = std::string(kContinue) + fx::menuPick(ShellCommand::NextCard);
  auto tableAfter = [&](const std::string& script) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("~LW~", 0) == 0) fs::remove(e.path());
    auto r = runOn("PEOPLE.TYF", script);  // stopped with the script: the table file stays
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    return std::make_pair(fx::readText(dir / "~LW~1"), r.screenText);
  };
  const auto [plain, plainScreen] = tableAfter(toBob);
  // Browse to Cy and back to Ann, cancel the chooser, cancel the edit.
  const auto [browsed, browsedScreen] =
      tableAfter(toBob + kEdit + kToLink + "key Enter\nkey Enter\nscreen cy.txt\nkey Right\nkey Enter\nkey Enter\n" +
                 "key Right\nkey Right\nkey Enter\nkey Esc\n");
  EXPECT_TRUE(contains(readText(dir / "run" / "cy.txt"), "Cy"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(browsed, plain);
  EXPECT_TRUE(contains(browsedScreen, "Bob")) << browsedScreen;
  auto link = fx::readLink(path("PEOPLE.TYF"), 1);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, tv::store::CardId{});
}

}  // namespace

namespace {

// Every button of the chooser is chosen by one click, as in every dialog:
// the question's " Yes" and "  No", then "  Next", "Previous", " Accept"
// and " Cancel" under the card. Where each stands is read off the screens.
TEST_F(LinkChooserEndToEnd, EachButtonActsAtTheFirstClick) {
  const auto ids = make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  const std::string toQuestion = std::string(kContinue) + kEdit + kToLink;
  auto look = runOn("PEOPLE.TYF", toQuestion + "screen question.txt\nkey Enter\nscreen browse.txt\n");
  const std::string question = shot(look, "question.txt"), browse = shot(look, "browse.txt");
  auto at = [](const std::string& screen, const std::string& label) {
    const fx::CellAt c = fx::findOnScreen(screen, label);
    EXPECT_GE(c.row, 0) << label << "\n" << screen;
    return fx::clickCell({c.row, c.column + 1});
  };
  const std::string yes = at(question, " Yes"), no = at(question, "  No");
  const std::string next = at(browse, "  Next"), previous = at(browse, "Previous");
  const std::string accept = at(browse, " Accept"), cancel = at(browse, " Cancel");

  // Yes, Next twice (Cy), Previous (Bob), Accept: the link goes to Bob.
  auto r = runOn("PEOPLE.TYF", toQuestion + yes + "screen browse.txt\n" + next + next + "screen cy.txt\n" + previous +
                                   "screen bob.txt\n" + accept + kLinkToContinue + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "browse.txt"), "Ann")) << shot(r, "browse.txt");
  EXPECT_TRUE(contains(shot(r, "cy.txt"), "Cy")) << shot(r, "cy.txt");
  EXPECT_TRUE(contains(shot(r, "bob.txt"), "Bob")) << shot(r, "bob.txt");
  auto link = fx::readLink(path("PEOPLE.TYF"), 0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, ids[1]);

  // No asks for another cardfile; Cancel under the card leaves no link.
  auto other = runOn("PEOPLE.TYF", toQuestion + no + "screen chooser.txt\n");
  EXPECT_FALSE(contains(shot(other, "chooser.txt"), "Would you like to link")) << shot(other, "chooser.txt");
  EXPECT_TRUE(contains(shot(other, "chooser.txt"), "Change Drive")) << shot(other, "chooser.txt");
  make("PLAIN.TYF", {"Ann", "Bob"});
  auto cancelled =
      runOn("PLAIN.TYF", toQuestion + yes + next + cancel + "screen after.txt\n" + kLinkToContinue + kLeave);
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.stderrText;
  EXPECT_FALSE(contains(shot(cancelled, "after.txt"), "Previous")) << shot(cancelled, "after.txt");
  auto none = fx::readLink(path("PLAIN.TYF"), 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->target, tv::store::CardId{});
}

}  // namespace
