// The memory budget (--memory) end to end: a budget too small to run is
// refused at start; every budget above that runs, showing the card or a
// message about memory, and never leaves the welcome box behind or stops
// answering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/fixture_cardfiles.h"

namespace {

namespace fx = tv::testsupport;
using fx::contains;

class MemoryBudgetEndToEnd : public fx::EndToEndTest {
 protected:
  fx::HeadlessRun runWith(size_t bytes, const std::string& script) const {
    fx::HeadlessOptions o;
    o.timeoutSeconds = 20;
    return EndToEndTest::run({"--memory", std::to_string(bytes), path("PEOPLE.TYF")}, script, o);
  }
};

TEST_F(MemoryBudgetEndToEnd, ABudgetTooSmallToRunIsRefusedAtStart) {
  ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann"}).size(), 1u);
  for (size_t bytes : {size_t(1000), size_t(16384), size_t(30000), size_t(43007)}) {
    auto r = runWith(bytes, "key Enter\n");
    EXPECT_NE(r.exitCode, 0) << bytes;
    EXPECT_NE(r.exitCode, 2) << bytes << ": it ran";
    EXPECT_TRUE(contains(r.stderrText, "too small")) << bytes << ": " << r.stderrText;
  }
}

// With too little memory to save what lies under it, the welcome box is
// cleared away when it closes, with or without a cardfile to show.
TEST_F(MemoryBudgetEndToEnd, TheWelcomeBoxGoesAwayOnTheLeastBudget) {
  auto r = EndToEndTest::run({"--memory", "43008"}, "key Enter\nscreen after.txt\n");
  const std::string after = shot(r, "after.txt");
  EXPECT_TRUE(contains(after, "CardFiles")) << after;
  EXPECT_FALSE(contains(after, "Welcome")) << after;
}

// Each budget from the smallest that runs up: past the welcome card, the
// card or a memory message, and the program still answers its keys.
TEST_F(MemoryBudgetEndToEnd, EveryBudgetAboveTheLeastRunsOrSaysMemoryIsShort) {
  ASSERT_EQ(fx::makeCardfile(path("PEOPLE.TYF"), fx::fixtureDesign(), {"Ann", "Bob"}).size(), 2u);
  for (size_t bytes = 43008; bytes <= 131072; bytes += 4096) {
    SCOPED_TRACE(bytes);
    auto r = runWith(bytes, "key Enter\nscreen after.txt\nkey Esc\nscreen later.txt\n" + fx::leaveScript());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::string after = shot(r, "after.txt"), later = shot(r, "later.txt");
    EXPECT_FALSE(contains(later, "Welcome")) << later;
    const bool card = contains(after, "Ann");
    const bool message = contains(after, "free memory");
    EXPECT_TRUE(card || message) << after;
  }
}

}  // namespace
