#pragma once
// Loading the display at start: the screen over the presenter that the
// program's wiring opened (frontends/wiring.h chooses it). The loader hands
// the display the program's home directory and its glyph table, and tells
// the runtime where the option file lives.
#include <cstdio>
#include <memory>
#include <string>

#include "driver/presenter.h"
#include "driver/screen.h"

namespace tv::runtime {

class Runtime;

// The two lines written when no display can be opened; the program then
// ends with exit code 1 and a line on standard error saying why.
constexpr const char* kNoDisplayLine1 = "THE SCREEN DRIVER IS NOT PRESENT.";
constexpr const char* kNoDisplayLine2 = "THIS PROGRAM CANNOT CONTINUE.";
void writeNoDisplayMessage(std::FILE* out);

// What the loader opened; it lives as long as the run.
struct LoadedDisplay {
  std::unique_ptr<driver::Presenter> presenter;
  std::unique_ptr<driver::Screen> screen;
};

// Makes the screen over `presenter` (kept in `out`), sets the home
// directory, the glyph table and the arena, and makes it the runtime's
// display.
void loadDisplay(Runtime& rt, std::unique_ptr<driver::Presenter> presenter, const driver::ScreenSettings& settings,
                 LoadedDisplay& out);

// Directory of the running executable, with a trailing '/' ("./" when it
// cannot be found).
std::string executableDirectory();
// The home directory: $TALLYVANE_DATA_DIR when set, else the first of the
// executable's directory, its data/ and ../share/tallyvane/ that holds the
// help file TALLYV.HLP, else the executable's directory. Trailing '/'.
std::string findHomeDirectory();
// $XDG_CONFIG_HOME/tallyvane/TY.SYN, or ~/.config/tallyvane/TY.SYN.
std::string optionFilePath();
// Creates the option file's directory (and its parents) if missing.
bool ensureOptionDirectory(const std::string& optionFile);

}  // namespace tv::runtime
