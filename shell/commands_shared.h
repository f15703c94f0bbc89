#pragma once
// What the card and cardfile commands share: the runtime state they hang on
// the runtime (the user's cardfile handle number, the program cards they
// show), and small helpers that reach the runtime through its services.
//
// Every test and assignment of these commands is a condition or expression
// record (data/condition_builder.h) handed to service 31h or 32h.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "data/condition_builder.h"
#include "data/shell_variables.h"
#include "platform/arena.h"
#include "runtime/services.h"
#include "store/services.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// Main-data area slots these commands set, so that event literals can name
// the cards they show: the block of their program cards, and the design
// block of the open cardfile (which the "Current Card" stands for).
//
// Slots taken, one owner each: 0 the program's own cards
// (kProgramCardsSlot, data/shell_variables.h); 5 and 6 here; 7 the dialog
// card of the cardfile commands (kCardfileCommandsCardSlot,
// shell/cardfile_commands.h). 1 to 4 and 8 to 15 are free. Two owners of
// one slot would make each other's event literals name the wrong block.
constexpr int kBrowseCardsSlotIndex = 5;
constexpr int kBrowseDesignSlotIndex = 6;
static_assert(kBrowseCardsSlotIndex > 0 && kBrowseDesignSlotIndex > 0 && kBrowseCardsSlotIndex < data::kAreaSlotCount &&
              kBrowseDesignSlotIndex < data::kAreaSlotCount);
constexpr uint16_t kBrowseCardsSlot = data::areaSlot(kBrowseCardsSlotIndex);
constexpr uint16_t kBrowseDesignSlot = data::areaSlot(kBrowseDesignSlotIndex);

// The program cards of browsing and the cardfile commands, in one block.
enum class BrowseCard : uint8_t { Current, NoCardsMsg, AddPosition, NoYesCancel, CancelButton };
constexpr int kBrowseCardCount = 5;

// Object offsets of the dialog buttons (their records' places in the cards).
constexpr uint16_t kFirstButtonOffset = 0x20;   // "Insert in Current", "No", "Cancel"
constexpr uint16_t kSecondButtonOffset = 0x50;  // "Add to End of File", "Yes"
constexpr uint16_t kThirdButtonOffset = 0x80;   // "Cancel the Add", "Cancel"

struct BrowseState {
  uint32_t userHandle = 0;                           // the user's cardfile, as the services know it
  const uint8_t* preferenceOptions = nullptr;        // bit 0: "Confirm all Deletions"
  platform::ArenaRef searchCard = platform::kNoRef;  // released when the cardfile closes
  platform::ArenaRef cardsBlock = platform::kNoRef;
  uint32_t cardOffset[kBrowseCardCount] = {};  // each card's offset in the block
  // The shown card could not be read: its place holds no values of it, so
  // it is not edited and written back.
  bool cardUnreadable = false;
  // The last presentation found no memory to fill the card in (its message
  // is not repeated while that lasts).
  bool cardNotPresented = false;
};
BrowseState& browseState(runtime::Runtime& rt);

// The program cards' block, made on first use (kNoRef when memory is short).
bool ensureBrowseCards(runtime::Runtime& rt);
platform::ArenaRef browseCardRef(runtime::Runtime& rt, BrowseCard card);
cards::Card browseCard(runtime::Runtime& rt, BrowseCard card);
// The open cardfile's design, as the "Current Card" stands for it (the
// indirect card itself while nothing is open).
cards::Card currentDesign(runtime::Runtime& rt);

// An arena block as a plain reference into the main data area, where these
// services run (kNoArgRef for kNoRef).
uint32_t mainRef(runtime::Runtime& rt, platform::ArenaRef ref);

// Runs a card service that changes the cardfile (store::service::insertCard,
// writeCard, deleteCard) on the user's cardfile. A failure the user can act
// on shows the error box with Try Again and Cancel: the full disk (message
// 5), too little memory (12), the device failing (4). The card's values
// stay as typed, so Try Again stores them again. True once the service
// succeeded.
using CardChange = store::service::CardResultCode (*)(runtime::Runtime&, uint32_t, runtime::PlainRef,
                                                      runtime::CallArea);
bool changeCard(runtime::Runtime& rt, CardChange change);

// Service 31h on a condition record; 32h on an assignment.
bool holds(runtime::Runtime& rt, std::span<const uint8_t> record);
bool holds(runtime::Runtime& rt, const data::build::Comparison& comparison);
bool assignRecord(runtime::Runtime& rt, const data::build::Assignment& assignment);

data::ShellVariablesView shellVars(runtime::Runtime& rt);

// Comparisons on the shell variables the commands test. Variables are
// named by string literals, checked when the program is built.
data::build::Comparison choiceIs(data::ShellVariableName variable, uint8_t value);
// The event of a press of one button of a program card, as a literal.
data::build::Operand buttonEvent(runtime::Runtime& rt, BrowseCard card, uint16_t objectOffset);
// An event variable against one button of a program card.
data::build::Comparison eventIsButton(runtime::Runtime& rt, data::ShellVariableName eventVariable, BrowseCard card,
                                      uint16_t objectOffset);
data::build::Comparison eventIsEmpty(data::ShellVariableName eventVariable);

void setChoice(runtime::Runtime& rt, data::ShellVariableName variable, uint8_t value);
void setHelpTopic(runtime::Runtime& rt, int16_t topic);
void copyText(runtime::Runtime& rt, data::ShellVariableName target, data::ShellVariableName source);
void setText(runtime::Runtime& rt, data::ShellVariableName target, std::string_view text);
std::string textOf(std::span<const uint8_t> field);

// The screen driver's "42h with 2" before a card or a change of cardfile:
// the work area is cleared to the desktop (the menu bar redrawn).
void clearWorkArea(runtime::Runtime& rt);

// A window of fixed layout (logical rows of a 25-row screen) with a save
// area, pushed as the reference frame, its
// box drawn by the display (1Ch, or 1Fh for an alert box). close() drops
// the frame, restores the screen and frees the save area. On a taller
// screen the box keeps its height: its rows are offsets from the screen row
// of its middle logical row.
// How a dialog laid out for a 25-row screen goes on a taller one: centred
// on its middle row through the row table, or moved down by CentreOffset
// as a fixed layout is.
enum class DialogRows : uint8_t { kCentred, kMovedByCentreOffset };

class DialogWindow {
 public:
  DialogWindow(runtime::Runtime& rt, int topRow, int leftColumn, int bottomRow, int rightColumn, bool alert = false,
               DialogRows rows = DialogRows::kCentred);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  bool open() const { return open_; }
  int top() const { return top_; }
  int left() const { return left_; }
  void close();

 private:
  runtime::Runtime& rt_;
  int top_, left_, bottom_, right_;
  bool open_ = false;
  bool framed_ = false;
};

// Puts a program card at a screen cell and fills it in (service 13h, mode
// 0, no cardfile), the event that ends it into the 25 bytes at `eventRef`
// (a plain reference in the main data area: a shell variable's offset).
void fillProgramCard(runtime::Runtime& rt, BrowseCard card, int row, int column, uint32_t eventRef);

}  // namespace tv::shell
