// The program from its start: the welcome card is presented, and its
// " Continue" button leads to the empty work area with the menu bar.
#include <gtest/gtest.h>

#include "tests/support/headless.h"

namespace {

using tv::testsupport::runHeadless;

TEST(E2eCardEngine, WelcomeCardShowsAndContinueLeavesEmptyWorkArea) {
  auto welcome = runHeadless("");
  ASSERT_EQ(welcome.exitCode, 2) << welcome.stderrText;
  for (const char* text : {" Welcome  ", "V1.01", "Press Alt for menu selection", "Press F1 for Help", " Continue"})
    EXPECT_GE(welcome.rowContaining(text), 0) << text << "\n" << welcome.screenText;

  auto after = runHeadless("key Enter\n");
  ASSERT_EQ(after.exitCode, 2) << after.stderrText;
  EXPECT_EQ(after.rowContaining("Welcome"), -1) << after.screenText;
  EXPECT_EQ(after.rowContaining("Continue"), -1) << after.screenText;
  EXPECT_EQ(after.rowContaining("Tallyvane"), 0) << after.screenText;
  EXPECT_NE(after.rows.at(0).find("CardFiles"), std::string::npos);
  for (size_t r = 2; r + 1 < after.rows.size(); ++r)
    EXPECT_EQ(after.rows[r].find_first_not_of(' '), std::string::npos) << "row " << r << ": " << after.rows[r];
}

}  // namespace
