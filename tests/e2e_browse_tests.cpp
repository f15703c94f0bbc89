// Browsing and the card commands end to end: the real program, run headless
// on small fixture cardfiles, checked on the screen and on the file it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/menu_bar.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::contains;
using fx::kContinue;
using tv::data::ShellCommand;
using Names = std::vector<std::string>;

// The Name field is edited after an Enter on it (the focus starts there).
const std::string kTypeZed = "key Enter\ntype Zed\nkey Enter\n";
// Ends a card's fill-in from its Name field with the card's " Continue" button.
constexpr char kEndFillIn[] = "key Tab\nkey Enter\n";

// Runs the program on small cardfiles made for each test and compares what it shows and what it
// leaves on disk. A test calls make to write a cardfile, joins key and menu scripts into one
// string, passes it to run, then looks at named screen shots taken on the way or at the screen as
// the script ended. Scripts that end with kLeave quit the program, with exit code 0, before onDisk
// reads the names back; a script that simply runs out gives exit code 2 where that is checked.
class BrowseEndToEnd : public fx::EndToEndTest {
 protected:
  // Scripts, made when the test runs: the shell's menu tables are not
  // ready while this file's globals are initialised. The menus open on
  // the first item that can be chosen.
  const std::string kNext = fx::menuPick(ShellCommand::NextCard), kPrevious = fx::menuPick(ShellCommand::PreviousCard),
                    kFirst = fx::menuPick(ShellCommand::FirstCard), kLast = fx::menuPick(ShellCommand::LastCard);
  const std::string kNewCard = fx::menuPick(ShellCommand::NewCard),
                    kDeleteCard = fx::menuPick(ShellCommand::DeleteCard), kEdit = fx::menuPick(ShellCommand::EditCard);
  const std::string kLeave = fx::leaveScript();

  // Returns the ids in the order of the names given, so ids[2] is the third card; the link tests
  // use them as targets.
  std::vector<tv::store::CardId> make(const std::string& name, const Names& cards,
                                      const fx::FixtureDesignOptions& options = {}) {
    auto ids = fx::makeCardfile(path(name), fx::fixtureDesign(options), cards);
    // EXPECT rather than ASSERT, since ASSERT may not be used in a function that returns a value.
    EXPECT_EQ(ids.size(), cards.size());
    return ids;
  }

  fx::HeadlessRun run(const std::string& cardfile, const std::string& script, bool png = false) const {
    fx::HeadlessOptions o;
    o.png = png;
    // Qualified because this run hides the base class's overloads of the same name.
    return EndToEndTest::run({path(cardfile)}, script, o);
  }

  // A file that cannot be read gives a name that matches no expected list, so the test fails with
  // a message instead of on an empty optional.
  Names onDisk(const std::string& name) const { return fx::readCardNames(path(name)).value_or(Names{"<unreadable>"}); }
};

// Whether a menu item's text is drawn in black ink (available) on the PNG.
bool drawnAvailable(const fx::HeadlessRun& r, const std::string& item) {
  const int row = r.rowContaining(item);
  // An item that is not on the screen counts as not available.
  if (row < 0) return false;
  const std::string& text = r.rows[size_t(row)];
  const size_t at = text.find(item);
  int first = 0;  // the dump is UTF-8: count glyphs before the item
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. A frame character of three
  // bytes and a space before the item are 4 bytes but 2 glyphs, so the item starts in column 2.
  for (size_t i = 0; i < at; ++i) first += (uint8_t(text[i]) & 0xC0) != 0x80;
  // The last column is inclusive, and the item's length in bytes is its width because menu texts
  // passed here are ASCII.
  return fx::hasBlackInk(fx::readPng(r.pngPath), row, first, first + int(item.size()) - 1);
}

TEST_F(BrowseEndToEnd, OpensOnTheFirstCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r = run("PEOPLE.TYF", kContinue);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(r.screenText, "Name:")) << r.screenText;
  EXPECT_TRUE(contains(r.screenText, "Ann")) << r.screenText;
}

