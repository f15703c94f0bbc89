#pragma once
// The one place where the subsystems are joined: the runtime knows only its
// service table, the card engine only its interfaces, so something above
// them all must fill those in. The program, the command-line tool, the
// test and benchmark programs and the fuzz targets call wireSubsystems()
// before any runtime starts; the program then opens its display with
// openDisplay().
#include <string>

#include "frontends/presenters.h"
#include "runtime/display_loader.h"

namespace tv::frontends {

// Installs every subsystem's service handlers and start hooks and the
// program's own BlackBox routines. Calling it again does nothing.
void wireSubsystems();

enum class LoadOutcome {
  Loaded,     // the runtime has its display
  NoDisplay,  // nothing could be opened: write the two lines and why, exit 1
  Refused,    // the headless script could not be read, or the terminal asked
              // for cannot be used (error says why)
};

// Opens the presenter the options ask for (openPresenter) and loads the
// display over it (runtime::loadDisplay).
LoadOutcome openDisplay(runtime::Runtime& rt, const PresenterOptions& options, runtime::LoadedDisplay& out,
                        std::string& error);

}  // namespace tv::frontends
