#pragma once
// Opening and closing the user's cardfile, and the shell's message box.
//
// These work on the shell variables in the main data area (CardfileName,
// CardfileState, OpenResult, SearchState) and on the user's cardfile handle
// that the shell hands to attachBrowsing (shell/browse.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "store/cardfile.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// The messages, each one stored text with CR between its lines.
constexpr std::string_view kNotFoundMessage =
    "The Cardfile required could not be\r"
    "found.  Make sure that all the\r"
    "CardFiles are in the correct place\r"
    "on your computer.";
constexpr std::string_view kDiskFullMessage =
    "The Disk is full, and the temporary\r"
    "file could not be created.  Try\r"
    "freeing up some space on the disk\r"
    "before trying again.";
constexpr std::string_view kNotCardfileMessage =
    "This File does not appear to be a\r"
    "CardFile.  Make sure that the file\r"
    "you chose was created by a TALLYV\r"
    "based program in a CardFile format.";
constexpr std::string_view kNoMemoryMessage =
    "There isn't enough free memory to\r"
    "retrieve this CardFile.  You could\r"
    "try removing any memory-resident\r"
    "programs to free up enough room for\r"
    "this CardFile.";
constexpr std::string_view kTableFileMissingMessage =
    "This File has been retrieved and\r"
    "changed without being successfully\r"
    "closed and saved.  Make sure that\r"
    "the ~LW file holding the temporary\r"
    "CardFile table information is\r"
    "present.";
constexpr std::string_view kNotRetrievedMessage = "\n\rThis File could not be retrieved.";
constexpr std::string_view kPrinterMessage =
    "The printer could not be accessed.\r"
    "Check the connections between the\r"
    "printer and the computer, as well\r"
    "as the state of the printer, and\r"
    "then try again.";
constexpr std::string_view kCardDoesNotFitMessage =
    "This CardFile will not fit on your\n\r"
    "current screen.  It was made on a\n\r"
    "computer that displays more lines\n\r"
    "than this one.";

// The message for an OpenResult other than 1.
std::string_view openFailureMessage(store::OpenResult openResult);
// Why `path` did not open, in a few words ("not found", "permission
// denied", "locked by another program", "not a cardfile"...), for the window
// title beside the message. The file is only looked at.
std::string openFailureCause(const std::string& path, store::OpenResult openResult);
// Why a cardfile could not be made as `path` ("its folder does not exist",
// "permission denied", ...). Its folder is only looked at.
std::string createFailureCause(const std::string& path, store::OpenResult openResult);

// The message box: an alert box around the text with the "Cancel Button"
// card, until the user presses it or Esc. `beep`: the display's tone first
// (the open failure and printer messages).
void showMessageBox(runtime::Runtime& rt, std::string_view text, bool beep);
// The attention tone (display function 01h) the message box and the
// commands' silent failures sound.
void soundAttention(runtime::Runtime& rt);
// The open failure message for the OpenResult in the shell variables.
void showOpenFailure(runtime::Runtime& rt);

// Closes the open cardfile, if any (CardfileState 2): CardfileState := 1,
// the work area cleared, and a search in progress ended.
void CloseCurrentCardfile(runtime::Runtime& rt);
// Ends a search in progress (SearchState 2), releasing its search card:
// when the cardfile closes, and when its design changes under the search.
void endCurrentSearch(runtime::Runtime& rt);

// Opens the cardfile named in CardfileName (closing the open one first)
// with its own design into the "Current Card"; on success CardfileState :=
// 2 and its first card is shown, otherwise the message for OpenResult.
void OpenNamedCardfile(runtime::Runtime& rt);

// At start-up: when ChosenName holds the command line's cardfile name
// (shell::cardfileNameFromArgument), CardfileName := ChosenName and it is
// opened with OpenNamedCardfile.
void openCommandLineCardfile(runtime::Runtime& rt);

}  // namespace tv::shell