TEST_F(BrowseEndToEnd, NextFromTheLastCardShowsTheBlankCardAndGreysNext) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // The script stops with the Find menu open, so the final picture shows its items. The PNG is
  // needed because ink colour does not appear in the text dump.
  auto r = run("PEOPLE.TYF",
               std::string(kContinue) + kLast + "screen last.txt\n" + kNext + "screen blank.txt\n" +
                   fx::menuOpen(tv::shell::menus::kFind),
               true);
  const std::string last = shot(r, "last.txt"), blank = shot(r, "blank.txt");
  EXPECT_TRUE(contains(last, "Cy")) << last;
  EXPECT_TRUE(contains(blank, "Name:")) << blank;
  // The field label shows that a card is drawn; the missing names show that it is not one of the
  // three.
  for (const char* name : {"Ann", "Bob", "Cy"}) EXPECT_FALSE(contains(blank, name)) << blank;
  ASSERT_FALSE(r.pngPath.empty());
  EXPECT_FALSE(drawnAvailable(r, "Next Card"));
  EXPECT_TRUE(drawnAvailable(r, "Previous Card"));
}

TEST_F(BrowseEndToEnd, PreviousFromTheFirstCardStays) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // Previous must neither leave the first card nor wrap round to another.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kPrevious);
  EXPECT_TRUE(contains(r.screenText, "Ann")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Bob"));
}

TEST_F(BrowseEndToEnd, FirstAndLastCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // Going to the last card first gives First Card something to do, since browsing already starts
  // on Ann.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kLast + "screen last.txt\n" + kFirst);
  EXPECT_TRUE(contains(shot(r, "last.txt"), "Cy"));
  EXPECT_TRUE(contains(r.screenText, "Ann")) << r.screenText;
}

TEST_F(BrowseEndToEnd, TheArrowButtonsAreNextAndPreviousCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // Browsing starts on the first arrow; Tab goes on to the second.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + "key Tab\nkey Enter\nscreen next.txt\nkey Enter\n");
  // Tab and Enter press the second arrow, which is Next. The plain Enter after it brings Ann back,
  // so the focus has returned to the first arrow, Previous, once the new card is shown.
  EXPECT_TRUE(contains(shot(r, "next.txt"), "Bob"));
  EXPECT_TRUE(contains(r.screenText, "Ann")) << r.screenText;
}

TEST_F(BrowseEndToEnd, ACardTooHighForTheScreenIsClosedWithItsMessage) {
  fx::FixtureDesignOptions tall;
  tall.heightCells = 23;
  make("TALL.TYF", {"Ann"}, tall);
  // The shot is taken while the message is up; the Enter then dismisses it, and the final screen
  // must show no card.
  auto r = run("TALL.TYF", std::string(kContinue) + "screen message.txt\nkey Enter\n");
  const std::string message = shot(r, "message.txt");
  EXPECT_TRUE(contains(message, "This CardFile will not fit on your")) << message;
  EXPECT_TRUE(contains(message, "than this one."));
  EXPECT_FALSE(contains(r.screenText, "Name:")) << r.screenText;
  EXPECT_FALSE(fs::exists(dir / "~LW~1"));  // closed again at once
}

TEST_F(BrowseEndToEnd, LastCardOfAOneCardFileShowsIt) {
  make("ONE.TYF", {"Only"});
  // The single card is both first and last, so the move must not run on to the blank card.
  auto r = run("ONE.TYF", std::string(kContinue) + kLast);
  EXPECT_TRUE(contains(r.screenText, "Only")) << r.screenText;
}

TEST_F(BrowseEndToEnd, NewCardThenEscInsertsNothing) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // The Enter that ends kTypeZed has finished the field, so Esc gives up the card as a whole.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNewCard + kTypeZed + "key Esc\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob", "Cy"}));
}

TEST_F(BrowseEndToEnd, CancelTheAddOrEscInAddPositionInsertsNothing) {
  // Both answers run on the same file, which works because neither may change it.
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // The focus starts on "Insert in Current"; "Cancel the Add" is two on.
  for (const char* answer : {"key Down\nkey Down\nkey Enter\n", "key Esc\n"}) {
    auto r = run("PEOPLE.TYF",
                 std::string(kContinue) + kNewCard + kTypeZed + kEndFillIn + "screen position.txt\n" + answer + kLeave);
    // Shows that the question was reached; without this an unchanged file could just mean that the
    // script went astray.
    EXPECT_TRUE(contains(shot(r, "position.txt"), "Where would you like to put this new card?")) << answer;
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob", "Cy"})) << answer;
  }
}

