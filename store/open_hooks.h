#pragma once
// What an open asks of the program above the store: the password check of
// a protected cardfile and the importer of a new cardfile's pictures. Each
// runtime keeps its own (openHooks); a handle opened through the services
// uses its runtime's, one opened directly (tools, tests) those it is given.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/arena.h"

namespace tv::runtime {
class Runtime;
}

namespace tv::store {
class CardfileHandle;

// The password check of a protected cardfile at open: returns 0 and sets
// the granted level in the handle's flags, or 9 to refuse the open. The
// store installs the program's check as a runtime starts (store/protection.h,
// installPasswordCheck: the prompt, message 6, three attempts). Without one
// a protected cardfile is refused rather than opened unchecked.
using PasswordCheck = std::function<uint16_t(CardfileHandle&)>;

// Pictures of a design imported when a cardfile is created: the importer
// reads the picture a background item names (a .PCT rectangle, looked for
// from the folder of the new cardfile `cardfileName` too) and returns an
// arena block holding a picture block (u32 length first), or kNoRef. The
// pictures code installs it; without one every import fails and the item's
// picture number becomes 0, as for a picture file that cannot be read.
using PictureImporter = std::function<platform::ArenaRef(platform::Arena& arena, std::span<const uint8_t> item,
                                                         const std::string& cardfileName)>;

struct OpenHooks {
  PasswordCheck checkPassword;
  PictureImporter importPicture;
};

// The runtime's hooks, empty until the subsystems install theirs at start.
OpenHooks& openHooks(runtime::Runtime& rt);

// The handle's password check, or CardCode::kRefused without one.
uint16_t runPasswordCheck(CardfileHandle& handle);

}  // namespace tv::store
