// Filling in cards with keys and clicks fed through the display's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cards/card_fill.h"
#include "cards/card_record_blackbox.h"
#include "cards/numbers.h"
#include "cards/services.h"
#include "cards_fill_fixture.h"
#include "data/program_cards.h"
#include "driver/keys.h"

namespace tv::cards {
namespace {

using namespace tv::driver;
using testing::CardEngineFixture;

// Runs whole cards through the fill loop and checks how they end: the event record, the values
// stored in the card and, in places, the screen. A test builds a card, queues keys and clicks, and
// only then calls fillCard, presentCard or their service forms, which read the queue until
// something ends the card. The event record and the card's values outlive a call, so the outcome
// of one call can steer where the next one starts. Some later tests skip the input and check the
// planned hot spots or the clearing of values directly.
constexpr uint16_t kDialogWait = 0x0800;
constexpr uint16_t kDialogDraw = 0x0801;

class CardFill : public CardEngineFixture {
 protected:
  // Two single buttons side by side, "A" at offset 32 and "B" at 80.
  Card twoButtons() {
    // The event value names an object by its offset, 32 for the first and 48 more for the next.
    // With the card at (10, 5), "A" covers screen columns 12 to 21 and "B" 30 to 39, both from row
    // 13.
    CardBuilder b("Two Buttons");
    b.at(10, 5).size(40, 12);
    auto la = b.labels({"  A"});
    auto lb = b.labels({"  B"});
    b.button("A").at(2, 8).size(10, 2).label(la).buttonCode(3);
    b.button("B").at(20, 8).size(10, 2).label(lb);
    return place(b);
  }
  void present(const Card& card, uint16_t options = 0, uint16_t wait = kDialogWait) {
    // The record is read as well as written: if it names an object of this card, the focus starts
    // there. Tests that call this twice must allow for the first result.
    presentCard(rt, &card, kNoCardfile, event(), options, wait, kDialogDraw);
  }
  void pushText(std::string_view text) { input.pushText(text); }
};

TEST_F(CardFill, ButtonsEndTheCardAndCancelButtonCancels) {
  CardBuilder b("Pair");
  b.at(10, 5).size(40, 12);
  b.button("Pair")
      .at(2, 8)
      .size(10, 2)
      .grid(2, 2, 4, 0)
      .display(DisplayFlag::kBuiltinLabels)
      .cancelButton(2)
      .buttonCode(7);
  Card card = place(b);

  input.pushKey(kKeyEnter);
  // The high byte of the result is the button code 7 and the low byte is button 1 of the group.
  EXPECT_EQ(fillCard(rt, card, kNoCardfile, event(), 0x80), 0x0701);
  EXPECT_EQ(event().eventKind(), EventKind::kObject);
  EXPECT_EQ(event().eventValue(), 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(event().cardName().data()), 4), "Pair");

