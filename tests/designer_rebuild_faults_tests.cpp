// A rebuild with every one of its writes failed in turn (or cut short), and
// separately with the program stopped (a child process _exits) at every
// write. After each trial the cardfile under its own name opens and holds
// every card as before the change or as after it; a rebuild that failed
// leaves the open cardfile usable and no temporary file beside it.
#include <sys/wait.h>

#include <optional>

#include "designer_rebuild_fixture.h"

namespace tv::store::testing {
namespace {

// What a cardfile holds: its record size, and per card its name, Count and
// identity.
struct Snapshot {
  uint32_t recordBytes = 0;
  std::vector<std::string> cards;
  bool operator==(const Snapshot&) const = default;
};

class RebuildFaults : public RebuildTest {
 protected:
  void SetUp() override {
    RebuildTest::SetUp();
    file = path("people.tyf");
    makePeople(file);
    pristine = readWholeFile(file);
    before = *snapshot();
    // A card a batch: every step between batches is tried too.
    designer::rebuildBatchBytes = 1;
    CardfileHandle h;
    openPeople(h, file);
    platform::setFileFaults({});
    ASSERT_EQ(designer::rebuildCardfile(h, file, changedDesign(h)), designer::RebuildResult::kDone);
    totalWrites = platform::fileWritesCounted();
    platform::clearFileFaults();
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    after = *snapshot();
    ASSERT_NE(before, after);
    ASSERT_GT(totalWrites, 20u);
  }

  void TearDown() override {
    designer::rebuildBatchBytes = kDefaultBatchBytes;
    RebuildTest::TearDown();
  }
  static inline const size_t kDefaultBatchBytes = designer::rebuildBatchBytes;

  // The folder as it was before the rebuild: the cardfile alone.
  void restore() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    writeWholeFile(file, pristine);
  }

  std::optional<Snapshot> snapshot() {
    CardfileHandle h;
    if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef) != OpenResult::kSuccess)
      return std::nullopt;
    Snapshot s;
    s.recordBytes = h.recordBytes;
    for (MoveToCard(h, MoveMode::kFirst); h.currentIndex < h.cardCount(); MoveToCard(h, MoveMode::kNext)) {
      CardId id{};
      if (ReadCard(h) != CardResult::kSuccess || ReadCardId(h, id) != CardResult::kSuccess) return std::nullopt;
      s.cards.push_back(nameOf(h) + "/" + std::to_string(count(h)) + "/" +
                        std::string(reinterpret_cast<const char*>(id.data()), id.size()));
    }
    if (CloseCardfile(h) != CloseResult::kSuccess) return std::nullopt;
    return s;
  }

  // `failedAs`: the result of a rebuild the fault stops (a short write is
  // a full disk, which the user may make room for and try again).
  void faultEveryWrite(uint64_t platform::FileFaultPlan::*fault, const std::string& trial,
                       designer::RebuildResult failedAs) {
    for (uint64_t n = 1; n <= totalWrites; ++n) {
      SCOPED_TRACE(trial + std::to_string(n));
      restore();
      CardfileHandle h;
      openPeople(h, file);
      const std::vector<std::string> names = this->names(h);
      platform::FileFaultPlan plan;
      plan.*fault = n;
      platform::setFileFaults(plan);
      designer::RebuildResult r = designer::rebuildCardfile(h, file, changedDesign(h));
      platform::clearFileFaults();
      // The open cardfile goes on, as it was or rebuilt (a fault while the
      // new file is made only moves it on to the next name), with nothing
      // left beside it.
      ASSERT_TRUE(r == failedAs || r == designer::RebuildResult::kDone) << int(r);
      EXPECT_EQ(this->names(h), names);
      EXPECT_EQ(h.currentIndex, 0u);
      EXPECT_TRUE(leftovers().empty());
      ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
      EXPECT_EQ(snapshot(), r == designer::RebuildResult::kDone ? after : before);
      failures += r == failedAs;
    }
    EXPECT_GT(failures, totalWrites / 2);
  }
  uint64_t failures = 0;

  std::string file;
  std::vector<uint8_t> pristine;
  Snapshot before, after;
  uint64_t totalWrites = 0;
};

TEST_F(RebuildFaults, EveryFailedWriteLeavesTheCardfileAsItWas) {
  faultEveryWrite(&platform::FileFaultPlan::failWrite, "failed write ", designer::RebuildResult::kFailed);
}

TEST_F(RebuildFaults, EveryShortWriteLeavesTheCardfileAsItWas) {
  faultEveryWrite(&platform::FileFaultPlan::shortWrite, "short write ", designer::RebuildResult::kDiskFull);
}

TEST_F(RebuildFaults, AStopAtEveryWriteLeavesTheOldOrTheNewCardfile) {
  for (uint64_t n = 1; n <= totalWrites; ++n) {
    SCOPED_TRACE("stop at write " + std::to_string(n));
    restore();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CardfileHandle h;
      platform::ArenaRef card = place(makeEmptyIndirectCard());
      if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, card) != OpenResult::kSuccess) _exit(2);
      platform::FileFaultPlan plan;
      plan.hookWrite = n;
      plan.hook = [](uint64_t) { _exit(0); };
      platform::setFileFaults(plan);
      // The stop ends the child inside the rebuild; coming back at all fails.
      static_cast<void>(designer::rebuildCardfile(h, file, changedDesign(h)));
      _exit(1);  // the stop never came
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::optional<Snapshot> now = snapshot();
    ASSERT_TRUE(now.has_value());
    EXPECT_TRUE(*now == before || *now == after);
  }
}

// Memory that runs short at any allocation of the rebuild: it fails as a
// whole or goes through, never half.
TEST_F(RebuildFaults, MemoryShortAtAnyAllocationLeavesTheCardfileAsItWasOrRebuilt) {
  int failed = 0;
  for (uint32_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    restore();
    CardfileHandle h;
    openPeople(h, file);
    const std::vector<uint8_t> design = changedDesign(h);
    arena.failAllocationAfter(n);
    designer::RebuildResult r = designer::rebuildCardfile(h, file, design);
    arena.failAllocationAfter(0);
    ASSERT_TRUE(r == designer::RebuildResult::kFailed || r == designer::RebuildResult::kDone)
        << int(designer::resultByte(r));
    failed += r == designer::RebuildResult::kFailed;
    EXPECT_EQ(names(h).size(), 3u);
    EXPECT_TRUE(leftovers().empty());
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    EXPECT_EQ(snapshot(), r == designer::RebuildResult::kDone ? after : before);
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace tv::store::testing
