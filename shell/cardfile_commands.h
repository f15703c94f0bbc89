#pragma once
// The commands of the CardFiles menu that work on a cardfile as a whole:
// New CardFile, Change CardFile Design, CardFile Protection, Compact
// CardFile, Print Card, Print CardFile and Show CardFile Info.
//
// Like browsing (shell/browse.h) they work on the shell variables in the
// main data area and on the user's cardfile that the shell handed to
// attachBrowsing; they open and show cardfiles with OpenNamedCardfile and
// ShowCurrentCard and show the printer message in the shell's message box
// (shell/cardfile_open.h).
//
// The card designer hangs its two entries here (cardfileCommandHooks);
// until it does, "No" to the same-design question and Change CardFile
// Design only show the current card again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/shell_variables.h"
#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}
namespace tv::store {
class CardfileHandle;
}

namespace tv::shell {

class Shell;

constexpr int16_t kHelpTopicNewCardfile = 74;
constexpr int16_t kHelpTopicChangeDesign = 75;
constexpr int16_t kHelpTopicProtection = 77;
constexpr int16_t kHelpTopicShowInfo = 255;

// DesignResult values.
constexpr uint8_t kDesignFinished = 1;
constexpr uint8_t kDesignNotMade = 3;

// Object offsets of the "Duplicate Card" buttons, as their events name them.
constexpr uint16_t kRenameButtonOffset = 0x20;
constexpr uint16_t kReplaceButtonOffset = 0x50;

// Main-data area slot holding the block of the dialog card these commands
// show, so that event literals can name its buttons.
constexpr uint16_t kCardfileCommandsCardSlot = data::areaSlot(7);

// The "Preference Card" option that separates printed cards by page breaks.
constexpr uint8_t kPreferenceOneCardAPage = 0x02;

struct CardfileCommandHooks {
  // The designer's entry for a new design: builds it into the "New Card"
  // and returns DesignResult (1: a design was finished).
  std::function<uint8_t(runtime::Runtime&)> designNewCard;
  // The "New Card": an indirect card whose slot the designer points at the
  // design it made.
  platform::ArenaRef newCard = platform::kNoRef;
  // The designer's entry for changing the open cardfile's design, with the
  // user's cardfile and CardfileName; returns its result byte.
  std::function<uint8_t(runtime::Runtime&, store::CardfileHandle&, const std::string&)> changeDesign;
  // The save chooser, in place of the file chooser's (for tests): the path
  // chosen, or none when cancelled.
  std::function<std::optional<std::string>(runtime::Runtime&, const std::string& suggested)> chooseSaveName;
};
CardfileCommandHooks& cardfileCommandHooks(runtime::Runtime& rt);

// The name New CardFile gives a chosen path: the extension of its last
// component (from the last full stop that is not the component's first
// character) replaced by ".TYF", or ".TYF" appended when it has none; a
// cardfile extension in any case is kept as typed. Full stops in folder
// names are left alone. None when the last component is empty or the
// result would not fit the 80 characters of CardfileName.
std::optional<std::string> newCardfileName(std::string_view chosenPath);
// The cardfile already in the folder whose name differs from `path` only in
// the case of its extension ("notes.tyf" for "notes.TYF"), or `path`: two
// such files would be one cardfile to the user.
std::string existingCardfileSpelling(const std::string& path);

// "File Size" of Show CardFile Info: the table offset plus the table's size.
uint32_t cardfileSizeBytes(const store::CardfileHandle& handle);

// The commands.
void newCardfile(runtime::Runtime& rt);
void changeCardfileDesign(runtime::Runtime& rt);
void cardfileProtection(runtime::Runtime& rt);
void compactCardfile(runtime::Runtime& rt);
void printCard(runtime::Runtime& rt);
void printCardfile(runtime::Runtime& rt);
void showCardfileInfo(runtime::Runtime& rt);

// The last step of New CardFile once the designer has finished a design:
// creates ChosenName with the "New Card" design, asking with the "Duplicate
// Card" (Rename / Replace / Cancel) while the name is taken, and opens it.
// The open cardfile is closed first; a failure only sounds the tone.
void createDesignedCardfile(runtime::Runtime& rt);

// The same, for the shell's dispatch.
void newCardfile(Shell& shell);
void changeCardfileDesign(Shell& shell);
void cardfileProtection(Shell& shell);
void compactCardfile(Shell& shell);
void printCard(Shell& shell);
void printCardfile(Shell& shell);
void showCardfileInfo(Shell& shell);

}  // namespace tv::shell