  input.pushKey(kKeyTab);
  input.pushKey(kKeyEnter);
  // Tab moves to button 2, the cancel button, so Enter on it is reported just as Esc would be: no
  // event, with the Esc key as value.
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
  EXPECT_EQ(event().eventValue(), kKeyEsc);
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(CardFill, EmptyHotSpotTableWaitsForSignificantKey) {
  CardBuilder b("Read Only");
  b.at(10, 5).size(40, 6);
  b.text("Shown", 20).at(2, 2).size(20, 1).display(DisplayFlag::kNotEditable);
  Card card = place(b);
  for (KeyCode k : {kKeyEnter, kKeyTab, kKeyDown, keyForCharacter('x'), kKeyEsc}) input.pushKey(k);
  // With no editable object and no button there is nothing to focus. The first four keys are read
  // and dropped, and Esc alone ends the wait, reported here as a key event.
  EXPECT_EQ(fillCard(rt, card, kNoCardfile, event(), 0x80), 0);
  EXPECT_EQ(event().eventKind(), EventKind::kKey);
  EXPECT_EQ(event().eventValue(), kKeyEsc);
  EXPECT_EQ(input.pending(), 0u);
  // Presented, Esc is a cancel.
  input.pushKey(kKeyEsc);
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
  EXPECT_EQ(event().eventValue(), kKeyEsc);
}

TEST_F(CardFill, ResumesOnTheObjectThePreviousEventNames) {
  Card card = twoButtons();
  input.pushKey(kKeyTab);
  input.pushKey(kKeyEnter);
  present(card);
  ASSERT_EQ(event().eventKind(), EventKind::kObject);
  ASSERT_EQ(event().eventValue(), 80);
  // Presented again with that record: the focus starts on "B".
  input.pushKey(kKeyEnter);
  // Only Enter is queued, so offset 80 can come only from a focus that already stood on "B".
  present(card);
  EXPECT_EQ(event().eventValue(), 80);
  // A record of another card is not followed.
  event().cardName()[0] = 'X';
  input.pushKey(kKeyEnter);
  // With the name changed the record no longer matches this card, and the focus falls back to the
  // first button.
  present(card);
  EXPECT_EQ(event().eventValue(), 32);
}

// The pixels the focus mark changes around a one-row button of a two-row
// item: a frame just outside the drawn button, none of it inside the label
// or on the empty row under it.
TEST_F(CardFill, FocusFrameHugsTheDrawnOneRowButton) {
  // Copies the frame at the first request for input, when the focus mark is on screen, and then
  // hands out queued input as usual. Later requests keep that first copy.
  struct Snapshot : driver::QueuePresenter {
    std::vector<uint8_t> pixels;
    driver::InputEvent nextInput(const driver::Frame& f, bool wait) override {
      if (pixels.empty()) pixels.assign(f.pixels, f.pixels + size_t(f.widthPixels) * size_t(f.heightPixels));
      return QueuePresenter::nextInput(f, wait);
    }
  } shot;
  screen.setPresenter(&shot);
  Card card = twoButtons();
  shot.pushKey(kKeyEnter);
  present(card);
  // The card has ended and its focus mark is gone, so what differs from the copy is the mark
  // itself.
  const driver::Frame after = screen.frame();
  ASSERT_FALSE(shot.pixels.empty());
  // "A" is drawn on row 13 (card row 5 + 8), columns 12 to 21.
  const int top = 13 * 8, bottom = top + 7, left = 12 * 8, right = 22 * 8 - 1;
  int changed = 0;
  for (int y = 0; y < after.heightPixels; ++y)
    for (int x = 0; x < after.widthPixels; ++x) {
      if (shot.pixels[size_t(y) * size_t(after.widthPixels) + size_t(x)] ==
          after.pixels[size_t(y) * size_t(after.widthPixels) + size_t(x)])
        continue;
      ++changed;
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      // The frame may reach at most two pixels beyond the button on either side.
      const bool near = x >= left - 2 && x <= right + 2 && y >= top - 2 && y <= bottom + 2;
      EXPECT_TRUE(near && !inside) << "pixel " << x << "," << y;
    }
  // Without this check the test would also pass if no frame had been drawn, since the loop would
  // find no difference.
  EXPECT_GT(changed, 0) << "no focus frame shown";
  // `shot` ends with this function while the screen lives on in the fixture, so the screen must
  // not keep pointing to it.
  screen.setPresenter(&input);
}

TEST_F(CardFill, MouseClickOnAButtonEndsWithIt) {
  Card card = twoButtons();
  input.pushClick(30 * 8 + 4, 13 * 8 + 4);  // "B": card column 10 + 20, row 5 + 8
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kObject);
  EXPECT_EQ(event().eventValue(), 80);
  // Released elsewhere: not pressed.
  event().eventKind() = EventKind::kNothing;
  input.pushEvent({InputKind::MousePress, 0, 30 * 8 + 4, 13 * 8 + 4, 1});
  input.pushEvent({InputKind::MouseRelease, 0, 2, 2, 1});
  input.pushKey(kKeyEnter);
  present(card);
  // The press on "B" neither ended the card nor left the focus there, so Enter pressed "A".
  EXPECT_EQ(event().eventValue(), 32);
}

TEST_F(CardFill, AltAndLeavingTheMenuReturnsToTheSameObject) {
  std::vector<uint8_t> block = {0xFF, 1};
  for (char c : std::string_view(" Quit  ")) block.push_back(uint8_t(c));
  block.push_back(0);
  ASSERT_TRUE(screen.installMenuBar("File", block));
  Card card = twoButtons();
  // Tab goes to "B", Alt enters the menu and Esc leaves only the menu. Had Esc cancelled the card,
  // or the focus gone back to "A", the Enter would not give offset 80.
  for (KeyCode k : {kKeyTab, kKeyAlt, kKeyEsc, kKeyEnter}) input.pushKey(k);
  present(card, 0, 0x0804);
  EXPECT_EQ(event().eventKind(), EventKind::kObject);
  EXPECT_EQ(event().eventValue(), 80);
  EXPECT_EQ(input.pending(), 0u);
  // A choice in the menu is the event.
  for (KeyCode k : {kKeyF10, kKeyEnter}) input.pushKey(k);
  present(card, 0, 0x0804);
  EXPECT_EQ(event().eventKind(), EventKind::kMenu);
  EXPECT_EQ(event().eventValue(), 0x0101);
}

// The value's layout depends on `many`: without it one byte holds the number of the checked box, 0
// for none; with it each box has one bit, starting at bit 0 of the first byte. `onOff` lets a box
// that is already checked be unchecked.
struct BoxCase {
  const char* name;
  bool many;
  bool onOff;
  int count;
  std::vector<uint8_t> start;
  std::vector<KeyCode> keys;  // after the chooser starts on box 1
  std::vector<uint8_t> expected;
};

class CardFillBoxes : public CardFill, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(CardFillBoxes, ChoosingABox) {
  const BoxCase& c = GetParam();
  CardBuilder b("Boxes");
  b.at(5, 3).size(60, 10);
  auto& boxes = b.checkBoxes("Boxes", c.count, c.many).at(2, 2).size(5, 1).grid(c.count, c.count, 1, 0);
  if (c.onOff) boxes.display(DisplayFlag::kOnOffSwitch);
  boxes.initialValue(c.start);
  Card card = place(b);
  input.pushKeys(c.keys);
  input.pushKey(kKeyEnter);
  input.pushKey(kKeyEsc);
  // Enter changes the box the keys have reached and Esc then cancels the card. The value checked
  // below shows that cancelling does not undo the change.
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
  const auto value = card.valueOf(card.object(0));
  EXPECT_EQ(std::vector<uint8_t>(value.begin(), value.end()), c.expected);
  EXPECT_EQ(input.pending(), 0u);
}

// In the nine-box case eight Rights lead from box 1 to box 9, whose bit index 8 falls on bit 0 of
// the second byte, hence {0, 1}. The single-box cases with {2} go Right once, to the box already
// checked.
INSTANTIATE_TEST_SUITE_P(Rules, CardFillBoxes,
                         ::testing::Values(BoxCase{"OneBoxSwitchUnchecks", false, true, 3, {2}, {kKeyRight}, {0}},
                                           BoxCase{"OneBoxStaysChecked", false, false, 3, {2}, {kKeyRight}, {2}},
                                           BoxCase{"OneBoxMovesCheck", false, true, 3, {2}, {}, {1}},
                                           BoxCase{"ManyBoxesNinthIsBitZeroOfSecondByte",
                                                   true,
                                                   false,
                                                   9,
                                                   {0, 0},
                                                   {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight,
                                                    kKeyRight, kKeyRight},
                                                   {0, 1}},
                                           BoxCase{"ManyBoxesSwitchToggles", true, true, 3, {1}, {}, {0}}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(CardFill, CheckBoxesRememberTheLastBox) {
  CardBuilder b("Boxes");
  b.at(5, 3).size(60, 10);
  b.checkBoxes("Boxes", 3, false).at(2, 2).size(5, 1).grid(3, 3, 1, 0);
  Card card = place(b);
  for (KeyCode k : {kKeyRight, kKeyRight, kKeyEsc}) input.pushKey(k);
  present(card);
  // The two Rights alone set this; no Enter was pressed, so the box is remembered without being
  // checked.
  EXPECT_EQ(card.object(0).lastBox(), 3);
}

TEST_F(CardFill, SixteenBitFieldStoresLowBitsOfTypedNumber) {
  CardBuilder b("Numbers");
  b.at(5, 3).size(60, 10);
  b.object(ObjectKind::ShortNumber, "Small").at(2, 2).size(8, 1);
  Card card = place(b);
  // Without auto-select a field must be opened with Enter before it takes typing.
  input.pushKey(kKeyEnter);
  pushText("40000");
  input.pushKey(kKeyTab);
  input.pushKey(kKeyEsc);
  present(card);
  // 40000 does not fit a signed 16-bit number; its low 16 bits read as 40000 - 65536 = -25536.
  EXPECT_EQ(loadLE<int16_t>(card.valueOf(card.object(0)).data()), -25536);
  // The field lies at row 2 of a card at row 3, so screen row 5 must show the stored number and
  // not the typed one.
  EXPECT_NE(screen.textRow(5).find("-25536"), std::string::npos);
}

// Showing a number, or entering and leaving its field without typing, keeps
// every bit of it.
TEST_F(CardFill, ShowingAndLeavingANumberNeverChangesIt) {
  CardBuilder b("Keep");
  b.at(0, 2).size(80, 10);
  b.object(ObjectKind::DecimalNumber, "Sum").at(2, 1).size(30, 1);
  b.object(ObjectKind::DecimalNumber, "Huge").at(2, 2).size(30, 1);
  b.object(ObjectKind::DecimalNumber, "Tiny").at(2, 3).size(30, 1).numberFormat(NumberFormat::kDollarSign);
  b.object(ObjectKind::LongNumber, "Cents").at(2, 4).size(30, 1).numberFormat(NumberFormat::kDollarSign);
  Card card = place(b);
  // The values are hard to carry through text: 0.1 + 0.2 is not the double nearest 0.3, the second
  // is close to the largest double, and the third is far smaller than a cent.
  const double values[] = {0.1 + 0.2, 1.7976931348623157e308, 1.2345e-10};
  for (int i = 0; i < 3; ++i) storeLE<double>(card.valueOf(card.object(i)).data(), values[i]);
  storeLE<int32_t>(card.valueOf(card.object(3)).data(), 12345);
  const std::vector<uint8_t> before(card.valueArea().begin(), card.valueArea().end());
  for (int i = 0; i < 4; ++i) {
    input.pushKey(kKeyEnter);
    input.pushKey(kKeyTab);  // leaves the field, and the focus moves on
  }
  input.pushKey(kKeyEsc);
  present(card);
  // Compares raw bytes, so even a change in the last bit of a double is found.
  EXPECT_EQ(std::vector<uint8_t>(card.valueArea().begin(), card.valueArea().end()), before);
  EXPECT_EQ(input.pending(), 0u);
}

TEST_F(CardFill, TypedTextIsStoredAndAutoSelectMovesOn) {
  CardBuilder b("Text");
  b.at(5, 3).size(60, 10).flags(CardFlag::kAutoSelect);
  b.text("First", 20).at(2, 2).size(20, 1);
  b.text("Second", 20).at(2, 4).size(20, 1);
  Card card = place(b);
  // No Enter comes first, because auto-select opens the field as soon as the focus is on it.
  pushText("Hi there");
  input.pushKey(kKeyEnter);  // leaves and moves on as Tab
  pushText("x");
  input.pushKey(kKeyEsc);
  present(card);
  auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(card.valueOf(card.object(i)).data())); };
  EXPECT_EQ(text(0), "Hi there");
  EXPECT_EQ(text(1), "x");
}

TEST_F(CardFill, BlackBoxButtonRunsItsRoutineAndStaysOpen) {
  int runs = 0;
  // The number 99 ties this routine to the card's black box definition below, and the two must
  // agree. `runs` is captured by reference, so the card has to be run inside this function.
  rt.state<BlackBoxRegistry>().add(99, "count", [&](const Card&, const BlackBoxRecord&) {
    ++runs;
    return true;
  });
  CardBuilder b("Boxed");
  b.at(5, 3).size(60, 10);
  b.button("Run").at(2, 2).size(10, 2).display(DisplayFlag::kBlackBoxButton | DisplayFlag::kBuiltinLabels);
  BlackBoxDefinition blackBox;
  blackBox.ownerIndex = 0;
  blackBox.refresh = 2;
  blackBox.routine = 99;
  b.blackBox(blackBox);
  Card card = place(b);
  for (KeyCode k : {kKeyEnter, kKeyEnter, kKeyEsc}) input.pushKey(k);
  present(card);
  // Each of the two Enters ran the routine and left the card open; only the Esc ended it.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
}

TEST_F(CardFill, WelcomeCardContinueEndsIt) {
  const auto& bytes = data::programCard(data::ProgramCard::kWelcomeCard);
  ASSERT_FALSE(bytes.empty());
  platform::ArenaRef ref = copyCardToArena(rt.arena(), bytes);
  Card card = cardInArena(rt.arena(), ref);
  // Gives the card a known place in its arena copy, so that the text check below can name a screen
  // row.
  card.row() = 18;
  card.column() = 36;
  input.pushKey(kKeyEnter);
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kObject);
  EXPECT_NE(screen.textRow(18).find(" Continue"), std::string::npos);
}

