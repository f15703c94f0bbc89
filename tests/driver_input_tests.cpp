// Keys, hot spots, the event wait and the choosers, fed from a queue.
#include <gtest/gtest.h>

#include "driver/hotspots.h"
#include "driver/screen.h"
#include "driver/widgets.h"
#include "platform/arena.h"

namespace tv::driver {
namespace {

using platform::Arena;
using platform::ArenaRef;

// Builds a hot-spot table in the arena, as the card engine lays it out.
struct TableBuilder {
  // Held by reference, so the arena must outlive the builder. Each write asks the arena for the
  // address again instead of keeping a pointer.
  Arena& arena;
  ArenaRef block = 0;
  // Number of entries written so far, which is also the slot where the next entry goes and where
  // the end marker stands.
  int entries = 0;
  // Leaves an empty but complete table behind. A nonzero previous chains it to an earlier table,
  // which must already be in the same arena. The caller appends at most capacity entries.
  TableBuilder(Arena& a, int capacity, ArenaRef previous = 0) : arena(a) {
    block = arena.allocate(uint32_t(capacity + 2));
    HotSpotTableHeaderView h(arena.ptr(block), 12);
    // An arena reference and not an offset within the block: the entries start straight after the
    // 12-byte header.
    h.firstEntry() = block + 12;
    h.chainMark() = previous ? 1 : 0xFFFF;
    h.chained() = previous ? 1 : 0;
    h.previous() = previous;
    end();
  }
  uint8_t* entry(int i) { return arena.ptr(block + 12 + uint32_t(i) * 16); }
  // Marks the slot after the last entry. The next append writes over the marker and sets a new
  // one, so the table can be searched after each call. With two entries the marker is at block +
  // 12 + 32.
  void end() { *entry(entries) = kHotSpotEnd; }
  // All four edges belong to the rectangle: 0, 0, 15, 7 takes in the pixel (15, 7) but not (16,
  // 7). Returns the builder so that entries can be chained in search order.
  TableBuilder& rect(int l, int t, int r, int b, uint16_t code, uint8_t type = 0) {
    HotSpotEntryView e(entry(entries), 16);
    e.type() = type;
    e.leftPixels() = uint16_t(l);
    e.topPixels() = uint16_t(t);
    e.rightPixels() = uint16_t(r);
    e.bottomPixels() = uint16_t(b);
    e.code() = code;
    ++entries;
    end();
    return *this;
  }
  // A grid is one entry that answers for cols x rows cells. With step 0 the rows follow each other
  // at the cell height; otherwise step is the distance from one row's top to the next, which may
  // leave gaps between them.
  TableBuilder& grid(int x, int y, int cw, int ch, int cols, int rows, uint16_t code, int16_t step = 0) {
    HotSpotGridEntryView g(entry(entries), 16);
    g.type() = 0x42;
    g.originXPixels() = uint16_t(x);
    g.originYPixels() = uint16_t(y);
    g.cellWidthPixels() = uint8_t(cw);
    g.cellHeightPixels() = uint8_t(ch);
    g.columns() = uint8_t(cols);
    g.rows() = uint8_t(rows);
    g.code() = code;
    g.rowStepPixels() = step;
    ++entries;
    end();
    return *this;
  }
};

// A screen with its own arena and input queue. The screen is handed the addresses of both members,
// so use the object in place and do not copy it. The arena is declared first because the screen's
// initializer takes its address.
struct InputScreen {
  Arena arena{1 << 16};
  Screen screen{ScreenSettings{}, &arena};
  QueuePresenter input;
  InputScreen() { screen.setPresenter(&input); }
};

// Installs only the editor table; the fill table is reached through the chain. Codes 0xFF00 to
// 0xFF02 therefore prove that the search goes on into the previous table.
TEST(HotSpots, HitTestFollowsTablesChainsAndGrids) {
  InputScreen s;
  TableBuilder fill(s.arena, 4);
  fill.rect(0, 0, 15, 7, 0xFF00).rect(100, 100, 199, 119, 0xFF01).rect(100, 100, 299, 199, 0xFF02);
  TableBuilder editor(s.arena, 4, fill.block);
  editor.grid(320, 80, 8, 8, 10, 2, 0xF000).grid(400, 40, 16, 8, 1, 2, 0xF100, 5 * 8);
  s.screen.installHotSpots(editor.block);

  struct Case {
    int x, y;
    bool hit;
    uint16_t code;
    int col, row;
  };
  // Grid cells are numbered from 1. For (399, 95) the column is (399 - 320) / 8 + 1 = 10 and the
  // row (95 - 80) / 8 + 1 = 2. The second grid's rows start at y 40 and 80 and are 8 pixels high,
  // so (405, 60) falls in the gap between them.
  for (const Case& c :
       {Case{0, 0, true, 0xFF00, 0, 0}, Case{15, 7, true, 0xFF00, 0, 0}, Case{16, 7, false, 0, 0, 0},
        Case{150, 110, true, 0xFF01, 0, 0},  // the earlier entry wins an overlap
        Case{250, 150, true, 0xFF02, 0, 0}, Case{320, 80, true, 0xF000, 1, 1}, Case{399, 95, true, 0xF000, 10, 2},
        Case{400, 96, false, 0, 0, 0}, Case{405, 40, true, 0xF100, 1, 1}, Case{405, 80, true, 0xF100, 1, 2},
        Case{405, 60, false, 0, 0, 0}}) {
    HotSpotHit h = s.screen.hitTest(c.x, c.y);
    EXPECT_EQ(h.hit, c.hit) << c.x << "," << c.y;
    // A miss is judged by its hit flag alone; the other fields are not compared.
    if (!c.hit) continue;
    EXPECT_EQ(h.code, c.code) << c.x << "," << c.y;
    EXPECT_EQ(h.gridColumn, c.col);
    EXPECT_EQ(h.gridRow, c.row);
  }
  // A busy entry is passed over; withdrawing the table ends all hits.
  *fill.entry(1) |= kHotSpotBusyBit;
  // The same point answered 0xFF01 above. With that entry busy the search goes on to the larger
  // rectangle behind it.
  EXPECT_EQ(s.screen.hitTest(150, 110).code, 0xFF02);
  s.screen.withdrawHotSpots();
  EXPECT_FALSE(s.screen.hitTest(0, 0).hit);
  // The second slot works on its own, with nothing installed in the first. The fill table is now
  // given directly instead of through the chain.
  s.screen.installSecondHotSpots(fill.block);
  EXPECT_EQ(s.screen.hitTest(0, 0).code, 0xFF00);
}

// Column 39 / 2 + 1 = 20 and row 19 / 1 + 1 = 20 give cell 19 * 20 + 20 = 400. Kept in one byte it
// would come back as 144.
TEST(HotSpots, GridCellsPastTheTwoHundredFiftyFifthKeepTheirNumber) {
  InputScreen s;
  TableBuilder t(s.arena, 1);
  t.grid(0, 0, 2, 1, 20, 20, 0xF000);  // 400 cells of 2 x 1 pixels
  HotSpotHit h = hitTestHotSpots(s.arena, t.block, 39, 19);
  EXPECT_EQ(h.gridIndex, 400);
  EXPECT_EQ(h.gridColumn, 20);
  EXPECT_EQ(h.gridRow, 20);
}

TEST(HotSpots, DamagedTablesEndTheSearchSafely) {
  InputScreen s;
  TableBuilder t(s.arena, 2);
  t.rect(0, 0, 639, 199, 0xFF00);
  HotSpotTableHeaderView h(s.arena.ptr(t.block), 12);
  h.firstEntry() = 0xFFFFFF00;  // outside the arena
  EXPECT_FALSE(hitTestHotSpots(s.arena, t.block, 5, 5).hit);
  // Puts the reference right again, so that the next check depends on the end marker alone.
  h.firstEntry() = t.block + 12;
  *t.entry(1) = 0;  // the end marker lost: entries run to the block's end and beyond
  // The point lies in entry 0, which is still whole, so it is found although no marker follows.
  EXPECT_TRUE(hitTestHotSpots(s.arena, t.block, 5, 5).hit);
  TableBuilder loop(s.arena, 1);
  HotSpotTableHeaderView lh(s.arena.ptr(loop.block), 12);
  lh.chained() = 1;
  // The table has no entries, so the search goes straight to the chain. It has to give up on the
  // loop and report a miss instead of going round forever.
  lh.previous() = loop.block;  // chained to itself
  EXPECT_FALSE(hitTestHotSpots(s.arena, loop.block, 5, 5).hit);
  // Here the table reference itself is outside the arena, so not even a header can be read.
  EXPECT_FALSE(hitTestHotSpots(s.arena, 0xFFFFFFF0, 5, 5).hit);
}

// The queue is filled first and then read in order. nextEvent answers a press with the code under
// it, and trackButton follows the held button to its release, so the calls must alternate as the
// queued presses and releases do.
TEST(Events, PressesAnswerHotSpotCodesAndMovesAreTakenSilently) {
  InputScreen s;
  TableBuilder t(s.arena, 2);
  t.rect(80, 80, 159, 87, 0xFF03).grid(0, 160, 8, 8, 4, 1, 0xF000);
  s.screen.installHotSpots(t.block);
  s.input.pushEvent({InputKind::MouseMove, 0, 5, 5});
  s.input.pushEvent({InputKind::MousePress, 0, 90, 84});
  s.input.pushEvent({InputKind::MouseMove, 0, 300, 150});
  s.input.pushEvent({InputKind::MouseRelease, 0, 300, 150});
  s.input.pushEvent({InputKind::MousePress, 0, 26, 163});
  s.input.pushEvent({InputKind::MouseRelease, 0, 26, 163});
  s.input.pushEvent({InputKind::MousePress, 0, 500, 10});
  // The last field names the button. A press with 2 comes back as the right press, while the
  // presses without it report buttons as 1.
  s.input.pushEvent({InputKind::MousePress, 0, 500, 10, 2});
  s.input.pushKey(kKeyEnter);
  EventResult e = s.screen.nextEvent();
  // The move queued before this press produced no event of its own.
  EXPECT_EQ(e.code, 0xFF03);
  EXPECT_EQ(e.xPixels, 90);
  EXPECT_EQ(e.buttons, 1);
  // Reads the queued move and the release. The release at (300, 150) is off the rectangle 80..159
  // by 80..87, so the code of the press is not repeated.
  EventResult released = s.screen.trackButton();
  EXPECT_EQ(released.code, kMousePressOutside);  // let go elsewhere
  e = s.screen.nextEvent();
  EXPECT_EQ(e.code, 0xF000);
  // (26 - 0) / 8 + 1 = 4. With a single row the grid index is 4 as well, and the screen still has
  // it after the event was returned.
  EXPECT_EQ(e.gridColumn, 4);
  EXPECT_EQ(s.screen.lastGridIndex(), 4);
  EXPECT_EQ(s.screen.trackButton().code, 0xF000);
  EXPECT_EQ(s.screen.nextEvent().code, kMousePressOutside);
  EXPECT_EQ(s.screen.nextEvent().code, kMouseRightPress);
  EXPECT_EQ(s.screen.nextEvent().code, kKeyEnter);
}

TEST(Events, AClosedWindowIsAnsweredByEveryWaitFromThenOn) {
  InputScreen s;
  s.input.pushEvent({InputKind::Quit});
  s.input.pushKey(kKeyEnter);
  EXPECT_EQ(s.screen.nextEvent().code, kKeyQuit);
  EXPECT_EQ(s.screen.waitKey(), kKeyQuit);
  EXPECT_EQ(chooseButton(s.screen, 2, 10, 10).key, kKeyQuit);
  // The Enter behind the Quit is still queued: once the window is closed, the waits answer without
  // reading more input.
  EXPECT_EQ(s.input.pending(), 1u);
  Screen lonely;  // no presenter at all
  EXPECT_EQ(lonely.waitKey(), kKeyQuit);
}

TEST(Keys, SignificantKeysAreThoseOfTheInstalledList) {
  Screen s;
  EXPECT_FALSE(s.isSignificantKey(kKeyEsc));
  EXPECT_EQ(s.keyList().mode, 0);
  // The 0 ends the list, so Enter behind it does not count as significant although the vector
  // holds it.
  std::vector<KeyCode> list = {kKeyShiftTab, kKeyTab, kKeyEsc, 0, kKeyEnter};
  s.installKeyList(list);
  EXPECT_EQ(s.keyList().mode, 2);
  EXPECT_EQ(s.keyList().keys.size(), 3u);  // ends at the 0
  EXPECT_TRUE(s.isSignificantKey(kKeyEsc));
  EXPECT_FALSE(s.isSignificantKey(kKeyEnter));
  std::vector<KeyCode> many(60, kKeyF1);
  s.installKeyList(many);
  // A list of 60 keys is cut to the 40 that the screen keeps; the rest are dropped without an
  // error.
  EXPECT_EQ(s.keyList().keys.size(), 40u);
  s.withdrawKeyList();
  EXPECT_FALSE(s.isSignificantKey(kKeyF1));
}

// The first F1 starts the routine, whose own wait takes the second F1 as a plain key. The outer
// wait then goes on and returns Enter, so the caller does not see either F1.
TEST(Keys, HelpKeyRoutineRunsInsideWaitsAndNotReentrantly) {
  InputScreen s;
  int calls = 0;
  s.screen.setHotKey(kKeyF1, [&] {
    ++calls;
    EXPECT_EQ(s.screen.waitKey(), kKeyF1);  // F1 inside the help is an ordinary key
  });
  for (KeyCode k : {kKeyF1, kKeyF1, kKeyEnter}) s.input.pushKey(k);
  EXPECT_EQ(s.screen.waitKey(), kKeyEnter);
  EXPECT_EQ(calls, 1);
  // An empty function removes the routine, and F1 is then returned like other keys.
  s.screen.setHotKey(kKeyF1, {});
  s.input.pushKey(kKeyF1);
  EXPECT_EQ(s.screen.nextEvent().code, kKeyF1);
}

// The high byte is the keyboard's scan code and the low byte the character. Ctrl+K is 0x25 with
// 0x0B, K being the 11th letter, and upper or lower case makes no difference to a Ctrl code. A
// character past ASCII has no scan code here, so its high byte is 0.
TEST(Keys, LetterCodesFollowTheKeyboard) {
  EXPECT_EQ(ctrlLetter('K'), 0x250B);
  EXPECT_EQ(ctrlLetter('s'), 0x1F13);
  EXPECT_EQ(ctrlLetter('1'), 0);
  EXPECT_EQ(keyForCharacter('a'), 0x1E61);
  EXPECT_EQ(keyForCharacter('A'), 0x1E41);
  EXPECT_EQ(keyForCharacter(' '), kKeySpace);
  EXPECT_EQ(keyForCharacter('!'), 0x0221);
  EXPECT_EQ(keyForCharacter(0x82), 0x0082);
  EXPECT_EQ(functionKey(10), kKeyF10);
}

TEST(LineEntry, TypingEditingAndEnding) {
  InputScreen s;
  std::string name = "CARDS";
  s.input.pushText("X");
  // Starting from CARDSX, Home and Del leave ARDSX, Right and Backspace take the A, and End goes
  // behind RDSX. Eight of the nine digits then fit the limit of 12, and the 9 is dropped.
  for (KeyCode k : {kKeyHome, kKeyDel, kKeyRight, kKeyBackspace, kKeyEnd}) s.input.pushKey(k);
  s.input.pushText("123456789");
  s.input.pushKey(kKeyTab);
  EXPECT_EQ(s.screen.editLine(9, 24, 8, name, 12), kKeyTab);
  EXPECT_EQ(name, "RDSX12345678");                                    // limited to 12
  EXPECT_NE(s.screen.textRow(9).find("2345678"), std::string::npos);  // scrolled to show the cursor

  // A significant key ends the entry just as Tab does, and is returned so that the caller can act
  // on it.
  s.screen.installKeyList(std::vector<KeyCode>{ctrlLetter('S')});
  s.input.pushKey(ctrlLetter('S'));
  EXPECT_EQ(s.screen.editLine(9, 24, 8, name, 12), ctrlLetter('S'));
  s.input.pushKey(ctrlLetter('Q'));  // not significant: ignored
  s.input.pushKey(kKeyEsc);
  EXPECT_EQ(s.screen.editLine(9, 24, 8, name, 12), kKeyEsc);
  // Neither Ctrl key left a character in the text.
  EXPECT_EQ(name, "RDSX12345678");
}

// Up to three buttons on row 17, each 17 columns after the last. Drawing them is what makes them
// known to the chooser, which is later told only their count, the row and the first column.
struct ButtonRow {
  InputScreen s;
  ButtonRow(int count) {
    int columns[] = {18, 35, 52};
    const char* labels[] = {" Try Again", " Continue", "   Cancel"};
    for (int i = 0; i < count; ++i) s.screen.drawPushButton(17, columns[i], 10, labels[i], false);
  }
};

TEST(ButtonRowChooser, KeysMoveEnterChoosesEscCancels) {
  struct Case {
    std::vector<KeyCode> keys;
    int number;
    bool cancelled;
    KeyCode key;
  };
  // The number is the button with the focus when the choice ended, also for Tab and Esc, so
  // callers must look at the key and the cancelled flag before acting on it. Left from button 1
  // goes round to 3, and 'x' is passed over.
  for (const Case& c :
       {Case{{kKeyEnter}, 1, false, kKeyEnter}, Case{{kKeyRight, kKeyRight, kKeyEnter}, 3, false, kKeyEnter},
        Case{{kKeyLeft, kKeyEnter}, 3, false, kKeyEnter}, Case{{kKeyRight, kKeyEsc}, 2, true, kKeyEsc},
        Case{{kKeyTab}, 1, false, kKeyTab}, Case{{'x', kKeyRight, kKeyShiftTab}, 2, false, kKeyShiftTab}}) {
    ButtonRow row(3);
    for (KeyCode k : c.keys) row.s.input.pushKey(k);
    ButtonChoice b = chooseButton(row.s.screen, 3, 17, 18);
    EXPECT_EQ(b.number, c.number);
    EXPECT_EQ(b.cancelled, c.cancelled);
    EXPECT_EQ(b.key, c.key);
  }
}

// A dialog of buttons alone: Tab and Shift-Tab move round like the arrows,
// the row or column runs until a button is chosen or Esc ends it.
TEST(ButtonRowChooser, OnlyButtonsTabMovesRoundUntilChosen) {
  struct Case {
    std::vector<KeyCode> keys;
    int chosen;
    int focus;
  };
  // Chosen is 0 after Esc, while the focus stays on the button that was reached. Three Tabs from
  // button 1 come round to 1 again.
  for (const Case& c : {Case{{kKeyTab, kKeyTab, kKeyEnter}, 3, 3}, Case{{kKeyShiftTab, kKeyEnter}, 3, 3},
                        Case{{kKeyTab, kKeyTab, kKeyTab, kKeyEnter}, 1, 1}, Case{{kKeyDown, kKeyEsc}, 0, 2}}) {
    InputScreen row, column;
    for (int i = 0; i < 3; ++i) {
      row.screen.drawPushButton(17, 18 + 17 * i, 10, " Button", false);
      column.screen.drawPushButton(10 + 3 * i, 20, 10, " Button", false);
    }
    for (KeyCode k : c.keys) {
      row.input.pushKey(k);
      column.input.pushKey(k);
    }
    // The focus goes in as the starting button and comes out as the last one, so a caller can open
    // the dialog again where the user left it.
    int rowFocus = 1, columnFocus = 1;
    EXPECT_EQ(chooseOnlyButton(row.screen, 3, 17, 18, rowFocus), c.chosen);
    EXPECT_EQ(rowFocus, c.focus);
    // The two positions are swapped against the row version: first the column shared by the
    // buttons, then the row of the first one.
    EXPECT_EQ(chooseOnlyButtonInColumn(column.screen, 3, 20, 10, columnFocus), c.chosen);
    EXPECT_EQ(columnFocus, c.focus);
  }
}

// The first press is in column 36, on button 2, and its release in column 60, on button 3, so
// neither is chosen. The click that follows starts and ends on button 3. The key is 0 when the
// mouse made the choice.
TEST(ButtonRowChooser, ClickChoosesOnlyWhenReleasedOnTheSameButton) {
  ButtonRow row(3);
  Screen& screen = row.s.screen;
  row.s.input.pushEvent({InputKind::MousePress, 0, 36 * 8, 17 * 8 + 3});
  row.s.input.pushEvent({InputKind::MouseRelease, 0, 60 * 8, 17 * 8 + 3});  // slid off: nothing
  row.s.input.pushClick(53 * 8 + 2, 17 * 8 + 3);
  ButtonChoice b = chooseButton(screen, 3, 17, 18);
  EXPECT_EQ(b.number, 3);
  EXPECT_FALSE(b.cancelled);
  EXPECT_EQ(b.key, 0);
  // The focus frame is gone again afterwards.
  ButtonRow fresh(3);
  // Compares the whole frame, one byte for each pixel, with a row on which no chooser ran. A
  // left-over piece of the focus frame or of a pressed look would show here.
  EXPECT_EQ(std::vector<uint8_t>(screen.frame().pixels, screen.frame().pixels + 640 * 200),
            std::vector<uint8_t>(fresh.s.screen.frame().pixels, fresh.s.screen.frame().pixels + 640 * 200));
}

TEST(ButtonRowChooser, ButtonsUnderAClosedWindowAreKnownAgain) {
  InputScreen s;
  s.screen.drawPushButton(17, 18, 10, " Try Again", false);
  s.screen.drawPushButton(17, 40, 10, "   Cancel", false);  // columns 40..51
  // Sized for the window opened below: columns 30 to 69 are 40 and rows 14 to 19 are 6.
  std::vector<uint8_t> area(s.screen.saveBytesFor(40, 6));
  s.screen.setSaveArea(area);
  s.screen.openAlertBox({14, 30, 19, 69});  // covers the second button
  // Lies in columns 44 to 51 of the same row, on top of the covered button. Closing the window has
  // to forget it and bring the old one back.
  s.screen.drawPushButton(17, 44, 6, " Other", false);
  s.screen.closeWindow({14, 30, 19, 69});
  // Column 50 is inside both the covered button and the one drawn in the window, so the answer
  // shows which of them the screen still knows.
  s.input.pushClick(50 * 8, 17 * 8 + 3);
  ButtonChoice b = chooseButton(s.screen, 2, 17, 18);
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.key, 0);
}

// The dialogs' loop: arrows to the nearest button that way (wrapping when
// none is), further keys that leave it, a press off the buttons that ends it
// only where the dialog asks for that.
TEST(DialogLoop, NearestArrowsLeaveKeysAndPressesElsewhere) {
  struct Case {
    std::vector<KeyCode> keys;
    bool click;
    bool pressEnds;
    int button;
    bool cancelled;
    KeyCode key;
  };
  // Buttons count from 0 here, unlike in the choosers above: 0 and 1 are the upper pair, 2 and 3
  // the lower. Up from 0 finds nothing above and goes round to 3, the last button, not to 2 at the
  // foot of its own column.
  for (const Case& c :
       {Case{{kKeyDown, kKeyEnter}, false, false, 2, false, kKeyEnter},
        Case{{kKeyRight, kKeyDown, kKeySpace}, false, false, 3, false, kKeySpace},
        Case{{kKeyUp, kKeyEnter}, false, false, 3, false, kKeyEnter},
        Case{{kKeyTab, kKeyTab, kKeyShiftTab, kKeyF10}, false, false, 1, false, kKeyF10},
        Case{{kKeyRight, kKeyEsc}, false, false, 1, true, kKeyEsc}, Case{{kKeyEnter}, true, false, 0, false, kKeyEnter},
        Case{{kKeyEnter}, true, true, 0, false, kMousePressOutside}}) {
    InputScreen s;
    DialogLoop dialog;
    for (int row : {10, 14})
      for (int column : {10, 30}) {
        s.screen.drawPushButton(row, column, 10, " Button", false);
        // Twelve cells for a button drawn with width 10: the drawn button is two cells wider than
        // the number passed.
        dialog.buttons.push_back({row, column, 12});
      }
    dialog.arrows = DialogArrows::Nearest;
    dialog.leaveKeys = {kKeyF10};
    dialog.pressElsewhereEnds = c.pressEnds;
    // Queued ahead of the keys, at column 75 and row 23, away from the four buttons. Without
    // pressElsewhereEnds it is passed over and the Enter behind it chooses button 0.
    if (c.click) s.input.pushClick(600, 190);
    for (KeyCode k : c.keys) s.input.pushKey(k);
    const DialogEnd end = runDialog(s.screen, dialog);
    EXPECT_EQ(end.button, c.button);
    EXPECT_EQ(end.cancelled, c.cancelled);
    EXPECT_EQ(end.key, c.key);
  }
}

TEST(BoxGridChooser, ArrowsMoveInsideAndLeaveAtTheEdges) {
  InputScreen s;
  // Two columns of three boxes: 1 2 / 3 4 / 5.
  BoxGridLayout grid{5, 10, 2, 5, 12, 1, 2, 0, 1, 0};
  struct Case {
    int start;
    std::vector<KeyCode> keys;
    int box;
    KeyCode key;
  };
  // An arrow with no box in its direction ends the choice and returns the arrow, so the caller can
  // move on to the next field. Down from 4 does this because there is no box 6. Space is reported
  // as Enter, and a start of 9 is brought back to the last box, 5.
  for (const Case& c : {Case{1, {kKeyRight, kKeyDown, kKeyEnter}, 4, kKeyEnter}, Case{1, {kKeyUp}, 1, kKeyUp},
                        Case{2, {kKeyRight}, 2, kKeyRight}, Case{4, {kKeyDown}, 4, kKeyDown},
                        Case{3, {kKeyDown, kKeySpace}, 5, kKeyEnter}, Case{5, {kKeyRight}, 5, kKeyRight},
                        Case{3, {kKeyTab}, 3, kKeyTab}, Case{9, {kKeyEsc}, 5, kKeyEsc}}) {
    grid.startBox = c.start;
    for (KeyCode k : c.keys) s.input.pushKey(k);
    BoxGridResult r = chooseBox(s.screen, grid);
    EXPECT_EQ(r.box, c.box) << c.start;
    EXPECT_EQ(r.key, c.key) << c.start;
  }
  grid.startBox = 1;
  s.input.pushKey(kKeyDown);
  s.input.pushKey(kKeyEnter);
  // Down goes from box 1 to box 3, one row below the grid's top row 5, hence the end row 6.
  BoxGridResult r = chooseBox(s.screen, grid);
  EXPECT_EQ(r.endColumn, 11);  // the symbol's cell: one right of the box's corner
  EXPECT_EQ(r.endRow, 6);
}

TEST(BoxGridChooser, MouseChoosesABoxAndOtherHotSpotsEndTheChoice) {
  InputScreen s;
  TableBuilder t(s.arena, 2);
  t.rect(0, 180, 100, 187, 0xFF01);
  s.screen.installHotSpots(t.block);
  BoxGridLayout grid{5, 10, 2, 4, 12, 1, 2, 0, 1, 0x120};
  // Reached by a press that is still held over box 2.
  s.input.pushEvent({InputKind::MousePress, 0, 25 * 8, 5 * 8 + 2});
  // Takes the press out of the queue, so the chooser starts with the button already down and sees
  // just the release.
  s.screen.nextEvent();
  s.input.pushEvent({InputKind::MouseRelease, 0, 25 * 8, 5 * 8 + 2});
  BoxGridResult r = chooseBox(s.screen, grid);
  EXPECT_EQ(r.box, 2);
  EXPECT_EQ(r.key, 0);
  grid.mode = 0;
  // Inside the installed rectangle and not on a box: the choice ends and the hot spot's code is
  // returned as the key.
  s.input.pushClick(10, 182);
  r = chooseBox(s.screen, grid);
  EXPECT_EQ(r.key, 0xFF01);
}

TEST(ListBoxChooser, MovesScrollsAndChooses) {
  InputScreen s;
  std::vector<uint8_t> names, tags;
  // Each name is padded to 12 characters and closed with a 0, which gives the stride of 13 passed
  // to the list box. Each tag is two bytes, low byte first. Entry 0 gets a different tag from the
  // rest and is the one shown with the folder glyph.
  for (int i = 0; i < 20; ++i) {
    std::string n = "FILE" + std::to_string(i);
    n.resize(12, ' ');
    names.insert(names.end(), n.begin(), n.end());
    names.push_back(0);
    uint16_t tag = i == 0 ? 0x15E : 0x18E;
    tags.push_back(uint8_t(tag));
    tags.push_back(uint8_t(tag >> 8));
  }
  ListBoxLayout listBox{{8, 12, 15, 40}, names, 13, tags, 20};
  ListBoxState state;
  // Rows 8 to 15 show 8 entries. Down goes to 1, PgDn to 9 and Down to 10, which is on the last
  // row when the top is 3. The scroll range is 20 - 8 = 12.
  for (KeyCode k : {kKeyDown, kKeyPgDn, kKeyDown, kKeyEnter}) s.input.pushKey(k);
  ListBoxResult r = runListBox(s.screen, listBox, state);
  EXPECT_TRUE(r.chosen);
  EXPECT_EQ(r.index, 10);
  EXPECT_EQ(state.top, 3);
  EXPECT_NE(s.screen.textRow(15).find("FILE10"), std::string::npos);
  EXPECT_EQ(s.screen.currentScrollBar().range, 12);
  // The state is carried over from the run before, so Home is needed to return to entry 0 and top
  // 0.
  s.input.pushKey(kKeyHome);
  s.input.pushKey(kKeyTab);
  r = runListBox(s.screen, listBox, state);
  EXPECT_FALSE(r.chosen);
  EXPECT_EQ(r.key, kKeyTab);
  EXPECT_EQ(s.screen.cell(8, 12), kGlyphFolder);
  // A click selects; a click on the selected entry chooses.
  s.input.pushClick(20 * 8, 10 * 8 + 1);
  s.input.pushClick(20 * 8, 10 * 8 + 1);
  r = runListBox(s.screen, listBox, state);
  EXPECT_TRUE(r.chosen);
  EXPECT_EQ(r.index, 2);
  // More entries claimed than the names hold: only what is there is shown.
  ListBoxLayout lying = listBox;
  lying.count = 5000;
  s.input.pushKey(kKeyEnd);
  s.input.pushKey(kKeyEnter);
  r = runListBox(s.screen, lying, state);
  // The names hold 20 * 13 bytes, so End stops at 19 and not at 4999.
  EXPECT_EQ(r.index, 19);
}

TEST(ScrollBars, ThumbMovesWithinTheRangeAndAreasRoundTrip) {
  Screen s;
  s.drawScrollBar(60, 5, 14, 7);
  s.setScrollThumb(3);
  // Three and 10 would be 13; the thumb stops at the range, 7.
  s.scrollThumbDown(10);
  EXPECT_EQ(s.currentScrollBar().thumb, 7);
  s.scrollThumbUp(2);
  EXPECT_EQ(s.currentScrollBar().thumb, 5);
  EXPECT_EQ(s.cell(5, 60), kGlyphScrollUp);
  // The bar is two columns wide: column 61 holds the right half of the arrow.
  EXPECT_EQ(s.cell(14, 61), kGlyphScrollDownRight);
  std::vector<uint8_t> area(112);
  // Hands over just the last 52 bytes, so the stored form must work from wherever the span starts.
  std::span<uint8_t> handed(area.data() + 60, 52);
  EXPECT_FALSE(s.loadScrollBar(handed));  // nothing stored yet
  ASSERT_TRUE(s.storeScrollBar(handed));
  // Replaces the current bar, so that the comparison below can succeed only through loading. The
  // thumb's place, 5, comes back with it.
  s.drawScrollBar(10, 2, 4, 1);
  ASSERT_TRUE(s.loadScrollBar(handed));
  EXPECT_EQ(s.currentScrollBar(), (ScrollBar{60, 5, 14, 7, 5}));
  // Four bytes are too few for the stored form, which is reported and not cut short.
  EXPECT_FALSE(s.storeScrollBar(std::span<uint8_t>(area.data(), 4)));
}

}  // namespace
}  // namespace tv::driver
