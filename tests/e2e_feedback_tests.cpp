// What the user sees of the program's answers without a window title: the
// status line at the right end of the menu bar's row, the Ctrl keys the
// menus show, and Alt with a letter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace tv::testsupport {
namespace {

using data::ShellCommand;

class FeedbackEndToEnd : public EndToEndTest {
 protected:
  HeadlessRun runSample(const std::string& script) const {
    return run({sampleCardfile()}, std::string(kContinue) + script);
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

}  // namespace
}  // namespace tv::testsupport
