#pragma once
// The Cards menu's Undo, Redo and Restore a Deleted Card, and the notes the
// card commands leave for them (shell/undo_history.h).
#include <cstdint>
#include <string>

#include "shell/undo_history.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

class Shell;

constexpr int16_t kHelpTopicUndo = 71;
constexpr int16_t kHelpTopicRedo = 72;
constexpr int16_t kHelpTopicRestoreCard = 80;

// What the step of a change to the current card needs from before it: the
// card's identity, record and number, and an edit's old values.
UndoStep stepBeforeChange(runtime::Runtime& rt, UndoKind kind);
// The change went through: the step goes on the history (a new card's
// identity and record, an edit's new values, taken now). An edit that
// changed nothing is no step.
void noteChange(runtime::Runtime& rt, UndoStep step);
// Ends the history (another cardfile, a compaction, a design change, a sort).
void endUndoHistory(runtime::Runtime& rt, std::string why = {});

void undoCommand(runtime::Runtime& rt);
void redoCommand(runtime::Runtime& rt);
// A list of the cards deleted since the last compaction, newest first;
// Enter puts the chosen one back at the end with its old values and its
// old CardId when no card holds it.
void restoreDeletedCardCommand(runtime::Runtime& rt);

void undoCommand(Shell& shell);
void redoCommand(Shell& shell);
void restoreDeletedCardCommand(Shell& shell);

}  // namespace tv::shell
