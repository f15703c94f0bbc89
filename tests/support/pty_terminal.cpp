/*
 * Runs a program on a pseudo-terminal and keeps a libvterm screen in step with the bytes it
 * writes. start forks the child onto the slave side; its output enters the emulator through pump,
 * which send, waitFor and waitExit call, so the screen is as fresh as the last pump. cell, text
 * and writePng read that emulated state without touching the child. child_ holds the process id
 * until waitExit reaps it and sets -1, which tells hangUp and the destructor that there is nothing
 * to signal.
 */
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "driver/glyphs.h"
#include "driver/utf8.h"

namespace tv::testsupport {

PtyTerminal::PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table, so it must outlive the constructor. The instance
  // travels separately as `user`, which lets several terminals share one table.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_TITLE && value->string) static_cast<PtyTerminal*>(user)->title_ = value->string;
    return 1;
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // The kill comes first so that waitpid cannot block on a program that is still running.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

bool PtyTerminal::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& workDir) {
  winsize ws{};
  ws.ws_row = uint16_t(rows_);
  ws.ws_col = uint16_t(columns_);
  std::vector<std::string> args = argv;
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME"})
    if (const char* v = getenv(keep)) environment.push_back(std::string(keep) + "=" + v);
  environment.insert(environment.end(), env.begin(), env.end());
  // Pointers are taken after the last insertion, since a growing vector could move the strings
  // they refer to.
  std::vector<char*> cenv;
  for (std::string& e : environment) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  child_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (child_ < 0) return false;
  if (child_ == 0) {
    if (chdir(workDir.c_str()) != 0) _exit(127);
    execve(cargs[0], cargs.data(), cenv.data());
    _exit(127);
  }
  // Non-blocking mode lets pump read until nothing is left, and makes a full terminal show up in
  // send as EAGAIN.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyTerminal::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // A partial write goes on from `done`. When the terminal takes no more, pump drains the
    // program's output, so a program stuck on writing can get back to reading its input.
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    else pump(5);
  }
}

void PtyTerminal::pump(int waitMs) {
  pollfd p{master_, POLLIN, 0};
  // Waits up to waitMs for the first bytes, then drains without waiting; an empty buffer and a
  // closed terminal both end the loop below.
  if (poll(&p, 1, waitMs) <= 0) return;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    vterm_input_write(vt_, buffer, size_t(n));
  }
}

bool PtyTerminal::waitFor(const std::function<bool(const std::string&)>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pump(20);
    if (done(text())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
}

int PtyTerminal::waitExit(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    // Draining goes on while waiting, because a program blocked on a full terminal could not reach
    // its exit.
    pump(10);
    pid_t r = waitpid(child_, &status, WNOHANG);
    if (r == child_) {
      child_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
      return -1;
    }
  }
}

void PtyTerminal::hangUp() {
  if (child_ > 0) kill(child_, SIGHUP);
}

void PtyTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size before the program hears of it, so the redraw lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, columns);
  winsize ws{};
  ws.ws_row = uint16_t(rows);
  ws.ws_col = uint16_t(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

PtyCell PtyTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  PtyCell out;
  // A position outside the screen gives a PtyCell with empty text, unlike a blank cell, which
  // gives a space.
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &c)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) driver::appendUtf8(out.text, char32_t(c.chars[i]));
  if (out.text.empty()) out.text = " ";
  VTermColor fg = c.fg, bg = c.bg;
  if (c.attrs.reverse) std::swap(fg, bg);
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  out.foreground = uint32_t(fg.rgb.red) << 16 | uint32_t(fg.rgb.green) << 8 | fg.rgb.blue;
  out.background = uint32_t(bg.rgb.red) << 16 | uint32_t(bg.rgb.green) << 8 | bg.rgb.blue;
  return out;
}

std::string PtyTerminal::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) out += cell(r, c).text;
    out += '\n';
  }
  return out;
}

bool PtyTerminal::writePng(const std::string& path) const {
  static const std::map<std::string, driver::GlyphCode> kGlyphOf = [] {
    std::map<std::string, driver::GlyphCode> m;
    // Counting down lets the lowest code win where several glyphs share one UTF-8 text.
    for (int g = driver::kGlyphCount - 1; g >= 0; --g)
      m[driver::glyphToUtf8(driver::GlyphCode(g))] = driver::GlyphCode(g);
    return m;
  }();
  const uint8_t* glyphs = driver::builtinGlyphTable().data();
  const int width = columns_ * 8, height = rows_ * 16;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      PtyCell cell = this->cell(r, c);
      auto it = kGlyphOf.find(cell.text);
      driver::GlyphCode g = it == kGlyphOf.end() ? driver::GlyphCode('?') : it->second;
      // Check boxes are two cells wide on the screen: their right halves.
      if (c > 0 && cell.text == " ") {
        std::string before = this->cell(r, c - 1).text;
        if (before == driver::glyphToUtf8(driver::kGlyphCheckedLeft)) g = driver::kGlyphCheckedRight;
        if (before == driver::glyphToUtf8(driver::kGlyphUncheckedLeft)) g = driver::kGlyphUncheckedRight;
      }
      const uint8_t* bits = glyphs + size_t(g) * 8;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
          // Glyphs have 8 rows, each drawn twice to fill 16 pixels, with bit 7 leftmost. With 80
          // columns, the top left pixel of row 1, column 2 starts at byte (16 * 640 + 16) * 3 =
          // 30768.
          uint32_t colour = (bits[y / 2] >> (7 - x)) & 1 ? cell.foreground : cell.background;
          uint8_t* p = &rgb[(size_t(r * 16 + y) * size_t(width) + size_t(c * 8 + x)) * 3];
          p[0] = uint8_t(colour >> 16);
          p[1] = uint8_t(colour >> 8);
          p[2] = uint8_t(colour);
        }
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace tv::testsupport
