// Help from the user's side: F1 on a card and in a menu, paging, the lists
// and Back Up, and the screen put back on Esc, against the help file the
// build compiled from docs/help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/help_file.h"
#include "shell/menu_bar.h"
#include "shell/menu_help_topics.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using tv::dialogs::HelpFile;
using tv::dialogs::HelpHeaderCheck;
using tv::dialogs::helpPlainText;

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

std::string titleOf(int page) { return " Help -- Page " + std::to_string(page) + " "; }

class HelpEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    ASSERT_EQ(help.open(fx::builtHelpFile().string()), HelpHeaderCheck::Valid);
    fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"});
  }
  fx::HeadlessRun runOnCard(const std::string& script, bool png = false) {
    fx::HeadlessOptions options;
    options.png = png;
    return run({path("PEOPLE.TYF")}, fx::kContinue + script, options);
  }
  // The first line of page n as the screen shows it.
  std::string firstLine(uint16_t n) const {
    auto p = help.page(n);
    return p && !p->lines.empty() ? helpPlainText(p->lines[0]) : "";
  }
  HelpFile help;
};

TEST_F(HelpEndToEnd, F1OnACardOpensThePageOfTheCurrentTopic) {
  auto r = runOnCard("key F1\n");
  const uint16_t page = help.pageForTopic(20);
  EXPECT_TRUE(fx::contains(r.screenText, titleOf(page))) << r.screenText;
  EXPECT_TRUE(fx::contains(r.screenText, firstLine(page))) << r.screenText;
  for (const char* button : {"Cancel", "Related Topics", "Table of Contents", "Index", "Back Up"})
    EXPECT_TRUE(fx::contains(r.rows.at(22), button)) << r.rows.at(22);
}

TEST_F(HelpEndToEnd, F1OnAMenuItemOpensThatItemsPageNotTheLastCommands) {
  // Show CardFile Info runs first (its topic becomes current), then F1 on
  // Compact CardFile in the open menu.
  std::string toCompact = fx::menuPick(4, 7);
  toCompact.resize(toCompact.size() - std::string("key Enter\n").size());
  auto r = runOnCard(fx::menuPick(4, 10) + "key Enter\n" + toCompact + "key F1\n");
  const uint16_t compactTopic = tv::shell::menuHelpTopics()[3][6];
  const uint16_t page = help.pageForTopic(compactTopic);
  ASSERT_NE(page, help.pageForTopic(255));
  EXPECT_TRUE(fx::contains(r.screenText, titleOf(page))) << r.screenText;
  EXPECT_TRUE(fx::contains(r.screenText, "Compact CardFile")) << r.screenText;
}

TEST_F(HelpEndToEnd, TheHelpMenuItemOpensItsOwnPageAndF1ThereDoesNothing) {
  // (A page on, so that a second window on the topic's page would show.)
  auto r = runOnCard(fx::menuPick(1, 1) + "screen help.txt\nkey PgDn\nscreen next.txt\nkey F1\n");
  EXPECT_TRUE(fx::contains(shot(r, "help.txt"), titleOf(help.pageForTopic(100)))) << shot(r, "help.txt");
  EXPECT_EQ(r.screenText, shot(r, "next.txt"));
}

TEST_F(HelpEndToEnd, F1InTheDesignersDialogOpensThatDialogsPage) {
  // New CardFile with none open starts the designer; Add Object shows the
  // object-type menu, whose topic is 612.
  auto r = run({}, fx::kContinue + fx::menuPick(tv::data::ShellCommand::NewCardfile) +
                       "type BOOKS\nkey Enter\nkey Enter\nscreen menu.txt\nkey F1\nscreen help.txt\nkey Esc\n");
  ASSERT_TRUE(fx::contains(shot(r, "menu.txt"), "What type of object would you like:")) << shot(r, "menu.txt");
  EXPECT_TRUE(fx::contains(shot(r, "help.txt"), titleOf(help.pageForTopic(612)))) << shot(r, "help.txt");
  EXPECT_EQ(r.screenText, shot(r, "menu.txt"));
}

TEST_F(HelpEndToEnd, PageDownOnTheLastPageAndBackUpAtOnceDoNothing) {
  const int n = help.pageCount();
  auto r = runOnCard("key F1\nscreen opened.txt\nkey End\nkey Enter\nscreen backup.txt\n" + repeat("key PgDn\n", n) +
                     "screen last.txt\nkey PgDn\nscreen after.txt\n");
  EXPECT_EQ(shot(r, "backup.txt"), shot(r, "opened.txt"));
  EXPECT_TRUE(fx::contains(shot(r, "last.txt"), titleOf(n))) << shot(r, "last.txt");
  EXPECT_EQ(shot(r, "after.txt"), shot(r, "last.txt"));
}

