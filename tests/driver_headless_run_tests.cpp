// The built program run headless: a used-up script stops it with exit code 2
// and the screen written, as end-to-end tests rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/headless.h"

namespace tv::testsupport {
namespace {

class HeadlessProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a build without the program reports
    // skipped tests, not failures.
    if (access(tallyvaneBinary().c_str(), X_OK) != 0) GTEST_SKIP() << "tallyvane is not built";
  }
};

TEST_F(HeadlessProgram, UsedUpScriptStopsWithCodeTwoAndWritesTheScreen) {
  HeadlessOptions options;
  options.png = true;
  // The script holds only a comment, so it is used up while the program still waits for input.
  HeadlessRun run = runHeadless("# nothing but waiting\n", options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 2) << run.stderrText;
  ASSERT_EQ(run.rows.size(), 25u);
  EXPECT_EQ(run.rowContaining("Tallyvane"), 0);
  EXPECT_FALSE(run.pngPath.empty());
}

TEST_F(HeadlessProgram, TallerScreensAndMidRunDumps) {
  HeadlessOptions options;
  options.rows = 43;
  HeadlessRun run = runHeadless("screen early.txt\n", options);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.rows.size(), 43u);
  // A screen command with a bare name writes into the run's own work directory.
  EXPECT_EQ(access((run.workDir + "/early.txt").c_str(), R_OK), 0);
}

TEST_F(HeadlessProgram, ABadScriptIsRefusedBeforeAnythingRuns) {
  HeadlessRun run = runHeadless("key NoSuchKey\n");
  // Code 1 marks a refused script and 2 a used-up one. The empty rows show that no screen was
  // written.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.stderrText.find("line 1"), std::string::npos);
  EXPECT_TRUE(run.rows.empty());
}

}  // namespace
}  // namespace tv::testsupport
