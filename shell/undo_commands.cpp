/*
 * Runs Undo, Redo and the list of deleted cards on the user's open cardfile, and builds the steps
 * that the history keeps. A change is noted in two halves: stepBeforeChange copies what the change
 * will overwrite, and noteChange, called once it went through, adds what exists only afterwards
 * and records the step. Undo and Redo leave the work to undoLast and redoLast, then put the
 * outcome in the title and show the card that is current.
 */
#include "shell/undo_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/keys.h"
#include "driver/screen.h"
#include "driver/utf8.h"
#include "driver/widgets.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/commands_shared.h"
#include "shell/shell.h"
#include "shell/window_title.h"
#include "store/cardfile_handles.h"
#include "store/deleted_cards.h"

namespace tv::shell {

namespace {

// Null stands for a missing handle and for a closed one alike, so callers test only the pointer.
store::CardfileHandle* openUserCardfile(runtime::Runtime& rt) {
  store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle);
  return h && h->isOpen() ? h : nullptr;
}

// Shows the card the change left current; behind the last card, the last.
void showAfterChange(runtime::Runtime& rt, store::CardfileHandle& h) {
  // currentIndex counts from 0, so an index equal to the count lies behind the last card: with 4
  // cards left and index 4, one step back reaches card 4. An empty cardfile has nowhere to move.
  if (h.currentIndex >= h.cardCount() && h.cardCount() > 0) store::MoveToCard(h, store::MoveMode::kPrevious);
  ShowCurrentCard(rt);
}

}  // namespace

UndoStep stepBeforeChange(runtime::Runtime& rt, UndoKind kind) {
  UndoStep step;
  step.kind = kind;
  store::CardfileHandle* h = openUserCardfile(rt);
  if (!h) return step;
  step.number = h->currentIndex + 1;
  step.recordOffset = h->currentRecordOffset;
  static_cast<void>(store::ReadCardId(*h, step.id));  // a new card's comes after it is made
  // Copied, because the edit overwrites the value area itself.
  if (kind == UndoKind::EditCard) step.before.assign(h->valueArea().begin(), h->valueArea().end());
  return step;
}

void noteChange(runtime::Runtime& rt, UndoStep step) {
  store::CardfileHandle* h = openUserCardfile(rt);
  if (!h) return;
  if (step.kind == UndoKind::NewCard) {
    // The new card is the current one.
    if (store::ReadCardId(*h, step.id) != store::CardResult::kSuccess) return;
    // Replaces what stepBeforeChange noted, which was the number and record of the card current
    // before the new one.
    step.number = h->currentIndex + 1;
    step.recordOffset = h->currentRecordOffset;
  } else if (step.kind == UndoKind::EditCard) {
    step.after.assign(h->valueArea().begin(), h->valueArea().end());
    // Recording would also throw away the steps Redo still has, so an edit without effect must
    // stop here.
    if (step.after == step.before) return;
  }
  // A DeleteCard step arrives here as it was before the deletion, since afterwards its card can no
  // longer be read as the current one.
  undoHistory(rt).record(std::move(step));
}

void endUndoHistory(runtime::Runtime& rt, std::string why) { undoHistory(rt).end(std::move(why)); }

void undoCommand(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicUndo);
  store::CardfileHandle* h = openUserCardfile(rt);
  if (!h) return;
  const UndoOutcome out = undoLast(*h, undoHistory(rt));
  setTitleNotice(rt, out.notice);
  showAfterChange(rt, *h);
}

void redoCommand(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicRedo);
  store::CardfileHandle* h = openUserCardfile(rt);
  if (!h) return;
  const UndoOutcome out = redoLast(*h, undoHistory(rt));
  setTitleNotice(rt, out.notice);
  showAfterChange(rt, *h);
}

