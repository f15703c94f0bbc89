// What the user sees of the program's answers without a window title: the
// status line at the right end of the menu bar's row, the Ctrl keys the
// menus show, and Alt with a letter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/help_file.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::testsupport {
namespace {

namespace fs = std::filesystem;
using data::ShellCommand;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class FeedbackEndToEnd : public EndToEndTest {
 protected:
  // A copy of the sample: a run holds the cardfile it opens locked.
  void SetUp() override {
    EndToEndTest::SetUp();
    fs::copy_file(sampleCardfile(), dir / "run" / "SAMPLE.TYF");
  }
  HeadlessRun runSample(const std::string& script, HeadlessOptions options = {}) const {
    return run({inRun("SAMPLE.TYF")}, std::string(kContinue) + script, options);
  }
  static std::string statusOf(const std::string& screen) { return screen.substr(0, screen.find('\n')); }
};

// The notice of a command and the mode of one still running show on the
// menu bar's row; the next command takes the notice away.
TEST_F(FeedbackEndToEnd, TheStatusLineSaysWhatTheTitleSaysAndTheMode) {
  const std::string printed = path("printed.txt");
  setenv("TALLYVANE_PRINTER", ("file:" + printed).c_str(), 1);
  const std::string findCard = menuPick(ShellCommand::FindCard, {5});  // no link followed: item 5 greyed
  const HeadlessRun probe = runSample(findCard + "type Zzyzx\n");
  const CellAt findContinue = findOnScreen(probe.screenText, "Continue");
  ASSERT_GE(findContinue.row, 0) << probe.screenText;
  std::string script = findCard + "screen finding.txt\ntype Zzyzx\n" + clickCell(findContinue) + "screen nomatch.txt\n";
  script += menuPick(ShellCommand::NextCard) + "screen next.txt\n";
  script += menuPick(ShellCommand::PrintCard) + "screen printed.txt\n";
  script += menuPick(ShellCommand::EditCard) + "screen edit.txt\n";
  const HeadlessRun r = runSample(script);
  unsetenv("TALLYVANE_PRINTER");
  ASSERT_EQ(r.exitCode, 2) << r.stderrText << r.screenText;

  struct Case {
    const char* shot;
    const char* status;
  } cases[] = {
      {"finding.txt", "Find: what to look for"},
      {"nomatch.txt", "no card matched"},
      {"printed.txt", "Printed to printed.txt"},
      {"edit.txt", "Edit"},
  };
  for (const Case& c : cases) {
    const std::string bar = statusOf(shot(r, c.shot));
    EXPECT_TRUE(contains(bar, std::string("Quit") + " ") && bar.find(c.status) != std::string::npos &&
                bar.find(c.status) > bar.find("Quit"))
        << c.shot << ": " << bar;
  }
  // Gone with the next command; the title had said the same.
  EXPECT_FALSE(contains(statusOf(shot(r, "next.txt")), "no card matched")) << shot(r, "next.txt");
  EXPECT_FALSE(contains(statusOf(shot(r, "next.txt")), "Find:")) << shot(r, "next.txt");
  EXPECT_FALSE(readText(printed).empty());
}

// Alt and a menu's letter opens it with its first item highlighted, so
// Enter chooses it at once.
TEST_F(FeedbackEndToEnd, AltLetterThenEnterRunsTheFirstItem) {
  const HeadlessRun r = runSample("key Alt+C\nkey Enter\n");
  EXPECT_TRUE(contains(statusOf(r.screenText), "New Card")) << r.screenText;
  EXPECT_TRUE(contains(r.screenText, "Continue")) << r.screenText;
  EXPECT_FALSE(contains(r.screenText, "Abernathy")) << r.screenText;  // the blank card
}

// The Ctrl keys the menus show work from the first start: Ctrl+S opens
// Show CardFile Info, Ctrl+K Set Key Choices; the menus show the keys the
// program gives items of its own.
TEST_F(FeedbackEndToEnd, TheKeysTheMenusShowWorkFromTheFirstStart) {
  const HeadlessRun info = runSample("key Ctrl+S\n");
  EXPECT_TRUE(contains(info.screenText, "Total Cards:            36")) << info.screenText;
  const HeadlessRun keys = runSample("key Ctrl+K\n");
  EXPECT_TRUE(contains(keys.screenText, "Would you like to:")) << keys.screenText;
  const HeadlessRun menus = runSample(
      "key Alt+A\nscreen files.txt\nkey Esc\nkey Alt+O\nscreen options.txt\nkey Esc\n"
      "key Alt+F\nscreen find.txt\nkey Esc\nkey Alt+T\n");
  EXPECT_TRUE(contains(shot(menus, "files.txt"), "Show CardFile Info     ^S")) << shot(menus, "files.txt");
  EXPECT_TRUE(contains(shot(menus, "options.txt"), "Set Key Choices ^K")) << shot(menus, "options.txt");
  for (const char* item :
       {"Next Card        PgDn", "Previous Card    PgUp", "First Card  Ctrl+Home", "Last Card    Ctrl+End"})
    EXPECT_TRUE(contains(shot(menus, "find.txt"), item)) << item << "\n" << shot(menus, "find.txt");
  EXPECT_TRUE(contains(menus.screenText, "Help For Tallyvane  F1")) << menus.screenText;
}

// The Sort Card's chosen lines are drawn in inverse colours: the text dump
// reads them, and in the picture the letters stand on a solid dark ground
// (a hatch would alternate its pixels along the cells' empty bottom row).
TEST_F(FeedbackEndToEnd, TheSortCardsChosenLineReadsInInverseColours) {
  HeadlessOptions o;
  o.png = true;
  const std::string script = menuPick(ShellCommand::SortCardfile) +
                             "key Down\nkey Down\nkey Down\nkey Down\nkey Enter\nscreen sort.txt\npng sort.png\n";
  const HeadlessRun r = runSample(script, o);
  ASSERT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string dump = shot(r, "sort.txt");
  const CellAt chosen = findOnScreen(dump, "Last Name");  // in the object list, left
  ASSERT_GE(chosen.row, 0) << dump;
  const CellAt sortedBy = findOnScreen(dump, "Objects to Sort with:");
  ASSERT_GE(sortedBy.row, 0) << dump;
  const Image img = readPng(fs::path(r.workDir) / "sort.png");
  ASSERT_GT(img.width, 0);
  for (CellAt at : {chosen, CellAt{sortedBy.row + 2, sortedBy.column + 1}}) {
    const int y = at.row * 8 + 7;
    const uint32_t ground = img.at(at.column * 8, y);
    EXPECT_NE(ground, 0xFFFFFFu) << "row " << at.row << " is not inverse";
    int changes = 0;
    for (int x = at.column * 8; x < (at.column + 9) * 8; ++x) changes += img.at(x, y) != ground;
    EXPECT_EQ(changes, 0) << "row " << at.row;
  }
  EXPECT_TRUE(contains(dump.substr(0, dump.find("Objects to Sort with:")), "Objects on the Card:")) << dump;
  EXPECT_TRUE(contains(lines(dump)[size_t(sortedBy.row + 2)], "Last Name")) << dump;
}

// Save A File: one Enter on a typed name saves; the buttons beside Folder
// go to the parent folder and the home folder.
TEST_F(FeedbackEndToEnd, SaveAFileTakesOneEnterAndOffersParentAndHomeFolders) {
  const HeadlessRun r =
      runSample(menuPick(ShellCommand::NewCardfile) + "screen save.txt\ntype NOTES\nkey Enter\nscreen asked.txt\n");
  ASSERT_EQ(r.exitCode, 2) << r.stderrText;
  const std::string save = shot(r, "save.txt");
  EXPECT_TRUE(contains(save, "Save A File")) << save;
  EXPECT_TRUE(contains(save, "Parent folder")) << save;
  EXPECT_TRUE(contains(save, "Home folder")) << save;
  EXPECT_FALSE(contains(save, "Drive")) << save;
  EXPECT_TRUE(contains(shot(r, "asked.txt"), "using the same card as your current")) << shot(r, "asked.txt");
}

// tools/run.sh opens the sample when no cardfile is named, whichever way
// an option's value is given; it takes the options that have a value from
// the program's --help. The program accepts --name=value for every option.
TEST_F(FeedbackEndToEnd, RunShOpensTheSampleWithOptionValuesEitherWay) {
  // A build of its own for the script: the program, and a sample it may change.
  const fs::path built = dir / "built";
  fs::create_directories(built / "data");
  fs::create_symlink(tallyvaneBinary(), built / "tallyvane");
  fs::copy_file(sampleCardfile(), built / "data" / "SAMPLE.TYF");
  setenv("TV_RUN_BUILT", built.c_str(), 1);
  const std::vector<std::vector<std::string>> cases = {
      {"--tones", "off"}, {"--tones=off"}, {"--tones=off", "--pixels", "square", "--memory=64M"}};
  for (const std::vector<std::string>& args : cases) {
    HeadlessOptions o;
    o.args = args;
    // The script runs the program from the source folder: the dump goes here.
    const std::string card = path("card.txt");
    const HeadlessRun r = runHeadlessWith(std::string(TV_SOURCE_DIR) + "/tools/run.sh",
                                          std::string(kContinue) + "screen " + card + "\n" + leaveScript(), o);
    EXPECT_EQ(r.exitCode, 0) << args[0] << r.stderrText;
    EXPECT_TRUE(contains(r.title, "SAMPLE.TYF")) << args[0] << " " << r.title << r.stderrText;
    EXPECT_TRUE(contains(readText(card), "Abernathy")) << args[0];
    fs::remove(card);
  }
  unsetenv("TV_RUN_BUILT");
  // A value for an option that takes none is refused, not taken for a cardfile.
  HeadlessOptions flag;
  flag.args = {"--terminal=yes"};
  const HeadlessRun refused = runHeadless(kContinue, flag);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(contains(refused.stderrText, "--terminal takes no value")) << refused.stderrText;
}

// Help: while a list is shown in place of the page, the title names the
// list, and the page's number comes back with the page.
TEST_F(FeedbackEndToEnd, TheHelpTitleNamesTheListShown) {
  const HeadlessRun r = runSample(
      "key F1\nscreen page.txt\nkey Right\nkey Right\nkey Enter\nscreen list.txt\nkey Esc\nscreen back.txt\n");
  ASSERT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "page.txt"), " Help -- Page ")) << shot(r, "page.txt");
  EXPECT_TRUE(contains(shot(r, "list.txt"), " Help -- Table of Contents ")) << shot(r, "list.txt");
  EXPECT_FALSE(contains(shot(r, "list.txt"), "Help -- Page")) << shot(r, "list.txt");
  EXPECT_TRUE(contains(shot(r, "back.txt"), " Help -- Page ")) << shot(r, "back.txt");
}

