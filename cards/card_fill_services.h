#pragma once
// The card engine's runtime services in the dispatcher's form, for the
// service table (cards/services.cpp installs them). Argument slots:
//
//   0Fh DrawCard         ref[0] card; value[0] context argument
//   10h FillCard         ref[0] card; ref[1] result (or none); value[0] fill
//                        flags; value[1] context argument; result[0] the word
//   13h PresentCard      ref[0] result; ref[1] card; value[0] options;
//                        value[1] waitOptions; value[2] drawOptions;
//                        value[3] context argument
//   14h ShowCard         ref[0] card (none: nothing happens); value[0] option
//                        word; value[1] context argument
//   25h ClearCardValues  ref[0] card
//
// A card reference must name a whole card inside the arena (its header and
// totalSize bytes), else the service does nothing and sets the flag. The
// context argument is kNoArgRef for none; other values are turned into an
// open cardfile by CardChooserHooks::resolveContext (none until the store
// sets it).
#include "runtime/services.h"

namespace tv::cards {

runtime::Flag serviceDrawCard(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag serviceFillCard(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag servicePresentCard(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag serviceShowCard(runtime::Runtime& rt, runtime::ServiceArgs& args);
runtime::Flag serviceClearCardValues(runtime::Runtime& rt, runtime::ServiceArgs& args);

}  // namespace tv::cards
