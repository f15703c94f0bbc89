#pragma once
// Retrieve CardFile (4, 1): the user picks a cardfile in the file chooser
// and it replaces the open one.
#include <cstdint>

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

class Shell;

constexpr int16_t kHelpTopicRetrieve = 73;
// The file chooser's work block and the save area of its box.
constexpr uint32_t kRetrieveWorkBlockParagraphs = 0x200;
constexpr int kChooserBoxWidthCells = 59;
constexpr int kChooserBoxHeightCells = 16;

// Cancelling the chooser keeps the open cardfile; a chosen file is opened
// with OpenNamedCardfile (the open one closed first) and LinkState := 1.
void retrieveCardfile(runtime::Runtime& rt);
void retrieveCardfile(Shell& shell);

}  // namespace tv::shell
