// tallyvane [--headless --script FILE [--screen-out FILE] [--png-out FILE] [--tones-out FILE]
//            [--title-out FILE] | --terminal]
//           [--rows N] [--planes 1|4] [--memory BYTES] [CARDFILE]
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/presenters.h"
#include "frontends/wiring.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "runtime/display_loader.h"
#include "runtime/runtime.h"
#include "shell/shell.h"

// Starts the program from the command line and the environment, runs the shell on the chosen
// display and returns the shell's exit code. Settings are checked first, so a bad value ends with
// a message and code 1 before anything is opened. --memory and --planes are taken out here, and
// everything else goes through rest to parseCommandLine. After that the order matters: the
// subsystems are wired, the runtime is built, a display is opened on it, and only then does the
// shell run.
int main(int argc, char** argv) {
  tv::platform::ignoreFileSizeSignal();
  size_t memory = 0;
  if (!tv::runtime::memoryBytesFromEnvironment(memory)) {
    std::fprintf(stderr, "tallyvane: TALLYVANE_MEMORY needs a number of bytes (up to 4G)\n");
    return 1;
  }
  std::vector<std::string> args(argv, argv + argc);
  std::string splitError;
  if (!tv::frontends::splitOptionValues(args, splitError)) {
    std::fprintf(stderr, "tallyvane: %s\n", splitError.c_str());
    return 1;
  }
  // Holds pointers into the strings of args, so args must not grow or change until
  // parseCommandLine has read them. The program name stays at index 0, as in argv.
  std::vector<const char*> rest{args[0].c_str()};
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(tv::frontends::kUsage, stdout);
      return 0;
    }
    if (a == "--memory" || a == "--planes") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "tallyvane: %s needs a value\n", args[i].c_str());
        return 1;
      }
      // The extra ++i consumes the value, so it is never read as an option or as the card file.
      std::string_view v = args[++i];
      if (a == "--memory") {
        if (!tv::runtime::parseMemoryBytes(v, memory)) {
          std::fprintf(stderr, "tallyvane: --memory needs a number of bytes (up to 4G)\n");
          return 1;
        }
      } else if (v == "1") {
        // "--planes 1" travels on as --one-plane, while 4 adds nothing to rest.
        rest.push_back("--one-plane");
      } else if (v != "4") {
        std::fprintf(stderr, "tallyvane: --planes must be 1 or 4\n");
        return 1;
      }
      continue;
    }
    rest.push_back(args[i].c_str());
  }

  // Checked only after the loop, because --memory overwrites what the environment gave and only
  // the final figure counts.
  if (memory < tv::runtime::kLeastRunningBudgetBytes) {
    std::fprintf(stderr, "tallyvane: a memory budget of %zu bytes is too small: the program needs at least %zu\n",
                 memory, tv::runtime::kLeastRunningBudgetBytes);
    return 1;
  }

  if (const tv::platform::PrinterSettings printer = tv::platform::printerSettingsFromEnvironment();
      !printer.problem.empty()) {
    std::fprintf(stderr, "tallyvane: TALLYVANE_PRINTER: %s\n", printer.problem.c_str());
    return 1;
  }

  tv::frontends::PresenterOptions options;
  std::string error;
  if (!tv::frontends::parseCommandLine(int(rest.size()), rest.data(), options, error)) {
    std::fprintf(stderr, "tallyvane: %s\n", error.c_str());
    return 1;
  }

  tv::frontends::wireSubsystems();
  tv::runtime::RuntimeSettings settings;
  settings.memoryBytes = memory;
  settings.commandLine = options.cardfile;
  settings.showWelcome = !options.noWelcome;
  tv::runtime::Runtime rt(settings);

  tv::runtime::LoadedDisplay display;
  switch (tv::frontends::openDisplay(rt, options, display, error)) {
    case tv::frontends::LoadOutcome::NoDisplay:
      // Nothing ran: a script must not take this for success.
      tv::runtime::writeNoDisplayMessage(stdout);
      std::fprintf(stderr, "tallyvane: %s\n", tv::frontends::noDisplayExplanation(error).c_str());
      return 1;
    case tv::frontends::LoadOutcome::Refused: std::fprintf(stderr, "tallyvane: %s\n", error.c_str()); return 1;
    case tv::frontends::LoadOutcome::Loaded: break;
  }

  tv::frontends::installStopSignals();
  tv::shell::Shell shell(rt);
  int code = shell.run();
  // Runs while rt and display are still alive, since it needs both the presenter and the screen.
  tv::frontends::finishPresenter(display.presenter.get(), *display.screen);
  return code;
}
