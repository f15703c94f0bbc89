/*
 * Joins the subsystems once per process and opens the display a runtime draws on, turning a failed
 * presenter into the outcome the caller acts on.
 */
#include "frontends/wiring.h"

#include "cards/card_fill.h"
#include "cards/services.h"
#include "data/program_blackboxes.h"
#include "dialogs/services.h"
#include "runtime/runtime.h"
#include "shell/services.h"
#include "store/services.h"

namespace tv::frontends {

void wireSubsystems() {
  // A static local's initializer runs once, even with several threads calling, so no handler or
  // hook is installed twice.
  static const bool wired = [] {
    cards::installCardServices();
    store::installStoreServices();
    dialogs::installDialogServices();
    shell::installShellServices();
    runtime::addStartHook([](runtime::Runtime& rt) { cards::setProgramBlackBoxes(rt, &data::programBlackBoxes()); });
    return true;
  }();
  (void)wired;
}

LoadOutcome openDisplay(runtime::Runtime& rt, const PresenterOptions& options, runtime::LoadedDisplay& out,
                        std::string& error) {
  std::unique_ptr<driver::Presenter> presenter = openPresenter(options, &error);
  // An explicit request for headless or terminal that fails is Refused; otherwise it is NoDisplay,
  // and rt and out are untouched either way.
  if (!presenter) return options.headless || options.terminal ? LoadOutcome::Refused : LoadOutcome::NoDisplay;
  runtime::loadDisplay(rt, std::move(presenter), options.screenSettings(), out);
  return LoadOutcome::Loaded;
}

}  // namespace tv::frontends
