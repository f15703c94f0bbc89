#pragma once
// Files over POSIX: every call returns an error code and never throws.
// Handles are plain descriptors; kNoFile means none.
//
// Positional reads and writes (readAt/writeAt) are the normal way in: they
// keep no hidden file position, so one handle can serve several readers.
// A write that moves fewer bytes than asked is reported as NoSpace, which is
// what a short write means on a full disk.
//
// Fault injection (tests only): the n-th write, counted over the whole process
// from the moment a plan is set, can fail, come back short, or first call a
// hook (a test forks, and the child _exits there to stand for a killed
// program). Reads can be failed the same way. A plan can also keep the order
// of the operations that make data durable, for tests of that order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tv::platform {

enum class FileError : uint8_t {
  None = 0,
  NotFound,
  Exists,
  Access,   // permission refused
  NoSpace,  // disk full, or a short write
  Io,       // any other failure of the device or the call
  Locked,   // another open holds the lock
  BadHandle,
};
const char* fileErrorName(FileError e);

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

enum class FileMode : uint8_t {
  Read,          // existing file, read only
  ReadWrite,     // existing file
  OpenOrCreate,  // read/write, made when missing, never truncated; never through a symbolic link
  CreateNew,     // read/write, fails with Exists when the name is taken (by a link too)
};

struct IoResult {
  FileError error = FileError::None;
  size_t bytes = 0;
  bool ok() const { return error == FileError::None; }
};

FileError openFile(const std::string& path, FileMode mode, FileHandle& out);
// Closes and sets the handle to kNoFile; kNoFile is ignored.
FileError closeFile(FileHandle& handle);
// A second handle on the file `h` is open on, for reading only: writes
// through it fail, and closing it leaves `h` and its lock alone.
FileError reopenForReading(FileHandle h, FileHandle& out);

// Reads up to buffer.size() bytes; fewer only at the end of the file.
IoResult readAt(FileHandle h, uint64_t position, std::span<uint8_t> buffer);
// Writes all bytes or reports why not (bytes = how many reached the file).
IoResult writeAt(FileHandle h, uint64_t position, std::span<const uint8_t> bytes);
// Sequential forms at the handle's own position.
IoResult readFile(FileHandle h, std::span<uint8_t> buffer);
IoResult writeFile(FileHandle h, std::span<const uint8_t> bytes);
FileError seekFile(FileHandle h, uint64_t position);
FileError tellFile(FileHandle h, uint64_t& position);

FileError fileSize(FileHandle h, uint64_t& size);
FileError truncateFile(FileHandle h, uint64_t size);
// Data and size reach the disk before this returns (fsync).
FileError flushFile(FileHandle h);

// A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG,
// reported as NoSpace like a full disk, instead of killing the process.
// Called once at the start of each program.
void ignoreFileSizeSignal();

bool fileExists(const std::string& path);
// Whether this program may change `path` where it lies: write the file and
// make files beside it (false on read-only media, for a file or a folder
// without write permission).
bool writableInPlace(const std::string& path);
// Whether this program may make files in `folder`.
bool mayCreateIn(const std::string& folder);
// The folder a file name lies in: "." for a bare name, "/" for one in the root.
std::string folderOf(const std::string& path);
// Whether anything has this name: a file, a folder, or a symbolic link, even
// one that leads nowhere. Choose free temporary names with this, not fileExists.
bool nameTaken(const std::string& path);
// Whether two names lead to the same file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);
// Whether the name is a regular file itself (not a link to one).
bool isPlainFile(const std::string& path);
// Gives the file open as `h` the permission bits and group of `model`, so a
// file made beside a cardfile (its table, a new copy of it) is never more
// readable than the cardfile. Nothing when `model` cannot be read; a group
// the user may not set is left as it is.
void takeModeOf(const std::string& model, FileHandle h);
FileError deleteFile(const std::string& path);
// Replaces `to` atomically when it exists.
FileError renameFile(const std::string& from, const std::string& to);
// Makes a rename or a delete in the folder holding `path` durable.
FileError flushFolderOf(const std::string& path);

// Advisory whole-file lock, exclusive and not waiting: Locked when another
// open file (in this or another process) holds one. Released by closeFile.
FileError lockFile(FileHandle h);
// A lock that other readers may share, but no writer (lockFile) then.
FileError lockFileShared(FileHandle h);
FileError unlockFile(FileHandle h);

// Names of the regular files in `folder` that match a DOS pattern ("*.TYF",
// case-insensitive), sorted. Thin wrapper over platform/directory.h.
FileError listFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names);

// Whether a write has met a full disk (or the file-size limit) since the
// last clearDiskFullSeen(): a long operation that fails on any of its many
// writes tells the user the cause from this.
bool diskFullSeen();
void clearDiskFullSeen();

// --- fault injection ---------------------------------------------------------
struct FileFaultPlan {
  uint64_t failWrite = 0;   // n-th write fails with Io, nothing written
  uint64_t shortWrite = 0;  // n-th write writes half (at least 0 bytes) and reports NoSpace
  uint64_t failRead = 0;    // n-th read fails with Io
  uint64_t hookWrite = 0;   // hook runs before the n-th write
  std::function<void(uint64_t writeNumber)> hook;
  bool recordOps = false;  // keep the order of writes, flushes, renames and deletes
};
// One recorded operation; `path` is the file's name (a handle's, looked up
// when it was used), `to` the new name of a rename.
struct FileOp {
  enum class Kind : uint8_t { Write, Flush, FlushFolder, Rename, Delete };
  Kind kind;
  std::string path;
  std::string to;
  uint64_t position = 0;  // writes: where (writeFile: the file position)
  size_t bytes = 0;
};
// The operations since the plan was set, in order.
const std::vector<FileOp>& recordedFileOps();
// Sets a plan and restarts the counters at 0.
void setFileFaults(FileFaultPlan plan);
void clearFileFaults();
// Writes and reads counted since the last setFileFaults/clearFileFaults.
uint64_t fileWritesCounted();
uint64_t fileReadsCounted();

}  // namespace tv::platform
