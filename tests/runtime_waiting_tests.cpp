// Waiting without a card: the key list around a wait, the menu bar run, and
// WaitForCommand / WaitForKey.
#include <gtest/gtest.h>

#include <array>

#include "cards/waiting.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "shell/menu_bar.h"

namespace tv::cards {
namespace {

using namespace driver;

class WaitingTest : public ::testing::Test {
 protected:
  WaitingTest() {
    screen.setPresenter(&input);
    rt.setDisplay(&screen);
    runtime::startRuntime(rt, 0);
    block = shell::buildMenuBlock();
    screen.installMenuBar(shell::kMenuBarText, block);
  }
  EventRecord result() { return EventRecord(event.data(), event.size()); }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) input.pushKey(k);
  }

  runtime::Runtime rt{runtime::RuntimeSettings{1 << 20, ""}};
  QueuePresenter input;
  Screen screen{ScreenSettings{25, false}, &rt.arena()};
  std::vector<uint8_t> block;
  std::array<uint8_t, kEventRecordSize> event{};
};

TEST_F(WaitingTest, WaitingAddsItsKeysAndPutsTheCallersListBack) {
  const KeyCode callers[] = {ctrlLetter('S'), 0};
  screen.installKeyList(callers);
  screen.hidePointer();
  WaitState w = beginWaiting(rt, kWaitEscEnds | kWaitMenuKeys);
  EXPECT_TRUE(screen.pointerShown());
  KeyListReport during = screen.keyList();
  EXPECT_EQ(during.keys, (std::vector<KeyCode>{ctrlLetter('S'), kKeyEsc, kKeyAlt, kKeyF10}));
  endWaiting(rt, w);
  EXPECT_FALSE(screen.pointerShown());
  EXPECT_EQ(screen.keyList().keys, (std::vector<KeyCode>{ctrlLetter('S')}));

  // Without a list before, none after; the hidden-pointer option keeps it hidden.
  screen.withdrawKeyList();
  w = beginWaiting(rt, kWaitHidePointer | kWaitEscEnds);
  EXPECT_FALSE(screen.pointerShown());
  EXPECT_EQ(screen.keyList().keys, (std::vector<KeyCode>{kKeyEsc}));
  endWaiting(rt, w);
  EXPECT_NE(screen.keyList().mode, 2);
}

TEST_F(WaitingTest, WaitForCommandIgnoresEscAndOtherKeys) {
  const KeyCode callers[] = {ctrlLetter('K'), 0};
  screen.installKeyList(callers);
  keys({kKeyEsc, keyForCharacter('x'), kKeyEnter, ctrlLetter('K')});
  EXPECT_TRUE(waitForCommand(rt, result(), 0x0701));
  EXPECT_EQ(result().eventKind(), EventKind::kKey);
  EXPECT_EQ(result().eventValue(), ctrlLetter('K'));
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(WaitingTest, AltRunsTheMenuBarAndAChoiceEndsTheWait) {
  // Esc in the menus chooses nothing and the wait goes on; F10 opens them
  // again; Right, Down, Enter choose Find, Previous Card.
  keys({kKeyAlt, kKeyEsc, kKeyF10, kKeyRight, kKeyDown, kKeyEnter});
  EXPECT_TRUE(waitForCommand(rt, result(), 0x0701));
  EXPECT_EQ(result().eventKind(), EventKind::kMenu);
  EXPECT_EQ(result().eventValue(), 0x0202);
  EXPECT_EQ(rt.windows.saveAreaCount, 0);  // the menu's save area is given back
}

TEST_F(WaitingTest, ImmediateMenuThatChoosesNothingGivesKindZero) {
  keys({kKeyEsc});
  event[0] = EventKind::kMenu;
  EXPECT_FALSE(waitForCommand(rt, result(), 0x0002));
  EXPECT_EQ(result().eventKind(), EventKind::kNothing);
}

TEST_F(WaitingTest, MenuBarNeedsItsSaveArea) {
  while (rt.arena().largestFreeParagraphs() > 0) rt.arena().allocate(rt.arena().largestFreeParagraphs());
  keys({kKeyEnter});
  EXPECT_FALSE(runMenuBar(rt, result()));
  EXPECT_EQ(result().eventKind(), EventKind::kNothing);
  EXPECT_EQ(input.pending(), 0u);  // the menus never ran: the Enter closed the memory message
}

TEST_F(WaitingTest, MenuBarNeedsTheShellsBar) {
  screen.removeMenuBar();
  EXPECT_FALSE(runMenuBar(rt, result()));
  EXPECT_EQ(result().eventKind(), EventKind::kNothing);
}

TEST_F(WaitingTest, AClosedWindowEndsTheWaitAsTheQuitKey) {
  // An empty queue reports a closed window.
  EXPECT_TRUE(waitForCommand(rt, result(), 0x0701));
  EXPECT_EQ(result().eventKind(), EventKind::kKey);
  EXPECT_EQ(result().eventValue(), kKeyQuit);
}

TEST_F(WaitingTest, WaitForKeyReportsF10AsAltWhenMenuKeysAreOn) {
  keys({kKeyF10, kKeyF10});
  KeyWaitResult k = waitForKey(rt, result(), 0x02);
  EXPECT_EQ(k.key, kKeyAlt);
  EXPECT_EQ(result().eventKind(), EventKind::kKey);
  EXPECT_EQ(result().eventValue(), kKeyAlt);
  k = waitForKey(rt, result(), 0x01);
  EXPECT_EQ(k.key, kKeyF10);
  EXPECT_FALSE(k.storePointer);
}

}  // namespace
}  // namespace tv::cards
