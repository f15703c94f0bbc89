/*
 * Gives the shell's commands their common tools: references into the main data area, the program
 * cards, conditions and assignments on shell variables, and dialog windows. Tests and assignments
 * are built as byte records, copied into a short-lived arena block and run by the shell services.
 * The program cards are copied once into one shared block that is built on first use, and its
 * reference is kept in a main-data slot so that event literals can name buttons by slot and
 * offset. A dialog window saves the screen under it when it opens and puts it back when it closes.
 */
#include "shell/commands_shared.h"

#include <algorithm>
#include <cstring>

#include "cards/services.h"
#include "data/program_cards.h"
#include "driver/screen.h"
#include "runtime/error_box.h"
#include "runtime/runtime.h"
#include "runtime/windows.h"
#include "shell/services.h"
#include "store/cardfile.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

using platform::ArenaRef;
using platform::kNoRef;

BrowseState& browseState(runtime::Runtime& rt) { return rt.state<BrowseState>(); }

// Services take references counted from the start of the main data area: with that area at 0x1000,
// a block at 0x1500 becomes 0x500. "No block" has its own value on each side and is translated,
// not subtracted.
uint32_t mainRef(runtime::Runtime& rt, ArenaRef ref) {
  return ref == kNoRef ? runtime::kNoArgRef : uint32_t(ref - rt.mainDataArea());
}

namespace {

std::string_view cardName(BrowseCard card) {
  switch (card) {
    case BrowseCard::Current: return data::ProgramCard::kCurrentCard;
    case BrowseCard::NoCardsMsg: return data::ProgramCard::kNoCardsMsg;
    case BrowseCard::AddPosition: return data::ProgramCard::kAddPosition;
    case BrowseCard::NoYesCancel: return data::ProgramCard::kNoYesCancel;
    case BrowseCard::CancelButton: return data::ProgramCard::kCancelButton;
  }
  return {};
}

// A record for one service call, in a block of its own.
class RecordBlock {
 public:
  // Check ok() before using ref(): without memory nothing is copied, and ref() yields the "no
  // argument" value. The block is released with this object, so the reference must not outlive the
  // call it was made for.
  RecordBlock(runtime::Runtime& rt, std::span<const uint8_t> bytes)
      : rt_(rt), block_(platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(bytes.size()))) {
    if (block_) std::memcpy(block_.data(), bytes.data(), bytes.size());
  }
  bool ok() const { return bool(block_); }
  uint32_t ref() const { return mainRef(rt_, block_.get()); }

 private:
  runtime::Runtime& rt_;
  platform::ArenaBlock block_;
};

}  // namespace

// Lays the program cards end to end in one block, each starting on a paragraph boundary. With
// 16-byte paragraphs a card of 100 bytes takes 112, so the next one starts at offset 112. The
// first pass fixes the offsets and the total, the second copies the bytes. If allocation fails
// cardsBlock stays kNoRef, and the next call tries again.
bool ensureBrowseCards(runtime::Runtime& rt) {
  BrowseState& s = browseState(rt);
  if (s.cardsBlock == kNoRef) {
    size_t total = 0;
    for (int i = 0; i < kBrowseCardCount; ++i) {
      s.cardOffset[i] = uint32_t(total);
      total += platform::paragraphsFor(data::programCard(cardName(BrowseCard(i))).size()) * platform::kParagraph;
    }
    s.cardsBlock = rt.arena().allocate(platform::paragraphsFor(total));
    if (s.cardsBlock == kNoRef) return false;
    std::memset(rt.arena().ptr(s.cardsBlock), 0, total);
    for (int i = 0; i < kBrowseCardCount; ++i) {
      const std::vector<uint8_t>& bytes = data::programCard(cardName(BrowseCard(i)));
      std::memcpy(rt.arena().ptr(s.cardsBlock + s.cardOffset[i]), bytes.data(), bytes.size());
    }
  }
  // Stored on every successful call, not only when the block is built, so the slot is right again
  // even if the main data was overwritten in between.
  storeLE<uint32_t>(rt.mainData() + kBrowseCardsSlot, s.cardsBlock);
  return true;
}

ArenaRef browseCardRef(runtime::Runtime& rt, BrowseCard card) {
  if (!ensureBrowseCards(rt)) return kNoRef;
  return browseState(rt).cardsBlock + browseState(rt).cardOffset[int(card)];
}

