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
//   wheel up|down   one step of the mouse wheel
//   screen FILE     write the text dump now
//   png FILE        write a PNG of the screen now
//   clipboard TEXT  the clipboard holds the rest of the line (UTF-8; "\n" a line break)
// When the script is used up and the program waits for input, the presenter
// writes the --screen-out and --png-out files and ends the process with exit
// code 2 at once, closing and saving nothing.
//
// Tones are not played but kept in order; with --tones-out the presenter
// writes them beside the screen dump, one line a tone: the pitch in hertz
// and the length in milliseconds ("880 60"). The file is written (empty when
// nothing sounded) whenever the screen dump is. The window title the program
// last set goes to --title-out (one line) the same way; notes on failures
// go to standard error as they come.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/presenter.h"

namespace tv::frontends {

struct ScriptCommand {
  enum class Kind { Input, WriteScreen, WritePng, SetClipboard, Wait };
  Kind kind = Kind::Input;
  driver::InputEvent input;  // Kind::Input
  std::string path;          // WriteScreen, WritePng; the text of SetClipboard
  int waitMs = 0;            // Wait: how long, unless a stop signal comes first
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
  HeadlessPresenter(std::vector<ScriptCommand> script, std::string screenOut, std::string pngOut,
                    std::string tonesOut = {}, std::string titleOut = {});
  void present(const driver::Frame& frame) override {}
  // Headless there is nothing to hear: each tone is kept for --tones-out and
  // noted on standard error ("tallyvane: tone PITCH MS") as it sounds.
  void tone(int pitch, int durationMs) override;
  void setTitle(const std::string& title) override { title_ = title; }
  void note(const std::string& text) override;
  // A clipboard of the run's own, which the script's "clipboard" line fills.
  std::string clipboardText() override { return clipboard_; }
  void setClipboardText(const std::string& utf8) override { clipboard_ = utf8; }
  const std::string& title() const { return title_; }
  driver::InputEvent nextInput(const driver::Frame& frame, bool wait) override;
  void finish(const driver::Frame& frame) override;
  struct Tone {
    int pitch = 0, durationMs = 0;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  // Writes --screen-out, --png-out, --tones-out and --title-out (those that were asked for).
  void writeOutputs(const driver::Frame& frame);
  size_t remaining() const { return script_.size() - next_; }
  // Tests replace the ending of the process with a flag.
  void setExitOnExhaustion(bool on) { exitOnExhaustion_ = on; }
  bool exhausted() const { return exhausted_; }

 private:
  std::vector<ScriptCommand> script_;
  size_t next_ = 0;
  std::string screenOut_, pngOut_, tonesOut_, titleOut_;
  std::vector<Tone> tones_;
  std::string title_, clipboard_;
  bool exitOnExhaustion_ = true;
  bool exhausted_ = false;
};

}  // namespace tv::frontends
