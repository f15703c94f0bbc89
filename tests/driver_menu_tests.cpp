// Menus run from the shell's bar text and menu block.
#include <gtest/gtest.h>

#include "driver/menu.h"
#include "driver/screen.h"
#include "frontends/headless.h"

namespace tv::driver {
namespace {

// Three blanks separate the titles; the dots belong to the first one. The order must match the
// menus in shellBlock, as title and menu are paired by position.
const char* kBar = "..Tallyvane   Find   Cards   CardFiles   Options   Quit";

// The shell's block: items padded to the menu's width; '\b' first = greyed.
std::vector<uint8_t> menuBlock(const std::vector<std::vector<std::string>>& menus) {
  // Each menu is the byte 0xFF, the item count, then the items at equal width with a 0 after each.
  // A menu with the single item " One" becomes FF 01, the four characters and 00, seven bytes in
  // all.
  std::vector<uint8_t> block;
  for (const auto& items : menus) {
    size_t width = 0;
    // A leading '\b' counts like the blank it replaces, so greying an item does not change the
    // width or move what follows.
    for (const auto& s : items) width = std::max(width, s.size());
    block.push_back(0xFF);
    block.push_back(uint8_t(items.size()));
    for (std::string s : items) {
      s.resize(width, ' ');
      block.insert(block.end(), s.begin(), s.end());
      block.push_back(0);
    }
  }
  return block;
}

// Six menus for the six titles of the bar. In the second, items 2 and 5 counted from 0 cannot be
// chosen; in the fourth only items 0 and 1 can. The step tests below rely on these places.
std::vector<uint8_t> shellBlock() {
  return menuBlock(
      {{" Help For Tallyvane"},
       {" Next Card", " Previous Card", "\bFirst Card", " Last Card", " Previous Linked Card", "......", " Find a Card",
        " Find Next Card"},
       {" New Card", " Delete Card", " Edit this Card", "......", " Print Card"},
       {" Retrieve CardFile", " New CardFile", "......", "\bChange CardFile Design", "\bSort CardFile",
        "\bCardFile Protection", "\bCompact CardFile", "......", "\bPrint CardFile", "\bShow CardFile Info  ^S"},
       {" Set Preferences", " Set Key Choices ^K"},
       {" No - Continue", " Leave Tallyvane"}});
}

TEST(MenuModel, ReadsTitlesItemsGreyedAndSeparators) {
  auto block = shellBlock();
  auto model = parseMenus(kBar, block);
  ASSERT_TRUE(model);
  ASSERT_EQ(model->menus.size(), 6u);
  EXPECT_EQ(model->menus[0].title, "..Tallyvane");
  EXPECT_EQ(model->menus[3].title, "CardFiles");
  // "..Tallyvane" is 11 characters and 3 blanks follow, so "Find" is at offset 14 of the text.
  // Column 15 means that the bar text starts one cell in from the left edge.
  EXPECT_EQ(model->menus[1].barColumn, 15);
  const Menu& find = model->menus[1];
  ASSERT_EQ(find.items.size(), 8u);
  EXPECT_TRUE(find.items[2].greyed);
  EXPECT_TRUE(find.items[5].separator);
  EXPECT_FALSE(find.items[5].selectable());
  EXPECT_TRUE(find.items[6].selectable());
  EXPECT_EQ(find.widthCells, int(std::string(" Previous Linked Card").size()));
}

TEST(MenuModel, RefusesBlocksThatEndEarlyOrLackTheirMarker) {
  auto good = shellBlock();
  // The first menu takes 2 + 19 + 1 = 22 bytes, so the cut leaves the second with its marker, its
  // count and six characters of an item.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);  // inside an item of menu 2
  EXPECT_FALSE(parseMenus(kBar, cut));
  std::vector<uint8_t> noMarker = good;
  noMarker[0] = 0x12;
  EXPECT_FALSE(parseMenus(kBar, noMarker));
  std::vector<uint8_t> lying = {0xFF, 200, 'a', 0};  // claims 200 items
  EXPECT_FALSE(parseMenus("A", lying));
  // Menus named on the bar but missing from the block simply have no items.
  auto shortBlock = menuBlock({{" One"}});
  auto model = parseMenus(kBar, shortBlock);
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->menus[5].items.empty());
}

// One key press and its expected result. Cursors are {menu, item} counted from 0, and item -1
// means that nothing is highlighted.
struct StepCase {
  const char* name;
  MenuCursor from;
  KeyCode key;
  // The first flag lets Left and Right go round the bar, the second lets Up and Down go round
  // within a menu. Both are off when left empty.
  MenuWrap wrap;
  MenuCursor to;
  MenuAction action;
};

class MenuStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(MenuStepTest, Moves) {
  auto block = shellBlock();
  auto model = parseMenus(kBar, block);
  ASSERT_TRUE(model);
  const StepCase& c = GetParam();
  // A step works from the model and cursor it is given, without a screen or an input queue, so
  // each case stands alone.
  MenuStep s = menuStepKey(*model, c.from, c.key, c.wrap);
  EXPECT_EQ(s.cursor, c.to) << c.name;
  EXPECT_EQ(s.action, c.action) << c.name;
}

// Moving to another menu starts at its first item, but a Right that stops at the last menu keeps
// the item: {5, 1} stays {5, 1} and goes to {0, 0} with wrap. Wrapping also skips what cannot be
// chosen: from {3, 1}, Down passes items 2 to 9 and lands on 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuStepTest,
    ::testing::Values(
        StepCase{"down passes the greyed item", {1, 1}, kKeyDown, {}, {1, 3}, MenuAction::Stay},
        StepCase{"down passes the separator", {1, 4}, kKeyDown, {}, {1, 6}, MenuAction::Stay},
        StepCase{"up passes both back", {1, 6}, kKeyUp, {}, {1, 4}, MenuAction::Stay},
        StepCase{"down stops at the last without wrap", {1, 7}, kKeyDown, {}, {1, 7}, MenuAction::Stay},
        StepCase{"down wraps to the first", {1, 7}, kKeyDown, {false, true}, {1, 0}, MenuAction::Stay},
        StepCase{"up wraps to the last", {1, 0}, kKeyUp, {false, true}, {1, 7}, MenuAction::Stay},
        StepCase{"wrap lands on selectable", {3, 1}, kKeyDown, {false, true}, {3, 0}, MenuAction::Stay},
        StepCase{"left stops at the first menu", {0, 0}, kKeyLeft, {}, {0, 0}, MenuAction::Stay},
        StepCase{"left wraps to the last menu", {0, 0}, kKeyLeft, {true, false}, {5, 0}, MenuAction::Stay},
        StepCase{"right stops at the last menu", {5, 1}, kKeyRight, {}, {5, 1}, MenuAction::Stay},
        StepCase{"right wraps to the first", {5, 1}, kKeyRight, {true, false}, {0, 0}, MenuAction::Stay},
        StepCase{"right opens at the first item", {1, 6}, kKeyRight, {}, {2, 0}, MenuAction::Stay},
        StepCase{"down with nothing highlighted takes the first", {1, -1}, kKeyDown, {}, {1, 0}, MenuAction::Stay},
        StepCase{"up with nothing highlighted takes the last", {1, -1}, kKeyUp, {}, {1, 7}, MenuAction::Stay},
        StepCase{"up skips a greyed last item", {3, -1}, kKeyUp, {}, {3, 1}, MenuAction::Stay},
        StepCase{"enter chooses", {5, 1}, kKeyEnter, {}, {5, 1}, MenuAction::Choose},
        StepCase{"enter on a greyed item does nothing", {1, 2}, kKeyEnter, {}, {1, 2}, MenuAction::Stay},
        StepCase{"enter on a separator does nothing", {1, 5}, kKeyEnter, {}, {1, 5}, MenuAction::Stay},
        StepCase{"esc leaves", {2, 0}, kKeyEsc, {}, {2, 0}, MenuAction::Leave},
        StepCase{"alt leaves", {2, 0}, kKeyAlt, {}, {2, 0}, MenuAction::Leave},
        StepCase{"other keys are reported", {2, 0}, 0x1F13 /* Ctrl+S */, {}, {2, 0}, MenuAction::Report}));

