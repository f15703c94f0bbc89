#pragma once
// Choosing and opening the presenter, from the program's command line:
//   tallyvane [--headless --script FILE [--screen-out FILE] [--png-out FILE] [--tones-out FILE]
//             [--title-out FILE]] [--terminal] [--rows N] [--one-plane] [--pixels classic|square]
//             [--tones sound|off|visual] [CARDFILE]
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/presenter.h"
#include "driver/screen.h"
#include "frontends/window_settings.h"

namespace tv::frontends {

struct PresenterOptions {
  bool headless = false;
  bool terminal = false;  // the text-terminal presenter
  std::string scriptPath;
  std::string screenOut;
  std::string pngOut;
  std::string tonesOut;
  std::string titleOut;
  int rows = 25;  // 25, 30, 43, 50 or 60
  bool onePlane = false;
  // The window's settings given on the command line (remembered for later runs).
  std::optional<PixelShape> pixels;
  std::optional<ToneMode> tones;
  bool noWelcome = false;  // --no-welcome: start without the welcome card
  std::string cardfile;    // the one optional argument, as given
  driver::ScreenSettings screenSettings() const { return {rows, onePlane}; }
};

// SIGTERM and SIGHUP ask every presenter to stop as when its window is
// closed (a Quit input), so the open cardfile is closed and saved.
void installStopSignals();
bool stopRequested();

// What --help prints.
extern const char* const kUsage;

// The line on standard error when no window could be opened: the cause
// (openPresenter's error) and the way round it.
std::string noDisplayExplanation(const std::string& openError);

// Reads argv. False with a one-line message in `error` for a bad command line
// (unknown option, missing value, rows not one of the five, two cardfiles).
bool parseCommandLine(int argc, const char* const* argv, PresenterOptions& options, std::string& error);

// The command line with each "--name=value" split into "--name" "value", so
// every option takes its value either way; false (and `error`) for a value
// given to an option that takes none. The first argument (the program) and
// everything after "--" stay as they are.
bool splitOptionValues(std::vector<std::string>& args, std::string& error);

// The headless presenter when asked for (nullptr, with `error` set, when its
// script cannot be read or parsed); the terminal when asked for (nullptr and
// `error` when it cannot start); otherwise the SDL2 window when a display
// is available, with the settings of window.conf (those given on the command
// line replace them, and are written back); otherwise nullptr (the caller
// then writes its two-line message).
std::unique_ptr<driver::Presenter> openPresenter(const PresenterOptions& options, std::string* error = nullptr);

// At a normal end: lets the presenter write its outputs (--screen-out,
// --png-out) from the screen as it is.
void finishPresenter(driver::Presenter* presenter, const driver::Screen& screen);

}  // namespace tv::frontends