// The program's "Sort Card": choosing a line of its first list runs the
// BlackBox that copies it into the second, and the card is redrawn.
TEST_F(CardFill, SortCardBlackBoxMovesTheChosenLine) {
  const auto& bytes = data::programCard(data::ProgramCard::kSortCard);
  ASSERT_FALSE(bytes.empty());
  Card card = cardInArena(rt.arena(), copyCardToArena(rt.arena(), bytes));
  // Clearing comes before the list is filled because it zeroes the values. It also leaves a zero
  // behind the ten characters copied next, which the data length counts as the eleventh byte.
  clearCardValues(rt, &card);
  const std::string vars = "Alpha\rBeta";
  CardObject source = card.object(0);
  std::copy(vars.begin(), vars.end(), card.listItemsOf(source).begin());
  card.listHeaderOf(source).lineCount() = 2;
  card.listHeaderOf(source).dataLength() = uint16_t(vars.size() + 1);
  // Down goes from "Alpha" to "Beta" and Enter chooses it. The card stays open afterwards, so Esc
  // is needed to end it.
  for (KeyCode k : {kKeyDown, kKeyEnter, kKeyEsc}) input.pushKey(k);
  present(card);
  EXPECT_STREQ(reinterpret_cast<const char*>(card.listItemsOf(card.object(1)).data()), "Beta");
  EXPECT_EQ(card.listHeaderOf(card.object(1)).lineCount(), 1);
  EXPECT_NE(screen.textRow(card.row() + 4).find("Beta"), std::string::npos);
}

