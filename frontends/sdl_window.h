#pragma once
// The SDL2 window presenter. Every SDL call of the program is in sdl_window*.cpp.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/keys.h"
#include "driver/presenter.h"
#include "frontends/window_settings.h"

namespace tv::frontends {

struct SdlWindowOptions {
  int width = 640, height = 200;  // the framebuffer, in pixels
  WindowSettings settings;        // tone mode, pixel shape, remembered size
  std::string settingsPath;       // where changed settings go at close ("" nowhere)
  std::string title = "Tallyvane";
};

// A resizable window showing a framebuffer scaled to fit with nearest
// pixels, in the shape the settings choose (4:3 for classic pixels, the
// framebuffer's own for square ones), letterboxed. Alt+Enter and F11 switch
// fullscreen. Keys become 16-bit key codes, the mouse framebuffer pixels,
// closing the window InputKind::Quit. Tones play as a square wave on the
// first audio device (opened on the first tone; none means silence), or
// flash the menu bar, or nothing, as the settings say. A size the user gave
// the window is written back to settingsPath when it closes.
// nullptr (and `error`) when SDL video cannot start. SDL counts as a display
// only with a real video driver; its "offscreen" and "dummy" drivers count
// only when SDL_VIDEODRIVER names them.
std::unique_ptr<driver::Presenter> openSdlWindow(const SdlWindowOptions& options, std::string* error = nullptr);

// The program moves the pointer itself only after a key moved a point the
// pointer stands for (marking an area). The window system answers such a
// warp with a motion event to where it went, perhaps after moves the user
// made before it, perhaps after the next warp: that motion is the program's
// own and must not be read back as the user's, or the two feed each other.
// `warped` notes a warp's target (window points, a time in milliseconds);
// `isEcho` says whether a motion is the answer to one noted less than
// `kWarpEchoMs` ago, and forgets that one and those before it. Other
// motions are the user's and pass.
class WarpEcho {
 public:
  static constexpr uint32_t kWarpEchoMs = 2000;
  void warped(int x, int y, uint32_t nowMs);
  bool isEcho(int x, int y, uint32_t nowMs);
  bool pending() const { return count_ > 0; }

 private:
  struct Target {
    int x = 0, y = 0;
    uint32_t atMs = 0;
  };
  std::array<Target, 8> targets_{};  // oldest first
  size_t count_ = 0;
};

// For tests, which drive a window of SDL's "dummy" or "offscreen" driver
// without a display: what the window looks like, and events put in its queue
// as if the user had made them (window points; SDL key symbols and modifiers).
namespace sdl_testing {
struct WindowLook {
  int width = 0, height = 0;  // the window, in points
  bool fullscreen = false;
  std::string title;
  int pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;  // the scaled screen inside it
  int flashes = 0;                                                      // visual bells given
};
WindowLook look(driver::Presenter& window);
void resize(driver::Presenter& window, int width, int height);
void pushKey(int32_t sdlKeySymbol, uint16_t sdlModifiers);
void pushClick(int x, int y);
void pushWheel(int steps);  // away from the user when positive
void pushMotion(int x, int y);
// Where SDL has the pointer in the window, in points.
void pointerAt(int& x, int& y);
}  // namespace sdl_testing

// The key code of a key that carries no character of its own (arrows,
// F-keys, Ctrl and Alt combinations) from an SDL key symbol and modifier
// state; 0 for keys whose character comes as text input.
driver::KeyCode sdlKeyToCode(int32_t sdlKeySymbol, uint16_t sdlModifiers);

}  // namespace tv::frontends
