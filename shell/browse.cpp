/*
 * Shows the cards of the open cardfile and carries out the user's commands on them: moving,
 * adding, deleting, editing and following links. A command typically moves the store's position or
 * changes a record, then calls ShowCurrentCard, which refreshes the counts, reads the card, places
 * it and draws it. Position, counts, events and link names live in shell variables in the main
 * data area, while the user handle and a few marks live in BrowseState. attachBrowsing must
 * therefore run first, and the counts must be refreshed before CardNumber is compared with
 * CardCount.
 */
#include "shell/browse.h"

#include <algorithm>
#include <utility>

#include "cards/card_fill.h"
#include "cards/card_record.h"
#include "cards/services.h"
#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/find_cardfile.h"
#include "shell/shell.h"
#include "shell/undo_commands.h"
#include "store/cardfile.h"
#include "store/services.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

using build::Number;
using build::shellVar;
using platform::ArenaRef;
using platform::kNoRef;

namespace {

constexpr uint8_t kArrowModeBits = cards::ModeFlag::kArrowsShown | cards::ModeFlag::kHideButtons;
constexpr uint16_t kShowWithValues = 3;
constexpr uint8_t kConfirmDeletions = 0x01;

// Read from the browse state at each use, so a handle attached later takes effect at once.
uint32_t userHandle(runtime::Runtime& rt) { return browseState(rt).userHandle; }

// Hands nothing back about the move: callers see where they ended up from the counts refreshed
// afterwards. A key reference is passed only with kFind, where it points to the card id to look
// for.
void moveTo(runtime::Runtime& rt, uint16_t mode, uint32_t keyRef = runtime::kNoArgRef) {
  store::service::moveToCard(rt, userHandle(rt), mode, 0, keyRef);
}

void refreshCounts(runtime::Runtime& rt) {
  store::service::getCardCounts(rt, userHandle(rt), data::kCardCount, data::kCardNumber);
}

// A card that cannot be read shows the device message (Try Again reads it
// again) and is marked, so that the blank values shown in its place are
// never written over its record.
void readCurrentCard(runtime::Runtime& rt) {
  // Ends with a card read or with the user giving up. The mark set then is what editThisCard looks
  // at before it allows an edit.
  while (store::service::readCard(rt, userHandle(rt)) != store::CardResult::kSuccess) {
    if (!runtime::askTryAgain(rt)) {
      browseState(rt).cardUnreadable = true;
      return;
    }
  }
}

// State 2 is the value followLinkTarget sets after a successful open.
bool cardfileOpen(runtime::Runtime& rt) { return holds(rt, choiceIs("CardfileState", 2)); }

// The card at (CardRow, CardColumn).
void putCard(runtime::Runtime& rt, const cards::Card& design) {
  // Copies the place that PlaceCard worked out, so PlaceCard must have succeeded for this design
  // before.
  data::ShellVariablesView v = shellVars(rt);
  design.row() = uint8_t(v.cardRow());
  design.column() = uint8_t(v.cardColumn());
}

// The arrow buttons: the first two Buttons with the arrow bit, in order.
struct Arrows {
  // An index of -1 means not found. The pair counts only when both are there; a card with a single
  // arrow button is treated as having none.
  int first = -1, second = -1;
  bool present() const { return first >= 0 && second >= 0; }
};
// Arrow buttons after the second are ignored, and an invalid card yields no arrows.
Arrows arrowsOf(const cards::Card& card) {
  Arrows a;
  for (int i = 0; card.valid() && i < card.objectCount(); ++i) {
    if (!card.object(i).isArrowButton()) continue;
    if (a.first < 0) a.first = i;
    else if (a.second < 0) a.second = i;
  }
  return a;
}

// Writes into the card design itself, so the change lasts until it is undone; clearArrowButtons
// does that for the arrows.
void setEditable(const cards::CardObject& o, bool editable) {
  o.displayFlags() = uint8_t(editable ? o.displayFlags() & ~cards::DisplayFlag::kNotEditable
                                      : o.displayFlags() | cards::DisplayFlag::kNotEditable);
}

// Lets the user fill in the current card (edit mode), the ending event into CardEvent.
void fillCurrentCard(runtime::Runtime& rt) {
  // A new card or an edit starts at the first object that takes input: the
  // event that ended the last fill-in (its Continue) is not resumed.
  std::fill_n(rt.mainData() + data::kCardEvent, data::kEventBytes, uint8_t(0));
  cards::service::presentCard(rt, data::kCardEvent, mainRef(rt, currentCardRef(rt)), {3, 0x0800, 0x0801},
                              userHandle(rt));
}

void clearCurrentValues(runtime::Runtime& rt) { cards::service::clearCardValues(rt, mainRef(rt, currentCardRef(rt))); }

// Asks when no preferences are attached. The byte is read through the pointer each time, so a
// changed preference counts from the next deletion on.
bool confirmDeletions(runtime::Runtime& rt) {
  const uint8_t* options = browseState(rt).preferenceOptions;
  return options ? (*options & kConfirmDeletions) != 0 : true;
}

// Puts a button press into DeleteEvent as if the user had made it, so that deleteCard can decide
// by one test whether or not it showed the dialog.
void assignDeleteEvent(runtime::Runtime& rt, uint16_t buttonOffset) {
  assignRecord(rt, build::assign(shellVar("DeleteEvent"), buttonEvent(rt, BrowseCard::NoYesCancel, buttonOffset)));
}

// FollowLink from step 2: LinkCardId and LinkCardfileName name the target.
void followLinkTarget(runtime::Runtime& rt) {
  // The present card is recorded as the way back before anything moves, because the moves below
  // would lose it. LinkState ends as 2 for a target looked up in the open cardfile, 3 for one in
  // another cardfile, and 1 when that other cardfile could not be used.
  data::ShellVariablesView v = shellVars(rt);
  // An id that cannot be read comes as zeros: the way back then finds no
  // card by it, as for a card deleted meanwhile.
  static_cast<void>(store::service::readCardId(rt, userHandle(rt), data::kReturnCardId));
  copyText(rt, "ReturnCardfileName", "CardfileName");
  // When this holds, the cardfile stays open and only the position changes.
  if (holds(rt, build::compare(build::textOf(shellVar("LinkCardfileName")), CompareOp::Equal, build::text("")))) {
    setChoice(rt, "LinkState", 2);
    moveTo(rt, store::MoveMode::kFind, data::kLinkCardId);
    ShowCurrentCard(rt);
    return;
  }
  setChoice(rt, "LinkState", 3);
  copyText(rt, "CardfileName", "LinkCardfileName");
  // The other cardfile is opened under the same user handle, so the current one is closed first.
  CloseCurrentCardfile(rt);
  const store::OpenResult opened =
      FindCardfile(rt, userHandle(rt), store::OpenMode::kOpenWithDesign, data::kCardfileName, currentCardRef(rt),
                   data::kOpenResult, textOf(v.returnCardfileName()));
  if (opened == store::OpenResult::kSuccess) {
    // Set before PlaceCard, which closes the cardfile again when its card does not fit the screen.
    setChoice(rt, "CardfileState", 2);
    PlaceCard(rt);
  } else {
    showOpenFailure(rt);
  }
  // Tests the state rather than the open result, so that a failed open and a card too tall for the
  // screen both lead back to the starting card.
  if (!cardfileOpen(rt)) {
    // Back to the card the link was followed from.
    copyText(rt, "CardfileName", "ReturnCardfileName");
    OpenNamedCardfile(rt);
    moveTo(rt, store::MoveMode::kFind, data::kReturnCardId);
    setChoice(rt, "LinkState", 1);
    ShowCurrentCard(rt);
    return;
  }
  moveTo(rt, store::MoveMode::kFind, data::kLinkCardId);
  ShowCurrentCard(rt);
}

}  // namespace

