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

namespace {

// Every button of help takes one click and Tab, from the page and from a
// list shown over it; a letter typed in a list jumps to the next entry
// that begins with it.
TEST_F(HelpEndToEnd, TheButtonsTakeOneClickAndTabAndALetterJumpsInTheIndex) {
  auto look = runOnCard("key F1\n");
  auto at = [&](const std::string& label) {
    const fx::CellAt c = fx::findOnScreen(look.screenText, label);
    EXPECT_GE(c.row, 0) << label << "\n" << look.screenText;
    return fx::clickCell({c.row, c.column + 1});
  };
  const std::string contents = at("Table of Contents"), index = at("Index"), cancel = at("Cancel");
  auto r = runOnCard("key F1\n" + contents + "screen contents.txt\n" + index + "screen index.txt\n" + contents +
                     "screen again.txt\n" + cancel + "screen closed.txt\n");
  EXPECT_TRUE(fx::contains(shot(r, "contents.txt"), "Please select a page.")) << shot(r, "contents.txt");
  auto firstOf = [&](const std::optional<std::vector<tv::dialogs::HelpListEntry>>& list) {
    for (const auto& e : list.value_or(std::vector<tv::dialogs::HelpListEntry>{}))
      if (e.page != 0) return helpPlainText(e.text);
    return std::string();
  };
  const std::string firstContents = firstOf(help.contents()), firstIndex = firstOf(help.index());
  ASSERT_NE(firstContents, firstIndex);
  EXPECT_TRUE(fx::contains(shot(r, "contents.txt"), firstContents)) << shot(r, "contents.txt");
  EXPECT_TRUE(fx::contains(shot(r, "index.txt"), firstIndex)) << shot(r, "index.txt");
  EXPECT_TRUE(fx::contains(shot(r, "again.txt"), firstContents)) << shot(r, "again.txt");
  EXPECT_FALSE(fx::contains(shot(r, "closed.txt"), " Help -- Page ")) << shot(r, "closed.txt");

  // Tab from Cancel to Related Topics, Table of Contents and Index: Enter
  // opens the Index; Tab leaves a list for the buttons again.
  auto tabbed = runOnCard(
      "key F1\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nscreen index.txt\nkey Tab\nkey Shift+Tab\n"
      "key Enter\nscreen contents.txt\n");
  EXPECT_TRUE(fx::contains(shot(tabbed, "index.txt"), firstIndex)) << shot(tabbed, "index.txt");
  EXPECT_TRUE(fx::contains(shot(tabbed, "contents.txt"), firstContents)) << shot(tabbed, "contents.txt");

  // A letter: the first entry after the selection that begins with it.
  const auto entries = help.index();
  ASSERT_TRUE(entries);
  auto initial = [](const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? 0 : std::toupper(uint8_t(text[first]));
  };
  std::string target;
  for (const auto& e : *entries) {
    const std::string text = helpPlainText(e.text);
    if (e.page != 0 && std::isalpha(initial(text)) && initial(text) != initial(firstIndex)) {
      target = text;
      break;
    }
  }
  ASSERT_FALSE(target.empty());
  const char letter = char(std::tolower(initial(target)));
  auto jumped = runOnCard("key F1\n" + index + "type " + std::string(1, letter) + "\nkey Enter\nscreen page.txt\n");
  uint16_t page = 0;
  for (const auto& e : *entries)
    if (helpPlainText(e.text) == target) page = e.pages.size() > 1 ? 0 : e.page;
  if (page != 0) {
    EXPECT_TRUE(fx::contains(shot(jumped, "page.txt"), titleOf(page))) << target << "\n" << shot(jumped, "page.txt");
  } else {
    EXPECT_TRUE(fx::contains(shot(jumped, "page.txt"), "Please select a page.")) << shot(jumped, "page.txt");
  }
}

}  // namespace
