// A scripted run of changes, with every one of its writes failed in turn,
// and separately with the program stopped (a child process _exits) at
// every write. After each trial the cardfile must open, pass the table
// checks and hold every card whose change had completed: the cards are as
// before the change in progress or as after it.
#include <sys/wait.h>

#include <memory>

#include "store/deleted_cards.h"
#include "store/private/table.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

using Cards = std::vector<std::string>;

// Parameter: the work buffer size; small buffers move tables piece by piece.
class FaultTest : public StoreTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    detail::setWorkBufferLimit(GetParam());
  }
  void TearDown() override {
    detail::setWorkBufferLimit(detail::kMaxWorkBytes);
    StoreTest::TearDown();
  }

  // One step of the script; it returns false when a service failed.
  struct Step {
    const char* what;
    std::function<bool(FaultTest&, CardfileHandle&)> run;
    std::function<void(Cards&)> effect;
  };

  static bool insertAt(CardfileHandle& h, uint32_t number, const std::string& name) {
    MoveToCard(h, MoveMode::kNumber, number);
    setValues(h, name, 1);
    return InsertCard(h) == CardResult::kSuccess;
  }

  // A batch of `count` cards named prefix0, prefix1, ... inserted at card `number`.
  static bool insertBatch(CardfileHandle& h, uint32_t number, const std::string& prefix, int count) {
    MoveToCard(h, MoveMode::kNumber, number);
    std::vector<uint8_t> records;
    for (int i = 0; i < count; ++i) {
      setValues(h, prefix + std::to_string(i), i);
      records.insert(records.end(), h.valueArea().begin(), h.valueArea().end());
    }
    return InsertCards(h, records) == CardResult::kSuccess;
  }
  static std::function<void(Cards&)> batchEffect(size_t at, const std::string& prefix, int count) {
    return [=](Cards& c) {
      Cards batch;
      for (int i = 0; i < count; ++i) batch.push_back(prefix + std::to_string(i));
      c.insert(c.begin() + std::ptrdiff_t(std::min(at, c.size())), batch.begin(), batch.end());
    };
  }

  // An import of a few thousand cards in batches, then a batch in front.
  // Small work buffers move the table in many pieces, each a write to
  // fault: the batches are smaller there.
  std::vector<Step> bulkScript() {
    auto file = path("f.tyf");
    const int per = GetParam() < 4096 ? 50 : 700;
    std::vector<Step> steps = {{"create",
                                [file](FaultTest& t, CardfileHandle& h) {
                                  return OpenCardfile(OpenMode::kCreateNew, h, file, t.arena, t.place(makeDesign())) ==
                                         OpenResult::kSuccess;
                                },
                                [](Cards&) {}}};
    for (int b = 0; b < 4; ++b) {
      const std::string prefix = "b" + std::to_string(b) + "-";
      steps.push_back(
          {"batch",
           [prefix, per](FaultTest&, CardfileHandle& h) { return insertBatch(h, h.cardCount() + 1, prefix, per); },
           batchEffect(SIZE_MAX, prefix, per)});
    }
    steps.push_back({"close", [](FaultTest&, CardfileHandle& h) { return CloseCardfile(h) == CloseResult::kSuccess; },
                     [](Cards&) {}});
    steps.push_back({"reopen",
                     [file](FaultTest& t, CardfileHandle& h) {
                       return OpenCardfile(OpenMode::kOpenWithDesign, h, file, t.arena, platform::kNoRef) ==
                              OpenResult::kSuccess;
                     },
                     [](Cards&) {}});
    steps.push_back({"batch in front", [per](FaultTest&, CardfileHandle& h) { return insertBatch(h, 1, "f", per / 2); },
                     batchEffect(0, "f", per / 2)});
    steps.push_back({"close again",
                     [](FaultTest&, CardfileHandle& h) { return CloseCardfile(h) == CloseResult::kSuccess; },
                     [](Cards&) {}});
    return steps;
  }

  // The card deleted last back where `mode` moves to, with its identity.
  static bool putBackNewest(CardfileHandle& h, uint16_t mode) {
    const std::vector<DeletedCard> deleted = findDeletedCards(h);
    if (deleted.empty() || !deleted[0].idKnown) return false;
    MoveToCard(h, mode);
    return putBackCard(h, deleted[0].recordOffset, deleted[0].id) == CardResult::kSuccess;
  }

  std::vector<Step> script() {
    if (bulk) return bulkScript();
    auto file = path("f.tyf");
    // The names of the cards deleted and put back, as the effects see them.
    auto last = std::make_shared<std::string>(), first = std::make_shared<std::string>();
    return {
        {"create",
         [file](FaultTest& t, CardfileHandle& h) {
           return OpenCardfile(OpenMode::kCreateNew, h, file, t.arena, t.place(makeDesign())) == OpenResult::kSuccess;
         },
         [](Cards&) {}},
        {"append 1", [](FaultTest&, CardfileHandle& h) { return insertAt(h, 1, "c1"); },
         [](Cards& c) { c.insert(c.begin(), "c1"); }},
        {"append 2", [](FaultTest&, CardfileHandle& h) { return insertAt(h, 2, "c2"); },
         [](Cards& c) { c.push_back("c2"); }},
        {"append 3", [](FaultTest&, CardfileHandle& h) { return insertAt(h, 3, "c3"); },
         [](Cards& c) { c.push_back("c3"); }},
        {"close", [](FaultTest&, CardfileHandle& h) { return CloseCardfile(h) == CloseResult::kSuccess; },
         [](Cards&) {}},
        {"reopen",
         [file](FaultTest& t, CardfileHandle& h) {
           return OpenCardfile(OpenMode::kOpenWithDesign, h, file, t.arena, platform::kNoRef) == OpenResult::kSuccess;
         },
         [](Cards&) {}},
        {"insert at front", [](FaultTest&, CardfileHandle& h) { return insertAt(h, 1, "front"); },
         [](Cards& c) { c.insert(c.begin(), "front"); }},
        {"picture",
         [](FaultTest&, CardfileHandle& h) {
           uint32_t n = 0;
           return AddPicture(h, makePicture(6, 0x3C), n) == 0;
         },
         [](Cards&) {}},
        {"delete second",
         [](FaultTest&, CardfileHandle& h) {
           MoveToCard(h, MoveMode::kNumber, 2);
           return DeleteCard(h) == CardResult::kSuccess;
         },
         [](Cards& c) { c.erase(c.begin() + 1); }},
        {"rewrite third",
         [](FaultTest&, CardfileHandle& h) {
           MoveToCard(h, MoveMode::kNumber, 3);
           setValues(h, "new3", 3);
           return WriteCard(h) == CardResult::kSuccess;
         },
         [](Cards& c) { c[2] = "new3"; }},
        {"compact", [file](FaultTest&, CardfileHandle& h) { return compactCardfile(h, file) == CompactResult::kDone; },
         [](Cards&) {}},
        {"insert middle", [](FaultTest&, CardfileHandle& h) { return insertAt(h, 2, "mid"); },
         [](Cards& c) { c.insert(c.begin() + 1, "mid"); }},
        {"delete last",
         [](FaultTest&, CardfileHandle& h) {
           MoveToCard(h, MoveMode::kEnd);
           MoveToCard(h, MoveMode::kPrevious);
           return DeleteCard(h) == CardResult::kSuccess;
         },
         [last](Cards& c) {
           *last = c.back();
           c.pop_back();
         }},
        {"put the last back", [](FaultTest&, CardfileHandle& h) { return putBackNewest(h, MoveMode::kEnd); },
         [last](Cards& c) { c.push_back(*last); }},
        {"close again", [](FaultTest&, CardfileHandle& h) { return CloseCardfile(h) == CloseResult::kSuccess; },
         [](Cards&) {}},
        {"open to put back",
         [file](FaultTest& t, CardfileHandle& h) {
           if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, t.arena, platform::kNoRef) != OpenResult::kSuccess)
             return false;
           MoveToCard(h, MoveMode::kFirst);
           return DeleteCard(h) == CardResult::kSuccess && CloseCardfile(h) == CloseResult::kSuccess &&
                  OpenCardfile(OpenMode::kOpenWithDesign, h, file, t.arena, platform::kNoRef) == OpenResult::kSuccess;
         },
         [first](Cards& c) {
           *first = c.front();
           c.erase(c.begin());
         }},
        // After the restart, from the log behind the table.
        {"put the first back", [](FaultTest&, CardfileHandle& h) { return putBackNewest(h, MoveMode::kFirst); },
         [first](Cards& c) { c.insert(c.begin(), *first); }},
        {"close last", [](FaultTest&, CardfileHandle& h) { return CloseCardfile(h) == CloseResult::kSuccess; },
         [](Cards&) {}},
    };
  }

  // Runs the script until a step fails; returns the number of steps done.
  size_t runScript(CardfileHandle& h) {
    std::vector<Step> steps = script();
    for (size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].run(*this, h)) return i;
    return steps.size();
  }

  // The writes each step starts at, from a run without faults, and the
  // cards after each step.
  void dryRun() {
    std::vector<Step> steps = script();
    CardfileHandle h;
    Cards cards;
    platform::setFileFaults({});
    for (const Step& s : steps) {
      firstWrite.push_back(platform::fileWritesCounted() + 1);
      ASSERT_TRUE(s.run(*this, h)) << s.what;
      s.effect(cards);
      after.push_back(cards);
    }
    totalWrites = platform::fileWritesCounted();
    platform::clearFileFaults();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }

  size_t stepOfWrite(uint64_t n) const {
    size_t s = 0;
    while (s + 1 < firstWrite.size() && firstWrite[s + 1] <= n) ++s;
    return s;
  }

  // After a fault in step `s`: the file (if the create got that far) opens
  // and holds the cards as before or after that step. `s` = the number of
  // steps means all of them went through.
  void checkAfterFault(size_t s, const std::string& trial) {
    std::vector<Step> steps = script();
    Cards before = s == 0 ? Cards{} : after[s - 1];
    Cards later = s < steps.size() ? after[s] : after.back();
    std::string where = s < steps.size() ? steps[s].what : "(none failed)";
    {
      CardfileHandle h;
      OpenResult r = OpenCardfile(OpenMode::kOpenWithDesign, h, path("f.tyf"), arena, platform::kNoRef);
      if (s > 0 || r == OpenResult::kSuccess) {
        ASSERT_EQ(r, OpenResult::kSuccess) << trial << " in step " << where;
        Cards now = names(h);
        EXPECT_TRUE(now == before || now == later) << trial << " in step " << where;
        EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess) << trial;
      }
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }

  // For n = 1 to the writes of the dry run: the script with the n-th write
  // faulted as `fault` says, then the check of what the file holds.
  void faultEveryWrite(uint64_t platform::FileFaultPlan::*fault, const std::string& trial) {
    for (uint64_t n = 1; n <= totalWrites; ++n) {
      size_t failedStep = 0;
      {
        CardfileHandle h;
        platform::FileFaultPlan plan;
        plan.*fault = n;
        platform::setFileFaults(plan);
        failedStep = runScript(h);
        platform::clearFileFaults();
        // The program goes on no further: the handle is dropped unclosed.
      }
      checkAfterFault(failedStep, trial + std::to_string(n));
    }
  }

  bool bulk = false;  // runs bulkScript()
  void stopAtEveryWrite();
  std::vector<uint64_t> firstWrite;
  std::vector<Cards> after;
  uint64_t totalWrites = 0;
};

