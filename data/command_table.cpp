/*
 * Holds the shell's menu rows and turns them, with its other tests and assignments, into records
 * through the condition builder. menuCommands is the source from which commandConditions derives
 * its first 26 records, and FollowLink is appended after them. The tables are function-local
 * statics, built on first use and kept until the program ends, so the references and spans handed
 * out stay valid. Records name shell variables rather than hold their values, so one built record
 * serves every later evaluation.
 */
#include "data/command_table.h"

#include "data/condition_builder.h"
#include "data/shell_variables.h"

namespace tv::data {
namespace {

using namespace build;

// Returns a Condition, so a caller can chain orElse or take the record directly.
Condition choiceIs(ShellVariableName variable, uint8_t n) {
  return Condition(varIs(shellVar(variable), CompareOp::Equal, choice(n)));
}

// Returns a bare Comparison, the form that orElse accepts; alone it must be wrapped in a
// Condition.
Comparison numberIs(ShellVariableName variable, CompareOp op, Operand b) {
  return varIs(shellVar(variable), op, std::move(b));
}

}  // namespace

const std::array<MenuCommand, kMenuCommandCount>& menuCommands() {
  using C = ShellCommand;
  // Rows follow the order of ShellCommand, and no menu and item pair occurs twice, so one menu
  // choice matches at most one row. A row left out would leave a zeroed entry at the end, which
  // reads as RetrieveCardfile with menu 0.
  static const std::array<MenuCommand, kMenuCommandCount> rows{{
      {C::RetrieveCardfile, 4, 1, 73},
      {C::NextCard, 2, 1, 0},
      {C::PreviousCard, 2, 2, 0},
      {C::FirstCard, 2, 3, 0},
      {C::LastCard, 2, 4, 0},
      {C::NewCard, 3, 1, 67},
      {C::DeleteCard, 3, 2, 68},
      {C::EditCard, 3, 3, 69},
      {C::NewCardfile, 4, 2, 74},
      {C::PrintCard, 3, 5, 0},
      {C::Help, 1, 1, 100},
      {C::FindCard, 2, 7, 63},
      {C::FindNextCard, 2, 8, 0},
      {C::SetKeyChoices, 5, 2, 83},
      {C::SetPreferences, 5, 1, 82},
      {C::PrintCardfile, 4, 9, 0},
      {C::CardfileProtection, 4, 6, 77},
      {C::PreviousLinkedCard, 2, 5, 0},
      {C::ShowCardfileInfo, 4, 10, 255},
      {C::CompactCardfile, 4, 7, 0},
      {C::SortCardfile, 4, 5, 76},
      {C::ChangeCardfileDesign, 4, 4, 75},
      {C::ListOfCards, 2, 9, 65},
      {C::Undo, 3, 7, 71},
      {C::Redo, 3, 8, 72},
      {C::RestoreDeletedCard, 3, 9, 80},
  }};
  return rows;
}

const std::array<CommandCondition, kCommandCount>& commandConditions() {
  static const std::array<CommandCondition, kCommandCount> table = [] {
    std::array<CommandCondition, kCommandCount> t{};
    const Var event = shellVar("CurrentEvent");
    for (size_t i = 0; i < kMenuCommandCount; ++i) {
      const MenuCommand& row = menuCommands()[i];
      // The first row, for example, becomes the test that CurrentEvent is menu choice (4, 1),
      // paired with RetrieveCardfile.
      t[i] = {row.command, Condition(menuChoiceIs(event, row.menu, row.item)).record()};
    }
    // Index 26 is the last of the 27 slots, so this test comes after all menu choices.
    t[kMenuCommandCount] = {ShellCommand::FollowLink, choiceIs("EventClass", 2).record()};
    return t;
  }();
  return table;
}

std::span<const uint8_t> shellTestRecord(ShellTest test) {
  static const std::array<std::vector<uint8_t>, kShellTestCount> records = [] {
    std::array<std::vector<uint8_t>, kShellTestCount> r;
    // Slots are picked by enum value, so the lines below may stand in any order, but a test
    // without a line would get an empty record.
    auto at = [&r](ShellTest t) -> std::vector<uint8_t>& { return r[size_t(t)]; };
    at(ShellTest::LeaveChosen) = Condition(menuChoiceIs(shellVar("CurrentEvent"), 6, 2)).record();
    at(ShellTest::NoCardfileOpen) = choiceIs("CardfileState", 1).record();
    // Both sides are variables: with CardCount 5, CardNumber 6 satisfies the test and 5 does not.
    at(ShellTest::PastLastCard) =
        Condition(numberIs("CardNumber", CompareOp::Greater, number(Number::of(shellVar("CardCount"))))).record();
    at(ShellTest::BeforeFirstCard) = Condition(numberIs("CardNumber", CompareOp::Less, number(1))).record();
    at(ShellTest::NoCards) = Condition(numberIs("CardCount", CompareOp::Equal, number(0))).record();
    at(ShellTest::NoLinkBack) = choiceIs("LinkState", 1).record();
    at(ShellTest::NoSearch) = choiceIs("SearchState", 1).record();
    at(ShellTest::ViewOnly) = choiceIs("ProtectStatus", 2).record();
    at(ShellTest::MayAdd) = choiceIs("ProtectStatus", 3).record();
    at(ShellTest::MayChange) = choiceIs("ProtectStatus", 4).record();
    at(ShellTest::WaitWithoutCard) =
        choiceIs("CardfileState", 1).orElse(numberIs("CardCount", CompareOp::Equal, number(0))).record();
    at(ShellTest::ObjectEvent) = choiceIs("EventClass", 2).record();
    // The second test is spelled out with varIs because orElse takes a Comparison, while choiceIs
    // gives a Condition.
    at(ShellTest::KeyEvent) =
        choiceIs("EventClass", 4).orElse(varIs(shellVar("EventClass"), CompareOp::Equal, choice(5))).record();
    return r;
  }();
  size_t i = size_t(test);
  // A value outside the enum's 13 tests gives an empty span instead of reading past the array.
  return i < records.size() ? std::span<const uint8_t>(records[i]) : std::span<const uint8_t>();
}

const std::vector<ShellAssignment>& startupAssignments() {
  static const std::vector<ShellAssignment> list = [] {
    std::vector<ShellAssignment> v;
    auto add = [&v](const Assignment& a) { v.push_back({a.record, a.target}); };
    add(assign(shellVar("CardfileState"), choice(1)));
    add(assign(shellVar("SearchState"), choice(1)));
    add(assign(shellVar("LinkState"), choice(1)));
    // These pairs must match the PreviousCard and NextCard rows of menuCommands; if an item moves
    // there, change it here too.
    add(assign(shellVar("PreviousCardEvent"), menuChoice(2, 2)));
    add(assign(shellVar("NextCardEvent"), menuChoice(2, 1)));
    return v;
  }();
  return list;
}

// Built afresh on each call and owned by the caller, since the topic varies. Topic 0 is not
// special here and would be assigned, so a caller must skip rows whose helpTopic is 0.
ShellAssignment helpTopicAssignment(uint16_t topic) {
  Assignment a = assign(shellVar("HelpTopic"), number(Number(topic)));
  return {a.record, a.target};
}

}  // namespace tv::data
