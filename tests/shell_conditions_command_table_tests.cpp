// The command table and the main loop's other tests, evaluated over the
// shell variables.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "data/command_table.h"
#include "shell/shell.h"
#include "shell_conditions_fixture.h"

namespace tv::shell::conditions_test {
namespace {

using data::ShellCommand;
using data::ShellTest;

// Sets up every menu and item pair in turn and compares the matcher's answer with a plain search
// of the table, so a condition that accepts a neighbouring choice fails here as well as one that
// misses its own.
TEST(CommandTableTest, EachMenuChoiceSelectsItsCommandOnly) {
  const auto& rows = data::menuCommands();
  std::set<int> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Row i must hold the command whose enum value is i. A row inserted in the middle without its
    // enum value shifts the later rows and fails from there on.
    EXPECT_EQ(size_t(rows[i].command), i);  // the enum follows the table
    // Packs the pair into one key, so (4, 1) gives 4 * 256 + 1 = 1025. The insertion reports false
    // when an earlier row already has that choice.
    EXPECT_TRUE(seen.insert(rows[i].menu * 256 + rows[i].item).second) << i;
  }
  MainArea m;
  // These bounds give 60 pairs. A row beyond menu 6 or item 10 would not be reached, so they have
  // to grow with the table.
  for (int menu = 1; menu <= 6; ++menu) {
    for (int item = 1; item <= 10; ++item) {
      m.setMenuEvent(uint8_t(menu), uint8_t(item));
      std::optional<ShellCommand> got = shell::matchMenuCommand(m.areas());
      // Starts empty for each pair and stays so when no row fits, which makes the comparison
      // demand no match for unused choices.
      std::optional<ShellCommand> want;
      for (const auto& r : rows)
        if (r.menu == menu && r.item == item) want = r.command;
      EXPECT_EQ(got, want) << menu << "," << item;
    }
  }
  // Spot checks against the menus: (4, 1) Retrieve, (6, x) nothing.
  m.setMenuEvent(4, 1);
  EXPECT_EQ(shell::matchMenuCommand(m.areas()), ShellCommand::RetrieveCardfile);
  m.setMenuEvent(4, 10);
  EXPECT_EQ(shell::matchMenuCommand(m.areas()), ShellCommand::ShowCardfileInfo);
  m.setMenuEvent(6, 2);
  // This choice is the one LeaveChosen recognises, apart from the command table.
  EXPECT_EQ(shell::matchMenuCommand(m.areas()), std::nullopt);
  // Keys and object events match no menu command, whatever their word.
  m.setEvent(kCurrentEvent, 3, 0x0401);
  // 0x0401 is the word of choice (4, 1), but the event kind is 3 where a menu choice has 2.
  EXPECT_EQ(shell::matchMenuCommand(m.areas()), std::nullopt);
  m.setEvent(kCurrentEvent, 1, 0x0201, "Current Card");
  EXPECT_EQ(shell::matchMenuCommand(m.areas()), std::nullopt);