namespace {

constexpr int kListWidthCells = 56;
// One byte more than the widest line, so that a line of 56 bytes still ends in a NUL.
constexpr size_t kLineStride = kListWidthCells + 1;

// The chosen card back at the end: its old identity unless a card holds it.
void putBackAtEnd(runtime::Runtime& rt, store::CardfileHandle& h, const store::DeletedCard& card) {
  store::CardId id{};
  // The call fills in the identity the card ends up with, which may differ from its old one; the
  // step must carry this one for Undo to find the card.
  const store::CardResult r = store::restoreAtEnd(h, card, id);
  if (r == store::CardResult::kSuccess) {
    setTitleNotice(rt, "Restored: card " + std::to_string(h.currentIndex + 1));
    // Taking it back deletes it again, as Undo of a New Card would.
    UndoStep step;
    step.kind = UndoKind::NewCard;
    step.id = id;
    step.number = h.currentIndex + 1;
    step.recordOffset = card.recordOffset;
    undoHistory(rt).record(std::move(step));
  } else {
    setTitleNotice(rt, r == store::CardResult::kRefused ? "Not restored: the password given does not allow it"
                                                        : "Not restored: the CardFile could not be written");
    // The caller shows the current card next, so a failed attempt goes to a definite one.
    store::MoveToCard(h, store::MoveMode::kFirst);
  }
}

}  // namespace

void restoreDeletedCardCommand(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicRestoreCard);
  store::CardfileHandle* h = openUserCardfile(rt);
  driver::Screen* screen = rt.display();
  if (!h || !screen) return;
  const std::vector<store::DeletedCard> deleted = store::findDeletedCards(*h);
  if (deleted.empty()) {
    setTitleNotice(rt, "Nothing to restore");
    ShowCurrentCard(rt);
    return;
  }
  const cards::Card design = currentDesign(rt);
  // Zeroed slots of 57 bytes, so the third name starts at byte 114. The copy below does not clip,
  // and relies on the summary keeping to the width.
  std::vector<uint8_t> names(deleted.size() * kLineStride, 0);
  std::vector<uint8_t> record(h->recordBytes);
  for (size_t i = 0; i < deleted.size(); ++i) {
    std::string line;
    // A record that cannot be read in full keeps its row as "(no text)": rows must match the
    // indexes of the deleted cards, because the choice comes back as a row number.
    if (store::readDataArea(*h, deleted[i].recordOffset, record) == record.size())
      line = store::cardSummary(design, record, kListWidthCells);
    if (line.empty()) line = "(no text)";
    std::copy(line.begin(), line.end(), names.begin() + std::ptrdiff_t(i * kLineStride));
  }
  std::optional<size_t> chosen;
  {
    DialogWindow window(rt, 4, 9, 21, 70);
    if (!window.open()) return;
    screen->drawText(window.top() + 1, window.left() + 2, "Restore a Deleted Card: Enter puts it back, Esc leaves");
    driver::ListBoxLayout list;
    // Columns left + 2 to left + 57, both counted, make the 56 cells of a line.
    list.area = {window.top() + 3, window.left() + 2, window.top() + 15, window.left() + 1 + kListWidthCells};
    list.names = names;
    list.nameStride = kLineStride;
    list.count = int(deleted.size());
    driver::ListBoxState state;
    driver::drawListBox(*screen, list, state);
    // Any other key runs the list again with the same state; Esc or the quit key leaves nothing
    // chosen.
    for (;;) {
      const driver::ListBoxResult r = driver::runListBox(*screen, list, state);
      if (r.chosen) {
        chosen = size_t(r.index);
        break;
      }
      if (r.key == driver::kKeyEsc || r.key == driver::kKeyQuit) break;
    }
    window.close();
  }
  // A negative index would have become a huge size_t, so this one comparison covers both ends.
  if (chosen && *chosen < deleted.size()) putBackAtEnd(rt, *h, deleted[*chosen]);
  ShowCurrentCard(rt);
}

void undoCommand(Shell& shell) { undoCommand(shell.runtime()); }
void redoCommand(Shell& shell) { redoCommand(shell.runtime()); }
void restoreDeletedCardCommand(Shell& shell) { restoreDeletedCardCommand(shell.runtime()); }

}  // namespace tv::shell
