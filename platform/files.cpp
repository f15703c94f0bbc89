/*
 * Wraps POSIX file calls so that callers get a FileError instead of errno. Reads and writes first
 * pass a fault check that counts them and may fail them, then loopIo, which repeats the system
 * call until the buffer is done, the data ends or an error comes. Writes, flushes, renames and
 * deletes are also recorded when the plan asks. Plan, counters and record are one process-wide
 * state without a lock, while the disk-full mark is kept per thread. To replace a file durably, a
 * caller flushes the new file, renames it, then flushes its folder.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/directory.h"

namespace tv::platform {
namespace {

struct FaultState {
  FileFaultPlan plan;
  uint64_t writes = 0;
  uint64_t reads = 0;
  std::vector<FileOp> ops;
};
FaultState& faults() {
  static FaultState state;
  return state;
}

// Asks Linux's /proc for the name the descriptor has now, so a file renamed while open shows its
// new name. readlink adds no terminating zero, hence the explicit length. Empty when the lookup
// fails.
std::string nameOfHandle(FileHandle h) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(h);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

void recordOp(FileOp::Kind kind, std::string path, std::string to = {}, uint64_t position = 0, size_t bytes = 0) {
  FaultState& f = faults();
  if (f.plan.recordOps) f.ops.push_back({kind, std::move(path), std::move(to), position, bytes});
}
void recordHandleOp(FileOp::Kind kind, FileHandle h, uint64_t position = 0, size_t bytes = 0) {
  // Tested before the call as well, so that ordinary runs do not pay for a readlink on each write.
  if (faults().plan.recordOps) recordOp(kind, nameOfHandle(h), {}, position, bytes);
}

FileError fromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return FileError::NotFound;
    case EEXIST: return FileError::Exists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link where none may be followed
      return FileError::Access;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::NoSpace;
    case EBADF: return FileError::BadHandle;
    case EWOULDBLOCK: return FileError::Locked;
    default: return FileError::Io;
  }
}

// One mark per thread: diskFullSeen must be asked on the thread that did the writing.
thread_local bool gDiskFullSeen = false;

// Counts a read and says whether the plan fails it.
bool readFails() {
  // Counting comes before comparing, so failRead = 1 fails the first read. Only that one read
  // fails, and 0 never matches.
  FaultState& f = faults();
  ++f.reads;
  return f.plan.failRead != 0 && f.reads == f.plan.failRead;
}

enum class WriteFault { None, Fail, Short };
// The order matters: count, hook, then fault. The hook therefore runs before any byte of its write
// is moved, and when failWrite and shortWrite name the same write, failing wins.
WriteFault writeFault() {
  FaultState& f = faults();
  ++f.writes;
  if (f.plan.hookWrite != 0 && f.writes == f.plan.hookWrite && f.plan.hook) f.plan.hook(f.writes);
  if (f.plan.failWrite != 0 && f.writes == f.plan.failWrite) return WriteFault::Fail;
  if (f.plan.shortWrite != 0 && f.writes == f.plan.shortWrite) return WriteFault::Short;
  return WriteFault::None;
}

// `op` gets the number of bytes already moved and continues from there. An error keeps that count
// in the result. A return of 0 ends the loop without an error: a read of 10 bytes with 6 left in
// the file gives ok and bytes = 6, so callers must compare the count.
template <typename Op>
IoResult loopIo(size_t total, Op op) {
  IoResult r;
  while (r.bytes < total) {
    ssize_t n = op(r.bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = fromErrno(errno);
      return r;
    }
    if (n == 0) break;
    r.bytes += size_t(n);
  }
  return r;
}

}  // namespace

const char* fileErrorName(FileError e) {
  switch (e) {
    case FileError::None: return "none";
    case FileError::NotFound: return "not found";
    case FileError::Exists: return "exists";
    case FileError::Access: return "access refused";
    case FileError::NoSpace: return "no space";
    case FileError::Io: return "i/o error";
    case FileError::Locked: return "locked";
    case FileError::BadHandle: return "bad handle";
  }
  return "?";
}

FileError openFile(const std::string& path, FileMode mode, FileHandle& out) {
  out = kNoFile;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // before the check below could refuse it. O_NOCTTY: a terminal device must
  // not become ours.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    case FileMode::ReadWrite: flags |= O_RDWR; break;
    case FileMode::OpenOrCreate: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
    // A new file is made where its name says, never through a link there.
    case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno);
  // A folder or a device is no file of ours; opening one must not succeed.
  struct stat st;
  // The check is made on the open descriptor, not on the name, so what was checked is what will be
  // used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileError::Access;
  }
  // O_NONBLOCK was needed only for the open; the caller gets a handle with ordinary blocking
  // behaviour.
  int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // Saved first because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return fromErrno(e);
  }
  out = fd;
  return FileError::None;
}

FileError closeFile(FileHandle& handle) {
  if (handle == kNoFile) return FileError::None;
  int rc = ::close(handle);
  // Cleared even when close reports an error: Linux has released the descriptor by then, and
  // closing the number again could hit a file opened since.
  handle = kNoFile;
  return rc == 0 ? FileError::None : fromErrno(errno);
}

// A dup would share the position, access mode and lock of `h`; opening afresh shares none of them.
// The file's permissions are checked again, so this can be refused although `h` is open.
FileError reopenForReading(FileHandle h, FileHandle& out) {
  out = kNoFile;
  if (h == kNoFile) return FileError::BadHandle;
  // The same file through its descriptor's link: a description of its own,
  // whatever name the file has now.
  const std::string link = "/proc/self/fd/" + std::to_string(h);
  int fd;
  do fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno);
  out = fd;
  return FileError::None;
}

IoResult readAt(FileHandle h, uint64_t position, std::span<uint8_t> buffer) {
  if (readFails()) return {FileError::Io, 0};
  return loopIo(buffer.size(), [&](size_t done) {
    return ::pread(h, buffer.data() + done, buffer.size() - done, off_t(position + done));
  });
}

IoResult writeAt(FileHandle h, uint64_t position, std::span<const uint8_t> bytes) {
  // Recorded before the fault is applied, so a write that the plan fails still appears in the
  // list.
  recordHandleOp(FileOp::Kind::Write, h, position, bytes.size());
  size_t want = bytes.size();
  switch (writeFault()) {
    case WriteFault::Fail: return {FileError::Io, 0};
    case WriteFault::Short: want = bytes.size() / 2; break;
    case WriteFault::None: break;
  }
  IoResult r =
      loopIo(want, [&](size_t done) { return ::pwrite(h, bytes.data() + done, want - done, off_t(position + done)); });
  // A short write planned for 100 bytes moves 50 in loopIo without an error; the missing 50 become
  // NoSpace here.
  if (r.ok() && r.bytes < bytes.size()) r.error = FileError::NoSpace;
  if (r.error == FileError::NoSpace) gDiskFullSeen = true;
  return r;
}

IoResult readFile(FileHandle h, std::span<uint8_t> buffer) {
  if (readFails()) return {FileError::Io, 0};
  return loopIo(buffer.size(), [&](size_t done) { return ::read(h, buffer.data() + done, buffer.size() - done); });
}

IoResult writeFile(FileHandle h, std::span<const uint8_t> bytes) {
  if (faults().plan.recordOps) {
    // Only needed for the record; a handle that cannot tell its position is recorded at 0.
    const off_t at = ::lseek(h, 0, SEEK_CUR);
    recordHandleOp(FileOp::Kind::Write, h, at < 0 ? 0 : uint64_t(at), bytes.size());
  }
  size_t want = bytes.size();
  switch (writeFault()) {
    case WriteFault::Fail: return {FileError::Io, 0};
    case WriteFault::Short: want = bytes.size() / 2; break;
    case WriteFault::None: break;
  }
  IoResult r = loopIo(want, [&](size_t done) { return ::write(h, bytes.data() + done, want - done); });
  if (r.ok() && r.bytes < bytes.size()) r.error = FileError::NoSpace;
  if (r.error == FileError::NoSpace) gDiskFullSeen = true;
  return r;
}

FileError seekFile(FileHandle h, uint64_t position) {
  return ::lseek(h, off_t(position), SEEK_SET) < 0 ? fromErrno(errno) : FileError::None;
}

FileError tellFile(FileHandle h, uint64_t& position) {
  off_t p = ::lseek(h, 0, SEEK_CUR);
  if (p < 0) return fromErrno(errno);
  position = uint64_t(p);
  return FileError::None;
}

FileError fileSize(FileHandle h, uint64_t& size) {
  struct stat st;
  if (::fstat(h, &st) != 0) return fromErrno(errno);
  size = uint64_t(st.st_size);
  return FileError::None;
}

// Also lengthens a file, the new part reading as zeros. It is neither counted nor recorded as a
// write, so a fault plan does not touch it, but a full disk is still remembered.
FileError truncateFile(FileHandle h, uint64_t size) {
  int rc;
  do rc = ::ftruncate(h, off_t(size));
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return FileError::None;
  const FileError e = fromErrno(errno);
  if (e == FileError::NoSpace) gDiskFullSeen = true;
  return e;
}

FileError flushFile(FileHandle h) {
  recordHandleOp(FileOp::Kind::Flush, h);
  return ::fsync(h) == 0 ? FileError::None : fromErrno(errno);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool writableInPlace(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 && ::access(folderOf(path).c_str(), W_OK) == 0;
}

bool mayCreateIn(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

bool nameTaken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// False when either name cannot be examined, so two missing files are not the same.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isPlainFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void takeModeOf(const std::string& model, FileHandle h) {
  struct stat st;
  if (h == kNoFile || ::stat(model.c_str(), &st) != 0) return;
  // Group first: a change of group may clear set-id bits, and the bits below
  // are what counts.
  if (::fchown(h, uid_t(-1), st.st_gid) != 0) {}
  // The mask drops execute and set-id bits: a model of 0750 gives 0640. A failure here is not
  // reported to the caller.
  if (::fchmod(h, st.st_mode & 0666) != 0) {}
}

bool diskFullSeen() { return gDiskFullSeen; }
void clearDiskFullSeen() { gDiskFullSeen = false; }

// The setting holds for the whole process and is inherited by programs it starts.
void ignoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

// Follows links and accepts folders too; a link that leads nowhere counts as missing.
bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

FileError deleteFile(const std::string& path) {
  recordOp(FileOp::Kind::Delete, path);
  return ::unlink(path.c_str()) == 0 ? FileError::None : fromErrno(errno);
}

// Both names must lie on one file system; a move across two fails and is reported as Io.
FileError renameFile(const std::string& from, const std::string& to) {
  recordOp(FileOp::Kind::Rename, from, to);
  return ::rename(from.c_str(), to.c_str()) == 0 ? FileError::None : fromErrno(errno);
}

FileError flushFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  recordOp(FileOp::Kind::FlushFolder, folder);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  int rc = ::fsync(fd);
  int e = errno;
  ::close(fd);
  return rc == 0 ? FileError::None : fromErrno(e);
}

namespace {
// flock ties the lock to the open file, so a second open in this same process is refused too.
// Changing a held lock from shared to exclusive is not atomic: the old lock is given up first and
// may be lost when the new one is refused.
FileError lockAs(FileHandle h, int how) {
  int rc;
  do rc = ::flock(h, how | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return FileError::None;
  return errno == EWOULDBLOCK ? FileError::Locked : fromErrno(errno);
}
}  // namespace

FileError lockFile(FileHandle h) { return lockAs(h, LOCK_EX); }
FileError lockFileShared(FileHandle h) { return lockAs(h, LOCK_SH); }

FileError unlockFile(FileHandle h) { return ::flock(h, LOCK_UN) == 0 ? FileError::None : fromErrno(errno); }

FileError listFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names) {
  names.clear();
  bool ok = forEachEntry(folder, [&](std::string_view name, EntryKind kind) {
    if (kind == EntryKind::File && matchesPattern(name, pattern)) names.emplace_back(name);
    return true;
  });
  // Every failure to open the folder ends up as NotFound, refused permission included.
  if (!ok) return FileError::NotFound;
  // Sorted by byte value, so "B.TYF" comes before "a.tyf".
  std::sort(names.begin(), names.end());
  return FileError::None;
}

void setFileFaults(FileFaultPlan plan) {
  FaultState& f = faults();
  f.plan = std::move(plan);
  f.writes = 0;
  f.reads = 0;
  f.ops.clear();
}

// An empty plan injects nothing, but the counters go on counting from 0.
void clearFileFaults() { setFileFaults({}); }
uint64_t fileWritesCounted() { return faults().writes; }
uint64_t fileReadsCounted() { return faults().reads; }
// Refers to the live list: later operations extend it and setting a plan empties it, so copy it to
// keep it.
const std::vector<FileOp>& recordedFileOps() { return faults().ops; }

}  // namespace tv::platform
