#pragma once
// The text-terminal presenter (--terminal): the screen's cells drawn with
// ncurses in any terminal (xterm, the Linux console, tmux, over SSH). Every
// curses call of the program is in terminal.cpp.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/keys.h"
#include "driver/presenter.h"

namespace tv::frontends {

// A presenter on the process's own terminal for the screens it is handed
// (80 columns by their rows); nullptr (and `error`) when standard input or
// output is not a terminal or curses cannot start. The screen is centred in a larger
// terminal, shown without one row in a terminal one row short, and a
// smaller one shows a one-line notice until it is made larger.
// A hang-up (the SSH connection dropped) or the end of input counts as
// closing the window, so the open cardfile is closed and saved.
std::unique_ptr<driver::Presenter> openTerminal(std::string* error = nullptr);

// What a key read from the terminal means to the program, for the keys
// whose meaning does not depend on the terminal's description: a character
// (a Unicode code point; Ctrl letters arrive as 1..26), with `alt` when it
// came after a lone Esc. nullopt for characters the code page lacks.
std::optional<driver::KeyCode> terminalCharacterKey(char32_t character, bool alt);

// Whether a terminal of this TERM has a title bar the program may set.
bool terminalHasTitle(const char* term);
// The window title as the terminal is sent it: UTF-8 without any control
// character (C0, DEL, C1), so a cardfile's name cannot inject a sequence.
std::string terminalTitleText(std::string_view text);

}  // namespace tv::frontends