TEST_F(HelpEndToEnd, BackUpReturnsToTheContentsAtTheSamePlace) {
  auto contents = help.contents();
  ASSERT_TRUE(contents && contents->size() > 4);
  const std::string chosenTitle = helpPlainText((*contents)[3].text);
  auto r = runOnCard(
      "key F1\nkey Right\nkey Right\nkey Enter\nkey Down\nkey Down\npng list.png\nkey Enter\n"
      "screen page.txt\nkey End\nkey Enter\npng back.png\n",
      true);
  // Entry 4 (a heading first, then pages) was opened, and Back Up shows the
  // list with the same entry selected: the same pixels.
  EXPECT_TRUE(fx::contains(shot(r, "page.txt"), titleOf((*contents)[3].page))) << chosenTitle;
  fx::Image list = fx::readPng(fs::path(r.workDir) / "list.png"), back = fx::readPng(fs::path(r.workDir) / "back.png");
  ASSERT_GT(list.width, 0);
  EXPECT_TRUE(list.rgb == back.rgb);
}

TEST_F(HelpEndToEnd, AnIndexEntryOfSeveralPagesAsksWhichPage) {
  auto index = help.index();
  ASSERT_TRUE(index);
  // The first entry with two pages or more, and the Down presses to reach it
  // (headings are passed over).
  int downs = 0, at = -1;
  for (size_t i = 0, choosable = 0; i < index->size(); ++i) {
    if ((*index)[i].page == 0) continue;
    if ((*index)[i].pages.size() >= 2) {
      at = int(i);
      downs = int(choosable);
      break;
    }
    ++choosable;
  }
  ASSERT_GE(at, 0) << "the help's index has no entry of several pages";
  const auto& pages = (*index)[size_t(at)].pages;
  auto r = runOnCard("key F1\nkey Right\nkey Right\nkey Right\nkey Enter\n" + repeat("key Down\n", downs) +
                     "key Enter\nscreen box.txt\nkey Right\nkey Enter\n");
  const std::string box = shot(r, "box.txt");
  EXPECT_TRUE(fx::contains(box, "Please select a page.")) << box;
  for (uint16_t p : pages) EXPECT_TRUE(fx::contains(box, " " + std::to_string(p) + "]")) << p << "\n" << box;
  EXPECT_TRUE(fx::contains(r.screenText, titleOf(pages[1]))) << r.screenText;
}

TEST_F(HelpEndToEnd, EscPutsTheScreenBackExactly) {
  // On a card, and over an open menu.
  auto r = runOnCard(
      "png before.png\nscreen before.txt\nkey F1\nkey PgDn\nkey Right\nkey Enter\nkey Esc\nkey Esc\n"
      "png after.png\nscreen after.txt\n" +
          fx::menuOpen(3) + "screen menu.txt\nkey F1\nkey Esc\nscreen menuafter.txt\n",
      true);
  EXPECT_EQ(shot(r, "after.txt"), shot(r, "before.txt"));
  fx::Image before = fx::readPng(fs::path(r.workDir) / "before.png"),
            after = fx::readPng(fs::path(r.workDir) / "after.png");
  ASSERT_GT(before.width, 0);
  EXPECT_TRUE(before.rgb == after.rgb);
  EXPECT_TRUE(fx::contains(shot(r, "menu.txt"), "Edit this Card"));
  EXPECT_EQ(shot(r, "menuafter.txt"), shot(r, "menu.txt"));
}

TEST_F(HelpEndToEnd, AMissingHelpFileGivesMessageTwoAndThenNoHelp) {
  fs::remove(dir / "data" / "TALLYV.HLP");
  auto r = run({}, "screen start.txt\nkey Enter\nscreen again.txt\nkey Esc\nkey Enter\nkey F1\n");
  EXPECT_TRUE(fx::contains(shot(r, "start.txt"), "The help file could not be found on the")) << shot(r, "start.txt");
  EXPECT_TRUE(fx::contains(shot(r, "start.txt"), "Try Again"));
  // Try Again looks again and asks again; Cancel goes on without help.
  EXPECT_TRUE(fx::contains(shot(r, "again.txt"), "The help file could not be found on the"));
  EXPECT_FALSE(fx::contains(r.screenText, "Help -- Page")) << r.screenText;
  EXPECT_FALSE(fx::contains(r.screenText, "help file could not")) << r.screenText;
  // F1 only sounds a tone: one more than the same run without it.
  auto without = run({}, "key Enter\nkey Esc\nkey Enter\n");
  ASSERT_EQ(r.tones.size(), without.tones.size() + 1);
  EXPECT_TRUE(std::equal(without.tones.begin(), without.tones.end(), r.tones.begin()));
  EXPECT_EQ(r.screenText, without.screenText);
}

TEST_F(HelpEndToEnd, AHelpFileOfAnotherVersionIsNotUsed) {
  const fs::path file = dir / "data" / "TALLYV.HLP";
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(1);
  f.put(char(2));
  f.close();
  auto r = run({}, "screen start.txt\nkey Enter\nkey F1\n");
  EXPECT_TRUE(fx::contains(shot(r, "start.txt"), " Welcome  ")) << shot(r, "start.txt");
  EXPECT_FALSE(fx::contains(r.screenText, "Help -- Page")) << r.screenText;
}

}  // namespace
