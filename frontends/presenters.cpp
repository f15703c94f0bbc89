/*
 * Turns the command line into PresenterOptions and those into the one presenter the program talks
 * to: script-driven, text terminal or SDL window. splitOptionValues has to run before
 * parseCommandLine, which compares whole arguments and would refuse "--rows=43" as unknown.
 * openPresenter then relies on the combinations parseCommandLine has checked, and reports failure
 * as a null pointer with a message. Beside this runs a stop flag, set by a signal handler and
 * polled through stopRequested.
 */
#include "frontends/presenters.h"

#include <signal.h>

#include <charconv>
#include <fstream>

#include "frontends/headless.h"
#include "frontends/sdl_window.h"
#include "frontends/terminal.h"

namespace tv::frontends {

namespace {
// A signal handler may safely write little more than this type, so the handler sets the flag and
// leaves the closing to ordinary code. Nothing clears it: once asked, the stop holds for the rest
// of the process.
volatile sig_atomic_t gStopRequested = 0;
void onStopSignal(int) { gStopRequested = 1; }
}  // namespace

void installStopSignals() {
  // Zeroed flags mean no SA_RESTART, so a blocking system call such as read can return early with
  // EINTR when a signal comes.
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool stopRequested() { return gStopRequested != 0; }

namespace {
// 16 MiB (16,777,216 bytes); a script of exactly this size still passes.
constexpr size_t kMaxScriptBytes = 16 << 20;
}

const char* const kUsage =
    "Usage: tallyvane [OPTIONS] [CARDFILE]\n"
    "Opens CARDFILE (\".TYF\" is added to a name without an extension) in a window.\n"
    "\n"
    "  --rows 25|30|43|50|60     screen rows (default 25)\n"
    "  --planes 1|4              two or sixteen colours (default 4)\n"
    "  --memory BYTES            the program's memory, K, M or G allowed (default 256M)\n"
    "  --pixels classic|square   the screen's shape: 4:3 like a monitor, or square pixels\n"
    "  --tones sound|off|visual  tones heard, silent, or a flash of the menu bar\n"
    "                            (both remembered in window.conf beside the option file)\n"
    "  --terminal                run in this text terminal instead of a window\n"
    "  --no-welcome              start without the welcome card (its \"Do not show this\n"
    "                            again\" is kept in window.conf)\n"
    "  --headless --script FILE  run without a window, driven by an event script\n"
    "  --screen-out FILE         headless: the screen as text at the end\n"
    "  --png-out FILE            headless: the screen as a PNG at the end\n"
    "  --tones-out FILE          headless: every tone sounded, one line a tone (pitch, length)\n"
    "  --title-out FILE          headless: the window title at the end\n"
    "  --help                    this text\n";

std::string noDisplayExplanation(const std::string& openError) {
  return "no window could be opened (" + (openError.empty() ? std::string("no display") : openError) +
         "); in a text terminal run tallyvane --terminal, or use --headless --script FILE";
}

// Works on a copy, so args is unchanged when this fails. Only the first "=" splits:
// "--title-out=a=b" becomes "--title-out" and "a=b". Unknown names are split too and left for
// parseCommandLine to refuse.
bool splitOptionValues(std::vector<std::string>& args, std::string& error) {
  // A new option without a value belongs here as well as in parseCommandLine; otherwise "--flag=x"
  // would be split and the stray "x" taken for the cardfile.
  static constexpr std::string_view kWithoutValue[] = {"--headless", "--terminal", "--help", "--one-plane",
                                                       "--no-welcome"};
  std::vector<std::string> out;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") options = false;
    const size_t equals = a.find('=');
    if (i == 0 || !options || a.rfind("--", 0) != 0 || equals == std::string::npos) {
      out.push_back(a);
      continue;
    }
    const std::string name = a.substr(0, equals);
    for (std::string_view flag : kWithoutValue)
      if (name == flag) {
        error = name + " takes no value";
        return false;
      }
    out.push_back(name);
    out.push_back(a.substr(equals + 1));
  }
  args = std::move(out);
  return true;
}

bool parseCommandLine(int argc, const char* const* argv, PresenterOptions& options, std::string& error) {
  options = {};
  bool scriptGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Advances the loop's own i, so the argument used as a value is not read again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (a == "--headless") {
      options.headless = true;
    } else if (a == "--terminal") {
      options.terminal = true;
    } else if (a == "--no-welcome") {
      options.noWelcome = true;
    } else if (a == "--script") {
      if (!value(options.scriptPath)) return false;
      // Kept apart from scriptPath so that an empty path still counts as given.
      scriptGiven = true;
    } else if (a == "--screen-out") {
      if (!value(options.screenOut)) return false;
    } else if (a == "--png-out") {
      if (!value(options.pngOut)) return false;
    } else if (a == "--tones-out") {
      if (!value(options.tonesOut)) return false;
    } else if (a == "--title-out") {
      if (!value(options.titleOut)) return false;
    } else if (a == "--one-plane") {
      options.onePlane = true;
    } else if (a == "--pixels" || a == "--tones") {
      std::string v;
      if (!value(v)) return false;
      if (a == "--pixels") {
        options.pixels = pixelShapeNamed(v);
        if (!options.pixels) {
          error = "--pixels must be classic or square";
          return false;
        }
      } else {
        options.tones = toneModeNamed(v);
        if (!options.tones) {
          error = "--tones must be sound, off or visual";
          return false;
        }
      }
    } else if (a == "--rows") {
      std::string v;
      if (!value(v)) return false;
      int rows = 0;
      // from_chars stops at the first character that is no digit, so "25x" is caught by comparing
      // p with the end.
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), rows);
      if (ec != std::errc() || p != v.data() + v.size() || !driver::isSupportedRowCount(rows)) {
        error = "--rows must be 25, 30, 43, 50 or 60";
        return false;
      }
      // Only a double dash marks an option; "-x" is taken as a cardfile name.
      options.rows = rows;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      error = "unknown option " + std::string(a);
      return false;
    } else if (options.cardfile.empty()) {
      options.cardfile = std::string(a);
    } else {
      error = "only one cardfile may be named";
      return false;
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (options.headless && options.terminal) {
    error = "--headless and --terminal exclude each other";
    return false;
  }
  if (options.headless && !scriptGiven) {
    error = "--headless needs --script FILE";
    return false;
  }
  if (!options.headless && (scriptGiven || !options.screenOut.empty() || !options.pngOut.empty() ||
                            !options.tonesOut.empty() || !options.titleOut.empty())) {
    error = "--script and the --...-out options need --headless";
    return false;
  }
  return true;
}

