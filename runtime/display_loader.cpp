/*
 * Finds the program's data and option file locations from the environment and the executable's own
 * path, then puts the display together. loadDisplay uses both lookups and passes the results to
 * the runtime and the screen; the directory strings end in '/', so file names can be appended
 * directly.
 */
#include "runtime/display_loader.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "driver/glyphs.h"
#include "runtime/runtime.h"

namespace tv::runtime {

namespace fs = std::filesystem;

void writeNoDisplayMessage(std::FILE* out) {
  std::fprintf(out, "%s\n%s\n", kNoDisplayLine1, kNoDisplayLine2);
  std::fflush(out);
}

namespace {

std::string withSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

// The program's read-only data: the help file or the picture collection.
bool hasProgramData(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "TALLYV.HLP", ec) || fs::is_regular_file(dir / "TALLYV.PIC", ec);
}

}  // namespace

std::string executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "./";
  return withSlash(exe.parent_path().string());
}

std::string findHomeDirectory() {
  // A configured directory is taken as it stands, without checking that it holds the data files.
  if (const char* configured = std::getenv("TALLYVANE_DATA_DIR"); configured && *configured)
    return withSlash(configured);
  fs::path exeDir = executableDirectory();
  for (const fs::path& candidate : {exeDir, exeDir / "data", exeDir / ".." / "share" / "tallyvane"})
    if (hasProgramData(candidate)) return withSlash(fs::weakly_canonical(candidate).string());
  return exeDir.string();
}

std::string optionFilePath() {
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored and HOME decides instead.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return withSlash(base) + "tallyvane/TY.SYN";
}

bool ensureOptionDirectory(const std::string& optionFile) {
  std::error_code ec;
  fs::path dir = fs::path(optionFile).parent_path();
  if (dir.empty()) return true;
  fs::create_directories(dir, ec);
  // The outcome is judged by what exists now, not by the creation's error code: a directory that
  // was already there counts as success.
  return fs::is_directory(dir, ec);
}

void loadDisplay(Runtime& rt, std::unique_ptr<driver::Presenter> presenter, const driver::ScreenSettings& settings,
                 LoadedDisplay& out) {
  // The screen and the runtime receive plain pointers to objects owned by `out`, so `out` must
  // outlive their use. The runtime is given the screen last, once its presenter, home directory
  // and glyph table are set.
  out.presenter = std::move(presenter);
  out.screen = std::make_unique<driver::Screen>(settings, &rt.arena());
  out.screen->setPresenter(out.presenter.get());
  rt.homeDirectory = findHomeDirectory();
  rt.optionFilePath = optionFilePath();
  out.screen->setHomeDirectory(rt.homeDirectory);
  out.screen->setGlyphTable(driver::builtinGlyphTable());
  rt.setDisplay(out.screen.get());
}

}  // namespace tv::runtime