TEST_F(CardFill, AutoSelectFieldTakesTypingAgainAfterTabOnTheLastSpot) {
  CardBuilder b("Auto");
  b.at(5, 3).size(60, 10).flags(CardFlag::kAutoSelect);
  b.text("Only", 20).at(2, 2).size(20, 1);
  Card card = place(b);
  pushText("ab");
  input.pushKey(kKeyTab);
  pushText("c");
  input.pushKey(kKeyEsc);
  present(card);
  // Tab on the only spot leaves the field and comes back to it with the cursor at the start. The
  // "c" then replaces the "a" and does not push it along, which gives "cb".
  EXPECT_STREQ(reinterpret_cast<const char*>(card.valueOf(card.object(0)).data()), "cb");
}

TEST_F(CardFill, PressOnAButtonWhileEditingEndsWithTheButton) {
  CardBuilder b("Edit Then Click");
  b.at(5, 3).size(60, 10);
  b.text("Name", 20).at(2, 2).size(20, 1);
  b.button("OK").at(2, 5).size(10, 2).display(DisplayFlag::kBuiltinLabels);
  Card card = place(b);
  input.pushKey(kKeyEnter);
  pushText("Bo");
  // Aims at column 9, row 8, within the button at card column 2, row 5. The one click must both
  // close the open field, keeping "Bo", and press the button.
  input.pushClick((5 + 4) * 8, (3 + 5) * 8 + 4);
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kObject);
  EXPECT_EQ(event().eventValue(), 80);
  EXPECT_STREQ(reinterpret_cast<const char*>(card.valueOf(card.object(0)).data()), "Bo");
}

