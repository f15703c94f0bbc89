#pragma once
// Runs the built `tallyvane` program headless with a script given as a
// string, for end-to-end tests:
//
//   auto run = tv::testsupport::runHeadless("key Alt\nkey Left\nkey Enter\n");
//   EXPECT_EQ(run.exitCode, 2);                    // script used up while waiting
//   EXPECT_NE(run.rows[0].find("Find"), std::string::npos);
//
// Each run gets a fresh working directory (kept for inspection, removed by
// the OS's temp cleaning); the script, the screen dump, the PNG and the
// program's output live there.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tv::testsupport {

struct HeadlessOptions {
  int rows = 25;                  // --rows
  bool png = false;               // ask for --png-out
  std::vector<std::string> args;  // further arguments, e.g. a cardfile name
  std::string workDir;            // working directory of the run; a fresh one when empty
  int timeoutSeconds = 60;        // the process is killed after this
  // Run as user and group 65534 when the tests run as root, so that file
  // permissions hold for the program (root may write anywhere).
  bool unprivileged = false;
  // Largest file the program may write (RLIMIT_FSIZE; a write past it fails
  // as on a full disk); 0 for no limit.
  uint64_t fileSizeLimitBytes = 0;
  // Called once the program has started, with its process id (to signal it).
  std::function<void(int pid)> whileRunning;
};

struct ToneHeard {
  int pitch = 0, durationMs = 0;
  bool operator==(const ToneHeard&) const = default;
};

struct HeadlessRun {
  int exitCode = -1;              // the program's exit code; -1 when it could not run or was killed
  std::vector<std::string> rows;  // the screen dump, one UTF-8 string per screen row
  std::string screenText;         // the dump as written
  std::string pngPath;            // the PNG written at the end (empty unless asked for)
  std::vector<ToneHeard> tones;   // every tone of the run, in order (--tones-out)
  std::string title;              // the window title at the end (--title-out)
  std::string stdoutText, stderrText;
  std::string workDir;
  bool timedOut = false;
  // The first row holding `text`, or -1.
  int rowContaining(const std::string& text) const;
};

HeadlessRun runHeadlessWith(const std::string& binary, const std::string& script, const HeadlessOptions& options);

inline std::string tallyvaneBinary() {
#ifdef TV_BINARY_DIR
  return std::string(TV_BINARY_DIR) + "/tallyvane";
#else
  return "tallyvane";
#endif
}

inline HeadlessRun runHeadless(const std::string& script, const HeadlessOptions& options = {}) {
  return runHeadlessWith(tallyvaneBinary(), script, options);
}

}  // namespace tv::testsupport
