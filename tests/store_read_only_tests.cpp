// Opening a cardfile only to read: nothing is written, to it or beside it,
// whether it was closed cleanly or changed and not closed; such a cardfile
// reads as the next read-write open will find it.
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>

#include "store/access.h"
#include "store/protection.h"
#include "store_fixture.h"

namespace tv::store::testing {
namespace {

using Cards = std::vector<std::string>;

class ReadOnlyTest : public StoreTest {
 protected:
  // Every file of the folder: name -> size and modification time.
  std::map<std::string, std::pair<uint64_t, int64_t>> folder() const {
    std::map<std::string, std::pair<uint64_t, int64_t>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      struct stat st {};
      stat(e.path().c_str(), &st);
      out[e.path().filename().string()] = {uint64_t(st.st_size),
                                           int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return out;
  }

  // Runs `change` on the open cardfile in a child that stops before its
  // write number `stopAt` (counted from the change's start); false when
  // the change finished before that write.
  bool stopDuring(const std::string& file, uint64_t stopAt, const std::function<void(CardfileHandle&)>& change) {
    pid_t pid = fork();
    if (pid == 0) {
      CardfileHandle h;
      if (OpenCardfile(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef) != OpenResult::kSuccess) _exit(3);
      platform::FileFaultPlan plan;
      plan.hookWrite = stopAt;
      plan.hook = [](uint64_t) { _exit(0); };
      platform::setFileFaults(plan);
      change(h);
      _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  Cards readOnlyNames(const std::string& file) {
    CardfileHandle h;
    EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, file, arena, platform::kNoRef), OpenResult::kSuccess);
    Cards out = names(h);
    EXPECT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    return out;
  }
};

TEST_F(ReadOnlyTest, ACleanCardfileIsReadWithoutAWriteAndRefusesEveryChange) {
  makeCardfile(path("r.tyf"), {"a", "b", "c"});
  const auto before = folder();
  CardfileHandle h;
  ASSERT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("r.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  EXPECT_EQ(folder(), before);  // no table file
  EXPECT_EQ(names(h), (Cards{"a", "b", "c"}));
  MoveToCard(h, MoveMode::kNumber, 2);
  CardId id{};
  ASSERT_EQ(ReadCardId(h, id), CardResult::kSuccess);
  MoveToCard(h, MoveMode::kFirst);
  EXPECT_EQ(MoveToCard(h, MoveMode::kFind, 0, &id), 2u);

  // Viewing only: every change is refused, and so is a writer beside it.
  uint32_t n = 0;
  std::vector<uint8_t> record(h.recordBytes, 0);
  EXPECT_EQ(CheckAccess(h, Access::kViewing), 0);
  EXPECT_EQ(InsertCard(h), CardResult::kRefused);
  EXPECT_EQ(InsertCards(h, record), CardResult::kRefused);
  EXPECT_EQ(DeleteCard(h), CardResult::kRefused);
  EXPECT_EQ(WriteCard(h), CardResult::kRefused);
  EXPECT_EQ(WriteCardId(h, id), CardResult::kRefused);
  EXPECT_EQ(AddPicture(h, makePicture(2, 1), n), CardCode::kRefused);
  EXPECT_EQ(compactCardfile(h, path("r.tyf")), CompactResult::kRefused);
  std::array<uint8_t, kPasswordBlockSize> passwords{};
  EXPECT_TRUE(readPasswordBlock(h, passwords));
  EXPECT_FALSE(writePasswordBlock(h, passwords));
  EXPECT_FALSE(writeHeader(h));
  uint8_t status = 0;
  getProtectStatus(h, status);
  EXPECT_EQ(status, ProtectStatus::kViewOnly);
  {
    CardfileHandle reader, writer;
    EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, reader, path("r.tyf"), arena, platform::kNoRef),
              OpenResult::kSuccess);
    EXPECT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, writer, path("r.tyf"), arena, platform::kNoRef),
              OpenResult::kOther);
  }
  ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
  EXPECT_EQ(folder(), before);

