// The file layer: error codes, locks and fault injection.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace tv::platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tv-files-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override {
    // The fault plan is not tied to a handle, so one left set could strike the reads and writes of
    // the next test.
    clearFileFaults();
    std::filesystem::remove_all(dir);
  }
  std::string path(const char* n) { return dir + "/" + n; }
  std::string dir;
};

TEST_F(FilesTest, OpenModesReportWhatHappened) {
  FileHandle f;
  EXPECT_EQ(openFile(path("x"), FileMode::ReadWrite, f), FileError::NotFound);
  EXPECT_EQ(f, kNoFile);
  ASSERT_EQ(openFile(path("x"), FileMode::CreateNew, f), FileError::None);
  closeFile(f);
  EXPECT_EQ(f, kNoFile);
  EXPECT_EQ(openFile(path("x"), FileMode::CreateNew, f), FileError::Exists);
  EXPECT_EQ(openFile(dir, FileMode::Read, f), FileError::Access);  // a folder is no file
  // Nor is a FIFO, and opening one must not wait for a writer.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(openFile(path("fifo"), FileMode::Read, f), FileError::Access);
  EXPECT_EQ(f, kNoFile);
  // OpenOrCreate makes a missing file, but not the folder it should lie in.
  EXPECT_EQ(openFile(path("none/x"), FileMode::OpenOrCreate, f), FileError::NotFound);
  EXPECT_TRUE(fileExists(path("x")));
  EXPECT_EQ(renameFile(path("x"), path("y")), FileError::None);
  EXPECT_EQ(deleteFile(path("x")), FileError::NotFound);
  EXPECT_EQ(deleteFile(path("y")), FileError::None);
}

TEST_F(FilesTest, ReadWriteSeekSizeTruncate) {
  FileHandle f;
  ASSERT_EQ(openFile(path("d"), FileMode::CreateNew, f), FileError::None);
  std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(writeFile(f, bytes).ok());
  // The first write fills bytes 0 to 5 and this one 10 to 15, so the size becomes 16 with a gap of
  // four between them.
  EXPECT_TRUE(writeAt(f, 10, bytes).ok());
  uint64_t size = 0;
  ASSERT_EQ(fileSize(f, size), FileError::None);
  EXPECT_EQ(size, 16u);
  std::array<uint8_t, 8> buf{};
  // Offset 12 is the third byte of the second copy: 3, 4, 5 and 6 are left. Reading fewer than the
  // 8 asked for is still a success, so callers must look at the byte count.
  IoResult r = readAt(f, 12, buf);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 4u);  // short only at the end
  EXPECT_EQ(buf[0], 3);
  ASSERT_EQ(seekFile(f, 1), FileError::None);
  EXPECT_EQ(readFile(f, std::span(buf).first(2)).bytes, 2u);
  EXPECT_EQ(buf[1], 3);
  ASSERT_EQ(truncateFile(f, 3), FileError::None);
  fileSize(f, size);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(flushFile(f), FileError::None);
  EXPECT_EQ(flushFolderOf(path("d")), FileError::None);
  closeFile(f);
  std::vector<std::string> names;
  writeAt(f, 0, bytes);  // a closed handle
  ASSERT_EQ(openFile(path("E.TYF"), FileMode::CreateNew, f), FileError::None);
  closeFile(f);
  // The pattern matches without regard to case, the name comes back as it is stored, and the file
  // "d" is left out.
  ASSERT_EQ(listFiles(dir, "*.tyf", names), FileError::None);
  EXPECT_EQ(names, std::vector<std::string>{"E.TYF"});
}

TEST_F(FilesTest, LocksExcludeASecondOpen) {
  FileHandle a, b;
  ASSERT_EQ(openFile(path("l"), FileMode::CreateNew, a), FileError::None);
  ASSERT_EQ(openFile(path("l"), FileMode::ReadWrite, b), FileError::None);
  EXPECT_EQ(lockFile(a), FileError::None);
  // Both handles belong to this process, so the lock has to go with the open file. A lock held per
  // process, as POSIX record locks are, would let b in as well.
  EXPECT_EQ(lockFile(b), FileError::Locked);
  closeFile(a);
  EXPECT_EQ(lockFile(b), FileError::None);
  closeFile(b);
}

TEST_F(FilesTest, FaultsHitTheNthWriteOrRead) {
  FileHandle f;
  ASSERT_EQ(openFile(path("f"), FileMode::CreateNew, f), FileError::None);
  std::vector<uint8_t> bytes(10, 7);
  std::vector<uint64_t> hooked;
  // Writes and reads are counted apart, each from 1, starting when the plan is set. Write 1
  // passes, 2 fails with nothing written, 3 stores half of its 10 bytes, and 4 passes and calls
  // the hook; read 1 fails and read 2 passes. Failed calls count too, hence the totals of 4 and 2.
  FileFaultPlan plan;
  plan.failWrite = 2;
  plan.shortWrite = 3;
  plan.failRead = 1;
  plan.hookWrite = 4;
  plan.hook = [&](uint64_t n) { hooked.push_back(n); };
  setFileFaults(plan);
  EXPECT_TRUE(writeAt(f, 0, bytes).ok());
  IoResult failed = writeAt(f, 0, bytes);
  EXPECT_EQ(failed.error, FileError::Io);
  EXPECT_EQ(failed.bytes, 0u);
  IoResult cut = writeAt(f, 20, bytes);
  EXPECT_EQ(cut.error, FileError::NoSpace);
  EXPECT_EQ(cut.bytes, 5u);
  EXPECT_TRUE(writeFile(f, bytes).ok());
  EXPECT_EQ(hooked, std::vector<uint64_t>{4});
  std::array<uint8_t, 4> buf{};
  EXPECT_EQ(readAt(f, 0, buf).error, FileError::Io);
  EXPECT_TRUE(readAt(f, 0, buf).ok());
  EXPECT_EQ(fileWritesCounted(), 4u);
  EXPECT_EQ(fileReadsCounted(), 2u);
  uint64_t size = 0;
  fileSize(f, size);
  // The cut write put 5 bytes at offset 20, which makes 25; the write after it does not reach
  // further.
  EXPECT_EQ(size, 25u);
  closeFile(f);
}

TEST(ClockTest, SourceCanBeReplaced) {
  setClockSource([] { return DateTime{1999, 12, 31, 23, 59, 58, 99}; });
  EXPECT_EQ(currentDateTime().year, 1999);
  EXPECT_EQ(currentDateTime().hundredths, 99);
  // An empty source brings the system clock back; without this the replaced time would stay for
  // whatever runs later in the process.
  setClockSource({});
  DateTime now = currentDateTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.hundredths, 99);
}

}  // namespace
}  // namespace tv::platform