// The card returned is a view of the shared copy, so changes made through it are seen by every
// later user of that card. It is invalid when the block could not be allocated.
cards::Card browseCard(runtime::Runtime& rt, BrowseCard card) {
  ArenaRef ref = browseCardRef(rt, card);
  if (ref == kNoRef) return {};
  const size_t size = data::programCard(cardName(card)).size();
  return cards::Card(rt.arena().ptr(ref), size);
}

cards::Card currentDesign(runtime::Runtime& rt) {
  cards::Card current = browseCard(rt, BrowseCard::Current);
  if (!current.valid()) return {};
  return cards::followIndirect(rt.arena(), current);
}

// Repeats the change until it succeeds or the user gives up: an answer of 0 from the error box
// means try again. `change` may therefore run several times and must tolerate starting over after
// a failure. Results not listed in the switch return false without a box.
bool changeCard(runtime::Runtime& rt, CardChange change) {
  for (;;) {
    const store::CardResult result =
        change(rt, browseState(rt).userHandle, runtime::kNoArgRef, runtime::CallArea::Main);
    if (result == store::CardResult::kSuccess) return true;
    runtime::ErrorMessage message{};
    switch (result) {
      case store::CardResult::kDiskFull: message = runtime::ErrorMessage::kDiskFull; break;
      case store::CardResult::kNoMemory: message = runtime::ErrorMessage::kNoMemory; break;
      case store::CardResult::kOther: message = runtime::ErrorMessage::kDevice; break;
      default: return false;  // nothing the user can do about it here
    }
    if (runtime::showError(rt, message, runtime::kErrorBoxTryAgainBit | runtime::kErrorBoxCancelBit) != 0) return false;
  }
}

// False means either that the condition does not hold or that there was no memory to test it;
// callers cannot tell the two apart.
bool holds(runtime::Runtime& rt, std::span<const uint8_t> record) {
  RecordBlock block(rt, record);
  if (!block.ok()) return false;
  return service::testCondition(rt, block.ref(), uint32_t(record.size()));
}

bool holds(runtime::Runtime& rt, const build::Comparison& comparison) {
  return holds(rt, build::Condition(comparison).record());
}

bool assignRecord(runtime::Runtime& rt, const build::Assignment& a) {
  RecordBlock block(rt, a.record);
  if (!block.ok()) return false;
  return service::assign(rt, block.ref(), uint32_t(a.record.size()), a.target);
}

data::ShellVariablesView shellVars(runtime::Runtime& rt) {
  return data::ShellVariablesView(rt.mainData(), runtime::Runtime::kMainDataBytes);
}

build::Comparison choiceIs(data::ShellVariableName variable, uint8_t value) {
  return build::varIs(build::shellVar(variable), CompareOp::Equal, build::choice(value));
}

build::Operand buttonEvent(runtime::Runtime& rt, BrowseCard card, uint16_t objectOffset) {
  // The offsets are filled in when the cards block is built, so this must come before cardOffset
  // is read.
  ensureBrowseCards(rt);
  return build::objectEvent(objectOffset, kBrowseCardsSlot, uint16_t(browseState(rt).cardOffset[int(card)]));
}

build::Comparison eventIsButton(runtime::Runtime& rt, data::ShellVariableName eventVariable, BrowseCard card,
                                uint16_t objectOffset) {
  return build::compare(build::eventOf(build::shellVar(eventVariable)), CompareOp::Equal,
                        buttonEvent(rt, card, objectOffset));
}

build::Comparison eventIsEmpty(data::ShellVariableName eventVariable) {
  return build::compare(build::eventOf(build::shellVar(eventVariable)), CompareOp::Equal, build::emptyEvent());
}

void setChoice(runtime::Runtime& rt, data::ShellVariableName variable, uint8_t value) {
  assignRecord(rt, build::assign(build::shellVar(variable), build::choice(value)));
}

void setHelpTopic(runtime::Runtime& rt, int16_t topic) {
  assignRecord(rt, build::assign(build::shellVar("HelpTopic"), build::number(build::Number(topic))));
}

void copyText(runtime::Runtime& rt, data::ShellVariableName target, data::ShellVariableName source) {
  assignRecord(rt, build::assign(build::shellVar(target), build::textOf(build::shellVar(source))));
}

