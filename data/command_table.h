#pragma once
// The shell's command table and its other tests, as condition records
// (data/condition_records.h) over the shell variables
// (data/shell_variables.h), evaluated with service 31h.
//
// The main loop tests the menu-choice conditions in order and runs the
// command of the first that holds; when none holds it sets EventClass and
// tests the last row (an object of the shown card ended it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/condition_records.h"

namespace tv::data {

// The commands, in the order of the table.
enum class ShellCommand : uint8_t {
  RetrieveCardfile,
  NextCard,
  PreviousCard,
  FirstCard,
  LastCard,
  NewCard,
  DeleteCard,
  EditCard,
  NewCardfile,
  PrintCard,
  Help,
  FindCard,
  FindNextCard,
  SetKeyChoices,
  SetPreferences,
  PrintCardfile,
  CardfileProtection,
  PreviousLinkedCard,
  ShowCardfileInfo,
  CompactCardfile,
  SortCardfile,
  ChangeCardfileDesign,
  ListOfCards,
  Undo,
  Redo,
  RestoreDeletedCard,
  FollowLink,  // the row after the menu choices: EventClass = 2
};
constexpr size_t kMenuCommandCount = 26;
constexpr size_t kCommandCount = 27;

// One menu-choice row: the command, its menu and item, and the help topic
// the command sets before it runs (0: it sets none).
struct MenuCommand {
  ShellCommand command;
  uint8_t menu;
  uint8_t item;
  uint16_t helpTopic;
};
const std::array<MenuCommand, kMenuCommandCount>& menuCommands();

// The table as records: the menu-choice conditions on CurrentEvent, then
// EventClass = 2 for FollowLink.
struct CommandCondition {
  ShellCommand command;
  std::vector<uint8_t> record;
};
const std::array<CommandCondition, kCommandCount>& commandConditions();

// The other tests of the main loop.
enum class ShellTest : uint8_t {
  LeaveChosen,      // CurrentEvent is the menu choice (6, 2) "Leave Tallyvane"
  NoCardfileOpen,   // CardfileState = 1
  PastLastCard,     // CardNumber > CardCount: Next Card greyed
  BeforeFirstCard,  // CardNumber < 1: Previous Card greyed
  NoCards,          // CardCount = 0
  NoLinkBack,       // LinkState = 1
  NoSearch,         // SearchState = 1
  ViewOnly,         // ProtectStatus = 2
  MayAdd,           // ProtectStatus = 3
  MayChange,        // ProtectStatus = 4
  WaitWithoutCard,  // CardfileState = 1 or CardCount = 0
  ObjectEvent,      // EventClass = 2
  KeyEvent,         // EventClass = 4 or EventClass = 5
};
constexpr size_t kShellTestCount = 13;
std::span<const uint8_t> shellTestRecord(ShellTest test);

// Assignments the shell makes with service 32h.
struct ShellAssignment {
  std::vector<uint8_t> record;
  AssignTarget target;
};
// The start-up values: CardfileState, SearchState, LinkState := 1;
// PreviousCardEvent := the menu choice (2, 2); NextCardEvent := (2, 1).
const std::vector<ShellAssignment>& startupAssignments();
// HelpTopic := topic.
ShellAssignment helpTopicAssignment(uint16_t topic);

}  // namespace tv::data
