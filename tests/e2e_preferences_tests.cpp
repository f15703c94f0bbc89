// Set Preferences, Set Key Choices and the option file, end to end: the
// real program run headless, checked on the screen, on the cardfile and on
// the option file it leaves; some runs follow one another with the same
// config folder, as the program's runs on one machine do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shell/key_choices.h"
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

class PreferencesEndToEnd : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    fx::EndToEndTest::SetUp();
    fx::FixtureDesignOptions o;
    o.withLink = true;
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(o), {"Ann", "Bob", "Cy"}).size(), 3u);
  }
  fx::HeadlessRun runOn(const std::string& script) const {
    fx::HeadlessOptions o;
    o.png = true;
    return run({path("PEOPLE.TYF")}, std::string(kContinue) + script, o);
  }
  std::vector<uint8_t> record() const {
    auto r = fx::readPreferenceRecord(optionFile());
    EXPECT_TRUE(r) << "no option file";
    return r.value_or(std::vector<uint8_t>(tv::shell::kPreferenceRecordBytes));
  }
  static int keyCount(const std::vector<uint8_t>& r) { return r[151] | r[152] << 8; }

  // Set Key Choices: the dialog's buttons one below the other, from Assign.
  std::string keyChoices(int button) const {
    std::string s = fx::menuPick(ShellCommand::SetKeyChoices);
    for (int i = 1; i < button; ++i) s += "key Down\n";
    return s + "key Enter\n";
  }
  // Assign: the menus open on menu 1; `walk` reaches the item, then the letter.
  std::string assign(const std::string& walk, const std::string& letter) const {
    return keyChoices(1) + walk + "key Enter\n" + "type " + letter + "\n";
  }
  const std::string kToNextCard = "key Right\n";                       // Find, its first item
  const std::string kToFirstCard = "key Right\nkey Down\nkey Down\n";  // Find, item 3
  const std::string kLeave = fx::leaveScript();
};

