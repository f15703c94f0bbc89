#pragma once
// The headless presenter: input from an event script, output as a text dump
// of the cell layer and a PNG of the framebuffer.
//
// Script, one command per line (blank lines and lines starting with # are
// skipped):
//   key NAME        Esc Enter Tab ShiftTab Shift+Tab Up Down Left Right Home End
//                   PgUp PgDn Ins Del Backspace Space F1..F10 Alt Ctrl+A..Ctrl+Z
//                   Ctrl+Home Ctrl+End Ctrl+Left Ctrl+Right Ctrl+PgUp Ctrl+PgDn
//                   Shift+F1..Shift+F10 Ctrl+F1..Ctrl+F10 Alt+A..Alt+Z
//                   Alt+F1..Alt+F10, or a hexadecimal code such as 0x1C0D
//   type TEXT       each character of the rest of the line one key
//   click X Y       press and release at pixel (X, Y)
//   press X Y / release X Y / move X Y
//   screen FILE     write the text dump now
//   png FILE        write a PNG of the screen now
// When the script is used up and the program waits for input, the presenter
// writes the --screen-out and --png-out files and ends the process with exit
// code 2 at once, closing and saving nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/presenter.h"

namespace tv::frontends {

struct ScriptCommand {
  enum class Kind { Input, WriteScreen, WritePng };
  Kind kind = Kind::Input;
  driver::InputEvent input;  // Kind::Input
  std::string path;          // WriteScreen, WritePng
  int line = 0;              // script line, for messages
};

// Key code of a script key name (case-insensitive), or nullopt.
std::optional<driver::KeyCode> keyFromName(std::string_view name);
// Parses a whole script. On a bad line: nullopt and `error` names the line.
std::optional<std::vector<ScriptCommand>> parseScript(std::string_view text, std::string& error);

// The text dump (driver::frameText) written to a file.
bool writeScreenText(const driver::Frame& frame, const std::string& path);
// An RGB PNG of the framebuffer at its own size.
bool writePng(const driver::Frame& frame, const std::string& path);

class HeadlessPresenter : public driver::Presenter {
 public:
  HeadlessPresenter(std::vector<ScriptCommand> script, std::string screenOut, std::string pngOut);
  void present(const driver::Frame& frame) override {}
  driver::InputEvent nextInput(const driver::Frame& frame, bool wait) override;
  void finish(const driver::Frame& frame) override;
  // Headless there is nothing to hear: each tone is noted on standard error
  // ("tallyvane: tone PITCH MS"), so a script's run shows where one sounded.
  void tone(int pitch, int durationMs) override;
  // Writes --screen-out and --png-out (those that were asked for).
  void writeOutputs(const driver::Frame& frame);
  size_t remaining() const { return script_.size() - next_; }
  // Tests replace the ending of the process with a flag.
  void setExitOnExhaustion(bool on) { exitOnExhaustion_ = on; }
  bool exhausted() const { return exhausted_; }

 private:
  std::vector<ScriptCommand> script_;
  size_t next_ = 0;
  std::string screenOut_, pngOut_;
  bool exitOnExhaustion_ = true;
  bool exhausted_ = false;
};

}  // namespace tv::frontends
