/*
 * Runs the file chooser on temporary arena blocks and hands its answer on through shell variables.
 * The chooser gets ChosenName for its result, and ChooserResult records 1 for a choice or 2 for
 * none. Only on 1 is the name copied to CardfileName and opened, after the temporary blocks are
 * released.
 */
#include "shell/retrieve.h"

#include <cstring>
#include <string_view>

#include "dialogs/file_chooser.h"
#include "dialogs/file_chooser_list.h"
#include "dialogs/services.h"
#include "runtime/runtime.h"
#include "shell/cardfile_open.h"
#include "shell/commands_shared.h"
#include "shell/shell.h"

namespace tv::shell {

namespace {

constexpr std::string_view kCardfilePattern = "*.tyf";

}  // namespace

void retrieveCardfile(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicRetrieve);
  platform::Arena& arena = rt.arena();
  platform::ArenaRef pattern = arena.allocate(platform::paragraphsFor(kCardfilePattern.size() + 1));
  if (pattern == platform::kNoRef) return;
  std::memcpy(arena.ptr(pattern), kCardfilePattern.data(), kCardfilePattern.size());
  // The copy above takes only the five pattern characters, so the terminator goes in separately,
  // at index 5 of the 6 bytes requested.
  arena.ptr(pattern)[kCardfilePattern.size()] = 0;

  const runtime::BlockGrant work = runtime::service::allocUpTo(rt, kRetrieveWorkBlockParagraphs);
  const bool haveWork = work.block != platform::kNoRef;
  const bool haveSaveArea = runtime::service::allocSaveArea(rt, kChooserBoxWidthCells, kChooserBoxHeightCells);

  const bool chosen = dialogs::service::chooseFileToOpen(
      rt, mainRef(rt, pattern), data::kChosenName, {mainRef(rt, work.block), work.paragraphs, dialogs::kCardfileTag});
  setChoice(rt, "ChooserResult", chosen ? 1 : 2);

  // freeTopBlock is told no block, so releases run in reverse order of allocation, and a failed
  // allocation must be skipped or another block would go.
  if (haveSaveArea) runtime::service::freeTopBlock(rt);
  if (haveWork) runtime::service::freeTopBlock(rt);
  arena.free(pattern);

  if (holds(rt, choiceIs("ChooserResult", 1))) {
    copyText(rt, "CardfileName", "ChosenName");
    OpenNamedCardfile(rt);
    setChoice(rt, "LinkState", 1);
  }
}

void retrieveCardfile(Shell& shell) { retrieveCardfile(shell.runtime()); }

}  // namespace tv::shell