TEST_F(PreferencesEndToEnd, CtrlNAssignedToNextCardShowsItsMarkAndMovesOn) {
  auto r =
      runOn(fx::menuPick(ShellCommand::SetKeyChoices) + "screen dialog.txt\npng dialog.png\nkey Enter\n" + kToNextCard +
            "key Enter\n" + "screen question.txt\npng question.png\ntype n\n" + fx::menuOpen(tv::shell::menus::kFind) +
            "screen menu.txt\nkey Esc\nkey Ctrl+N\nscreen moved.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string dialog = shot(r, "dialog.txt");
  for (const char* text : {"Would you like to:", "Assign a control key to a menu option",
                           "Clear a menu option of a control key", "Clear all menu options of control keys", "Cancel"})
    EXPECT_TRUE(contains(dialog, text)) << text << "\n" << dialog;
  const std::string question = shot(r, "question.txt");
  EXPECT_TRUE(contains(question, "Assign option \" Next Card")) << question;
  EXPECT_TRUE(contains(question, "\" to Ctrl-[ ]"));
  EXPECT_TRUE(contains(question, "Press the key to be combined with the [Ctrl] key."));
  EXPECT_TRUE(contains(question, "Only keys \"A\" through \"Z\" are valid."));
  EXPECT_TRUE(contains(shot(r, "menu.txt"), " Next Card        PgDn ^N")) << shot(r, "menu.txt");
  EXPECT_TRUE(contains(shot(r, "moved.txt"), "Bob")) << shot(r, "moved.txt");
  EXPECT_EQ(keyCount(record()), 3);  // after the defaults' Ctrl+S and Ctrl+K
}

TEST_F(PreferencesEndToEnd, CtrlNReassignedToFirstCardMovesTheMarkAndKeepsTheCount) {
  auto r =
      runOn(assign(kToNextCard, "n") + fx::menuPick(ShellCommand::NextCard) + fx::menuPick(ShellCommand::NextCard) +
            assign(kToFirstCard, "n") + fx::menuOpen(tv::shell::menus::kFind) + "screen menu.txt\nkey Esc\n" +
            "key Ctrl+N\nscreen first.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string menu = shot(r, "menu.txt");
  EXPECT_TRUE(contains(menu, " First Card  Ctrl+Home ^N")) << menu;
  EXPECT_TRUE(contains(menu, " Next Card        PgDn   ")) << menu;
  EXPECT_TRUE(contains(shot(r, "first.txt"), "Ann")) << shot(r, "first.txt");
  EXPECT_EQ(keyCount(record()), 3);
}

// Delete Card is greyed while no cardfile is open: its Ctrl key then does
// nothing; with a cardfile open the same key asks the deletion question.
TEST_F(PreferencesEndToEnd, ACtrlKeyOnAGreyedItemDoesNothing) {
  const std::string toDeleteCard = "key Right\nkey Right\nkey Down\n";
  const std::string script = std::string(kContinue) + assign(toDeleteCard, "d") + "key Ctrl+D\nscreen after.txt\n";
  auto none = run({}, script);
  EXPECT_FALSE(contains(shot(none, "after.txt"), "Are you sure")) << shot(none, "after.txt");
  auto open = run({path("PEOPLE.TYF")}, script);
  EXPECT_TRUE(contains(shot(open, "after.txt"), "Are you sure")) << shot(open, "after.txt");
}

TEST_F(PreferencesEndToEnd, ClearOneOffersOnlyMarkedItemsAndItsKeyThenDoesNothing) {
  auto r = runOn(assign(kToNextCard, "n") + keyChoices(2) + "screen clear.txt\n" + "key Right\npng find.png\n" +
                 "key Down\nkey Enter\nkey Ctrl+N\nscreen after.txt\n" + fx::menuOpen(tv::shell::menus::kFind) +
                 "screen menu.txt\n" + "key Esc\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "clear.txt"), "Choose the menu option that you want to remove the"));
  EXPECT_TRUE(contains(shot(r, "clear.txt"), "Control-key assignment from."));
  // In the Find menu only Next Card could be chosen; Down stayed on it.
  const fx::Image find = fx::readPng(fs::path(r.workDir) / "find.png");
  ASSERT_GT(find.width, 0);
  auto inkAt = [&](int row) { return fx::hasBlackInk(find, row, 15, 25); };  // inside the menu's frame
  EXPECT_TRUE(inkAt(2));                                                     // Next Card
  EXPECT_FALSE(inkAt(3));                                                    // Previous Card, greyed
  EXPECT_FALSE(inkAt(9));                                                    // Find a Card, greyed
  EXPECT_FALSE(contains(shot(r, "menu.txt"), "^N")) << shot(r, "menu.txt");
  EXPECT_TRUE(contains(shot(r, "after.txt"), "Ann")) << shot(r, "after.txt");  // Ctrl-N went nowhere
  EXPECT_EQ(keyCount(record()), 2);
}

// Clear all takes every key, the defaults Ctrl+S and Ctrl+K too.
TEST_F(PreferencesEndToEnd, ClearAllTakesEveryKeyTheDefaultsToo) {
  auto r = runOn(assign(kToNextCard, "n") + assign(kToFirstCard, "f") + keyChoices(3) + "screen sure.txt\n" +
                 "key Right\nkey Enter\n" + fx::menuOpen(tv::shell::menus::kFind) +
                 "screen find.txt\nkey Right\nkey Right\n" +
                 "screen files.txt\nkey Right\nscreen options.txt\nkey Esc\nkey Ctrl+S\nscreen ctrls.txt\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "sure.txt"), "Are you sure that you wish to clear all key"));
  EXPECT_TRUE(contains(shot(r, "sure.txt"), "assignments?"));
  EXPECT_FALSE(contains(shot(r, "find.txt"), "^N")) << shot(r, "find.txt");
  EXPECT_FALSE(contains(shot(r, "find.txt"), "^F"));
  EXPECT_TRUE(contains(shot(r, "files.txt"), " Show CardFile Info       ")) << shot(r, "files.txt");
  EXPECT_FALSE(contains(shot(r, "files.txt"), "^S")) << shot(r, "files.txt");
  EXPECT_FALSE(contains(shot(r, "options.txt"), "^K")) << shot(r, "options.txt");
  EXPECT_TRUE(contains(shot(r, "ctrls.txt"), "Ann")) << shot(r, "ctrls.txt");  // Ctrl+S now does nothing
  EXPECT_EQ(keyCount(record()), 0);
}

TEST_F(PreferencesEndToEnd, TheLetterQuestionIgnoresDigitsAndFunctionKeysAndEscChangesNothing) {
  auto r = runOn(keyChoices(1) + kToNextCard + "key Enter\ntype 5\nkey F2\nkey Down\nscreen still.txt\n" + "type n\n" +
                 keyChoices(1) + kToFirstCard + "key Enter\nkey Esc\n" + fx::menuOpen(tv::shell::menus::kFind) +
                 "screen menu.txt\nkey Esc\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(contains(shot(r, "still.txt"), "Only keys \"A\" through \"Z\" are valid.")) << shot(r, "still.txt");
  const std::string menu = shot(r, "menu.txt");
  EXPECT_TRUE(contains(menu, " Next Card        PgDn ^N")) << menu;
  EXPECT_TRUE(contains(menu, " First Card  Ctrl+Home   ")) << menu;
  const std::vector<uint8_t> rec = record();
  ASSERT_EQ(keyCount(rec), 3);
  EXPECT_EQ(rec[4] | rec[5] << 8, 0x310E);  // Ctrl-N: scan code 31h, letter 14, after Ctrl+S and Ctrl+K
}

// In Set Preferences the focus starts on the option boxes, on the first.
TEST_F(PreferencesEndToEnd, CancelAfterUncheckingConfirmKeepsConfirmations) {
  const std::string uncheck = fx::menuPick(ShellCommand::SetPreferences) +
                              "screen dialog.txt\npng dialog.png\nkey Enter\nscreen unchecked.txt\n";
  for (const char* cancel : {"key Esc\n", "key Tab\nkey Right\nkey Enter\n"}) {
    auto r = runOn(uncheck + cancel + fx::menuPick(ShellCommand::DeleteCard) + "screen question.txt\n");
    const std::string dialog = shot(r, "dialog.txt");
    for (const char* text :
         {"Choose the Options you would prefer:", "Confirm all Deletions", "Print Cards One to a Page",
          "Allow Menus to wrap Horizontally", "Allow Menus to wrap Vertically", "Continue", "Cancel"})
      EXPECT_TRUE(contains(dialog, text)) << text << "\n" << dialog;
    EXPECT_TRUE(contains(shot(r, "unchecked.txt"), "☐  Confirm all Deletions")) << shot(r, "unchecked.txt");
    EXPECT_TRUE(contains(shot(r, "question.txt"), "Are you sure that you want to erase")) << cancel;
  }
}

TEST_F(PreferencesEndToEnd, SettingsSurviveARestart) {
  const std::string uncheckAndContinue = fx::menuPick(ShellCommand::SetPreferences) + "key Enter\nkey Tab\nkey Enter\n";
  auto first = runOn(assign(kToNextCard, "n") + uncheckAndContinue + kLeave);
  EXPECT_EQ(first.exitCode, 0) << first.stderrText;
  EXPECT_EQ(record()[153], 0);
  // The next run: the mark is there, Ctrl-N moves on, and Delete Card asks nothing.
  auto second = runOn(fx::menuOpen(tv::shell::menus::kFind) + "screen menu.txt\nkey Esc\nkey Ctrl+N\n" +
                      fx::menuPick(ShellCommand::DeleteCard) + "screen after.txt\n" + kLeave);
  EXPECT_EQ(second.exitCode, 0) << second.stderrText;
  EXPECT_TRUE(contains(shot(second, "menu.txt"), " Next Card        PgDn ^N")) << shot(second, "menu.txt");
  EXPECT_FALSE(contains(shot(second, "after.txt"), "Are you sure")) << shot(second, "after.txt");
  EXPECT_EQ(fx::readCardNames(path("PEOPLE.TYF")), (Names{"Ann", "Cy"}));
}

TEST_F(PreferencesEndToEnd, ADamagedOptionFileIsIgnoredAndReplacedAtExit) {
  // A good file cut short, and a cardfile of another design under the name.
  auto first = runOn(assign(kToNextCard, "n") + kLeave);
  ASSERT_EQ(first.exitCode, 0) << first.stderrText;
  const std::string good = fx::readText(optionFile());
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"truncated", [&] { std::ofstream(optionFile(), std::ios::binary) << good.substr(0, good.size() / 2); }},
      {"another design",
       [&] { fs::copy_file(path("PEOPLE.TYF"), optionFile(), fs::copy_options::overwrite_existing); }},
  };
  for (const Case& c : cases) {
    c.damage();
    auto r = runOn(fx::menuOpen(tv::shell::menus::kFind) + "screen menu.txt\nkey Esc\n" +
                   fx::menuPick(ShellCommand::DeleteCard) + "screen question.txt\nkey Esc\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << c.name << r.stderrText;
    EXPECT_FALSE(contains(shot(r, "menu.txt"), "^N")) << c.name;  // the defaults
    EXPECT_TRUE(contains(shot(r, "question.txt"), "Are you sure")) << c.name;
    const std::vector<uint8_t> rec = record();
    EXPECT_EQ(keyCount(rec), 2) << c.name;  // Ctrl+S and Ctrl+K
    EXPECT_EQ(rec[153], tv::shell::PreferenceOption::kDefaults) << c.name;
  }
}

// "Print Cards One to a Page" checked in the dialog puts a form feed after
// each printed card at once.
TEST_F(PreferencesEndToEnd, OneCardAPageActsOnPrintingAtOnce) {
  const fs::path printed = dir / "printed.txt";
  setenv("TALLYVANE_PRINTER", ("file:" + printed.string()).c_str(), 1);
  const std::string checkOneAPage =
      fx::menuPick(ShellCommand::SetPreferences) + "key Down\nkey Enter\nkey Tab\nkey Enter\n";
  auto r = runOn(checkOneAPage + fx::menuPick(ShellCommand::PrintCardfile) + kLeave);
  unsetenv("TALLYVANE_PRINTER");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string text = fx::readText(printed);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3) << text;
  EXPECT_EQ(record()[153], tv::shell::PreferenceOption::kConfirmDeletions | tv::shell::PreferenceOption::kOneCardAPage);
}

// The wrap options change how the pull-down menus move at their ends.
TEST_F(PreferencesEndToEnd, MenuWrapOptionsActOnTheMenus) {
  // Vertically: Up on Next Card goes round to List of Cards, the last item
  // that can be chosen; without the option it stays on Next Card.
  const std::string upAndChoose = fx::menuOpen(tv::shell::menus::kFind) + "key Up\nkey Enter\nscreen chosen.txt\n";
  auto plain = runOn(upAndChoose);
  EXPECT_TRUE(contains(shot(plain, "chosen.txt"), "Bob")) << shot(plain, "chosen.txt");
  const std::string checkVertical =
      fx::menuPick(ShellCommand::SetPreferences) + "key Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\n";
  auto vertical = runOn(checkVertical + upAndChoose);
  EXPECT_TRUE(contains(shot(vertical, "chosen.txt"), "List of Cards")) << shot(vertical, "chosen.txt");
  // Horizontally: Left on the first menu goes round to Quit.
  const std::string checkHorizontal =
      fx::menuPick(ShellCommand::SetPreferences) + "key Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\n";
  auto horizontal = runOn(checkHorizontal + "key Alt\nkey Left\nkey Down\nkey Enter\n");
  EXPECT_EQ(horizontal.exitCode, 0) << horizontal.screenText;  // "Leave Tallyvane" was chosen
  EXPECT_EQ(record()[153],
            tv::shell::PreferenceOption::kConfirmDeletions | tv::shell::PreferenceOption::kWrapHorizontally);
}

}  // namespace