// The options pointer is kept, not copied, so the byte must outlive its use here. It may be null.
void attachBrowsing(runtime::Runtime& rt, uint32_t handle, const uint8_t* preferenceOptions) {
  BrowseState& s = browseState(rt);
  s.userHandle = handle;
  s.preferenceOptions = preferenceOptions;
  ensureBrowseCards(rt);
}

void attachSearchCard(runtime::Runtime& rt, ArenaRef searchCard) { browseState(rt).searchCard = searchCard; }

ArenaRef currentCardRef(runtime::Runtime& rt) { return browseCardRef(rt, BrowseCard::Current); }

// Centres the card and leaves its size and place in the shell variables. On a screen of 50 x 80, a
// card 20 high and 40 wide gets row 25 - 10 + 1 = 16 and column 40 - 20 = 20. On false a caller
// must not draw: the design was unusable, or the cardfile has just been closed.
bool PlaceCard(runtime::Runtime& rt) {
  const cards::Card design = currentDesign(rt);
  if (!design.valid() || design.isIndirect()) return false;
  data::ShellVariablesView v = shellVars(rt);
  v.cardWidth() = design.width();
  v.cardHeight() = design.height();
  const int rows = rt.screen.screenRows, columns = rt.screen.screenColumns;
  // The frame adds two rows, so this leaves at least one row of the screen free: with 25 rows a
  // card may be 22 high at most.
  if (holds(rt, build::varIs(shellVar("CardHeight"), CompareOp::Less, build::number(Number(rows - 2))))) {
    assignRecord(rt, build::assign(shellVar("CardRow"),
                                   build::number(Number(rows) / 2 - Number::of(shellVar("CardHeight")) / 2 + 1)));
    assignRecord(rt, build::assign(shellVar("CardColumn"),
                                   build::number(Number(columns) / 2 - Number::of(shellVar("CardWidth")) / 2)));
    return true;
  }
  CloseCurrentCardfile(rt);
  showMessageBox(rt, kCardDoesNotFitMessage, false);
  return false;
}

