// A sort with every one of its writes failed in turn, every read failed in
// turn, and the program stopped (a child process _exits) at every write.
// Afterwards the cardfile opens with every card once, in the old order or
// the new; a failed sort reports it and leaves the old order; and the next
// sort clears away a sort file that a stop left behind.
#include <sys/wait.h>

#include <set>

#include "tests/shell_sort_fixture.h"

namespace tv::shell::sort_test {
namespace {

using Orders = std::vector<int>;

constexpr int kCards = 90;

// Parameter: the paragraphs left free for the sort; few make it go
// through runs and merge passes in the sort file.
class SortFaultTest : public SortTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    SortTest::SetUp();
    const size_t text = design.addText(6);
    for (int i = 0; i < kCards; ++i) {
      Record r = blankRecord();
      design.setText(r, text, std::to_string(5000 - i), true);
      records.push_back(r);
      oldOrder.push_back(i);
      newOrder.push_back(kCards - 1 - i);
    }
    makeCardfile(records);
  }

  // The folder holds the unsorted cardfile alone again.
  void remake() {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    makeCardfile(records);
  }

  // Opens and sorts with `plan` in force; the result.
  SortResult sortWith(store::CardfileHandle& h, const platform::FileFaultPlan& plan, SortStats* stats = nullptr) {
    open(h);
    const uint32_t free = arena.largestFreeParagraphs();
    const platform::ArenaRef filler = GetParam() < free ? arena.allocate(free - GetParam()) : platform::kNoRef;
    platform::setFileFaults(plan);
    const SortResult result = sort(h, {"Field 0"}, 1, stats);
    writes = platform::fileWritesCounted();
    reads = platform::fileReadsCounted();
    platform::clearFileFaults();
    arena.free(filler);
    return result;
  }

  // The order in the file as it opens now.
  Orders reopened() {
    store::CardfileHandle h;
    open(h);
    Orders o = order(h);
    EXPECT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess);
    return o;
  }

  std::vector<Record> records;
  Orders oldOrder, newOrder;
  uint64_t writes = 0, reads = 0;  // by the last sortWith
};

TEST_P(SortFaultTest, EveryFailedWriteOrReadLeavesTheOldOrder) {
  {
    store::CardfileHandle h;
    SortStats stats;
    ASSERT_EQ(sortWith(h, {}, &stats), SortResult::kSorted);
    if (GetParam() < 1000) { EXPECT_GT(stats.mergePasses, 1u); }
    EXPECT_EQ(order(h), newOrder);
    // Unclosed: the next open finds the changed file and its table.
  }
  ASSERT_EQ(reopened(), newOrder);
  remake();
  const uint64_t allWrites = writes, allReads = reads;
  std::set<SortResult> seen;
  for (uint64_t n = 1; n <= allWrites + allReads; ++n) {
    platform::FileFaultPlan plan;
    if (n <= allWrites) plan.failWrite = n;
    else plan.failRead = n - allWrites;
    const std::string trial =
        (n <= allWrites ? "write " : "read ") + std::to_string(n <= allWrites ? n : n - allWrites);
    store::CardfileHandle h;
    const SortResult result = sortWith(h, plan);
    seen.insert(result);
    // Only a read behind the new order's commit (the current card's entry)
    // can fail and leave the sort done.
    const Orders& expected = result == SortResult::kSorted ? newOrder : oldOrder;
    EXPECT_TRUE(n > allWrites || result != SortResult::kSorted) << trial;
    EXPECT_EQ(order(h), expected) << trial;
    EXPECT_TRUE(filesStarting("~LS~").empty()) << trial;
    ASSERT_EQ(store::CloseCardfile(h), store::CloseResult::kSuccess) << trial;
    EXPECT_EQ(reopened(), expected) << trial;
    if (result == SortResult::kSorted) remake();
  }
  EXPECT_TRUE(seen.count(SortResult::kShortWrite));
  if (GetParam() < 1000) {
    EXPECT_TRUE(seen.count(SortResult::kSortFileFailed));
    EXPECT_TRUE(seen.count(SortResult::kReadFailed));
  }
}

TEST_P(SortFaultTest, AStopAtEveryWriteLeavesTheOldOrderOrTheNew) {
  {
    store::CardfileHandle h;
    ASSERT_EQ(sortWith(h, {}), SortResult::kSorted);
  }
  remake();
  const uint64_t allWrites = writes;
  bool sawOld = false, sawNew = false;
  for (uint64_t n = 1; n <= allWrites + 1; ++n) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      store::CardfileHandle h;
      platform::FileFaultPlan plan;
      plan.hookWrite = n;
      plan.hook = [](uint64_t) { _exit(0); };
      // The stop ends the child inside the sort; what it left is checked below.
      static_cast<void>(sortWith(h, plan));
      _exit(n > allWrites ? 0 : 1);  // past the last write the sort ends by itself
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "write " << n << " status " << status;
    const Orders now = reopened();
    EXPECT_TRUE(now == oldOrder || now == newOrder) << "stop at write " << n;
    (now == oldOrder ? sawOld : sawNew) = true;
    // The next sort goes through, and takes away what the stop left.
    {
      store::CardfileHandle h;
      ASSERT_EQ(sortWith(h, {}), SortResult::kSorted) << "after a stop at write " << n;
      EXPECT_EQ(order(h), newOrder);
      store::closeUnchecked(h);
    }
    EXPECT_TRUE(filesStarting("~LS~").empty()) << "after a stop at write " << n;
    remake();
  }
  EXPECT_TRUE(sawOld && sawNew);
}

INSTANTIATE_TEST_SUITE_P(FreeMemory, SortFaultTest, ::testing::Values(uint32_t(1) << 20, uint32_t(70)));

}  // namespace
}  // namespace tv::shell::sort_test
