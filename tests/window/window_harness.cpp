/*
 * Runs the program on a private X server and plays its user. VirtualDisplay starts Xvfb, and
 * openbox on request; ProgramWindow then spawns the program there, finds its window by process id
 * and sends synthetic mouse and key events. Script coordinates are framebuffer pixels, mapped to
 * the window through pictureIn, which matchScaled also uses to compare a screenshot with a
 * headless picture. Between steps, settle watches /proc until the program sleeps, so that input
 * meets a program ready for it. The display must be started first and must outlive the
 * ProgramWindow, which holds only a reference to it.
 */
#include "tests/window/window_harness.h"
// After the harness (and GoogleTest): Xlib's macros come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/headless.h"

namespace tv::testsupport::window {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The screen of the program: 80 x 25 cells of 8 x 8 pixels, shown 4:3.
constexpr int kFramebufferWidth = 640, kFramebufferHeight = 200;
// 200 lines are stretched over 480, so a framebuffer pixel is shown 2.4 times as high as it is
// wide.
constexpr int kLogicalWidth = 640, kLogicalHeight = 480;

struct PictureRect {
  int x = 0, y = 0, width = 1, height = 1;
};
// Fits the largest 4:3 rectangle into the window and centres it: 1280 x 1024 gives a factor of 2,
// so 1280 x 960 at (0, 32). Sides are at least 1, because matchScaled divides by them.
PictureRect pictureIn(int w, int h) {
  const double f = std::min(double(w) / kLogicalWidth, double(h) / kLogicalHeight);
  const int pw = std::max(1, int(kLogicalWidth * f)), ph = std::max(1, int(kLogicalHeight * f));
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// Windows come and go while the tree is walked: an error about one that
// went is no failure of the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

void sleepMs(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Starts `argv` with DISPLAY set, its output to `logPath` (or nowhere).
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& logPath = "",
            const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& workDir = "") {
  const pid_t pid = fork();
  // Taken by the parent, and also when fork failed, which hands -1 to the caller.
  if (pid != 0) return pid;
  // Opened before the chdir below, so a relative log path counts from the parent's directory.
  const int out = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  // _exit rather than exit: the child must not run the test program's exit handlers or flush its
  // copied buffers.
  if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Returns only on failure. The parent learns of that through the child's exit status, 127.
  execvp(args[0], args.data());
  _exit(127);
}

// Asks politely for up to 100 * 20 ms = 2 s, then kills, and reaps the child either way. Setting
// pid to -1 makes a second call harmless.
void stop(pid_t& pid) {
  // This guard matters: kill with -1 would signal every process the user is allowed to signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    sleepMs(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Reads a single 32-bit property value, or -1 when it is absent or of another shape. Any type is
// accepted, because the callers read a window id as well as a process id.
long cardinalProperty(Display* dpy, Window w, const char* name) {
  const Atom atom = XInternAtom(dpy, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  // Xlib hands out format 32 data as C longs, 8 bytes each on 64-bit Linux, hence the cast to
  // unsigned long.
  if (XGetWindowProperty(dpy, w, atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    value = long(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return value;
}

// The viewable window of process `pid`, searched from `from` down.
Window windowOf(Display* dpy, Window from, pid_t pid) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // A window that vanished during the walk ends up here, which relies on ignoreXError being
  // installed.
  if (!XQueryTree(dpy, from, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    // The search goes depth first because a window manager puts the program's window inside a
    // frame of its own. A window with the right process id that is not viewable is passed over,
    // but its children are still searched.
    if (cardinalProperty(dpy, children[i], "_NET_WM_PID") == pid && XGetWindowAttributes(dpy, children[i], &a) &&
        a.map_state == IsViewable)
      found = children[i];
    else found = windowOf(dpy, children[i], pid);
  }
  if (children) XFree(children);
  return found;
}

struct Stat {
  char state = '?';
  long ticks = 0;
};
Stat statOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Stat s;
  // The command name stands in parentheses and may itself hold spaces or a ')', so only the last
  // one is a sure mark. From "42 (a b) S 1" the rest becomes "S 1".
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  rest >> s.state;
  // Fields 4 to 13, then utime and stime.
  for (int i = 0; i < 10; ++i) rest >> field;
  long user = 0, system = 0;
  rest >> user >> system;
  s.ticks = user + system;
  return s;
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
  // The connection and the window manager are clients of the server, so they go before it.
  if (dpy_) XCloseDisplay(dpy_);
  stop(manager_);
  stop(server_);
}

bool VirtualDisplay::start(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) {
    why_ = "no pipe";
    return false;
  }
  // Only the read end is closed on exec; Xvfb must inherit the write end, whose number it gets as
  // -displayfd.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Xvfb picks a free display number itself and writes it to the pipe, so test runs side by side
  // do not collide.
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, "");
  // With our copy closed, read reports the end of the pipe as soon as Xvfb dies. Otherwise a
  // failed start would take the full 20 seconds.
  close(fds[1]);
  std::string number;
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    // The short timeout lets the loop look at its deadline even when nothing arrives.
    if (poll(&p, 1, 200) <= 0) continue;
    char c[16];
    const ssize_t n = read(fds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, size_t(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    why_ = "Xvfb did not start (is it installed?)";
    stop(server_);
    return false;
  }
  name_ = ":" + number;
  // The handler holds for the whole process. Xlib's default one would end the test program on the
  // first error.
  XSetErrorHandler(ignoreXError);
  dpy_ = XOpenDisplay(name_.c_str());
  if (!dpy_) {
    why_ = "cannot connect to Xvfb on " + name_;
    return false;
  }
  width_ = width, height_ = height;
  return true;
}

// Needs a successful start(), whose connection it uses. The property polled for is the one a
// window manager sets on the root window once it has taken over; the wait is at most 200 * 50 ms =
// 10 s.
bool VirtualDisplay::startWindowManager() {
  manager_ = spawn({"openbox", "--sm-disable"}, name_);
  const Window root = DefaultRootWindow(dpy_);
  for (int i = 0; i < 200; ++i) {
    if (cardinalProperty(dpy_, root, "_NET_SUPPORTING_WM_CHECK") > 0) return true;
    sleepMs(50);
  }
  return false;
}

double matchScaled(const Shot& window, const Image& headless) {
  if (window.width <= 0 || window.height <= 0 || headless.width <= 0 || headless.height <= 0) return 0;
  const PictureRect r = pictureIn(window.width, window.height);
  size_t same = 0;
  // Where nearest scaling rounds the other way, a neighbouring pixel's
  // source counts too.
  auto source = [&](int x, int y, int dx, int dy, uint32_t& rgb) {
    // Coordinates relative to the picture's corner; a neighbour outside the picture has no source
    // and cannot match.
    const int wx = x - r.x + dx, wy = y - r.y + dy;
    if (wx < 0 || wy < 0 || wx >= r.width || wy >= r.height) return false;
    // Nearest scaling, rounded down: with a picture 1280 wide and a source 640 wide, column 101
    // comes from 50. The product is taken in 64 bits so that it cannot overflow.
    rgb = headless.at(int(int64_t(wx) * headless.width / r.width), int(int64_t(wy) * headless.height / r.height));
    return true;
  };
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const uint32_t got = window.at(x, y);
      const bool inside = x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
      if (!inside) {
        // The border has to be pure black, and its pixels count towards the share like those of
        // the picture.
        same += got == 0;
        continue;
      }
      bool match = false;
      // Nine candidates are tried, so being off by one window pixel is tolerated.
      for (int dy = -1; dy <= 1 && !match; ++dy)
        for (int dx = -1; dx <= 1 && !match; ++dx) {
          uint32_t want = 0;
          match = source(x, y, dx, dy, want) && want == got;
        }
      same += match;
    }
  return double(same) / (double(window.width) * window.height);
}

bool writePng(const Shot& shot, const std::string& path) {
  std::vector<uint8_t> rgb;
  for (uint32_t p : shot.rgb)
    for (int shift : {16, 8, 0}) rgb.push_back(uint8_t(p >> shift));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = uint32_t(shot.width);
  png.height = uint32_t(shot.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// ended() comes first because it reaps a process that has finished; after that its id may belong
// to another one and must not be signalled.
ProgramWindow::~ProgramWindow() {
  if (pid_ > 0 && !ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ProgramWindow::start(const std::vector<std::string>& args, const std::string& workDir) {
  std::vector<std::string> argv{tallyvaneBinary(), "--tones", "off"};
  argv.insert(argv.end(), args.begin(), args.end());
  // What X and D-Bus keep to the end is no leak of the program's (its own
  // are the headless tests' to find).
  std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  // Options already in the environment are kept, with a colon between them and the added one.
  sanitizer += std::string(sanitizer.empty() ? "" : ":") + "detect_leaks=0";
  pid_ = spawn(argv, x_.name(), workDir + "/window.log",
               {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", sanitizer}}, workDir);
  Display* dpy = x_.display();
  // Waits up to 600 * 50 ms = 30 s, but gives up at once when the program exits early.
  for (int i = 0; i < 600 && !window_; ++i) {
    if (ended()) return false;
    window_ = windowOf(dpy, DefaultRootWindow(dpy), pid_);
    if (!window_) sleepMs(50);
  }
  if (!window_) return false;
  settle();
  // Without a window manager nobody gives the window the focus, and synthetic keys go to whichever
  // window has it.
  XSetInputFocus(dpy, window_, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  settle();
  return true;
}

long ProgramWindow::cpuTicks() const { return statOf(pid_).ticks; }

// The stored id is used while that window is viewable; otherwise the tree is searched again. When
// nothing is found the old id is returned, so the X calls made with it can fail.
unsigned long ProgramWindow::liveWindow() const {
  Display* dpy = x_.display();
  XWindowAttributes a{};
  if (window_ && XGetWindowAttributes(dpy, window_, &a) && a.map_state == IsViewable) return window_;
  if (const Window again = windowOf(dpy, DefaultRootWindow(dpy), pid_)) window_ = again;
  return window_;
}

void ProgramWindow::settle(int quietMs) {
  // Makes sure the server has handled the input sent so far before the program is watched.
  XSync(x_.display(), False);
  sleepMs(25);
  long last = -1;
  int quiet = 0;
  // 60 ms gives 2 samples and 1000 ms gives 33, at one every 30 ms.
  const int samples = std::max(2, quietMs / 30);
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until && quiet < samples) {
    if (ended()) return;
    const Stat s = statOf(pid_);
    // A sample is quiet only when the process sleeps and its CPU time has not moved since the last
    // one; anything else starts the count again. The first never counts, as last is still -1.
    // After 20 seconds the loop ends without reporting a failure.
    quiet = s.state == 'S' && s.ticks == last ? quiet + 1 : 0;
    last = s.ticks;
    sleepMs(30);
  }
}

void ProgramWindow::pointer(int& x, int& y) const {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(x_.display(), DefaultRootWindow(x_.display()), &root, &child, &x, &y, &wx, &wy, &mask);
}

void ProgramWindow::windowSize(int& width, int& height) const {
  XWindowAttributes a{};
  XGetWindowAttributes(x_.display(), liveWindow(), &a);
  width = a.width, height = a.height;
}

void ProgramWindow::rootPoint(int x, int y, int& rx, int& ry) const {
  int w = 0, h = 0;
  windowSize(w, h);
  const PictureRect r = pictureIn(w, h);
  // The half aims at the middle of the framebuffer pixel. In a 1280 x 1024 window, (340, 148)
  // becomes 340.5 * 2 = 681 and 32 + 148.5 * 4.8 = 744.8, cut to 744.
  const int px = int(r.x + (x + 0.5) * r.width / kFramebufferWidth);
  const int py = int(r.y + (y + 0.5) * r.height / kFramebufferHeight);
  Window child = 0;
  // Motion events take root coordinates, and the window may stand anywhere on the root or inside a
  // frame.
  XTranslateCoordinates(x_.display(), liveWindow(), DefaultRootWindow(x_.display()), px, py, &rx, &ry, &child);
}

void ProgramWindow::moveTo(int x, int y) {
  int rx = 0, ry = 0;
  rootPoint(x, y, rx, ry);
  XTestFakeMotionEvent(x_.display(), -1, rx, ry, CurrentTime);
  XSync(x_.display(), False);
}

void ProgramWindow::tapKeysym(unsigned long keysym, bool shift) {
  Display* dpy = x_.display();
  // XTest presses physical keys, so the symbol is looked up in the server's keyboard layout; 0
  // means that no key carries it.
  const KeyCode code = XKeysymToKeycode(dpy, KeySym(keysym));
  if (!code) {
    ADD_FAILURE() << "no key for keysym " << keysym;
    return;
  }
  const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
  // Shift has to be down before the key and stay down until after it, or a capital would arrive as
  // a small letter.
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
  XSync(dpy, False);
}

void ProgramWindow::key(const std::string& keyName) {
  // "shift+tab", "alt+enter", "f11": modifiers, then the key.
  std::string name = keyName;
  // Makes "Alt+Enter" and "alt+enter" the same. The unsigned char parameter keeps tolower defined
  // for bytes above 127.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::vector<KeySym> held;
  // A plus at the very end is not taken as a separator, since no key would follow it.
  for (size_t plus; (plus = name.find('+')) != std::string::npos && plus + 1 < name.size();) {
    const std::string m = name.substr(0, plus);
    // A prefix other than shift or ctrl is held as Alt.
    held.push_back(m == "shift" ? XK_Shift_L : m == "ctrl" ? XK_Control_L : XK_Alt_L);
    name = name.substr(plus + 1);
  }
  static const std::vector<std::pair<std::string, KeySym>> kNames = {
      {"enter", XK_Return}, {"return", XK_Return},       {"esc", XK_Escape}, {"escape", XK_Escape},
      {"tab", XK_Tab},      {"shifttab", XK_Tab},        {"up", XK_Up},      {"down", XK_Down},
      {"left", XK_Left},    {"right", XK_Right},         {"home", XK_Home},  {"end", XK_End},
      {"pgup", XK_Prior},   {"pgdn", XK_Next},           {"ins", XK_Insert}, {"del", XK_Delete},
      {"space", XK_space},  {"backspace", XK_BackSpace}, {"alt", XK_Alt_L},
  };
  if (name == "shifttab") held.push_back(XK_Shift_L);
  KeySym sym = NoSymbol;
  for (const auto& [n, s] : kNames)
    if (n == name) sym = s;
  // F keys have consecutive symbols: "f11" is XK_F1 + 10.
  if (sym == NoSymbol && name.size() >= 2 && name[0] == 'f') sym = XK_F1 + KeySym(std::atoi(name.c_str() + 1) - 1);
  if (sym == NoSymbol) {
    ADD_FAILURE() << "no X key for \"" << keyName << "\"";
    return;
  }
  Display* dpy = x_.display();
  for (KeySym m : held) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, m), True, CurrentTime);
  tapKeysym(sym, false);
  // Modifiers are let go in reverse order, as a hand would.
  for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *m), False, 0);
  XSync(dpy, False);
}

void ProgramWindow::typeText(const std::string& text) {
  for (char c : text) {
    // A letter's symbol is found by its distance from 'a', and a capital is the same key with
    // Shift. An unsupported character marks the test as failed, but the rest is still typed.
    if (c >= 'a' && c <= 'z') tapKeysym(XK_a + KeySym(c - 'a'), false);
    else if (c >= 'A' && c <= 'Z') tapKeysym(XK_a + KeySym(c - 'A'), true);
    else if (c >= '0' && c <= '9') tapKeysym(XK_0 + KeySym(c - '0'), false);
    else if (c == ' ') tapKeysym(XK_space, false);
    else if (c == '.') tapKeysym(XK_period, false);
    else if (c == '-') tapKeysym(XK_minus, false);
    else ADD_FAILURE() << "cannot type '" << c << "'";
  }
}

void ProgramWindow::play(const std::string& script) {
  Display* dpy = x_.display();
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    // Split at the first space only, so text after "type" keeps its own spaces.
    const std::string word = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "type") {
      typeText(rest);
      // Skips the wait at the end of the loop. The server keeps input in order, so the next step's
      // events still follow the typed keys.
      continue;
    }
    if (word == "key") {
      key(rest);
    } else if (word == "click" || word == "press" || word == "release" || word == "move") {
      int x = 0, y = 0;
      std::istringstream(rest) >> x >> y;
      if (word == "move") {
        // A real pointer passes through the points between.
        int fx = 0, fy = 0, tx = 0, ty = 0;
        pointer(fx, fy);
        rootPoint(x, y, tx, ty);
        // Four equal steps, the last exactly on the target: from 100 to 200 they are 125, 150, 175
        // and 200. The program handles each one before the next is sent.
        for (int i = 1; i <= 4; ++i) {
          XTestFakeMotionEvent(dpy, -1, fx + (tx - fx) * i / 4, fy + (ty - fy) * i / 4, CurrentTime);
          XSync(dpy, False);
          settle();
        }
      } else {
        moveTo(x, y);
      }
      // A click is a press and a release on the same spot; press and release alone let a move come
      // between them, which makes a drag.
      if (word == "click" || word == "press") XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
      if (word == "click" || word == "release") XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
      XSync(dpy, False);
    } else {
      continue;  // screen and png lines: the headless run's
    }
    settle();
  }
}

Shot ProgramWindow::shot() const {
  Shot s;
  windowSize(s.width, s.height);
  XImage* image =
      XGetImage(x_.display(), liveWindow(), 0, 0, unsigned(s.width), unsigned(s.height), AllPlanes, ZPixmap);
  // The server refuses to read a window that is unmapped or partly off the screen. The empty Shot
  // then scores 0 in matchScaled.
  if (!image) return {};
  s.rgb.resize(size_t(s.width) * size_t(s.height));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      s.rgb[size_t(y) * size_t(s.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return s;
}

void ProgramWindow::resize(int width, int height) {
  // Under a window manager this is only a request, which it carries out in its own time, so the
  // size is worth reading back after settling.
  XResizeWindow(x_.display(), liveWindow(), unsigned(width), unsigned(height));
  XSync(x_.display(), False);
  settle();
}

bool ProgramWindow::ended() {
  // A child can be reaped only once. Without the stored flag, a later waitpid would fail and a
  // finished program would look as if it were running.
  if (exited_) return true;
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
  exited_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

int ProgramWindow::waitExit(int seconds) {
  if (pid_ <= 0) return -1;
  // Twenty polls of 50 ms make one second.
  for (int i = 0; i < seconds * 20 && !ended(); ++i) sleepMs(50);
  if (!ended()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Keeps the destructor from signalling a process id that is already reaped. exitCode_ stays at
    // its initial -1, which tells the caller that the program was killed.
    exited_ = true;
  }
  return exitCode_;
}

}  // namespace tv::testsupport::window
