#pragma once
// Undo and Redo of this session's card changes (New Card, Edit this Card,
// Delete Card), one step at a time.
//
// Each step is taken back or done again by one ordinary change of the
// store, journalled like any other: a deleted card goes back at its place
// with its CardId (its record is still in the data area), an edited card
// gets its values written back, a new card is deleted. Steps name their
// cards by CardId, so a card found elsewhere after other changes is still
// the one changed. A sort, a design change, a compaction or another
// cardfile ends the history; its memory is bounded by the arena's budget,
// the oldest steps going first.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "store/cardfile.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

enum class UndoKind : uint8_t { NewCard, EditCard, DeleteCard };

struct UndoStep {
  UndoKind kind = UndoKind::NewCard;
  store::CardId id{};
  uint32_t recordOffset = 0;           // the card's record (a delete puts it back)
  uint32_t number = 0;                 // the card's number (from 1) when it changed
  std::vector<uint8_t> before, after;  // an edit's values
};

class UndoHistory {
 public:
  // A change done: it goes on the history, and what Undo took back can no
  // longer be done again.
  void record(UndoStep step);
  // The history ends; `why`, when given, is said when Undo is chosen next.
  void end(std::string why = {});
  void setBudgetBytes(size_t bytes);

  bool canUndo() const { return !done_.empty(); }
  bool canRedo() const { return !undone_.empty(); }
  const std::string& endedBecause() const { return endedBecause_; }
  size_t steps() const { return done_.size(); }
  size_t bytes() const { return bytes_; }

  // The step Undo (Redo) would take, moved to the other list once done.
  UndoStep& nextUndo() { return done_.back(); }
  UndoStep& nextRedo() { return undone_.back(); }
  void undone();
  void redone();
  // A step that can no longer be taken (its card is gone) is dropped.
  void dropNextUndo();
  void dropNextRedo();

 private:
  static size_t sizeOf(const UndoStep& s) { return sizeof(UndoStep) + s.before.size() + s.after.size(); }
  void trim();
  std::deque<UndoStep> done_, undone_;
  size_t bytes_ = 0;
  size_t budgetBytes_ = size_t(1) << 20;
  std::string endedBecause_;
};

// The session's history, on the runtime; its budget is a share of the
// arena's.
UndoHistory& undoHistory(runtime::Runtime& rt);

// What an undo or redo came to: whether the cardfile changed, and the
// words for the status line ("Undone: Delete Card 3").
struct UndoOutcome {
  bool changed = false;
  std::string notice;
};
UndoOutcome undoLast(store::CardfileHandle& handle, UndoHistory& history);
UndoOutcome redoLast(store::CardfileHandle& handle, UndoHistory& history);

// The step's name as the status line says it: "Delete Card 3".
std::string stepName(const UndoStep& step);

}  // namespace tv::shell
