#pragma once
// The SDL2 window presenter. Every SDL call of the program is in sdl_window.cpp.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/keys.h"
#include "driver/presenter.h"

namespace tv::frontends {

// A window showing a framebuffer of the given size at an integer scale, the
// pixel aspect corrected so a 25-row screen looks like a 4:3 monitor. Keys
// become 16-bit key codes, the mouse pixel coordinates, closing the window
// InputKind::Quit. nullptr (and `error`) when SDL video cannot start.
// SDL counts as a display only with a real video driver; its "offscreen"
// and "dummy" drivers count only when SDL_VIDEODRIVER names them.
std::unique_ptr<driver::Presenter> openSdlWindow(int widthPixels, int heightPixels, std::string* error = nullptr);

// The key code of a key that carries no character of its own (arrows,
// F-keys, Ctrl and Alt combinations) from an SDL key symbol and modifier
// state; 0 for keys whose character comes as text input.
driver::KeyCode sdlKeyToCode(int32_t sdlKeySymbol, uint16_t sdlModifiers);

}  // namespace tv::frontends