  // Only the opening modes; a missing file is missing.
  for (uint16_t mode : {OpenMode::kOpenOrCreate, OpenMode::kCreateReplace, OpenMode::kCreateNew})
    EXPECT_EQ(OpenCardfileToRead(mode, h, path("r.tyf"), arena, place(makeDesign())), OpenResult::kOther) << mode;
  EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenMatching, h, path("r.tyf"), arena, place(makeDesign())),
            OpenResult::kSuccess);
  closeUnchecked(h);
  EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("none.tyf"), arena, platform::kNoRef),
            OpenResult::kNotFound);
  EXPECT_EQ(folder(), before);
}

// Card entries are checked where they are read: a bad one fails its card,
// not the open; the table's tail is checked at the open.
TEST_F(ReadOnlyTest, ABadCardEntryFailsItsCardAndABadEndMarkerTheOpen) {
  makeCardfile(path("b.tyf"), {"a", "b", "c"});
  std::vector<uint8_t> file = readWholeFile(path("b.tyf"));
  const uint32_t table = CardfileHeader(file.data(), kHeaderSize).tableOffset();
  storeLE<uint32_t>(&file[table + kEntrySize], 3);  // card 2's record inside the header
  writeWholeFile(path("b.tyf"), file);
  CardfileHandle h;
  ASSERT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("b.tyf"), arena, platform::kNoRef),
            OpenResult::kSuccess);
  MoveToCard(h, MoveMode::kNumber, 2);
  EXPECT_EQ(ReadCard(h), CardResult::kOther);
  MoveToCard(h, MoveMode::kNumber, 3);
  ASSERT_EQ(ReadCard(h), CardResult::kSuccess);
  EXPECT_EQ(nameOf(h), "c");
  closeUnchecked(h);
  storeLE<uint32_t>(&file[table + 3 * kEntrySize], 0);  // the end marker
  writeWholeFile(path("b.tyf"), file);
  EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("b.tyf"), arena, platform::kNoRef),
            OpenResult::kNotCardfile);
}

// A stop at every write of a change: the cardfile read only shows the
// cards as before or after it, writes nothing, and agrees with what the
// read-write open (which repairs) finds next.
TEST_F(ReadOnlyTest, AChangedAndNotClosedCardfileReadsAsRecoveryWillFindIt) {
  const Cards start = {"a", "b", "c"};
  auto change = [](CardfileHandle& h) {
    MoveToCard(h, MoveMode::kFirst);
    std::vector<uint8_t> records;
    for (const char* name : {"x", "y"}) {
      setValues(h, name, 1);
      records.insert(records.end(), h.valueArea().begin(), h.valueArea().end());
    }
    // A stop cuts the change short wherever it falls: what it left is
    // checked below, not what these return.
    static_cast<void>(InsertCards(h, records));
    MoveToCard(h, MoveMode::kNumber, 4);
    static_cast<void>(DeleteCard(h));
  };
  const std::vector<Cards> states = {start, {"x", "y", "a", "b", "c"}, {"x", "y", "a", "c"}};
  bool stopped = true;
  for (uint64_t stopAt = 1; stopped; ++stopAt) {
    makeCardfile(path("s.tyf"), start);
    stopped = stopDuring(path("s.tyf"), stopAt, change);
    if (!stopped) break;  // the change went through before that write
    const auto before = folder();
    const Cards seen = readOnlyNames(path("s.tyf"));
    EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << "stop at write " << stopAt;
    EXPECT_EQ(folder(), before) << "stop at write " << stopAt;
    CardfileHandle h;
    ASSERT_EQ(OpenCardfile(OpenMode::kOpenWithDesign, h, path("s.tyf"), arena, platform::kNoRef), OpenResult::kSuccess);
    EXPECT_EQ(names(h), seen) << "stop at write " << stopAt;
    ASSERT_EQ(CloseCardfile(h), CloseResult::kSuccess);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
  }
  // Without its table file such a cardfile cannot be read either.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  makeCardfile(path("t.tyf"), start);
  ASSERT_TRUE(stopDuring(path("t.tyf"), 3, change));
  platform::deleteFile(path("~LW~1"));
  CardfileHandle h;
  EXPECT_EQ(OpenCardfileToRead(OpenMode::kOpenWithDesign, h, path("t.tyf"), arena, platform::kNoRef),
            OpenResult::kTableFileMissing);
}

}  // namespace
}  // namespace tv::store::testing
