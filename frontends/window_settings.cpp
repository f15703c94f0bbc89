/*
 * Turns the window's settings into key=value text and back. Reading goes from the file's bytes
 * through parseWindowSettings to a WindowSettings that starts at its defaults, so bad input costs
 * one value and not the whole file. Saving merges: the text for the four keys owned here is built
 * afresh and the other keys found in the old file are appended. The name functions and nameOf must
 * agree, or a saved choice would not survive the next read.
 */
#include "frontends/window_settings.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "platform/settings_file.h"
#include "runtime/display_loader.h"

namespace tv::frontends {

namespace {

using platform::kMaxSettingsBytes;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole value must be a decimal number from kMinWindowSide to kMaxWindowSide: "800" gives 800,
// while "800px" stops at the p, "99" is too small and an overflowing number sets ec, so each of
// these gives nullopt.
std::optional<int> sideNamed(std::string_view v) {
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || n < kMinWindowSide || n > kMaxWindowSide) return std::nullopt;
  return n;
}

}  // namespace

// "on" is a second spelling of Sound; nameOf writes it back as "sound".
std::optional<ToneMode> toneModeNamed(std::string_view name) {
  if (name == "sound" || name == "on") return ToneMode::Sound;
  if (name == "off") return ToneMode::Off;
  if (name == "visual") return ToneMode::Visual;
  return std::nullopt;
}

std::optional<PixelShape> pixelShapeNamed(std::string_view name) {
  if (name == "classic") return PixelShape::Classic;
  if (name == "square") return PixelShape::Square;
  return std::nullopt;
}

std::string_view nameOf(ToneMode mode) {
  switch (mode) {
    case ToneMode::Off: return "off";
    case ToneMode::Visual: return "visual";
    case ToneMode::Sound: break;
  }
  return "sound";
}

std::string_view nameOf(PixelShape shape) { return shape == PixelShape::Square ? "square" : "classic"; }

std::string windowSettingsPath() {
  return (std::filesystem::path(runtime::optionFilePath()).parent_path() / "window.conf").string();
}

WindowSettings parseWindowSettings(std::string_view text) {
  WindowSettings s;
  text = text.substr(0, kMaxSettingsBytes);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // A last line without a newline leaves end at npos; emptying the text then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    if (key == "tones") {
      // A bad value keeps what is set so far, so with a repeated key the last valid line wins.
      s.tones = toneModeNamed(value).value_or(s.tones);
    } else if (key == "pixels") {
      s.pixels = pixelShapeNamed(value).value_or(s.pixels);
    } else if (key == "width") {
      s.width = sideNamed(value).value_or(s.width);
    } else if (key == "height") {
      s.height = sideNamed(value).value_or(s.height);
    }
  }
  // A size needs both sides.
  if (!s.width || !s.height) s.width = s.height = 0;
  return s;
}

std::string windowSettingsText(const WindowSettings& s) {
  std::string text = "# Tallyvane window settings\n";
  text += "tones=" + std::string(nameOf(s.tones)) + "\n";
  text += "pixels=" + std::string(nameOf(s.pixels)) + "\n";
  // An unknown size is left out, which reads back as 0 by 0.
  if (s.width && s.height) text += "width=" + std::to_string(s.width) + "\nheight=" + std::to_string(s.height) + "\n";
  return text;
}

WindowSettings readWindowSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxSettingsBytes, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A file shorter than the buffer is the usual case; gcount cuts off the unused zero bytes.
  text.resize(size_t(in.gcount()));
  return parseWindowSettings(text);
}

bool writeWindowSettings(const std::string& path, const WindowSettings& settings) {
  // The other keys of the file (the shell keeps some there) stay as they are.
  std::string kept;
  const std::string old = platform::readSettingsText(path);
  for (std::string_view rest = old; !rest.empty();) {
    const size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view key = trimmed(line.substr(0, line.find('=')));
    const bool ours = key == "tones" || key == "pixels" || key == "width" || key == "height";
    // Comments and blank lines are dropped: the heading is written anew with each save, and
    // keeping the old one would add another copy every time. A line without "=" counts as a key
    // and is kept.
    if (!ours && !line.empty() && line.front() != '#') kept.append(line).append("\n");
  }
  return platform::writeSettingsText(path, windowSettingsText(settings) + kept);
}

}  // namespace tv::frontends