std::unique_ptr<driver::Presenter> openPresenter(const PresenterOptions& options, std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  if (options.headless) {
    std::ifstream in(options.scriptPath, std::ios::binary);
    std::string text;
    char chunk[65536];
    // The last, short read sets the fail state, but gcount still gives its bytes. Running on at
    // exactly the limit lets a longer script show itself, while text never grows more than one
    // chunk past it.
    while (in && text.size() <= kMaxScriptBytes) {
      in.read(chunk, sizeof chunk);
      text.append(chunk, size_t(in.gcount()));
    }
    // A folder opens but cannot be read: bad() tells it from a plain end.
    if (!in.is_open() || in.bad()) {
      why = "cannot read script " + options.scriptPath;
      return nullptr;
    }
    if (text.size() > kMaxScriptBytes) {
      why = "script " + options.scriptPath + " is too large";
      return nullptr;
    }
    auto script = parseScript(text, why);
    if (!script) return nullptr;
    return std::make_unique<HeadlessPresenter>(std::move(*script), options.screenOut, options.pngOut, options.tonesOut,
                                               options.titleOut);
  }
  if (options.terminal) return openTerminal(error);
  SdlWindowOptions window;
  window.width = 640;
  // Eight pixel lines a row: 25 rows give 200, 60 give 480. SdlWindow::present drops frames of any
  // other size.
  window.height = options.screenSettings().rows * 8;
  window.settingsPath = windowSettingsPath();
  window.settings = readWindowSettings(window.settingsPath);
  WindowSettings given = window.settings;
  if (options.pixels) given.pixels = *options.pixels;
  if (options.tones) given.tones = *options.tones;
  // Written here because SdlWindow saves only what differs from the settings it was opened with,
  // and these are already among them.
  if (!(given == window.settings)) {
    window.settings = given;
    writeWindowSettings(window.settingsPath, given);
  }
  return openSdlWindow(window, error);
}

void finishPresenter(driver::Presenter* presenter, const driver::Screen& screen) {
  if (presenter) presenter->finish(screen.frame());
}

}  // namespace tv::frontends
