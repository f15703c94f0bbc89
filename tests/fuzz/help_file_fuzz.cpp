// Reads arbitrary bytes as the help file: installs it, reads every page,
// title, the contents and the index, then runs the help window over it with
// a fixed round of keys (pages, related topics, contents, index, Back Up).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/help_file.h"
#include "dialogs/help_viewer.h"
#include "driver/presenter.h"
#include "driver/screen.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tv;
  const std::string folder = fuzz::folder() + "/";
  const std::string path = folder + dialogs::kHelpFileName;
  fuzz::put(path, data, size);

  dialogs::HelpFile file;
  if (file.open(path) == dialogs::HelpHeaderCheck::Valid) {
    const uint16_t pages = file.pageCount() < 2000 ? file.pageCount() : 2000;
    for (uint16_t n = 0; n <= pages + 1; ++n) {
      file.page(n);
      file.title(n);
    }
    for (uint32_t t = 0; t < 70000; t += 97) file.pageForTopic(uint16_t(t));
    file.contents();
    file.index();
  }
  file.close();

  static runtime::Runtime rt{runtime::RuntimeSettings{size_t(4) << 20, ""}};
  static bool started = false;
  driver::QueuePresenter input;
  driver::Screen screen(driver::ScreenSettings{25, false}, &rt.arena());
  screen.setPresenter(&input);
  screen.setHomeDirectory(folder);
  rt.setDisplay(&screen);
  if (!started) {
    runtime::startRuntime(rt, 0);
    started = true;
  }
  using namespace driver;
  // A missing file is not asked for again: Cancel.
  input.pushKey(kKeyEsc);
  if (dialogs::installHelp(rt, dialogs::kHelpFileName, {}, platform::kNoRef)) {
    const KeyCode round[] = {kKeyPgDn,  kKeyPgDn,  kKeyRight,    kKeyEnter, kKeyDown,  kKeyEnter,  // related
                             kKeyRight, kKeyEnter, kKeyCtrlPgDn, kKeyDown,  kKeyEnter,             // contents
                             kKeyRight, kKeyEnter, kKeyCtrlEnd,  kKeyEnter, kKeyRight, kKeyEnter,  // index
                             kKeyEnd,   kKeyEnter, kKeyEnter,    kKeyEsc,   kKeyPgUp,  kKeyEsc};   // Back Up
    for (KeyCode k : round) input.pushKey(k);
    input.pushClick(77 * 8, 12 * 8);
    dialogs::showHelp(rt, uint16_t(size));
  }
  rt.setDisplay(nullptr);
  return 0;
}
