#pragma once
// The shell: the program's own application. It starts the runtime, puts up
// the menu bar and the welcome screen, sets up its variables, and runs the
// main loop: update the menu, wait for the next event, run the command that
// the first matching row of the command table selects. It ends only on the
// menu choice "Leave Tallyvane" (or the window being closed).
//
// The shell reaches the runtime only through the numbered services, by
// their typed calls (runtime::service, cards::service, store::service,
// dialogs::service, shell::service); its variables live in the main data
// area (data/shell_variables.h).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/command_table.h"
#include "data/shell_variables.h"
#include "platform/arena.h"
#include "runtime/services.h"
#include "runtime/windows.h"
#include "shell/conditions.h"
#include "shell/key_choices.h"
#include "shell/menu_bar.h"
#include "store/cardfile.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// The cardfile name a command-line argument stands for: the command tail
// after its leading blanks, up to a CR, trailing blanks removed; ".TYF"
// appended when its last path component has no extension. A name too long
// for CardfileName (79 characters given, 80 with the extension) is taken
// relative to the current folder when that fits; otherwise, and when there
// is no argument, the result is empty.
std::string cardfileNameFromArgument(std::string_view commandTail);

// The command table and the loop's tests evaluated straight over `areas`
// (the main data area current), without the stored copies the loop hands to
// service 31h: the first of the menu-choice commands that holds, or none.
std::optional<data::ShellCommand> matchMenuCommand(const DataAreas& areas);
bool shellTestHolds(data::ShellTest test, const DataAreas& areas);

// Help topics the loop and the Help command set.
constexpr int16_t kHelpTopicLoop = 20;
constexpr int16_t kHelpTopicHelpMenu = 100;

class Shell {
 public:
  explicit Shell(runtime::Runtime& rt);
  ~Shell();

  // The whole run on a runtime whose display is loaded: start-up, the main
  // loop, leaving. Returns the exit code (0).
  int run();

  // The parts of run(), in order.
  void startUp();
  void mainLoop();
  void leave();

  // One pass of the loop, in pieces.
  void updateMenu();
  void getNextEvent();
  void dispatchEvent();
  bool leaveChosen();

  data::ShellVariablesView vars();
  std::span<uint8_t> menuBlock();
  // The facts the menu update greys by, each tested with service 31h.
  MenuFacts menuFacts();
  // Service 31h on one of the shell's tests.
  bool holds(data::ShellTest test);
  runtime::Runtime& runtime() { return rt_; }

  // The stored condition of a command-table row, the bytes service 31h tests
  // when the loop dispatches (empty when memory was short at start).
  std::span<uint8_t> commandCondition(size_t row);

  // The last command the table selected (for tests and diagnostics).
  std::optional<data::ShellCommand> lastCommand() const { return lastCommand_; }
  int passes() const { return passes_; }

  // The Preference Card's values: the Ctrl-key tables and the options as the
  // option file keeps them (an invalid view when memory was short).
  PreferenceRecord preferences();

  // Preference options (bit 0 confirm deletions, 1 one card a page, 2 wrap
  // menus horizontally, 3 vertically) until the option file says otherwise.
  uint8_t preferenceOptions = 0x01;

 private:
  void showWelcome();
  bool presentWelcomeCard(const runtime::CellWindow& window);
  void setUpVariables();
  void runCommand(data::ShellCommand command);
  void installRecords();
  // A record copied into the program's record block, as a plain reference.
  struct Record {
    uint32_t ref = runtime::kNoArgRef;
    uint32_t length = 0;
  };
  Record storeRecord(std::span<const uint8_t> bytes);
  bool test(const Record& condition);
  bool assign(const Record& expression, const data::AssignTarget& target);
  void assignHelpTopic(uint16_t topic);
  void leaveOnQuit();
  void readOptionFile();
  // False when the file could not be written whole.
  bool writeOptionFile();
  // A text copied into a fresh arena block (kNoRef when memory is short).
  platform::ArenaRef arenaText(const std::string& text);

  runtime::Runtime& rt_;
  runtime::CellWindow workArea_;
  runtime::PixelRect workPixels_;
  platform::ArenaRef recordBlock_ = platform::kNoRef;
  uint32_t recordUsed_ = 0;
  std::array<Record, data::kCommandCount> commandRecords_{};
  std::array<Record, data::kShellTestCount> testRecords_{};
  std::vector<std::pair<Record, data::AssignTarget>> startupRecords_;
  struct HelpRecord {
    uint16_t topic;
    Record record;
    data::AssignTarget target;
  };
  std::vector<HelpRecord> helpRecords_;
  Record leaveAssignment_;
  data::AssignTarget leaveTarget_;
  std::optional<data::ShellCommand> lastCommand_;
  // The two cardfiles the shell owns, as the services know them.
  store::CardfileHandle userCardfile_;
  store::CardfileHandle optionFile_;
  uint32_t userHandle_ = 0;
  uint32_t optionHandle_ = 0;
  platform::ArenaRef preferenceCard_ = platform::kNoRef;
  platform::ArenaRef searchCard_ = platform::kNoRef;  // "Search Card"
  platform::ArenaRef newCard_ = platform::kNoRef;     // "New Card", where the designer puts a new design
  // A program card copied into an arena block of its own.
  platform::ArenaRef programCardBlock(std::string_view name);
  int passes_ = 0;
};

}  // namespace tv::shell
