// The table of a cardfile open to change: held in memory in pieces, and in
// its table file as the table at the session's first change followed by a
// record of each edit. A stop anywhere in a long session (its record of
// edits folded back into the cardfile on the way), and a table file as an
// earlier program left it (the table alone) open as the cards were.
#include <sys/wait.h>

#include <random>

#include "store/private/table.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

using Cards = std::vector<std::string>;

// Random edits, small and across many pieces, against a flat copy.
TEST(TableImage, EditsAndReadsAgreeWithAFlatTable) {
  detail::TableImage image;
  std::vector<uint8_t> flat;
  std::mt19937 rng(7);
  auto bytes = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
  };
  const std::vector<uint8_t> start = bytes(200000);
  image.append(start);
  flat = start;
  for (int step = 0; step < 3000; ++step) {
    const uint64_t at = flat.empty() ? 0 : rng() % (flat.size() + 1);
    // Mostly one entry; now and then a run longer than a piece.
    const bool big = step % 100 == 0;
    const size_t most = flat.size() - at;
    const size_t remove = std::min<size_t>(most, big ? rng() % 100000 : (rng() % 2) * 12);
    const std::vector<uint8_t> insert = bytes(big ? rng() % 100000 : (rng() % 2) * 12);
    image.replace(at, remove, insert);
    flat.erase(flat.begin() + std::ptrdiff_t(at), flat.begin() + std::ptrdiff_t(at + remove));
    flat.insert(flat.begin() + std::ptrdiff_t(at), insert.begin(), insert.end());
    ASSERT_EQ(image.size(), flat.size()) << "step " << step;
    const uint64_t from = flat.empty() ? 0 : rng() % flat.size();
    std::vector<uint8_t> got(std::min<size_t>(flat.size() - from, rng() % 70000));
    ASSERT_EQ(image.read(from, got), got.size());
    ASSERT_TRUE(std::equal(got.begin(), got.end(), flat.begin() + std::ptrdiff_t(from))) << "step " << step;
  }
  std::vector<uint8_t> whole(flat.size());
  ASSERT_EQ(image.read(0, whole), whole.size());
  EXPECT_EQ(whole, flat);
  std::vector<uint8_t> past(4);
  EXPECT_EQ(image.read(flat.size(), past), 0u);
}

class TableFileTest : public StoreTest {
 protected:
  void TearDown() override {
    detail::setFoldLimit(uint64_t(16) << 20);
    StoreTest::TearDown();
  }
  // Inserts and deletes in turn (`edits` of them, a card in front each
  // time, every third one deleted again), in a child process stopped at
  // its `stopAt`-th write (0: not stopped); true when it stopped.
  bool editAndStop(const std::string& file, int edits, uint64_t stopAt) {
    pid_t pid = fork();
    if (pid == 0) {
      CardfileHandle h;
      if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef) != OpenResult::kSuccess) _exit(3);
      if (stopAt > 0) {
        platform::FileFaultPlan plan;
        plan.hookWrite = stopAt;
        plan.hook = [](uint64_t) { _exit(0); };
        platform::setFileFaults(plan);
      }
      for (int i = 0; i < edits; ++i) {
        MoveToCard(h, MoveMode::kFirst);
        setValues(h, "e" + std::to_string(i), i);
        if (InsertCard(h) != CardResult::kSuccess) _exit(4);
        if (i % 3 == 2 && DeleteCard(h) != CardResult::kSuccess) _exit(4);
      }
      _exit(stopAt > 0 ? 1 : 0);  // stopped without a close
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << status;
    return stopAt > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The cards after each change of editAndStop, from `start`.
  static std::vector<Cards> statesOf(const Cards& start, int edits) {
    std::vector<Cards> states = {start};
    Cards c = start;
    for (int i = 0; i < edits; ++i) {
      c.insert(c.begin(), "e" + std::to_string(i));
      states.push_back(c);
      if (i % 3 == 2) {
        c.erase(c.begin());
        states.push_back(c);
      }
    }
    return states;
  }
  Cards readOnlyNames(const std::string& file) {
    CardfileHandle h;
    EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef), OpenResult::kSuccess);
    Cards out = names(h);
    closeUnchecked(h);
    return out;
  }
  Cards openNames(const std::string& file) {
    CardfileHandle h;
    EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef), OpenResult::kSuccess);
    Cards out = names(h);
    EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    return out;
  }
};

// Folded in at every chance (the record of edits may grow to twice the
// table): a stop at any write, the fold's among them, leaves the cards of
// some completed change in order, to a read and to the open that repairs.
TEST_F(TableFileTest, AStopAtEveryWriteOfALongSessionLeavesACompletedChange) {
  detail::setFoldLimit(0);
  const Cards start = {"a", "b"};
  const int edits = 12;
  const std::vector<Cards> states = statesOf(start, edits);
  for (uint64_t stopAt = 1;; ++stopAt) {
    makeCardfile(path("l.tyf"), start);
    if (!editAndStop(path("l.tyf"), edits, stopAt)) break;
    const Cards seen = readOnlyNames(path("l.tyf"));
    EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << "stop at write " << stopAt;
    EXPECT_EQ(openNames(path("l.tyf")), seen) << "stop at write " << stopAt;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  makeCardfile(path("l.tyf"), start);
  editAndStop(path("l.tyf"), edits, 0);
  EXPECT_EQ(openNames(path("l.tyf")), states.back());
}

// A table file that holds the table alone from its first byte, as an
// earlier program kept it while the cardfile was open: read as it stands,
// and taken back into the cardfile by the next open to change it.
TEST_F(TableFileTest, ATableFileOfTheTableAloneIsReadAndTakenBack) {
  makeCardfile(path("p.tyf"), {"a"});
  editAndStop(path("p.tyf"), 2, 0);
  const Cards expected = {"e1", "e0", "a"};
  std::vector<uint8_t> table;
  {
    platform::FileHandle cardfile = platform::kNoFile, tableFile = platform::kNoFile;
    ASSERT_EQ(platform::openFile(path("p.tyf"), platform::FileMode::Read, cardfile), platform::FileError::None);
    ASSERT_EQ(platform::openFile(path("~LW~1"), platform::FileMode::Read, tableFile), platform::FileError::None);
    EXPECT_TRUE(readChangedCardfileTable(cardfile, tableFile, table));
    platform::closeFile(cardfile);
    platform::closeFile(tableFile);
  }
  writeWholeFile(path("~LW~1"), table);
  EXPECT_EQ(readOnlyNames(path("p.tyf")), expected);
  {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("p.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    const std::vector<uint8_t> onDisk = readWholeFile(path("p.tyf"));
    EXPECT_EQ(CardfileHeader(const_cast<uint8_t*>(onDisk.data()), kHeaderSize).flags() & 0xFF, 0)
        << "the cardfile is whole again";
    EXPECT_EQ(names(h), expected);
    MoveToCard(h, MoveMode::kFirst);
    ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
    h = CardfileHandle();  // stopped again, with the new table file
  }
  EXPECT_EQ(openNames(path("p.tyf")), (Cards{"e0", "a"}));
}

}  // namespace
}  // namespace tv::store::testing
