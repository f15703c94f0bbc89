#pragma once
// Finding the display at start: the headless presenter or the terminal when
// asked for, else the SDL2 window when a display is available. The loader hands the display
// the program's home directory and its glyph table, and tells the runtime
// where the option file lives.
#include <cstdio>
#include <memory>
#include <string>

#include "driver/presenter.h"
#include "driver/screen.h"
#include "frontends/presenters.h"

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

enum class LoadOutcome {
  Loaded,     // the runtime has its display
  NoDisplay,  // nothing could be opened: write the two lines and why, exit 1
  Refused,    // the headless script could not be read, or the terminal asked
              // for cannot be used (error says why)
};

// Opens a presenter and the screen over it, sets the home directory, the
// glyph table and the arena, and makes it the runtime's display.
LoadOutcome loadDisplay(Runtime& rt, const frontends::PresenterOptions& options, LoadedDisplay& out,
                        std::string& error);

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