// menuStart takes menu and item counted from 1 and answers a cursor counted from 0. So (9, 9) is
// clamped to the last item of the last menu, {5, 1}, and (2, 3) goes on from the greyed item to
// {1, 3}.
TEST(MenuModel, StartIsClampedAndMovedToASelectableItem) {
  auto block = shellBlock();
  auto model = parseMenus(kBar, block);
  ASSERT_TRUE(model);
  EXPECT_EQ(menuStart(*model, 1, 1), (MenuCursor{0, 0}));
  EXPECT_EQ(menuStart(*model, 9, 9), (MenuCursor{5, 1}));
  EXPECT_EQ(menuStart(*model, 2, 3), (MenuCursor{1, 3}));  // item 3 is greyed
  EXPECT_EQ(menuStart(*model, 0, 0), (MenuCursor{0, 0}));
}

// A screen with the shell's menus installed and a save area for them.
struct MenuScreen {
  Screen screen;
  QueuePresenter input;
  // The screen looks at this block again when the menus run, so it has to live as long as the
  // screen uses the menus.
  std::vector<uint8_t> block = shellBlock();
  std::vector<uint8_t> save;
  MenuScreen() {
    screen.setPresenter(&input);
    EXPECT_TRUE(screen.installMenuBar(kBar, block));
    // The order matters: install the menus, ask for the size, then hand the buffer over. Without a
    // save area the menus do not open.
    save.resize(screen.menuSaveBytes());
    screen.setMenuSaveArea(save);
  }
};

