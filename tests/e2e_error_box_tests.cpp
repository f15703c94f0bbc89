// The error box end to end: a print job the printer refuses brings up
// message 4 with "Try Again" and "Cancel" in the real program, centred for
// the screen's height; Try Again tries the job again, Cancel drops it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;
using fx::kContinue;

constexpr char kMessage4[] = "An error has occurred while trying to access";

class ErrorBoxEndToEnd : public fx::EndToEndTest {
 protected:
  // Made when the test runs: the shell's menu tables are not ready while
  // this file's globals are initialised.
  const std::string kPrintCard = fx::menuPick(tv::data::ShellCommand::PrintCard);
  const std::string kLeave = fx::leaveScript();

  void SetUp() override {
    EndToEndTest::SetUp();
    // A file printer whose folder is missing takes the job and then cannot
    // deliver it: the refusal comes at the end of the job.
    unreachable = dir / "no such folder" / "printed.txt";
    setenv("TALLYVANE_PRINTER", ("file:" + unreachable.string()).c_str(), 1);
    ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann"}).size(), 1u);
  }
  void TearDown() override {
    unsetenv("TALLYVANE_PRINTER");
    EndToEndTest::TearDown();
  }
  fx::HeadlessRun run(const std::string& script, int rows = 25) const {
    fx::HeadlessOptions o;
    o.rows = rows;
    return EndToEndTest::run({path("PEOPLE.TYF")}, script, o);
  }

  fs::path unreachable;
};

TEST_F(ErrorBoxEndToEnd, ARefusedPrintJobShowsMessageFourCentredForTheScreen) {
  struct Case {
    int rows;
    int centreOffset;
  } cases[] = {{25, 0}, {43, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    auto r = run(std::string(kContinue) + kPrintCard, c.rows);
    ASSERT_EQ(r.exitCode, 2) << r.stderrText;  // waiting in the box
    EXPECT_EQ(r.rowContaining(kMessage4), 9 + c.centreOffset) << r.screenText;
    const int buttons = r.rowContaining("Try Again");
    EXPECT_EQ(buttons, 17 + c.centreOffset) << r.screenText;
    ASSERT_GE(buttons, 0);
    EXPECT_NE(r.rows[size_t(buttons)].find("Cancel"), std::string::npos);
    EXPECT_EQ(r.rows[size_t(buttons)].find("Continue"), std::string::npos);
  }
}

TEST_F(ErrorBoxEndToEnd, TryAgainAsksAgainAndCancelOrEscDropsTheJob) {
  // Try Again with the folder still missing: the box comes back.
  auto again = run(std::string(kContinue) + kPrintCard + "key Enter\n");
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_GE(again.rowContaining(kMessage4), 0) << again.screenText;

  for (const char* answer : {"key Tab\nkey Enter\n", "key Esc\n"}) {
    SCOPED_TRACE(answer);
    auto r = run(std::string(kContinue) + kPrintCard + answer + "screen after.txt\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(unreachable));
    EXPECT_EQ(r.rowContaining(kMessage4), -1);
  }
}

TEST_F(ErrorBoxEndToEnd, APrintCommandThatNeverEndsIsGivenUpAtItsTimeLimit) {
  setenv("TALLYVANE_PRINTER", "command:sleep 600", 1);
  setenv("TALLYVANE_PRINT_TIMEOUT", "1", 1);
  auto r = run(std::string(kContinue) + kPrintCard);
  unsetenv("TALLYVANE_PRINT_TIMEOUT");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;  // waiting in the box, not on the command
  EXPECT_FALSE(r.timedOut);
  EXPECT_GE(r.rowContaining(kMessage4), 0) << r.screenText;
}

}  // namespace