TEST_P(FaultTest, EveryFailedWriteLeavesAWholeCardfile) {
  dryRun();
  ASSERT_GT(totalWrites, 20u);
  faultEveryWrite(&platform::FileFaultPlan::failWrite, "failed write ");
}

TEST_P(FaultTest, EveryShortWriteLeavesAWholeCardfile) {
  dryRun();
  faultEveryWrite(&platform::FileFaultPlan::shortWrite, "short write ");
}

TEST_P(FaultTest, AStopAtEveryWriteLeavesAWholeCardfile) {
  dryRun();
  stopAtEveryWrite();
}

// Batches: every card of the batches that completed is there, and the
// batch in progress is there whole or not at all.
TEST_P(FaultTest, BulkInsertsSurviveEveryFailedWriteAndEveryStop) {
  bulk = true;
  dryRun();
  faultEveryWrite(&platform::FileFaultPlan::failWrite, "failed write ");
  faultEveryWrite(&platform::FileFaultPlan::shortWrite, "short write ");
  stopAtEveryWrite();
}

void FaultTest::stopAtEveryWrite() {
  for (uint64_t n = 1; n <= totalWrites; ++n) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CardfileHandle h;
      platform::FileFaultPlan plan;
      plan.hookWrite = n;
      plan.hook = [](uint64_t) { _exit(0); };
      platform::setFileFaults(plan);
      runScript(h);
      _exit(1);  // the stop never came
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "write " << n << " status " << status;
    checkAfterFault(stepOfWrite(n), "stop at write " + std::to_string(n));
  }
}

// A failed change is set right in the same run: the next change works on
// a whole table.
TEST_P(FaultTest, TheRunGoesOnAfterAFailedChange) {
  makeCardfile(path("g.tyf"), {"a", "b"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("g.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  for (uint64_t n = 1; n <= 6; ++n) {
    platform::FileFaultPlan plan;
    plan.failWrite = n;
    platform::setFileFaults(plan);
    bool ok = insertAt(h, 1, "x" + std::to_string(n));
    platform::clearFileFaults();
    if (!ok) { EXPECT_EQ(h.cardCount(), names(h).size()); }
  }
  ASSERT_TRUE(insertAt(h, 1, "last"));
  Cards now = names(h);
  EXPECT_EQ(now.front(), "last");
  EXPECT_EQ(now.back(), "b");
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("g.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), now);
}

INSTANTIATE_TEST_SUITE_P(WorkBuffers, FaultTest, ::testing::Values(detail::kMaxWorkBytes, size_t(192)));

}  // namespace
}  // namespace tv::store::testing
