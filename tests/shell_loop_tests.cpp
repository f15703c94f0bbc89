// The shell's main loop run in-process over a key queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cards/services.h"
#include "data/command_table.h"
#include "data/condition_builder.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "shell/shell.h"

namespace tv::shell {
namespace {

using namespace driver;

class ShellLoopTest : public ::testing::Test {
 protected:
  ShellLoopTest() {
    dir = std::filesystem::temp_directory_path() / ("tv_shell_loop_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    screen.setPresenter(&input);
    screen.setHomeDirectory(helpFolder());
    rt.setDisplay(&screen);
    rt.optionFilePath = (dir / "options" / "TY.SYN").string();
  }
  // The build's data folder, where the compiled help file is.
  static std::string helpFolder() { return std::string(TV_BINARY_DIR) + "/data/"; }
  ~ShellLoopTest() override { std::filesystem::remove_all(dir); }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.pushKey(k);
  }
  // Welcome, then the menu bar on the Quit menu.
  void toQuitMenu() { keys({kKeyEnter, kKeyAlt, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight}); }

  std::filesystem::path dir;
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  QueuePresenter input;
  Screen screen{ScreenSettings{25, false}, &rt.arena()};
};

TEST_F(ShellLoopTest, LeaveTallyvaneEndsTheLoopAndStopsTheRuntime) {
  toQuitMenu();
  keys({kKeyDown, kKeyEnter});
  Shell shell(rt);
  EXPECT_EQ(shell.run(), 0);
  EXPECT_EQ(shell.passes(), 1);
  EXPECT_FALSE(shell.lastCommand().has_value());
  EXPECT_EQ(rt.state(), runtime::Runtime::State::Stopped);
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(ShellLoopTest, NoContinueDoesNothingAndTheLoopGoesOn) {
  toQuitMenu();
  keys({kKeyEnter});  // "No - Continue"
  // Then the queue runs dry: the display reports a closed window, which the
  // shell takes as "Leave Tallyvane".
  Shell shell(rt);
  EXPECT_EQ(shell.run(), 0);
  EXPECT_EQ(shell.passes(), 2);
  EXPECT_FALSE(shell.lastCommand().has_value());
}

TEST_F(ShellLoopTest, MenuChoicesSelectTheirCommandsThroughTheTable) {
  // Help (menu 1, item 1) and Set Preferences (5, 1) are both in the table.
  keys({kKeyEnter, kKeyAlt, kKeyEnter, kKeyEsc});  // Esc closes the help window
  Shell shell(rt);
  runtime::startRuntime(rt, 0);
  shell.startUp();
  shell.updateMenu();
  shell.getNextEvent();
  shell.dispatchEvent();
  ASSERT_TRUE(shell.lastCommand().has_value());
  EXPECT_EQ(*shell.lastCommand(), data::ShellCommand::Help);
  EXPECT_EQ(shell.vars().helpTopic(), kHelpTopicHelpMenu);

  keys({kKeyAlt, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter});
  shell.updateMenu();
  shell.getNextEvent();
  EXPECT_EQ(shell.vars().helpTopic(), kHelpTopicLoop);
  shell.dispatchEvent();
  EXPECT_EQ(*shell.lastCommand(), data::ShellCommand::SetPreferences);
  EXPECT_EQ(shell.vars().helpTopic(), 82);
}

TEST_F(ShellLoopTest, TheStoredConditionRecordsDecideWhichCommandRuns) {
  // Rewrite the Help row (menu 1, item 1) to test for Set Preferences'
  // choice (5, 1): the Help row comes first, so choosing Set Preferences
  // now runs Help, and choosing Help runs nothing.
  using namespace data::build;
  const size_t helpRow = size_t(data::ShellCommand::Help);
  std::vector<uint8_t> rewritten = Condition(menuChoiceIs(shellVar("CurrentEvent"), 5, 1)).record();
  keys({kKeyEnter});  // the welcome card
  Shell shell(rt);
  runtime::startRuntime(rt, 0);
  shell.startUp();
  std::span<uint8_t> stored = shell.commandCondition(helpRow);
  ASSERT_EQ(stored.size(), rewritten.size());
  std::copy(rewritten.begin(), rewritten.end(), stored.begin());

  keys({kKeyAlt, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, kKeyEsc});  // Options, Set Preferences
  shell.updateMenu();
  shell.getNextEvent();
  shell.dispatchEvent();
  ASSERT_TRUE(shell.lastCommand().has_value());
  EXPECT_EQ(*shell.lastCommand(), data::ShellCommand::Help);
  EXPECT_EQ(shell.vars().helpTopic(), kHelpTopicHelpMenu);

  keys({kKeyAlt, kKeyEnter});  // ..Tallyvane, Help For Tallyvane
  shell.updateMenu();
  shell.getNextEvent();
  shell.dispatchEvent();
  // No row holds any more: the topic stays the loop's.
  EXPECT_EQ(shell.vars().helpTopic(), kHelpTopicLoop);
}

TEST_F(ShellLoopTest, AKeyThatMatchesNoCommandIsIgnored) {
  // (F1 belongs to help: F2 stands for any other key.)
  const KeyCode f2 = driver::functionKey(2, driver::KeyModifier::None);
  keys({kKeyEnter, f2});
  Shell shell(rt);
  runtime::startRuntime(rt, 0);
  shell.startUp();
  // A key the wait counts as significant ends it as a key event.
  const KeyCode list[] = {f2, 0};
  screen.installKeyList(list);
  ASSERT_TRUE(cards::service::waitForCommand(rt, data::kCurrentEvent, 0x0701));
  shell.dispatchEvent();
  EXPECT_FALSE(shell.lastCommand().has_value());
  EXPECT_EQ(shell.vars().eventClass(), 4);
  EXPECT_EQ(shell.vars().eventScan(), 0x3C);
  EXPECT_EQ(shell.vars().eventChar(), 0);
}

TEST_F(ShellLoopTest, PreferencesSurviveThroughTheOptionFile) {
  toQuitMenu();
  keys({kKeyDown, kKeyEnter});
  {
    Shell shell(rt);
    runtime::startRuntime(rt, 0);
    shell.startUp();
    EXPECT_EQ(shell.preferenceOptions, 0x01);  // no option file yet: the defaults
    shell.preferenceOptions = 0x0D;
    shell.mainLoop();
    shell.leave();
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(rt.optionFilePath));

  runtime::Runtime rt2{runtime::RuntimeSettings{1 << 20, ""}};
  QueuePresenter input2;
  Screen screen2{ScreenSettings{25, false}, &rt2.arena()};
  screen2.setPresenter(&input2);
  rt2.setDisplay(&screen2);
  rt2.optionFilePath = rt.optionFilePath;
  input2.pushKey(kKeyEnter);
  Shell shell2(rt2);
  runtime::startRuntime(rt2, 0);
  shell2.startUp();
  EXPECT_EQ(shell2.preferenceOptions, 0x0D);
  EXPECT_EQ(shell2.vars().optionsResult(), 1);
}

TEST_F(ShellLoopTest, ADamagedOptionFileLeavesTheDefaults) {
  std::filesystem::create_directories(dir / "options");
  FILE* f = std::fopen(rt.optionFilePath.c_str(), "wb");
  std::fputs("not a cardfile at all", f);
  std::fclose(f);
  input.pushKey(kKeyEnter);
  Shell shell(rt);
  runtime::startRuntime(rt, 0);
  shell.startUp();
  EXPECT_EQ(shell.preferenceOptions, 0x01);
  EXPECT_NE(shell.vars().optionsResult(), 1);
}

TEST_F(ShellLoopTest, TheCommandLineNameBecomesChosenName) {
  runtime::Runtime withArg{runtime::RuntimeSettings{1 << 20, "  letters  "}};
  withArg.optionFilePath = rt.optionFilePath;
  Shell shell(withArg);
  runtime::startRuntime(withArg, 0);
  shell.startUp();
  std::string chosen(reinterpret_cast<const char*>(shell.vars().chosenName().data()));
  std::string cardfile(reinterpret_cast<const char*>(shell.vars().cardfileName().data()));
  EXPECT_EQ(chosen, "letters.TYF");
  EXPECT_EQ(cardfile, "letters.TYF");
  EXPECT_EQ(shell.vars().cardfileState(), 1);  // opening it is not built yet
}

}  // namespace
}  // namespace tv::shell
