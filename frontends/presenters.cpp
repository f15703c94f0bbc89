#include "frontends/presenters.h"

#include <charconv>
#include <fstream>

#include "frontends/headless.h"
#include "frontends/sdl_window.h"
#include "frontends/terminal.h"

namespace tv::frontends {
namespace {
constexpr size_t kMaxScriptBytes = 16 << 20;
}

bool parseCommandLine(int argc, const char* const* argv, PresenterOptions& options, std::string& error) {
  options = {};
  bool scriptGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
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
    } else if (a == "--script") {
      if (!value(options.scriptPath)) return false;
      scriptGiven = true;
    } else if (a == "--screen-out") {
      if (!value(options.screenOut)) return false;
    } else if (a == "--png-out") {
      if (!value(options.pngOut)) return false;
    } else if (a == "--one-plane") {
      options.onePlane = true;
    } else if (a == "--rows") {
      std::string v;
      if (!value(v)) return false;
      int rows = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), rows);
      if (ec != std::errc() || p != v.data() + v.size() || !driver::isSupportedRowCount(rows)) {
        error = "--rows must be 25, 30, 43, 50 or 60";
        return false;
      }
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
  if (options.headless && options.terminal) {
    error = "--headless and --terminal exclude each other";
    return false;
  }
  if (options.headless && !scriptGiven) {
    error = "--headless needs --script FILE";
    return false;
  }
  if (!options.headless && (scriptGiven || !options.screenOut.empty() || !options.pngOut.empty())) {
    error = "--script, --screen-out and --png-out need --headless";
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
    return std::make_unique<HeadlessPresenter>(std::move(*script), options.screenOut, options.pngOut);
  }
  driver::ScreenSettings s = options.screenSettings();
  if (options.terminal) return openTerminal(s.rows, error);
  return openSdlWindow(640, s.rows * 8, error);
}

void finishPresenter(driver::Presenter* presenter, const driver::Screen& screen) {
  if (presenter) presenter->finish(screen.frame());
}

}  // namespace tv::frontends
