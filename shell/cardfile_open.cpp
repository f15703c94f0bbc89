#include "shell/cardfile_open.h"

#include "driver/screen.h"
#include "runtime/runtime.h"
#include "shell/browse.h"
#include "shell/browse_support.h"
#include "shell/find_card.h"
#include "shell/find_cardfile.h"
#include "store/cardfile.h"

namespace tv::shell {

std::string_view openFailureMessage(uint8_t openResult) {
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

void showMessageBox(runtime::Runtime& rt, std::string_view text, bool beep) {
  driver::Screen* screen = rt.display();
  if (beep) soundAttention(rt);
  DialogWindow window(rt, 12 - 5, 17, 12 + 5, 64, true);
  if (screen) screen->drawTextBlock({window.top() + 2, window.left() + 11, window.top() + 9, window.left() + 47}, text);
  // The answer is not looked at: the box only waits, its event kept apart
  // from the shell's.
  platform::ArenaRef event = rt.arena().allocate(platform::paragraphsFor(kEventBytes));
  if (event != platform::kNoRef)
    fillProgramCard(rt, BrowseCard::CancelButton, window.top() + 8, window.left() + 19, mainRef(rt, event));
  rt.arena().free(event);
  window.close();
}

void showOpenFailure(runtime::Runtime& rt) {
  showMessageBox(rt, openFailureMessage(shellVars(rt).openResult()), true);
}

void CloseCurrentCardfile(runtime::Runtime& rt) {
  if (!holds(rt, choiceIs("CardfileState", 2))) return;
  serveHandle(rt, runtime::kServiceCloseCardfile);
  setChoice(rt, "CardfileState", 1);
  clearWorkArea(rt);
  if (holds(rt, choiceIs("SearchState", 2))) {
    BrowseState& s = browseState(rt);
    if (s.searchCard != platform::kNoRef) endSearch(rt, s.searchCard);
    setChoice(rt, "SearchState", 1);
  }
}

void OpenNamedCardfile(runtime::Runtime& rt) {
  CloseCurrentCardfile(rt);
  const platform::ArenaRef current = browseCardRef(rt, BrowseCard::Current);
  if (current == platform::kNoRef) {
    setChoice(rt, "OpenResult", store::OpenResult::kNoMemory);
    showOpenFailure(rt);
    return;
  }
  openCardfileAt(rt, browseState(rt).userHandle, store::OpenMode::kOpenWithDesign, kCardfileName, current,
                 kOpenResult);
  if (holds(rt, choiceIs("OpenResult", store::OpenResult::kSuccess))) {
    setChoice(rt, "CardfileState", 2);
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