// Draws the box one cell outside the place PlaceCard chose. For the card of 20 x 40 on 50 x 80,
// top is 25 - 11 + 1 = 15 and left is 40 - 21 = 19, around a card at (16, 20). A card flagged as
// put in a box gets no frame here.
void DrawCardFrame(runtime::Runtime& rt) {
  const cards::Card design = currentDesign(rt);
  if (!design.valid() || design.hasFlag(cards::CardFlag::kPutInBox)) return;
  driver::Screen* screen = rt.display();
  if (!screen) return;
  const int rows = rt.screen.screenRows, columns = rt.screen.screenColumns;
  const int width = design.width(), height = design.height();
  const int top = rows / 2 - (height + 2) / 2 + 1, left = columns / 2 - (width + 2) / 2;
  // Framed without saving what lies under it, then the save area as it was.
  const ArenaRef saveArea = rt.windows.currentSaveArea;
  const uint32_t saveCells = rt.windows.currentSaveAreaCells;
  runtime::setCurrentSaveArea(rt, kNoRef, 0);
  // Goes straight to the display, so no save area is pushed and the current window stays as it
  // was. There is no matching close.
  screen->openWindow({top, left, top + height + 1, left + width + 1});
  runtime::setCurrentSaveArea(rt, saveArea, saveCells);
}

// Needs fresh counts. With 5 cards, at position 6 behind the last card the first arrow still works
// and the second does not; at position 5 both do. The changes go into the design, so each use is
// followed by clearArrowButtons.
void SetArrowButtons(runtime::Runtime& rt) {
  const cards::Card design = currentDesign(rt);
  const Arrows arrows = arrowsOf(design);
  if (!arrows.present() || design.isIndirect()) return;
  design.modeFlags() = uint8_t(design.modeFlags() | kArrowModeBits);
  setEditable(design.object(arrows.first),
              holds(rt, build::varIs(shellVar("CardNumber"), CompareOp::GreaterOrEqual, build::number(Number(1)))));
  setEditable(design.object(arrows.second), holds(rt, build::varIs(shellVar("CardNumber"), CompareOp::LessOrEqual,
                                                                   build::valueOf(shellVar("CardCount")))));
}

