#pragma once
// The real window: a virtual X display (Xvfb), optionally a window manager
// on it, and the program started there with SDL's x11 driver, driven
// through the X server's XTest extension as a user's mouse and keyboard
// would, its picture read back from the X server.
//
//   VirtualDisplay x;
//   if (!x.start()) GTEST_SKIP() << x.whyNot();
//   ProgramWindow w(x);
//   w.start({cardfile});
//   w.play("key Enter\nclick 340 148\n");  // the headless script language
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

struct _XDisplay;  // Xlib's display, kept out of the tests (its macros clash)

namespace tv::testsupport::window {

class VirtualDisplay {
 public:
  ~VirtualDisplay();
  // Starts Xvfb at `width` x `height`; false (and whyNot) when it cannot.
  bool start(int width = 1280, int height = 1024);
  const std::string& whyNot() const { return why_; }
  // Starts openbox and waits until it manages the screen.
  bool startWindowManager();
  _XDisplay* display() const { return dpy_; }
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  pid_t server_ = -1, manager_ = -1;
  _XDisplay* dpy_ = nullptr;
  std::string name_, why_;
  int width_ = 0, height_ = 0;
};

// A screenshot: 0xRRGGBB per pixel.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The share of the picture's pixels (the largest 4:3 rectangle of the
// window, centred; the rest black) that show the headless PNG's pixel they
// scale from; 0 when the sizes make no sense.
double matchScaled(const Shot& window, const Image& headless);
// Writes a screenshot as a PNG (for a failure to be looked at).
bool writePng(const Shot& shot, const std::string& path);

class ProgramWindow {
 public:
  explicit ProgramWindow(VirtualDisplay& x) : x_(x) {}
  ~ProgramWindow();
  // Starts the program in `workDir` and waits for its window to show.
  bool start(const std::vector<std::string>& args, const std::string& workDir);
  // Plays a script of the headless language into the window (screen and
  // png lines are ignored), waiting after each step until the program is
  // idle.
  void play(const std::string& script);
  // Waits until the program has used no CPU for `quietMs` (it waits for
  // input).
  void settle(int quietMs = 60);
  // The process's CPU time so far (user and system), in clock ticks.
  long cpuTicks() const;
  // The pointer on the root window.
  void pointer(int& x, int& y) const;
  // Moves the pointer to framebuffer pixel (x, y) of the program's screen.
  void moveTo(int x, int y);
  void key(const std::string& name);
  Shot shot() const;
  void resize(int width, int height);
  void windowSize(int& width, int& height) const;
  // Waits for the process to end; its exit code, -1 when killed.
  int waitExit(int seconds);
  pid_t pid() const { return pid_; }

 private:
  bool ended();  // reaped (its exit code kept)
  void rootPoint(int x, int y, int& rx, int& ry) const;
  void typeText(const std::string& text);
  void tapKeysym(unsigned long keysym, bool shift);

  VirtualDisplay& x_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  // The program's X window: found again when the one found first is gone
  // or unmapped (the window can be made anew while the program starts).
  unsigned long liveWindow() const;
  mutable unsigned long window_ = 0;
};

}  // namespace tv::testsupport::window
