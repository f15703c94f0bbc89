#include "shell/undo_history.h"

#include <algorithm>
#include <utility>

#include "runtime/runtime.h"
#include "store/access.h"
#include "store/deleted_cards.h"

namespace tv::shell {

void UndoHistory::record(UndoStep step) {
  for (const UndoStep& s : undone_) bytes_ -= sizeOf(s);
  undone_.clear();
  endedBecause_.clear();
  bytes_ += sizeOf(step);
  done_.push_back(std::move(step));
  trim();
}

void UndoHistory::end(std::string why) {
  done_.clear();
  undone_.clear();
  bytes_ = 0;
  endedBecause_ = std::move(why);
}

void UndoHistory::setBudgetBytes(size_t bytes) {
  budgetBytes_ = bytes;
  trim();
}

void UndoHistory::trim() {
  // The oldest steps go first: those Undo would reach last, then what
  // Redo would do last.
  while (bytes_ > budgetBytes_ && !done_.empty()) {
    bytes_ -= sizeOf(done_.front());
    done_.pop_front();
  }
  while (bytes_ > budgetBytes_ && !undone_.empty()) {
    bytes_ -= sizeOf(undone_.front());
    undone_.pop_front();
  }
}

void UndoHistory::undone() {
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
}

void UndoHistory::redone() {
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
}

void UndoHistory::dropNextUndo() {
  bytes_ -= sizeOf(done_.back());
  done_.pop_back();
}

void UndoHistory::dropNextRedo() {
  bytes_ -= sizeOf(undone_.back());
  undone_.pop_back();
}

UndoHistory& undoHistory(runtime::Runtime& rt) {
  UndoHistory& h = rt.state<UndoHistory>();
  // An eighth of what the arena may hold.
  h.setBudgetBytes(size_t(rt.arena().budgetParagraphs()) * platform::kParagraph / 8);
  return h;
}

std::string stepName(const UndoStep& step) {
  const std::string n = " " + std::to_string(step.number);
  switch (step.kind) {
    case UndoKind::NewCard: return "New Card" + n;
    case UndoKind::EditCard: return "Edit Card" + n;
    case UndoKind::DeleteCard: return "Delete Card" + n;
  }
  return {};
}

namespace {

// The rights the change itself needed: the store inserts, writes and
// deletes cards at the level that allows adding, and so the menus offer
// them; the undo asks the same (a delete undone adds a card).
uint8_t levelFor(UndoKind) { return store::Access::kAdding; }

// The number (from 1) of the card with identity `id`, made current; 0
// when no card has it.
uint32_t findCard(store::CardfileHandle& h, const store::CardId& id) {
  store::MoveToCard(h, store::MoveMode::kFind, 0, &id);
  store::CardId at{};
  if (store::ReadCardId(h, at) != store::CardResult::kSuccess || at != id) return 0;
  return h.currentIndex + 1;
}

enum class Applied : uint8_t { Done, Refused, Gone, Failed };

// Takes `step` back, or (`again`) does it again.
Applied apply(store::CardfileHandle& h, UndoStep& step, bool again) {
  if (store::CheckAccess(h, levelFor(step.kind)) != 0) return Applied::Refused;
  const bool removes = (step.kind == UndoKind::NewCard) != again;
  if (step.kind == UndoKind::EditCard) {
    const uint32_t number = findCard(h, step.id);
    if (number == 0) return Applied::Gone;
    const std::vector<uint8_t>& values = again ? step.after : step.before;
    std::span<uint8_t> area = h.valueArea();
    if (area.size() != values.size()) return Applied::Gone;
    std::copy(values.begin(), values.end(), area.begin());
    if (store::WriteCard(h) != store::CardResult::kSuccess) {
      store::rereadCurrentCard(h);
      return Applied::Failed;
    }
    step.number = number;
    return Applied::Done;
  }
  if (removes) {
    const uint32_t number = findCard(h, step.id);
    if (number == 0) return Applied::Gone;
    step.recordOffset = h.currentRecordOffset;
    if (store::DeleteCard(h) != store::CardResult::kSuccess) return Applied::Failed;
    step.number = number;
    return Applied::Done;
  }
  // Back at its place, with its identity unless a card holds that now.
  if (store::cardIdInUse(h, step.id)) step.id = store::newCardId(h);
  store::MoveToCard(h, store::MoveMode::kNumber, step.number);
  switch (store::putBackCard(h, step.recordOffset, step.id)) {
    case store::CardResult::kSuccess: break;
    case store::CardResult::kOther: return Applied::Gone;  // the record is no longer a deleted card's
    case store::CardResult::kRefused: return Applied::Refused;
    default: return Applied::Failed;
  }
  step.number = h.currentIndex + 1;
  return Applied::Done;
}

UndoOutcome finish(store::CardfileHandle& h, UndoHistory& history, bool again) {
  UndoStep& step = again ? history.nextRedo() : history.nextUndo();
  const std::string_view verb = again ? "Redone: " : "Undone: ";
  const std::string_view not_ = again ? "Not redone: " : "Not undone: ";
  const std::string before = stepName(step);
  switch (apply(h, step, again)) {
    case Applied::Done: {
      UndoOutcome out{true, std::string(verb) + stepName(step)};
      if (again) history.redone();
      else history.undone();
      return out;
    }
    case Applied::Refused: return {false, std::string(not_) + before + ": the password given does not allow it"};
    case Applied::Gone:
      if (again) history.dropNextRedo();
      else history.dropNextUndo();
      return {false, std::string(not_) + before + ": its card is no longer in the CardFile"};
    case Applied::Failed: break;
  }
  return {false, std::string(not_) + before + ": the CardFile could not be written"};
}

}  // namespace

UndoOutcome undoLast(store::CardfileHandle& h, UndoHistory& history) {
  if (!h.isOpen() || !history.canUndo())
    return {false, history.endedBecause().empty() ? "Nothing to undo" : "Nothing to undo: " + history.endedBecause()};
  return finish(h, history, false);
}

UndoOutcome redoLast(store::CardfileHandle& h, UndoHistory& history) {
  if (!h.isOpen() || !history.canRedo()) return {false, "Nothing to redo"};
  return finish(h, history, true);
}

}  // namespace tv::shell
