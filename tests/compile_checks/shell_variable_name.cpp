// Compiled, never run: a shell variable named by a string literal is looked
// up when the program is built. With TV_UNKNOWN_NAME the name is a typo and
// this must not compile; without it the same code must compile, so that the
// failure can come only from the name.
#include "data/condition_builder.h"

namespace {

#ifdef TV_UNKNOWN_NAME
constexpr tv::data::build::Var kChecked = tv::data::build::shellVar("CardfileStat");
#else
constexpr tv::data::build::Var kChecked = tv::data::build::shellVar("CardfileState");
#endif
static_assert(kChecked.offset == tv::data::kCardfileState);

}  // namespace
