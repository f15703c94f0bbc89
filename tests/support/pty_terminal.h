#pragma once
// Runs a program on a pseudo-terminal and reads its screen back through a
// terminal emulator (libvterm), for end-to-end tests of the terminal
// presenter:
//
//   tv::testsupport::PtyTerminal term(25, 80);
//   term.start({tallyvaneBinary(), "--terminal", "SAMPLE.TYF"}, {"TERM=xterm-256color"}, workDir);
//   ASSERT_TRUE(term.waitFor([](const std::string& s) { return s.find("Ada") != std::string::npos; }));
//   term.send("\x1b[6~");
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tv::testsupport {

// A cell as the emulator holds it: the character (UTF-8) and its colours
// as RGB.
struct PtyCell {
  std::string text;
  uint32_t foreground = 0, background = 0;
};

class PtyTerminal {
 public:
  PtyTerminal(int rows, int columns);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts argv[0] with the arguments on the terminal's slave side, in
  // `workDir`, with the environment `env` (NAME=VALUE) added to a small
  // clean one. False when the terminal could not be made.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& workDir);
  // Types bytes as a terminal keyboard sends them.
  void send(const std::string& bytes);
  // Reads what the program wrote until `done` holds for the screen's text or
  // the time runs out (false then).
  bool waitFor(const std::function<bool(const std::string&)>& done, int timeoutMs = 15000);
  // Waits for the program to end; its exit code, or -1 when it did not end
  // in time (it is then killed) or ended by a signal.
  int waitExit(int timeoutMs = 15000);
  // The line drops, as when an SSH connection is lost (SIGHUP).
  void hangUp();
  // Tells the program's terminal it has a new size.
  void resize(int rows, int columns);

  // The screen as text: one line per row, ended by "\n".
  std::string text() const;
  // The last title the program set (the terminal's title bar).
  const std::string& title() const { return title_; }
  PtyCell cell(int row, int column) const;
  int rows() const { return rows_; }
  // The screen as a terminal window would show it (cells of 8 x 16 pixels,
  // the program's own glyphs) written as a PNG; false when it cannot be written.
  bool writePng(const std::string& path) const;
  int columns() const { return columns_; }

 private:
  void pump(int waitMs);
  int rows_, columns_;
  int master_ = -1;
  pid_t child_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string title_;
};

}  // namespace tv::testsupport