// Text longer than kNameChars is cut off without notice.
void setText(runtime::Runtime& rt, data::ShellVariableName target, std::string_view text) {
  assignRecord(rt, build::assign(build::shellVar(target), build::text(text.substr(0, data::kNameChars))));
}

// Stops at the first zero byte; a field filled to its last byte has none and is taken whole.
std::string textOf(std::span<const uint8_t> field) {
  auto end = std::find(field.begin(), field.end(), uint8_t(0));
  return std::string(field.begin(), end);
}

void clearWorkArea(runtime::Runtime& rt) {
  driver::Screen* screen = rt.display();
  if (!screen) return;
  // The scheme is selected before clearing so that the cleared cells take its colours. Clearing
  // also wipes the menu bar, hence the redraw.
  screen->selectColourScheme(2);
  screen->clearScreen();
  if (screen->menuBarInstalled()) screen->drawMenuBar();
}

DialogWindow::DialogWindow(runtime::Runtime& rt, int topRow, int leftColumn, int bottomRow, int rightColumn, bool alert,
                           DialogRows rows)
    : rt_(rt) {
  if (rows == DialogRows::kMovedByCentreOffset) {
    const int offset = rt.screen.centreOffset;
    runtime::setWindowCells(rt, {topRow + offset, leftColumn, bottomRow + offset, rightColumn});
  } else {
    // Rows are handed over as distances from their middle. Rows 7 to 17 have middle 12 and are
    // passed as -5 and 5, so the service can place the middle row and the window keeps its height
    // around it.
    const int middle = (topRow + bottomRow) / 2;
    runtime::service::setWindow(rt, runtime::selectorWord(middle, middle, false), {topRow - middle, leftColumn},
                                {bottomRow - middle, rightColumn});
  }
  // The cells are read back because the window may not lie at the rows asked for. Saving, framing,
  // drawing and closing must all use this same rectangle.
  const runtime::CellWindow w = rt.windows.window;
  top_ = w.top, left_ = w.left, bottom_ = w.bottom, right_ = w.right;
  open_ = runtime::service::allocSaveArea(rt, w.width(), w.height());
  framed_ = runtime::service::pushFrame(rt, {top_, left_}, {bottom_, right_});
  if (driver::Screen* screen = rt.display()) {
    // Without a save area of its own nothing is saved: never into another window's.
    const platform::ArenaRef saveArea = rt.windows.currentSaveArea;
    const uint32_t saveCells = rt.windows.currentSaveAreaCells;
    if (!open_) runtime::setCurrentSaveArea(rt, kNoRef, 0);
    const driver::CellRect rect{top_, left_, bottom_, right_};
    if (alert) screen->openAlertBox(rect);
    else screen->openWindow(rect);
    // The outer window's save area is put back as current, so that the outer window can still
    // restore its own cells.
    if (!open_) runtime::setCurrentSaveArea(rt, saveArea, saveCells);
  }
}

DialogWindow::~DialogWindow() { close(); }

// Undoes the constructor in reverse. The cells are restored before freeTopBlock, which gives up
// the memory they were saved in. Since that call frees whichever block is on top, nested windows
// must close innermost first. Afterwards top() no longer gives the window's row.
void DialogWindow::close() {
  if (framed_) runtime::service::popFrame(rt_);
  framed_ = false;
  driver::Screen* screen = rt_.display();
  const driver::CellRect rect{top_, left_, bottom_, right_};
  if (open_) {
    if (screen) screen->closeWindow(rect);
    runtime::service::freeTopBlock(rt_);
    open_ = false;
  } else if (screen && top_ <= bottom_) {
    // Nothing was saved under it: the window is only cleared away.
    screen->clearCells(rect);
  }
  // Closed once: a second close (the destructor's) must not clear what the
  // first one put back.
  top_ = bottom_ + 1;
}

void fillProgramCard(runtime::Runtime& rt, BrowseCard which, int row, int column, uint32_t eventRef) {
  // The position is written into the shared card and stays there until the next placing. If the
  // cards could not be loaded, nothing is shown and the event record is left as it was.
  cards::Card card = browseCard(rt, which);
  if (!card.valid()) return;
  card.row() = uint8_t(row);
  card.column() = uint8_t(column);
  cards::service::presentCard(rt, eventRef, mainRef(rt, browseCardRef(rt, which)), {0, 0x0800, 0x0801},
                              runtime::kNoArgRef);  // mode 0, no cardfile
}

}  // namespace tv::shell