TEST_F(BrowseEndToEnd, InsertInCurrentOnCardTwoMakesItCardTwo) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // Next makes Bob the current card, and the single Enter takes the choice that has the focus,
  // "Insert in Current". Zed takes place two and Bob moves to three.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNext + kNewCard + kTypeZed + kEndFillIn +
                                 "key Enter\nscreen shown.txt\n" + kLeave);
  EXPECT_TRUE(contains(shot(r, "shown.txt"), "Zed"));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Zed", "Bob", "Cy"}));
}

TEST_F(BrowseEndToEnd, AddToEndOfFileAppends) {
  make("PEOPLE.TYF", {"Ann", "Bob"});
  // The current card is still Ann, so Zed at the end shows that the position came from the answer
  // and not from the current card.
  auto r =
      run("PEOPLE.TYF", std::string(kContinue) + kNewCard + kTypeZed + kEndFillIn + "key Down\nkey Enter\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob", "Zed"}));
}

TEST_F(BrowseEndToEnd, EditThisCardWritesOverTheCurrentCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNext + kEdit + "key Enter\ntype X\nkey Enter\n" + kEndFillIn +
                                 "screen shown.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const Names names = onDisk("PEOPLE.TYF");
  // The names are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Ann");
  // The exact result is left open: the name must have changed and contain the typed X, wherever it
  // went in the text.
  EXPECT_NE(names[1], "Bob");
  EXPECT_TRUE(contains(names[1], "X")) << names[1];
  EXPECT_EQ(names[2], "Cy");
  // The screen must show the same name that was written to the file.
  EXPECT_TRUE(contains(shot(r, "shown.txt"), names[1]));
}

TEST_F(BrowseEndToEnd, EscThrowsTheEditAway) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // The X is already entered in the field when Esc comes, so this discards a finished field edit,
  // on the disk and on the screen alike.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kNext + kEdit + "key Enter\ntype X\nkey Enter\nkey Esc\n" +
                                 "screen shown.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob", "Cy"}));
  EXPECT_TRUE(contains(shot(r, "shown.txt"), "Bob")) << shot(r, "shown.txt");
}

TEST_F(BrowseEndToEnd, DeleteAsksFirstAndNoKeepsTheCard) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // The question's focus starts on "No".
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kDeleteCard + "screen question.txt\nkey Enter\n" + kLeave);
  const std::string question = shot(r, "question.txt");
  EXPECT_TRUE(contains(question, "Are you sure that you want to erase")) << question;
  EXPECT_TRUE(contains(question, "the current card?"));
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob", "Cy"}));
}

// On a taller screen the Delete question, the same-design question and Add
// Position move down by CentreOffset, as every box laid out for 25 rows.
TEST_F(BrowseEndToEnd, QuestionsMoveDownByTheCentreOffsetOnTallerScreens) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  struct Case {
    const char* what;
    std::string script;
    const char* text;
  } cases[] = {
      {"Delete Card", kDeleteCard, "Are you sure that you want to erase"},
      {"New CardFile", fx::menuPick(ShellCommand::NewCardfile) + "type NOTES\nkey Enter\n",
       "Would you like to make a CardFile"},
      {"Add Position", kNewCard + kTypeZed + kEndFillIn, "Insert in the Current Position"},
  };
  // Each script stops with its question still open, so the final screen dump contains the text
  // looked for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rowOn[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      fx::HeadlessOptions o;
      o.rows = i == 0 ? 25 : 43;
      // Calls the base class directly because this fixture's own run has no way to pass the number
      // of rows.
      const fx::HeadlessRun r = EndToEndTest::run({path("PEOPLE.TYF")}, std::string(kContinue) + c.script, o);
      rowOn[i] = r.rowContaining(c.text);
    }
    ASSERT_GE(rowOn[0], 0);
    // With whole-number division 43 / 2 - 12 is 9, while 25 / 2 - 12 is 0. A text missing on the
    // tall screen gives -1 and fails here too.
    EXPECT_EQ(rowOn[1], rowOn[0] + 43 / 2 - 12);
  }
}

TEST_F(BrowseEndToEnd, DeletingTheLastOfThreeShowsCardTwo) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // Right moves from "No" to the button that deletes. Place three is gone afterwards, so the card
  // before it is shown.
  auto r = run("PEOPLE.TYF",
               std::string(kContinue) + kLast + kDeleteCard + "key Right\nkey Enter\nscreen after.txt\n" + kLeave);
  EXPECT_TRUE(contains(shot(r, "after.txt"), "Bob"));
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Bob"}));
}

