// The spine end to end: the real program, run headless from a script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/menu_bar.h"
#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::kContinue;
using fx::readText;

struct ProgramRun {
  int exitCode = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

class SpineTest : public fx::EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    binary = fx::tallyvaneBinary();
  }

  // Runs the program; `env` entries replace (or, with an empty value, unset)
  // variables of the test's environment.
  ProgramRun run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    ProgramRun r;
    fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
      for (auto& [name, value] : env) {
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
      }
      FILE* f = std::freopen(outFile.c_str(), "w", stdout);
      FILE* e = std::freopen(errFile.c_str(), "w", stderr);
      (void)f, (void)e;
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readText(outFile);
    r.err = readText(errFile);
    return r;
  }

  fs::path binary;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

using tv::testsupport::runHeadless;

TEST_F(SpineTest, AltAndRightOpenTheFindMenuWithItsItemsGreyed) {
  tv::testsupport::HeadlessOptions withPng;
  withPng.png = true;
  auto r = runHeadless(std::string(kContinue) + fx::menuOpen(tv::shell::menus::kFind), withPng);
  EXPECT_EQ(r.exitCode, 2);  // the script ran out while the program waited
  const std::vector<std::string>& rows = r.rows;
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0].rfind(" ..Tallyvane   Find   Cards   CardFiles   Options   Quit", 0), 0u) << rows[0];
  const char* items[] = {"Next Card", "Previous Card", "First Card",    "Last Card", "Previous Linked Card",
                         nullptr,     "Find a Card",   "Find Next Card"};
  const fx::Image img = fx::readPng(r.pngPath);
  ASSERT_EQ(img.width, 640);
  ASSERT_TRUE(fx::hasBlackInk(img, 0, 22, 26));  // the bar's "Cards" is drawn in black
  for (int i = 0; i < 8; ++i) {
    int row = 2 + i;
    if (!items[i]) continue;  // the separator
    size_t col = rows[row].find(items[i]);
    ASSERT_NE(col, std::string::npos) << items[i] << " in: " << rows[row];
    // Greyed: the item is drawn without black ink.
    EXPECT_FALSE(fx::hasBlackInk(img, row, 14, 34)) << items[i];
  }
}

TEST_F(SpineTest, GreyedFindItemsAreNeverChosen) {
  // Enter in the greyed Find menu chooses nothing; Left then reaches menu 1,
  // whose item is drawn in black, and Esc leaves. The program goes on.
  auto r = runHeadless("key Enter\nkey Alt\nkey Right\nkey Down\nkey Enter\nkey Left\n");
  EXPECT_EQ(r.exitCode, 2);
  const std::vector<std::string>& rows = r.rows;
  ASSERT_GE(rows.size(), 3u);
  EXPECT_NE(rows[2].find("Help For Tallyvane"), std::string::npos) << rows[2];
}

TEST_F(SpineTest, LeaveTallyvaneEndsWithExitCodeZero) {
  auto r = runHeadless(kContinue + fx::leaveScript());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.screenText.empty());  // a normal end writes the screen too
  EXPECT_TRUE(fs::is_regular_file(optionFile()));
}

TEST_F(SpineTest, NoContinueKeepsTheProgramRunning) {
  auto r = runHeadless(kContinue + fx::menuPickChoice(tv::shell::kNoContinue));
  EXPECT_EQ(r.exitCode, 2);
}

TEST_F(SpineTest, WelcomeScreenComesFirst) {
  auto r = runHeadless("");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.screenText.find("Welcome"), std::string::npos);
  EXPECT_NE(r.screenText.find("V1.01"), std::string::npos);
  EXPECT_NE(r.screenText.find("Press Alt for menu selection"), std::string::npos);
  EXPECT_NE(r.screenText.find("Press F1 for Help"), std::string::npos);
  EXPECT_EQ(r.rowContaining("Continue"), 18);  // the "welcome card", 13 rows into the window
}

TEST_F(SpineTest, EscLeavesTheWelcomeScreenToo) {
  auto r = runHeadless("key Esc\nkey Alt\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.screenText.find("Welcome"), std::string::npos);
  EXPECT_NE(r.rows[2].find("Help For Tallyvane"), std::string::npos) << r.rows[2];
}

// Nothing ran, so the exit code says failure; standard error names the
// cause and the way round it.
TEST_F(SpineTest, WithoutADisplayTheTwoLinesACauseAndExitCodeOne) {
  struct Case {
    const char* videoDriver;  // "" leaves SDL to choose
    const char* cause;
  } cases[] = {{"", "neither DISPLAY nor WAYLAND_DISPLAY is set"}, {"tallyvane-none", "tallyvane-none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoDriver);
    ProgramRun r = run({}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", c.videoDriver}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "THE SCREEN DRIVER IS NOT PRESENT.\nTHIS PROGRAM CANNOT CONTINUE.\n");
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST_F(SpineTest, HelpListsTheOptions) {
  ProgramRun r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"Usage: tallyvane", "--rows", "--planes", "--memory", "--pixels", "--tones", "--terminal",
                             "--headless", "--tones-out", "--title-out"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(SpineTest, BadCommandLinesAreRefused) {
  EXPECT_EQ(run({"--planes", "2"}).exitCode, 1);
  EXPECT_EQ(run({"--memory", "lots"}).exitCode, 1);
  EXPECT_EQ(run({"--headless", "--script", (dir / "missing.txt").string()}).exitCode, 1);
}

// TALLYVANE_MEMORY takes what --memory takes; a value that is no budget is
// refused rather than passed over for the default.
TEST_F(SpineTest, MemoryFromTheEnvironmentReadsAsTheOption) {
  fs::path scriptFile = dir / "s.txt";
  std::ofstream(scriptFile) << kContinue + fx::leaveScript();
  const std::vector<std::string> args{"--headless", "--script", scriptFile.string()};
  EXPECT_EQ(run(args, {{"TALLYVANE_MEMORY", "256K"}}).exitCode, 0);
  ProgramRun small = run(args, {{"TALLYVANE_MEMORY", "20K"}});
  EXPECT_EQ(small.exitCode, 1);
  EXPECT_NE(small.err.find("too small"), std::string::npos) << small.err;
  for (const char* bad : {"lots", "64Q", "5G"}) {
    ProgramRun r = run(args, {{"TALLYVANE_MEMORY", bad}});
    EXPECT_EQ(r.exitCode, 1) << bad;
    EXPECT_NE(r.err.find("TALLYVANE_MEMORY"), std::string::npos) << bad << ": " << r.err;
  }
}

TEST_F(SpineTest, TallerScreensAndSmallMemoryRun) {
  fs::path scriptFile = dir / "s.txt";
  std::ofstream(scriptFile) << kContinue + fx::leaveScript();
  ProgramRun r = run({"--headless", "--script", scriptFile.string(), "--rows", "43", "--planes", "1", "--memory",
                      "256K", "--screen-out", (dir / "o.txt").string()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(lines(readText(dir / "o.txt")).size(), 43u);
}

}  // namespace
