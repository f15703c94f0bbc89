/*
 * Plays a text script as the program's keyboard and mouse and saves what the screen shows as text
 * or PNG. parseScript turns the script into commands once; nextInput then walks through them with
 * `next_`, carrying out waits, file writes and clipboard settings itself and returning at each
 * input event. When the commands are used up and the program waits for more, the output files are
 * written and the run ends, either by leaving the process or by a Quit event. Tones gather in
 * `tones_` along the way and are written with the other outputs, which finish() also produces.
 */
#include "frontends/headless.h"

#include <png.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "driver/glyphs.h"
#include "driver/keys.h"
#include "driver/utf8.h"
#include "frontends/presenters.h"

namespace tv::frontends {
namespace {

using driver::KeyCode;

// The cast to uint8_t matters: std::tolower is undefined for the negative values that bytes above
// 7Fh have where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

// Built on the first call and kept for the rest of the run. The names are all lower case, so a
// lookup has to lower its text first, as keyFromName does.
const std::map<std::string, KeyCode>& namedKeys() {
  static const std::map<std::string, KeyCode> keys = [] {
    std::map<std::string, KeyCode> k = {
        {"esc", driver::kKeyEsc},
        {"escape", driver::kKeyEsc},
        {"enter", driver::kKeyEnter},
        {"return", driver::kKeyEnter},
        {"tab", driver::kKeyTab},
        {"shifttab", driver::kKeyShiftTab},
        {"shift+tab", driver::kKeyShiftTab},
        {"up", driver::kKeyUp},
        {"down", driver::kKeyDown},
        {"left", driver::kKeyLeft},
        {"right", driver::kKeyRight},
        {"home", driver::kKeyHome},
        {"end", driver::kKeyEnd},
        {"pgup", driver::kKeyPgUp},
        {"pgdn", driver::kKeyPgDn},
        {"ins", driver::kKeyIns},
        {"del", driver::kKeyDel},
        {"backspace", driver::kKeyBackspace},
        {"space", driver::kKeySpace},
        {"alt", driver::kKeyAlt},
        {"ctrl+home", driver::kKeyCtrlHome},
        {"ctrl+end", driver::kKeyCtrlEnd},
        {"ctrl+left", driver::kKeyCtrlLeft},
        {"ctrl+right", driver::kKeyCtrlRight},
        {"ctrl+pgup", driver::kKeyCtrlPgUp},
        {"ctrl+pgdn", driver::kKeyCtrlPgDn},
        {"ctrl+enter", 0x1C0A},
        {"ctrl+backspace", 0x0E7F},
        {"shift+ins", driver::kKeyShiftIns},
        {"shift+del", driver::kKeyShiftDel},
        {"ctrl+ins", driver::kKeyCtrlIns},
        {"ctrl+del", 0x9300},
        {"ctrl+up", 0x8D00},
        {"ctrl+down", 0x9100},
        {"alt+tab", 0xA500},
        {"ctrl+tab", 0x9400},
    };
    for (int n = 1; n <= 10; ++n) {
      std::string f = "f" + std::to_string(n);
      k[f] = driver::functionKey(n);
      k["shift+" + f] = driver::functionKey(n, driver::KeyModifier::Shift);
      k["ctrl+" + f] = driver::functionKey(n, driver::KeyModifier::Ctrl);
      k["alt+" + f] = driver::functionKey(n, driver::KeyModifier::Alt);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      k[std::string("ctrl+") + c] = driver::ctrlLetter(c);
      k[std::string("alt+") + c] = driver::altLetter(c);
    }
    return k;
  }();
  return keys;
}

// The whole text has to be a number: "12px", "+5" and an empty string fail. A minus sign is
// accepted, so callers check the range themselves.
bool parseInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::optional<KeyCode> keyFromName(std::string_view name) {
  std::string n = lower(name);
  auto it = namedKeys().find(n);
  if (it != namedKeys().end()) return it->second;
  // A key without a name can be given as its code in hex, one to four digits after 0x: "0x1C0A" is
  // the same key as "ctrl+enter". Zero is refused.
  if (n.size() > 2 && n[0] == '0' && n[1] == 'x' && n.size() <= 6) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(n.data() + 2, n.data() + n.size(), v, 16);
    if (ec == std::errc() && p == n.data() + n.size() && v > 0 && v <= 0xFFFF) return KeyCode(v);
  }
  return std::nullopt;
}

// All or nothing: the first bad line fills `error` with its number and no commands are returned.
// On success `error` is left as it was.
std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, std::string& error) {
  std::vector<ScriptCommand> out;
  int lineNumber = 0;
  size_t at = 0;
  // Equality is let in on purpose: it allows for an empty text and for the empty line after a
  // final newline, both skipped as blank.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Moved on before the line is looked at, so that the `continue` for blank lines and comments
    // cannot repeat the same line.
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    line.remove_prefix(first);
    size_t space = line.find_first_of(" \t");
    std::string word = lower(line.substr(0, space));
    // Exactly one separator is taken off, so typed and clipboard text keep their further blanks:
    // "type", two blanks and "a" types a blank and then an a.
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    // Arguments other than typed text may be spaced freely.
    std::string_view args = rest;
    while (!args.empty() && (args.front() == ' ' || args.front() == '\t')) args.remove_prefix(1);
    while (!args.empty() && (args.back() == ' ' || args.back() == '\t')) args.remove_suffix(1);
    if (word == "type") {
      for (size_t i = 0; i < rest.size();) {
        // decodeUtf8 moves `i` past the whole character, so é, two bytes long, becomes one key
        // press. A character without a code page 437 form stops the script from loading rather
        // than being replaced.
        int ch = driver::cp437FromUnicode(driver::decodeUtf8(rest, i));
        if (ch < 0) return fail("cannot type this character");
        ScriptCommand c;
        c.line = lineNumber;
        c.input = {driver::InputKind::Key, driver::keyForCharacter(uint8_t(ch))};
        out.push_back(c);
      }
    } else if (word == "key") {
      std::string_view name = args;
      auto key = keyFromName(name);
      if (!key) return fail("unknown key \"" + std::string(name) + "\"");
      ScriptCommand c;
      c.line = lineNumber;
      c.input = {driver::InputKind::Key, *key};
      out.push_back(c);
    } else if (word == "click" || word == "press" || word == "release" || word == "move") {
      size_t gap = args.find_first_of(" \t");
      int x = 0, y = 0;
      std::string_view ys = gap == std::string_view::npos ? std::string_view() : args.substr(gap + 1);
      while (!ys.empty() && (ys.front() == ' ' || ys.front() == '\t')) ys.remove_prefix(1);
      // The missing gap is tested first, so the two numbers are parsed only when there is
      // something to split. Anything after the second number makes it fail as well.
      if (gap == std::string_view::npos || !parseInt(args.substr(0, gap), x) || !parseInt(ys, y) || x < 0 || y < 0 ||
          x > 4095 || y > 4095)
        return fail(word + " needs two pixel coordinates");
      ScriptCommand c;
      c.line = lineNumber;
      using K = driver::InputKind;
      // A click starts out as a press here and gets its release below.
      K kind = word == "release" ? K::MouseRelease : word == "move" ? K::MouseMove : K::MousePress;
      c.input = {kind, 0, x, y, 1};
      out.push_back(c);
      // The press was already copied into the list, so changing the kind now yields a second
      // command at the same point.
      if (word == "click") {
        c.input.kind = K::MouseRelease;
        out.push_back(c);
      }
    } else if (word == "wheel") {
      // Only the command word is lowered, so "Up" is refused here.
      if (args != "up" && args != "down") return fail("wheel needs up or down");
      ScriptCommand c;
      c.line = lineNumber;
      c.input = {args == "up" ? driver::InputKind::WheelUp : driver::InputKind::WheelDown};
      out.push_back(c);
    } else if (word == "clipboard") {
      ScriptCommand c;
      c.line = lineNumber;
      c.kind = ScriptCommand::Kind::SetClipboard;
      // A backslash followed by n becomes a line break, as a command cannot span lines. Any other
      // backslash stays as written. The text travels in `path`, where nextInput picks it up.
      for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
          c.path += '\n';
          ++i;
        } else {
          c.path += rest[i];
        }
      }
      out.push_back(c);
    } else if (word == "wait") {
      ScriptCommand c;
      c.line = lineNumber;
      c.kind = ScriptCommand::Kind::Wait;
      if (!parseInt(args, c.waitMs) || c.waitMs < 0 || c.waitMs > 600000)
        return fail("wait needs a number of milliseconds (up to 600000)");
      out.push_back(c);
    } else if (word == "screen" || word == "png") {
      // Everything after the command is the name, so it may contain blanks.
      std::string path(args);
      if (path.empty()) return fail(word + " needs a file name");
      ScriptCommand c;
      c.line = lineNumber;
      c.kind = word == "screen" ? ScriptCommand::Kind::WriteScreen : ScriptCommand::Kind::WritePng;
      c.path = path;
      out.push_back(c);
    } else {
      return fail("unknown command \"" + word + "\"");
    }
    if (end == text.size()) break;
  }
  return out;
}

