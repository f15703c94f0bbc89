#include "tools/cli/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

#include "platform/files.h"
#include "store/access.h"
#include "store/protection.h"

namespace tv::tools {

namespace {

// Enough for designs, one record and the search's buffers; the arena only
// touches what it hands out.
constexpr size_t kToolMemoryBytes = size_t(64) << 20;

runtime::RuntimeSettings toolSettings(size_t memoryBytes) {
  runtime::RuntimeSettings s;
  s.memoryBytes = memoryBytes;
  return s;
}

}  // namespace

Session::Session() : Session(kToolMemoryBytes) {}

Session::Session(size_t memoryBytes) : rt_(std::make_unique<runtime::Runtime>(toolSettings(memoryBytes))) {}

Session::~Session() {
  // Reached only on a way out that reports its own failure; close() is
  // the close whose result is told.
  if (handle_.isOpen()) store::closeUnchecked(handle_);
}

// Why a file the store could not open failed, found out by looking at it
// again: only a lock held elsewhere means another program has it.
std::string openFailureCause(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno)) + ".";
  if (S_ISDIR(st.st_mode)) return "It is a folder, not a cardfile.";
  if (!S_ISREG(st.st_mode)) return "It is not a plain file (a device, a pipe or a socket).";
  // The earlier checks keep folders, pipes and devices from being opened. O_NONBLOCK covers a path
  // that has turned into a pipe since then, where an open could otherwise wait.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::string(std::strerror(errno)) + " (it must be readable and writable).";
  // The lock is only a probe: if it is gained, closing the descriptor gives it up again.
  const bool locked = platform::lockFile(fd) == platform::FileError::Locked;
  ::close(fd);
  if (locked) return "It is open in another program.";
  return "It could not be read as a cardfile.";
}

std::string openFailureText(const std::string& path, store::OpenResult result) {
  using enum store::OpenResult;
  std::string why;
  switch (result) {
    case kNotFound: why = "The Cardfile required could not be found."; break;
    case kDiskFull: why = "The Disk is full, and the temporary file could not be created."; break;
    case kNotCardfile: why = "This File does not appear to be a CardFile."; break;
    case kNoMemory: why = "There isn't enough free memory to retrieve this CardFile."; break;
    case kPasswordFailed:
      why =
          "This File could not be retrieved. It is protected by passwords and no password granted access "
          "(give one with --password-stdin).";
      break;
    case kExists: why = "The file could not be created (does its folder exist, and may it be written?)."; break;
    case kTableFileMissing:
      why =
          "This File has been retrieved and changed without being successfully closed and saved.  Make sure that "
          "the ~LW file holding the temporary CardFile table information is present.";
      break;
    default: why = "This File could not be retrieved. " + openFailureCause(path); break;
  }
  return path + ": " + why;
}

std::string Session::open(const std::string& path, const PasswordSource& password, bool toRead) {
  path_ = path;
  // The tool cannot show the password prompt; a protected cardfile is
  // opened only with a password given on standard input (never on the
  // command line, where other users could read it).
  std::string typed;
  bool haveTyped = false;
  if (password.fromStdin && password.in) {
    std::getline(*password.in, typed);
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    haveTyped = true;
  }
  store::OpenHooks hooks;
  hooks.checkPassword = [&](store::CardfileHandle& h) -> uint16_t {
    if (!haveTyped) return store::CardCode::kRefused;
    store::PasswordAsker asker;
    bool given = false;
    asker.prompt = [&](std::string& out) {
      if (given) return false;
      given = true;
      out = typed;
      return true;
    };
    asker.tryAgain = [] { return false; };
    return store::checkPasswordAtOpen(h, asker, store::interactiveKdfLimits());
  };
  handle_.openHooks = &hooks;
  const store::OpenResult result =
      toRead
          ? store::OpenCardfileToRead(store::OpenMode::kOpenWithDesign, handle_, path, rt_->arena(), platform::kNoRef)
          : store::OpenCardfile(store::OpenMode::kOpenWithDesign, handle_, path, rt_->arena(), platform::kNoRef);
  handle_.openHooks = nullptr;
  std::fill(typed.begin(), typed.end(), '\0');
  openResult_ = result;
  if (result != store::OpenResult::kSuccess) return openFailureText(path, result);
  return {};
}

std::string Session::close() {
  if (!handle_.isOpen()) return {};
  if (store::CloseCardfile(handle_) != store::CloseResult::kSuccess)
    return path_ + ": the cardfile could not be closed and saved (its ~LW table file is kept)";
  return {};
}

}  // namespace tv::tools
