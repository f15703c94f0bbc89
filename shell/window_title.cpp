#include "shell/window_title.h"

#include <algorithm>

#include "data/shell_variables.h"
#include "driver/screen.h"
#include "runtime/runtime.h"
#include "shell/commands_shared.h"
#include "store/cardfile.h"
#include "store/cardfile_handles.h"

namespace tv::shell {

namespace {

struct TitleState {
  std::string notice;
  std::string shown;
};

std::string_view fileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string windowTitle(bool cardfileOpen, std::string_view cardfilePath, int32_t cardNumber, int32_t cardCount,
                        std::string_view notice, bool readOnly) {
  std::string title = "Tallyvane";
  if (cardfileOpen) {
    title += " - ";
    title += fileNameOf(cardfilePath);
    if (readOnly) title += " (read-only)";
    if (cardCount <= 0) title += " - no cards";
    else if (cardNumber > cardCount) title += " - new card after " + std::to_string(cardCount);
    else title += " - card " + std::to_string(std::max<int32_t>(cardNumber, 1)) + " of " + std::to_string(cardCount);
  }
  if (!notice.empty()) {
    title += " - ";
    title += notice;
  }
  return title;
}

void setTitleNotice(runtime::Runtime& rt, std::string text) { rt.state<TitleState>().notice = std::move(text); }

void clearTitleNotice(runtime::Runtime& rt) { rt.state<TitleState>().notice.clear(); }

void updateWindowTitle(runtime::Runtime& rt) {
  driver::Screen* screen = rt.display();
  if (!screen || !screen->presenter()) return;
  TitleState& t = rt.state<TitleState>();
  const data::ShellVariablesView v = shellVars(rt);
  // A cardfile the program may not write is open to be viewed only.
  const store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle);
  const bool readOnly = h && h->isOpen() && h->readOnly;
  const std::string title =
      windowTitle(v.cardfileState() == 2, textOf(v.cardfileName()), v.cardNumber(), v.cardCount(), t.notice, readOnly);
  if (title == t.shown) return;
  t.shown = title;
  screen->presenter()->setTitle(title);
}

void noteFailure(runtime::Runtime& rt, const std::string& text) {
  setTitleNotice(rt, text);
  updateWindowTitle(rt);  // now, while the message box waits
  if (driver::Screen* screen = rt.display(); screen && screen->presenter()) screen->presenter()->note(text);
}

}  // namespace tv::shell
