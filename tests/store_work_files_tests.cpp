// Work files that stopped runs leave beside cardfiles: taken up again when
// nothing needs them, kept while a running program holds one or a changed
// cardfile names it.
#include <filesystem>

#include "store/format.h"
#include "store/work_files.h"
#include "tests/store_fixture.h"

namespace tv::store::testing {
namespace {

namespace fs = std::filesystem;

class WorkFilesTest : public StoreTest {
 protected:
  void leaveStaleTables(unsigned count) {
    for (unsigned n = 1; n <= count; ++n) writeWholeFile(temporaryFileName(path("A.TYF"), "~LW~", n), {1, 2, 3});
  }
  int workFilesLeft() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += isWorkFileName(e.path().filename().string());
    return n;
  }
};

TEST_F(WorkFilesTest, StaleTableFilesDoNotStopCardfilesFromOpening) {
  makeCardfile(path("A.TYF"), {"Ann"});
  leaveStaleTables(255);
  CardfileHandle h;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("A.TYF"), arena, platform::kNoRef), OpenResult::kSuccess);
  EXPECT_EQ(names(h), std::vector<std::string>{"Ann"});
  EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_EQ(workFilesLeft(), 254);  // the one its open took up is gone with its close
  EXPECT_EQ(staleWorkFiles(dir + "/").size(), 254u);
}

TEST_F(WorkFilesTest, TablesInUseOrNamedByAChangedCardfileAreKept) {
  makeCardfile(path("A.TYF"), {"Ann"});
  makeCardfile(path("B.TYF"), {"Bob"});
  // A: changed and not closed (its table lives in its ~LW~ file).
  CardfileHandle changed;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, changed, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  setValues(changed, "Abe", 1);
  MoveToCard(changed, MoveMode::kEnd);
  ASSERT_EQ(InsertCard(changed), CardResult::kSuccess);
  const std::string changedTable = changed.tableFileName;
  platform::closeFile(changed.tableFile);  // the program stops here
  platform::closeFile(changed.cardfile);
  changed = CardfileHandle();

  // B: open in a running program.
  CardfileHandle open;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, open, path("B.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  for (const std::string& kept : {changedTable, open.tableFileName}) {
    EXPECT_FALSE(removeStaleWorkFile(kept)) << kept;
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_TRUE(staleWorkFiles(dir + "/").empty());

  // A link is never taken for a stale file, whatever it points at.
  fs::create_symlink(path("A.TYF"), temporaryFileName(path("A.TYF"), "~LW~", 9));
  EXPECT_FALSE(removeStaleWorkFile(temporaryFileName(path("A.TYF"), "~LW~", 9)));

  EXPECT_EQ(CloseCardfile(open), CloseResult::kSuccess);
  CardfileHandle again;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, again, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(names(again), (std::vector<std::string>{"Ann", "Abe"}));
  EXPECT_EQ(CloseCardfile(again), CloseResult::kSuccess);
}

TEST_F(WorkFilesTest, WorkFileNamesAreRecognisedExactly) {
  for (const char* yes : {"~LW~1", "~LW~FF", "~LC~9", "~LI~01", "~LS~2", "~LP~A"})
    EXPECT_TRUE(isWorkFileName(yes)) << yes;
  for (const char* no : {"~LW~", "~LW~0", "~LW~10", "~LW~1F0", "~LX~1", "~lw~1", "LW~1", "~LW~g"})
    EXPECT_FALSE(isWorkFileName(no)) << no;
}

}  // namespace
}  // namespace tv::store::testing

namespace tv::store::testing {
namespace {

TEST_F(WorkFilesTest, ACompactedCardfileStoppedBeforeLeaveLeavesNoTableFileAfterItsNextClose) {
  makeCardfile(path("A.TYF"), {"Ann", "Bob", "Cy"});
  {
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("A.TYF"), arena, platform::kNoRef), OpenResult::kSuccess);
    MoveToCard(h, MoveMode::kNumber, 2);
    ASSERT_EQ(DeleteCard(h), CardResult::kSuccess);
    ASSERT_EQ(compactCardfile(h, path("A.TYF")), CompactResult::kDone);
    platform::closeFile(h.tableFile);  // the program stops here
    platform::closeFile(h.cardfile);
    h = CardfileHandle();
  }
  CardfileHandle again;
  ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, again, path("A.TYF"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(names(again), (std::vector<std::string>{"Ann", "Cy"}));
  ASSERT_EQ(CloseCardfile(again), CloseResult::kSuccess);
  EXPECT_EQ(workFilesLeft(), 0);
}

}  // namespace
}  // namespace tv::store::testing