  const auto& table = data::commandConditions();
  // The checks below take the last record by position, so FollowLink must stay at the end.
  EXPECT_EQ(table.back().command, ShellCommand::FollowLink);
  m.vars().eventClass() = 2;
  EXPECT_TRUE(testCondition(table.back().record, m.areas()));
  // Only the class changes here; the object event set above is still current.
  m.vars().eventClass() = 4;
  EXPECT_FALSE(testCondition(table.back().record, m.areas()));
}

TEST(CommandTableTest, MainLoopTests) {
  struct Row {
    ShellTest test;
    std::function<void(const MainArea&)> set;
    bool expected;
  } rows[] = {
      {ShellTest::LeaveChosen, [](const MainArea& m) { m.setMenuEvent(6, 2); }, true},
      {ShellTest::LeaveChosen, [](const MainArea& m) { m.setMenuEvent(6, 1); }, false},
      {ShellTest::NoCardfileOpen, [](const MainArea& m) { m.vars().cardfileState() = 1; }, true},
      {ShellTest::NoCardfileOpen, [](const MainArea& m) { m.vars().cardfileState() = 2; }, false},
      {ShellTest::PastLastCard,
       [](const MainArea& m) {
         m.vars().cardCount() = 5;
         m.vars().cardNumber() = 6;
       },
       true},
      {ShellTest::PastLastCard,
       [](const MainArea& m) {
         m.vars().cardCount() = 5;
         m.vars().cardNumber() = 5;
       },
       false},
      {ShellTest::BeforeFirstCard, [](const MainArea& m) { m.vars().cardNumber() = 0; }, true},
      {ShellTest::BeforeFirstCard, [](const MainArea& m) { m.vars().cardNumber() = 1; }, false},
      {ShellTest::NoCards, [](const MainArea& m) { m.vars().cardCount() = 0; }, true},
      {ShellTest::NoCards, [](const MainArea& m) { m.vars().cardCount() = 65536; }, false},
      {ShellTest::NoLinkBack, [](const MainArea& m) { m.vars().linkState() = 1; }, true},
      {ShellTest::NoLinkBack, [](const MainArea& m) { m.vars().linkState() = 3; }, false},
      {ShellTest::NoSearch, [](const MainArea& m) { m.vars().searchState() = 2; }, false},
      {ShellTest::ViewOnly, [](const MainArea& m) { m.vars().protectStatus() = 2; }, true},
      {ShellTest::MayAdd, [](const MainArea& m) { m.vars().protectStatus() = 3; }, true},
      {ShellTest::MayAdd, [](const MainArea& m) { m.vars().protectStatus() = 4; }, false},
      {ShellTest::MayChange, [](const MainArea& m) { m.vars().protectStatus() = 4; }, true},
      {ShellTest::WaitWithoutCard,
       [](const MainArea& m) {
         m.vars().cardfileState() = 1;
         m.vars().cardCount() = 3;
       },
       true},
      {ShellTest::WaitWithoutCard,
       [](const MainArea& m) {
         m.vars().cardfileState() = 2;
         m.vars().cardCount() = 0;
       },
       true},
      {ShellTest::WaitWithoutCard,
       [](const MainArea& m) {
         m.vars().cardfileState() = 2;
         m.vars().cardCount() = 3;
       },
       false},
      {ShellTest::ObjectEvent, [](const MainArea& m) { m.vars().eventClass() = 2; }, true},
      {ShellTest::KeyEvent, [](const MainArea& m) { m.vars().eventClass() = 4; }, true},
      {ShellTest::KeyEvent, [](const MainArea& m) { m.vars().eventClass() = 5; }, true},
      {ShellTest::KeyEvent, [](const MainArea& m) { m.vars().eventClass() = 3; }, false},
  };
  for (const Row& r : rows) {
    MainArea m;
    r.set(m);
    EXPECT_EQ(shell::shellTestHolds(r.test, m.areas()), r.expected) << int(r.test);
  }
}

TEST(CommandTableTest, StartupAndHelpAssignments) {
  MainArea m;
  for (const data::ShellAssignment& a : data::startupAssignments()) ASSERT_TRUE(m.run({a.record, a.target}));
  // The view reads the area's live bytes, so it also shows the help topic assigned further down.
  ShellVariablesView v = m.vars();
  EXPECT_EQ(v.cardfileState(), 1);
  EXPECT_EQ(v.searchState(), 1);
  EXPECT_EQ(v.linkState(), 1);
  EXPECT_EQ(v.previousCardEvent()[0], 2);
  // Byte 0 is the event kind and the word starts at byte 1, item in the low byte: 0x0202 is menu
  // 2, item 2.
  EXPECT_EQ(loadLE<uint16_t>(v.previousCardEvent().data() + 1), 0x0202);
  EXPECT_EQ(loadLE<uint16_t>(v.nextCardEvent().data() + 1), 0x0201);
  data::ShellAssignment help = data::helpTopicAssignment(255);
  ASSERT_TRUE(m.run({help.record, help.target}));
  EXPECT_EQ(v.helpTopic(), 255);
}

}  // namespace
}  // namespace tv::shell::conditions_test
