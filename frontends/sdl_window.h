#pragma once
// The SDL2 window presenter. Every SDL call of the program is in sdl_window.cpp.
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
}  // namespace sdl_testing

// The key code of a key that carries no character of its own (arrows,
// F-keys, Ctrl and Alt combinations) from an SDL key symbol and modifier
// state; 0 for keys whose character comes as text input.
driver::KeyCode sdlKeyToCode(int32_t sdlKeySymbol, uint16_t sdlModifiers);

}  // namespace tv::frontends