TEST(MenuRun, KeysChooseAndTheScreenUnderTheMenuComesBack) {
  MenuScreen m;
  m.screen.drawText(5, 10, "Under the menu");
  std::vector<uint8_t> pixelsBefore(m.screen.frame().pixels, m.screen.frame().pixels + 640 * 200);
  std::string textBefore = m.screen.textDump();
  // Positions on the screen count from 1, unlike the cursors of the model: this is the first item
  // of "Find".
  m.screen.setMenuPosition({2, 1});
  for (KeyCode k : {kKeyDown, kKeyDown, kKeyEnter}) m.input.pushKey(k);
  MenuChoice c = m.screen.runMenus();
  EXPECT_EQ(c.outcome, MenuOutcome::Chosen);
  // The menu is in the high byte and the item in the low byte, both counted from 1.
  EXPECT_EQ(c.eventValue(), 0x0204);  // greyed item 3 passed over
  // The screen keeps its text and its pixels apart, so both are compared: one could be restored
  // without the other.
  EXPECT_EQ(m.screen.textDump(), textBefore);
  EXPECT_EQ(std::vector<uint8_t>(m.screen.frame().pixels, m.screen.frame().pixels + 640 * 200), pixelsBefore);
}

TEST(MenuRun, EscChoosesNothingAndOtherKeysAreReported) {
  MenuScreen m;
  m.input.pushKey(kKeyEsc);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
  // An item carries "^K" in its text, but the menus do not act on it. The key ends the run and
  // goes back to the caller, who has to look it up.
  m.input.pushKey(ctrlLetter('K'));
  MenuChoice c = m.screen.runMenus();
  EXPECT_EQ(c.outcome, MenuOutcome::Key);
  EXPECT_EQ(c.key, 0x250B);
}

TEST(MenuRun, GreyingInTheBlockIsSeenAtTheNextRun) {
  MenuScreen m;
  // Offset 2 is the first character of the first item, after the marker and the count. It was a
  // blank, so the block keeps its length.
  m.block[2] = 0x08;  // "Help For Tallyvane" greyed: menu 1 has nothing to choose
  // Has no effect on a greyed item. The run goes on to the Esc, which is why the outcome is
  // Nothing and not Chosen.
  m.input.pushKey(kKeyEnter);
  m.input.pushKey(kKeyEsc);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
}

TEST(MenuRun, MouseOnTheBarAndAnItemChooses) {
  MenuScreen m;
  auto model = m.screen.menuModel();
  ASSERT_TRUE(model);
  // Four pixels into the first cell of the title, which stands on row 0.
  int quitX = model->menus[5].barColumn * 8 + 4;
  m.input.pushClick(quitX, 3);          // opens Quit
  // Item n is on row n + 1, because the bar and the frame's top line come first.
  m.input.pushClick(quitX, 3 * 8 + 4);  // its second item, "Leave Tallyvane"
  MenuChoice c = m.screen.runMenus();
  EXPECT_EQ(c.outcome, MenuOutcome::Chosen);
  EXPECT_EQ(c.eventValue(), 0x0602);
}

TEST(MenuRun, ClickOnASeparatorOrGreyedItemChoosesNothing) {
  MenuScreen m;
  auto model = m.screen.menuModel();
  int findX = model->menus[1].barColumn * 8 + 4;
  // The two clicks after this one land inside the open menu without ending the run; it takes the
  // Esc to do that.
  m.input.pushClick(findX, 3);
  m.input.pushClick(findX, (1 + 6) * 8 + 4);  // separator row
  m.input.pushClick(findX, (1 + 3) * 8 + 4);  // greyed "First Card"
  m.input.pushKey(kKeyEsc);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
}

