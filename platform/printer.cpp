#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/directory.h"
#include "platform/files.h"

namespace tv::platform {

using namespace printer_status;

// ---- MemoryPrinter ---------------------------------------------------------

uint8_t MemoryPrinter::status() {
  ++statusCount_;
  if (busyPolls_ > 0) {
    --busyPolls_;
    return uint8_t(status_ & ~kNotBusy);
  }
  return status_;
}

uint8_t MemoryPrinter::initialise() {
  ++initCount_;
  if (hasAfterInit_) status_ = afterInit_;
  return status_;
}

uint8_t MemoryPrinter::send(uint8_t byte) {
  if (failCountdown_ > 0 && --failCountdown_ == 0) {
    status_ = uint8_t(status_ | kIoError);
    return status_;
  }
  if (isError(status_)) return status_;
  printed_ += char(byte);
  current_ += char(byte);
  return status_;
}

bool MemoryPrinter::endJob() {
  if (!current_.empty()) jobs_.push_back(std::move(current_));
  current_.clear();
  return true;
}

// ---- JobPrinter ------------------------------------------------------------

JobPrinter::~JobPrinter() = default;

void JobPrinter::flushPending() {
  if (!job_.empty()) endJob();
}

uint8_t JobPrinter::status() {
  // Between jobs a destination that is plainly gone reports the error at
  // once, so the user hears of it before anything is printed.
  if (!failed_ && job_.empty() && offline()) failed_ = true;
  return failed_ ? uint8_t(kNotBusy | kIoError) : kReady;
}

uint8_t JobPrinter::initialise() {
  if (failed_ && !job_.empty()) {
    endJob();
  } else if (failed_) {
    failed_ = !reachable();
  }
  return status();
}

uint8_t JobPrinter::send(uint8_t byte) {
  if (failed_) return status();
  job_ += char(byte);
  return status();
}

bool JobPrinter::endJob() {
  if (job_.empty()) return !failed_;
  if (!deliver(job_)) {
    failed_ = true;
    return false;
  }
  job_.clear();
  failed_ = false;
  return true;
}

void JobPrinter::discardJob() {
  job_.clear();
  failed_ = false;
}

// ---- FilePrinter -----------------------------------------------------------

namespace {

bool writeAll(int fd, const std::string& bytes, bool socket) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                       : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool FilePrinter::deliver(const std::string& job) {
  // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
  // O_NOFOLLOW: a link planted under the name must not send the job elsewhere.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = ::open(path_.c_str(), kFlags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    // Made private first; then the cardfile's mode, when there is one.
    fd = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, model_.empty() ? 0666 : 0600);
    made = fd >= 0;
  }
  if (fd < 0) return false;
  if (made && !model_.empty()) takeModeOf(model_, fd);
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
            writeAll(fd, job, false);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool FilePrinter::reachable() {
  if (::access(path_.c_str(), F_OK) == 0) return ::access(path_.c_str(), W_OK) == 0;
  return ::access(parentFolder(path_).c_str(), W_OK) == 0;
}

// ---- CommandPrinter --------------------------------------------------------

bool CommandPrinter::reachable() { return !argv_.empty() && !findProgram(argv_[0]).empty(); }

bool CommandPrinter::deliver(const std::string& job) {
  if (argv_.empty()) return false;
  std::string program = findProgram(argv_[0]);
  if (program.empty()) return false;
  std::vector<char*> args;
  for (auto& a : argv_) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // A socket instead of a pipe: send() with MSG_NOSIGNAL reports a command
  // that quit early as an error instead of killing us with SIGPIPE.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec. Its own process
    // group, so a command past its time is stopped with all it started.
    setpgid(0, 0);
    if (dup2(fds[1], 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(127);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  ::close(fds[1]);
  ::close(devNull);
  if (pid < 0) {
    ::close(fds[0]);
    return false;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
  auto msLeft = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(0, left));
  };
  // A command that does not read must not hold the program: the job goes
  // out as fast as it is taken, up to the deadline.
  bool written = ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK) == 0;
  for (size_t done = 0; written && done < job.size();) {
    ssize_t n = ::send(fds[0], job.data() + done, job.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fds[0], POLLOUT, 0};
      if (msLeft() == 0 || (::poll(&p, 1, msLeft()) < 0 && errno != EINTR)) written = false;
    } else {
      written = false;
    }
  }
  // The command sees the job's end, and our end stays open until it has
  // exited: a command that leaves part of the job unread (it read a little
  // and quit) leaves its reset on our end, a job it never took.
  ::shutdown(fds[0], SHUT_WR);
  int wstatus = 0;
  bool exited = false;
  for (;;) {
    pid_t r = waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) {
      exited = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    if (msLeft() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, msLeft())));
  }
  if (!exited) {
    ::close(fds[0]);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {}
    return false;
  }
  int unread = 0;
  socklen_t length = sizeof unread;
  if (getsockopt(fds[0], SOL_SOCKET, SO_ERROR, &unread, &length) != 0) unread = errno;
  ::close(fds[0]);
  return written && unread == 0 && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