TEST_F(CardFill, NoMemoryForTheHotSpotTableEndsWithoutWaiting) {
  Card card = twoButtons();
  input.pushKey(kKeyEnter);
  // Set right before the call, so that building the card does not use up the planned failure.
  rt.arena().failAllocationAfter(1);
  EXPECT_EQ(fillCard(rt, card, kNoCardfile, event(), 0x80), 0);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
  // The Enter is still queued, which shows that the loop ended before asking for input.
  EXPECT_EQ(input.pending(), 1u);
}

TEST_F(CardFill, ServiceFormTakesItsArgumentsFromTheTypedCall) {
  Card card = twoButtons();
  // The service form takes references and not pointers, so the record has to lie in the arena and
  // cannot be the fixture's own array.
  const platform::ArenaRef record = rt.arena().allocate(2);
  const runtime::PlainRef cardRef = rt.plainRef(rt.arena().refOf(card.data()));
  const service::PresentOptions options{0, kDialogWait, kDialogDraw};
  input.pushKey(kKeyTab);
  input.pushKey(kKeyEnter);
  EXPECT_TRUE(
      service::presentCard(rt, rt.plainRef(record), cardRef, options, runtime::kNoArgRef, runtime::CallArea::Caller));
  // A view of the same arena bytes, through which the result of the call is read.
  EventRecord result(rt.arena().ptr(record), kEventRecordSize);
  EXPECT_EQ(result.eventKind(), EventKind::kObject);
  EXPECT_EQ(result.eventValue(), 80);
  // A reference that does not hold a whole card is refused.
  EXPECT_FALSE(service::presentCard(rt, rt.plainRef(record), rt.plainRef(record), options, runtime::kNoArgRef,
                                    runtime::CallArea::Caller));
  input.pushKey(kKeyEnter);
  // Button code 3 of "A" in the high byte and button 1 in the low byte.
  EXPECT_EQ(service::fillCard(rt, cardRef, runtime::kNoArgRef, 0x80, 0, runtime::CallArea::Caller), 0x0301u);
}

