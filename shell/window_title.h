#pragma once
// The window's title: where the user is and what the last command came to.
//
//   "Tallyvane"                                     no cardfile open
//   "Tallyvane - SAMPLE.TYF - card 3 of 40"         the card shown
//   "Tallyvane - SAMPLE.TYF - no cards"
//   "Tallyvane - SAMPLE.TYF - new card after 40"    the blank card behind the last
//   "Tallyvane - SAMPLE.TYF (read-only) - ..."      a cardfile open to be viewed only
//   ... " - no card matched"                        a notice, until the next command
//
// Only the cardfile's file name and the card counts show, never a value of
// a card or anything typed at a prompt. The title is handed to the display's
// presenter whenever it changes; a presenter without a title (headless)
// keeps it.
//
// The screen's status line (the right end of the menu bar's row) says the
// same where no title is seen (full screen, a terminal, headless dumps):
// the notice, else the mode a command is in ("New Card", "Find: fill in
// what to look for"), else "(read-only)".
#include <cstdint>
#include <string>
#include <string_view>

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

std::string windowTitle(bool cardfileOpen, std::string_view cardfilePath, int32_t cardNumber, int32_t cardCount,
                        std::string_view notice, bool readOnly = false);

// A notice for the title and the status line, shown at once and until the
// next command clears it: the one call to say what a command came to.
void setTitleNotice(runtime::Runtime& rt, std::string text);
void clearTitleNotice(runtime::Runtime& rt);

// The file name of a path (its last part), as the title and status name it.
std::string_view fileNameOf(std::string_view path);

// What the status line shows for a notice, a mode and the read-only state.
std::string statusLineText(std::string_view notice, std::string_view mode, bool readOnly);

// The mode on the status line while a command lasts (shown at once; the
// previous mode back when it ends).
class StatusMode {
 public:
  StatusMode(runtime::Runtime& rt, std::string text);
  ~StatusMode();
  StatusMode(const StatusMode&) = delete;
  StatusMode& operator=(const StatusMode&) = delete;

 private:
  runtime::Runtime& rt_;
  std::string previous_;
};
// The title from the shell's variables and the notice, sent when changed,
// and the status line drawn.
void updateWindowTitle(runtime::Runtime& rt);

// A failure the screen reports without its cause: kept as the title's
// notice, and handed to the presenter's note (standard error when headless).
void noteFailure(runtime::Runtime& rt, const std::string& text);

}  // namespace tv::shell
