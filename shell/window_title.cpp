/*
 * Composes the window title and the status line from the open cardfile and from a notice and a
 * mode kept on the runtime. Setting a notice or a mode calls updateWindowTitle, which works out
 * both texts afresh, while clearTitleNotice changes only the state and shows at the next update.
 * The title joins cardfile, card and notice; the status line has room for one text.
 */
#include "shell/window_title.h"

#include <algorithm>
#include <utility>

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
  std::string statusNotice;  // the notice shortened for the status line ("": as it is)
  std::string mode;
  // The title last given to the presenter, kept to skip repeats.
  std::string shown;
};

}  // namespace

std::string_view fileNameOf(std::string_view path) {
  // Either kind of slash ends the directory part, and a path that ends in one gives an empty name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string windowTitle(bool cardfileOpen, std::string_view cardfilePath, int32_t cardNumber, int32_t cardCount,
                        std::string_view notice, bool readOnly) {
  std::string title = "Tallyvane";
  if (cardfileOpen) {
    title += " - ";
    title += fileNameOf(cardfilePath);
    if (readOnly) title += " (read-only)";
    // An empty cardfile ignores the card number. Otherwise number 6 of 5 reads "new card after 5",
    // and number 0 is shown as 1.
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

void setTitleNotice(runtime::Runtime& rt, std::string text) {
  TitleState& t = rt.state<TitleState>();
  t.notice = std::move(text);
  // A short form left from the previous notice would hide the new one on the status line.
  t.statusNotice.clear();
  updateWindowTitle(rt);
}

void clearTitleNotice(runtime::Runtime& rt) {
  TitleState& t = rt.state<TitleState>();
  t.notice.clear();
  t.statusNotice.clear();
}

std::string statusLineText(std::string_view notice, std::string_view mode, bool readOnly) {
  if (!notice.empty()) return std::string(notice);
  if (!mode.empty()) return std::string(mode);
  return readOnly ? "(read-only)" : "";
}

StatusMode::StatusMode(runtime::Runtime& rt, std::string text) : rt_(rt) {
  TitleState& t = rt.state<TitleState>();
  // Each mode keeps the one it replaced and its destructor puts that back, so nested modes must
  // end in reverse order.
  previous_ = std::exchange(t.mode, std::move(text));
  updateWindowTitle(rt);
}

StatusMode::~StatusMode() {
  rt_.state<TitleState>().mode = std::move(previous_);
  updateWindowTitle(rt_);
}

void updateWindowTitle(runtime::Runtime& rt) {
  driver::Screen* screen = rt.display();
  if (!screen) return;
  TitleState& t = rt.state<TitleState>();
  const data::ShellVariablesView v = shellVars(rt);
  // A cardfile the program may not write is open to be viewed only.
  const store::CardfileHandle* h = store::cardfileHandle(rt, browseState(rt).userHandle);
  const bool open = v.cardfileState() == 2;
  const bool readOnly = open && h && h->isOpen() && h->readOnly;
  // Set ahead of the presenter check, so a screen without a presenter still gets its status line.
  screen->setStatusLine(statusLineText(t.statusNotice.empty() ? t.notice : t.statusNotice, t.mode, readOnly));
  if (!screen->presenter()) return;
  const std::string title =
      windowTitle(open, textOf(v.cardfileName()), v.cardNumber(), v.cardCount(), t.notice, readOnly);
  if (title == t.shown) return;
  t.shown = title;
  screen->presenter()->setTitle(title);
}

void noteFailure(runtime::Runtime& rt, const std::string& text) {
  // This must come first, as it clears the short form set below. "/data/A: disk full" then shows
  // as "A: disk full" on the status line, while the title keeps the whole text; without a slash
  // before the first ": " nothing is shortened.
  setTitleNotice(rt, text);
  // The status line has little room: a leading path shows by its file name.
  if (const size_t cause = text.find(": "); cause != std::string::npos && text.rfind('/', cause) != std::string::npos)
    rt.state<TitleState>().statusNotice = std::string(fileNameOf(text.substr(0, cause))) + text.substr(cause);
  updateWindowTitle(rt);  // now, while the message box waits
  if (driver::Screen* screen = rt.display(); screen && screen->presenter()) screen->presenter()->note(text);
}

}  // namespace tv::shell