// ---- Settings --------------------------------------------------------------

std::string findProgram(std::string_view name) {
  if (name.empty()) return {};
  auto executable = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string_view::npos) {
    std::string p(name);
    return executable(p) ? p : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty or relative PATH entry would make the current folder decide
    // what runs: only absolute entries count.
    if (dir.starts_with('/')) {
      std::string candidate = joinPath(dir, name);
      if (executable(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

namespace {

// Words as a shell splits them, with nothing expanded; false for an
// unclosed quote or a backslash at the end.
bool splitWords(std::string_view text, std::vector<std::string>& words) {
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (++i == text.size()) return false;
      if (text[i] != '\n') word += text[i];
    } else if (c == '\'') {
      const size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      word += text.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == text.size()) return false;
        if (text[i] == '"') break;
        // Inside double quotes a backslash escapes only these.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("\"\\$`\n").find(text[i + 1]) != std::string_view::npos) {
          if (text[++i] != '\n') word += text[i];
        } else {
          word += text[i];
        }
      }
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return true;
}

}  // namespace

PrinterSettings parsePrinterSetting(std::string_view setting) {
  PrinterSettings s;
  if (setting.starts_with("file:")) {
    if (setting.size() == 5) {
      s.problem = "\"file:\" needs the name of the file to print to";
      return s;
    }
    s.destination = PrinterSettings::Destination::File;
    s.filePath = std::string(setting.substr(5));
  } else if (setting.starts_with("command:")) {
    std::vector<std::string> words;
    if (!splitWords(setting.substr(8), words)) {
      s.problem = "the command has a quote that is not closed, or ends in a backslash";
    } else if (words.empty()) {
      s.problem = "\"command:\" needs the command to print with";
    } else {
      s.destination = PrinterSettings::Destination::Command;
      s.command = std::move(words);
    }
  }
  return s;
}

PrinterSettings printerSettingsFromEnvironment() {
  const char* value = std::getenv("TALLYVANE_PRINTER");
  PrinterSettings s = parsePrinterSetting(value ? value : "");
  if (const char* t = std::getenv("TALLYVANE_PRINT_TIMEOUT")) {
    std::string_view text = t;
    int seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec == std::errc() && end == text.data() + text.size() && seconds >= 1 && seconds <= 86400)
      s.timeoutSeconds = seconds;
  }
  return s;
}

std::unique_ptr<Printer> makePrinter(const PrinterSettings& settings, std::string_view currentFolder) {
  switch (settings.destination) {
    case PrinterSettings::Destination::File:
      return std::make_unique<FilePrinter>(normalisePath(settings.filePath, currentFolder));
    case PrinterSettings::Destination::Command:
      return std::make_unique<CommandPrinter>(settings.command, settings.timeoutSeconds * 1000);
    case PrinterSettings::Destination::Automatic: break;
  }
  if (std::string lp = findProgram("lp"); !lp.empty())
    return std::make_unique<CommandPrinter>(std::vector<std::string>{lp}, settings.timeoutSeconds * 1000);
  return std::make_unique<FilePrinter>(joinPath(currentFolder, kDefaultPrintFile));
}

}  // namespace tv::platform
