// The menu block, the menu update's greying rules and the command-line name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "data/shell_variables.h"
#include "driver/menu.h"
#include "runtime/runtime.h"
#include "shell/menu_bar.h"
#include "shell/shell.h"

namespace tv::shell {
namespace {

std::string itemText(std::span<const uint8_t> block, int menu, int item) {
  int at = menuItemOffset(block, menu, item);
  if (at < 0) return "<none>";
  return std::string(reinterpret_cast<const char*>(block.data() + at));
}

TEST(MenuBlock, ItemsArePaddedWithRoomForTheMarks) {
  std::vector<uint8_t> block = buildMenuBlock();
  EXPECT_EQ(menuItemCount(block, 1), 1);
  EXPECT_EQ(menuItemCount(block, 2), 9);
  EXPECT_EQ(menuItemCount(block, 3), 9);
  EXPECT_EQ(menuItemCount(block, 4), 10);
  EXPECT_EQ(menuItemCount(block, 5), 2);
  EXPECT_EQ(menuItemCount(block, 6), 2);
  // The keys the program gives an item stand before the blank and the two
  // mark cells.
  EXPECT_EQ(itemText(block, 1, 1), " Help For Tallyvane  F1   ");
  EXPECT_EQ(itemText(block, 2, 1), " Next Card        PgDn   ");
  EXPECT_EQ(itemText(block, 2, 2), " Previous Card    PgUp   ");
  EXPECT_EQ(itemText(block, 2, 3), " First Card  Ctrl+Home   ");
  EXPECT_EQ(itemText(block, 2, 4), " Last Card    Ctrl+End   ");
  EXPECT_EQ(itemText(block, 2, 6), std::string(25, '.'));
  EXPECT_EQ(itemText(block, 4, 10), " Show CardFile Info       ");
  EXPECT_EQ(itemText(block, 4, 1), " Retrieve CardFile        ");
  EXPECT_EQ(itemText(block, 4, 3), std::string(26, '.'));
  EXPECT_EQ(itemText(block, 5, 2), " Set Key Choices   ");
  EXPECT_EQ(itemText(block, 6, 1), " No - Continue     ");
  EXPECT_EQ(itemText(block, 6, 2), " Leave Tallyvane   ");

  // The display reads it as six menus under the bar's six titles.
  auto model = driver::parseMenus(kMenuBarText, block);
  ASSERT_TRUE(model);
  ASSERT_EQ(model->menus.size(), 6u);
  EXPECT_EQ(model->menus[0].title, "..Tallyvane");
  EXPECT_EQ(model->menus[3].title, "CardFiles");
  EXPECT_TRUE(model->menus[1].items[5].separator);
}

TEST(MenuBlock, RequestsOutOfRangeAreLeftAlone) {
  std::vector<uint8_t> block = buildMenuBlock();
  const std::vector<uint8_t> before = block;
  for (auto [menu, item] : {std::pair{0, 1}, {7, 1}, {2, 0}, {2, 10}, {1, 2}, {6, 3}})
    makeUnavailable(block, menu, item);
  EXPECT_EQ(block, before);
  makeUnavailable(block, 2, 6);  // a separator keeps its full stops
  EXPECT_EQ(block, before);
  makeUnavailable(block, 2, 1);
  makeUnavailable(block, 2, 1);  // already greyed stays greyed
  EXPECT_TRUE(itemGreyed(block, 2, 1));
  makeAllAvailable(block);
  EXPECT_EQ(block, before);
}

using Greyed = std::set<std::pair<int, int>>;

// The shell's state as the menu update sees it.
struct State {
  uint8_t cardfileState;
  int32_t cardCount, cardNumber;
  uint8_t linkState, searchState, protectStatus;
};

// The menu update as the shell runs it: the shell's condition records
// evaluated by service 31h over its variables, then the greying.
class MenuUpdateTest : public ::testing::Test {
 protected:
  MenuUpdateTest() {
    runtime::startRuntime(rt, 0);
    shell.startUp();
  }
  Greyed greyedAfterUpdate(const State& s) {
    data::ShellVariablesView v = shell.vars();
    v.cardfileState() = s.cardfileState;
    v.cardCount() = s.cardCount;
    v.cardNumber() = s.cardNumber;
    v.linkState() = s.linkState;
    v.searchState() = s.searchState;
    v.protectStatus() = s.protectStatus;
    std::span<uint8_t> block = shell.menuBlock();
    // Greying from an earlier pass must not survive into this one.
    for (int m = 1; m <= 6; ++m)
      for (int i = 1; i <= menuItemCount(block, m); ++i) makeUnavailable(block, m, i);
    shell.updateMenu();
    Greyed g;
    for (int m = 1; m <= 6; ++m)
      for (int i = 1; i <= menuItemCount(block, m); ++i)
        if (itemGreyed(block, m, i)) g.insert({m, i});
    return g;
  }
  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  Shell shell{rt};
};

TEST_F(MenuUpdateTest, GreyingRules) {
  const Greyed noCardfile = {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 7}, {2, 8}, {2, 9}, {3, 1}, {3, 2}, {3, 3},
                             {3, 5}, {3, 7}, {3, 8}, {3, 9}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 9}, {4, 10}};
  struct Case {
    const char* name;
    State state;
    Greyed greyed;
  } cases[] = {
      {"no cardfile open", {1, 5, 3, 2, 2, 2}, noCardfile},
      {"open, middle card, link and search set, unprotected", {2, 5, 3, 2, 2, 1}, {{3, 7}, {3, 8}}},
      {"on the last card Next Card stays", {2, 5, 5, 2, 2, 1}, {{3, 7}, {3, 8}}},
      {"behind the last card", {2, 5, 6, 2, 2, 1}, {{2, 1}, {3, 7}, {3, 8}}},
      {"before the first card", {2, 5, 0, 2, 2, 1}, {{2, 2}, {3, 7}, {3, 8}}},
      {"no cards", {2, 0, 1, 2, 2, 1}, {{2, 1}, {2, 3}, {2, 4}, {2, 7}, {3, 7}, {3, 8}}},
      {"no way back, no search", {2, 5, 3, 1, 1, 1}, {{2, 5}, {2, 8}, {3, 7}, {3, 8}}},
      {"view only",
       {2, 5, 3, 2, 2, 2},
       {{3, 1}, {3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {3, 7}, {3, 8}, {3, 9}}},
      // Each command at the level the store checks: cards are added,
      // changed and deleted at 1, sorted and compacted at 2.
      {"may add", {2, 5, 3, 2, 2, 3}, {{4, 4}, {4, 5}, {4, 6}, {4, 7}, {3, 7}, {3, 8}}},
      {"may change: Sort and Compact stay", {2, 5, 3, 2, 2, 4}, {{4, 4}, {4, 6}, {3, 7}, {3, 8}}},
      {"master", {2, 5, 3, 2, 2, 5}, {{3, 7}, {3, 8}}},
  };
  // Nothing to undo or redo in a fresh session: Undo and Redo greyed.
  for (const Case& c : cases) EXPECT_EQ(greyedAfterUpdate(c.state), c.greyed) << c.name;
}

TEST_F(MenuUpdateTest, StartUpSetsTheShellVariables) {
  data::ShellVariablesView v = shell.vars();
  EXPECT_EQ(v.cardfileState(), 1);
  EXPECT_EQ(v.searchState(), 1);
  EXPECT_EQ(v.linkState(), 1);
  EXPECT_EQ(v.previousCardEvent()[0], 2);
  EXPECT_EQ(v.previousCardEvent()[1], 2);  // item 2
  EXPECT_EQ(v.previousCardEvent()[2], 2);  // menu 2
  EXPECT_EQ(v.nextCardEvent()[1], 1);
  EXPECT_EQ(v.nextCardEvent()[2], 2);
}

TEST(CommandLine, ArgumentBecomesACardfileName) {
  struct Case {
    std::string_view tail;
    std::string name;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"  CARDS.TYF  \r", "CARDS.TYF"},
      {"CARDS", "CARDS.TYF"},
      {"letters.old", "letters.old"},
      {"data/v1.2/cards", "data/v1.2/cards.TYF"},
      {"./my.files/list.tyf", "./my.files/list.tyf"},
      {".hidden", ".hidden.TYF"},
      {std::string_view("NAME\rignored after CR"), "NAME.TYF"},
  };
  for (const Case& c : cases) EXPECT_EQ(cardfileNameFromArgument(c.tail), c.name) << c.tail;
  // Names that do not fit the 80-character variable are refused, not cut
  // (these are no paths below the current folder that would be shorter).
  EXPECT_EQ(cardfileNameFromArgument(std::string(100, 'a')), std::string());
  EXPECT_EQ(cardfileNameFromArgument(std::string(79, 'c') + ".TYF"), std::string());
  EXPECT_EQ(cardfileNameFromArgument(std::string(77, 'b')), std::string());  // 81 with .TYF
  EXPECT_EQ(cardfileNameFromArgument(std::string(76, 'b')), std::string(76, 'b') + ".TYF");
  EXPECT_EQ(cardfileNameFromArgument(std::string(75, 'd') + ".tyf"), std::string(75, 'd') + ".tyf");
  // A long absolute path below the current folder is named from there.
  std::string here = std::filesystem::current_path().string();
  std::string deep = here + "/" + std::string(90, 'e');
  EXPECT_EQ(cardfileNameFromArgument(deep), "");  // still 94 characters from here
  std::string below = here + "/" + std::string(70, 'f') + "/cards";
  if (below.size() > 79) { EXPECT_EQ(cardfileNameFromArgument(below), std::string(70, 'f') + "/cards.TYF"); }
}

}  // namespace
}  // namespace tv::shell
