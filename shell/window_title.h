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
#include <cstdint>
#include <string>
#include <string_view>

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

std::string windowTitle(bool cardfileOpen, std::string_view cardfilePath, int32_t cardNumber, int32_t cardCount,
                        std::string_view notice, bool readOnly = false);

// A notice for the title, shown until the next command clears it.
void setTitleNotice(runtime::Runtime& rt, std::string text);
void clearTitleNotice(runtime::Runtime& rt);
// The title from the shell's variables and the notice, sent when changed.
void updateWindowTitle(runtime::Runtime& rt);

// A failure the screen reports without its cause: kept as the title's
// notice, and handed to the presenter's note (standard error when headless).
void noteFailure(runtime::Runtime& rt, const std::string& text);

}  // namespace tv::shell
