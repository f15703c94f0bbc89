// Print Card and Print CardFile.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cards/card_validate.h"
#include "cards/printing.h"
#include "cards/services.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/cardfile_commands.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/printer_status.h"
#include "shell/window_title.h"
#include "store/card_blocks.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"
#include "store/services.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

using build::shellVar;

namespace {

constexpr int kLinesBetweenCards = 4;

bool printerReady(runtime::Runtime& rt) { return holds(rt, choiceIs("PrinterReady", PrinterReadiness::kReady)); }

void showPrinterMessage(runtime::Runtime& rt) { showMessageBox(rt, kPrinterMessage, true); }

bool oneCardAPage(runtime::Runtime& rt) {
  const uint8_t* options = browseState(rt).preferenceOptions;
  return options && (*options & kPreferenceOneCardAPage);
}

// MoveToCard (23h) on the user's cardfile: the number of the new position.
int32_t moveTo(runtime::Runtime& rt, uint16_t mode, uint32_t cardNumber = 0) {
  return int32_t(store::service::moveToCard(rt, browseState(rt).userHandle, mode, cardNumber));
}

// Print Card without handing the job over, so that Print CardFile sends
// its cards as one job. False when the card did not print.
bool printCurrentCard(runtime::Runtime& rt) {
  PrinterStatus(rt);
  if (!printerReady(rt)) {
    showPrinterMessage(rt);
    return false;
  }
  const platform::ArenaRef card = currentCardRef(rt);
  if (card == platform::kNoRef) return false;
  const bool printed = cards::service::printCard(rt, mainRef(rt, card));
  // A card the user gave up on in the printer's own box gets no separator:
  // each of its lines would ask again. The printer is then not ready.
  if (!printed && PrinterStatus(rt) != PrinterReadiness::kReady) return false;
  if (oneCardAPage(rt)) {
    cards::service::printerEndPage(rt);
  } else {
    for (int i = 0; i < kLinesBetweenCards; ++i) cards::service::printerEndLine(rt);
  }
  return printed;
}

// A card that did not print with the printer ready had no memory for its
// print grid: nothing else would say so.
constexpr const char* kNoMemoryToPrint = "not printed: not enough free memory";

bool cardfileOpen(runtime::Runtime& rt) {
  const store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle);
  return h && h->isOpen() && holds(rt, choiceIs("CardfileState", 2));
}

// A print file made for these cards is no more readable than their cardfile.
void printFileLikeCardfile(runtime::Runtime& rt) {
  if (const store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle))
    cards::setPrintFileModel(rt, h->cardfileName);
}

}  // namespace

void printCard(runtime::Runtime& rt) {
  if (!cardfileOpen(rt)) return;
  printFileLikeCardfile(rt);
  const bool printed = printCurrentCard(rt);
  if (!printerReady(rt) || !cards::endPrintJob(rt)) return;
  if (!printed) setTitleNotice(rt, std::string("Card ") + kNoMemoryToPrint);
  else if (const std::string to = cards::printDestination(rt); !to.empty()) setTitleNotice(rt, "Printed to " + to);
  else setTitleNotice(rt, "Card printed");
}

void printCardfile(runtime::Runtime& rt) {
  if (!cardfileOpen(rt)) return;
  printFileLikeCardfile(rt);
  PrinterStatus(rt);
  if (!printerReady(rt)) {
    showPrinterMessage(rt);
    return;
  }
  store::CardfileHandle* cardfile = store::cardfileHandle(rt, browseState(rt).userHandle);
  store::service::getCardCounts(rt, browseState(rt).userHandle, data::kCardCount, data::kCardNumber);
  // The card on display may be the blank one behind the last card, whose
  // values no read brings back: they are kept to show it as it was.
  const std::span<uint8_t> values = cardfile->valueArea();
  const std::vector<uint8_t> shown(values.begin(), values.end());

  shellVars(rt).printPosition() = moveTo(rt, store::MoveMode::kFirst);
  const build::Comparison morePrinting =
      build::varIs(shellVar("PrintPosition"), CompareOp::LessOrEqual, build::valueOf(shellVar("CardCount")));
  // The cards come through the store's block reader; should it meet a
  // card it cannot read, the rest are read one by one as Read Card reads.
  // The reader takes what memory is free: room for each card's print grid
  // is kept from it, or with little memory no card would print.
  const cards::Card design = cards::cardInArena(rt.arena(), cardfile->cardInUse);
  store::CardfileWalk walk(*cardfile, 0, store::CardfileWalk::kMostBytes, size_t(design.width()) * design.height());
  store::CardBlocks& blocks = walk.blocks();
  bool walking = blocks.ok();
  auto readCard = [&](uint32_t index) {
    while (walking && index >= blocks.first() + blocks.count()) walking = blocks.next();
    if (walking && index >= blocks.first()) {
      std::memcpy(values.data(), blocks.record(index - blocks.first()), values.size());
      if (!cards::validateCardValues(design, values).ok) std::fill(values.begin(), values.end(), 0);
      return;
    }
    walking = false;
    moveTo(rt, store::MoveMode::kNumber, index + 1);
    // A record that cannot be read is left empty by the read, and printed so.
    static_cast<void>(store::service::readCard(rt, browseState(rt).userHandle));
  };
  bool everyPrinted = true;
  while (holds(rt, morePrinting) && printerReady(rt)) {
    readCard(uint32_t(std::max<int32_t>(shellVars(rt).printPosition(), 1) - 1));
    everyPrinted = printCurrentCard(rt) && everyPrinted;
    shellVars(rt).printPosition() = shellVars(rt).printPosition() + 1;
  }

  moveTo(rt, store::MoveMode::kNumber, uint32_t(std::max<int32_t>(shellVars(rt).cardNumber(), 0)));
  if (store::service::readCard(rt, browseState(rt).userHandle) != store::CardResult::kSuccess) {
    const std::span<uint8_t> now = cardfile->valueArea();
    if (now.size() == shown.size()) std::copy(shown.begin(), shown.end(), now.begin());
  }
  const bool everyCard = shellVars(rt).printPosition() > shellVars(rt).cardCount();
  if (printerReady(rt) && cards::endPrintJob(rt) && everyCard)
    setTitleNotice(rt, everyPrinted ? std::string("CardFile printed") : std::string("CardFile ") + kNoMemoryToPrint);
}

}  // namespace tv::shell
