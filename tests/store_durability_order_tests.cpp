// The order in which the store makes its files durable, read from the file
// layer's record of operations: a power loss at any moment must find either
// the old file or the whole new one under the user's name, and never a
// header naming a table file that is not on disk. Kill tests cannot see a
// missing flush; the order can.
#include <algorithm>
#include <string>
#include <vector>

#include "store/cardfile.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

using platform::FileOp;
using Kind = platform::FileOp::Kind;

class DurabilityOrder : public StoreTest {
 protected:
  void record() {
    platform::FileFaultPlan plan;
    plan.recordOps = true;
    platform::setFileFaults(plan);
  }
  std::vector<FileOp> ops() const { return platform::recordedFileOps(); }
  // Index of the first operation from `from` on that matches, or -1.
  static int find(const std::vector<FileOp>& ops, Kind kind, const std::string& path, int from = 0) {
    for (int i = std::max(0, from); i < int(ops.size()); ++i)
      if (ops[size_t(i)].kind == kind && ops[size_t(i)].path == path) return i;
    return -1;
  }
  static int findRename(const std::vector<FileOp>& ops, const std::string& to) {
    for (int i = 0; i < int(ops.size()); ++i)
      if (ops[size_t(i)].kind == Kind::Rename && ops[size_t(i)].to == to) return i;
    return -1;
  }
  // The new file is on disk before it takes the old one's name, and the
  // rename itself is made durable by flushing the folder after it.
  void expectFlushedBeforeRename(const std::string& target) const {
    const std::vector<FileOp> all = ops();
    const int rename = findRename(all, target);
    ASSERT_GE(rename, 0) << "no rename onto " << target;
    const std::string made = all[size_t(rename)].path;
    const int lastWrite = [&] {
      int last = -1;
      for (int i = 0; i < rename; ++i)
        if (all[size_t(i)].kind == Kind::Write && all[size_t(i)].path == made) last = i;
      return last;
    }();
    ASSERT_GE(lastWrite, 0);
    const int flush = find(all, Kind::Flush, made, lastWrite);
    EXPECT_GE(flush, 0) << made << " is not flushed after its last write";
    EXPECT_LT(flush, rename) << made << " is flushed only after the rename";
    EXPECT_GT(find(all, Kind::FlushFolder, dir, rename), rename) << "the folder is not flushed after the rename";
  }
};

TEST_F(DurabilityOrder, ReplacingACardfileFlushesTheNewFileBeforeTheRename) {
  makeCardfile(path("r.tyf"), {"a", "b"});
  CardfileHandle h;
  record();
  ASSERT_EQ(OpenCardfile(OpenMode::kCreateReplace, h, path("r.tyf"), arena, place(makeDesign())), OpenResult::kSuccess);
  expectFlushedBeforeRename(path("r.tyf"));
  platform::clearFileFaults();
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

TEST_F(DurabilityOrder, CompactionFlushesTheNewFileBeforeTheRename) {
  makeCardfile(path("c.tyf"), {"a", "b", "c"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("c.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  MoveToCard(h, MoveMode::kNumber, 2);
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  record();
  ASSERT_EQ(compactCardfile(h, path("c.tyf")), CompactResult::kDone);
  expectFlushedBeforeRename(path("c.tyf"));
  platform::clearFileFaults();
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

// The first change of a session marks the header with the table file's
// number: the table file holds the table before that header is written.
TEST_F(DurabilityOrder, TheTableFileIsFlushedBeforeTheHeaderNamesIt) {
  makeCardfile(path("t.tyf"), {"a", "b"});
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("t.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
  record();
  MoveToCard(h, MoveMode::kNumber, 1);
  ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
  const std::vector<FileOp> all = ops();
  int header = -1;
  for (int i = 0; i < int(all.size()) && header < 0; ++i)
    if (all[size_t(i)].kind == Kind::Write && all[size_t(i)].path == path("t.tyf") && all[size_t(i)].position == 0)
      header = i;
  ASSERT_GE(header, 0) << "the header is not written";
  const int flush = find(all, Kind::Flush, h.tableFileName);
  EXPECT_GE(flush, 0) << "the table file is never flushed";
  EXPECT_LT(flush, header) << "the table file is flushed only after the header names it";
  platform::clearFileFaults();
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
}

}  // namespace
}  // namespace tv::store::testing