// Leaves both arrows not editable and the mode bits clear, so that a later fill-in of the same
// design, as in newCard or editThisCard, does not start with arrows enabled for browsing.
void clearArrowButtons(runtime::Runtime& rt) {
  const cards::Card design = currentDesign(rt);
  const Arrows arrows = arrowsOf(design);
  if (!arrows.present() || design.isIndirect()) return;
  design.modeFlags() = uint8_t(design.modeFlags() & ~kArrowModeBits);
  setEditable(design.object(arrows.first), false);
  setEditable(design.object(arrows.second), false);
}

// Does nothing when no cardfile is open, so commands can call it at their end without checking. It
// reads the record again, which also drops values typed but never written.
void ShowCurrentCard(runtime::Runtime& rt) {
  if (!cardfileOpen(rt)) return;
  clearWorkArea(rt);
  refreshCounts(rt);
  if (holds(rt, build::varIs(shellVar("CardCount"), CompareOp::Equal, build::number(Number(0))))) {
    // The values of a card deleted last are not left for Edit this Card.
    clearCurrentValues(rt);
    cards::Card message = browseCard(rt, BrowseCard::NoCardsMsg);
    if (!message.valid()) return;
    // From logical row 12, offsets -2 to height - 3 cover exactly the height of the message: 5
    // rows on a 25-row screen become rows 10 to 14. Its place is then taken from the window as
    // fitted on the screen.
    runtime::service::setWindow(rt, runtime::selectorWord(12, 12, false), {-2, 18},
                                {int(int8_t(message.height() - 3)), int(int8_t(18 + message.width() - 1))});
    message.row() = uint8_t(rt.windows.window.top);
    message.column() = uint8_t(rt.windows.window.left);
    cards::service::drawCardWithOptions(rt, mainRef(rt, browseCardRef(rt, BrowseCard::NoCardsMsg)), 0,
                                        runtime::kNoArgRef);
    return;
  }
  // Behind the last card the cardfile's blank card is shown.
  browseState(rt).cardUnreadable = false;
  if (holds(rt, build::varIs(shellVar("CardNumber"), CompareOp::Greater, build::valueOf(shellVar("CardCount"))))) {
    clearCurrentValues(rt);
  } else {
    // The unreadable mark was cleared just above, so after this it speaks for this card alone.
    readCurrentCard(rt);
  }
  // PlaceCard may close the cardfile, in which case nothing more is drawn. The arrows are set
  // before the draw so that it shows their state, and cleared straight after it.
  if (!PlaceCard(rt)) return;
  SetArrowButtons(rt);
  DrawCardFrame(rt);
  putCard(rt, currentDesign(rt));
  cards::service::drawCardWithOptions(rt, mainRef(rt, currentCardRef(rt)), kShowWithValues, userHandle(rt));
  clearArrowButtons(rt);
}

void waitForCommand(runtime::Runtime& rt) { cards::service::waitForCommand(rt, data::kCurrentEvent, 0x0701); }

// Waits for the user on the shown card and leaves the outcome in CurrentEvent. An arrow press is
// turned into the previous-card or next-card event, so whoever reads CurrentEvent need not know
// about arrows.
void presentCurrentCard(runtime::Runtime& rt) {
  const cards::Card design = currentDesign(rt);
  if (!design.valid() || design.isIndirect()) {
    waitForCommand(rt);  // nothing to present: the menus still wait for the user
    return;
  }
  SetArrowButtons(rt);
  const bool presented = cards::service::presentCard(rt, data::kCurrentEvent, mainRef(rt, currentCardRef(rt)),
                                                     {5, 0x0804, 0x0802}, userHandle(rt));
  // Stores this outcome and yields the last one, so the message appears at the first failure of a
  // run and again only after a success in between.
  const bool saidBefore = std::exchange(browseState(rt).cardNotPresented, !presented);
  if (!presented) {
    // No memory to fill the card in: said once, then the menus alone wait
    // for the user (presenting it again at once would never wait).
    clearArrowButtons(rt);
    if (!saidBefore) runtime::showError(rt, runtime::ErrorMessage::kNoMemory, 0);
    waitForCommand(rt);
    return;
  }
  const Arrows arrows = arrowsOf(design);
  if (arrows.present()) {
    // The arrows are told by the design's name and their offsets.
    const cards::Card current = browseCard(rt, BrowseCard::Current);
    // Must be stored before arrowPressed runs, because the events it builds name the design
    // through this slot.
    storeLE<uint32_t>(rt.mainData() + kBrowseDesignSlot, current.indirectSlot());
    auto arrowPressed = [&](int index) {
      return holds(rt, build::compare(build::eventOf(shellVar("CurrentEvent")), CompareOp::Equal,
                                      build::objectEvent(uint16_t(design.objectOffset(index)), kBrowseDesignSlot, 0)));
    };
    if (arrowPressed(arrows.first))
      assignRecord(rt, build::assign(shellVar("CurrentEvent"), build::eventOf(shellVar("PreviousCardEvent"))));
    else if (arrowPressed(arrows.second))
      assignRecord(rt, build::assign(shellVar("CurrentEvent"), build::eventOf(shellVar("NextCardEvent"))));
  }
  clearArrowButtons(rt);
}