TEST(MenuRun, ABarPressWhileArmedComesAsAltAndOpensThatMenu) {
  MenuScreen m;
  auto model = m.screen.menuModel();
  // From now on a press on the bar comes out of nextEvent as Alt. The screen remembers which title
  // was pressed, and the next runMenus opens that menu.
  m.screen.armMenuBarPress();
  int cardsX = model->menus[2].barColumn * 8 + 4;
  m.input.pushEvent({InputKind::MousePress, 0, cardsX, 2});
  EXPECT_EQ(m.screen.nextEvent().code, kKeyAlt);
  // The button is still down when the menus start. Dragging to row 2, the first item, and letting
  // go there chooses it without a second click.
  m.input.pushEvent({InputKind::MouseMove, 0, cardsX, 2 * 8 + 3});
  m.input.pushEvent({InputKind::MouseRelease, 0, cardsX, 2 * 8 + 3});
  MenuChoice c = m.screen.runMenus();
  EXPECT_EQ(c.outcome, MenuOutcome::Chosen);
  EXPECT_EQ(c.eventValue(), 0x0301);
}

// Alt and a letter opens that menu with its first item highlighted (Enter
// chooses it); a press on the title highlights nothing yet.
TEST(MenuRun, AnAltLetterOpensItsMenuOnTheFirstItem) {
  MenuScreen m;
  m.screen.armMenuBarPress();
  // Both "Cards" and "CardFiles" begin with C. The first of them on the bar is taken, menu 3.
  m.input.pushKey(altLetter('C'));
  EXPECT_EQ(m.screen.nextEvent().code, kKeyAlt);
  m.input.pushKey(kKeyEnter);
  MenuChoice c = m.screen.runMenus();
  EXPECT_EQ(c.outcome, MenuOutcome::Chosen);
  EXPECT_EQ(c.eventValue(), 0x0301);
  // The next open by a press starts without a highlight again.
  auto model = m.screen.menuModel();
  // The bar was armed once, at the top of the test, and still answers this press after a whole run
  // of the menus.
  m.input.pushEvent({InputKind::MousePress, 0, model->menus[2].barColumn * 8 + 4, 2});
  EXPECT_EQ(m.screen.nextEvent().code, kKeyAlt);
  // With nothing highlighted Enter has nothing to choose, so the run goes on to the Esc.
  m.input.pushKey(kKeyEnter);
  m.input.pushKey(kKeyEsc);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
}

// The status line sits right-aligned past the last title, is drawn again
// with the bar, and a long one is cut to the room the titles leave.
TEST(MenuRun, TheStatusLineKeepsToTheRoomPastTheTitles) {
  MenuScreen m;
  // The first 80 characters of the dump are row 0, the bar.
  auto bar = [&] { return m.screen.textDump().substr(0, 80); };
  m.screen.setStatusLine("no card matched");
  // The text has 15 characters; the 16th, in front of it, shows that the status line is set apart
  // by a blank.
  EXPECT_EQ(bar().substr(80 - 16), " no card matched");
  m.screen.drawMenuBar();
  EXPECT_EQ(bar().substr(80 - 15), "no card matched");
  m.screen.setStatusLine("a text much longer than the room beside the titles");
  const std::string now = bar();
  // Two blanks stay free after the last title, and a text that is too long loses its end, not its
  // beginning.
  EXPECT_NE(now.find("Quit  a text much longer"), std::string::npos) << now;
  m.screen.setStatusLine("");
  // An empty text wipes the old one: the last character on the row is then the final letter of
  // "Quit".
  EXPECT_EQ(bar().find_last_not_of(' '), bar().find("Quit") + 3);
}

TEST(MenuRun, HelpKeyInsideTheMenusKnowsTheHighlightedItem) {
  MenuScreen m;
  MenuPosition seen;
  // The routine runs while the menu is still open, which is the time when openMenuItem has an
  // answer. The Down before F1 has moved the highlight to item 2.
  m.screen.setHotKey(kKeyF1, [&] { seen = m.screen.openMenuItem(); });
  m.screen.setMenuPosition({4, 1});
  for (KeyCode k : {kKeyDown, kKeyF1, kKeyEsc}) m.input.pushKey(k);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
  EXPECT_EQ(seen.menu, 4);
  EXPECT_EQ(seen.item, 2);
  // Menu 0 stands for no open menu, as positions count from 1.
  EXPECT_EQ(m.screen.openMenuItem().menu, 0);
}

