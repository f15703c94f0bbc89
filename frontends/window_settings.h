#pragma once
// What the window remembers between runs, in a small file of its own beside
// the option file ($XDG_CONFIG_HOME/tallyvane/window.conf), one key=value a
// line:
//
//   tones=sound|off|visual   how a tone is given: heard, not at all, or as a
//                            flash of the menu bar
//   pixels=classic|square    classic: the screen keeps the 4:3 shape of a
//                            monitor (the tall pixels of a 640 x 200 screen);
//                            square: every pixel as wide as it is tall
//   width=N, height=N        the window's size when it was last closed
//                            (absent: fit the display)
//
// The file is outside input: unknown keys, bad values, overlong lines and
// anything past 4 KiB are ignored, each leaving its default. It is written
// whole under a temporary name and renamed over the old one.
#include <optional>
#include <string>
#include <string_view>

namespace tv::frontends {

enum class ToneMode { Sound, Off, Visual };
enum class PixelShape { Classic, Square };

struct WindowSettings {
  ToneMode tones = ToneMode::Sound;
  PixelShape pixels = PixelShape::Classic;
  int width = 0, height = 0;  // window size in screen pixels; 0 when not known
  bool operator==(const WindowSettings&) const = default;
};

constexpr int kMinWindowSide = 160;
constexpr int kMaxWindowSide = 16384;

std::optional<ToneMode> toneModeNamed(std::string_view name);
std::optional<PixelShape> pixelShapeNamed(std::string_view name);
std::string_view nameOf(ToneMode mode);
std::string_view nameOf(PixelShape shape);

// window.conf in the folder of the option file.
std::string windowSettingsPath();

WindowSettings parseWindowSettings(std::string_view text);
std::string windowSettingsText(const WindowSettings& settings);
// A missing or unreadable file gives the defaults.
WindowSettings readWindowSettings(const std::string& path);
// Creates the folder when missing; false when the file could not be written
// (the old one is then left as it was).
bool writeWindowSettings(const std::string& path, const WindowSettings& settings);

}  // namespace tv::frontends
