#pragma once
// Pictures of a design imported when a cardfile is created: the importer
// reads the picture a background item names (a .PCT rectangle, looked for
// from the folder of the new cardfile `cardfileName` too) and returns an
// arena block holding a picture block (u32 length first), or kNoRef. The
// pictures code installs it; without one every import fails and the item's
// picture number becomes 0, as for a picture file that cannot be read.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/arena.h"

namespace tv::store {

using PictureImporter = std::function<platform::ArenaRef(platform::Arena& arena, std::span<const uint8_t> item,
                                                         const std::string& cardfileName)>;
void setPictureImporter(PictureImporter importer);
const PictureImporter& pictureImporter();

}  // namespace tv::store
