#pragma once
// The help viewer: installing the help file once (service 19h), the help
// window on a topic's page (service 18h and the F1 hot key), paging, the
// table of contents, the index, related topics and the way back.
//
// The window runs to its end inside one call and leaves the screen, the
// display's state and the runtime's current window as it found them, so F1
// can open it from inside any wait (a card being filled in, an open menu, a
// dialog).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dialogs/help_file.h"
#include "platform/arena.h"
#include "runtime/services.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::dialogs {

constexpr char kHelpFileName[] = "TALLYV.HLP";

// The menu topic table: a u16 offset (from the table's start) per menu,
// menu 1 first, each to a list of u16 topics, one per item of that menu.
// The topic of an item, 0 when the table does not hold it.
uint16_t menuItemTopic(std::span<const uint8_t> table, int menu, int item);
// Builds such a table from topics per menu.
std::vector<uint8_t> buildMenuTopicTable(const std::vector<std::vector<uint16_t>>& topicsPerMenu);

// Looks for `fileName` in the display's home directory (the runtime's when
// there is no display). A file that cannot be opened shows message 2 with
// Try Again and Cancel until it opens or the user cancels; a file whose
// header is not valid is closed without a word. Either way help is then off
// and F1 only sounds a tone. `topicWord` is the program's current topic (a
// 16-bit word in the arena). True when help is on.
bool installHelp(runtime::Runtime& rt, const std::string& fileName, std::span<const uint8_t> topicTable,
                 platform::ArenaRef topicWord);
bool helpIsOn(runtime::Runtime& rt);
// Opens the help window on the page of `topic` (a tone when help is off).
void showHelp(runtime::Runtime& rt, uint16_t topic);
// The program's current topic word (0 when none was given).
uint16_t currentHelpTopic(runtime::Runtime& rt);

// 19h: ref[0] the file name (NUL-terminated, at most 80 bytes), ref[1] the
// menu topic table of value[0] bytes, ref[2] the topic word. Flag set when
// help is off.
runtime::Flag installHelpService(runtime::Runtime& rt, runtime::ServiceArgs& args);
// 18h: no arguments; the window opens on the current topic.
runtime::Flag showHelpService(runtime::Runtime& rt, runtime::ServiceArgs& args);

}  // namespace tv::dialogs
