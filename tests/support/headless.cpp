/*
 * Launches a program as a child process with its script and its output files in one working
 * directory, then gathers what it left there into a HeadlessRun. The parent prepares paths and
 * arguments before forking; the child redirects its output, drops rights and sets limits before
 * execv; the parent then polls until the child ends or the deadline passes. The result files are
 * read after the child has been reaped, so it is no longer writing them.
 */
#include "tests/support/headless.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tv::testsupport {
namespace {

// A file that cannot be opened gives an empty string, so a program that ended before writing its
// dump yields empty fields, not an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int HeadlessRun::rowContaining(const std::string& text) const {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return int(i);
  return -1;
}

HeadlessRun runHeadlessWith(const std::string& binary, const std::string& script, const HeadlessOptions& options) {
  HeadlessRun run;
  run.workDir = options.workDir;
  if (run.workDir.empty()) {
    char pattern[] = "/tmp/tv_headless_XXXXXX";
    if (!mkdtemp(pattern)) return run;
    run.workDir = pattern;
  }
  std::string scriptPath = run.workDir + "/script.txt";
  std::string screenPath = run.workDir + "/screen.txt";
  std::string pngPath = run.workDir + "/screen.png";
  std::string tonesPath = run.workDir + "/tones.txt";
  std::string titlePath = run.workDir + "/title.txt";
  std::ofstream(scriptPath, std::ios::binary) << script;
  // A caller may pass the same workDir for several runs. Removing the old outputs keeps a run that
  // writes nothing from being credited with the results of the one before.
  unlink(screenPath.c_str());
  unlink(pngPath.c_str());
  unlink(tonesPath.c_str());
  unlink(titlePath.c_str());

  std::vector<std::string> args = {binary,         "--headless", "--script",    scriptPath,
                                   "--screen-out", screenPath,   "--tones-out", tonesPath,
                                   "--title-out",  titlePath,    "--rows",      std::to_string(options.rows)};
  if (options.png) args.insert(args.end(), {"--png-out", pngPath});
  args.insert(args.end(), options.args.begin(), options.args.end());
  // These pointers refer into args, so args must stay unchanged until execv, which also needs the
  // closing null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outPath = run.workDir + "/stdout.txt", errPath = run.workDir + "/stderr.txt";

  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    // The child: no shell in between, so nothing in the arguments is interpreted.
    // O_CLOEXEC: only the copies on 1 and 2 reach the program.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0 || chdir(run.workDir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    // The user id goes last: once root is given up, setgroups and setgid would be refused.
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(127);
    if (options.fileSizeLimitBytes) {
      // SIGXFSZ keeps its default: the program itself must keep it from killing it.
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{rlim_t(options.fileSizeLimitBytes), rlim_t(options.fileSizeLimitBytes)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (options.whileRunning) options.whileRunning(int(pid));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns at once while the child runs, which lets the loop look at the deadline.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return run;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Exit code 127 can mean that the child's setup or execv failed; a signal leaves -1.
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.stdoutText = readAll(outPath);
  run.stderrText = readAll(errPath);
  run.screenText = readAll(screenPath);
  std::istringstream lines(run.screenText);
  for (std::string line; std::getline(lines, line);) run.rows.push_back(line);
  run.title = readAll(titlePath);
  if (!run.title.empty() && run.title.back() == '\n') run.title.pop_back();
  std::istringstream toneLines(readAll(tonesPath));
  for (ToneHeard t; toneLines >> t.pitch >> t.durationMs;) run.tones.push_back(t);
  if (options.png && access(pngPath.c_str(), R_OK) == 0) run.pngPath = pngPath;
  return run;
}

}  // namespace tv::testsupport