// The keys table of the help lines its right column up as the screen shows
// it (the emphasis marks take no room there).
TEST_F(FeedbackEndToEnd, TheHelpKeysTableIsAligned) {
  dialogs::HelpFile help;
  ASSERT_EQ(help.open(builtHelpFile().string()), dialogs::HelpHeaderCheck::Valid);
  std::optional<dialogs::HelpPage> keys;
  for (uint16_t n = 1; n <= help.pageCount() && !keys; ++n)
    if (auto t = help.title(n); t && dialogs::helpPlainText(*t) == "Keys and the mouse") keys = help.page(n);
  ASSERT_TRUE(keys);
  std::set<size_t> columns;
  int rows = 0;
  for (const std::string& styled : keys->lines) {
    const std::string line = dialogs::helpPlainText(styled);
    if (line.rfind("  ", 0) != 0 || line.size() < 3) continue;  // not the table
    const size_t gap = line.find("  ", 2);
    const size_t at = line[2] == ' ' ? line.find_first_not_of(' ') : line.find_first_not_of(' ', gap);
    if (at == std::string::npos) continue;
    columns.insert(at);
    ++rows;
  }
  EXPECT_GE(rows, 8);
  EXPECT_EQ(columns.size(), 1u);
}

// The welcome card can be turned off for good ("Do not show this again",
// kept in window.conf beside the option file) or for one start
// (--no-welcome); Enter at it still goes on at once.
TEST_F(FeedbackEndToEnd, TheWelcomeCardCanBeLeftOut) {
  const fs::path conf = dir / "config" / "tallyvane" / "window.conf";
  const HeadlessRun skipped = run({"--no-welcome", inRun("SAMPLE.TYF")}, "screen start.txt\n");
  EXPECT_FALSE(contains(shot(skipped, "start.txt"), "Welcome")) << shot(skipped, "start.txt");
  EXPECT_TRUE(contains(shot(skipped, "start.txt"), "Abernathy")) << shot(skipped, "start.txt");
  EXPECT_FALSE(fs::exists(conf));  // nothing kept from a start without it

  const HeadlessRun first =
      run({inRun("SAMPLE.TYF")}, "screen welcome.txt\nkey Tab\nkey Space\nkey ShiftTab\nkey Enter\n" + leaveScript());
  EXPECT_EQ(first.exitCode, 0) << first.stderrText;
  EXPECT_TRUE(contains(shot(first, "welcome.txt"), "Do not show this again")) << shot(first, "welcome.txt");
  EXPECT_TRUE(contains(readText(conf), "welcome=off")) << readText(conf);
  const HeadlessRun next = run({inRun("SAMPLE.TYF")}, "screen start.txt\n");
  EXPECT_EQ(next.exitCode, 2) << next.stderrText;
  EXPECT_FALSE(contains(shot(next, "start.txt"), "Welcome")) << shot(next, "start.txt");
  EXPECT_TRUE(contains(shot(next, "start.txt"), "Abernathy")) << shot(next, "start.txt");
}

// Why a cardfile did not open shows on the status line too, by its file
// name (the title keeps the whole path).
TEST_F(FeedbackEndToEnd, TheStatusLineSaysWhyACardfileDidNotOpen) {
  const HeadlessRun r = run({inRun("MISSING.TYF")}, kContinue);
  const std::string bar = statusOf(r.screenText);
  EXPECT_TRUE(contains(bar, "MISSING.TYF: not")) << bar;
  EXPECT_FALSE(contains(bar, "/")) << bar;
}

}  // namespace
}  // namespace tv::testsupport