namespace {

// Replaces the file's contents with `text`; false when it could not.
bool writeTextFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends as they are in `text` on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  // Flushed here so that a write that fails late, on a full disk for instance, shows in the
  // result; the destructor would lose it.
  return bool(out.flush());
}

void reportUnwritten(const std::string& path) { std::fprintf(stderr, "tallyvane: cannot write %s\n", path.c_str()); }

}  // namespace

bool writeScreenText(const driver::Frame& frame, const std::string& path) {
  return writeTextFile(path, driver::frameText(frame));
}

// Each pixel is one byte holding an index into the 16 colours, and rows follow each other
// widthPixels bytes apart with no padding. A failure can leave a partly written file behind.
bool writePng(const driver::Frame& frame, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error in any call below by jumping back to this setjmp, which then cleans up
  // and returns false. The jump skips C++ destructors, so no object that needs one should be
  // created after this point.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(frame.widthPixels), png_uint_32(frame.heightPixels), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // The colour is packed as 0xRRGGBB: 0xAA5500 gives red AAh, green 55h and blue 0.
    uint32_t rgb = frame.paletteRgb[i];
    palette[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < frame.heightPixels; ++y)
    png_write_row(png, const_cast<png_bytep>(frame.pixels + size_t(y) * size_t(frame.widthPixels)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what stdio still buffers, so its result decides whether the file is
  // complete.
  return std::fclose(f) == 0;
}

HeadlessPresenter::HeadlessPresenter(std::vector<ScriptCommand> script, std::string screenOut, std::string pngOut,
                                     std::string tonesOut, std::string titleOut)
    : script_(std::move(script)),
      screenOut_(std::move(screenOut)),
      pngOut_(std::move(pngOut)),
      tonesOut_(std::move(tonesOut)),
      titleOut_(std::move(titleOut)) {}

void HeadlessPresenter::note(const std::string& text) { std::fprintf(stderr, "tallyvane: %s\n", text.c_str()); }

driver::InputEvent HeadlessPresenter::nextInput(const driver::Frame& frame, bool wait) {
  // Commands that are not input run when the program asks for its next event, so a screen written
  // after a key shows the frame handed over with that request. `wait` plays no part until the
  // script is used up.
  while (next_ < script_.size()) {
    if (stopRequested()) return {driver::InputKind::Quit};
    const ScriptCommand& c = script_[next_++];
    switch (c.kind) {
      case ScriptCommand::Kind::Wait:
        // Sleeps in slices of 10 ms so that a stop request cuts a long wait short. The time is
        // rounded up: 25 ms takes three slices.
        for (int waited = 0; waited < c.waitMs && !stopRequested(); waited += 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      case ScriptCommand::Kind::Input: return c.input;
      case ScriptCommand::Kind::WriteScreen:
        if (!writeScreenText(frame, c.path)) reportUnwritten(c.path);
        break;
      case ScriptCommand::Kind::WritePng:
        if (!writePng(frame, c.path)) reportUnwritten(c.path);
        break;
      case ScriptCommand::Kind::SetClipboard: clipboard_ = c.path; break;
    }
  }
  // Tested again because the request may have come during the last command, after which the loop
  // does not look any more.
  if (stopRequested()) return {driver::InputKind::Quit};
  // A program that merely polls gets an empty event and carries on; only one that waits ends the
  // run.
  if (!wait) return {};
  // The script is used up while the program waits: stop like a machine
  // switched off, leaving files as they are.
  writeOutputs(frame);
  exhausted_ = true;
  if (exitOnExhaustion_) {
    // _Exit runs no destructors and is not bound to flush stdio, hence the explicit flush. The
    // exit code 2 tells this end from a normal one with code 0.
    std::fflush(nullptr);
    std::_Exit(2);
  }
  return {driver::InputKind::Quit};
}

// An output with an empty path is skipped, and one that cannot be written is reported without
// holding up the others.
void HeadlessPresenter::writeOutputs(const driver::Frame& frame) {
  if (!screenOut_.empty() && !writeScreenText(frame, screenOut_)) reportUnwritten(screenOut_);
  if (!pngOut_.empty() && !writePng(frame, pngOut_)) reportUnwritten(pngOut_);
  if (!tonesOut_.empty()) {
    std::string text;
    // One line for each tone in the order played: pitch 440 for 200 ms gives "440 200".
    for (const Tone& t : tones_) text += std::to_string(t.pitch) + ' ' + std::to_string(t.durationMs) + '\n';
    if (!writeTextFile(tonesOut_, text)) reportUnwritten(tonesOut_);
  }
  if (!titleOut_.empty() && !writeTextFile(titleOut_, title_ + '\n')) reportUnwritten(titleOut_);
}

void HeadlessPresenter::tone(int pitch, int durationMs) {
  tones_.push_back({pitch, durationMs});
  std::fprintf(stderr, "tallyvane: tone %d %d\n", pitch, durationMs);
}

// Called after the script ran out, this replaces the files written then with ones made from the
// frame given here.
void HeadlessPresenter::finish(const driver::Frame& frame) { writeOutputs(frame); }

}  // namespace tv::frontends
