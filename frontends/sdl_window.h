#pragma once
// The SDL2 window presenter. Every SDL call of the program is in sdl_window.cpp.
#include <memory>
#include <string>

#include "driver/presenter.h"

namespace tv::frontends {

// A window showing a framebuffer of the given size at an integer scale, the
// pixel aspect corrected so a 25-row screen looks like a 4:3 monitor. Keys
// become 16-bit key codes, the mouse pixel coordinates, closing the window
// InputKind::Quit. nullptr (and `error`) when SDL video cannot start.
std::unique_ptr<driver::Presenter> openSdlWindow(int widthPixels, int heightPixels, std::string* error = nullptr);

}  // namespace tv::frontends