void nextCard(runtime::Runtime& rt) {
  moveTo(rt, store::MoveMode::kNext);
  ShowCurrentCard(rt);
}

void previousCard(runtime::Runtime& rt) {
  moveTo(rt, store::MoveMode::kPrevious);
  ShowCurrentCard(rt);
}

void firstCard(runtime::Runtime& rt) {
  moveTo(rt, store::MoveMode::kFirst);
  ShowCurrentCard(rt);
}

// The end is the empty position behind the last card, hence the step back: with 5 cards, to 6 and
// then to 5.
void lastCard(runtime::Runtime& rt) {
  moveTo(rt, store::MoveMode::kEnd);
  moveTo(rt, store::MoveMode::kPrevious);
  ShowCurrentCard(rt);
}

// Fills in a blank card first and asks only afterwards where it should go. Nothing is inserted if
// the fill-in or the position dialog ends in another way than its buttons provide for, and the
// final ShowCurrentCard brings back the card at the store's position.
void newCard(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicNewCard);
  clearCurrentValues(rt);
  if (!PlaceCard(rt)) return;
  DrawCardFrame(rt);
  putCard(rt, currentDesign(rt));
  fillCurrentCard(rt);
  if (!holds(rt, eventIsEmpty("CardEvent"))) {
    DialogWindow window(rt, 7, 15, 19, 63, false, DialogRows::kMovedByCentreOffset);
    fillProgramCard(rt, BrowseCard::AddPosition, window.top(), window.left(), data::kPositionEvent);
    window.close();
    if (holds(rt, eventIsButton(rt, "PositionEvent", BrowseCard::AddPosition, kSecondButtonOffset))) {
      // The second button adds behind the last card, so the position moves there before the
      // insert. The first button inserts at the position as it stands.
      moveTo(rt, store::MoveMode::kEnd);
      if (changeCard(rt, store::service::insertCard)) noteChange(rt, stepBeforeChange(rt, UndoKind::NewCard));
    } else if (holds(rt, eventIsButton(rt, "PositionEvent", BrowseCard::AddPosition, kFirstButtonOffset))) {
      if (changeCard(rt, store::service::insertCard)) noteChange(rt, stepBeforeChange(rt, UndoKind::NewCard));
    }
  }
  ShowCurrentCard(rt);
}