TEST_F(CardFill, EmptyIndirectCardReturnsAtOnce) {
  CardBuilder b("Current Card");
  b.indirect();
  Card card = place(b);
  // A kind other than kNothing is put in first, so the check proves that the call wrote the
  // record. No input is queued, as the call must not need it.
  event().eventKind() = 9;
  present(card);
  EXPECT_EQ(event().eventKind(), EventKind::kNothing);
}

TEST_F(CardFill, HotSpotTableSizingAndFocusability) {
  CardBuilder b("Plan");
  b.at(0, 2).size(80, 20);
  b.button("Three").at(2, 1).size(10, 2).grid(3, 3, 2, 0).display(DisplayFlag::kBuiltinLabels);
  b.text("List", 20).at(2, 5).size(20, 4).list(10).style(StyleFlag::kScrollBar);
  b.text("Shown", 20).at(2, 12).size(20, 1).display(DisplayFlag::kNotEditable);
  b.checkBoxes("Boxes", 2, false).at(40, 5).size(6, 1).grid(2, 2, 1, 0);
  Card card = place(b);
  EXPECT_EQ(hotSpotTableParagraphs(card), 6u + 1 + 7);
  auto spots = planHotSpots(card, 0);
  // Three buttons, the list and the check boxes as one spot make five; the object that is not
  // editable gets none.
  ASSERT_EQ(spots.size(), 5u);
  EXPECT_EQ(spots[1].groupButton, 2);
  // The second button starts after the first one's 10 columns and a gap of 2.
  EXPECT_EQ(spots[1].rect.left, (2 + 12) * 8);
  // The list's scroll area lies behind the first 6 + 1 paragraphs of 16 bytes, at byte 112, and
  // takes up the last 7 counted above.
  EXPECT_EQ(spots[3].scrollAreaOffset, 16 * 7);
  EXPECT_EQ(spots[3].type, 0);
  EXPECT_EQ(spots[4].type, 0x41);
  // Two boxes of 6 columns and a gap of 1 make 13 columns, and the right edge is the last pixel
  // inside them.
  EXPECT_EQ(spots[4].rect.right, (40 + 13) * 8 - 1);  // both boxes and the gap
  EXPECT_EQ(planHotSpots(card, FillFlag::kAutoSelect)[3].type, 0x41);
  // View only: the buttons, and the list with a scroll bar (to scroll it),
  // its spot reaching over the bar.
  const auto viewing = planHotSpots(card, FillFlag::kViewOnly);
  ASSERT_EQ(viewing.size(), 4u);
  EXPECT_EQ(viewing[3].objectIndex, 1);
  EXPECT_EQ(viewing[3].rect.right, (2 + 22) * 8 - 1);
  // Without the buttons the list and the check boxes remain.
  EXPECT_EQ(planHotSpots(card, FillFlag::kNoButtons).size(), 2u);
}

