/*
 * Runs the file chooser on borrowed blocks, gives them back, and only then opens the chosen file.
 * The outcome travels through ChooserResult, 1 for a choice and 2 otherwise. CardfileName is
 * overwritten from ChosenName only after a choice.
 */
#include "shell/retrieve.h"

#include <cstring>
#include <string_view>

#include "dialogs/file_chooser.h"
#include "dialogs/file_chooser_list.h"
#include "runtime/runtime.h"
#include "shell/browse_support.h"
#include "shell/cardfile_open.h"
#include "shell/shell.h"

namespace tv::shell {

using runtime::ServiceArgs;

namespace {

constexpr std::string_view kCardfilePattern = "*.tyf";

}  // namespace

void retrieveCardfile(runtime::Runtime& rt) {
  setHelpTopic(rt, kHelpTopicRetrieve);
  platform::Arena& arena = rt.arena();
  platform::ArenaRef pattern = arena.allocate(platform::paragraphsFor(kCardfilePattern.size() + 1));
  if (pattern == platform::kNoRef) return;
  std::memcpy(arena.ptr(pattern), kCardfilePattern.data(), kCardfilePattern.size());
  arena.ptr(pattern)[kCardfilePattern.size()] = 0;

  ServiceArgs args;
  args.value[0] = kRetrieveWorkBlockParagraphs;
  const bool haveWork = succeeded(serve(rt, runtime::kServiceAllocUpTo, args));
  const platform::ArenaRef work = haveWork ? platform::ArenaRef(args.result[0]) : platform::kNoRef;
  // The chooser is told this returned count, not the 0x200 asked for; it is 0 when there is no
  // work block.
  const uint32_t workParagraphs = haveWork ? args.result[1] : 0;
  args = {};
  args.value = {uint32_t(kChooserBoxWidthCells), uint32_t(kChooserBoxHeightCells)};
  const bool haveSaveArea = succeeded(serve(rt, runtime::kServiceAllocSaveArea, args));

  args = {};
  args.ref[0] = mainRef(rt, pattern);
  args.ref[1] = data::kChosenName;
  args.ref[2] = mainRef(rt, work);
  args.value = {workParagraphs, dialogs::kCardfileTag};
  const bool chosen = succeeded(serve(rt, runtime::kServiceChooseFileToOpen, args));
  setChoice(rt, "ChooserResult", chosen ? 1 : 2);

  // The call names no block and frees the top one, so the order is the reverse of allocation: save
  // area, then work block. Each is freed only if it was obtained, or a block belonging to someone
  // else would go.
  if (haveSaveArea) callService(rt, runtime::kServiceFreeTopBlock | runtime::kMainDataFlag);
  if (haveWork) callService(rt, runtime::kServiceFreeTopBlock | runtime::kMainDataFlag);
  arena.free(pattern);

  if (holds(rt, choiceIs("ChooserResult", 1))) {
    copyText(rt, "CardfileName", "ChosenName");
    OpenNamedCardfile(rt);
    setChoice(rt, "LinkState", 1);
  }
}

void retrieveCardfile(Shell& shell) { retrieveCardfile(shell.runtime()); }

}  // namespace tv::shell
