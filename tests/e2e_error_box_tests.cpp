// The error box end to end: a print job the printer refuses brings up
// message 4 with "Try Again" and "Cancel" in the real program, centred for
// the screen's height; Try Again tries the job again, Cancel drops it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/fixture_cardfiles.h"
#include "tests/support/headless.h"

namespace {

namespace fs = std::filesystem;
namespace fx = tv::testsupport;

constexpr char kContinue[] = "key Enter\n";
constexpr char kPrintCard[] = "key Alt\nkey Right\nkey Right\nkey Down\nkey Down\nkey Down\nkey Enter\n";
constexpr char kLeave[] = "key Alt\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Down\nkey Enter\n";
constexpr char kMessage4[] = "An error has occurred while trying to access";

class ErrorBoxEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    dir = fs::temp_directory_path() / ("tveb_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // A file printer whose folder is missing takes the job and then cannot
    // deliver it: the refusal comes at the end of the job.
    unreachable = dir / "no such folder" / "printed.txt";
    setenv("TALLYVANE_PRINTER", ("file:" + unreachable.string()).c_str(), 1);
    ASSERT_TRUE(fs::exists(fx::tallyvaneBinary())) << "build the tallyvane target first";
    ASSERT_EQ(fx::makeCardfile((dir / "PEOPLE.TYF").string(), fx::fixtureDesign(), {"Ann"}).size(), 1u);
  }
  void TearDown() override {
    unsetenv("TALLYVANE_PRINTER");
    fs::remove_all(dir);
  }
  fx::HeadlessRun run(const std::string& script, int rows = 25) {
    fx::HeadlessOptions o;
    o.rows = rows;
    o.workDir = (dir / "run").string();
    o.args = {(dir / "PEOPLE.TYF").string()};
    return fx::runHeadless(script, o);
  }
  static int rowOf(const fx::HeadlessRun& r, const std::string& text) {
    for (size_t i = 0; i < r.rows.size(); ++i)
      if (r.rows[i].find(text) != std::string::npos) return int(i);
    return -1;
  }

  fs::path dir;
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
    EXPECT_EQ(rowOf(r, kMessage4), 9 + c.centreOffset) << r.screenText;
    const int buttons = rowOf(r, "Try Again");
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
  EXPECT_GE(rowOf(again, kMessage4), 0) << again.screenText;

  for (const char* answer : {"key Tab\nkey Enter\n", "key Esc\n"}) {
    SCOPED_TRACE(answer);
    auto r = run(std::string(kContinue) + kPrintCard + answer + "screen after.txt\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(unreachable));
    EXPECT_EQ(rowOf(r, kMessage4), -1);
  }
}

}  // namespace
