#pragma once
// Opening a cardfile that a link names by a path that may be out of date:
// the cardfile was moved, or the link was made on another machine.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/arena.h"
#include "store/cardfile.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::shell {

// Where a cardfile named `name` is looked for when it is not where the
// name says, in order: platform::searchPaths from the folder of the
// cardfile that holds the link (`holderName`).
std::vector<std::string> cardfileSearchPaths(const std::string& name, const std::string& holderName,
                                             const std::string& homeDirectory, const std::string& pathVariable);

// Service 20h: opens the cardfile whose name lies at `nameRef` (main data
// area) in `mode` for the handle numbered `handle` into `card`, the result
// byte into the choice at `resultOffset`, and returns it. A name the service
// refuses outright leaves OpenResult::kOther.
store::OpenResult openCardfileAt(runtime::Runtime& rt, uint32_t handle, uint16_t mode, uint32_t nameRef,
                                 platform::ArenaRef card, uint16_t resultOffset);

// Opens the cardfile named by the text variable at `nameOffset` (main data
// area) with service 20h in `mode` for the handle numbered `handle`, the
// result byte into the choice at `resultOffset`. A relative name is first
// looked for beside `holderName`. Only when the file is not found (result
// 2) are the places of cardfileSearchPaths tried (the PATH of the
// environment); the first that opens for reading and writing is opened as
// the cardfile, and on success its path is copied into the name variable.
// A path too long for the variable's 80 characters is named from the
// current folder when that fits; otherwise that place is passed over.
// Returns the result of the last open.
store::OpenResult FindCardfile(runtime::Runtime& rt, uint32_t handle, uint16_t mode, uint16_t nameOffset,
                               platform::ArenaRef card, uint16_t resultOffset, const std::string& holderName);

}  // namespace tv::shell