TEST(MenuRun, WithoutASaveAreaNothingOpens) {
  MenuScreen m;
  // An empty area takes the earlier one away. The menus need it to put back what they cover.
  m.screen.setMenuSaveArea({});
  m.input.pushKey(kKeyEnter);
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Nothing);
  EXPECT_EQ(m.input.pending(), 1u);  // nothing was read
}

TEST(MenuRun, AClosedWindowEndsTheRun) {
  MenuScreen m;  // the queue is empty: the next wait answers Quit
  EXPECT_EQ(m.screen.runMenus().outcome, MenuOutcome::Quit);
  // The run does not use up the closing of the window; later waits answer it as well.
  EXPECT_EQ(m.screen.nextEvent().code, kKeyQuit);
}

// Keeps (and writes, for looking at) the screen as it is at the first wait.
class SnapshotPresenter : public QueuePresenter {
 public:
  std::string path;
  std::vector<uint8_t> pixels;
  // The empty pixel buffer marks the first call, and later calls leave the picture alone. The
  // menus wait for input after drawing, so this catches them open. The path must be set before the
  // first wait.
  InputEvent nextInput(const Frame& f, bool wait) override {
    if (pixels.empty()) {
      pixels.assign(f.pixels, f.pixels + size_t(f.widthPixels) * f.heightPixels);
      frontends::writePng(f, path);
    }
    return QueuePresenter::nextInput(f, wait);
  }
};

TEST(MenuRun, PulledDownMenuHasFrameShadowAndGreyedItems) {
  // Both kinds of screen go through the same checks, except for the greyed items, which look
  // different on each.
  for (bool onePlane : {false, true}) {
    Screen screen({25, onePlane});
    SnapshotPresenter input;
    screen.setPresenter(&input);
    auto block = shellBlock();
    ASSERT_TRUE(screen.installMenuBar(kBar, block));
    std::vector<uint8_t> save(screen.menuSaveBytes());
    screen.setMenuSaveArea(save);
    // Counted from 1, so this is menus[3] in the model below, "CardFiles".
    screen.setMenuPosition({4, 1});
    input.path = std::string(TV_BINARY_DIR) + (onePlane ? "/driver_menu_open_mono.png" : "/driver_menu_open.png");
    input.pushKey(kKeyEsc);
    screen.runMenus();
    // Stops here if no wait took place, since the reads below index straight into the buffer.
    ASSERT_FALSE(input.pixels.empty());
    auto model = screen.menuModel();
    const Menu& m = model->menus[3];
    // The box is two cells wider than the items. Its last row comes after the bar, the top line
    // and the items: with 10 items that is row 12, and its last pixel line is 12 * 8 + 7 = 103.
    int left = (m.barColumn - 2) * 8, right = left + (m.widthCells + 2) * 8 - 1,
        bottom = (int(m.items.size()) + 2) * 8 + 7;
    auto at = [&](int x, int y) { return input.pixels[size_t(y) * 640 + size_t(x)]; };
    // Counts the pixels of one colour in a text row, leaving out 8 pixels at each side so that the
    // frame and the shadow do not add to the text.
    auto count = [&](int row, uint8_t colour) {
      int n = 0;
      for (int y = row * 8; y < row * 8 + 8; ++y)
        for (int x = left + 8; x < right - 8; ++x) n += at(x, y) == colour;
      return n;
    };
    // A frame line down the left side, a shadow on the right and below.
    EXPECT_EQ(at(left + 3, 8 * 6), kBlack) << onePlane;
    // Goes down the box's right edge from row 3. A pixel that differs from the desktop counts as
    // shadow, whatever its colour, and more than 20 of the 79 must do so.
    int shadow = 0;
    for (int y = 24; y < bottom; ++y) shadow += at(right - 1, y) != screen.desktopColour();
    EXPECT_GT(shadow, 20) << onePlane;
    // Row 3 holds "New CardFile" (available); row 5 "Change CardFile Design" (greyed).
    EXPECT_GT(count(3, kBlack), 40) << onePlane;
    if (!onePlane) {
      // With colours a greyed item is drawn wholly in light grey, so not one black pixel may be
      // left in its row.
      EXPECT_EQ(count(5, kBlack), 0);
      EXPECT_GT(count(5, kLightGrey), 40);
    } else {
      // One plane has no grey, so the greyed item is told by having fewer black pixels, even
      // though its text is longer than that of row 3.
      EXPECT_LT(count(5, kBlack), count(3, kBlack));  // dotted
    }
    // The highlighted first item is inverted.
    EXPECT_GT(count(2, kBlack), count(3, kBlack));
  }
}

}  // namespace
}  // namespace tv::driver