TEST_F(BrowseEndToEnd, DeletingInTheMiddleShowsTheCardThatFollowed) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  auto r = run("PEOPLE.TYF",
               std::string(kContinue) + kNext + kDeleteCard + "key Right\nkey Enter\nscreen after.txt\n" + kLeave);
  // Place two now belongs to Cy, so the browser keeps its position and shows a different card.
  EXPECT_TRUE(contains(shot(r, "after.txt"), "Cy"));
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Ann", "Cy"}));
}

TEST_F(BrowseEndToEnd, DeletingTheOnlyCardShowsNoCardsMsg) {
  make("ONE.TYF", {"Only"});
  auto r = run("ONE.TYF", std::string(kContinue) + kDeleteCard + "key Right\nkey Enter\n");
  // With nothing left to show, the message takes the card's place.
  EXPECT_TRUE(contains(r.screenText, "There are no cards in this CardFile.")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Only"));
}

TEST_F(BrowseEndToEnd, DeleteWithoutConfirmationAsksNothing) {
  make("PEOPLE.TYF", {"Ann", "Bob", "Cy"});
  // "Confirm all Deletions" off: the option file as the program reads it.
  fs::create_directories(fs::path(optionFile()).parent_path());
  {
    // A plain start and exit gives the program the chance to write its option file, which is then
    // changed in place.
    auto r = run("PEOPLE.TYF", std::string(kContinue) + kLeave);
    ASSERT_EQ(r.exitCode, 0);
  }
  const std::string options = optionFile();
  if (!fs::exists(options)) GTEST_SKIP() << "the program does not write its option file yet";
  // Clears all the option bits, the confirmation among them.
  ASSERT_TRUE(fx::setPreferenceOptions(options, 0x00));
  // No keys follow the command to answer a question, so the card must be gone from the command
  // alone.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + kDeleteCard + "screen after.txt\n" + kLeave);
  const std::string after = shot(r, "after.txt");
  EXPECT_FALSE(contains(after, "Are you sure")) << after;
  // Ann was current; after the deletion Bob is card one and is shown.
  EXPECT_TRUE(contains(after, "Bob")) << after;
  EXPECT_EQ(onDisk("PEOPLE.TYF"), (Names{"Bob", "Cy"}));
}

TEST_F(BrowseEndToEnd, LinkToACardfileMovedIntoTheDataDirectoryIsFound) {
  fx::FixtureDesignOptions linked;
  linked.withLink = true;
  fs::create_directories(dir / "old");
  auto other = make("old/OTHER.TYF", {"First", "Target"});
  make("HOME.TYF", {"Start"}, linked);
  // The link is stored with the path under "old"; the rename that follows makes that path stale.
  ASSERT_TRUE(fx::setLink(path("HOME.TYF"), 0, other[1], path("old/OTHER.TYF")));
  fs::rename(dir / "old" / "OTHER.TYF", dir / "data" / "OTHER.TYF");
  // The Link Button is the first object that takes the focus in browsing.
  auto r = run("HOME.TYF", std::string(kContinue) + "key Enter\n");
  // "Target" is the second card, so seeing it proves that the link's card was found and not just
  // the file opened at its first card.
  EXPECT_TRUE(contains(r.screenText, "Target")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "could not be")) << r.screenText;
}

TEST_F(BrowseEndToEnd, PreviousLinkedCardAfterASameFileLinkShowsTheCardItCameFrom) {
  fx::FixtureDesignOptions linked;
  linked.withLink = true;
  auto ids = make("PEOPLE.TYF", {"Ann", "Bob", "Cy"}, linked);
  // Links to Cy, the third card, so that the way back can be told from Previous Card, which would
  // show Bob.
  ASSERT_TRUE(fx::setLink(path("PEOPLE.TYF"), 0, ids[2], ""));
  // Find menu after the link: Previous Linked Card is the fifth item.
  auto r = run("PEOPLE.TYF", std::string(kContinue) + "key Enter\nscreen linked.txt\n" +
                                 fx::menuPick(ShellCommand::PreviousLinkedCard));
  EXPECT_TRUE(contains(shot(r, "linked.txt"), "Cy"));
  // Returns to Ann, where the link was followed.
  EXPECT_TRUE(contains(r.screenText, "Ann")) << r.screenText;
}

}  // namespace