TEST_F(CardFill, NoMoreHotSpotsThanTheirCodesCanNumber) {
  CardBuilder b("Crowded");
  b.at(0, 0).size(80, 25);
  auto many = b.labels(std::vector<std::string>(255, "x"));
  b.button("Many").at(0, 0).size(2, 1).grid(17, 255).label(many);
  auto two = b.labels({"y", "z"});
  // These two bring the count to 255 + 2 = 257, one more than the table may hold.
  b.button("Two").at(0, 20).size(2, 1).grid(2, 2, 1, 0).label(two);
  Card card = place(b);
  EXPECT_EQ(planHotSpots(card, 0).size(), 256u);  // the 257th would be code 0000h
}

TEST_F(CardFill, LinkButtonsFocusOnlyWithALinkOrInEditMode) {
  CardBuilder b("Links");
  b.at(0, 2).size(80, 20);
  b.object(ObjectKind::LinkButton, "Empty").at(2, 1).size(10, 2).display(DisplayFlag::kBuiltinLabels);
  // Only the first byte is set and the rest are zero. That is enough to make "Set" count as a
  // link, while "Empty" has no initial value.
  std::array<uint8_t, 88> link{1};
  b.object(ObjectKind::LinkButton, "Set").at(20, 1).size(10, 2).display(DisplayFlag::kBuiltinLabels).initialValue(link);
  Card card = place(b);
  EXPECT_EQ(planHotSpots(card, 0).size(), 1u);
  EXPECT_EQ(planHotSpots(card, FillFlag::kEditMode).size(), 2u);
  // kNoLinks wins over edit mode, which by itself would make both buttons focusable.
  EXPECT_EQ(planHotSpots(card, FillFlag::kEditMode | FillFlag::kNoLinks).size(), 0u);
  input.pushKey(kKeyEnter);
  // "Set" is the only spot, so the focus starts there and Enter presses it. A link button gives
  // 0xFF00 instead of a button code, and its link bytes are kept in the engine state.
  EXPECT_EQ(fillCard(rt, card, kNoCardfile, event(), 0x80), 0xFF00);
  EXPECT_EQ(event().eventValue(), 80);
  EXPECT_EQ(cardEngineState(rt).lastLinkPressed[0], 1);
}

TEST_F(CardFill, ClearCardValuesZeroesAndWritesListCapacity) {
  CardBuilder b("Clear");
  b.at(0, 2).size(80, 20);
  b.text("Name", 10).at(2, 1).size(10, 1).initialText("abc");
  b.text("List", 10).at(2, 3).size(10, 4).list(7);
  Card card = place(b);
  // Puts a non-zero byte into the list as the initial text did for the name, so that the zeros
  // checked below can come only from the clearing.
  card.valueOf(card.object(1))[0] = 9;
  clearCardValues(rt, &card);
  EXPECT_EQ(card.valueOf(card.object(0))[0], 0);
  // Zeroing would wipe the capacity too, so clearing has to write it again from the list's
  // definition.
  EXPECT_EQ(card.listHeaderOf(card.object(1)).capacity(), 7);
  EXPECT_EQ(card.listHeaderOf(card.object(1)).topOffset(), 0);
}

}  // namespace
}  // namespace tv::cards