void deleteCard(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicDeleteCard);
  if (confirmDeletions(rt)) {
    DialogWindow window(rt, 7, 15, 16, 60, false, DialogRows::kMovedByCentreOffset);
    if (driver::Screen* screen = rt.display())
      screen->drawTextBlock({window.top() + 2, window.left() + 5, window.top() + 3, window.left() + 42},
                            "Are you sure that you want to erase\rthe current card?");
    assignDeleteEvent(rt, kFirstButtonOffset);
    fillProgramCard(rt, BrowseCard::NoYesCancel, window.top() + 2, window.left() + 5, data::kDeleteEvent);
    window.close();
  } else {
    // Without a dialog the second button, the one that deletes, counts as pressed.
    assignDeleteEvent(rt, kSecondButtonOffset);
  }
  if (holds(rt, eventIsButton(rt, "DeleteEvent", BrowseCard::NoYesCancel, kSecondButtonOffset))) {
    // Taken while the card still exists, but handed to noteChange only if the deletion succeeded.
    UndoStep step = stepBeforeChange(rt, UndoKind::DeleteCard);
    if (changeCard(rt, store::service::deleteCard)) noteChange(rt, std::move(step));
    // The test below needs the new count. With 5 cards, deleting card 5 leaves number 5 above
    // count 4 and steps back to 4; deleting card 3 stays at 3, which is now the former card 4.
    refreshCounts(rt);
    // Back one only from the empty position behind the last card, so that
    // deleting a card in the middle shows the card that followed it.
    if (holds(rt, build::varIs(shellVar("CardNumber"), CompareOp::Greater, build::valueOf(shellVar("CardCount")))))
      moveTo(rt, store::MoveMode::kPrevious);
  }
  ShowCurrentCard(rt);
}

void editThisCard(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicEditCard);
  // Trying again only shows the card anew; the user has to choose the edit once more.
  if (browseState(rt).cardUnreadable) {
    if (runtime::askTryAgain(rt)) ShowCurrentCard(rt);
    return;
  }
  // Taken before the fill-in, which changes the values in memory, and kept only if the record is
  // written.
  UndoStep step = stepBeforeChange(rt, UndoKind::EditCard);
  // PlaceCard is not called here: the card goes where ShowCurrentCard last placed it.
  DrawCardFrame(rt);
  putCard(rt, currentDesign(rt));
  fillCurrentCard(rt);
  if (!holds(rt, eventIsEmpty("CardEvent")) && changeCard(rt, store::service::writeCard))
    noteChange(rt, std::move(step));
  ShowCurrentCard(rt);
}

// Follows the link only if CurrentEvent names an object of this very design: the kind, the offset
// and the card name must all match. If the store then has no target to give, the shown card stays.
void FollowLink(runtime::Runtime& rt) {
  // Only a Link Button of the shown card leads anywhere: the runtime's last
  // pressed link would otherwise be followed for an ordinary Button.
  const cards::Card design = currentDesign(rt);
  if (!design.valid() || design.isIndirect()) return;
  cards::EventRecord e(rt.mainData() + data::kCurrentEvent, data::kEventBytes);
  const int index = design.objectIndexAt(e.eventValue());
  if (e.eventKind() != cards::EventKind::kObject || index < 0 ||
      design.object(index).kind() != cards::ObjectKind::LinkButton ||
      !std::equal(e.cardName().begin(), e.cardName().end(), design.nameField().begin()))
    return;
  if (!store::service::getLinkTarget(rt, data::kLinkCardId, data::kLinkCardfileName)) return;
  followLinkTarget(rt);
}

// The way back becomes the target before followLinkTarget records the present card as the new way
// back. Used twice in a row, it therefore returns to where it began.
void previousLinkedCard(runtime::Runtime& rt) {
  data::ShellVariablesView v = shellVars(rt);
  std::copy(v.returnCardId().begin(), v.returnCardId().end(), v.linkCardId().begin());
  copyText(rt, "LinkCardfileName", "ReturnCardfileName");
  followLinkTarget(rt);
}

// These overloads let callers that hold a Shell use the commands; the work is done on its runtime.
void nextCard(Shell& shell) { nextCard(shell.runtime()); }
void previousCard(Shell& shell) { previousCard(shell.runtime()); }
void firstCard(Shell& shell) { firstCard(shell.runtime()); }
void lastCard(Shell& shell) { lastCard(shell.runtime()); }
void newCard(Shell& shell) { newCard(shell.runtime()); }
void deleteCard(Shell& shell) { deleteCard(shell.runtime()); }
void editThisCard(Shell& shell) { editThisCard(shell.runtime()); }
void previousLinkedCard(Shell& shell) { previousLinkedCard(shell.runtime()); }
void FollowLink(Shell& shell) { FollowLink(shell.runtime()); }

}  // namespace tv::shell
