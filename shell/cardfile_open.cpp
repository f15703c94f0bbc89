/*
 * Opens and closes the user's cardfile and explains failures, with CardfileState as the switch: 2
 * while a cardfile is open, 1 after it is closed. Opening closes the previous cardfile first, then
 * loads the named one with the shared "Current Card" as its design, and either shows a card or
 * reports the failure. A report has two parts, a short cause noted with the path and a longer
 * message in a box that waits for its button.
 */
#include "shell/cardfile_open.h"

#include "driver/screen.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/commands_shared.h"
#include "shell/find_card.h"
#include "shell/find_cardfile.h"
#include "shell/undo_commands.h"
#include "shell/window_title.h"
#include "store/cardfile.h"
#include "store/services.h"

namespace tv::shell {

namespace build = data::build;
using data::CompareOp;

std::string_view openFailureMessage(store::OpenResult openResult) {
  switch (openResult) {
    case store::OpenResult::kNotFound: return kNotFoundMessage;
    case store::OpenResult::kDiskFull: return kDiskFullMessage;
    case store::OpenResult::kNotCardfile: return kNotCardfileMessage;
    case store::OpenResult::kNoMemory: return kNoMemoryMessage;
    case store::OpenResult::kTableFileMissing: return kTableFileMissingMessage;
    default: return kNotRetrievedMessage;
  }
}

void soundAttention(runtime::Runtime& rt) {
  if (driver::Screen* screen = rt.display()) screen->tone(440, 150);
}

// Everything is placed from the window's own top and left after it opens, because the window may
// have been shifted for the screen height. Without a display the drawing is skipped.
void showMessageBox(runtime::Runtime& rt, std::string_view text, bool beep) {
  driver::Screen* screen = rt.display();
  if (beep) soundAttention(rt);
  DialogWindow window(rt, 12 - 5, 17, 12 + 5, 64, true);
  if (screen) screen->drawTextBlock({window.top() + 2, window.left() + 11, window.top() + 9, window.left() + 47}, text);
  // The answer is not looked at: the box only waits, its event kept apart
  // from the shell's.
  {
    // If this block cannot be allocated the button is not presented, so the box closes again
    // without waiting.
    const platform::ArenaBlock event =
        platform::ArenaBlock::allocate(rt.arena(), platform::paragraphsFor(data::kEventBytes));
    if (event)
      fillProgramCard(rt, BrowseCard::CancelButton, window.top() + 8, window.left() + 19, mainRef(rt, event.get()));
  }
  window.close();
}

std::string openFailureCause(const std::string& path, store::OpenResult openResult) {
  switch (openResult) {
    case store::OpenResult::kNotFound: return "not found";
    case store::OpenResult::kNotCardfile: return "not a cardfile";
    case store::OpenResult::kNoMemory: return "not enough memory";
    case store::OpenResult::kDiskFull: return "the disk is full or could not be written";
    case store::OpenResult::kTableFileMissing: return "its table file (~LW) is missing";
    case store::OpenResult::kPasswordFailed: return "no password was accepted";
    default: break;
  }
  // The store says no more: ask the file, reading nothing and changing nothing.
  if (platform::isFolder(path)) return "it is a folder";
  // Opening for both reading and writing makes the probe meet the same refusal a file without
  // write permission would give, which a read-only open would miss.
  platform::FileHandle f = platform::kNoFile;
  const platform::FileError e = platform::openFile(path, platform::FileMode::ReadWrite, f);
  if (e == platform::FileError::NotFound) return "not found";
  if (e == platform::FileError::Access) return "permission denied";
  if (e != platform::FileError::None) return "it could not be opened";
  // The file opened, so the one cause left to test is another program's lock. The handle is closed
  // before either answer is returned.
  const bool locked = platform::lockFile(f) != platform::FileError::None;
  platform::closeFile(f);
  return locked ? "locked by another program" : "it could not be opened";
}

// The folder's existence is tested before its permissions, so a missing folder is not reported as
// a permission problem.
std::string createFailureCause(const std::string& path, store::OpenResult openResult) {
  if (openResult == store::OpenResult::kNoMemory) return "not enough memory";
  if (openResult == store::OpenResult::kDiskFull) return "the disk is full or could not be written";
  const std::string folder = platform::folderOf(path);
  if (!platform::isFolder(folder)) return "its folder does not exist";
  if (!platform::mayCreateIn(folder)) return "permission denied";
  return "it could not be made";
}

void showOpenFailure(runtime::Runtime& rt) {
  const data::ShellVariablesView v = shellVars(rt);
  const std::string path = textOf(v.cardfileName());
  const store::OpenResult result{uint8_t(v.openResult())};
  if (!path.empty()) noteFailure(rt, path + ": " + openFailureCause(path, result));
  showMessageBox(rt, openFailureMessage(result), true);
}

// Does nothing unless CardfileState is 2, so it may be called with no cardfile open. The undo
// history and any search belong to the cardfile being closed and end with it.
void CloseCurrentCardfile(runtime::Runtime& rt) {
  if (!holds(rt, choiceIs("CardfileState", 2))) return;
  store::service::closeCardfile(rt, browseState(rt).userHandle);
  endUndoHistory(rt);
  setChoice(rt, "CardfileState", 1);
  clearWorkArea(rt);
  endCurrentSearch(rt);
}

void endCurrentSearch(runtime::Runtime& rt) {
  if (!holds(rt, choiceIs("SearchState", 2))) return;
  BrowseState& s = browseState(rt);
  // SearchState goes back to 1 even when there is no search card to release.
  if (s.searchCard != platform::kNoRef) endSearch(rt, s.searchCard);
  setChoice(rt, "SearchState", 1);
}

void OpenNamedCardfile(runtime::Runtime& rt) {
  CloseCurrentCardfile(rt);
  const platform::ArenaRef current = browseCardRef(rt, BrowseCard::Current);
  // Without memory for the program cards there is no design card to load into. OpenResult is set
  // by hand here because showOpenFailure takes its reason from that variable, and the open call
  // that normally fills it is never reached.
  if (current == platform::kNoRef) {
    setChoice(rt, "OpenResult", store::resultByte(store::OpenResult::kNoMemory));
    showOpenFailure(rt);
    return;
  }
  const store::OpenResult opened = openCardfileAt(rt, browseState(rt).userHandle, store::OpenMode::kOpenWithDesign,
                                                  data::kCardfileName, current, data::kOpenResult);
  if (opened == store::OpenResult::kSuccess) {
    setChoice(rt, "CardfileState", 2);
    // When PlaceCard returns false the card is not shown, but the cardfile stays open with
    // CardfileState 2.
    if (PlaceCard(rt)) ShowCurrentCard(rt);
  } else {
    showOpenFailure(rt);
  }
}

void openCommandLineCardfile(runtime::Runtime& rt) {
  if (holds(rt, build::compare(build::textOf(build::shellVar("ChosenName")), CompareOp::Equal, build::text(""))))
    return;
  copyText(rt, "CardfileName", "ChosenName");
  OpenNamedCardfile(rt);
}

}  // namespace tv::shell
